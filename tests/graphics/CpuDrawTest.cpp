// Rectangles, lines and bars drawn into CPU images, pixel by pixel.
#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace WINGL;
using GraphicsTest::At;
using GraphicsTest::Cpu;

namespace {

struct CpuDraw : ::testing::Test
{
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();

    OZAutoInterface<ISurface> Image(uint32_t w, uint32_t h, uint32_t arg_nAlphaMode = kAlphaTransparent,
                                    uint32_t arg_nFill = 0)
    {
        return GraphicsTest::NewImage(*piGL, w, h, arg_nAlphaMode, arg_nFill);
    }
    static uint32_t CountNonZero(OZSurfaceCPU* p)
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < p->GetWidth() * p->GetHeight(); ++i)
            n += p->GetPixels()[i] != 0 ? 1 : 0;
        return n;
    }
};

}   // namespace

TEST_F(CpuDraw, FillRectClipsToTheImageAndFillsOnePixelWideRectangles)
{
    struct Case
    {
        int32_t x, y, w, h;
        uint32_t nFilled;
    } aCases[] = {
        {0, 0, 1, 10, 10}, {0, 0, 2, 2, 4},  {-1, -1, 3, 3, 4},   {8, 8, 5, 5, 4},  {9, 0, 5, 5, 5},
        {4, 4, 1, 1, 1},   {-3, 0, 4, 1, 1}, {3, 3, 0, 4, 0},     {3, 3, 4, -1, 0}, {-3, 0, 3, 5, 0},
        {10, 0, 5, 5, 0},  {0, 10, 5, 5, 0}, {0, 0, 10, 10, 100},
    };
    const uint32_t nRed = 0xFFFF0000;
    for (const Case& c : aCases)
    {
        OZAutoInterface<ISurface> pi = Image(10, 10);
        pi->FillRect(c.x, c.y, c.w, c.h, &nRed);
        EXPECT_EQ(CountNonZero(Cpu(pi)), c.nFilled) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST_F(CpuDraw, FillRectColoursByAlphaMode)
{
    struct Case
    {
        uint32_t nAlphaMode, nBefore, nColor, nAfter;
    } aCases[] = {
        {kAlphaOpaque, 0xFF00FF00, 0x80FF0000, 0xC0FF0000},   // colour kept, alpha byte 128 | 64, no blend
        {kAlphaOpaque, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF},
        {kAlphaTransparent, 0x00000000, 0xFF123456, 0xFF123456},   // opaque over transparent: exactly the colour
        {kAlphaTransparent, 0x00000000, 0x80FF0000, 0x40FF0000},   // the colour's alpha counts twice
        {kAlphaTransparent, 0xFF00FF00, 0x00FF0000, 0xFF00FF00},   // alpha 0 draws nothing
    };
    for (const Case& c : aCases)
    {
        OZAutoInterface<ISurface> pi = Image(4, 4, c.nAlphaMode, c.nBefore);
        pi->FillRect(0, 0, 4, 4, &c.nColor);
        EXPECT_EQ(At(Cpu(pi), 1, 2), c.nAfter) << std::hex << c.nColor << " mode " << c.nAlphaMode;
    }
}

TEST_F(CpuDraw, LineStripsLeaveTheEndPixelAndStopAtAnEndOutsideTheColumns)
{
    const uint32_t nBlue = 0xFF0000FF;
    {
        OZAutoInterface<ISurface> pi = Image(11, 3);
        const float af[] = {0, 0, 10, 0};
        pi->DrawLines(af, 2, &nBlue, kLines);
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(At(Cpu(pi), x, 0), nBlue) << x;
        EXPECT_EQ(At(Cpu(pi), 10, 0), 0u);
        EXPECT_EQ(CountNonZero(Cpu(pi)), 10u);
    }
    {
        OZAutoInterface<ISurface> pi = Image(10, 3);
        const float af[] = {0, 0, 10, 0};
        pi->DrawLines(af, 2, &nBlue, kLines);
        EXPECT_EQ(CountNonZero(Cpu(pi)), 0u);
    }
    {
        // The second segment ends at x = -1: it and everything after it are dropped.
        OZAutoInterface<ISurface> pi = Image(10, 10);
        const float af[] = {0, 0, 5, 0, -1, 3, 9, 9};
        pi->DrawLines(af, 4, &nBlue, kLines);
        EXPECT_EQ(CountNonZero(Cpu(pi)), 5u);
    }
    {
        // Rows outside the image are skipped; one point draws nothing.
        OZAutoInterface<ISurface> pi = Image(10, 10);
        const float af[] = {0, -2, 4, 2, 7, 2};
        pi->DrawLines(af, 1, &nBlue, kLines);
        EXPECT_EQ(CountNonZero(Cpu(pi)), 0u);
        pi->DrawLines(af, 2, &nBlue, kLines);
        EXPECT_EQ(At(Cpu(pi), 2, 0), nBlue);
        EXPECT_EQ(At(Cpu(pi), 3, 1), nBlue);
        EXPECT_EQ(CountNonZero(Cpu(pi)), 2u);
    }
}

TEST_F(CpuDraw, BarsRiseFromTheBottomRowAndIgnoreTheLastPoint)
{
    const uint32_t nGreen = 0xFF00FF00;
    OZAutoInterface<ISurface> pi = Image(8, 10);
    const float af[] = {3, 0, 4, 2, 5, 9};
    pi->DrawLines(af, 3, &nGreen, kBars);
    OZSurfaceCPU* p = Cpu(pi);
    EXPECT_EQ(At(p, 3, 9), nGreen);
    EXPECT_EQ(At(p, 3, 8), 0u);
    for (int32_t y = 7; y <= 9; ++y)
        EXPECT_EQ(At(p, 4, y), nGreen) << y;
    EXPECT_EQ(At(p, 4, 6), 0u);
    EXPECT_EQ(CountNonZero(p), 4u);
}

TEST_F(CpuDraw, SmoothLinesWeighTheirEnds)
{
    const uint32_t nWhite = 0xFFFFFFFF;
    OZAutoInterface<ISurface> pi = Image(16, 10);
    const float af[] = {1, 5, 8, 5};
    pi->DrawLines(af, 2, &nWhite, kLinesSmooth);
    OZSurfaceCPU* p = Cpu(pi);
    for (int32_t x = 2; x <= 7; ++x)
        EXPECT_EQ(At(p, x, 5), nWhite) << x;
    EXPECT_EQ(At(p, 1, 5), 0x7FFFFFFFu);   // half covered ends
    EXPECT_EQ(At(p, 8, 5), 0x7FFFFFFFu);
    EXPECT_EQ(CountNonZero(p), 8u);

    OZAutoInterface<ISurface> piOut = Image(16, 10);
    const float afOut[] = {1, 5, 16, 5};
    piOut->DrawLines(afOut, 2, &nWhite, kLinesSmooth);
    EXPECT_EQ(CountNonZero(Cpu(piOut)), 0u);
}

// Lines with ends far outside the image: drawn into a small image they give exactly the pixels
// they give inside a tall image that holds them whole.
TEST_F(CpuDraw, FarLinesAreClippedToTheSamePixels)
{
    const uint32_t nRed = 0xFFFF0000;
    const int32_t nOffset = 700;
    uint32_t nDrawnInAll = 0;
    const float aafSegments[][6] = {
        {3, -650, 30, 640, 7, 15},    // steep, both ends outside, a strip going on inside
        {39, 650, 0, -690, 20, 29},   // steep upwards, right to left
        {5, -300, 6, 20, 0, 0},       // nearly vertical from far above into the image
        {10, 12, 11, 600, 0, 0},      // from inside to far below
        {0, -1, 39, -400, 0, 0},      // entirely above
        {2, 10, 37, -40, 8, 500},     // shallow enough to cross columns as it leaves
    };
    for (const auto& afSegment : aafSegments)
    {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>(afSegment, afSegment + 6)));
        for (uint32_t nMode : {kLines, kLinesSmooth})
        {
            OZAutoInterface<ISurface> piSmall = Image(40, 30);
            OZAutoInterface<ISurface> piTall = Image(40, 30 + 2 * nOffset);
            piSmall->DrawLines(afSegment, 3, &nRed, nMode);
            float afShifted[6];
            for (int i = 0; i < 6; ++i)
                afShifted[i] = afSegment[i] + (i % 2 ? nOffset : 0);
            piTall->DrawLines(afShifted, 3, &nRed, nMode);
            uint32_t nDiffering = 0, nDrawn = 0;
            for (int32_t y = 0; y < 30; ++y)
            {
                for (int32_t x = 0; x < 40; ++x)
                {
                    const uint32_t nSmall = At(Cpu(piSmall), x, y);
                    const uint32_t nTall = At(Cpu(piTall), x, y + nOffset);
                    nDrawn += nTall != 0;
                    // Smooth lines may round their coverage by one step where they enter.
                    const int32_t nAlphaStep = static_cast<int32_t>(nSmall >> 24) - static_cast<int32_t>(nTall >> 24);
                    nDiffering +=
                        nMode == kLines ? nSmall != nTall : (nSmall == 0) != (nTall == 0) || std::abs(nAlphaStep) > 1;
                }
            }
            EXPECT_EQ(nDiffering, 0u) << "mode " << nMode;
            nDrawnInAll += nDrawn;
        }
    }
    EXPECT_GT(nDrawnInAll, 200u);
}

