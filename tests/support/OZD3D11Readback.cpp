#include "support/OZD3D11Readback.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes per pixel (per 4 x 4 block for compressed formats) and whether the format is compressed.
bool FormatSize(DXGI_FORMAT arg_eFormat, uint32_t& arg_rnBytes, bool& arg_rbBlocks)
{
    switch (arg_eFormat)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        arg_rnBytes = 4;
        arg_rbBlocks = false;
        return true;
    case DXGI_FORMAT_BC1_UNORM:
        arg_rnBytes = 8;
        arg_rbBlocks = true;
        return true;
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC3_UNORM:
        arg_rnBytes = 16;
        arg_rbBlocks = true;
        return true;
    default: return false;
    }
}

}   // namespace

bool OZD3D11Readback::ReadBytes(ID3D11DeviceContext* arg_piContext, ID3D11Texture2D* arg_piTexture,
                                uint32_t arg_nSubresource, std::vector<uint8_t>& arg_rvBytes, uint32_t& arg_rnRowBytes)
{
    arg_rvBytes.clear();
    arg_rnRowBytes = 0;
    if (!arg_piContext || !arg_piTexture)
        return false;
    D3D11_TEXTURE2D_DESC sDesc = {};
    arg_piTexture->GetDesc(&sDesc);
    uint32_t nBytes = 0;
    bool bBlocks = false;
    if (!FormatSize(sDesc.Format, nBytes, bBlocks) || arg_nSubresource >= sDesc.MipLevels * sDesc.ArraySize)
        return false;
    const uint32_t nMip = arg_nSubresource % sDesc.MipLevels;
    const uint32_t nWidth = std::max(1u, sDesc.Width >> nMip);
    const uint32_t nHeight = std::max(1u, sDesc.Height >> nMip);
    const uint32_t nRowBytes = bBlocks ? (nWidth + 3) / 4 * nBytes : nWidth * nBytes;
    const uint32_t nRows = bBlocks ? (nHeight + 3) / 4 : nHeight;

    ID3D11Device* piDevice = nullptr;
    arg_piContext->GetDevice(&piDevice);
    if (!piDevice)
        return false;
    D3D11_TEXTURE2D_DESC sStaging = sDesc;
    sStaging.MipLevels = 1;
    sStaging.ArraySize = 1;
    sStaging.Width = nWidth;
    sStaging.Height = nHeight;
    sStaging.SampleDesc = {1, 0};
    sStaging.Usage = D3D11_USAGE_STAGING;
    sStaging.BindFlags = 0;
    sStaging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    sStaging.MiscFlags = 0;
    ID3D11Texture2D* piStaging = nullptr;
    const HRESULT hr = piDevice->CreateTexture2D(&sStaging, nullptr, &piStaging);
    piDevice->Release();
    if (FAILED(hr) || !piStaging)
        return false;
    arg_piContext->CopySubresourceRegion(piStaging, 0, 0, 0, 0, arg_piTexture, arg_nSubresource, nullptr);
    D3D11_MAPPED_SUBRESOURCE sMapped = {};
    bool bRead = false;
    if (SUCCEEDED(arg_piContext->Map(piStaging, 0, D3D11_MAP_READ, 0, &sMapped)) && sMapped.pData)
    {
        arg_rvBytes.resize(static_cast<size_t>(nRowBytes) * nRows);
        for (uint32_t y = 0; y < nRows; ++y)
            std::memcpy(arg_rvBytes.data() + static_cast<size_t>(y) * nRowBytes,
                        static_cast<const uint8_t*>(sMapped.pData) + static_cast<size_t>(y) * sMapped.RowPitch,
                        nRowBytes);
        arg_piContext->Unmap(piStaging, 0);
        arg_rnRowBytes = nRowBytes;
        bRead = true;
    }
    piStaging->Release();
    return bRead;
}

ID3D11Texture2D* OZD3D11Readback::TextureOf(ID3D11View* arg_piView)
{
    if (!arg_piView)
        return nullptr;
    ID3D11Resource* piResource = nullptr;
    arg_piView->GetResource(&piResource);
    if (!piResource)
        return nullptr;
    ID3D11Texture2D* piTexture = nullptr;
    piResource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&piTexture));
    piResource->Release();
    return piTexture;
}

