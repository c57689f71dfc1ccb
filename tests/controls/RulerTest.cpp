// Rulers: tick positions and labels with and without a law, sides by symmetry, tick length, and a
// span shorter than the interval.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZRuler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RULER = GuiTest::BUILT<OZRuler>;

// What one paint drew, split by kind. The first three vectors run in step, one entry for each
// line, and the last two, one entry for each label. The two groups can differ in length, as a
// ruler with ticks on both sides draws two lines for a tick.
struct TICKS
{
    std::vector<float> vfAt;           // position along the ruler of each line's first point
    std::vector<float> vfFrom, vfTo;   // across: where each line starts and ends
    std::vector<std::wstring> vsLabels;
    std::vector<int32_t> vnCells;   // label cells' start along the ruler
};

// Paints one frame and sorts its calls. Paint clears the recorded calls first, so a ruler that has
// nothing new to render gives empty vectors, which the law test relies on.
TICKS Render(RULER& arg_rRuler)
{
    arg_rRuler.Paint();   // renders when the content changed
    TICKS ticks;
    const bool bHorizontal = arg_rRuler.p->IsHorizontal() != 0;
    for (const auto& rCall : arg_rRuler.ui.piWinGL->vCalls)
    {
        if (rCall.sOp == "DrawLines")
        {
            // afPoints holds x and y of the first point, then x and y of the second. Along the
            // ruler is x when it is horizontal and y when it is vertical, and the across values
            // swap accordingly.
            ticks.vfAt.push_back(bHorizontal ? rCall.afPoints[0] : rCall.afPoints[1]);
            ticks.vfFrom.push_back(bHorizontal ? rCall.afPoints[1] : rCall.afPoints[0]);
            ticks.vfTo.push_back(bHorizontal ? rCall.afPoints[3] : rCall.afPoints[2]);
        }
        else if (rCall.sOp == "DrawText")
        {
            ticks.vsLabels.push_back(rCall.sSurface);
            ticks.vnCells.push_back(bHorizontal ? rCall.oQuad.topLeft.x : rCall.oQuad.topLeft.y);
        }
    }
    return ticks;
}

// Turns a position from 0 to 1 into a text that the ruler's own numbers could not give, so a label
// shows at once whether the law was asked: 0.5 becomes "500Hz".
class OZHertzLaw : public OZRuler::ILaw
{
public:
    OZStrW ToText(float arg_fPosition) override
    {
        return std::to_wstring(static_cast<int>(arg_fPosition * 1000)) + L"Hz";
    }
};

TEST(Ruler, TicksAndLabelsOfAVerticalRuler)
{
    // Without a range the seven ticks stand for sixths of 0 to 1, shown without decimals: 0.17 and
    // 0.33 read "0", while 0.5 and above read "1". With 0 to 100 the same ticks read 17, 33, 50
    // and so on.
    const struct
    {
        const char* pszKeys;
        std::vector<std::wstring> vsLabels;
    } aCases[] = {
        {"", {L"0", L"0", L"0", L"1", L"1", L"1", L"1"}},
        {"min=\"0\" max=\"100\"", {L"0", L"17", L"33", L"50", L"67", L"83", L"100"}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszKeys);
        RULER ruler(std::string("<ruler rect=\"0 0 40 100\" symmetry=\"l\" tickLength_01=\"0.5\" ") + c.pszKeys + "/>");
        const TICKS ticks = Render(ruler);
        ASSERT_EQ(ticks.vfAt.size(), 7u);
        for (size_t i = 0; i < 7; ++i)
        {
            // Seven ticks leave six equal gaps of 16.67 pixels, with the first tick at 0 and the
            // last at 100.
            EXPECT_NEAR(ticks.vfAt[i], 100.0f * static_cast<float>(i) / 6.0f, 1e-3f);
            EXPECT_EQ(ticks.vfFrom[i], 0.0f);
            // The end point is the last pixel covered, so 20 pixels from 0 end at 19.
            EXPECT_EQ(ticks.vfTo[i], 19.0f);   // 20 pixels: half of 40
        }
        EXPECT_EQ(ticks.vsLabels, c.vsLabels);
        // The end labels' cells are kept inside the ruler.
        EXPECT_EQ(ticks.vnCells, (std::vector<int32_t>{0, 9, 26, 43, 59, 76, 85}));
    }
}

