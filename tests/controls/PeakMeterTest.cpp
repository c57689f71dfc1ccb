// Peak meters: the decibel law, rise, fall and hold over the paint times handed in, the bar's
// geometry, the clip report, and the release time of 0.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZPeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using GuiTest::Rect;
using GuiTest::Source;

namespace {

// Counts the clip reports it gets.
class OZClipCounter : public IEventValue1<int>
{
public:
    using IEventValue1<int>::Fire;
    void Fire(int arg_nValue, uint64_t) override { vnValues.push_back(arg_nValue); }
    std::vector<int> vnValues;
};

// A vertical meter of 20 x 100 at (10, 20) over a 20 x 100 stripe; the background has margins 2, 3.
struct METER : public GuiTest::BUILT<OZPeakMeter>
{
    explicit METER(const std::string& arg_sKeys)
        : BUILT("<peakMeter rect=\"10 20 20 100\" " + arg_sKeys + "/>", [](GuiTest::OZFakeWinGL& arg_rGL) {
              auto& rServer = arg_rGL.GetServer();
              rServer.SetImageSize(L"stripe", 20, 100);
              rServer.SetImageSize(L"hstripe", 100, 20);
              rServer.SetImageSize(L"meterbg", 20, 100);
              OZAutoInterface<WINGL::ISurface> piBack = rServer.Query(L"meterbg", 0, 0);
              piBack->SetMarginX(2);
              piBack->SetMarginY(3);
          })
    {
    }
};

TEST(PeakMeter, LawTable)
{
    const float kMinus60 = 20.0f / -60.0f;
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float fLevel;
        float fK;
        float fPosition;
    } aCases[] = {
        {0.001f, kMinus60, 0.0f},  {0.0316f, kMinus60, 0.5f}, {1.0f, kMinus60, 1.0f},  {2.0f, kMinus60, 1.0f},
        {0.0001f, kMinus60, 0.0f}, {0.0f, kMinus60, 0.0f},    {-1.0f, kMinus60, 0.0f}, {kNaN, kMinus60, 0.0f},
        {0.5f, 0.0f, 1.0f},        {1e-9f, 0.0f, 1.0f},       {0.0f, 0.0f, 0.0f},      {2.0f, 0.0f, 1.0f},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.fLevel << " k " << c.fK);
        EXPECT_NEAR(OZPeakMeter::LevelToPosition(c.fLevel, c.fK), c.fPosition, 0.002f);
    }
}

TEST(PeakMeter, LevelsRiseAtOnceAndOnlyAboveFullScaleClip)
{
    METER meter("min_db=\"-60\" stripe=\"stripe\"");
    EXPECT_FLOAT_EQ(meter.p->GetK(), 20.0f / -60.0f);
    meter.p->SetLevel(0.0f);
    meter.p->SetLevel(-3.0f);
    EXPECT_EQ(meter.p->GetPosition(), 0.0f);
    meter.p->SetLevel(1.0f);
    EXPECT_EQ(meter.p->GetPosition(), 1.0f);
    EXPECT_EQ(meter.p->HasClip(), 0u);
    meter.p->Fire(2.0f, 0);   // the float face feeds the same way
    EXPECT_EQ(meter.p->GetPosition(), 1.0f);
    EXPECT_EQ(meter.p->HasClip(), 1u);
}

TEST(PeakMeter, BarAndTickGeometryInsideTheBackgroundMargins)
{
    METER meter("min_db=\"-60\" bkgnd=\"meterbg\" stripe=\"stripe\" peakTickThickness_px=\"4\" peakHoldTime_ms=\"0\"");
    meter.Paint(1000);
    meter.p->SetLevel(1.0f);
    auto vDraws = meter.Paint(1000);
    ASSERT_EQ(vDraws.size(), 2u);
    EXPECT_EQ(Rect(vDraws[0].oQuad), (std::vector<int32_t>{12, 23, 16, 94}));   // full bar
    EXPECT_EQ(Source(vDraws[0]), (std::vector<int32_t>{0, 0, 20, 100}));
    EXPECT_EQ(Rect(vDraws[1].oQuad), (std::vector<int32_t>{12, 23, 16, 4}));   // tick at the top
    EXPECT_EQ(Source(vDraws[1]), (std::vector<int32_t>{0, 0, 20, 4}));         // band 4 x 100 / 94 = 4 rows
    // 500 ms later both stand at 0.5: the bar's bottom half, the tick in the middle.
    meter.Paint(1500);
    vDraws = meter.Paint(1500);
    ASSERT_EQ(vDraws.size(), 2u);
    EXPECT_EQ(Rect(vDraws[0].oQuad), (std::vector<int32_t>{12, 70, 16, 47}));
    EXPECT_EQ(Source(vDraws[0]), (std::vector<int32_t>{0, 50, 20, 50}));
    EXPECT_EQ(Rect(vDraws[1].oQuad), (std::vector<int32_t>{12, 68, 16, 4}));   // 23 + trunc(90 x 0.5)
}

