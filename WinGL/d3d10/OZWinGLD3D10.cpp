#include "WinGL/d3d10/OZWinGLD3D10.h"

#include "WinGL/WinGLDxgi.h"
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/scene/OZ3dSceneD3D10.h"
#include "core/log/OZLog.h"

#include <algorithm>
#include <string>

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

// d3d10.dll, bound when a back end or probe first needs it.
OZWinGLD3D10::PFN_CREATE_DEVICE BindCreateDevice()
{
    HMODULE hModule = LoadLibraryW(L"d3d10.dll");
    if (!hModule)
        return nullptr;
    return reinterpret_cast<OZWinGLD3D10::PFN_CREATE_DEVICE>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "D3D10CreateDeviceAndSwapChain")));
}

OZWinGLD3D10::PFN_CREATE_DEVICE& CreateDeviceSlot()
{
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
HRESULT CreateDevice(DXGI_SWAP_CHAIN_DESC& arg_rDesc, IDXGISwapChain** arg_ppiSwap, ID3D10Device** arg_ppiDevice)
{
    const OZWinGLD3D10::PFN_CREATE_DEVICE pfnCreate = OZWinGLD3D10::_GetCreateDevice();
    if (!pfnCreate)
        return E_FAIL;
    return pfnCreate(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &arg_rDesc, arg_ppiSwap,
                     arg_ppiDevice);
}

}   // namespace

OZWinGLD3D10::PFN_CREATE_DEVICE OZWinGLD3D10::_GetCreateDevice()
{
    return CreateDeviceSlot();
}

OZWinGLD3D10::PFN_CREATE_DEVICE OZWinGLD3D10::_ReplaceCreateDevice(PFN_CREATE_DEVICE arg_pfn)
{
    const PFN_CREATE_DEVICE pfnOld = CreateDeviceSlot();
    CreateDeviceSlot() = arg_pfn;
    return pfnOld;
}

OZWinGLD3D10::PFN_HAS_LIBRARY OZWinGLD3D10::_ReplaceHasLibrary(PFN_HAS_LIBRARY arg_pfn)
{
    const PFN_HAS_LIBRARY pfnOld = s_pfnHasLibrary;
    s_pfnHasLibrary = arg_pfn ? arg_pfn : HasLibrary;
    return pfnOld;
}

OZWinGLD3D10::OZWinGLD3D10(HWND arg_hWnd, uint32_t arg_b2D) : OZWinGL(arg_hWnd)
{
    _nShaderModel = 5;
    _nMaxAnisotropy = 16;
    _bIsValid = _Init(arg_b2D);
}

OZWinGLD3D10::~OZWinGLD3D10()
{
    if (_pFillSurface)
    {
        _pFillSurface->Release();
        _pFillSurface = nullptr;
    }
    _Teardown();
    if (_piDevice)
    {
        _piDevice->IASetInputLayout(nullptr);
        _piDevice->ClearState();
    }
    for (ID3D10DepthStencilState*& pi : _vpiD3D10DS)
        ReleaseCom(pi);
    for (ID3D10RasterizerState*& pi : _vpiD3D10RS)
        ReleaseCom(pi);
    ReleaseCom(_piSwapChain);
    ReleaseCom(_piQuadVB);
    ReleaseCom(_piQuadIB);
    ReleaseCom(_piD3D10BlendState);
    for (ID3D10SamplerState*& pi : _apiSamplerStates)
        ReleaseCom(pi);
    ReleaseCom(_piDevice);
}

