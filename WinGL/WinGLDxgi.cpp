/*
 * Connects a Direct3D device with the window and with CPU images. The window description is filled
 * in first and handed to the swap-chain maker, which walks from the device to its adapter and on
 * to the factory; the adapter log takes the same walk as far as the adapter. Interfaces obtained
 * on the way are released here, so a caller is left owning only the swap chain. The pixel
 * conversion stands apart and reorders colour bytes to suit the format that the swap chain also
 * uses.
 */
#include "WinGL/WinGLDxgi.h"

#include "WinGL/cpu/OZSurfaceCPU.h"
#include "core/log/OZLog.h"

#include <string>

namespace WINGL {

DXGI_SWAP_CHAIN_DESC _WindowSwapChainDesc(HWND arg_hWnd, uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    DXGI_SWAP_CHAIN_DESC sDesc = {};
    sDesc.BufferDesc.Width = arg_nWidth;
    sDesc.BufferDesc.Height = arg_nHeight;
    sDesc.BufferDesc.RefreshRate = {60, 1};
    sDesc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sDesc.SampleDesc = {1, 0};
    sDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sDesc.BufferCount = 1;
    sDesc.OutputWindow = arg_hWnd;
    sDesc.Windowed = TRUE;
    // One buffer copied to the window and kept after each present: a frame may draw only what
    // changed since the last one (a discarding chain leaves the buffer undefined).
    sDesc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
    return sDesc;
}

HRESULT _CreateSwapChainFor(IUnknown* arg_piDevice, const DXGI_SWAP_CHAIN_DESC& arg_rDesc,
                            IDXGISwapChain** arg_ppiSwapChain)
{
    *arg_ppiSwapChain = nullptr;
    IDXGIDevice* piDXGIDevice = nullptr;
    HRESULT hr = arg_piDevice->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&piDXGIDevice));
    if (FAILED(hr))
        return hr;
    IDXGIAdapter* piAdapter = nullptr;
    // From here on hr holds the result of the last step tried, so a failure at either inner step
    // still reaches the caller after the releases.
    hr = piDXGIDevice->GetAdapter(&piAdapter);
    if (SUCCEEDED(hr))
    {
        IDXGIFactory* piFactory = nullptr;
        hr = piAdapter->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&piFactory));
        if (SUCCEEDED(hr))
        {
            // CreateSwapChain takes a non-const description, so it gets a copy and the caller's
            // stays as it was.
            DXGI_SWAP_CHAIN_DESC sDesc = arg_rDesc;
            hr = piFactory->CreateSwapChain(arg_piDevice, &sDesc, arg_ppiSwapChain);
            piFactory->Release();
        }
        piAdapter->Release();
    }
    piDXGIDevice->Release();
    return hr;
}

void _LogDxgiAdapter(IUnknown* arg_piDevice, const wchar_t* arg_pszSource)
{
    OZStrW sName = L"unknown";
    // A described adapter may report 0 bytes of dedicated memory, so a zero in sDesc cannot itself
    // say that the lookup failed.
    bool bDescribed = false;
    DXGI_ADAPTER_DESC sDesc = {};
    IDXGIDevice* piDXGIDevice = nullptr;
    if (arg_piDevice &&
        arg_piDevice->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&piDXGIDevice)) == S_OK &&
        piDXGIDevice)
    {
        IDXGIAdapter* piAdapter = nullptr;
        if (piDXGIDevice->GetAdapter(&piAdapter) == S_OK && piAdapter)
        {
            if (piAdapter->GetDesc(&sDesc) == S_OK)
            {
                sDesc.Description[127] = L'\0';
                sName = sDesc.Description;
                bDescribed = true;
            }
            piAdapter->Release();
        }
        piDXGIDevice->Release();
    }
    OZLog::Write(0, L"Video Card: " + sName, arg_pszSource, __LINE__, OZLog::kInformation);
    OZLog::Write(0,
                 bDescribed ? L"VRAM: " + std::to_wstring(static_cast<uint64_t>(sDesc.DedicatedVideoMemory)) + L" bytes"
                            : OZStrW(L"VRAM: unknown"),
                 arg_pszSource, __LINE__, OZLog::kInformation);
}

bool _RgbaPixels(OZSurfaceCPU* arg_pImage, std::vector<uint32_t>& arg_rvPixels)
{
    if (!arg_pImage)
        return false;
    arg_pImage->_UpdateIfDirty();
    const uint32_t* pnSource = arg_pImage->GetPixels();
    if (!pnSource)
        return false;
    const uint32_t nWidth = arg_pImage->GetWidth();
    const uint32_t nHeight = arg_pImage->GetHeight();
    // The pitch counts pixels, not bytes, since it steps a uint32_t pointer. Where it exceeds the
    // width, the padding at the end of a row is left behind.
    const uint32_t nPitch = arg_pImage->GetPitch();
    arg_rvPixels.resize(static_cast<size_t>(nWidth) * nHeight);
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            // Alpha and green stay in place while red and blue trade: 0xFF112233 gives 0xFF002200
            // | 0x11 | 0x330000 = 0xFF332211, which lies in little-endian memory as 11 22 33 FF.
            const uint32_t n = pnSource[static_cast<size_t>(y) * nPitch + x];
            arg_rvPixels[static_cast<size_t>(y) * nWidth + x] =
                (n & 0xFF00FF00u) | ((n >> 16) & 0xFFu) | ((n & 0xFFu) << 16);
        }
    }
    return true;
}

}   // namespace WINGL
