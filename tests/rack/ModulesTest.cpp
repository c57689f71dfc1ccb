// The rack's input and output modules: routing of the chosen driver pairs, balance, volume and
// meters, mute and solo, sends into the working pair, the channel choice across driver switches,
// their states, and Reset.
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZWheel.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using DeviceTest::Make;
using DeviceTest::Time;

// Drives the input and output modules with a few known samples and checks what comes out, what the
// meters show, and what the states and controls hold. A test makes its modules on the fixture's
// four-channel harness, sets values through named controls or straight into the module's state,
// then calls Process and reads the working pair or the driver outputs. Both sides of a module work
// on the same state, so a value set through a wheel shows in the sound and in the saved XML.
// Channels carry different constant values, which makes a swapped, lost or doubled channel visible
// in the result.
std::pair<float, float> LeftRight(const WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrame = 0)
{
    // Needs at least two blocks and a frame inside both of them; neither is checked here.
    return {arg_rvBlocks[0].Samples()[arg_nFrame], arg_rvBlocks[1].Samples()[arg_nFrame]};
}

// The test framework builds a fresh fixture for each test, so a driver switch or a changed module
// in one test does not reach the next. Modules are locals of the test bodies and so are released
// before the harness they were made on.
struct Modules : public ::testing::Test
{
    DeviceTest::OZDeviceHarness harness{4, 4};
    // Driver inputs 1, 2, 3 and 4.
    WINAL::OZAudioBlocks vInputs = DeviceTest::Blocks(4, 64, 1.0f);
};

}   // namespace

// A pair is named by the zero-based index of its left channel, so pair 2 is driver inputs 3 and 4.
// With one switch on, that side's channel feeds both sides; with both off the pair is silent.
TEST_F(Modules, TheInputPairReachesTheWorkingPairAsTheSwitchesSay)
{
    // Pair 3 has a left channel (value 4) but no right one: both switches give 4 and 0, left alone
    // gives 4 and 4, right alone gives silence. 0xFFFFFFFE guards the range check: adding 2 to it
    // in 32 bits wraps to 0, which would pass for a valid channel count.
    const struct
    {
        uint32_t nPair;
        int bLeft, bRight;
        float fLeft, fRight;
    } aCases[] = {
        {0, 1, 1, 1.0f, 2.0f}, {0, 1, 0, 1.0f, 1.0f},          {0, 0, 1, 2.0f, 2.0f},
        {0, 0, 0, 0.0f, 0.0f}, {2, 1, 1, 3.0f, 4.0f},          {3, 1, 1, 4.0f, 0.0f},
        {3, 0, 1, 0.0f, 0.0f}, {3, 1, 0, 4.0f, 4.0f},          {OZInput::kNone, 1, 1, 0.0f, 0.0f},
        {9, 1, 1, 0.0f, 0.0f}, {0xFFFFFFFE, 1, 1, 0.0f, 0.0f},
    };
    for (const auto& rCase : aCases)
    {
        OZInput::OZState state;
        state.nInPair = rCase.nPair;
        auto piInput = Make<OZInput>(harness, state);
        ASSERT_TRUE(piInput);
        OZInput::OZState& rState = piInput->GetInputState();
        rState.nInPair = rCase.nPair;   // beyond the driver: the choice would have dropped it
        rState.switchInL.SetValue(rCase.bLeft);
        rState.switchInR.SetValue(rCase.bRight);
        WINAL::OZAudioBlocks& rvWork = piInput->Process(std::as_const(vInputs), Time(64));
        // Process hands back the module's own pair rather than a copy, so what later stages change
        // is seen through GetBlocks too.
        EXPECT_EQ(&rvWork, &piInput->GetBlocks());
        // Frame 63 is the last of the 64-frame buffer, so a loop that stops early fails here.
        EXPECT_EQ(LeftRight(rvWork, 63), std::make_pair(rCase.fLeft, rCase.fRight))
            << rCase.nPair << " " << rCase.bLeft << rCase.bRight;
        EXPECT_EQ(rvWork[0].Samples()[64], 0.0f);   // nothing beyond the buffer
    }
}