uint32_t OZWinGLD3D10::_Init(uint32_t arg_b2D)
{
    RECT rc = {};
    GetClientRect(_hWnd, &rc);
    const uint32_t nWidth = static_cast<uint32_t>(std::max<LONG>(rc.right - rc.left, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max<LONG>(rc.bottom - rc.top, 0));
    DXGI_SWAP_CHAIN_DESC sSwapDesc = _WindowSwapChainDesc(_hWnd, nWidth, nHeight);

    _eDriverType = D3D10_DRIVER_TYPE_HARDWARE;
    const HRESULT hr = CreateDevice(sSwapDesc, &_piSwapChain, &_piDevice);
    if (FAILED(hr) || !_piDevice || !_piSwapChain)
    {
        OZLog::Write(0, L"(((HRESULT)(hr)) >= 0) -> Can't create Device & SwapChain for D3D10", L"OZWinGLD3D10::_Init",
                     __LINE__, OZLog::kError);
        return 0;
    }

    // Source-over colour on the one target drawn; its alpha accumulates coverage.
    D3D10_BLEND_DESC sBlendStateDesc = {};
    sBlendStateDesc.BlendEnable[0] = TRUE;
    sBlendStateDesc.SrcBlend = D3D10_BLEND_SRC_ALPHA;
    sBlendStateDesc.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
    sBlendStateDesc.BlendOp = D3D10_BLEND_OP_ADD;
    sBlendStateDesc.SrcBlendAlpha = D3D10_BLEND_INV_DEST_ALPHA;
    sBlendStateDesc.DestBlendAlpha = D3D10_BLEND_ONE;
    sBlendStateDesc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    sBlendStateDesc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    if (Device().CreateBlendState(&sBlendStateDesc, &_piD3D10BlendState) != S_OK)
    {
        _piD3D10BlendState = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBlendState(&sBlendStateDesc, &_piD3D10BlendState) == ((HRESULT)0L) -> Can't "
                     L"create BlendState for D3D10",
                     L"OZWinGLD3D10::_Init", __LINE__, OZLog::kError);
        return 0;
    }
    _piDevice->OMSetBlendState(_piD3D10BlendState, nullptr, 0xFFFFFFFF);

    _CreateRenderStates();
    _ResetRenderStates(arg_b2D);
    SetAnisotropy(0);
    _CreateQuadVB();
    _CreateQuadIB();

    // The window surface lives inside the back end: its reference to its owner does not count.
    _InstallWindowSurface(
        new OZDefSurfaceD3D10(this, static_cast<int32_t>(nWidth), static_cast<int32_t>(nHeight), arg_b2D), 0, 1);

    if (!_InstallDefaultEffect())
    {
        OZLog::Write(0,
                     L"_riFxDefault = OZAutoInterface<OZFxBase>(dynamic_cast<OZFxBase*>(OZWinGL::CreateEffect(eFX::"
                     L"Default).PObject())) -> Can't create default Effect for D3D10",
                     L"OZWinGLD3D10::_Init", __LINE__, OZLog::kError);
        return 0;
    }

    _piDevice->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    _LogDxgiAdapter(_piDevice, L"OZWinGLD3D10::_LogAdapter");
    OZLog::Write(0, L"D3D10 Initialized", L"OZWinGLD3D10::_Init", __LINE__, OZLog::kInformation);
    return 1;
}

void OZWinGLD3D10::_CreateRenderStates()
{
    D3D10_DEPTH_STENCIL_DESC sDSDesc = {};
    sDSDesc.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
    sDSDesc.DepthFunc = D3D10_COMPARISON_LESS;
    sDSDesc.StencilEnable = TRUE;
    sDSDesc.StencilReadMask = 0xFF;
    sDSDesc.StencilWriteMask = 0xFF;
    sDSDesc.FrontFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_INCR, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    sDSDesc.BackFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_DECR, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    sDSDesc.DepthEnable = FALSE;
    if (Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D10DS[0]) != S_OK)
    {
        _vpiD3D10DS[0] = nullptr;
        OZLog::Write(0,
                     L"Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D10DS[0]) == ((HRESULT)0L) -> Can't create "
                     L"DepthStencilState[0] for D3D10",
                     L"OZWinGLD3D10::_CreateRenderStates", __LINE__, OZLog::kError);
    }
    sDSDesc.DepthEnable = TRUE;
    if (Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D10DS[1]) != S_OK)
    {
        _vpiD3D10DS[1] = nullptr;
        OZLog::Write(0,
                     L"Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D10DS[1]) == ((HRESULT)0L) -> Can't create "
                     L"DepthStencilState[1] for D3D10",
                     L"OZWinGLD3D10::_CreateRenderStates", __LINE__, OZLog::kError);
    }

    for (uint32_t i = 0; i < 8; ++i)
    {
        D3D10_RASTERIZER_DESC sRSDesc = {};
        sRSDesc.FillMode = (i & kRasterWireframe) ? D3D10_FILL_WIREFRAME : D3D10_FILL_SOLID;
        sRSDesc.CullMode = (i & kRasterCull) ? D3D10_CULL_BACK : D3D10_CULL_NONE;
        sRSDesc.FrontCounterClockwise = TRUE;
        sRSDesc.DepthClipEnable = TRUE;
        sRSDesc.ScissorEnable = (i & kRasterScissor) ? TRUE : FALSE;
        if (Device().CreateRasterizerState(&sRSDesc, &_vpiD3D10RS[i]) != S_OK)
        {
            _vpiD3D10RS[i] = nullptr;
            OZLog::Write(0,
                         L"Device().CreateRasterizerState(&sRSDesc, &_vpiD3D10RS[" + std::to_wstring(i) +
                             L"]) == ((HRESULT)0L) -> Can't create RasterizerState for D3D10",
                         L"OZWinGLD3D10::_CreateRenderStates", __LINE__, OZLog::kError);
        }
    }
}