// Ends beyond any image or beyond the range of integers are reached as far as the image goes; an end
// that is not a number ends the strip like an end outside the columns.
TEST_F(CpuDraw, EndsOutOfRangeOrNotANumber)
{
    const uint32_t nRed = 0xFFFF0000;
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    const struct
    {
        float afPoints[6];
        uint32_t nCount;
        int32_t nColumn;   // the column drawn, rows nFrom to nTo; -1 for nothing drawn
        int32_t nFrom;
        int32_t nTo;
    } aCases[] = {
        {{5, 10, 6, 3e9f}, 2, 5, 10, 29}, {{5, 10, 5, 1e9f}, 2, 5, 10, 29},       {{5, 20, 5, -1e30f}, 2, 5, 0, 20},
        {{5, 20, 5, -fInf}, 2, 5, 0, 20}, {{5, 4, 5, fInf}, 2, 5, 4, 29},         {{5, 10, 6, fNaN}, 2, -1, 0, 0},
        {{5, fNaN, 6, 10}, 2, -1, 0, 0},  {{3, 10, 5, fNaN, 8, 10}, 3, -1, 0, 0}, {{fNaN, 10, 5, 10}, 2, -1, 0, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>(c.afPoints, c.afPoints + 2 * c.nCount)));
        for (uint32_t nMode : {kLines, kLinesSmooth})
        {
            OZAutoInterface<ISurface> pi = Image(20, 30);
            pi->DrawLines(c.afPoints, c.nCount, &nRed, nMode);
            const OZRect rcDrawn = GraphicsTest::BoundingBox(Cpu(pi), [](uint32_t n) { return n != 0; });
            if (c.nColumn < 0)
            {
                EXPECT_EQ(CountNonZero(Cpu(pi)), 0u) << "mode " << nMode;
                continue;
            }
            // Smooth lines spread into the neighbouring column and weigh their first end.
            EXPECT_LE(std::abs(rcDrawn.left - c.nColumn), 1) << "mode " << nMode;
            EXPECT_LE(std::abs(rcDrawn.right - c.nColumn), 1) << "mode " << nMode;
            EXPECT_LE(std::abs(rcDrawn.top - c.nFrom), 1) << "mode " << nMode;
            EXPECT_LE(std::abs(rcDrawn.bottom - c.nTo), 1) << "mode " << nMode;
            if (nMode == kLines)
            {
                EXPECT_EQ(CountNonZero(Cpu(pi)), static_cast<uint32_t>(c.nTo - c.nFrom + 1));
            }
        }
    }
}