// Runs the same table through both modules, as they must share one balance law and one order:
// balance, volume, then meters.
TEST_F(Modules, BalanceAndVolumeComeBeforeTheMeters)
{
    // Balance moves sound across instead of just fading a side. At 0.25 the right side keeps half
    // of its 2, and the other half joins the left: 1 + 1 = 2 and 1. At 0 the left gets 1 + 2 = 3,
    // and a volume of 0.5 then makes it 1.5. The values are exact in binary, so plain equality
    // holds.
    const struct
    {
        float fPan, fVol;
        float fLeft, fRight;
    } aCases[] = {
        {0.5f, 1.0f, 1.0f, 2.0f},  {0.0f, 1.0f, 3.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 3.0f},
        {0.25f, 1.0f, 2.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 1.5f, 0.0f},
    };
    for (const auto& rCase : aCases)
    {
        for (int bOutput = 0; bOutput < 2; ++bOutput)
        {
            std::pair<float, float> result;
            // Holds whichever module was made after its branch's own pointer has gone, because the
            // meters are read below for both kinds.
            OZAutoInterface<OZDevice> piModule;
            if (!bOutput)
            {
                OZInput::OZState state;
                state.nInPair = 0;
                auto piInput = Make<OZInput>(harness, state);
                piInput->GetControl<OZWheel>("pan")->SetValue(rCase.fPan, 0);
                piInput->GetControl<OZWheel>("vol")->SetValue(rCase.fVol, 0);
                result = LeftRight(piInput->Process(std::as_const(vInputs), Time(64)), 10);
                piModule = piInput;
            }
            else
            {
                auto piOutput = Make<OZOutput>(harness, OZOutput::OZState());
                piOutput->GetControl<OZWheel>("pan")->SetValue(rCase.fPan, 0);
                piOutput->GetControl<OZWheel>("vol")->SetValue(rCase.fVol, 0);
                // The output module applies balance and volume to the working pair in place, so
                // the result is read from vWork and not from the driver outputs.
                WINAL::OZAudioBlocks vWork = DeviceTest::Pair(64, 1.0f, 2.0f);
                WINAL::OZAudioBlocks vOutputs = DeviceTest::Silence(4, 64);
                piOutput->Process(vWork, vOutputs, Time(64));
                result = LeftRight(vWork, 10);
                piModule = piOutput;
            }
            EXPECT_EQ(result, std::make_pair(rCase.fLeft, rCase.fRight))
                << (bOutput ? "output " : "input ") << rCase.fPan << " " << rCase.fVol;
            OZPeakMeter* pLeft = piModule->GetMeterL();
            OZPeakMeter* pRight = piModule->GetMeterR();
            ASSERT_TRUE(pLeft && pRight);
            // The expected position comes from the level after balance and volume: with balance 0
            // the left meter stands at 3 and the right at 0. The meter's own K goes into the
            // conversion, so the test does not depend on its value.
            EXPECT_FLOAT_EQ(pLeft->GetPosition(), OZPeakMeter::LevelToPosition(rCase.fLeft, pLeft->GetK()));
            EXPECT_FLOAT_EQ(pRight->GetPosition(), OZPeakMeter::LevelToPosition(rCase.fRight, pRight->GetK()));
        }
    }
}

