// The GDI helpers of the graphics layer: DIB sections, row pitches, bitmaps through GDI+, blurs.
#include "GraphicsTestSupport.h"
#include "WinGL/OZSurfaceServer.h"
#include "WinGL/cpu/WinGLGdi.h"

#include <gtest/gtest.h>

using namespace WINGL;
using GraphicsTest::At;
using GraphicsTest::Cpu;

TEST(GdiHelpers, DibSectionsOfEachDepth)
{
    void* p = nullptr;
    EXPECT_EQ(_CreateDIB32(&p, 0, 4), nullptr);
    EXPECT_EQ(_CreateDIB32(nullptr, 4, 4), nullptr);
    EXPECT_EQ(_CreateDIB16(&p, 4, 0), nullptr);
    EXPECT_EQ(_CreateDIB8(&p, 0, 4), nullptr);

    HBITMAP h32 = _CreateDIB32(&p, 3, 2);
    ASSERT_NE(h32, nullptr);
    DIBSECTION oDib = {};
    ASSERT_NE(GetObjectW(h32, sizeof(oDib), &oDib), 0);
    EXPECT_EQ(oDib.dsBmih.biBitCount, 32);
    EXPECT_EQ(static_cast<uint32_t*>(p)[5], 0u);
    DeleteObject(h32);

    HBITMAP h16 = _CreateDIB16(&p, 3, 2);
    ASSERT_NE(h16, nullptr);
    ASSERT_NE(GetObjectW(h16, sizeof(oDib), &oDib), 0);
    EXPECT_EQ(oDib.dsBmih.biBitCount, 16);
    EXPECT_EQ(oDib.dsBitfields[0], 0xF800u);
    EXPECT_EQ(oDib.dsBitfields[1], 0x07E0u);
    DeleteObject(h16);

    HBITMAP h8 = _CreateDIB8(&p, 5, 3);
    ASSERT_NE(h8, nullptr);
    HDC hDC = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hDC, h8);
    RGBQUAD aColors[256] = {};
    ASSERT_EQ(GetDIBColorTable(hDC, 0, 256, aColors), 256u);
    EXPECT_EQ(aColors[200].rgbRed, 200);
    EXPECT_EQ(aColors[200].rgbGreen, 0);
    EXPECT_EQ(aColors[200].rgbBlue, 0);
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    DeleteObject(h8);

    struct Case
    {
        uint32_t nWidth;
        int32_t nBits;
        uint32_t nPitch;
    } aCases[] = {{5, 8, 8}, {8, 8, 8}, {5, 16, 6}, {6, 16, 6}, {5, 32, 5}, {5, 24, 5}};
    for (const Case& c : aCases)
        EXPECT_EQ(_RowPitch(c.nWidth, c.nBits), c.nPitch) << c.nWidth << " at " << c.nBits;
}

TEST(GdiHelpers, LoadHBitmapDecodesThroughGdiplus)
{
    GraphicsTest::TempFolder oTemp;
    oTemp.WritePng(L"pic.png", 6, 4, false, [](uint32_t, uint32_t) { return 0xFF336699u; });
    EXPECT_EQ(_LoadHBitmap(L""), nullptr);
    EXPECT_EQ(_LoadHBitmap(oTemp.File(L"none.png")), nullptr);
    HBITMAP h = _LoadHBitmap(oTemp.File(L"pic.png"));
    ASSERT_NE(h, nullptr);
    BITMAP oBitmap = {};
    GetObjectW(h, sizeof(oBitmap), &oBitmap);
    EXPECT_EQ(oBitmap.bmWidth, 6);
    EXPECT_EQ(oBitmap.bmHeight, 4);
    DeleteObject(h);
}

TEST(GdiHelpers, BlursAverageDiagonalNeighboursInPlace)
{
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    // One bright pixel reaches the outputs whose diagonal neighbours it is; rows are written from the
    // top as they are read, so later rows see blurred values.
    OZAutoInterface<ISurface> pi = GraphicsTest::NewImage(*piGL, 7, 7, kAlphaTransparent);
    At(Cpu(pi), 3, 3) = 0xC8C8C8C8;
    _BlurRed(Cpu(pi), 1);
    EXPECT_EQ(At(Cpu(pi), 2, 2), 0x00320000u);   // 200 / 4, red only
    EXPECT_EQ(At(Cpu(pi), 4, 2), 0x00320000u);
    EXPECT_EQ(At(Cpu(pi), 3, 2), 0u);
    EXPECT_EQ(At(Cpu(pi), 3, 3) & 0xFF00FFFF, 0u);

    OZAutoInterface<ISurface> piAll = GraphicsTest::NewImage(*piGL, 5, 5, kAlphaTransparent, 0x80808080);
    _Blur(Cpu(piAll), 2);
    EXPECT_EQ(At(Cpu(piAll), 2, 2), 0x80808080u);   // a flat image stays flat, alpha included
    OZAutoInterface<ISurface> piOpaque = GraphicsTest::NewImage(*piGL, 5, 5, kAlphaOpaque, 0x80808080);
    _Blur(Cpu(piOpaque), 1);
    EXPECT_EQ(At(Cpu(piOpaque), 2, 2), 0x00808080u);   // opaque images lose the alpha byte
}

