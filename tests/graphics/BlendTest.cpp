// The blend tables and operations of the CPU images.
#include "WinGL/cpu/WinGLBlend.h"

#include <gtest/gtest.h>

using namespace WINGL;

TEST(BlendTables, HoldTheirIdentitiesAndDivisionClampsAt255)
{
    const BLENDTABLES& t = _InitBlendTables();
    for (uint32_t x = 0; x < 256; ++x)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(t.MUL[x][255], x);
        EXPECT_EQ(t.MUL[x][0], 0u);
        EXPECT_EQ(t.MUL2[x][255], x);
        EXPECT_EQ(t.OVER[x][0], x);
        EXPECT_EQ(t.OVER[x][255], 255u);
        EXPECT_EQ(t.OVER[0][x], x);
        EXPECT_EQ(t.DIV[x][255], x);
        EXPECT_EQ(t.DIV[x][0], 0u);
        for (uint32_t y = 0; y < 256; ++y)
        {
            EXPECT_EQ(t.MUL2[x][y], t.MUL2[y][x]);
            if (x > 0)
            {
                EXPECT_GE(t.DIV[x][y], t.DIV[x - 1][y]);   // no wrap to a small value
            }
        }
    }
    // 255 / (254 / 255) rounds to 256: kept at white instead of wrapping to black.
    EXPECT_EQ(t.DIV[255][254], 255u);
}

TEST(BlendOps, OverMixAndPremultiply)
{
    const BLENDTABLES& t = _InitBlendTables();
    // An opaque colour replaces whatever is there.
    for (uint32_t nPixel : {0x00000000u, 0x80123456u, 0xFFFFFFFFu})
        EXPECT_EQ(_Over(t, nPixel, 0xFF336699u), 0xFF336699u);
    // A transparent colour leaves an opaque pixel as it is.
    EXPECT_EQ(_Over(t, 0xFF336699u, 0x00FFFFFFu), 0xFF336699u);
    // Laid over nothing, a half-transparent colour keeps its colour and alpha (within a step).
    const uint32_t nOver = _Over(t, 0x00000000u, 0x80649632u);
    EXPECT_EQ(nOver >> 24, 0x80u);
    EXPECT_NEAR(static_cast<int>((nOver >> 16) & 0xFF), 0x64, 1);
    EXPECT_NEAR(static_cast<int>((nOver >> 8) & 0xFF), 0x96, 1);
    EXPECT_NEAR(static_cast<int>(nOver & 0xFF), 0x32, 1);
    // The opacity scales the colour's alpha.
    EXPECT_EQ(_OverWithOpacity(t, 0x00000000u, 0xFFFF0000u, 128), 0x80FF0000u);
    // Mix ignores and clears alpha.
    EXPECT_EQ(_Mix(t, 0xFF000000u, 0xFFFFFFFFu, 255), 0x00FFFFFFu);
    EXPECT_EQ(_Mix(t, 0x00FFFFFFu, 0xFF000000u, 0), 0x00FFFFFFu);
    EXPECT_EQ(_Mix(t, 0x00000000u, 0xFFC8C8C8u, 128) & 0xFF, 0x64u);
    EXPECT_EQ(_Premultiply(0x80FF4000u), 0x80802000u);
    EXPECT_EQ(_Premultiply(0xFF123456u), 0xFF123456u);
}
