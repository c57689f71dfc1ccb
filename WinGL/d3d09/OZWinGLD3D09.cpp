/*
 * Brings up a Direct3D 9 device for one window and carries the base class's frames, states and
 * factories over to it. The constructor runs _Init, whose result decides validity, and the
 * destructor undoes whatever part of it succeeded. The outermost Lock and Unlock bracket one
 * device scene, and _Present shows the swap chain of the window surface. Render states reach the
 * device as differences, while _Texture hands out a surface's texture once its pending image is
 * uploaded. A null device pointer marks a failed start, which the state methods check before
 * touching the device.
 */
#include "WinGL/d3d09/OZWinGLD3D09.h"

#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/d3d09/OZSurfaceD3D09.h"
#include "WinGL/scene/OZ3dSceneD3D09.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <algorithm>
#include <cstring>

namespace WINGL {

namespace {

template <class T> void ReleaseCom(T*& arg_rpi)
{
    if (arg_rpi)
    {
        arg_rpi->Release();
        arg_rpi = nullptr;
    }
}

OZWinGLD3D09::PFN_CREATE BindCreate()
{
    // The module is not freed, because the returned entry point is usable only while d3d9.dll
    // stays loaded.
    HMODULE hModule = LoadLibraryW(L"d3d9.dll");
    if (!hModule)
        return nullptr;
    return reinterpret_cast<OZWinGLD3D09::PFN_CREATE>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "Direct3DCreate9")));
}

// Binding happens once, on first use, and a null result is kept as well, so a missing library is
// not looked for again. The reference lets _ReplaceCreate overwrite the slot.
OZWinGLD3D09::PFN_CREATE& CreateSlot()
{
    static OZWinGLD3D09::PFN_CREATE s_pfn = BindCreate();
    return s_pfn;
}

}   // namespace

// Reading the slot first forces the real binding, so the returned value can be put back later.
// Back ends already constructed keep their Direct3D object, since _Init reads the slot once.
OZWinGLD3D09::PFN_CREATE OZWinGLD3D09::_ReplaceCreate(PFN_CREATE arg_pfn)
{
    const PFN_CREATE pfnOld = CreateSlot();
    CreateSlot() = arg_pfn;
    return pfnOld;
}

OZWinGLD3D09::OZWinGLD3D09(HWND arg_hWnd, uint32_t arg_b2D) : OZWinGL(arg_hWnd)
{
    for (VERTEX& v : _aBatch)
    {
        std::memset(&v, 0, sizeof(v));
        v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1.0f;
    }
    _nShaderModel = 2;
    // A failed start leaves the object constructed but invalid, possibly with some interfaces
    // already held; the destructor copes with that by testing each pointer.
    _bIsValid = _Init(arg_b2D);
}

OZWinGLD3D09::~OZWinGLD3D09()
{
    // This surface holds an uncounted reference to its owner and may hold a texture of the device,
    // so it goes while both still exist.
    if (_pFillSurface)
    {
        _pFillSurface->Release();
        _pFillSurface = nullptr;
    }
    _Teardown();
    if (_piD3DDevice)
    {
        // The device keeps references to whatever is bound; unbinding drops them before the
        // objects themselves are released.
        for (DWORD i = 0; i < 6; ++i)
            _piD3DDevice->SetTexture(i, nullptr);
        _piD3DDevice->SetVertexShader(nullptr);
        _piD3DDevice->SetPixelShader(nullptr);
        _piD3DDevice->SetVertexDeclaration(nullptr);
    }
    ReleaseCom(_piDefaultTexture);
    ReleaseCom(_piPlainVertexProgram);
    ReleaseCom(_piPlainPixelProgram);
    ReleaseCom(_piD3DDevice);
    ReleaseCom(_piD3D09);
}