// Mute, SetSilenced and a missing pair each keep the rack out of the driver outputs on their own.
// Pair 3 reaches only the fourth output with the left side, and the right side is dropped.
TEST_F(Modules, TheOutputPairHearsTheRackUnlessMutedOrSilenced)
{
    const struct
    {
        uint32_t nPair;
        int bMute;
        uint32_t bSilenced;
        float afOut[4];
    } aCases[] = {
        {0, 0, 0, {1.0f, 2.0f, 0.0f, 0.0f}},          {2, 0, 0, {0.0f, 0.0f, 1.0f, 2.0f}},
        {3, 0, 0, {0.0f, 0.0f, 0.0f, 1.0f}},          {OZOutput::kNone, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
        {0, 1, 0, {0.0f, 0.0f, 0.0f, 0.0f}},          {0, 0, 1, {0.0f, 0.0f, 0.0f, 0.0f}},
        {0xFFFFFFFE, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& rCase : aCases)
    {
        OZOutput::OZState state;
        auto piOutput = Make<OZOutput>(harness, state);
        // Set after the module is made, so that pairs the driver lacks still reach Process.
        piOutput->GetOutputState().nOutPair = rCase.nPair;
        piOutput->GetOutputState().switchMute.SetValue(rCase.bMute);
        piOutput->SetSilenced(rCase.bSilenced);
        WINAL::OZAudioBlocks vWork = DeviceTest::Pair(64, 1.0f, 2.0f);
        // The module adds to the driver outputs, so each case needs silent ones of its own; sound
        // left by an earlier case would be counted in.
        WINAL::OZAudioBlocks vOutputs = DeviceTest::Silence(4, 64);
        piOutput->Process(vWork, vOutputs, Time(64));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(vOutputs[i].Samples()[5], rCase.afOut[i]) << rCase.nPair << " channel " << i;
        // The meters show the level whether or not it is heard.
        OZPeakMeter* pMeter = piOutput->GetMeterL();
        EXPECT_FLOAT_EQ(pMeter->GetPosition(), OZPeakMeter::LevelToPosition(1.0f, pMeter->GetK()));
    }

    // Two racks on the same pair are summed.
    auto piFirst = Make<OZOutput>(harness, OZOutput::OZState());
    auto piSecond = Make<OZOutput>(harness, OZOutput::OZState());
    piFirst->GetOutputState().nOutPair = 0;
    piSecond->GetOutputState().nOutPair = 0;
    WINAL::OZAudioBlocks vOutputs = DeviceTest::Silence(4, 64);
    WINAL::OZAudioBlocks vFirst = DeviceTest::Pair(64, 1.0f, 2.0f), vSecond = DeviceTest::Pair(64, 0.25f, 0.5f);
    // Both racks write into the same vOutputs with no clearing between: 1 + 0.25 = 1.25 on the
    // left and 2 + 0.5 = 2.5 on the right.
    piFirst->Process(vFirst, vOutputs, Time(64));
    piSecond->Process(vSecond, vOutputs, Time(64));
    EXPECT_EQ(LeftRight(vOutputs, 7), std::make_pair(1.25f, 2.5f));
}

// The steps build on each other, since nothing clears the working pair between them; each expected
// value includes the sends before it.
TEST_F(Modules, ASendAddsIntoTheWorkingPairAndASingleBlockToTheLeftOnly)
{
    OZInput::OZState state;
    auto piInput = Make<OZInput>(harness, state);
    // The last argument scales the send: 1 and 2 at 0.5 add 0.5 and 1 to a pair that starts
    // silent.
    piInput->SendAdd(DeviceTest::Pair(64, 1.0f, 2.0f), Time(64), 0.5f);
    EXPECT_EQ(LeftRight(piInput->GetBlocks()), std::make_pair(0.5f, 1.0f));
    piInput->SendAdd(DeviceTest::Blocks(1, 64, 4.0f), Time(64), 1.0f);
    EXPECT_EQ(LeftRight(piInput->GetBlocks()), std::make_pair(4.5f, 1.0f));
    // A send without blocks must be accepted and add nothing.
    piInput->SendAdd(WINAL::OZAudioBlocks(), Time(64), 1.0f);
    EXPECT_EQ(LeftRight(piInput->GetBlocks()), std::make_pair(4.5f, 1.0f));
    // The sends arrive before the driver input of the same buffer.
    piInput->GetInputState().nInPair = 0;
    // Process adds the driver input to what the sends left: 4.5 + 1 = 5.5 and 1 + 2 = 3.
    // Overwriting the pair here would lose the sends. The default volume and centred balance leave
    // the sums as they are.
    piInput->Process(std::as_const(vInputs), Time(64));
    EXPECT_EQ(LeftRight(piInput->GetBlocks()), std::make_pair(5.5f, 3.0f));
}

// The chosen channel lives in the state and the combo box shows it, so both are checked after each
// switch.
TEST_F(Modules, ADriverWithoutTheChosenChannelChoosesNoneAndOneWithItKeepsIt)
{
    OZInput::OZState inState;
    inState.nInPair = 3;
    OZOutput::OZState outState;
    outState.nOutPair = 3;
    auto piInput = Make<OZInput>(harness, inState);
    auto piOutput = Make<OZOutput>(harness, outState);
    OZComboBox* pInputs = piInput->GetControl<OZComboBox>("combo_inputs");
    OZComboBox* pOutputs = piOutput->GetControl<OZComboBox>("combo_outputs");
    ASSERT_TRUE(pInputs && pOutputs);
    EXPECT_EQ(pInputs->GetMenu().GetList().GetItemTexts(),
              (OZVector<OZStrW>{L"In 1", L"In 2", L"In 3", L"In 4", L"-", L"No input"}));
    EXPECT_EQ(pInputs->GetText(), L"In 4");
    EXPECT_EQ(pOutputs->GetText(), L"Out 4");
    EXPECT_EQ(piInput->GetInputState().nInPair.load(), 3u);

    // Index 3 does not exist among two channels, so the choice becomes none, and it is saved as
    // -1.
    harness.SwitchDriver(L"Two channels", 2, 2);
    EXPECT_EQ(pInputs->GetText(), L"No input");
    EXPECT_EQ(pOutputs->GetText(), L"No output");
    EXPECT_EQ(piInput->GetInputState().nInPair.load(), OZInput::kNone);
    EXPECT_EQ(piOutput->GetOutputState().nOutPair.load(), OZOutput::kNone);
    OZXmlElement saved = OZXmlElement::Create("device");
    piInput->GetState()->Save(saved);
    EXPECT_EQ(saved.GetAttrStr("inpair"), "-1");

    // Written to the state behind the combo box's back; the next driver switch has to read it from
    // there and show it as "In 2".
    piInput->GetInputState().nInPair = 1;
    harness.SwitchDriver(L"Four channels", 4, 4);
    EXPECT_EQ(pInputs->GetText(), L"In 2");
    EXPECT_EQ(piInput->GetInputState().nInPair.load(), 1u);
    harness.SwitchDriver(L"No channels", 0, 0);
    // With no channels the list holds just the "No input" entry, without the separator.
    EXPECT_EQ(pInputs->GetMenu().GetList().GetItemTexts(), OZVector<OZStrW>{L"No input"});
    EXPECT_EQ(piInput->GetInputState().nInPair.load(), OZInput::kNone);
    // The working pair does not shrink with the driver: even without inputs it keeps two blocks of
    // the largest buffer size.
    EXPECT_EQ(piInput->GetBlocks().size(), 2u);
    EXPECT_EQ(piInput->GetBlocks()[0].Frames(), WINAL::kMaxBlockSize);
}

TEST_F(Modules, StatesAreWrittenInTheirOrderAndReadWithTheirDefaults)
{
    auto piInput = Make<OZInput>(harness, OZInput::OZState());
    auto piOutput = Make<OZOutput>(harness, OZOutput::OZState());
    // One wheel and two switches are moved off their defaults, which shows that the current values
    // are saved and not the defaults.
    piInput->GetControl<OZWheel>("vol")->SetValue(0.5f, 0);
    piInput->GetControl<OZButtonSwitch>("inr")->SetValue(0);
    piOutput->GetControl<OZButtonSwitch>("mute")->SetValue(1);
    OZXmlDocument doc = OZXmlDocument::New();
    OZXmlElement root = OZXmlElement::Create("rack");
    piInput->SaveXml(root);
    piOutput->SaveXml(root);
    doc.AppendRoot(root);
    const std::string sText = doc.ToString();
    // The attributes are matched as one run of text, so their order, the six decimals and the
    // true/false spelling are all fixed. The run starts at the closing quote of the attribute
    // before type, whose value is left open.
    EXPECT_NE(sText.find("\" type=\"input\" vol=\"0.500000\" pan=\"0.500000\" send=\"0.000000\" inl=\"true\" "
                         "inr=\"false\" inpair=\"-1\" />"),
              std::string::npos)
        << sText;
    EXPECT_NE(sText.find("\" type=\"output\" vol=\"1.000000\" pan=\"0.500000\" mute=\"true\" solo=\"false\" "
                         "fx=\"true\" outpair=\"-1\" />"),
              std::string::npos)
        << sText;
    EXPECT_EQ(sText.find("power"), std::string::npos);

    // An element with no attributes but its type shows the default that each missing one falls
    // back to.
    OZXmlDocument bare = OZXmlDocument::New();
    ASSERT_TRUE(bare.Parse("<device type=\"input\"/>"));
    const OZInput::OZState read(bare.GetRoot());
    EXPECT_FLOAT_EQ(read.wheelVol.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(read.wheelPan.GetValue(), 0.5f);
    EXPECT_EQ(read.switchInL.GetValue() + read.switchInR.GetValue(), 2);
    EXPECT_EQ(read.nInPair.load(), OZInput::kNone);
    ASSERT_TRUE(bare.Parse("<device type=\"output\" outpair=\"2\"/>"));
    const OZOutput::OZState out(bare.GetRoot());
    EXPECT_EQ(out.switchFx.GetValue(), 1);
    EXPECT_EQ(out.switchMute.GetValue() + out.switchSolo.GetValue(), 0);
    EXPECT_EQ(out.nOutPair.load(), 2u);
}

// Levels, balance and switches return to their defaults, while the send level and the chosen pair
// are left alone.
TEST_F(Modules, ResetPutsLevelsAndSwitchesBackAndTheLampsFollow)
{
    OZInput::OZState inState;
    inState.nInPair = 2;
    auto piInput = Make<OZInput>(harness, inState);
    auto piOutput = Make<OZOutput>(harness, OZOutput::OZState());
    // The braces need one common type, hence the casts to the shared base; piInput and piOutput go
    // on owning the modules.
    for (OZDevice* pModule : {static_cast<OZDevice*>(piInput.PObject()), static_cast<OZDevice*>(piOutput.PObject())})
    {
        pModule->GetControl<OZWheel>("vol")->SetValue(0.1f, 0);
        pModule->GetControl<OZWheel>("pan")->SetValue(0.9f, 0);
    }
    piInput->GetControl<OZWheel>("send")->SetValue(0.7f, 0);
    piInput->GetControl<OZButtonSwitch>("inl")->SetValue(0);
    // The lamp changes with the switch itself; no buffer has been processed.
    EXPECT_EQ(piInput->GetControl<OZLED>("ledinputl")->GetState(), 0);
    piOutput->GetControl<OZButtonSwitch>("solo")->SetValue(1);
    piOutput->GetControl<OZButtonSwitch>("fx")->SetValue(0);
    EXPECT_EQ(piOutput->GetControl<OZLED>("ledsolo")->GetState(), 1);

    // The input module is reset through its event and the output module by a direct call, so both
    // ways in are covered.
    piInput->GetResetEvent().Fire(0);
    piOutput->Reset();
    for (OZDevice* pModule : {static_cast<OZDevice*>(piInput.PObject()), static_cast<OZDevice*>(piOutput.PObject())})
    {
        EXPECT_FLOAT_EQ(pModule->GetControl<OZWheel>("vol")->GetValue(), 1.0f);
        EXPECT_FLOAT_EQ(pModule->GetControl<OZWheel>("pan")->GetValue(), 0.5f);
    }
    EXPECT_EQ(piInput->GetControl<OZButtonSwitch>("inl")->GetValue(), 1);
    EXPECT_EQ(piInput->GetControl<OZLED>("ledinputl")->GetState(), 1);
    // The send stays at 0.7 and the pair at 2, since Reset does not touch routing.
    EXPECT_FLOAT_EQ(piInput->GetControl<OZWheel>("send")->GetValue(), 0.7f);
    EXPECT_EQ(piInput->GetInputState().nInPair.load(), 2u);
    EXPECT_EQ(piOutput->GetControl<OZButtonSwitch>("solo")->GetValue(), 0);
    EXPECT_EQ(piOutput->GetControl<OZButtonSwitch>("fx")->GetValue(), 1);
    EXPECT_EQ(piOutput->GetControl<OZLED>("ledsolo")->GetState(), 0);

    // The send knob shows with its caption, and the modules are never selected.
    piInput->ShowSend(1);
    EXPECT_EQ(piInput->GetControl<OZControl>("send")->IsVisible(), 1u);
    EXPECT_EQ(piInput->GetControl<OZControl>("lbl_send")->IsVisible(), 1u);
    piInput->ShowSend(0);
    EXPECT_EQ(piInput->GetControl<OZControl>("lbl_send")->IsVisible(), 0u);
    // Asking a module to be selected is accepted but has no effect, so the sum below stays 0.
    piInput->SetSelected(1);
    piOutput->SetSelected(1);
    EXPECT_EQ(piInput->IsSelected() + piOutput->IsSelected(), 0u);
}
