// Images loaded through GDI+ (PNG files made by the test): alpha modes, exact pixels, and scaling
// to a wanted size with the box filter or bilinearly.
#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlwapi.h>

using namespace WINGL;
using GraphicsTest::At;
using GraphicsTest::Cpu;

namespace {

struct ImageImport : ::testing::Test
{
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    GraphicsTest::TempFolder oTemp;
};

// Bits 16 to 23 of a 0xAARRGGBB word: 0xFF500000 gives 0x50, which is 80.
uint32_t Red(uint32_t arg_nPixel)
{
    return (arg_nPixel >> 16) & 0xFF;
}

}   // namespace

TEST_F(ImageImport, ArgbImagesKeepStraightAlphaAndRgbImagesAreOpaque)
{
    // Stored row by row, three to a row. Straight alpha means the colour is not multiplied by it:
    // 0x80FF0000 has to come back with red 0xFF, not 0x80.
    const uint32_t anArgb[] = {0xFF102030, 0x80FF0000, 0x00000000, 0x4000FF00, 0xC0112233, 0x01FFFFFF};
    const OZStrW sArgb =
        oTemp.WritePng(L"argb.png", 3, 2, true, [&](uint32_t x, uint32_t y) { return anArgb[y * 3 + x]; });
    // -1 for a side keeps the picture's own size, here 3 by 2.
    OZAutoInterface<ISurface> pi = piGL->CreateSurface(sArgb, -1, -1);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->GetWidth(), 3u);
    EXPECT_EQ(pi->GetHeight(), 2u);
    EXPECT_EQ(Cpu(pi)->GetAlphaMode(), kAlphaTransparent);
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (anArgb[i] >> 24)   // fully transparent pixels may come back with any colour
        {
            EXPECT_EQ(At(Cpu(pi), i % 3, i / 3), anArgb[i]) << i;
        }
    }

    // The four pixels all differ: 0, 0x40, 0x4000 and, at (1, 1), 0x4040. Reading any of the
    // others by mistake would therefore fail the check below.
    const OZStrW sRgb = oTemp.WritePng(L"rgb.png", 2, 2, false,
                                       [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 0x40 + y * 0x4000); });
    OZAutoInterface<ISurface> piRgb = piGL->CreateSurface(sRgb, -1, -1);
    ASSERT_TRUE(piRgb.IsValid());
    EXPECT_EQ(Cpu(piRgb)->GetAlphaMode(), kAlphaOpaque);
    EXPECT_EQ(At(Cpu(piRgb), 1, 1) & 0x00FFFFFF, 0x4040u);
}

TEST_F(ImageImport, ShrinkingByMoreThanHalfAveragesBoxes)
{
    // Columns repeat 0, 40, 80, 200 in red: every box of four columns averages to 80.
    const OZStrW sPath = oTemp.WritePng(L"stripes.png", 200, 100, false, [](uint32_t x, uint32_t) {
        const uint32_t anRed[] = {0, 40, 80, 200};
        return 0xFF000000u | (anRed[x % 4] << 16);
    });
    // Only the width shrinks, 200 to 50, so a box is four columns wide: (0 + 40 + 80 + 200) / 4 =
    // 80. The columns checked include the first and the last, where a box running past the edge
    // would show.
    OZAutoInterface<ISurface> pi = piGL->CreateSurface(sPath, 50, -1);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->GetWidth(), 50u);
    EXPECT_EQ(pi->GetHeight(), 100u);
    EXPECT_EQ(Cpu(pi)->GetAlphaMode(), kAlphaOpaque);
    for (int32_t x : {0, 1, 25, 49})
        EXPECT_EQ(Red(At(Cpu(pi), x, 50)), 80u) << x;
}

TEST_F(ImageImport, OtherSizesScaleBilinearlyAndAOnePixelTargetSamplesTheFirstPixel)
{
    // The outer columns of source and target coincide, so target columns 0, 1 and 2 read the
    // source at 0, 0.5 and 1. In the middle that is 255 / 2 = 127.5, expected as 127 with the
    // fraction dropped.
    const OZStrW sPair =
        oTemp.WritePng(L"pair.png", 2, 1, true, [](uint32_t x, uint32_t) { return x ? 0xFFFF0000u : 0xFF000000u; });
    OZAutoInterface<ISurface> pi = piGL->CreateSurface(sPair, 3, 1);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(Red(At(Cpu(pi), 0, 0)), 0u);
    EXPECT_EQ(Red(At(Cpu(pi), 1, 0)), 127u);
    EXPECT_EQ(Red(At(Cpu(pi), 2, 0)), 255u);
    EXPECT_EQ(At(Cpu(pi), 1, 0) >> 24, 255u);   // alpha is scaled like the colours

    // The reds are 1, 2, 3 and 4. An average would come to 2.5, so a red of 1 shows that the
    // single target pixel is the first source pixel and no mixture.
    const OZStrW sQuad = oTemp.WritePng(L"quad.png", 2, 2, true,
                                        [](uint32_t x, uint32_t y) { return 0xFF000000u | ((x + 2 * y + 1) << 16); });
    OZAutoInterface<ISurface> piOne = piGL->CreateSurface(sQuad, 1, 1);
    ASSERT_TRUE(piOne.IsValid());
    EXPECT_EQ(At(Cpu(piOne), 0, 0), 0xFF010000u);
}

TEST_F(ImageImport, FailuresGiveNoSurface)
{
    const OZStrW sPath = oTemp.WritePng(L"small.png", 4, 4, true, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // Only the first four bytes agree with the PNG signature, so the file exists and opens but
    // cannot be decoded.
    oTemp.Write(L"broken.png", "\x89PNG not really");
    // The file itself is good here, so the size is the only reason to refuse: 0 and -5 are no
    // sizes, while -1 stands for the picture's own.
    EXPECT_FALSE(piGL->CreateSurface(sPath, 0, -1).IsValid());
    EXPECT_FALSE(piGL->CreateSurface(sPath, 4, -5).IsValid());
    EXPECT_FALSE(piGL->CreateSurface(oTemp.File(L"missing.png"), -1, -1).IsValid());
    EXPECT_FALSE(piGL->CreateSurface(oTemp.File(L"broken.png"), -1, -1).IsValid());
    EXPECT_FALSE(piGL->CreateSurfaceFromStream(nullptr, -1, -1).IsValid());
}

TEST_F(ImageImport, StreamsLoadLikeFiles)
{
    const std::string sPng =
        GraphicsTest::MakePng(5, 3, true, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x << 8) | y; });
    IStream* piStream = SHCreateMemStream(reinterpret_cast<const BYTE*>(sPng.data()), static_cast<UINT>(sPng.size()));
    ASSERT_NE(piStream, nullptr);
    OZAutoInterface<ISurface> pi = piGL->CreateSurfaceFromStream(piStream, -1, -1);
    // The test gives up its reference before it looks at any pixel, so the surface has to manage
    // without it. The pixel read below is (4 << 8) | 2 = 0x0402.
    piStream->Release();
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->GetWidth(), 5u);
    EXPECT_EQ(At(Cpu(pi), 4, 2), 0xFF000402u);
}
