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