uint32_t OZWinGLD3D09::_Init(uint32_t arg_b2D)
{
    const wchar_t* const kSource = L"OZWinGLD3D09::_Init";
    const PFN_CREATE pfnCreate = CreateSlot();
    _piD3D09 = pfnCreate ? pfnCreate(D3D_SDK_VERSION) : nullptr;
    if (!_piD3D09)
        return 0;
    D3DDISPLAYMODE sMode = {};
    if (FAILED(_piD3D09->GetAdapterDisplayMode(0, &sMode)))
        return 0;
    // A 16-bit depth buffer is required.
    if (_piD3D09->CheckDeviceFormat(0, D3DDEVTYPE_HAL, sMode.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                    D3DFMT_D16) == D3DERR_NOTAVAILABLE)
        return 0;
    D3DCAPS9 sCaps = {};
    if (FAILED(_piD3D09->GetDeviceCaps(0, D3DDEVTYPE_HAL, &sCaps)))
        return 0;
    _nMaxAnisotropy = sCaps.MaxAnisotropy;
    const DWORD nBehaviorFlags =
        sCaps.VertexProcessingCaps ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    // The device's own back buffer is never drawn to: the window surface has a swap chain of its own.
    _sD3D09PP = {};
    _sD3D09PP.BackBufferWidth = 1;
    _sD3D09PP.BackBufferHeight = 1;
    _sD3D09PP.BackBufferFormat = sMode.Format;
    _sD3D09PP.SwapEffect = D3DSWAPEFFECT_DISCARD;
    _sD3D09PP.hDeviceWindow = _hWnd;
    _sD3D09PP.Windowed = TRUE;
    _sD3D09PP.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(_piD3D09->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, nBehaviorFlags, &_sD3D09PP, &_piD3DDevice)) ||
        !_piD3DDevice)
    {
        _piD3DDevice = nullptr;
        OZLog::Write(0,
                     L"(((HRESULT)(_piD3D09->CreateDevice(0, D3DDEVTYPE_HAL, 0, nBehaviorFlags, &_sD3D09PP, "
                     L"&_piD3DDevice))) >= 0) -> Can't create Device for D3D09",
                     kSource, __LINE__, OZLog::kError);
        return 0;
    }

    _ResetRenderStates(arg_b2D);
    // Colour is blended source-over; the target's alpha accumulates coverage.
    _piD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    _piD3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    _piD3DDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    _piD3DDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    _piD3DDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // With separate factors alpha becomes source * (1 - target) + target: 0.5 drawn over 0.5 gives
    // 0.75. Under the colour factors it would stay at 0.5 and the coverage would not grow.
    _piD3DDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    _piD3DDevice->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_INVDESTALPHA);
    _piD3DDevice->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    _piD3DDevice->SetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
    SetAnisotropy(0);

    RECT rc = {};
    GetClientRect(_hWnd, &rc);
    // The window surface lives inside the back end: its reference to its owner does not count.
    _InstallWindowSurface(new OZDefSurfaceD3D09(this, std::max<int32_t>(rc.right - rc.left, 0),
                                                std::max<int32_t>(rc.bottom - rc.top, 0), arg_b2D),
                          0, 1);
    // The effects sample it where a material has no texture: it must exist before the first one.
    _CreateDefaultTexture();
    _CreatePlainPrograms();
    if (!_InstallDefaultEffect())
    {
        OZLog::Write(0,
                     L"_riFxDefault = OZAutoInterface<OZFxBase>(dynamic_cast<OZFxBase*>(OZWinGL::CreateEffect(eFX::"
                     L"Default).PObject())) -> Can't create default Effect for D3D09",
                     kSource, __LINE__, OZLog::kError);
        return 0;
    }
    _LogAdapter();
    OZLog::Write(0, L"D3D09 Initialized", kSource, __LINE__, OZLog::kInformation);
    return 1;
}

void OZWinGLD3D09::_CreateDefaultTexture()
{
    if (FAILED(
            _piD3DDevice->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &_piDefaultTexture, nullptr)) ||
        !_piDefaultTexture)
    {
        _piDefaultTexture = nullptr;
        return;
    }
    // Transparent black.
    D3DLOCKED_RECT sLocked = {};
    if (SUCCEEDED(_piDefaultTexture->LockRect(0, &sLocked, nullptr, 0)))
    {
        // Rows are Pitch bytes apart, which can exceed the 8 bytes that two 4-byte texels take, so
        // each row is cleared separately.
        for (uint32_t y = 0; y < 2; ++y)
            std::memset(static_cast<uint8_t*>(sLocked.pBits) + y * sLocked.Pitch, 0, 8);
        _piDefaultTexture->UnlockRect(0);
    }
}

void OZWinGLD3D09::_LogAdapter()
{
    const wchar_t* const kSource = L"OZWinGLD3D09::_LogAdapter";
    D3DADAPTER_IDENTIFIER9 sIdentifier = {};
    OZStrW sName;
    if (SUCCEEDED(_piD3D09->GetAdapterIdentifier(0, 0, &sIdentifier)))
    {
        sIdentifier.Description[MAX_DEVICE_IDENTIFIER_STRING - 1] = '\0';
        sName = OZString::MultiByteToWide(sIdentifier.Description, OZString::kEncodingAnsi);
    }
    OZLog::Write(0, L"Video Card: " + sName, kSource, __LINE__, OZLog::kInformation);
    OZLog::Write(0, L"VRAM: unknown", kSource, __LINE__, OZLog::kInformation);
}

// ---- Frame ----

void OZWinGLD3D09::Lock()
{
    OZWinGL::Lock();
    // The base lock comes first, so the depth read here belongs to this thread. A nested Lock sees
    // depth 2 or more and leaves the running scene alone.
    if (GetLockDepth() != 1 || _bInScene || !_piD3DDevice)
        return;
    _bInScene = 1;
    _piD3DDevice->BeginScene();
    // Another back end's scene may have bound its programs since the last frame.
    if (IFxBase* piEffect = GetCurrentEffect())
        piEffect->_Bind();
}

void OZWinGLD3D09::Unlock()
{
    // Depth 1 before the base call means this Unlock is the outermost. The owner test stops a
    // thread that does not hold the lock from ending the scene, and EndScene comes while the lock
    // is still held.
    if (GetLockOwner() == GetCurrentThreadId() && GetLockDepth() == 1 && _bInScene)
    {
        _bInScene = 0;
        _piD3DDevice->EndScene();
    }
    OZWinGL::Unlock();
}

