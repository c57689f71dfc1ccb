#include "support/OZD3D11Readback.h"

#include <windows.h>

#include <cstring>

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
    D3D_FEATURE_LEVEL eGot = {};
    const HRESULT hr = pfnCreate(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &arg_eLevel, 1, D3D11_SDK_VERSION,
                                 arg_ppDevice, &eGot, arg_ppContext);
    return SUCCEEDED(hr) && *arg_ppDevice;
}

std::vector<uint8_t> OZD3D11Readback::Read(ID3D11Device* arg_pDevice, ID3D11Texture2D* arg_pTexture)
{
    std::vector<uint8_t> vPixels;
    if (!arg_pDevice || !arg_pTexture)
        return vPixels;
    D3D11_TEXTURE2D_DESC oDesc = {};
    arg_pTexture->GetDesc(&oDesc);
    oDesc.Usage = D3D11_USAGE_STAGING;
    oDesc.BindFlags = 0;
    oDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    oDesc.MiscFlags = 0;
    oDesc.MipLevels = 1;
    oDesc.ArraySize = 1;
    ID3D11Texture2D* pStaging = nullptr;
    if (FAILED(arg_pDevice->CreateTexture2D(&oDesc, nullptr, &pStaging)))
        return vPixels;
    ID3D11DeviceContext* pContext = nullptr;
    arg_pDevice->GetImmediateContext(&pContext);
    pContext->CopyResource(pStaging, arg_pTexture);
    D3D11_MAPPED_SUBRESOURCE oMapped = {};
    if (SUCCEEDED(pContext->Map(pStaging, 0, D3D11_MAP_READ, 0, &oMapped)))
    {
        vPixels.resize(static_cast<size_t>(oDesc.Width) * oDesc.Height * 4);
        for (UINT y = 0; y < oDesc.Height; ++y)
            std::memcpy(&vPixels[static_cast<size_t>(y) * oDesc.Width * 4],
                        static_cast<const uint8_t*>(oMapped.pData) + static_cast<size_t>(y) * oMapped.RowPitch,
                        static_cast<size_t>(oDesc.Width) * 4);
        pContext->Unmap(pStaging, 0);
    }
    pContext->Release();
    pStaging->Release();
    return vPixels;
}
