// Seven-segment read-outs: the glyph table (signs, leading zeros, dropped digits), cell layout,
// float firing, and displays with no cells or only a sign cell.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZSSEG.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using SSEG = GuiTest::BUILT<OZSSEG>;

// Checks a seven-segment display by the glyph index each cell holds, read left to right through
// this helper. Numbers go in through SetNumber or Fire, and the glyph lists change at once. The
// pictures in the cells follow later, when the control paints, so the layout test calls Paint
// before it reads cell values. The other tests compare glyphs alone and need no paint.
std::vector<int> Glyphs(const OZSSEG& arg_rDisplay)
{
    std::vector<int> vnGlyphs;
    for (size_t i = 0; i < arg_rDisplay.GetCellCount(); ++i)
        vnGlyphs.push_back(arg_rDisplay.GetGlyph(i));
    return vnGlyphs;
}

// Digits stand for themselves in the expected lists; these four values fill the cells that show no
// digit.
const int B = OZSSEG::kBlank, S = OZSSEG::kNoSign, M = OZSSEG::kMinus, P = OZSSEG::kPlus;

TEST(SegmentDisplay, GlyphTable)
{
    // A sign attribute takes the first of the cells counted by "digits", so four digits with a
    // sign leave three for the number. With sign="+" the value -1234 gives {S, 2, 3, 4}: the minus
    // is not among the signs asked for, and the leading 1 no longer fits.
    const struct
    {
        const char* pszKeys;
        int32_t nNumber;
        std::vector<int> vnGlyphs;
    } aCases[] = {
        {"digits=\"4\" leadingZero=\"false\"", 42, {B, B, 4, 2}},
        {"digits=\"4\" leadingZero=\"false\"", 0, {B, B, B, 0}},
        {"digits=\"4\" leadingZero=\"false\"", 12345, {2, 3, 4, 5}},
        {"digits=\"4\" leadingZero=\"false\"", -42, {B, B, 4, 2}},   // no sign cell: the magnitude
        {"digits=\"4\"", 42, {0, 0, 4, 2}},                          // leading zeros by default
        {"digits=\"4\" leadingZero=\"false\" sign=\"-+\"", -7, {M, B, B, 7}},
        {"digits=\"4\" leadingZero=\"false\" sign=\"+-\"", 7, {P, B, B, 7}},
        {"digits=\"4\" leadingZero=\"false\" sign=\"-+\"", 0, {S, B, B, 0}},
        {"digits=\"4\" leadingZero=\"false\" sign=\"-\"", 7, {S, B, B, 7}},
        {"digits=\"4\" leadingZero=\"false\" sign=\"-\"", -7, {M, B, B, 7}},
        {"digits=\"4\" sign=\"+\"", -1234, {S, 2, 3, 4}},
        {"digits=\"4\" leadingZero=\"false\"", INT_MIN, {3, 6, 4, 8}},   // 2147483648
        {"digits=\"1\" sign=\"-\"", -5, {M}},                            // the sign cell alone
        {"digits=\"1\" sign=\"-\"", 5, {S}},
        {"digits=\"0\" sign=\"-+\"", -5, {}},
        {"digits=\"-3\" sign=\"-\"", 5, {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.pszKeys << " " << c.nNumber);
        SSEG sseg(std::string("<sseg rect=\"0 0 100 30\" ") + c.pszKeys + "/>");
        sseg.p->SetNumber(c.nNumber);
        EXPECT_EQ(Glyphs(*sseg.p), c.vnGlyphs);
        sseg.p->Clear();
        // Clear blanks the sign cell too and keeps the number of cells, so the expected list has
        // the same length as the row's.
        EXPECT_EQ(Glyphs(*sseg.p), std::vector<int>(c.vnGlyphs.size(), B));
    }
}

TEST(SegmentDisplay, FiredFloatsAreTruncatedTowardsZero)
{
    SSEG sseg("<sseg rect=\"0 0 100 30\" digits=\"3\" leadingZero=\"false\" sign=\"-\"/>");
    sseg.p->Fire(3.9f, 0);
    // One of the three cells is the sign, so 3 is padded with a single blank.
    EXPECT_EQ(Glyphs(*sseg.p), (std::vector<int>{S, B, 3}));
    sseg.p->Fire(-3.9f, 0);
    EXPECT_EQ(Glyphs(*sseg.p), (std::vector<int>{M, B, 3}));
    sseg.p->Fire(std::numeric_limits<float>::quiet_NaN(), 0);
    sseg.p->Fire(-1e30f, 0);   // beyond the int range: the lowest digits of its end
    // The largest float magnitude below 2^31 is 2147483520, and the two digit cells show its last
    // two digits, 2 and 0.
    EXPECT_EQ(Glyphs(*sseg.p), (std::vector<int>{M, 2, 0}));
}

TEST(SegmentDisplay, CellsShareTheWidthAndTakeTheirGlyphsAtPaint)
{
    SSEG sseg(
        "<sseg rect=\"0 0 100 30\" digits=\"3\"/>",
        [](GuiTest::OZFakeWinGL& arg_rGL) { arg_rGL.GetServer().SetImageSize(L"glyphs", 20, 28); },
        "<styles><sseg name=\"s\" image=\"glyphs\"/></styles>");
    ASSERT_EQ(sseg.p->GetCellCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(*sseg.p->GetCell(i)->GetBounds(), OZRect(static_cast<int32_t>(33 * i), 0, 33, 30));
    sseg.p->SetNumber(42);
    EXPECT_EQ(sseg.p->GetCell(2)->GetValue(), 0.0f);   // not before the UI thread paints
    sseg.Paint();
    // A cell's value is its glyph index over 13. With leading zeros 42 is held as 0, 4, 2, which
    // makes the middle cell 4/13.
    EXPECT_FLOAT_EQ(sseg.p->GetCell(1)->GetValue(), 4.0f / 13.0f);
    EXPECT_FLOAT_EQ(sseg.p->GetCell(2)->GetValue(), 2.0f / 13.0f);
    sseg.p->Clear();
    sseg.Paint();
    // The blank glyph has index 10, so a cleared cell moves to 10/13 and does not fall back to 0.
    EXPECT_FLOAT_EQ(sseg.p->GetCell(0)->GetValue(), 10.0f / 13.0f);
}

TEST(SegmentDisplay, StripComesFromTheStyleAndChildrenFromTheElement)
{
    SSEG sseg("<sseg style=\"s\" rect=\"0 0 60 30\" digits=\"2\" image=\"ignored\"><label id=\"unit\"/></sseg>",
              nullptr, "<styles><sseg name=\"s\" image=\"glyphs\"/></styles>");
    EXPECT_EQ(sseg.p->GetCell(0)->GetLook().asNames[OZAnimStyle::kDiffuse], L"glyphs");
    EXPECT_EQ(sseg.p->GetCell(1)->GetLook().asNames[OZAnimStyle::kDiffuse], L"glyphs");
    EXPECT_NE(sseg.context.GetControl<OZControl>("unit"), nullptr);
    // Two digit cells plus the label from the element: the cells are children of the display as
    // well.
    EXPECT_EQ(sseg.p->GetChildCount(), 3u);
}

}   // namespace
