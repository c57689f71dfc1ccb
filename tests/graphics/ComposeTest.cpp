// One CPU surface drawn onto another: stretch, opacity, margins, frames, patterns, glow and clip.
#include "GraphicsTestSupport.h"
#include "WinGL/cpu/WinGLCompose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace WINGL;
using GraphicsTest::At;
using GraphicsTest::Cpu;

namespace {

// Draws small CPU images onto a 16 x 16 transparent target and compares single pixels and
// whole-target counts with values worked out by hand. The fixture opens the target with
// BeginRender before each test body and closes it afterwards, so a plain DrawAt, Draw or
// DrawPattern on an image lands there without naming it. The pixel functions give each image a
// known colour at every place, which turns a wrong sample into a wrong number. Count then shows
// that nothing outside the expected area was touched. Tests that open a target of their own have
// to end it before the fixture ends its own.
struct Compose : ::testing::Test
{
    Compose()
    {
        // piGL already exists here, because its member initializer runs before the constructor
        // body.
        piTarget = piGL->CreateSurfaceSized(16, 16);
        piTarget->BeginRender(kAlphaTransparent, 1);
        pTarget = Cpu(piTarget);
    }
    ~Compose() override { piTarget->EndRender(); }

    // An image whose pixel (x, y) is arg_fnPixel(x, y).
    OZAutoInterface<ISurface> Image(uint32_t w, uint32_t h, uint32_t (*arg_fnPixel)(int32_t, int32_t),
                                    uint32_t arg_nAlphaMode = kAlphaTransparent)
    {
        OZAutoInterface<ISurface> pi = GraphicsTest::NewImage(*piGL, w, h, arg_nAlphaMode);
        for (int32_t y = 0; y < static_cast<int32_t>(h); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(w); ++x)
                At(Cpu(pi), x, y) = arg_fnPixel(x, y);
        return pi;
    }
    // Goes over all 16 x 16 = 256 pixels, so Count(0) equal to 256 minus the drawn area proves
    // that a draw stayed inside its rectangle.
    uint32_t Count(uint32_t arg_nValue) const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < 256; ++i)
            n += pTarget->GetPixels()[i] == arg_nValue ? 1 : 0;
        return n;
    }

    // Declared before piTarget, so that on destruction the target is released first and the back
    // end after it.
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    OZAutoInterface<ISurface> piTarget;
    // The same surface as piTarget, seen as its CPU class for direct pixel access; it holds no
    // reference of its own.
    OZSurfaceCPU* pTarget = nullptr;
};

uint32_t Red(int32_t, int32_t)
{
    return 0xFFFF0000;
}

// Distinct colour per pixel of a small image.
uint32_t Index(int32_t x, int32_t y)
{
    // Unique as long as x stays below 16: pixel (3, 2) gives 2 * 16 + 3 + 1 = 36. The full alpha
    // byte keeps each value different from the cleared target's 0.
    return 0xFF000000 | static_cast<uint32_t>(y * 16 + x + 1);
}

// A 6 x 6 image of nine 2 x 2 regions, region (column, row) = 0xFF000000 | (row * 3 + column + 1).
uint32_t Regions(int32_t x, int32_t y)
{
    return 0xFF000000 | static_cast<uint32_t>((y / 2) * 3 + (x / 2) + 1);
}

// A 64 x 64 grid of 16 x 16 cells, cell k = 0xFF000000 | (k + 1).
uint32_t Cells(int32_t x, int32_t y)
{
    return 0xFF000000 | static_cast<uint32_t>((y / 16) * 4 + (x / 16) + 1);
}

}   // namespace

