#include "WinGL/d3d11/OZWinGLD3D11.h"

#include "WinGL/WinGLDxgi.h"
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/scene/OZ3dSceneD3D11.h"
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

// d3d11.dll, bound when a back end or probe first needs it.
PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN BindCreateDevice()
{
    HMODULE hModule = LoadLibraryW(L"d3d11.dll");
    if (!hModule)
        return nullptr;
    return reinterpret_cast<PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "D3D11CreateDeviceAndSwapChain")));
}

PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN& CreateDeviceSlot()
{
    static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN s_pfn = BindCreateDevice();
    return s_pfn;
}

// Exactly the one level asked for: no other level and no other driver type is tried.
HRESULT CreateDevice(D3D_FEATURE_LEVEL arg_eLevel, const DXGI_SWAP_CHAIN_DESC& arg_rDesc, IDXGISwapChain** arg_ppiSwap,
                     ID3D11Device** arg_ppiDevice, D3D_FEATURE_LEVEL* arg_peObtained,
                     ID3D11DeviceContext** arg_ppiContext)
{
    const PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN pfnCreate = OZWinGLD3D11::_GetCreateDevice();
    if (!pfnCreate)
        return E_FAIL;
    return pfnCreate(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &arg_eLevel, 1, D3D11_SDK_VERSION, &arg_rDesc,
                     arg_ppiSwap, arg_ppiDevice, arg_peObtained, arg_ppiContext);
}

}   // namespace

PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN OZWinGLD3D11::_GetCreateDevice()
{
    return CreateDeviceSlot();
}

PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN
OZWinGLD3D11::_ReplaceCreateDevice(PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN arg_pfn)
{
    const PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN pfnOld = CreateDeviceSlot();
    CreateDeviceSlot() = arg_pfn;
    return pfnOld;
}

OZWinGLD3D11::OZWinGLD3D11(D3D_FEATURE_LEVEL arg_eLevel, HWND arg_hWnd, uint32_t arg_b2D)
    : OZWinGL(arg_hWnd), _eFeatureLevel(arg_eLevel)
{
    _nShaderModel = 7;
    _nMaxAnisotropy = 16;
    _bIsValid = _Init(arg_b2D);
}

OZWinGLD3D11::~OZWinGLD3D11()
{
    if (_pFillSurface)
    {
        _pFillSurface->Release();
        _pFillSurface = nullptr;
    }
    _Teardown();
    if (_piContext)
        _piContext->ClearState();
    for (ID3D11DepthStencilState*& pi : _vpiD3D11DS)
        ReleaseCom(pi);
    for (ID3D11RasterizerState*& pi : _vpiD3D11RS)
        ReleaseCom(pi);
    ReleaseCom(_piSwapChain);
    ReleaseCom(_piQuadVB);
    ReleaseCom(_piQuadIB);
    ReleaseCom(_piD3D11BlendState);
    for (ID3D11SamplerState*& pi : _apiSamplerStates)
        ReleaseCom(pi);
    ReleaseCom(_piDevice);
    ReleaseCom(_piContext);
}

