// Frame cost of the CPU back end: a 512 x 512 translucent surface blended onto a 1280 x 800 target,
// 100 skin images drawn as nine-patches, tiled patterns and lines with far ends, each in ms per frame
// against a 10 ms frame budget.
#include "WinGL/IWinGL.h"
#include "WinGL/OZSurface.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLBlend.h"
#include "support/OZBench.h"

#include <cstdio>

using namespace WINGL;

namespace {

const double kBudgetMs = 10.0;

// Makes a surface and fills it by calling arg_fnPixel for each pixel. It needs the CPU back end,
// because the cast to OZSurfaceCPU is used unchecked. The pitch counts pixels, not bytes, and may
// differ from w, so rows are stepped by it.
OZAutoInterface<ISurface> Image(IWinGL& arg_rGL, uint32_t w, uint32_t h, uint32_t (*arg_fnPixel)(uint32_t, uint32_t))
{
    OZAutoInterface<ISurface> pi = arg_rGL.CreateSurfaceSized(w, h);
    OZSurfaceCPU* p = dynamic_cast<OZSurfaceCPU*>(pi.PObject());
    p->_UpdateIfDirty();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p->GetPixels()[y * p->GetPitch() + x] = arg_fnPixel(x, y);
    return pi;
}

// Alpha and colour vary across the image, so every pixel goes through the blend tables.
uint32_t Translucent(uint32_t x, uint32_t y)
{
    // The sum wraps at 256: pixel (200, 100) gets alpha 300 & 0xFF = 44.
    return ((x + y) & 0xFF) << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
}

uint32_t Opaque(uint32_t x, uint32_t y)
{
    // In a 512-wide image x * 4 passes 255 from x = 64 and runs into the alpha byte. That byte is
    // already 0xFF, so the pixel stays opaque.
    return 0xFF000000 | (x * 4) << 16 | (y * 8) << 8;
}

// A button-like skin image: opaque body, a soft translucent edge.
uint32_t Skin(uint32_t x, uint32_t y)
{
    // The limits fit a 64 x 32 image only: columns 0, 1, 62, 63 and rows 0, 1, 30, 31 form the
    // edge.
    const bool bEdge = x < 2 || y < 2 || x > 61 || y > 29;
    return (bEdge ? 0x80000000u : 0xFF000000u) | 0x00406080u | (x << 16);
}

// Takes nanoseconds per frame: 2,500,000 ns print as 2.5 ms and 25.0 % of the budget.
void Report(const char* arg_pszName, double arg_fNs)
{
    const double fMs = arg_fNs / 1e6;
    OZBench::Report(arg_pszName, fMs, "ms/frame");
    std::printf("%-60s %14.1f %% of the %.0f ms frame budget\n", "", 100.0 * fMs / kBudgetMs, kBudgetMs);
}

}   // namespace

int main()
{
    // The blend tables must be filled before the first translucent pixel is drawn.
    _InitBlendTables();
    OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_CPU, nullptr, 1);
    OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(1280, 800);
    // The target stays the render target until EndRender at the end of main, so the draws called
    // on the other surfaces land on it.
    piTarget->BeginRender(kAlphaTransparent, 1);

    OZAutoInterface<ISurface> piTranslucent = Image(*piGL, 512, 512, Translucent);
    Report("blend 512x512 translucent onto 1280x800",
           OZBench::Measure([&] { piTranslucent->DrawAt(300, 100, nullptr); }, 20));

    OZAutoInterface<ISurface> piOpaque = Image(*piGL, 512, 512, Opaque);
    Report("copy 512x512 opaque onto 1280x800", OZBench::Measure([&] { piOpaque->DrawAt(300, 100, nullptr); }, 20));

    // The opacity forces a blend although the source pixels are opaque, unlike the copy above.
    MATERIAL oHalf(0.5f);
    Report("blend 512x512 opaque at opacity 0.5 onto 1280x800",
           OZBench::Measure([&] { piOpaque->DrawAt(300, 100, &oHalf); }, 20));

    OZAutoInterface<ISurface> piSkin = Image(*piGL, 64, 32, Skin);
    // Margins of 8 leave a 48 x 16 centre, which stretches to 104 x 24 in the 120 x 40 rectangle
    // while the corners keep their size.
    piSkin->SetMarginX(8);
    piSkin->SetMarginY(8);
    OZSurface* pSkin = dynamic_cast<OZSurface*>(piSkin.PObject());
    auto fnSkins = [&] {
        // Ten columns by ten rows without overlap: image 37 lands at (875, 225), and the last one
        // ends at (1245, 715), inside the target.
        for (int32_t i = 0; i < 100; ++i)
            pSkin->DrawInRect((i % 10) * 125, (i / 10) * 75, 120, 40, nullptr);
    };
    Report("100 nine-patch skin images 64x32 -> 120x40", OZBench::Measure(fnSkins, 10));

    OZAutoInterface<ISurface> piDot = Image(*piGL, 1, 1, Opaque);
    OZAutoInterface<ISurface> piTile = Image(*piGL, 16, 16, Opaque);
    // Only 4096 of the quad's 1,024,000 pixels are visible. The clip must be popped before the
    // next measurement, which covers the whole target.
    piGL->SetClip2(RECT6(100, 100, 64, 64), 1);
    Report("1x1 pattern over the whole 1280x800 quad, clipped to 64x64",
           OZBench::Measure([&] { piDot->DrawPattern(0, 0, 1280, 800, nullptr); }, 10));
    piGL->PopClip();
    Report("16x16 pattern over the whole 1280x800 target",
           OZBench::Measure([&] { piTile->DrawPattern(0, 0, 1280, 800, nullptr); }, 10));
    Report("1x1 pattern over the whole 1280x800 target",
           OZBench::Measure([&] { piDot->DrawPattern(0, 0, 1280, 800, nullptr); }, 1));

    const uint32_t nWhite = 0xFFFFFFFF;
    // Three x, y points make two segments, up to y = 1e9 and back. Almost all of their length lies
    // outside the 800 rows, so the time shows whether the cost follows the visible part or the
    // full length.
    const float afFar[] = {100, 400, 101, 1e9f, 700, 400};
    Report("line strip with an end at y = 1e9, plain",
           OZBench::Measure([&] { piTarget->DrawLines(afFar, 3, &nWhite, kLines); }, 10));
    Report("line strip with an end at y = 1e9, smooth",
           OZBench::Measure([&] { piTarget->DrawLines(afFar, 3, &nWhite, kLinesSmooth); }, 10));

    // Clearing first gives every repetition the same starting target.
    auto fnFrame = [&] {
        piTarget->Clear();
        piTranslucent->DrawAt(300, 100, nullptr);
        fnSkins();
    };
    Report("whole frame: clear, 512x512 blend, 100 skin images", OZBench::Measure(fnFrame, 10));
    piTarget->EndRender();
    return 0;
}