TEST(Ruler, SidesBySymmetry)
{
    // A quarter of the 40 pixels across makes a tick 10 long, so one on the right or bottom side
    // starts at 30. The keys "l", "r", "t" and "b" name the sides, and two letters ask for both.
    const struct
    {
        const char* pszElement;
        std::vector<float> vfFrom;   // of the first tick's lines
    } aCases[] = {
        {"<ruler rect=\"0 0 40 100\" symmetry=\"l\" tickLength_01=\"0.25\"/>", {0.0f}},
        {"<ruler rect=\"0 0 40 100\" symmetry=\"r\" tickLength_01=\"0.25\"/>", {30.0f}},
        {"<ruler rect=\"0 0 40 100\" symmetry=\"lr\" tickLength_01=\"0.25\"/>", {0.0f, 30.0f}},
        {"<ruler rect=\"0 0 40 100\" tickLength_01=\"0.25\"/>", {0.0f, 30.0f}},   // both by default
        {"<ruler rect=\"0 0 100 40\" horz=\"true\" symmetry=\"tb\" tickLength_01=\"0.25\"/>", {0.0f, 30.0f}},
        {"<ruler rect=\"0 0 100 40\" horz=\"true\" symmetry=\"t\" tickLength_01=\"0.25\"/>", {0.0f}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszElement);
        RULER ruler(c.pszElement);
        const TICKS ticks = Render(ruler);
        // Both sides double the number of lines. The lines of one tick follow each other, so the
        // first one or two entries belong to the first tick.
        ASSERT_EQ(ticks.vfAt.size(), 7u * c.vfFrom.size());
        EXPECT_EQ(
            std::vector<float>(ticks.vfFrom.begin(), ticks.vfFrom.begin() + static_cast<ptrdiff_t>(c.vfFrom.size())),
            c.vfFrom);
    }
}

TEST(Ruler, SpanShorterThanTheIntervalShowsTheFirstTickOnly)
{
    // Both rulers leave a span of 10 pixels: the first by its height, the second because begin_px
    // and end_px are taken off the two ends, 100 - 50 - 40.
    for (const char* pszElement : {"<ruler rect=\"0 0 40 10\" symmetry=\"l\"/>",
                                   "<ruler rect=\"0 0 40 100\" symmetry=\"l\" begin_px=\"50\" end_px=\"40\"/>"})
    {
        SCOPED_TRACE(pszElement);
        RULER ruler(pszElement);
        const TICKS ticks = Render(ruler);
        ASSERT_EQ(ticks.vfAt.size(), 1u);
        // The single tick stands where the span begins. The height tells the two cases apart: 0
        // for the short ruler, 50 for the one with margins.
        EXPECT_EQ(ticks.vfAt[0], static_cast<float>(ruler.p->GetBounds()->height == 10 ? 0 : 50));
        EXPECT_EQ(ticks.vsLabels, std::vector<std::wstring>{L"0"});
    }
    // None of these draws a tick: an interval of zero or less, margins that use up the whole
    // length (60 + 40 of 100), or a tick without length. A span of zero thus differs from a short
    // one, which still shows its first tick.
    for (const char* pszElement :
         {"<ruler rect=\"0 0 40 100\" tickInterval_px=\"0\"/>", "<ruler rect=\"0 0 40 100\" tickInterval_px=\"-15\"/>",
          "<ruler rect=\"0 0 40 100\" begin_px=\"60\" end_px=\"40\"/>",
          "<ruler rect=\"0 0 40 100\" tickLength_01=\"0\"/>"})
    {
        SCOPED_TRACE(pszElement);
        RULER ruler(pszElement);
        EXPECT_TRUE(Render(ruler).vfAt.empty());
    }
}