uint32_t OZWinGLD3D11::_Init(uint32_t arg_b2D)
{
    RECT rc = {};
    GetClientRect(_hWnd, &rc);
    const uint32_t nWidth = static_cast<uint32_t>(std::max<LONG>(rc.right - rc.left, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max<LONG>(rc.bottom - rc.top, 0));
    const DXGI_SWAP_CHAIN_DESC sSwapDesc = _WindowSwapChainDesc(_hWnd, nWidth, nHeight);

    _eDriverType = D3D_DRIVER_TYPE_HARDWARE;
    const HRESULT hr = CreateDevice(_eFeatureLevel, sSwapDesc, &_piSwapChain, &_piDevice, &_eFeatureLevel, &_piContext);
    if (FAILED(hr) || !_piDevice || !_piContext || !_piSwapChain)
    {
        OZLog::Write(0, L"(((HRESULT)(hr)) >= 0) -> Can't create Device & SwapChain for D3D11", L"OZWinGLD3D11::_Init",
                     __LINE__, OZLog::kError);
        return 0;
    }

    switch (_eFeatureLevel)
    {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3: _nShaderModel = 4; break;
    case D3D_FEATURE_LEVEL_10_0: _nShaderModel = 5; break;
    case D3D_FEATURE_LEVEL_10_1: _nShaderModel = 6; break;
    default: _nShaderModel = 7; break;
    }

    // Source-over colour; the target's alpha becomes source alpha * (1 - target alpha) + target alpha.
    D3D11_BLEND_DESC sBlendStateDesc = {};
    sBlendStateDesc.RenderTarget[0].BlendEnable = TRUE;
    sBlendStateDesc.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    sBlendStateDesc.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    sBlendStateDesc.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    sBlendStateDesc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_INV_DEST_ALPHA;
    sBlendStateDesc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ONE;
    sBlendStateDesc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    sBlendStateDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    if (Device().CreateBlendState(&sBlendStateDesc, &_piD3D11BlendState) != S_OK)
    {
        _piD3D11BlendState = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBlendState(&sBlendStateDesc, &_piD3D11BlendState) == ((HRESULT)0L) -> Can't "
                     L"create BlendState for D3D11",
                     L"OZWinGLD3D11::_Init", __LINE__, OZLog::kError);
        return 0;
    }
    _piContext->OMSetBlendState(_piD3D11BlendState, nullptr, 0xFFFFFFFF);

    _CreateRenderStates();
    _ResetRenderStates(arg_b2D);
    SetAnisotropy(0);
    _CreateQuadVB();
    _CreateQuadIB();

    // The window surface lives inside the back end: its reference to its owner does not count.
    _InstallWindowSurface(
        new OZDefSurfaceD3D11(this, static_cast<int32_t>(nWidth), static_cast<int32_t>(nHeight), arg_b2D), 0, 1);

    if (!_InstallDefaultEffect())
    {
        OZLog::Write(0,
                     L"_riFxDefault = OZAutoInterface<OZFxBase>(dynamic_cast<OZFxBase*>(OZWinGL::CreateEffect(eFX::"
                     L"Default).PObject())) -> Can't create default Effect for D3D11",
                     L"OZWinGLD3D11::_Init", __LINE__, OZLog::kError);
        return 0;
    }

    _piContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    _LogAdapter();
    _LogFeatureLevel(_eFeatureLevel);
    OZLog::Write(0, L"D3D11 Initialized", L"OZWinGLD3D11::_Init", __LINE__, OZLog::kInformation);
    return 1;
}

void OZWinGLD3D11::_CreateRenderStates()
{
    D3D11_DEPTH_STENCIL_DESC sDSDesc = {};
    sDSDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    sDSDesc.DepthFunc = D3D11_COMPARISON_LESS;
    sDSDesc.StencilEnable = TRUE;
    sDSDesc.StencilReadMask = 0xFF;
    sDSDesc.StencilWriteMask = 0xFF;
    sDSDesc.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_INCR, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    sDSDesc.BackFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_DECR, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    sDSDesc.DepthEnable = FALSE;
    if (Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D11DS[0]) != S_OK)
    {
        _vpiD3D11DS[0] = nullptr;
        OZLog::Write(0,
                     L"Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D11DS[0]) == ((HRESULT)0L) -> Can't create "
                     L"DepthStencilState[0] for D3D11",
                     L"OZWinGLD3D11::_CreateRenderStates", __LINE__, OZLog::kError);
    }
    sDSDesc.DepthEnable = TRUE;
    if (Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D11DS[1]) != S_OK)
    {
        _vpiD3D11DS[1] = nullptr;
        OZLog::Write(0,
                     L"Device().CreateDepthStencilState(&sDSDesc, &_vpiD3D11DS[1]) == ((HRESULT)0L) -> Can't create "
                     L"DepthStencilState[1] for D3D11",
                     L"OZWinGLD3D11::_CreateRenderStates", __LINE__, OZLog::kError);
    }

    for (uint32_t i = 0; i < 8; ++i)
    {
        D3D11_RASTERIZER_DESC sRSDesc = {};
        sRSDesc.FillMode = (i & kRasterWireframe) ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID;
        sRSDesc.CullMode = (i & kRasterCull) ? D3D11_CULL_BACK : D3D11_CULL_NONE;
        sRSDesc.FrontCounterClockwise = TRUE;
        sRSDesc.DepthClipEnable = TRUE;
        sRSDesc.ScissorEnable = (i & kRasterScissor) ? TRUE : FALSE;
        if (Device().CreateRasterizerState(&sRSDesc, &_vpiD3D11RS[i]) != S_OK)
        {
            _vpiD3D11RS[i] = nullptr;
            OZLog::Write(0,
                         L"Device().CreateRasterizerState(&sRSDesc, &_vpiD3D11RS[" + std::to_wstring(i) +
                             L"]) == ((HRESULT)0L) -> Can't create RasterizerState for D3D11",
                         L"OZWinGLD3D11::_CreateRenderStates", __LINE__, OZLog::kError);
        }
    }
}