OZD3D11Readback::IMAGE OZD3D11Readback::ReadImage(ID3D11DeviceContext* arg_piContext, ID3D11Texture2D* arg_piTexture)
{
    IMAGE oImage;
    std::vector<uint8_t> vBytes;
    uint32_t nRowBytes = 0;
    if (!ReadBytes(arg_piContext, arg_piTexture, 0, vBytes, nRowBytes))
        return oImage;
    D3D11_TEXTURE2D_DESC sDesc = {};
    arg_piTexture->GetDesc(&sDesc);
    if (sDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM && sDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM)
        return oImage;
    const bool bRgba = sDesc.Format == DXGI_FORMAT_R8G8B8A8_UNORM;
    oImage.nWidth = sDesc.Width;
    oImage.nHeight = sDesc.Height;
    oImage.vPixels.resize(static_cast<size_t>(sDesc.Width) * sDesc.Height);
    for (size_t i = 0; i < oImage.vPixels.size(); ++i)
    {
        const uint8_t* p = vBytes.data() + i * 4;
        const uint32_t nRed = bRgba ? p[0] : p[2];
        const uint32_t nBlue = bRgba ? p[2] : p[0];
        oImage.vPixels[i] = static_cast<uint32_t>(p[3]) << 24 | nRed << 16 | static_cast<uint32_t>(p[1]) << 8 | nBlue;
    }
    return oImage;
}

std::vector<uint8_t> OZD3D11Readback::ReadBuffer(ID3D11DeviceContext* arg_piContext, ID3D11Buffer* arg_piBuffer)
{
    std::vector<uint8_t> vBytes;
    if (!arg_piContext || !arg_piBuffer)
        return vBytes;
    D3D11_BUFFER_DESC sDesc = {};
    arg_piBuffer->GetDesc(&sDesc);
    ID3D11Device* piDevice = nullptr;
    arg_piContext->GetDevice(&piDevice);
    if (!piDevice)
        return vBytes;
    D3D11_BUFFER_DESC sStaging = {};
    sStaging.ByteWidth = sDesc.ByteWidth;
    sStaging.Usage = D3D11_USAGE_STAGING;
    sStaging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Buffer* piStaging = nullptr;
    const HRESULT hr = piDevice->CreateBuffer(&sStaging, nullptr, &piStaging);
    piDevice->Release();
    if (FAILED(hr) || !piStaging)
        return vBytes;
    arg_piContext->CopyResource(piStaging, arg_piBuffer);
    D3D11_MAPPED_SUBRESOURCE sMapped = {};
    if (SUCCEEDED(arg_piContext->Map(piStaging, 0, D3D11_MAP_READ, 0, &sMapped)) && sMapped.pData)
    {
        vBytes.assign(static_cast<const uint8_t*>(sMapped.pData),
                      static_cast<const uint8_t*>(sMapped.pData) + sDesc.ByteWidth);
        arg_piContext->Unmap(piStaging, 0);
    }
    piStaging->Release();
    return vBytes;
}

bool OZD3D11Readback::CreateDevice(D3D_FEATURE_LEVEL arg_eLevel, ID3D11Device** arg_ppDevice,
                                   ID3D11DeviceContext** arg_ppContext)
{
    *arg_ppDevice = nullptr;
    *arg_ppContext = nullptr;
    HMODULE hModule = LoadLibraryW(L"d3d11.dll");
    if (!hModule)
        return false;
    auto pfnCreate = reinterpret_cast<PFN_D3D11_CREATE_DEVICE>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "D3D11CreateDevice")));
    if (!pfnCreate)
        return false;
    // Under Wine a creation is now and then turned down (DXGI_ERROR_UNSUPPORTED) while the display is
    // busy: it is made again, as the back ends' probe does.
    HRESULT hr = E_FAIL;
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        if (nTry)
            Sleep(50);
        D3D_FEATURE_LEVEL eGot = {};
        hr = pfnCreate(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &arg_eLevel, 1, D3D11_SDK_VERSION, arg_ppDevice,
                       &eGot, arg_ppContext);
        if (hr != DXGI_ERROR_UNSUPPORTED)
            break;
    }
    return SUCCEEDED(hr) && *arg_ppDevice;
}

std::vector<uint8_t> OZD3D11Readback::Read(ID3D11Device* arg_piDevice, ID3D11Texture2D* arg_piTexture)
{
    std::vector<uint8_t> vBytes;
    if (!arg_piDevice || !arg_piTexture)
        return vBytes;
    D3D11_TEXTURE2D_DESC oDesc = {};
    arg_piTexture->GetDesc(&oDesc);
    if (oDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM && oDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM)
        return vBytes;
    ID3D11DeviceContext* piContext = nullptr;
    arg_piDevice->GetImmediateContext(&piContext);
    uint32_t nRowBytes = 0;
    if (!ReadBytes(piContext, arg_piTexture, 0, vBytes, nRowBytes))
        vBytes.clear();
    piContext->Release();
    return vBytes;
}
