// The graphics-layer frame (clear, a 512 x 512 translucent image blended onto a 1280 x 800 target,
// 100 skin images drawn as nine-patches) on the CPU back end, on Direct3D 11 at feature level 11.0
// and on Direct3D 10 and OpenGL, in ms per frame, in one run. The GPU frames wait until the device
// has finished them.
#include "WinGL/IWinGL.h"
#include "WinGL/OZSurface.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLBlend.h"
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/d3d10/OZWinGLD3D10.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "WinGL/ogl/OZSurfaceOGL.h"
#include "WinGL/ogl/OZWinGLOGL.h"
#include "support/OZBench.h"

#include <cstdio>
#include <functional>
#include <string>

using namespace WINGL;

namespace {

// Alpha and colour vary across the image, so every pixel is blended.
uint32_t Translucent(uint32_t x, uint32_t y)
{
    return ((x + y) & 0xFF) << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
}

// A button-like skin image: opaque body, a soft translucent edge.
uint32_t Skin(uint32_t x, uint32_t y)
{
    const bool bEdge = x < 2 || y < 2 || x > 61 || y > 29;
    return (bEdge ? 0x80000000u : 0xFF000000u) | 0x00406080u | (x << 16);
}

// An image of the back end made from CPU pixels: the CPU surface itself, or the CPU image a GPU
// surface uploads at its next update.
OZAutoInterface<ISurface> Image(IWinGL& arg_rGL, uint32_t w, uint32_t h, uint32_t (*arg_fnPixel)(uint32_t, uint32_t))
{
    OZAutoInterface<ISurface> pi = arg_rGL.CreateSurfaceSized(w, h);
    OZSurfaceCPU* pPixels = dynamic_cast<OZSurfaceCPU*>(pi.PObject());
    if (OZSurfaceD3D11* pD3D11 = dynamic_cast<OZSurfaceD3D11*>(pi.PObject()))
    {
        const uint32_t nNothing = 0;
        pD3D11->FillRect(0, 0, 0, 0, &nNothing);   // starts its CPU image
        pPixels = pD3D11->GetPrototype();
    }
    if (OZSurfaceD3D10* pD3D10 = dynamic_cast<OZSurfaceD3D10*>(pi.PObject()))
    {
        const uint32_t nNothing = 0;
        pD3D10->FillRect(0, 0, 0, 0, &nNothing);   // starts its CPU image
        pPixels = pD3D10->GetPrototype();
    }
    if (OZSurfaceOGL* pOGL = dynamic_cast<OZSurfaceOGL*>(pi.PObject()))
    {
        const uint32_t nNothing = 0;
        pOGL->FillRect(0, 0, 0, 0, &nNothing);
        pPixels = pOGL->GetPrototype();
    }
    pPixels->_UpdateIfDirty();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pPixels->GetPixels()[y * pPixels->GetPitch() + x] = arg_fnPixel(x, y);
    return pi;
}

// The parts of the frame, to tell where its time goes.
enum : uint32_t
{
    kClear = 1,
    kBlend = 2,
    kSkins = 4,
    kWhole = 7,
};

// Clear, blend, skins: the frame both back ends draw (or the parts of it in arg_nParts).
double Frame(IWinGL& arg_rGL, ISurface& arg_rTarget, const std::function<void()>& arg_fnFinish,
             uint32_t arg_nParts = kWhole)
{
    OZAutoInterface<ISurface> piTranslucent = Image(arg_rGL, 512, 512, Translucent);
    OZAutoInterface<ISurface> piSkin = Image(arg_rGL, 64, 32, Skin);
    piSkin->SetMarginX(8);
    piSkin->SetMarginY(8);
    OZSurface* pSkin = dynamic_cast<OZSurface*>(piSkin.PObject());
    const auto fnFrame = [&] {
        if (arg_nParts & kClear)
            arg_rTarget.Clear();
        if (arg_nParts & kBlend)
            piTranslucent->DrawAt(300, 100, nullptr);
        if (arg_nParts & kSkins)
            for (int32_t i = 0; i < 100; ++i)
                pSkin->DrawInRect((i % 10) * 125, (i / 10) * 75, 120, 40, nullptr);
        arg_fnFinish();
    };
    // Not counted: the first frame uploads the images, and the driver makes its programs for the
    // states it meets.
    fnFrame();
    return OZBench::Measure(fnFrame, 10);
}

// The whole frame, then each of its parts alone.
void ReportFrame(const char* arg_pszBackEnd, IWinGL& arg_rGL, ISurface& arg_rTarget,
                 const std::function<void()>& arg_fnFinish)
{
    const struct
    {
        uint32_t nParts;
        const char* pszName;
    } aParts[] = {{kWhole, "clear, 512x512 blend, 100 skin images"},
                  {kClear, "  clear only"},
                  {kBlend, "  512x512 blend only"},
                  {kSkins, "  100 skin images only"}};
    for (const auto& rPart : aParts)
        OZBench::Report((std::string(arg_pszBackEnd) + ": " + rPart.pszName).c_str(),
                        Frame(arg_rGL, arg_rTarget, arg_fnFinish, rPart.nParts) / 1e6, "ms/frame");
}

}   // namespace

