/*
 * Fits Direct3D 10 into the shared OZWinGLDx template: it finds the creation function at run time,
 * makes the device and swap chain, and supplies the viewport, blend and reflection details. The
 * creation function sits in one replaceable slot that both the back end and the availability probe
 * go through, so a replacement affects both. An object sets its limits first and then runs _Init,
 * whose result becomes _bIsValid. A surface is drawn as the image itself and then, for a
 * reflection factor other than 0, its mirror image.
 */
#include "WinGL/d3d10/OZWinGLD3D10.h"

#include "WinGL/dx/OZWinGLDxDraw.h"
#include "WinGL/dx/OZWinGLDxImpl.h"
#include "WinGL/scene/OZ3dSceneD3D10.h"

#include <algorithm>

namespace WINGL {

template class OZWinGLDx<OZDx10>;

namespace {

// d3d10.dll, bound when a back end or probe first needs it.
OZWinGLD3D10::PFN_CREATE_DEVICE BindCreateDevice()
{
    // The module is left loaded, because the address returned is valid only as long as d3d10.dll
    // stays in the process. A missing export gives null, just as a missing DLL does.
    HMODULE hModule = LoadLibraryW(L"d3d10.dll");
    if (!hModule)
        return nullptr;
    return reinterpret_cast<OZWinGLD3D10::PFN_CREATE_DEVICE>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "D3D10CreateDeviceAndSwapChain")));
}

OZWinGLD3D10::PFN_CREATE_DEVICE& CreateDeviceSlot()
{
    // Bound on the first call only; a null result is kept too, so a failed load is not tried
    // again.
    static OZWinGLD3D10::PFN_CREATE_DEVICE s_pfn = BindCreateDevice();
    return s_pfn;
}

uint32_t HasLibrary()
{
    HMODULE hLibrary = LoadLibraryW(L"d3d10.dll");
    if (!hLibrary)
        return 0;
    FreeLibrary(hLibrary);
    return 1;
}

OZWinGLD3D10::PFN_HAS_LIBRARY s_pfnHasLibrary = HasLibrary;

// The hardware driver only: no other driver type is tried.
HRESULT CreateDevice(const DXGI_SWAP_CHAIN_DESC& arg_rDesc, IDXGISwapChain** arg_ppiSwap, ID3D10Device** arg_ppiDevice)
{
    const OZWinGLD3D10::PFN_CREATE_DEVICE pfnCreate = OZWinGLD3D10::_GetCreateDevice();
    if (!pfnCreate)
        return E_FAIL;
    DXGI_SWAP_CHAIN_DESC sDesc = arg_rDesc;
    return pfnCreate(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &sDesc, arg_ppiSwap,
                     arg_ppiDevice);
}

float Clamped(float arg_f)
{
    return std::min(std::max(arg_f, 0.0f), 1.0f);
}

// Every corner's y mirrored about the line y = arg_nTwiceLine / 2 (x, z, size and rotation kept).
QUAD Mirrored(const QUAD& arg_rQuad, int32_t arg_nTwiceLine)
{
    QUAD q = arg_rQuad;
    // With arg_nTwiceLine 200 (the line y = 100) a top at 20 and a bottom at 80 become 180 and
    // 120, so the bottom edge stays nearest the line.
    q.topLeft.y = arg_nTwiceLine - q.topLeft.y;
    q.bottomLeft.y = arg_nTwiceLine - q.bottomLeft.y;
    q.topRight.y = arg_nTwiceLine - q.topRight.y;
    q.bottomRight.y = arg_nTwiceLine - q.bottomRight.y;
    return q;
}

}   // namespace

// ---- The generation's own calls ----

// Whole pixels; a negative size becomes empty.
OZDx10::Viewport OZDx10::ViewportOf(const RECT6& arg_rViewport)
{
    D3D10_VIEWPORT sViewport = {};
    sViewport.TopLeftX = arg_rViewport.left;
    sViewport.TopLeftY = arg_rViewport.top;
    // Width and Height are unsigned: without the clamp a width of -1 would become 4294967295.
    sViewport.Width = static_cast<UINT>(std::max(arg_rViewport.width, 0));
    sViewport.Height = static_cast<UINT>(std::max(arg_rViewport.height, 0));
    sViewport.MinDepth = 0.0f;
    sViewport.MaxDepth = 1.0f;
    return sViewport;
}

// Source-over colour on the one target drawn; its alpha accumulates coverage.
HRESULT OZDx10::CreateSourceOverBlend(Device& arg_rDevice, BlendState** arg_ppiState)
{
    D3D10_BLEND_DESC sBlendStateDesc = {};
    sBlendStateDesc.BlendEnable[0] = TRUE;
    sBlendStateDesc.SrcBlend = D3D10_BLEND_SRC_ALPHA;
    sBlendStateDesc.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
    sBlendStateDesc.BlendOp = D3D10_BLEND_OP_ADD;
    // The alpha sum is source * (1 - target) + target: 0.5 drawn over 0.5 gives 0.75, and inputs
    // from 0 to 1 cannot take it past 1.
    sBlendStateDesc.SrcBlendAlpha = D3D10_BLEND_INV_DEST_ALPHA;
    sBlendStateDesc.DestBlendAlpha = D3D10_BLEND_ONE;
    sBlendStateDesc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    sBlendStateDesc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    return arg_rDevice.CreateBlendState(&sBlendStateDesc, arg_ppiState);
}