void OZWinGLD3D10::_CreateQuadVB()
{
    D3D10_BUFFER_DESC vbDesc = {};
    vbDesc.ByteWidth = 16 * sizeof(VERTEX);
    vbDesc.Usage = D3D10_USAGE_DYNAMIC;
    vbDesc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    vbDesc.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
    if (Device().CreateBuffer(&vbDesc, nullptr, &_piQuadVB) != S_OK)
    {
        _piQuadVB = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBuffer(&vbDesc, 0, &_piQuadVB) == ((HRESULT)0L) -> Can't create VertexBuffer for "
                     L"D3D10",
                     L"OZWinGLD3D10::_CreateQuadVB", __LINE__, OZLog::kError);
    }
}

void OZWinGLD3D10::_CreateQuadIB()
{
    D3D10_BUFFER_DESC sIBDesc = {};
    sIBDesc.ByteWidth = sizeof(g_anQuadIndices);
    sIBDesc.Usage = D3D10_USAGE_DEFAULT;
    sIBDesc.BindFlags = D3D10_BIND_INDEX_BUFFER;
    D3D10_SUBRESOURCE_DATA sInitData = {};
    sInitData.pSysMem = g_anQuadIndices;
    if (Device().CreateBuffer(&sIBDesc, &sInitData, &_piQuadIB) != S_OK)
    {
        _piQuadIB = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBuffer(&sIBDesc, &sInitData, &_piQuadIB) == ((HRESULT)0L) -> Can't create "
                     L"IndexBuffer for D3D10",
                     L"OZWinGLD3D10::_CreateQuadIB", __LINE__, OZLog::kError);
    }
}

uint32_t OZWinGLD3D10::IsAvailable()
{
    if (!s_pfnHasLibrary())
        return 0;
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    WNDCLASSW sClass = {};
    sClass.lpfnWndProc = DefWindowProcW;
    sClass.hInstance = hInstance;
    sClass.lpszClassName = L"WinGLTestWindow";
    if (!RegisterClassW(&sClass))
        return 0;
    HWND hWnd = CreateWindowExW(0, L"WinGLTestWindow", L"", 0, 0, 0, 100, 100, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return 0;
    RECT rc = {};
    GetClientRect(hWnd, &rc);
    DXGI_SWAP_CHAIN_DESC sSwapDesc = _WindowSwapChainDesc(hWnd, static_cast<uint32_t>(rc.right - rc.left),
                                                          static_cast<uint32_t>(rc.bottom - rc.top));
    IDXGISwapChain* piSwapChain = nullptr;
    ID3D10Device* piDevice = nullptr;
    const HRESULT hr = CreateDevice(sSwapDesc, &piSwapChain, &piDevice);
    ReleaseCom(piSwapChain);
    ReleaseCom(piDevice);
    DestroyWindow(hWnd);
    UnregisterClassW(L"WinGLTestWindow", hInstance);
    return SUCCEEDED(hr) ? 1 : 0;
}

// ---- States ----

void OZWinGLD3D10::SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush)
{
    const uint32_t nChanged = _UpdateRenderStateTops(arg_rState, arg_bPush);
    if (!_piDevice)
        return;
    if (nChanged & kRenderDepth)
        _piDevice->OMSetDepthStencilState(_vpiD3D10DS[arg_rState.nDepth ? 1 : 0], 1);
    const struct
    {
        uint32_t nRenderBit;
        uint32_t nValue;
        uint32_t nRasterBit;
    } aFields[3] = {{kRenderScissor, arg_rState.nScissor, kRasterScissor},
                    {kRenderCull, arg_rState.nCull, kRasterCull},
                    {kRenderWireframe, arg_rState.nWireframe, kRasterWireframe}};
    for (const auto& rField : aFields)
    {
        if (!(nChanged & rField.nRenderBit))
            continue;
        _nRasterIndex = rField.nValue ? (_nRasterIndex | rField.nRasterBit) : (_nRasterIndex & ~rField.nRasterBit);
        _piDevice->RSSetState(_vpiD3D10RS[_nRasterIndex]);
    }
}