void OZWinGLD3D09::_Present(HDC)
{
    // Without a Direct3D 9 window surface or its swap chain nothing is shown; the null arguments
    // present the whole buffer to the window of the chain.
    if (OZDefSurfaceD3D09* pWindow = dynamic_cast<OZDefSurfaceD3D09*>(GetWindowSurface()))
        if (pWindow->GetSwapChain())
            pWindow->GetSwapChain()->Present(nullptr, nullptr, nullptr, nullptr, 0);
}

// ---- States ----

void OZWinGLD3D09::SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush)
{
    // The base's tops are updated even without a device. The returned bits name the groups that
    // differ, so unchanged ones cost no device call.
    const uint32_t nChanged = _UpdateRenderStateTops(arg_rState, arg_bPush);
    if (!_piD3DDevice)
        return;
    if (nChanged & kRenderDepth)
        _piD3DDevice->SetRenderState(D3DRS_ZENABLE, arg_rState.nDepth);
    if (nChanged & kRenderScissor)
        _piD3DDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, arg_rState.nScissor);
    if (nChanged & kRenderCull)
        _piD3DDevice->SetRenderState(D3DRS_CULLMODE, arg_rState.nCull ? D3DCULL_CW : D3DCULL_NONE);
    if (nChanged & kRenderWireframe)
        _piD3DDevice->SetRenderState(D3DRS_FILLMODE, arg_rState.nWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

void OZWinGLD3D09::_ApplyScissor(const RECT6& arg_rClip)
{
    if (!_piD3DDevice)
        return;
    const RECT sRect = {arg_rClip.left, arg_rClip.top, arg_rClip.left + arg_rClip.width,
                        arg_rClip.top + arg_rClip.height};
    _piD3DDevice->SetScissorRect(&sRect);
}

void OZWinGLD3D09::_ApplyViewport(const RECT6& arg_rViewport)
{
    if (!_piD3DDevice)
        return;
    D3DVIEWPORT9 sViewport = {};
    // The viewport fields are unsigned, so a negative value would turn into a huge one: -5 would
    // become 4294967291.
    sViewport.X = static_cast<DWORD>(std::max(arg_rViewport.left, 0));
    sViewport.Y = static_cast<DWORD>(std::max(arg_rViewport.top, 0));
    sViewport.Width = static_cast<DWORD>(std::max(arg_rViewport.width, 0));
    sViewport.Height = static_cast<DWORD>(std::max(arg_rViewport.height, 0));
    sViewport.MinZ = 0.0f;
    sViewport.MaxZ = 1.0f;
    _piD3DDevice->SetViewport(&sViewport);
}

uint32_t OZWinGLD3D09::SetAnisotropy(uint32_t arg_nLevel)
{
    // A request of 16 on hardware with a limit of 8 gives 8. The clamped level is stored so that
    // _DrawNinePatch can restore it after switching to point sampling.
    const uint32_t nLevel = std::min(arg_nLevel, _nMaxAnisotropy);
    _nAnisotropy = nLevel;
    if (!_piD3DDevice)
        return nLevel;
    const DWORD nFilter = nLevel > 0 ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
    for (DWORD i = 0; i < 6; ++i)
    {
        _piD3DDevice->SetSamplerState(i, D3DSAMP_MINFILTER, nFilter);
        _piD3DDevice->SetSamplerState(i, D3DSAMP_MAGFILTER, nFilter);
        _piD3DDevice->SetSamplerState(i, D3DSAMP_MIPFILTER, nFilter);
        _piD3DDevice->SetSamplerState(i, D3DSAMP_MAXANISOTROPY, nLevel);
    }
    return nLevel;
}

OZStrW OZWinGLD3D09::GetDescription()
{
    return L"Direct3D 9, " + _ShaderModelName();
}

// ---- Factories ----

OZCgStrategy* OZWinGLD3D09::_CreateCgStrategy()
{
    if (!_piD3DDevice)
        return nullptr;
    return new OZCgStrategyD3D09(this, *this);
}

I3dScene* OZWinGLD3D09::_Create3dScene()
{
    return new OZ3dSceneD3D09(this);
}

OZSurface* OZWinGLD3D09::_CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return new OZSurfaceD3D09(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight),
                              GetWindowSurface());
}

OZSurface* OZWinGLD3D09::_CreateSurfaceEmpty()
{
    return new OZSurfaceD3D09(this, 0, 0, nullptr);
}

IDirect3DBaseTexture9* OZWinGLD3D09::_Texture(ISurface* arg_piSurface)
{
    // Surfaces of another kind or another back end are refused, since a texture is usable only
    // with the device that made it.
    OZSurfaceD3D09* pSurface = dynamic_cast<OZSurfaceD3D09*>(arg_piSurface);
    if (!pSurface || pSurface->GetOwner() != this)
        return nullptr;
    // A changed image is still in the CPU prototype; without this update the caller would sample
    // the old texture.
    if (pSurface->GetDirty())
        pSurface->_Update();
    // No reference is added, so the caller must not release the result.
    return pSurface->GetTexture();
}

}   // namespace WINGL
