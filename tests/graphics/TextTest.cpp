// Text drawn into CPU images: placement inside the text rectangle (compared with DrawTextW's own
// rendering, never with fixed pixel widths), shadows, vertical centring of wrapped text.
#include "GraphicsTestSupport.h"
#include "gui/OZDC.h"
#include "gui/OZText.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace WINGL;
using GraphicsTest::At;
using GraphicsTest::BoundingBox;
using GraphicsTest::Cpu;

namespace {

// Draws text into 120 by 60 CPU images and judges the result by its pixels. Text() builds a
// baseline that each test alters before calling DrawText, and BoundingBox finds the extent of the
// pixels a predicate accepts. Expected places come from Reference(), where GDI draws the same
// string with the same font, so the tests hold whatever font the machine supplies. Two images
// without text would also compare equal, which is why the tests check as well that something was
// drawn.
struct TextDraw : ::testing::Test
{
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();

    OZAutoInterface<ISurface> Image(uint32_t arg_nAlphaMode = kAlphaTransparent)
    {
        return GraphicsTest::NewImage(*piGL, 120, 60, arg_nAlphaMode);
    }
    static OZText Text(const wchar_t* arg_pszText, uint32_t arg_nFormat)
    {
        OZText oText;
        oText._sText = arg_pszText;
        oText._oFont.SetSize(1.5f);
        oText._nColor = 0xFF00FF00;
        // Left, top, width, height. The box leaves room on all four sides of the image, so text
        // that spills out of it would still show up as pixels.
        oText._rcText = OZRect(10, 5, 90, 40);
        oText._nFormat = arg_nFormat;
        return oText;
    }
    // Where DrawTextW itself puts the text on a plain bitmap of the same size.
    OZRect Reference(OZText& arg_rText, const RECT& arg_rRect, uint32_t arg_nFormat)
    {
        OZAutoInterface<ISurface> pi = Image();
        OZSurfaceCPU* p = Cpu(pi);
        // The font belongs to the text object, so the old one is selected back below; GDI does not
        // delete a font that is still selected into a device context.
        HGDIOBJ hOld = SelectObject(p->GetDC(), arg_rText._oFont.GetHandle());
        SetBkMode(p->GetDC(), TRANSPARENT);
        // GDI does not set the alpha byte, so the predicate below tests the red channel alone.
        // RGB() keeps red in the low byte, while the image keeps it in bits 16 to 23.
        SetTextColor(p->GetDC(), RGB(255, 0, 0));
        // DrawTextW takes a rectangle it may write to, so it gets a copy and the caller's stays as
        // it was.
        RECT rc = arg_rRect;
        DrawTextW(p->GetDC(), arg_rText._sText.c_str(), -1, &rc, arg_nFormat);
        // GDI may batch its calls; without the flush the pixels could be read before the text is
        // in them.
        GdiFlush();
        SelectObject(p->GetDC(), hOld);
        return BoundingBox(p, [](uint32_t n) { return (n & 0x00FF0000) != 0; });
    }
    // Shared edges count as inside, since text may touch the border of its box.
    static bool Inside(const OZRect& arg_rInner, const OZRect& arg_rOuter)
    {
        return arg_rInner.left >= arg_rOuter.left && arg_rInner.top >= arg_rOuter.top &&
               arg_rInner.right <= arg_rOuter.right && arg_rInner.bottom <= arg_rOuter.bottom;
    }
};

// Tests the whole pixel and not just its colour bits, so that a black shadow pixel, which has only
// alpha, counts as drawn.
bool Drawn(uint32_t n)
{
    return n != 0;
}

}   // namespace