void OZWinGLD3D10::_ApplyViewport(const RECT6& arg_rViewport)
{
    if (!_piDevice)
        return;
    D3D10_VIEWPORT sViewport = {};
    sViewport.TopLeftX = arg_rViewport.left;
    sViewport.TopLeftY = arg_rViewport.top;
    sViewport.Width = static_cast<UINT>(std::max(arg_rViewport.width, 0));
    sViewport.Height = static_cast<UINT>(std::max(arg_rViewport.height, 0));
    sViewport.MinDepth = 0.0f;
    sViewport.MaxDepth = 1.0f;
    _piDevice->RSSetViewports(1, &sViewport);
}

void OZWinGLD3D10::_ApplyScissor(const RECT6& arg_rClip)
{
    if (!_piDevice)
        return;
    const D3D10_RECT sRect = {arg_rClip.left, arg_rClip.top, arg_rClip.left + arg_rClip.width,
                              arg_rClip.top + arg_rClip.height};
    _piDevice->RSSetScissorRects(1, &sRect);
}

uint32_t OZWinGLD3D10::SetAnisotropy(uint32_t arg_nLevel)
{
    const uint32_t nLevel = std::min(arg_nLevel, _nMaxAnisotropy);
    _nAnisotropy = nLevel;
    if (!_apiSamplerStates[nLevel] && _piDevice)
    {
        D3D10_SAMPLER_DESC sDesc = {};
        sDesc.Filter = nLevel > 0 ? D3D10_FILTER_ANISOTROPIC : D3D10_FILTER_MIN_MAG_MIP_LINEAR;
        sDesc.AddressU = D3D10_TEXTURE_ADDRESS_WRAP;
        sDesc.AddressV = D3D10_TEXTURE_ADDRESS_WRAP;
        sDesc.AddressW = D3D10_TEXTURE_ADDRESS_WRAP;
        sDesc.MipLODBias = 0.0f;
        sDesc.MaxAnisotropy = nLevel;
        sDesc.ComparisonFunc = D3D10_COMPARISON_ALWAYS;
        sDesc.MinLOD = 0.0f;
        sDesc.MaxLOD = 3.402823466e38f;
        if (Device().CreateSamplerState(&sDesc, &_apiSamplerStates[nLevel]) != S_OK)
            _apiSamplerStates[nLevel] = nullptr;
    }
    for (ID3D10SamplerState*& pi : _apiSamplers)
        pi = _apiSamplerStates[nLevel];
    return nLevel;
}

OZStrW OZWinGLD3D10::GetDescription()
{
    return L"Direct3D 10, " + _ShaderModelName();
}

// ---- Factories ----

OZCgStrategy* OZWinGLD3D10::_CreateCgStrategy()
{
    if (!_piDevice)
        return nullptr;
    return new OZCgStrategyD3D10(this, *this);
}

I3dScene* OZWinGLD3D10::_Create3dScene()
{
    return new OZ3dSceneD3D10(this);
}

OZSurface* OZWinGLD3D10::_CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return new OZSurfaceD3D10(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
}

OZSurface* OZWinGLD3D10::_CreateSurfaceEmpty()
{
    return new OZSurfaceD3D10(this, 0, 0);
}

void OZWinGLD3D10::_Present(HDC)
{
    if (_piSwapChain)
        _piSwapChain->Present(0, 0);
}

ID3D10ShaderResourceView* OZWinGLD3D10::_TextureView(ISurface* arg_piSurface)
{
    OZSurfaceD3D10* pSurface = dynamic_cast<OZSurfaceD3D10*>(arg_piSurface);
    if (!pSurface || pSurface->GetOwner() != this)
        return nullptr;
    if (pSurface->GetDirty())
        pSurface->_Update();
    return pSurface->GetShaderResourceView();
}

}   // namespace WINGL
