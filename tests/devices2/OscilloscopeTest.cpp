// The oscilloscope: the wheels' laws on the display (the left wheels drive display channel 0), the
// sync switch coupling the pairs, a single block driving the left side only, power off, the undoable
// expansion, the state with its colour and expanded flag, a long block and an audio thread that
// allocates nothing.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZDisplay.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZWheel.h"
#include "gui/OZColor.h"
#include "core/undo/OZActions.h"

#include "devices/DevicesTestSupport.h"
#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace DevicesTest;

class Oscilloscope : public OZFixture
{
protected:
    OZAutoInterface<OZOscilloscope> MakeScope(const std::string& arg_sAttributes = std::string())
    {
        const StatePtr piState = StateOf("<device type=\"oscilloscope\" " + arg_sAttributes + "/>");
        return DevicesTest::Make<OZOscilloscope>(harness, *piState);
    }
};

OZWheel* Wheel(OZDevice& arg_rDevice, const char* arg_pszName)
{
    return arg_rDevice.GetControl<OZWheel>(arg_pszName);
}

}   // namespace

TEST_F(Oscilloscope, TheWheelsSetTheDisplayLeftOnChannelZero)
{
    auto piScope = MakeScope("scalex_l=\"0.5\" scalex_r=\"1\"");
    ASSERT_TRUE(piScope);
    OZDisplay* pDisplay = piScope->GetDisplay();
    ASSERT_NE(pDisplay, nullptr);
    const uint32_t nMax = pDisplay->GetMaxBlocks();
    ASSERT_EQ(nMax, 8u);   // the default skin's scope
    const float fMaxScale = pDisplay->GetScale(0) / 0.5f;
    EXPECT_GT(fMaxScale, 0.0f);
    // The block counts' law (the display takes them over at its next rebuild); the default heights.
    EXPECT_EQ(OZOscilloscope::BlocksOf(0.5f, 8), 4u);
    EXPECT_EQ(OZOscilloscope::BlocksOf(0.0f, 8), 1u);
    EXPECT_EQ(OZOscilloscope::BlocksOf(1.0f, 8), 8u);
    EXPECT_EQ(OZOscilloscope::BlocksOf(1.0f, 1), 1u);
    EXPECT_FLOAT_EQ(pDisplay->GetOffset(0), 0.25f);
    EXPECT_FLOAT_EQ(pDisplay->GetOffset(1), 0.75f);

    // The left scale wheel moves channel 0 only.
    Wheel(*piScope, "scaley_l")->SetValue(0.2f, 0);
    EXPECT_FLOAT_EQ(pDisplay->GetScale(0), 0.2f * fMaxScale);
    EXPECT_FLOAT_EQ(pDisplay->GetScale(1), 0.5f * fMaxScale);
    Wheel(*piScope, "offsety_r")->SetValue(0.4f, 0);
    EXPECT_FLOAT_EQ(pDisplay->GetOffset(1), 0.6f);
    EXPECT_FLOAT_EQ(pDisplay->GetOffset(0), 0.25f);
}

TEST_F(Oscilloscope, SyncCouplesTheWheelsOfAKind)
{
    auto piScope = MakeScope();
    ASSERT_TRUE(piScope);
    OZDisplay* pDisplay = piScope->GetDisplay();
    const float fMaxScale = pDisplay->GetScale(0) / 0.5f;
    piScope->GetControl<OZButtonSwitch>("btn_sync")->SetValue(1);
    // Switching sync on changes nothing by itself.
    EXPECT_FLOAT_EQ(Wheel(*piScope, "scaley_l")->GetValue(), 0.5f);
    Wheel(*piScope, "scaley_r")->SetValue(0.7f, 0);
    EXPECT_FLOAT_EQ(Wheel(*piScope, "scaley_l")->GetValue(), 0.7f);
    EXPECT_FLOAT_EQ(pDisplay->GetScale(0), 0.7f * fMaxScale);
    EXPECT_FLOAT_EQ(pDisplay->GetScale(1), 0.7f * fMaxScale);
    Wheel(*piScope, "offsety_l")->SetValue(0.1f, 0);
    EXPECT_FLOAT_EQ(Wheel(*piScope, "offsety_r")->GetValue(), 0.1f);
    EXPECT_FLOAT_EQ(pDisplay->GetOffset(0), 0.9f);
    EXPECT_FLOAT_EQ(pDisplay->GetOffset(1), 0.9f);

    piScope->GetControl<OZButtonSwitch>("btn_sync")->SetValue(0);
    Wheel(*piScope, "scaley_r")->SetValue(0.3f, 0);
    EXPECT_FLOAT_EQ(Wheel(*piScope, "scaley_l")->GetValue(), 0.7f);
    EXPECT_FLOAT_EQ(pDisplay->GetScale(0), 0.7f * fMaxScale);
    EXPECT_FLOAT_EQ(pDisplay->GetScale(1), 0.3f * fMaxScale);
}