int main()
{
    _InitBlendTables();
    {
        OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_CPU, nullptr, 1);
        OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(1280, 800);
        piTarget->BeginRender(kAlphaTransparent, 1);
        ReportFrame("CPU", *piGL, *piTarget, [] {});
        piTarget->EndRender();
    }

    HWND hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    OZAutoInterface<IWinGL> piGL = hWnd ? CreateWinGL(eAPI_D3D11FL11, hWnd, 1) : OZAutoInterface<IWinGL>();
    OZWinGLD3D11* pGL = dynamic_cast<OZWinGLD3D11*>(piGL.PObject());
    if (!pGL)
    {
        std::printf("Direct3D 11 at feature level 11.0 is not available\n");
        if (hWnd)
            DestroyWindow(hWnd);
        return 1;
    }
    {
        // An event query marks the end of the frame's commands; the frame counts until it is reached.
        ID3D11Query* piQuery = nullptr;
        D3D11_QUERY_DESC sQuery = {D3D11_QUERY_EVENT, 0};
        pGL->GetDevice()->CreateQuery(&sQuery, &piQuery);
        auto fnFinish = [&] {
            if (!piQuery)
                return;
            pGL->GetContext()->End(piQuery);
            while (pGL->GetContext()->GetData(piQuery, nullptr, 0, 0) == S_FALSE)
                Sleep(0);
        };
        OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(1280, 800);
        piTarget->BeginRender(kAlphaTransparent, 1);
        ReportFrame("Direct3D 11", *piGL, *piTarget, fnFinish);
        piTarget->EndRender();
        if (piQuery)
            piQuery->Release();
    }
    piGL = OZAutoInterface<IWinGL>();

    OZAutoInterface<IWinGL> piGL10 = CreateWinGL(eAPI_D3D10, hWnd, 1);
    OZWinGLD3D10* pGL10 = dynamic_cast<OZWinGLD3D10*>(piGL10.PObject());
    if (!pGL10)
        std::printf("Direct3D 10 is not available\n");
    else
    {
        ID3D10Query* piQuery = nullptr;
        D3D10_QUERY_DESC sQuery = {D3D10_QUERY_EVENT, 0};
        pGL10->GetDevice()->CreateQuery(&sQuery, &piQuery);
        auto fnFinish = [&] {
            if (!piQuery)
                return;
            piQuery->End();
            while (piQuery->GetData(nullptr, 0, 0) == S_FALSE)
                Sleep(0);
        };
        OZAutoInterface<ISurface> piTarget = piGL10->CreateSurfaceSized(1280, 800);
        piTarget->BeginRender(kAlphaTransparent, 1);
        ReportFrame("Direct3D 10", *piGL10, *piTarget, fnFinish);
        piTarget->EndRender();
        if (piQuery)
            piQuery->Release();
    }
    piGL10 = OZAutoInterface<IWinGL>();
    DestroyWindow(hWnd);

    // OpenGL on a window of its own (a window takes one pixel format for its life).
    hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    piGL = hWnd ? CreateWinGL(eAPI_OGL, hWnd, 1) : OZAutoInterface<IWinGL>();
    if (!piGL.IsValid())
    {
        std::printf("OpenGL is not available\n");
        if (hWnd)
            DestroyWindow(hWnd);
        return 1;
    }
    {
        OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(1280, 800);
        piTarget->BeginRender(kAlphaTransparent, 1);
        OZBench::Report("OpenGL: clear, 512x512 blend, 100 skin images",
                        Frame(*piGL, *piTarget, [] { glFinish(); }) / 1e6, "ms/frame");
        piTarget->EndRender();
    }
    piGL = OZAutoInterface<IWinGL>();
    DestroyWindow(hWnd);
    return 0;
}