// ---- The back end ----

OZWinGLD3D10::PFN_CREATE_DEVICE OZWinGLD3D10::_GetCreateDevice()
{
    return CreateDeviceSlot();
}

OZWinGLD3D10::PFN_CREATE_DEVICE OZWinGLD3D10::_ReplaceCreateDevice(PFN_CREATE_DEVICE arg_pfn)
{
    // Read before the write: the first use of the slot binds the DLL's function, which is then
    // what the caller gets back. A null replacement makes CreateDevice return E_FAIL.
    const PFN_CREATE_DEVICE pfnOld = CreateDeviceSlot();
    CreateDeviceSlot() = arg_pfn;
    return pfnOld;
}

OZWinGLD3D10::PFN_HAS_LIBRARY OZWinGLD3D10::_ReplaceHasLibrary(PFN_HAS_LIBRARY arg_pfn)
{
    const PFN_HAS_LIBRARY pfnOld = s_pfnHasLibrary;
    // Null puts the built-in check back, so IsAvailable has a function to call in either case.
    s_pfnHasLibrary = arg_pfn ? arg_pfn : HasLibrary;
    return pfnOld;
}

OZWinGLD3D10::OZWinGLD3D10(HWND arg_hWnd, uint32_t arg_b2D) : OZWinGLDx<OZDx10>(arg_hWnd)
{
    _nShaderModel = 5;
    _nMaxAnisotropy = 16;
    // Called here and not from the base constructor, where virtual calls could not yet reach the
    // overrides of this class.
    _bIsValid = _Init(arg_b2D);
}

HRESULT OZWinGLD3D10::_CreateDevice(const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc)
{
    const HRESULT hr = CreateDevice(arg_rSwapDesc, &_piSwapChain, &_piDevice);
    // The device takes the pipeline calls itself: the context is a second reference to it.
    if (_piDevice)
    {
        _piContext = _piDevice;
        _piContext->AddRef();
    }
    return hr;
}

uint32_t OZWinGLD3D10::IsAvailable()
{
    if (!s_pfnHasLibrary())
        return 0;
    return _ProbeOnWindow(100, [](const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc) {
        IDXGISwapChain* piSwapChain = nullptr;
        ID3D10Device* piDevice = nullptr;
        const HRESULT hr = CreateDevice(arg_rSwapDesc, &piSwapChain, &piDevice);
        _ReleaseComDx(piSwapChain);
        _ReleaseComDx(piDevice);
        return hr;
    });
}

OZStrW OZWinGLD3D10::GetDescription()
{
    return L"Direct3D 10, " + _ShaderModelName();
}

I3dScene* OZWinGLD3D10::_Create3dScene()
{
    return new OZ3dSceneD3D10(this);
}

// ---- Reflections ----

void OZWinGLD3D10::_AdjustQuadAlphas(VERTEX arg_aVertices[4], const MATERIAL& arg_rMaterial)
{
    // A reflection fades from f * alpha at the bottom edge to nothing at the top edge.
    const float f = arg_rMaterial.fReflection;
    const float a = arg_rMaterial.color[3];
    // Factor 0.5 and alpha 0.8 give 0.4 at vertices 0 and 3 and 0 at vertices 1 and 2; factor 0
    // gives 0.8 at all four.
    const float x = f == 0.0f ? a : f * a;
    arg_aVertices[0].color[3] = Clamped(x);
    arg_aVertices[3].color[3] = Clamped(x);
    arg_aVertices[1].color[3] = f == 0.0f ? Clamped(x) : 0.0f;
    arg_aVertices[2].color[3] = f == 0.0f ? Clamped(x) : 0.0f;
}

void OZWinGLD3D10::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    Surface* pSurface = dynamic_cast<Surface*>(arg_pSurface);
    const float f = arg_rMaterial.fReflection;
    // The image itself goes out with factor 0, since _DrawQuad would otherwise fade it like a
    // reflection.
    MATERIAL oMaterial = arg_rMaterial;
    oMaterial.fReflection = 0.0f;
    _DrawQuad(pSurface, arg_rQuad, oMaterial);
    if (f != 0.0f)
        _DrawQuad(pSurface, Mirrored(arg_rQuad, 2 * static_cast<int32_t>(arg_rMaterial.nMirrorLine)), arg_rMaterial);
}

void OZWinGLD3D10::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                      int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    Surface* pSurface = dynamic_cast<Surface*>(arg_pSurface);
    _DrawNinePatch(pSurface, arg_rQuad, arg_nMarginX, arg_nMarginY, arg_rMaterial);
    // The framed mirror image turns about the quad's own height and keeps its alpha.
    if (arg_rMaterial.fReflection != 0.0f)
        _DrawNinePatch(pSurface, Mirrored(arg_rQuad, 2 * arg_rQuad.height), arg_nMarginX, arg_nMarginY, arg_rMaterial);
}

}   // namespace WINGL