TEST_F(Oscilloscope, BlocksReachTheDisplayAndTheMetersUnlessPowerIsOff)
{
    auto piScope = MakeScope();
    ASSERT_TRUE(piScope);
    // One block: the left side only.
    WINAL::OZAudioBlocks vOne = DeviceTest::Blocks(1, 64, 0.5f);
    piScope->Process(vOne, DeviceTest::Time(64));
    EXPECT_GT(piScope->GetMeterL()->GetPosition(), 0.0f);
    EXPECT_EQ(piScope->GetMeterR()->GetPosition(), 0.0f);
    EXPECT_EQ(vOne[0].Samples()[0], 0.5f);

    // Power off: nothing moves.
    auto piQuiet = MakeScope();
    piQuiet->GetControl<OZButtonSwitch>("power")->SetValue(0);
    WINAL::OZAudioBlocks vPair = DeviceTest::Pair(64, 0.5f, 0.25f);
    piQuiet->Process(vPair, DeviceTest::Time(64));
    EXPECT_EQ(piQuiet->GetMeterL()->GetPosition(), 0.0f);
    EXPECT_EQ(piQuiet->GetMeterR()->GetPosition(), 0.0f);

    // 20,000 frames at once reach both meters with the last, loudest sample.
    WINAL::OZAudioBlocks vLong = DeviceTest::Pair(20000, 0.1f, 0.1f);
    vLong[1].Samples()[19999] = 0.9f;
    piScope->Process(vLong, DeviceTest::Time(20000));
    EXPECT_GT(piScope->GetMeterR()->GetPosition(), piScope->GetMeterL()->GetPosition());
}

TEST_F(Oscilloscope, ExpandIsUndoableAndTheStateKeepsColourAndExpansion)
{
    auto piScope = MakeScope("scaley_r=\"0.7\" btn_sync=\"true\"");
    ASSERT_TRUE(piScope);
    auto* pExpansion = piScope->GetControl<OZGroup>("expansion");
    ASSERT_NE(pExpansion, nullptr);
    piScope->Expand();
    EXPECT_EQ(pExpansion->IsVisible(), 1u);
    EXPECT_EQ(piScope->GetDeviceState().GetExpanded(), 1u);
    piScope->Expand();
    EXPECT_EQ(pExpansion->IsVisible(), 0u);
    Actions::Undo();   // one step: open again
    EXPECT_EQ(pExpansion->IsVisible(), 1u);

    piScope->OnColor(OZColor(0.2f, 0.4f, 0.6f, 1.0f), 0);
    const ATTRIBUTES vSaved = Saved(*piScope);
    ASSERT_EQ(vSaved.size(), 11u);
    const ATTRIBUTES vFront(vSaved.begin(), vSaved.begin() + 10);
    EXPECT_EQ(vFront, (ATTRIBUTES{{"type", "oscilloscope"},
                                  {"power", "true"},
                                  {"btn_sync", "true"},
                                  {"scalex_l", "0.000000"},
                                  {"scaley_l", "0.500000"},
                                  {"offsety_l", "0.750000"},
                                  {"scalex_r", "0.000000"},
                                  {"scaley_r", "0.700000"},
                                  {"offsety_r", "0.250000"},
                                  {"expanded", "true"}}));
    EXPECT_EQ(vSaved[10].first, "color");

    // Read back: the same attributes, opened again by the factory.
    OZXmlElement rack = OZXmlElement::Create("rack");
    piScope->SaveXml(rack);
    const StatePtr piRead(IDevice::CreateState(rack.FirstChild()));
    ASSERT_TRUE(piRead);
    auto piTwin = DevicesTest::Make<OZOscilloscope>(harness, *piRead);
    ASSERT_TRUE(piTwin);
    EXPECT_EQ(Saved(*piTwin), vSaved);
    EXPECT_EQ(piTwin->GetControl<OZGroup>("expansion")->IsVisible(), 1u);
    EXPECT_FLOAT_EQ(piTwin->GetDisplay()->GetScale(1), piScope->GetDisplay()->GetScale(1));
}

TEST_F(Oscilloscope, ProcessAllocatesNothingOnTheAudioThread)
{
    auto piScope = MakeScope();
    ASSERT_TRUE(piScope);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(512, 1.5f, -0.5f);
    // The display takes the block length first (it re-shapes its history on the UI thread).
    piScope->Process(vBlocks, DeviceTest::Time(512));
    uint64_t nAllocations = 1;
    std::string sWhat;
    std::thread audio([&] {
        OZTest::OZAllocationCounter counter;
        for (int i = 0; i < 8; ++i)
            piScope->Process(vBlocks, DeviceTest::Time(512));
        counter.Disarm();
        nAllocations = counter.Total();
        sWhat = counter.Describe();
    });
    audio.join();
    EXPECT_EQ(nAllocations, 0u) << sWhat;
}