TEST(PeakMeter, ReflectedHorizontalMeterGrowsFromTheRightEdge)
{
    GuiTest::BUILT<OZPeakMeter> meter(
        "<peakMeter rect=\"10 20 100 20\" horz=\"true\" reflect=\"true\" "
        "stripe=\"hstripe\"/>",
        [](GuiTest::OZFakeWinGL& arg_rGL) { arg_rGL.GetServer().SetImageSize(L"hstripe", 100, 20); });
    meter.p->SetLevel(1.0f);
    const auto vDraws = meter.Paint(0);
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_EQ(Rect(vDraws[0].oQuad), (std::vector<int32_t>{110, 20, -100, 20}));
    EXPECT_EQ(Source(vDraws[0]), (std::vector<int32_t>{0, 0, 100, 20}));
}

TEST(PeakMeter, FallAndHoldFollowThePaintTimes)
{
    METER meter("min_db=\"-60\" stripe=\"stripe\" peakTickThickness_px=\"2\" peakHoldTime_ms=\"500\"");
    meter.Paint(10000);
    meter.p->SetLevel(1.0f);
    uint32_t nTime = 10000;
    for (; nTime < 10490; nTime += 10)
        meter.Paint(nTime);
    EXPECT_FLOAT_EQ(meter.p->GetPeak(), 1.0f);   // held
    EXPECT_NEAR(meter.p->GetPosition(), 0.52f, 0.011f);
    for (; nTime <= 11000; nTime += 10)
        meter.Paint(nTime);
    EXPECT_LT(meter.p->GetPosition(), 1e-4f);         // a full bar is empty after one second
    EXPECT_NEAR(meter.p->GetPeak(), 0.49f, 0.011f);   // the tick falls only after its hold
    for (; nTime <= 11510; nTime += 10)
        meter.Paint(nTime);
    EXPECT_LE(meter.p->GetPeak(), 0.0f);
    // Idle: nothing is drawn and the meter stops asking for frames.
    const uint32_t nInvalidates = meter.Invalidates();
    EXPECT_TRUE(meter.Paint(nTime).empty());
    EXPECT_EQ(meter.Invalidates(), nInvalidates);
}

TEST(PeakMeter, FirstPaintShowsTheLevelsAsSetWhateverTheClock)
{
    for (const uint32_t nTime : {0u, 1000u, 4000000000u})
    {
        METER meter("min_db=\"-60\" stripe=\"stripe\" peakHoldTime_ms=\"0\"");
        meter.p->SetLevel(1.0f);
        meter.Paint(nTime);
        EXPECT_FLOAT_EQ(meter.p->GetPosition(), 1.0f) << nTime;
        EXPECT_FLOAT_EQ(meter.p->GetPeak(), 1.0f) << nTime;
        meter.Paint(nTime + 500);   // from then on it falls with the paint times
        EXPECT_NEAR(meter.p->GetPosition(), 0.5f, 0.011f) << nTime;
    }
}

TEST(PeakMeter, ClipIsReportedOnceAndOnlyWithAStripe)
{
    for (const bool bStripe : {true, false})
    {
        SCOPED_TRACE(bStripe ? "stripe" : "no stripe");
        METER meter(bStripe ? "min_db=\"-60\" stripe=\"stripe\"" : "min_db=\"-60\" bkgnd=\"meterbg\"");
        OZAutoInterface<OZClipCounter> piClip(new OZClipCounter());
        piClip->Release();
        meter.p->SetClipIndicator(piClip.PObject());
        meter.p->SetLevel(3.0f);
        meter.p->SetLevel(2.0f);
        meter.Paint(100);
        meter.Paint(200);
        EXPECT_EQ(piClip->vnValues, bStripe ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(meter.p->HasClip(), bStripe ? 0u : 1u);
    }
}

TEST(PeakMeter, ReleaseTimeZeroEmptiesAtTheNextPaint)
{
    METER meter("min_db=\"-60\" stripe=\"stripe\" releaseTime_ms=\"0\" peakTickThickness_px=\"2\"");
    meter.p->SetLevel(1.0f);
    // Two paints in the same millisecond: no division, no freeze.
    EXPECT_EQ(meter.Paint(50).size(), 2u);
    EXPECT_EQ(meter.p->GetPosition(), 0.0f);
    EXPECT_EQ(meter.p->GetPeak(), 0.0f);
    EXPECT_TRUE(meter.Paint(50).empty());
    meter.p->SetLevel(0.5f);   // and it still rises
    EXPECT_GT(meter.p->GetPosition(), 0.0f);
}

}   // namespace