TEST_F(TextDraw, LandsWhereDrawTextPutsItInsideTheInsetRectangle)
{
    struct Case
    {
        const wchar_t* pszText;
        uint32_t nFormat;
        // Used as four insets, not as a rectangle: the width and height fields hold the right and
        // bottom insets.
        OZRect rcInsets;
    } aCases[] = {
        {L"Hello World", DT_LEFT | DT_TOP | DT_SINGLELINE, OZRect(0, 0, 0, 0)},
        {L"Right", DT_RIGHT | DT_VCENTER | DT_SINGLELINE, OZRect(0, 0, 0, 0)},
        {L"Inset", DT_LEFT | DT_TOP | DT_SINGLELINE, OZRect(7, 3, 5, 4)},
        {L"Cut off at the edge of the box", DT_LEFT | DT_TOP | DT_SINGLELINE, OZRect(0, 0, 0, 0)},
    };
    for (Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszText, c.pszText + wcslen(c.pszText)));
        OZAutoInterface<ISurface> pi = Image();
        OZText oText = Text(c.pszText, c.nFormat);
        oText._rcMargins = c.rcInsets;
        pi->DrawText(oText);
        const OZRect rcDrawn = BoundingBox(Cpu(pi), Drawn);
        // For the insets (7, 3, 5, 4) the box starts at (17, 8) and measures 90 - 7 - 5 = 78 by 40
        // - 3 - 4 = 33.
        const OZRect rcBox(10 + c.rcInsets.left, 5 + c.rcInsets.top, 90 - c.rcInsets.left - c.rcInsets.width,
                           40 - c.rcInsets.top - c.rcInsets.height);
        const RECT rcGdi = {rcBox.left, rcBox.top, rcBox.right, rcBox.bottom};
        ASSERT_GT(rcDrawn.width, 0);
        EXPECT_EQ(rcDrawn, Reference(oText, rcGdi, c.nFormat));
        // Matters most for the last case, whose text is meant to run past the end of the box and
        // be cut there.
        EXPECT_TRUE(Inside(rcDrawn, rcBox));
        // Fully covered pixels carry the text colour exactly.
        EXPECT_GT(BoundingBox(Cpu(pi), [](uint32_t n) { return n == 0xFF00FF00; }).width, 0);
    }
}

TEST_F(TextDraw, ShadowIsABlackCopyTwoPixelsRightAndDown)
{
    OZAutoInterface<ISurface> piPlain = Image();
    OZAutoInterface<ISurface> piShadow = Image();
    OZText oText = Text(L"Shadow", DT_LEFT | DT_TOP | DT_SINGLELINE);
    piPlain->DrawText(oText);
    oText._nFlags = OZText::kShadow;
    piShadow->DrawText(oText);
    OZSurfaceCPU* pPlain = Cpu(piPlain);
    OZSurfaceCPU* pShadow = Cpu(piShadow);

    uint32_t nShadowOnly = 0;
    for (int32_t y = 0; y < 60; ++y)
    {
        for (int32_t x = 0; x < 120; ++x)
        {
            // A pixel that is set with the shadow and clear without it can only come from the
            // shadow. Shadow pixels hidden under the text are left out this way.
            if (At(pPlain, x, y) != 0 || At(pShadow, x, y) == 0)
                continue;
            ++nShadowOnly;
            EXPECT_EQ(At(pShadow, x, y) & 0x00FFFFFF, 0u) << x << "," << y;   // black
            // Fatal on purpose: the next check reads two pixels up and to the left, which would
            // fall outside the image.
            ASSERT_GE(x, 2);
            ASSERT_GE(y, 2);
            EXPECT_NE(At(pPlain, x - 2, y - 2), 0u) << x << "," << y;   // under a text pixel moved by (2, 2)
        }
    }
    // Without this the loop would also pass if no shadow were drawn at all.
    EXPECT_GT(nShadowOnly, 0u);
    const OZRect rcText = BoundingBox(pPlain, Drawn);
    const OZRect rcAll = BoundingBox(pShadow, Drawn);
    EXPECT_EQ(rcAll.right, rcText.right + 2);
    EXPECT_EQ(rcAll.bottom, rcText.bottom + 2);

    // The blurred shadow spreads wider than the sharp one.
    OZAutoInterface<ISurface> piBlur = Image();
    // Replaces the sharp shadow flag instead of adding to it, so the two images differ only in the
    // kind of shadow.
    oText._nFlags = OZText::kShadowBlur;
    piBlur->DrawText(oText);
    uint32_t nSharp = 0, nBlurred = 0;
    for (uint32_t i = 0; i < 120 * 60; ++i)
    {
        nSharp += pShadow->GetPixels()[i] != 0 ? 1 : 0;
        nBlurred += Cpu(piBlur)->GetPixels()[i] != 0 ? 1 : 0;
    }
    EXPECT_GT(nBlurred, nSharp);
}

