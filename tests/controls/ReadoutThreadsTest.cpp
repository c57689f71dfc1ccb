// Levels, numbers, positions and values set from a second thread while the UI thread paints: no
// crash, and nothing on the setting thread allocates.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZDisplay.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The controls share one panel so that a single round of the feeding thread reaches each of them
// while one paint walks over them all. The ids are how the test finds them again in the context.
const char* const kPanel = R"(<peakMeter id="meter" rect="0 0 20 100" min_db="-60" stripe="stripe" bkgnd="meterbg"
    peakTickThickness_px="2" peakHoldTime_ms="50" releaseTime_ms="300"/>
  <sseg id="time" rect="30 0 120 30" digits="6" sign="-" leadingZero="false"/>
  <track id="position" rect="30 40 200 20" value="0"/>
  <progressBar id="usage" rect="30 70 200 10" stripe="stripe"/>
  <display id="scope" rect="30 90 200 60"/>)";

TEST(ReadoutThreads, AudioThreadFeedsWhileTheUIThreadPaints)
{
    // The image sizes go in through the prepare callback because it runs before the controls are
    // created from the XML.
    GuiTest::BUILT<OZControl> panel(kPanel, [](GuiTest::OZFakeWinGL& arg_rGL) {
        arg_rGL.GetServer().SetImageSize(L"stripe", 20, 100);
        arg_rGL.GetServer().SetImageSize(L"meterbg", 20, 100);
    });
    auto* pMeter = panel.context.GetControl<OZPeakMeter>("meter");
    auto* pTime = panel.context.GetControl<OZSSEG>("time");
    auto* pPosition = panel.context.GetControl<OZTrackBar>("position");
    auto* pUsage = panel.context.GetControl<OZProgressBar>("usage");
    auto* pScope = panel.context.GetControl<OZDisplay>("scope");
    ASSERT_TRUE(pMeter && pTime && pPosition && pUsage && pScope);
    pScope->SetHistoryTarget(4, 0);

    std::atomic<bool> bStop{false};
    std::atomic<uint64_t> nAllocations{0}, nRounds{0};
    std::thread audio([&] {
        std::vector<float> vfBlock(64, 0.5f);   // made before counting starts
        OZTest::OZAllocationCounter counter;
        for (int32_t i = 0; !bStop.load(); ++i)
        {
            // f climbs from 0 to 0.999 and starts over, so the level set below reaches about 1.199
            // and also covers values above 1.
            const float f = static_cast<float>(i % 1000) / 1000.0f;
            pMeter->SetLevel(f * 1.2f);
            pTime->SetNumber(i % 2 ? -i : i);
            if (i % 97 == 0)
                pTime->Clear();
            pPosition->SetValue(f, i % 2);
            pUsage->Fire(f, 0);
            vfBlock[0] = f;
            // Every 500th round, the first included, hands over half a block, so the scope also
            // meets a change of block length while it is painted.
            pScope->PushBlock(vfBlock.data(), i % 500 == 0 ? 32 : vfBlock.size(), 0);
            nRounds.fetch_add(1);
        }
        counter.Disarm();
        nAllocations = counter.Total();
    });
    while (nRounds.load() == 0)   // the paints overlap the feeding
        std::this_thread::yield();
    for (uint32_t nPaint = 0; nPaint < 10000; ++nPaint)
        panel.Paint(nPaint);
    // After the join no other thread touches the controls, so the last paint and the comparisons
    // below work on settled values.
    bStop = true;
    audio.join();
    EXPECT_GT(nRounds.load(), 0u);
    EXPECT_EQ(nAllocations.load(), 0u);
    // The UI thread has the last word: what was set last shows after one more paint.
    panel.Paint(10000);
    // The strip has 14 glyphs, numbered 0 to 13, and a cell holds its glyph as a fraction of the
    // last one: glyph 4 gives 4/13, glyph 13 gives 1.
    EXPECT_EQ(pTime->GetCell(5)->GetValue(), static_cast<float>(pTime->GetGlyph(5)) / 13.0f);
    const OZRect rcHandle = *pPosition->GetHandle()->GetBounds();
    // Placing the handle again must change nothing, which shows that the paint had already put it
    // where the last value belongs.
    pPosition->PlaceHandle();
    EXPECT_EQ(*pPosition->GetHandle()->GetBounds(), rcHandle);
}

}   // namespace
