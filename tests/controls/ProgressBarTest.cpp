// Progress bars: fired values, the stripe by orientation and margins, mirroring, the caption kept
// across a paragraph change, and captions set from a worker thread.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZProgressBar.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using GuiTest::Rect;
using GuiTest::Source;

namespace {

using BAR = GuiTest::BUILT<OZProgressBar>;

// Supplies the images for each bar in these tests. Only the background has margins, so a bar that
// names no background shows its stripe without an inset.
void Prepare(GuiTest::OZFakeWinGL& arg_rGL)
{
    auto& rServer = arg_rGL.GetServer();
    rServer.SetImageSize(L"pbg", 30, 100);
    rServer.SetImageSize(L"pstripe", 30, 100);
    rServer.SetImageSize(L"hstripe", 200, 10);
    OZAutoInterface<WINGL::ISurface> piBack = rServer.Query(L"pbg", 0, 0);
    piBack->SetMarginX(5);
    piBack->SetMarginY(5);
}

TEST(ProgressBar, FiredValuesAreClampedAndRepeatsDoNotRedraw)
{
    BAR bar("<progressBar rect=\"0 0 200 10\" stripe=\"hstripe\"/>", Prepare);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The rows run in order on one bar, each starting from the value the previous row left. After
    // 1.4 is stored as 1.0, firing 1.0 changes nothing and must not redraw; NaN arrives at 0 and
    // must leave it there, again without a redraw.
    const struct
    {
        float fFired;
        float fValue;
        bool bRedraw;
    } aCases[] = {{1.4f, 1.0f, true},  {1.0f, 1.0f, false},  {-1.0f, 0.0f, true},
                  {kNaN, 0.0f, false}, {0.25f, 0.25f, true}, {0.25f, 0.25f, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fFired);
        const uint32_t nBefore = bar.Invalidates();
        bar.p->Fire(c.fFired, 0);
        EXPECT_EQ(bar.p->GetValue(), c.fValue);
        EXPECT_EQ(bar.Invalidates() != nBefore, c.bRedraw);
    }
    // The last value, 0.25, covers 50 of the 200 pixels. The stripe image is also 200 wide, so
    // source and destination are the same size.
    const auto vDraws = bar.Paint();
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_EQ(Rect(vDraws[0].oQuad), (std::vector<int32_t>{0, 0, 50, 10}));
    EXPECT_EQ(Source(vDraws[0]), (std::vector<int32_t>{0, 0, 50, 10}));
    bar.p->Fire(0.0f, 0);
    EXPECT_TRUE(bar.Paint().empty());   // an empty bar draws no stripe
}

TEST(ProgressBar, StripeGeometry)
{
    // The destination is a share of the control's area inside the margins, while the source is the
    // same share of the whole 30 x 100 image. At 0.5 the third row has an inner width of 30 - 2 x
    // 5 = 20 and fills 10, but reads 15 image columns. The mirrored row starts at the inner right
    // edge, 10 + 30 - 5 = 35, and has a negative width.
    const struct
    {
        const char* pszElement;
        std::vector<int32_t> vnDestination;
        std::vector<int32_t> vnSource;
    } aCases[] = {
        // Vertical, margin 5: 45 pixels high, its bottom 5 pixels above the control's.
        {"<progressBar rect=\"10 20 30 100\" horz=\"false\" bkgnd=\"pbg\" stripe=\"pstripe\"/>",
         {15, 70, 20, 45},
         {0, 50, 30, 50}},
        // Without a background there is no inset.
        {"<progressBar rect=\"10 20 30 100\" horz=\"false\" stripe=\"pstripe\"/>", {10, 70, 30, 50}, {0, 50, 30, 50}},
        {"<progressBar rect=\"10 20 30 100\" bkgnd=\"pbg\" stripe=\"pstripe\"/>", {15, 25, 10, 90}, {0, 0, 15, 100}},
        // Mirrored: it fills from the right edge.
        {"<progressBar rect=\"10 20 30 100\" reflect=\"true\" bkgnd=\"pbg\" stripe=\"pstripe\"/>",
         {35, 25, -10, 90},
         {0, 0, 15, 100}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszElement);
        BAR bar(c.pszElement, Prepare);
        bar.p->Fire(0.5f, 0);
        const auto vDraws = bar.Paint();
        ASSERT_EQ(vDraws.size(), 1u);
        EXPECT_EQ(Rect(vDraws[0].oQuad), c.vnDestination);
        EXPECT_EQ(Source(vDraws[0]), c.vnSource);
    }
}

TEST(ProgressBar, CaptionIsRenderedAndKeptAcrossAParagraphChange)
{
    BAR bar("<progressBar rect=\"0 0 120 20\" stripe=\"hstripe\"/>", Prepare);
    bar.p->SetText(L"Export");
    auto vTexts = bar.Paint(0, "DrawText");
    ASSERT_EQ(vTexts.size(), 1u);
    EXPECT_EQ(vTexts[0].sSurface, L"Export");
    EXPECT_EQ(Rect(vTexts[0].oQuad), (std::vector<int32_t>{0, 0, 120, 20}));
    EXPECT_TRUE(bar.Paint(0, "DrawText").empty());   // rendered once

    // This style carries a colour but sets no text, so the caption must survive it. Once the style
    // has a text of its own, that text replaces the caption and has to be rendered again.
    OZParaStyle para;
    para._nColor = 0xFF112233;
    bar.p->SetPara(para);
    EXPECT_EQ(bar.p->GetCaption()._sText, L"Export");
    para._sText = L"Other";
    bar.p->SetPara(para);
    EXPECT_EQ(bar.p->GetText(), L"Other");
    vTexts = bar.Paint(0, "DrawText");
    ASSERT_EQ(vTexts.size(), 1u);
    EXPECT_EQ(vTexts[0].sSurface, L"Other");
}

TEST(ProgressBar, CaptionsAndValuesFromAWorkerThread)
{
    BAR bar("<progressBar rect=\"0 0 120 20\" stripe=\"hstripe\"/>", Prepare);
    // The last pass fires exactly 1.0, which ends the paint loop below. Since the value is fired
    // before the caption is set, that loop can end while the final caption is still to come.
    std::thread worker([&] {
        for (int i = 0; i <= 100; ++i)
        {
            bar.p->Fire(static_cast<float>(i) / 100.0f, 0);
            bar.p->SetText(std::to_wstring(i) + L" %");
        }
    });
    while (bar.p->GetValue() < 1.0f)   // the UI thread renders captions meanwhile
        bar.Paint();
    // Joining first guarantees that the last SetText has finished before the text is compared.
    // GetText must then return it without another paint, whereas GetCaption is checked only after
    // one.
    worker.join();
    EXPECT_EQ(bar.p->GetText(), L"100 %");
    bar.Paint();   // takes over the caption set last, if not yet done
    EXPECT_EQ(bar.p->GetCaption()._sText, L"100 %");
}

}   // namespace