// Each text uses only the part of the scratch image around it: a text drawn on an image whose
// scratch holds an earlier text elsewhere (sharp, blurred, overlapping, at the edges) comes out as on
// a fresh image.
TEST_F(TextDraw, EarlierTextsLeaveNothingInTheNextOne)
{
    // The flags belong to the second text only. The fourth case starts the earlier text off the
    // image at (-10, -5) and lets the next box run past the right and bottom edges; the last one
    // draws without a shadow.
    const struct
    {
        uint32_t nFlags;
        OZRect rcEarlier;
        OZRect rcText;
    } aCases[] = {
        {OZText::kShadowBlur, OZRect(60, 30, 60, 30), OZRect(10, 5, 90, 40)},
        {OZText::kShadowBlur, OZRect(20, 10, 80, 40), OZRect(0, 0, 50, 20)},
        {OZText::kShadow, OZRect(0, 0, 120, 60), OZRect(70, 40, 50, 20)},
        {OZText::kShadowBlur, OZRect(-10, -5, 60, 30), OZRect(80, 35, 60, 40)},
        {0, OZRect(5, 5, 100, 50), OZRect(30, 20, 60, 30)},
    };
    for (const auto& rCase : aCases)
    {
        OZText oEarlier = Text(L"Earlier Wg", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The earlier text is blurred in each case, because a blurred shadow spreads widest and so
        // would leave the most behind.
        oEarlier._nFlags = OZText::kShadowBlur;
        oEarlier._rcText = rCase.rcEarlier;
        OZText oText = Text(L"Next Wg", DT_LEFT | DT_TOP | DT_WORDBREAK);
        oText._nFlags = rCase.nFlags;
        oText._rcText = rCase.rcText;

        OZAutoInterface<ISurface> piUsed = Image();
        piUsed->DrawText(oEarlier);
        // Empties the visible image, so a pixel that differs later must come from what the first
        // text left in the scratch.
        piUsed->Clear();
        piUsed->DrawText(oText);
        OZAutoInterface<ISurface> piFresh = Image();
        piFresh->DrawText(oText);

        // The pitch is used as a number of pixels, not bytes, because the product indexes 32-bit
        // pixels.
        const uint32_t nPixels = Cpu(piFresh)->GetPitch() * Cpu(piFresh)->GetHeight();
        uint32_t nDiffering = 0, nDrawn = 0;
        for (uint32_t i = 0; i < nPixels; ++i)
        {
            nDiffering += Cpu(piUsed)->GetPixels()[i] != Cpu(piFresh)->GetPixels()[i] ? 1 : 0;
            nDrawn += Cpu(piFresh)->GetPixels()[i] != 0 ? 1 : 0;
        }
        EXPECT_EQ(nDiffering, 0u) << rCase.nFlags << " at " << rCase.rcText.left << "," << rCase.rcText.top;
        // Two empty images would match as well, so the fresh one must hold some text.
        EXPECT_GT(nDrawn, 0u);
    }
}

TEST_F(TextDraw, WrappedTextIsCentredByItsMeasuredHeight)
{
    OZAutoInterface<ISurface> piTop = Image();
    OZAutoInterface<ISurface> piCentred = Image();
    OZText oText = Text(L"two words", DT_LEFT | DT_WORDBREAK);
    piTop->DrawText(oText);
    // DrawTextW centres vertically only for single lines, so here the flags ask for wrapping and
    // centring at once. The result must still be wrapped and then moved down as a block.
    oText._nFormat = DT_LEFT | DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE;
    piCentred->DrawText(oText);

    OZDC oDC;
    OZRect rcMeasured;
    // Measured at the box's width of 90 and without the centring flags, which gives the height of
    // the wrapped block.
    OZFont::MeasureText(rcMeasured, oText._sText, oText._oFont.GetHandle(), 90, DT_LEFT | DT_WORDBREAK, oDC);
    // Half of the free height, with halves rounded away from zero: a block 17 high gives (40 - 17)
    // * 0.5 = 11.5, so 12. The shift must be above 0, or the top and centred images would be alike
    // and prove nothing.
    const int32_t nShift = static_cast<int32_t>(std::lround((40 - rcMeasured.height) * 0.5));
    ASSERT_GT(nShift, 0);
    EXPECT_EQ(BoundingBox(Cpu(piCentred), Drawn).top, BoundingBox(Cpu(piTop), Drawn).top + nShift);
}

TEST_F(TextDraw, NothingForEmptyTextInvisibleColourOrAnEmptyBox)
{
    OZAutoInterface<ISurface> pi = Image();
    OZText oText = Text(L"", DT_LEFT);
    pi->DrawText(oText);
    oText._sText = L"x";
    // The alpha byte is 0. It is set back before the next step, so that each draw has a single
    // reason to leave the image empty.
    oText._nColor = 0x0000FF00;
    pi->DrawText(oText);
    oText._nColor = 0xFF00FF00;
    oText._rcMargins = OZRect(45, 0, 45, 0);   // insets eat the whole width
    pi->DrawText(oText);
    oText._rcMargins = OZRect();
    oText._rcText = OZRect(120, 0, 10, 10);   // starts right of the image
    pi->DrawText(oText);
    // All four draws went into one image; a width of 0 means that none of them set a pixel.
    EXPECT_EQ(BoundingBox(Cpu(pi), Drawn).width, 0);
}

TEST_F(TextDraw, OpaqueImagesMixTheTextColourAndFontChangesTakeEffect)
{
    OZAutoInterface<ISurface> pi = Image(kAlphaOpaque);
    OZText oText = Text(L"Mixed", DT_LEFT | DT_TOP | DT_SINGLELINE);
    pi->DrawText(oText);
    const OZRect rcSmall = BoundingBox(Cpu(pi), Drawn);
    ASSERT_GT(rcSmall.width, 0);
    EXPECT_GT(BoundingBox(Cpu(pi), [](uint32_t n) { return n == 0x0000FF00; }).width, 0);   // alpha dropped

    OZAutoInterface<ISurface> piBig = Image(kAlphaOpaque);
    // The same text object has already been drawn at the smaller size, so this fails if the font
    // handle made for that size is kept.
    oText._oFont.SetSize(2.5f);
    piBig->DrawText(oText);
    EXPECT_GT(BoundingBox(Cpu(piBig), Drawn).height, rcSmall.height);
}

// Skins choose the format: DrawText never writes the shortened text back into the text (past the
// end of a short one), and a measuring flag does not stop the drawing.
TEST_F(TextDraw, FormatsNeitherRewriteTheTextNorOnlyMeasure)
{
    const struct
    {
        const wchar_t* pszText;
        uint32_t nFormat;
        // The format without its modifying or measuring flag. Reference() needs it that way, since
        // it hands c_str() to DrawTextW, which must not write there, and has to draw rather than
        // measure.
        uint32_t nDrawnAs;
    } aCases[] = {
        {L"A rather long text for a narrow box", DT_MODIFYSTRING | DT_END_ELLIPSIS | DT_SINGLELINE,
         DT_END_ELLIPSIS | DT_SINGLELINE},
        {L"ab", DT_MODIFYSTRING | DT_END_ELLIPSIS | DT_SINGLELINE, DT_END_ELLIPSIS | DT_SINGLELINE},
        {L"C:\\a\\long\\path\\to\\a\\file.txt", DT_MODIFYSTRING | DT_PATH_ELLIPSIS | DT_SINGLELINE,
         DT_PATH_ELLIPSIS | DT_SINGLELINE},
        {L"Measured", DT_CALCRECT | DT_LEFT | DT_SINGLELINE, DT_LEFT | DT_SINGLELINE},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszText, c.pszText + wcslen(c.pszText)));
        OZAutoInterface<ISurface> pi = Image();
        OZText oText = Text(c.pszText, c.nFormat);
        // The third character of "ab" is its terminator, so that text gets a box only 4 wide; the
        // longer ones get 40.
        oText._rcText = OZRect(10, 5, c.pszText[2] ? 40 : 4, 40);
        // Asks for the spare capacity to go, so that a write past the end has no slack to hide in.
        oText._sText.shrink_to_fit();
        pi->DrawText(oText);
        EXPECT_EQ(oText._sText, OZStrW(c.pszText));
        // The edges lie one short of position plus size: a box 40 wide ends at 49, and the bottom
        // is 5 + 40 - 1 = 44. An ellipsis depends on the exact width, so one pixel can change the
        // drawn text.
        const RECT rcGdi = {10, 5, 10 + oText._rcText.width - 1, 44};
        const OZRect rcDrawn = BoundingBox(Cpu(pi), Drawn);
        EXPECT_EQ(rcDrawn, Reference(oText, rcGdi, c.nDrawnAs));
        EXPECT_GT(rcDrawn.width, 0);
    }
}