void OZWinGLD3D11::_CreateQuadVB()
{
    D3D11_BUFFER_DESC vbDesc = {};
    vbDesc.ByteWidth = 16 * sizeof(VERTEX);
    vbDesc.Usage = D3D11_USAGE_DYNAMIC;
    vbDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    vbDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (Device().CreateBuffer(&vbDesc, nullptr, &_piQuadVB) != S_OK)
    {
        _piQuadVB = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBuffer(&vbDesc, 0, &_piQuadVB) == ((HRESULT)0L) -> Can't create VertexBuffer for "
                     L"D3D11",
                     L"OZWinGLD3D11::_CreateQuadVB", __LINE__, OZLog::kError);
    }
}

void OZWinGLD3D11::_CreateQuadIB()
{
    D3D11_BUFFER_DESC sIBDesc = {};
    sIBDesc.ByteWidth = sizeof(g_anQuadIndices);
    sIBDesc.Usage = D3D11_USAGE_DEFAULT;
    sIBDesc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    D3D11_SUBRESOURCE_DATA sInitData = {};
    sInitData.pSysMem = g_anQuadIndices;
    if (Device().CreateBuffer(&sIBDesc, &sInitData, &_piQuadIB) != S_OK)
    {
        _piQuadIB = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBuffer(&sIBDesc, &sInitData, &_piQuadIB) == ((HRESULT)0L) -> Can't create "
                     L"IndexBuffer for D3D11",
                     L"OZWinGLD3D11::_CreateQuadIB", __LINE__, OZLog::kError);
    }
}

void OZWinGLD3D11::_LogAdapter()
{
    _LogDxgiAdapter(_piDevice, L"OZWinGLD3D11::_LogAdapter");
}

void OZWinGLD3D11::_LogFeatureLevel(D3D_FEATURE_LEVEL arg_eLevel)
{
    const wchar_t* pszLevel = nullptr;
    switch (arg_eLevel)
    {
    case D3D_FEATURE_LEVEL_9_1: pszLevel = L"9.1"; break;
    case D3D_FEATURE_LEVEL_9_2: pszLevel = L"9.2"; break;
    case D3D_FEATURE_LEVEL_9_3: pszLevel = L"9.3"; break;
    case D3D_FEATURE_LEVEL_10_0: pszLevel = L"10.0"; break;
    case D3D_FEATURE_LEVEL_10_1: pszLevel = L"10.1"; break;
    case D3D_FEATURE_LEVEL_11_0: pszLevel = L"11.0"; break;
    default: return;
    }
    OZLog::Write(0, OZStrW(L"D3D11 Feature Level: ") + pszLevel, L"OZWinGLD3D11::_LogFeatureLevel", __LINE__,
                 OZLog::kInformation);
}

uint32_t OZWinGLD3D11::IsAvailable(D3D_FEATURE_LEVEL arg_eLevel)
{
    HMODULE hLibrary = LoadLibraryW(L"d3d11.dll");
    if (!hLibrary)
        return 0;
    FreeLibrary(hLibrary);
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    WNDCLASSW sClass = {};
    sClass.lpfnWndProc = DefWindowProcW;
    sClass.hInstance = hInstance;
    sClass.lpszClassName = L"WinGLTestWindow";
    if (!RegisterClassW(&sClass))
        return 0;
    HWND hWnd = CreateWindowExW(0, L"WinGLTestWindow", L"", 0, 0, 0, 128, 128, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return 0;
    RECT rc = {};
    GetClientRect(hWnd, &rc);
    const DXGI_SWAP_CHAIN_DESC sSwapDesc = _WindowSwapChainDesc(hWnd, static_cast<uint32_t>(rc.right - rc.left),
                                                                static_cast<uint32_t>(rc.bottom - rc.top));
    IDXGISwapChain* piSwapChain = nullptr;
    ID3D11Device* piDevice = nullptr;
    ID3D11DeviceContext* piContext = nullptr;
    D3D_FEATURE_LEVEL eObtained = arg_eLevel;
    const HRESULT hr = CreateDevice(arg_eLevel, sSwapDesc, &piSwapChain, &piDevice, &eObtained, &piContext);
    ReleaseCom(piContext);
    ReleaseCom(piSwapChain);
    ReleaseCom(piDevice);
    DestroyWindow(hWnd);
    UnregisterClassW(L"WinGLTestWindow", hInstance);
    return SUCCEEDED(hr) ? 1 : 0;
}

// ---- States ----

void OZWinGLD3D11::SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush)
{
    const uint32_t nChanged = _UpdateRenderStateTops(arg_rState, arg_bPush);
    if (!_piContext)
        return;
    if (nChanged & kRenderDepth)
        _piContext->OMSetDepthStencilState(_vpiD3D11DS[arg_rState.nDepth ? 1 : 0], 1);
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
        _piContext->RSSetState(_vpiD3D11RS[_nRasterIndex]);
    }
}