// Text blurs only the part around it: with the content inside a box, blurring the box and 16 pixels
// around it writes there what blurring the whole image writes, whether the box is inside the image
// or touches its edges (where the neighbours are clamped and rows are read as they are written).
TEST(GdiHelpers, BlurOfThePartAroundContentMatchesTheWholeImagesBlur)
{
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    const int32_t kWidth = 90, kHeight = 70;
    const struct
    {
        const char* pszWhere;
        RECT rcBox;
    } aCases[] = {
        {"inside", {30, 25, 52, 38}},
        {"touching the left and top", {0, 0, 20, 12}},
        {"touching the right", {70, 30, 90, 44}},
        {"touching the bottom", {10, 58, 40, 70}},
        {"the whole image", {0, 0, 90, 70}},
    };
    for (const auto& rCase : aCases)
    {
        OZAutoInterface<ISurface> piWhole = GraphicsTest::NewImage(*piGL, kWidth, kHeight, kAlphaTransparent);
        OZAutoInterface<ISurface> piPart = GraphicsTest::NewImage(*piGL, kWidth, kHeight, kAlphaTransparent);
        // Full-strength noise inside the box: the most a blur can carry out of it.
        uint32_t nSeed = 12345;
        for (int32_t y = rCase.rcBox.top; y < rCase.rcBox.bottom; ++y)
            for (int32_t x = rCase.rcBox.left; x < rCase.rcBox.right; ++x)
            {
                nSeed = nSeed * 1664525u + 1013904223u;
                const uint32_t n = (nSeed >> 24) < 96 ? 0xFFFFFFFFu : (nSeed >> 8);
                At(Cpu(piWhole), x, y) = n;
                At(Cpu(piPart), x, y) = n;
            }
        _BlurRed(Cpu(piWhole), 1);
        const RECT rcAround = {rCase.rcBox.left - 16, rCase.rcBox.top - 16, rCase.rcBox.right + 16,
                               rCase.rcBox.bottom + 16};
        _BlurRed(Cpu(piPart), 1, &rcAround);
        uint32_t nDiffering = 0, nSpread = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const bool bInBox =
                    x >= rCase.rcBox.left && x < rCase.rcBox.right && y >= rCase.rcBox.top && y < rCase.rcBox.bottom;
                nSpread += !bInBox && At(Cpu(piWhole), x, y) != 0 ? 1 : 0;
                nDiffering += At(Cpu(piWhole), x, y) != At(Cpu(piPart), x, y) ? 1 : 0;
            }
        EXPECT_EQ(nDiffering, 0u) << rCase.pszWhere;
        if (rCase.rcBox.right - rCase.rcBox.left < kWidth)
        {
            EXPECT_GT(nSpread, 0u) << rCase.pszWhere;   // the blur did carry some of it out of the box
        }
    }
}

TEST(GdiHelpers, PrefixMatchIgnoresCaseAndStopsAtTheFirstMatch)
{
    OZStrW sText = L"KNOB";
    OZSurfaceServer::PREFIXSEARCH oSearch = {&sText, 0};
    const OZStrW sMiss = L"button_big";
    const OZStrW sHit = L"Knob_Big";
    EXPECT_EQ(OZSurfaceServer::_MatchPrefix(&sMiss, &oSearch), 1u);
    EXPECT_EQ(oSearch.bFound, 0u);
    EXPECT_EQ(OZSurfaceServer::_MatchPrefix(&sHit, &oSearch), 0u);
    EXPECT_EQ(oSearch.bFound, 1u);
    EXPECT_EQ(sText, L"knob_big");
    EXPECT_EQ(OZSurfaceServer::_MatchPrefix(nullptr, &oSearch), 1u);
    EXPECT_EQ(OZSurfaceServer::_MatchPrefix(&sHit, nullptr), 1u);
}