// The labels stand inside the ruler and beside the ticks, never across them (a filter's frequency
// ruler read "0 0 1 1" with its ticks striking the figures and its end labels cut in half); an end
// label pushed inside holds its text at that end.
TEST(Ruler, LabelsStayInsideTheRulerAndClearOfTheTicks)
{
    // The band is what the ticks leave across the ruler. For the first case 0.25 of 16 pixels is
    // 4, so the labels get 4 to 16; ticks on both sides of a 40-pixel ruler take 10 each and leave
    // 10 to 30.
    const struct
    {
        const char* pszElement;
        int32_t nFreeFrom, nFreeTo;   // across: the band left to the labels
    } aCases[] = {
        {"<ruler rect=\"46 42 136 16\" horz=\"true\" symmetry=\"t\" tickLength_01=\"0.25\" tickInterval_px=\"35\" "
         "begin_px=\"15\" end_px=\"15\"/>",
         4, 16},
        {"<ruler rect=\"0 0 100 40\" horz=\"true\" symmetry=\"tb\" tickLength_01=\"0.25\"/>", 10, 30},
        {"<ruler rect=\"0 0 40 100\" symmetry=\"l\" tickLength_01=\"0.5\"/>", 20, 40},
        {"<ruler rect=\"0 0 40 100\" symmetry=\"r\" tickLength_01=\"0.25\"/>", 0, 30},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszElement);
        RULER ruler(c.pszElement);
        const bool bHorizontal = ruler.p->IsHorizontal() != 0;
        const int32_t nAlong = bHorizontal ? ruler.p->GetBounds()->width : ruler.p->GetBounds()->height;
        size_t nLabels = 0;
        // The first label's format is kept apart and each later label overwrites the other
        // variable, so after the loop that one holds the format of the last label.
        uint32_t nFirstFormat = 0, nLastFormat = 0;
        ruler.Paint();   // renders the new content
        for (const auto& rCall : ruler.ui.piWinGL->vCalls)
        {
            if (rCall.sOp != "DrawText")
                continue;
            const auto& q = rCall.oQuad;
            const int32_t nAt = bHorizontal ? q.topLeft.x : q.topLeft.y;
            const int32_t nSize = bHorizontal ? q.width : q.height;
            const int32_t nFrom = bHorizontal ? q.topLeft.y : q.topLeft.x;
            const int32_t nBreadth = bHorizontal ? q.height : q.width;
            EXPECT_GE(nAt, 0) << nLabels;
            EXPECT_LE(nAt + nSize, nAlong) << nLabels;
            EXPECT_EQ(nFrom, c.nFreeFrom) << nLabels;
            EXPECT_EQ(nFrom + nBreadth, c.nFreeTo) << nLabels;
            (nLabels == 0 ? nFirstFormat : nLastFormat) = static_cast<uint32_t>(rCall.anValues[1]);
            ++nLabels;
        }
        // With a single label nLastFormat would still be 0 and the checks below would compare
        // nothing real.
        ASSERT_GE(nLabels, 2u);
        if (bHorizontal)
        {
            // DT_LEFT and DT_TOP are 0 and cannot be tested as bits, so the first label is checked
            // by the absence of the centre and far-side flags.
            EXPECT_EQ(nFirstFormat & (DT_CENTER | DT_RIGHT), static_cast<uint32_t>(DT_LEFT));
            EXPECT_EQ(nLastFormat & (DT_CENTER | DT_RIGHT), static_cast<uint32_t>(DT_RIGHT));
        }
        else
        {
            EXPECT_EQ(nFirstFormat & (DT_VCENTER | DT_BOTTOM), static_cast<uint32_t>(DT_TOP));
            EXPECT_EQ(nLastFormat & (DT_VCENTER | DT_BOTTOM), static_cast<uint32_t>(DT_BOTTOM));
        }
    }
}

TEST(Ruler, LawLabelsTheTicksAndRendersAgain)
{
    // An interval of 50 on 100 pixels gives ticks at positions 0, 0.5 and 1, which read "0", "1"
    // and "1" until a law is set.
    RULER ruler("<ruler rect=\"0 0 100 30\" horz=\"true\" tickInterval_px=\"50\" symmetry=\"b\"/>");
    EXPECT_EQ(Render(ruler).vsLabels, (std::vector<std::wstring>{L"0", L"1", L"1"}));
    OZHertzLaw law;
    ruler.p->SetLaw(&law);
    const TICKS ticks = Render(ruler);
    EXPECT_EQ(ticks.vsLabels, (std::vector<std::wstring>{L"0Hz", L"500Hz", L"1000Hz"}));
    // The cells are 50 wide here: the middle one is centred on its tick at 50 and starts at 25,
    // and the last is moved in from 75 to 50.
    EXPECT_EQ(ticks.vnCells, (std::vector<int32_t>{0, 25, 50}));
    EXPECT_TRUE(Render(ruler).vsLabels.empty());   // nothing changed: no render
    // The law is a local declared after the ruler and is destroyed before it, so it is taken back
    // while both still exist.
    ruler.p->SetLaw(nullptr);
}

}   // namespace
