#pragma once
// The Direct3D 10 tests' window and back end, and what they read back from the device: a texture's
// pixels and a buffer's bytes, both through a staging copy.
#include "GraphicsTestSupport.h"
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/d3d10/OZWinGLD3D10.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace D3D10Test {

using namespace WINGL;

// Pixels as 0xAARRGGBB words, row after row.
struct IMAGE
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    std::vector<uint32_t> vPixels;
    uint32_t At(uint32_t arg_nX, uint32_t arg_nY) const { return vPixels[arg_nY * nWidth + arg_nX]; }
};

// Subresource 0 of an R8G8B8A8 texture; empty on failure.
inline IMAGE ReadImage(ID3D10Device* arg_piDevice, ID3D10Texture2D* arg_piTexture)
{
    IMAGE oImage;
    if (!arg_piDevice || !arg_piTexture)
        return oImage;
    D3D10_TEXTURE2D_DESC sDesc = {};
    arg_piTexture->GetDesc(&sDesc);
    sDesc.MipLevels = 1;
    sDesc.ArraySize = 1;
    sDesc.Usage = D3D10_USAGE_STAGING;
    sDesc.BindFlags = 0;
    sDesc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    sDesc.MiscFlags = 0;
    ID3D10Texture2D* piStaging = nullptr;
    if (arg_piDevice->CreateTexture2D(&sDesc, nullptr, &piStaging) != S_OK)
        return oImage;
    arg_piDevice->CopySubresourceRegion(piStaging, 0, 0, 0, 0, arg_piTexture, 0, nullptr);
    D3D10_MAPPED_TEXTURE2D sMapped = {};
    if (piStaging->Map(0, D3D10_MAP_READ, 0, &sMapped) == S_OK)
    {
        oImage.nWidth = sDesc.Width;
        oImage.nHeight = sDesc.Height;
        oImage.vPixels.resize(static_cast<size_t>(sDesc.Width) * sDesc.Height);
        for (uint32_t y = 0; y < sDesc.Height; ++y)
        {
            const uint8_t* p = static_cast<const uint8_t*>(sMapped.pData) + static_cast<size_t>(y) * sMapped.RowPitch;
            for (uint32_t x = 0; x < sDesc.Width; ++x, p += 4)
                oImage.vPixels[y * sDesc.Width + x] =
                    (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
        piStaging->Unmap(0);
    }
    piStaging->Release();
    return oImage;
}

inline std::vector<uint8_t> ReadBuffer(ID3D10Device* arg_piDevice, ID3D10Buffer* arg_piBuffer)
{
    std::vector<uint8_t> vBytes;
    if (!arg_piDevice || !arg_piBuffer)
        return vBytes;
    D3D10_BUFFER_DESC sDesc = {};
    arg_piBuffer->GetDesc(&sDesc);
    sDesc.Usage = D3D10_USAGE_STAGING;
    sDesc.BindFlags = 0;
    sDesc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    sDesc.MiscFlags = 0;
    ID3D10Buffer* piStaging = nullptr;
    if (arg_piDevice->CreateBuffer(&sDesc, nullptr, &piStaging) != S_OK)
        return vBytes;
    arg_piDevice->CopyResource(piStaging, arg_piBuffer);
    void* pData = nullptr;
    if (piStaging->Map(D3D10_MAP_READ, 0, &pData) == S_OK)
    {
        vBytes.assign(static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + sDesc.ByteWidth);
        piStaging->Unmap();
    }
    piStaging->Release();
    return vBytes;
}

// Saves a read-back image as a PNG beside the test program.
inline void SaveShot(const IMAGE& arg_rImage, const wchar_t* arg_pszName)
{
    if (arg_rImage.vPixels.empty())
        return;
    GraphicsTest::SavePng(arg_pszName, arg_rImage.nWidth, arg_rImage.nHeight, true,
                          [&](uint32_t x, uint32_t y) { return arg_rImage.At(x, y); });
}

struct Fixture : ::testing::Test
{
    Fixture()
    {
        hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~Fixture() override
    {
        piGL = OZAutoInterface<IWinGL>();
        if (hWnd)
            DestroyWindow(hWnd);
    }
    // The back end on the window, through the factory.
    // Tried again a few times for the same reason as the Direct3D 11 fixture's start.
    bool Create()
    {
        for (int i = 0; i < 3 && !pGL; ++i)
        {
            if (i)
                GraphicsTest::LetTheDisplayCatchUp();
            piGL = CreateWinGL(eAPI_D3D10, hWnd, 1);
            pGL = dynamic_cast<OZWinGLD3D10*>(piGL.PObject());
        }
        return pGL != nullptr;
    }
    OZSurfaceD3D10* D3D(const OZAutoInterface<ISurface>& arg_pi) const
    {
        return dynamic_cast<OZSurfaceD3D10*>(arg_pi.PObject());
    }
    IMAGE Read(OZSurfaceD3D10* arg_pSurface) const { return ReadImage(pGL->GetDevice(), arg_pSurface->GetTexture()); }
    // The quad vertex buffer as the last draw left it.
    std::vector<VERTEX> Vertices() const
    {
        return GraphicsTest::AsVertices(ReadBuffer(pGL->GetDevice(), pGL->GetQuadVB()));
    }
    // An image of the back end from a CPU picture (0xAARRGGBB words).
    OZAutoInterface<ISurface> Image(uint32_t arg_nWidth, uint32_t arg_nHeight,
                                    const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel)
    {
        return piGL->CreateSurface(oTemp.WritePng(L"d3d10image" + std::to_wstring(++nImages) + L".png", arg_nWidth,
                                                  arg_nHeight, true, arg_fnPixel),
                                   -1, -1);
    }

    HWND hWnd = nullptr;
    OZAutoInterface<IWinGL> piGL;
    OZWinGLD3D10* pGL = nullptr;
    GraphicsTest::TempFolder oTemp;
    int nImages = 0;
};

}   // namespace D3D10Test