void OZWinGLD3D11::_ApplyViewport(const RECT6& arg_rViewport)
{
    if (!_piContext)
        return;
    D3D11_VIEWPORT sViewport = {};
    sViewport.TopLeftX = static_cast<float>(arg_rViewport.left);
    sViewport.TopLeftY = static_cast<float>(arg_rViewport.top);
    sViewport.Width = static_cast<float>(arg_rViewport.width);
    sViewport.Height = static_cast<float>(arg_rViewport.height);
    sViewport.MinDepth = 0.0f;
    sViewport.MaxDepth = 1.0f;
    _piContext->RSSetViewports(1, &sViewport);
}

void OZWinGLD3D11::_ApplyScissor(const RECT6& arg_rClip)
{
    if (!_piContext)
        return;
    const D3D11_RECT sRect = {arg_rClip.left, arg_rClip.top, arg_rClip.left + arg_rClip.width,
                              arg_rClip.top + arg_rClip.height};
    _piContext->RSSetScissorRects(1, &sRect);
}

uint32_t OZWinGLD3D11::SetAnisotropy(uint32_t arg_nLevel)
{
    const uint32_t nLevel = std::min(arg_nLevel, _nMaxAnisotropy);
    _nAnisotropy = nLevel;
    if (!_apiSamplerStates[nLevel] && _piDevice)
    {
        D3D11_SAMPLER_DESC sDesc = {};
        sDesc.Filter = nLevel > 0 ? D3D11_FILTER_ANISOTROPIC : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        sDesc.AddressU = D3D11_TEXTURE_ADDRESS_WRAP;
        sDesc.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
        sDesc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
        sDesc.MipLODBias = 0.0f;
        sDesc.MaxAnisotropy = nLevel;
        sDesc.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
        sDesc.MinLOD = 0.0f;
        sDesc.MaxLOD = 3.402823466e38f;
        if (Device().CreateSamplerState(&sDesc, &_apiSamplerStates[nLevel]) != S_OK)
            _apiSamplerStates[nLevel] = nullptr;
    }
    for (ID3D11SamplerState*& pi : _apiSamplers)
        pi = _apiSamplerStates[nLevel];
    return nLevel;
}

OZStrW OZWinGLD3D11::GetDescription()
{
    const wchar_t* pszLevel = L", ";
    switch (_eFeatureLevel)
    {
    case D3D_FEATURE_LEVEL_9_1: pszLevel = L", FL9.1, "; break;
    case D3D_FEATURE_LEVEL_9_2: pszLevel = L", FL9.2, "; break;
    case D3D_FEATURE_LEVEL_9_3: pszLevel = L", FL9.3, "; break;
    case D3D_FEATURE_LEVEL_10_0: pszLevel = L", FL10.0, "; break;
    case D3D_FEATURE_LEVEL_10_1: pszLevel = L", FL10.1, "; break;
    default: break;
    }
    return OZStrW(L"Direct3D 11") + pszLevel + _ShaderModelName();
}

// ---- Factories ----

OZCgStrategy* OZWinGLD3D11::_CreateCgStrategy()
{
    return new OZCgStrategyD3D11(this, *this);
}

ID3D11ShaderResourceView* OZWinGLD3D11::_TextureView(ISurface* arg_piSurface)
{
    OZSurfaceD3D11* pSurface = dynamic_cast<OZSurfaceD3D11*>(arg_piSurface);
    if (!pSurface || pSurface->GetOwner() != this)
        return nullptr;
    if (pSurface->GetDirty())
        pSurface->_Update();
    return pSurface->GetShaderResourceView();
}

I3dScene* OZWinGLD3D11::_Create3dScene()
{
    return new OZ3dSceneD3D11(this);
}

OZSurface* OZWinGLD3D11::_CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return new OZSurfaceD3D11(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
}

OZSurface* OZWinGLD3D11::_CreateSurfaceEmpty()
{
    return new OZSurfaceD3D11(this, 0, 0);
}

void OZWinGLD3D11::_Present(HDC)
{
    if (_piSwapChain)
        _piSwapChain->Present(0, 0);
}

}   // namespace WINGL
