// Scope displays: the history of blocks (replace, oldest left, cleared on a new shape), scale and
// offset, the render surface it makes and resizes, the histogram after resizes, and a curve look
// whose texture sits in the other map.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZDisplay.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using DISPLAY = GuiTest::BUILT<OZDisplay>;

std::vector<float> Block(float arg_fValue, size_t arg_nLength = 256)
{
    return std::vector<float>(arg_nLength, arg_fValue);
}

// Pushes a block; a new shape is taken over by the UI thread's paint and the block pushed again.
void Push(DISPLAY& arg_rDisplay, const std::vector<float>& arg_rvBlock)
{
    arg_rDisplay.p->PushBlock(arg_rvBlock.data(), arg_rvBlock.size(), 0);
    arg_rDisplay.Paint(0, "DrawLines");
}

TEST(Display, HistoryKeepsTheLastBlocksOldestFirst)
{
    DISPLAY display("<display rect=\"0 0 101 50\"/>");
    Push(display, Block(1.0f));   // announces the shape
    EXPECT_EQ(display.p->GetBlockLength(0), 256u);
    Push(display, Block(1.0f));
    Push(display, Block(2.0f));
    EXPECT_EQ(display.p->GetHistoryBlocks(0), 1u);
    EXPECT_EQ(display.p->GetHistory(0, 0), 2.0f);   // target 1: each block replaces the last

    display.p->SetHistoryTarget(4, 0);
    Push(display, Block(9.0f));   // a new shape: rebuilt empty, the block is not kept
    EXPECT_EQ(display.p->GetHistory(0, 0), 0.0f);
    for (float f = 1.0f; f <= 5.0f; f += 1.0f)
        Push(display, Block(f));
    EXPECT_EQ(display.p->GetHistoryBlocks(0), 4u);
    for (uint64_t b = 0; b < 4; ++b)
        EXPECT_EQ(display.p->GetHistory(0, b * 256 + 7), static_cast<float>(b + 2)) << b;

    display.p->SetHistoryTarget(2, 0);
    Push(display, Block(9.0f));
    Push(display, Block(6.0f));
    EXPECT_EQ(display.p->GetHistory(0, 0), 0.0f);   // cleared before the new block was stored
    EXPECT_EQ(display.p->GetHistory(0, 256), 6.0f);
    EXPECT_EQ(display.p->GetHistory(0, 512), 0.0f);   // beyond the history
}

TEST(Display, ScaleAndOffsetPlaceTheCurve)
{
    DISPLAY display("<display rect=\"0 0 101 50\" maxscaley=\"80\" color_l=\"FF00FF00\"/>");
    display.p->SetScale(0.5f, 1);
    display.p->SetOffset(0.25f, 1);
    EXPECT_FLOAT_EQ(display.p->GetScale(0), 40.0f);
    EXPECT_FLOAT_EQ(display.p->GetOffset(0), 0.75f);
    display.p->SetScale(std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(display.p->GetScale(1), 0.0f);
    Push(display, Block(0.5f, 4));
    Push(display, Block(0.5f, 4));
    const auto& rvPoints = display.p->GetPoints(0);
    ASSERT_EQ(rvPoints.size(), 8u);
    EXPECT_FLOAT_EQ(rvPoints[1], 0.5f * 40.0f + 36.0f);   // zero line trunc(49 x 0.75)
    EXPECT_FLOAT_EQ(rvPoints[2], 25.0f);                  // x = 100 x 1 / 4
    const auto vLines = display.Paint(0, "DrawLines");
    EXPECT_TRUE(vLines.empty());   // nothing new: no render
}

TEST(Display, OwnSurfaceFollowsTheControlSize)
{
    DISPLAY display("<display rect=\"0 0 101 50\"/>");
    display.Paint();
    EXPECT_EQ(display.p->GetCurveLook().material.textures[OZAnimStyle::kDiffuse]->GetWidth(), 101u);
    display.p->SetBounds(0, 0, 160, 40);
    display.Paint();
    EXPECT_EQ(display.p->GetCurveLook().material.textures[OZAnimStyle::kDiffuse]->GetWidth(), 160u);
    EXPECT_EQ(display.p->GetCurveLook().material.textures[OZAnimStyle::kDiffuse]->GetHeight(), 40u);
}

TEST(Display, CurveTextureInTheOtherMapGetsARenderSurface)
{
    DISPLAY display("<display rect=\"0 0 101 50\" displaymaps=\"grid:ambi\"/>");
    Push(display, Block(0.5f, 8));
    Push(display, Block(0.5f, 8));
    const WINGL::MATERIAL& rMaterial = display.p->GetCurveLook().material;
    ASSERT_TRUE(rMaterial.textures[OZAnimStyle::kAmbient]);
    ASSERT_TRUE(rMaterial.textures[OZAnimStyle::kDiffuse]);
    EXPECT_EQ(rMaterial.textures[OZAnimStyle::kDiffuse]->GetWidth(), 101u);
}

TEST(Display, HistogramFitsTheCurrentWidthAndAShortHistory)
{
    DISPLAY display("<display rect=\"0 0 101 50\" histogram=\"true\"/>");
    ASSERT_EQ(display.p->IsHistogram(), 1u);
    const struct
    {
        int32_t nWidth;
        int32_t nPoints;   // handed to the surface; -1: nothing drawn
    } aCases[] = {{101, 100}, {302, 301}, {40, 39}, {1, -1}, {0, -1}, {57, 56}};
    Push(display, Block(0.25f, 16));   // a history much shorter than the width
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nWidth);
        display.p->SetBounds(0, 0, c.nWidth, 50);
        Push(display, Block(0.25f, 16));
        const auto vLines = display.ui.piWinGL->CallsOf("DrawLines");
        if (c.nPoints < 0)
        {
            EXPECT_TRUE(vLines.empty());
            continue;
        }
        ASSERT_EQ(vLines.size(), 1u);
        EXPECT_EQ(vLines[0].anValues[0], c.nPoints);
        EXPECT_EQ(vLines[0].anValues[1], 2);   // bars
        EXPECT_FLOAT_EQ(vLines[0].afPoints[1], 0.25f);
    }
}

}   // namespace
