#pragma once
// The Direct3D 11 tests' window, back end and read-back helpers.
#include "GraphicsTestSupport.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "support/OZD3D11Readback.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace D3D11Test {

using namespace WINGL;

// Saves a read-back image as a PNG beside the test program.
inline void SaveShot(const OZD3D11Readback::IMAGE& arg_rImage, const wchar_t* arg_pszName)
{
    if (arg_rImage.vPixels.empty())
        return;
    GraphicsTest::SavePng(arg_pszName, arg_rImage.nWidth, arg_rImage.nHeight, true,
                          [&](uint32_t x, uint32_t y) { return arg_rImage.At(x, y); });
}

inline HRESULT WINAPI FailingCreate(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL*, UINT, UINT,
                                    const DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**, ID3D11Device**, D3D_FEATURE_LEVEL*,
                                    ID3D11DeviceContext**)
{
    return E_FAIL;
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
        if (hWnd)
            DestroyWindow(hWnd);
    }
    // The back end of a feature level on the window, made directly so that a back end without an
    // effect to draw with (the 9.x levels) can be examined too.
    // Under Wine a device on a window just made fails now and then on a loaded machine (the display
    // has not caught up with the window yet): such a start is tried again a few times, and the
    // test's own check still fails when no try gives a device.
    OZAutoInterface<IWinGL> Create(D3D_FEATURE_LEVEL arg_eLevel = D3D_FEATURE_LEVEL_11_0)
    {
        OZAutoInterface<IWinGL> pi;
        for (int i = 0; i < 3; ++i)
        {
            if (i)
                GraphicsTest::LetTheDisplayCatchUp();
            pGL = new OZWinGLD3D11(arg_eLevel, hWnd, 1);
            pi = OZAutoInterface<IWinGL>(pGL);
            pGL->Release();
            if (pGL->GetDevice())
                break;
        }
        return pi;
    }
    ID3D11DeviceContext* Context() const { return pGL->GetContext(); }
    OZSurfaceD3D11* D3D(const OZAutoInterface<ISurface>& arg_pi) const
    {
        return dynamic_cast<OZSurfaceD3D11*>(arg_pi.PObject());
    }
    // The image of a surface's texture (or of the window's back buffer).
    OZD3D11Readback::IMAGE Read(OZSurfaceD3D11* arg_pSurface) const
    {
        return OZD3D11Readback::ReadImage(Context(), arg_pSurface->GetTexture());
    }
    OZD3D11Readback::IMAGE ReadWindow() const { return Read(dynamic_cast<OZSurfaceD3D11*>(pGL->GetWindowSurface())); }
    // The quad vertex buffer as the last draw left it.
    std::vector<VERTEX> Vertices() const
    {
        return GraphicsTest::AsVertices(OZD3D11Readback::ReadBuffer(Context(), pGL->GetQuadVB()));
    }
    // An image of the back end from a CPU picture (0xAARRGGBB words).
    OZAutoInterface<ISurface> Image(uint32_t arg_nWidth, uint32_t arg_nHeight,
                                    const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel)
    {
        return pGL->CreateSurface(
            oTemp.WritePng(L"image" + std::to_wstring(++nImages) + L".png", arg_nWidth, arg_nHeight, true, arg_fnPixel),
            -1, -1);
    }

    HWND hWnd = nullptr;
    OZWinGLD3D11* pGL = nullptr;
    GraphicsTest::TempFolder oTemp;
    int nImages = 0;
};

}   // namespace D3D11Test
