/*
 * Supplies the shared OZWinGLDx template with its Direct3D 11 parts: device creation at one exact
 * feature level, the viewport and blend state, and the level's name for the log and the
 * description. Creation has two steps: the device is made through OZGiveUp, and the swap chain
 * follows on the calling thread. _eFeatureLevel holds the level asked for until a device is made
 * and the level obtained from then on, and the shader model is derived from it. The availability
 * probe runs the same creation path and releases what it made.
 */
#include "WinGL/d3d11/OZWinGLD3D11.h"

#include "WinGL/dx/OZWinGLDxDraw.h"
#include "WinGL/dx/OZWinGLDxImpl.h"
#include "WinGL/scene/OZ3dSceneD3D11.h"
#include "core/log/OZLog.h"
#include "core/system/OZGiveUp.h"

#include <memory>

namespace WINGL {

template class OZWinGLDx<OZDx11>;

namespace {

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

// Exactly the one level asked for: no other level and no other driver type is tried. The device is
// made alone, and apart from this thread when the start can be given up (OZGiveUp): under Wine a
// first device takes up to a second, which a host's close does not wait for. The swap chain is made
// here, on the window's thread, from the device's factory.
HRESULT CreateDevice(D3D_FEATURE_LEVEL arg_eLevel, const DXGI_SWAP_CHAIN_DESC& arg_rDesc, IDXGISwapChain** arg_ppiSwap,
                     ID3D11Device** arg_ppiDevice, D3D_FEATURE_LEVEL* arg_peObtained,
                     ID3D11DeviceContext** arg_ppiContext)
{
    const PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN pfnCreate = OZWinGLD3D11::_GetCreateDevice();
    if (!pfnCreate)
        return E_FAIL;
    // Holds what the creation call yields. It starts as a failure with null pointers, so it reads
    // as failed until the call has stored its result.
    struct MADE
    {
        ID3D11Device* piDevice = nullptr;
        ID3D11DeviceContext* piContext = nullptr;
        D3D_FEATURE_LEVEL eObtained = D3D_FEATURE_LEVEL_9_1;
        HRESULT hr = E_FAIL;

        void Release()
        {
            _ReleaseComDx(piContext);
            _ReleaseComDx(piDevice);
        }
    };
    // Shared: a device given up is still made, and released, after this start has gone on.
    const std::shared_ptr<MADE> pMade = std::make_shared<MADE>();
    // The lambdas capture by value only: after a give-up this frame and its parameters may be gone
    // while the call still runs. The last argument releases a device that is no longer waited for.
    const bool bMade = OZGiveUp::Run(
        [pfnCreate, arg_eLevel, pMade] {
            D3D_FEATURE_LEVEL eLevel = arg_eLevel;
            // The list has one level, so there is no fallback, and the null swap chain arguments
            // make the function create a device alone.
            pMade->hr = pfnCreate(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &eLevel, 1, D3D11_SDK_VERSION, nullptr,
                                  nullptr, &pMade->piDevice, &pMade->eObtained, &pMade->piContext);
        },
        [pMade] { pMade->Release(); });
    // pMade must not be touched here, since the creation call may still be writing to it; the
    // release lambda cleans up.
    if (!bMade)
        return E_ABORT;
    HRESULT hr = pMade->hr;
    if (SUCCEEDED(hr) && (!pMade->piDevice || !pMade->piContext))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = _CreateSwapChainFor(pMade->piDevice, arg_rDesc, arg_ppiSwap);
    // On failure both objects are released and the device, context and level outputs are not
    // written, so the caller's values stay as they were.
    if (FAILED(hr))
    {
        pMade->Release();
        return hr;
    }
    *arg_ppiDevice = pMade->piDevice;
    *arg_ppiContext = pMade->piContext;
    *arg_peObtained = pMade->eObtained;
    // Ownership has moved to the caller; clearing the pointers keeps a later Release from dropping
    // references that are no longer held here.
    pMade->piDevice = nullptr;
    pMade->piContext = nullptr;
    return hr;
}

}   // namespace

// ---- The generation's own calls ----

// Float pixels as given.
OZDx11::Viewport OZDx11::ViewportOf(const RECT6& arg_rViewport)
{
    D3D11_VIEWPORT sViewport = {};
    sViewport.TopLeftX = static_cast<float>(arg_rViewport.left);
    sViewport.TopLeftY = static_cast<float>(arg_rViewport.top);
    sViewport.Width = static_cast<float>(arg_rViewport.width);
    sViewport.Height = static_cast<float>(arg_rViewport.height);
    sViewport.MinDepth = 0.0f;
    sViewport.MaxDepth = 1.0f;
    return sViewport;
}

// Source-over colour; the target's alpha becomes source alpha * (1 - target alpha) + target alpha.
HRESULT OZDx11::CreateSourceOverBlend(Device& arg_rDevice, BlendState** arg_ppiState)
{
    D3D11_BLEND_DESC sBlendStateDesc = {};
    sBlendStateDesc.RenderTarget[0].BlendEnable = TRUE;
    sBlendStateDesc.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    sBlendStateDesc.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    sBlendStateDesc.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    // Source alpha 0.5 over target alpha 0.5 gives 0.5 * 0.5 + 0.5 = 0.75.
    sBlendStateDesc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_INV_DEST_ALPHA;
    sBlendStateDesc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ONE;
    sBlendStateDesc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    sBlendStateDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    return arg_rDevice.CreateBlendState(&sBlendStateDesc, arg_ppiState);
}

// ---- The back end ----

PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN OZWinGLD3D11::_GetCreateDevice()
{
    return CreateDeviceSlot();
}

PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN
OZWinGLD3D11::_ReplaceCreateDevice(PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN arg_pfn)
{
    // The first access binds d3d11.dll, so the value handed back is the bound function and can be
    // put back later.
    const PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN pfnOld = CreateDeviceSlot();
    CreateDeviceSlot() = arg_pfn;
    return pfnOld;
}

OZWinGLD3D11::OZWinGLD3D11(D3D_FEATURE_LEVEL arg_eLevel, HWND arg_hWnd, uint32_t arg_b2D)
    : OZWinGLDx<OZDx11>(arg_hWnd), _eFeatureLevel(arg_eLevel)
{
    // A starting value; _CreateDevice replaces it once the level obtained is known.
    _nShaderModel = 7;
    _nMaxAnisotropy = 16;
    _bIsValid = _Init(arg_b2D);
}

HRESULT OZWinGLD3D11::_CreateDevice(const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc)
{
    // _eFeatureLevel goes in by value as the request and by address as the result. The helper
    // writes it on success only, so a failed try keeps the level asked for.
    const HRESULT hr =
        CreateDevice(_eFeatureLevel, arg_rSwapDesc, &_piSwapChain, &_piDevice, &_eFeatureLevel, &_piContext);
    if (FAILED(hr) || !_piDevice || !_piContext || !_piSwapChain)
        return hr;
    switch (_eFeatureLevel)
    {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3: _nShaderModel = 4; break;
    case D3D_FEATURE_LEVEL_10_0: _nShaderModel = 5; break;
    case D3D_FEATURE_LEVEL_10_1: _nShaderModel = 6; break;
    // Level 11_0 and those above it end here.
    default: _nShaderModel = 7; break;
    }
    return hr;
}

void OZWinGLD3D11::_LogDeviceDetails()
{
    _LogFeatureLevel(_eFeatureLevel);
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
    // A level not listed, such as 11_1, is not logged; returning here also keeps the null pszLevel
    // out of the text.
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
    return _ProbeOnWindow(128, [arg_eLevel](const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc) {
        IDXGISwapChain* piSwapChain = nullptr;
        ID3D11Device* piDevice = nullptr;
        ID3D11DeviceContext* piContext = nullptr;
        // The probe ignores this value, but CreateDevice writes through the pointer on success, so
        // it needs a target.
        D3D_FEATURE_LEVEL eObtained = arg_eLevel;
        const HRESULT hr = CreateDevice(arg_eLevel, arg_rSwapDesc, &piSwapChain, &piDevice, &eObtained, &piContext);
        _ReleaseComDx(piContext);
        _ReleaseComDx(piSwapChain);
        _ReleaseComDx(piDevice);
        return hr;
    });
}

OZStrW OZWinGLD3D11::GetDescription()
{
    // The text for level 11_0 and up, which gives "Direct3D 11, " and the shader model name; level
    // 10_1 gives "Direct3D 11, FL10.1, " and the name.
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

I3dScene* OZWinGLD3D11::_Create3dScene()
{
    // Allocated anew on each call and handed out as a bare pointer; this method keeps none.
    return new OZ3dSceneD3D11(this);
}

}   // namespace WINGL