TEST_F(Compose, DrawAtCopiesAndStretchSamplesNearest)
{
    OZAutoInterface<ISurface> piImage = Image(4, 3, Index);
    piImage->DrawAt(2, 5, nullptr);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(At(pTarget, 2 + x, 5 + y), Index(x, y));
    EXPECT_EQ(Count(0), 256u - 12u);

    // Each source pixel grows into a 2 x 2 block, hence the halved coordinates in the expectation.
    // The quad at (8, 8) does not overlap the copy drawn above.
    OZAutoInterface<ISurface> piSmall = Image(2, 2, Index);
    piSmall->Draw(QUAD::FromRect(8, 8, 4, 4), nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(At(pTarget, 8 + x, 8 + y), Index(x / 2, y / 2)) << x << "," << y;
}

// Nearest sampling at each destination pixel's centre, for stretches both ways, partly off the
// target's left and top and past its right, and for a source rectangle reaching past the image.
TEST_F(Compose, StretchesSampleTheSourcePixelUnderEachCentre)
{
    OZAutoInterface<ISurface> piImage = Image(16, 16, Index);
    const struct
    {
        XYWH source;
        XYWH destination;
    } aCases[] = {
        {{0, 0, 5, 5}, {1, 2, 13, 11}},     {{0, 0, 13, 7}, {2, 1, 5, 3}}, {{3, 2, 7, 5}, {-5, -3, 17, 9}},
        {{1, 1, 3, 4}, {6, 6, 16, 16}},     {{2, 3, 6, 6}, {-2, 4, 6, 6}}, {{12, 0, 8, 4}, {0, 0, 15, 7}},
        {{0, 0, 16, 16}, {-7, -7, 23, 23}}, {{5, 5, 1, 1}, {3, 3, 9, 2}},
    };
    for (const auto& rCase : aCases)
    {
        // All cases share one target, so it is cleared for each of them; otherwise pixels of the
        // previous case would show up where 0 is expected.
        std::fill(pTarget->GetPixels(), pTarget->GetPixels() + 256, 0u);
        // Called directly to choose the source rectangle freely, including one that the surface's
        // own draw calls would not ask for here.
        _ComposeCPU(pTarget, Cpu(piImage), rCase.source, rCase.destination, MATERIAL());
        for (int32_t y = 0; y < 16; ++y)
        {
            for (int32_t x = 0; x < 16; ++x)
            {
                const XYWH& s = rCase.source;
                const XYWH& d = rCase.destination;
                uint32_t nExpected = 0;
                if (x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h)
                {
                    // Integer form of floor((i + 0.5) * s.w / d.w), i being the offset into the
                    // destination. With s.w = 5, d.w = 13 and i = 6 this is 13 * 5 / 26 = 2. The
                    // offset is not negative here, so the division truncates downwards, also when
                    // the destination starts left of the target.
                    const int64_t nColumn = s.x + (2 * static_cast<int64_t>(x - d.x) + 1) * s.w / (2 * d.w);
                    const int64_t nRow = s.y + (2 * static_cast<int64_t>(y - d.y) + 1) * s.h / (2 * d.h);
                    // A centre that falls past the image leaves the target at 0 instead of
                    // repeating the edge. For source x 12, width 8, onto 15 columns, x = 6 samples
                    // column 15, while x = 7 would sample column 16 and so stays empty.
                    if (nColumn >= 0 && nColumn < 16 && nRow >= 0 && nRow < 16)
                        nExpected = Index(static_cast<int32_t>(nColumn), static_cast<int32_t>(nRow));
                }
                // Stops at the first wrong pixel, so one bad stretch does not report up to 256
                // failures.
                ASSERT_EQ(At(pTarget, x, y), nExpected)
                    << "source " << s.x << "," << s.y << " " << s.w << "x" << s.h << " to " << d.x << "," << d.y << " "
                    << d.w << "x" << d.h << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Compose, OpacityTintAndTransparentPixels)
{
    OZAutoInterface<ISurface> piImage = Image(2, 2, Red);
    MATERIAL oHalf(0.5f);
    piImage->DrawAt(0, 0, &oHalf);
    // Half of 255 rounds up to 0x80 and goes into alpha only; the red byte stays 0xFF because
    // colours are not multiplied by alpha.
    EXPECT_EQ(At(pTarget, 1, 1), 0x80FF0000u);

    MATERIAL oTint(1.0f);
    // Index 0 scales red: 255 * 0.5 rounds to 0x80, and alpha keeps its full value.
    oTint.color[0] = 0.5f;
    piImage->DrawAt(4, 0, &oTint);
    EXPECT_EQ(At(pTarget, 4, 0), 0xFF800000u);

    // Green is placed under the middle of the 4 x 4 image drawn next. That image is white with
    // alpha 0, so any leak of its colour would change this pixel.
    At(pTarget, 9, 9) = 0xFF00FF00;
    OZAutoInterface<ISurface> piClear = GraphicsTest::NewImage(*piGL, 4, 4, kAlphaTransparent, 0x00FFFFFF);
    piClear->DrawAt(8, 8, nullptr);
    EXPECT_EQ(At(pTarget, 9, 9), 0xFF00FF00u);

    // An opaque image counts as alpha 255 whatever its alpha bytes hold.
    OZAutoInterface<ISurface> piOpaque = GraphicsTest::NewImage(*piGL, 2, 2, kAlphaOpaque, 0x000000FF);
    piOpaque->DrawAt(12, 12, nullptr);
    EXPECT_EQ(At(pTarget, 12, 12), 0xFF0000FFu);

    MATERIAL oInvisible(0.0f);
    piImage->DrawAt(14, 0, &oInvisible);
    EXPECT_EQ(At(pTarget, 14, 0), 0u);
}

TEST_F(Compose, OpaqueTargetsMixColoursAndDropAlpha)
{
    OZAutoInterface<ISurface> piOpaqueTarget = piGL->CreateSurfaceSized(4, 4);
    // This target is opened while the fixture's is still open, and draws go to the inner one until
    // its EndRender below.
    piOpaqueTarget->BeginRender(kAlphaOpaque, 1);
    OZAutoInterface<ISurface> piImage = Image(4, 4, Red);
    MATERIAL oHalf(0.5f);
    piImage->DrawAt(0, 0, &oHalf);
    // The red is mixed half and half with the black target, giving 0x80, and the alpha byte is
    // written as 0 even for a fully opaque draw, as the next check shows.
    EXPECT_EQ(At(Cpu(piOpaqueTarget), 0, 0), 0x00800000u);
    piImage->DrawAt(0, 0, nullptr);
    EXPECT_EQ(At(Cpu(piOpaqueTarget), 3, 3), 0x00FF0000u);
    piOpaqueTarget->EndRender();
}

TEST_F(Compose, NinePatchKeepsCornersAndStretchesEdgesAndCentre)
{
    OZAutoInterface<ISurface> piImage = Image(6, 6, Regions);
    piImage->SetMarginX(2);
    piImage->SetMarginY(2);
    // Margins of 2 leave 10 - 4 = 6 columns and 8 - 4 = 4 rows for the middle, so the 2 x 2 centre
    // region is stretched to 6 x 4 while the corners stay 2 x 2.
    Cpu(piImage)->DrawInRect(1, 1, 10, 8, nullptr);
    // Columns 1-2, 3-8, 9-10; rows 1-2, 3-6, 7-8.
    auto region = [](int32_t x, int32_t y) {
        const int32_t c = x <= 2 ? 0 : (x <= 8 ? 1 : 2);
        const int32_t r = y <= 2 ? 0 : (y <= 6 ? 1 : 2);
        return 0xFF000000u | static_cast<uint32_t>(r * 3 + c + 1);
    };
    for (int32_t y = 1; y <= 8; ++y)
        for (int32_t x = 1; x <= 10; ++x)
            EXPECT_EQ(At(pTarget, x, y), region(x, y)) << x << "," << y;
    EXPECT_EQ(Count(0), 256u - 80u);
}

TEST_F(Compose, FramesDrawTheCurrentCellAndAnEmptyGridDrawsNothing)
{
    // Larger than the fixture's target, so that a 16 x 16 cell drawn at (8, 8) still has untouched
    // pixels beyond its far corner at (23, 23).
    OZAutoInterface<ISurface> piTall = piGL->CreateSurfaceSized(32, 32);
    piTall->BeginRender(kAlphaTransparent, 1);
    OZAutoInterface<ISurface> piGrid = Image(64, 64, Cells);
    piGrid->SetFrameWidth(16);
    piGrid->SetFrameHeight(16);
    piGrid->SetFrameCount(16);
    // The 64-pixel image holds four cells per row, so frame 5 is column 5 % 4 = 1 and row 5 / 4 =
    // 1, which holds the value 6.
    piGrid->SetFrame(5);
    piGrid->DrawAt(8, 8, nullptr);
    OZSurfaceCPU* p = Cpu(piTall);
    EXPECT_EQ(At(p, 8, 8), 0xFF000006u);   // column 1, row 1
    EXPECT_EQ(At(p, 23, 23), 0xFF000006u);
    EXPECT_EQ(At(p, 24, 24), 0u);
    EXPECT_EQ(At(p, 7, 7), 0u);

    piGrid->SetFrameWidth(0);   // no whole cell: nothing, and no division by zero
    piGrid->SetFrame(2);
    piGrid->DrawAt(0, 0, nullptr);
    EXPECT_EQ(At(p, 0, 0), 0u);
    piTall->EndRender();
}

TEST_F(Compose, PatternsTileFromTheTopLeftAndStopAtTheEdges)
{
    OZAutoInterface<ISurface> piImage = Image(2, 2, Index);
    piImage->DrawPattern(1, 1, 5, 3, nullptr);
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 5; ++x)
            EXPECT_EQ(At(pTarget, x, y), Index((x - 1) % 2, (y - 1) % 2)) << x << "," << y;
    EXPECT_EQ(Count(0), 256u - 15u);

    piImage->SetPattern(1);
    piImage->Draw(QUAD::FromRect(10, 10, 3, 3), nullptr);
    // Shows that Draw tiles once the pattern flag is set: offset 2 wraps to source pixel (0, 0),
    // whereas stretching 2 pixels over 3 would sample (1, 1) here.
    EXPECT_EQ(At(pTarget, 12, 12), Index(0, 0));
}

// A pattern far larger than the target is drawn tile for tile only where the clip rectangle and
// the target meet it, keeping the tiles' places counted from the quad's corner.
TEST_F(Compose, HugePatternsDrawOnlyTheVisibleTiles)
{
    OZAutoInterface<ISurface> piDot = Image(1, 1, Red);
    // With 1 x 1 tiles this is 4000000 * 4000000 tiles, far too many to visit one by one. It also
    // leaves the target red as the background for the second half.
    piDot->DrawPattern(-2000000, -2000000, 4000000, 4000000, nullptr);
    EXPECT_EQ(Count(0xFFFF0000), 256u);

    OZAutoInterface<ISurface> piImage = Image(2, 3, Index);
    piGL->SetClip2(RECT6(2, 3, 9, 7), 1);
    piImage->DrawPattern(-1000001, -999998, 1000010, 1000009, nullptr);   // ends at (8, 10), inside the clip
    piGL->PopClip();
    for (int32_t y = 0; y < 16; ++y)
    {
        for (int32_t x = 0; x < 16; ++x)
        {
            const bool bInside = x >= 2 && x <= 8 && y >= 3 && y <= 9;
            // The tile phase counts from the pattern's far-off corner: the first visible pixel (2,
            // 3) has 1000003 % 2 = 1 and 1000001 % 3 = 2, so it shows Index(1, 2). Its right end
            // comes from the pattern, its lower end from the clip.
            const uint32_t nExpected = bInside ? Index((x + 1000001) % 2, (y + 999998) % 3) : 0xFFFF0000;
            EXPECT_EQ(At(pTarget, x, y), nExpected) << x << "," << y;
        }
    }
}

// Translucent, tinted tiles at half opacity land as each whole tile drawn on its own would.
TEST_F(Compose, PatternsBlendLikeTheirTilesDrawnOneByOne)
{
    // Alpha rises from 0x30 to 0xF0 across the tile, so no pixel is either fully clear or fully
    // opaque.
    OZAutoInterface<ISurface> piImage = Image(
        3, 2, [](int32_t x, int32_t y) { return static_cast<uint32_t>(0x30 + 0x40 * (x + y)) << 24 | 0x8040C0u; });
    MATERIAL oMaterial(0.5f);
    oMaterial.color[1] = 0.25f;
    auto Background = [this] {
        // Each pixel gets its own colour under an alpha of 0x80. The mask matters for i = 255,
        // where the product runs past 24 bits and would otherwise reach the alpha byte.
        for (uint32_t i = 0; i < 256; ++i)
            pTarget->GetPixels()[i] = 0x80000000u | (i * 0x010203u & 0xFFFFFF);
    };
    Background();
    // The last column starts at x = 13 and the last row at y = 12, so those tiles are cut to one
    // pixel. Source and destination are cut alike, which keeps them at 1 : 1.
    for (int32_t y = 2; y < 13; y += 2)
        for (int32_t x = 1; x < 14; x += 3)
            _ComposeCPU(pTarget, Cpu(piImage), XYWH{0, 0, std::min(3, 14 - x), std::min(2, 13 - y)},
                        XYWH{x, y, std::min(3, 14 - x), std::min(2, 13 - y)}, oMaterial);
    const std::vector<uint32_t> vTiles(pTarget->GetPixels(), pTarget->GetPixels() + 256);
    Background();
    piImage->DrawPattern(1, 2, 13, 11, &oMaterial);
    uint32_t nChanged = 0;
    for (uint32_t i = 0; i < 256; ++i)
    {
        EXPECT_EQ(pTarget->GetPixels()[i], vTiles[i]) << i;
        nChanged += pTarget->GetPixels()[i] != (0x80000000u | (i * 0x010203u & 0xFFFFFF));
    }
    // Guards against both ways of drawing agreeing merely because neither drew anything.
    EXPECT_EQ(nChanged, 13u * 11u);
}

TEST_F(Compose, GlowDrawsOutsideTheGivenRectangle)
{
    OZAutoInterface<ISurface> piImage = Image(4, 4, Red);
    piImage->SetGlowX(1);
    piImage->SetGlowY(1);
    // One pixel of glow on each side turns the 2 x 2 rectangle at (5, 5) into 4 x 4 pixels from
    // (4, 4) to (7, 7).
    Cpu(piImage)->DrawInRect(5, 5, 2, 2, nullptr);
    EXPECT_EQ(At(pTarget, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(At(pTarget, 7, 7), 0xFFFF0000u);
    EXPECT_EQ(Count(0xFFFF0000), 16u);
}

TEST_F(Compose, TheTargetsClipRectangleLimitsDrawing)
{
    OZAutoInterface<ISurface> piImage = Image(16, 16, Red);
    // The rectangle is position and size: 4 x 5 pixels from (2, 3), so its last pixel is (5, 7)
    // and 20 pixels are filled.
    piGL->SetClip2(RECT6(2, 3, 4, 5), 1);
    piImage->DrawAt(0, 0, nullptr);
    EXPECT_EQ(Count(0xFFFF0000), 20u);
    EXPECT_EQ(At(pTarget, 2, 3), 0xFFFF0000u);
    EXPECT_EQ(At(pTarget, 5, 7), 0xFFFF0000u);
    EXPECT_EQ(At(pTarget, 6, 7), 0u);
    piGL->PopClip();
    piImage->DrawAt(0, 0, nullptr);
    EXPECT_EQ(Count(0xFFFF0000), 256u);
}

TEST_F(Compose, SurfacesDrawOntoTheWindowSurfaceOutsideBeginRender)
{
    // A separate back end, since the fixture's own already has a target open. Images made by
    // piOther draw to the target active there, which is its window surface.
    OZAutoInterface<IWinGL> piOther = GraphicsTest::NewCpuBackEnd();
    OZWinGL* pGL = dynamic_cast<OZWinGL*>(piOther.PObject());
    pGL->GetWindowSurface()->Resize(8, 8, kAlphaTransparent);
    pGL->GetWindowSurface()->_Activate(kAlphaTransparent, 1);
    OZAutoInterface<ISurface> piImage = GraphicsTest::NewImage(*piOther, 2, 2, kAlphaTransparent, 0xFF0000FF);
    piImage->DrawAt(3, 3, nullptr);
    OZSurfaceCPU* pWindow = dynamic_cast<OZSurfaceCPU*>(pGL->GetWindowSurface());
    EXPECT_EQ(At(pWindow, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(pWindow->GetClip(), RECT6(0, 0, 8, 8));   // the resized target's clip follows its size
}
