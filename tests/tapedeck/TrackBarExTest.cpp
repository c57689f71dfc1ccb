// The position bar with its loop limits: clamping, the order of its events, the shutters' places
// and their drags.
#include "TapeDeckTestSupport.h"

#include "core/objects/OZMethod.h"

using namespace TapeDeckTest;

namespace {

// Records what the bar tells, in order.
class OZRecorder : public OZInterface
{
public:
    void OnValue(float arg_fValue) { vsEvents.push_back("value " + std::to_string(arg_fValue)); }
    void OnLimit1(float arg_fValue) { vsEvents.push_back("limit1 " + std::to_string(arg_fValue)); }
    void OnLimit2(float arg_fValue) { vsEvents.push_back("limit2 " + std::to_string(arg_fValue)); }
    std::vector<std::string> vsEvents;
};

struct TrackBarEx : public OZFixture
{
    // A bar W wide with shutters lw wide, read from a skin element as the deck reads it.
    OZTapeDeck::OZTrackBarEx* MakeBar(int32_t arg_nWidth, int32_t arg_nLw)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        const std::string sXml = "<trackex id=\"pos\" style=\"device\" rect=\"0 0 " + std::to_string(arg_nWidth) +
                                 " 18\" limitssize=\"" + std::to_string(arg_nLw) +
                                 " 18\" limitsbkgnddef1=\"tape_shutter\"/>";
        EXPECT_TRUE(doc.Parse(sXml));
        auto* pBar = new OZTapeDeck::OZTrackBarEx(harness.Parent());
        pBar->Release();   // the parent holds it
        pBar->ReadSkin(doc.GetRoot(), nullptr);
        OZMethodValue1<OZRecorder, float>::Connect(pBar->_evValue, &recorder, &OZRecorder::OnValue);
        OZMethodValue1<OZRecorder, float>::Connect(pBar->_evLimit1, &recorder, &OZRecorder::OnLimit1);
        OZMethodValue1<OZRecorder, float>::Connect(pBar->_evLimit2, &recorder, &OZRecorder::OnLimit2);
        return pBar;
    }

    OZRecorder recorder;
};

}   // namespace

TEST_F(TrackBarEx, LimitsStayInOrderAndFireOnlyWhenTheyChange)
{
    OZTapeDeck::OZTrackBarEx* pBar = MakeBar(200, 10);
    EXPECT_FLOAT_EQ(pBar->GetLimit1(), 0.0f);
    EXPECT_FLOAT_EQ(pBar->GetLimit2(), 1.0f);
    pBar->SetValue(0.4f, 1);

    // (limit, value) -> the limits and value after it, and what was heard.
    pBar->SetLimit2(0.5f);
    pBar->SetLimit1(0.8f);   // stops at limit 2; the value follows first
    EXPECT_FLOAT_EQ(pBar->GetLimit1(), 0.5f);
    EXPECT_FLOAT_EQ(pBar->GetValue(), 0.5f);
    const std::vector<std::string> vsExpected = {"limit2 0.500000", "value 0.500000", "limit1 0.500000"};
    EXPECT_EQ(recorder.vsEvents, vsExpected);

    recorder.vsEvents.clear();
    pBar->SetLimit2(0.2f);   // stops at limit 1, which is where it is: nothing changes
    pBar->SetLimit1(0.5f);
    EXPECT_FLOAT_EQ(pBar->GetLimit2(), 0.5f);
    EXPECT_TRUE(recorder.vsEvents.empty());

    pBar->SetLimit1(std::nanf(""));
    EXPECT_FLOAT_EQ(pBar->GetLimit1(), 0.0f);
    pBar->SetLimit2(1.0f);
    pBar->SetValue(2.0f, 0);
    EXPECT_FLOAT_EQ(pBar->GetValue(), 1.0f);
}

TEST_F(TrackBarEx, ShuttersSitAtTheLimitsAndFollowHalfTheDrag)
{
    OZTapeDeck::OZTrackBarEx* pBar = MakeBar(200, 10);
    pBar->SetLimit1(0.25f);
    pBar->SetLimit2(0.75f);
    const OZRect rc1 = *pBar->GetLimitHandle1()->GetBounds();
    const OZRect rc2 = *pBar->GetLimitHandle2()->GetBounds();
    EXPECT_EQ(rc1.left, 0);
    EXPECT_EQ(rc1.width, 55);
    EXPECT_EQ(rc2.left, 145);
    EXPECT_EQ(rc2.width, 55);
    EXPECT_EQ(rc1.height, 18);

    // Drags (offset in pixels since the press) -> the limit.
    struct CASE
    {
        uint32_t bFirst;
        int32_t nOffset;
        float fLimit;
    };
    // Shutter 1 starts 55 wide: +30 px of drag moves its edge 15 px.
    const CASE aCases1[] = {{1, 0, 0.25f}, {0, 30, 60.0f / 180.0f}, {0, 1000, 0.75f}, {0, -1000, 0.0f}};
    for (const CASE& rCase : aCases1)
    {
        pBar->_OnLimit1Drag(OZSize(rCase.nOffset, 0), rCase.bFirst);
        EXPECT_NEAR(pBar->GetLimit1(), rCase.fLimit, 1e-6f) << rCase.nOffset;
    }
    pBar->SetLimit1(0.0f);
    // Shutter 2 starts 55 wide; dragging left widens it.
    const CASE aCases2[] = {{1, 0, 0.75f}, {0, -30, 0.75f - 15.0f / 180.0f}, {0, 1000, 1.0f}, {0, -1000, 0.0f}};
    for (const CASE& rCase : aCases2)
    {
        pBar->_OnLimit2Drag(OZSize(rCase.nOffset, 0), rCase.bFirst);
        EXPECT_NEAR(pBar->GetLimit2(), rCase.fLimit, 1e-6f) << rCase.nOffset;
    }
    // The shutter of a limit at 1 keeps its smallest width at the right edge.
    pBar->SetLimit2(1.0f);
    EXPECT_EQ(pBar->GetLimitHandle2()->GetBounds()->width, 10);
    EXPECT_EQ(pBar->GetLimitHandle2()->GetBounds()->left, 190);
}

TEST_F(TrackBarEx, ABarNoWiderThanItsShuttersIgnoresTheirDrags)
{
    OZTapeDeck::OZTrackBarEx* pBar = MakeBar(20, 10);
    pBar->_OnLimit1Drag(OZSize(0, 0), 1);
    pBar->_OnLimit1Drag(OZSize(40, 0), 0);
    pBar->_OnLimit2Drag(OZSize(0, 0), 1);
    pBar->_OnLimit2Drag(OZSize(-40, 0), 0);
    EXPECT_FLOAT_EQ(pBar->GetLimit1(), 0.0f);
    EXPECT_FLOAT_EQ(pBar->GetLimit2(), 1.0f);
    EXPECT_TRUE(recorder.vsEvents.empty());
}
