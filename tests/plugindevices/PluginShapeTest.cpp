// The plug-in device follows its plug-in's shape: channel counts set when the plug-in resumes, or
// changed while it plays, reach the device's blocks and selectors; an output the plug-in does not
// write is silence in the rack; and the transport the device's blocks carry is one a plug-in may be
// told of.
#include "gui/controls/OZWheel.h"

#include "PluginDeviceTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PluginDeviceTest::AllNear;

struct PluginShape : public ::testing::Test
{
    void Make()
    {
        piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
        ASSERT_TRUE(piDevice);
        // Mix 1, centre, volume 1: the rack gets what the chosen outputs carry.
        State().wheelMix.GetControl()->SetValue(1.0f, 0);
        State().wheelPan.GetControl()->SetValue(0.5f, 0);
        State().wheelVol.GetControl()->SetValue(1.0f, 0);
    }
    OZPlugin::OZState& State() { return piDevice->GetPluginState(); }
    OZWheel* Wheel(const char* arg_pszName) { return piDevice->GetControl<OZWheel>(arg_pszName); }
    // Rack L 0.2, R 0.4 through the device (the gain plug-in at unity); the pair it hands on.
    WINAL::OZAudioBlocks Run()
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
        piDevice->Process(vBlocks, DeviceTest::Time(256));
        return vBlocks;
    }
    // The host's idle tick, where it takes counts the plug-in changed.
    void Idle() { dynamic_cast<OZAudioPluginVST2&>(*piDevice->GetPlugin().PObject()).OnTimer(20, 0); }

    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    OZAutoInterface<OZVST2> piDevice;
};

}   // namespace

TEST_F(PluginShape, OutputsSetOnResumeCanBeChosen)
{
    ASSERT_TRUE(module.IsLoaded());
    module.pfnOption(kTestVst2OptionOutputsOnResume, 4);
    Make();
    EXPECT_EQ(piDevice->GetOutputCount(), 4u);
    EXPECT_EQ(piDevice->GetOutputBlocks().size(), 4u);
    // Outputs 3 and 4: the wheels stand at (selection + 1) / 4.
    Wheel("device_out_L")->SetValue(0.75f, 0);
    Wheel("device_out_R")->SetValue(1.0f, 0);
    EXPECT_EQ(State().nStereoOutL.load(), 2);
    EXPECT_EQ(State().nStereoOutR.load(), 3);
    const WINAL::OZAudioBlocks vOut = Run();
    EXPECT_TRUE(AllNear(vOut[0], 256, 2 * kTestVst2ExtraOutputStep));
    EXPECT_TRUE(AllNear(vOut[1], 256, 3 * kTestVst2ExtraOutputStep));
}

TEST_F(PluginShape, AnOutputDroppedWhilePlayingIsSilenceThenTheDeviceFollows)
{
    ASSERT_TRUE(module.IsLoaded());
    Make();
    WINAL::OZAudioBlocks vOut = Run();
    EXPECT_TRUE(AllNear(vOut[1], 256, 0.4f));
    // The plug-in ends its next block with one output, told from inside the block.
    module.pfnOption(kTestVst2OptionOutputsInProcess, 1);
    Run();
    for (int nBlock = 0; nBlock < 3; ++nBlock)
    {
        vOut = Run();
        EXPECT_TRUE(AllNear(vOut[0], 256, 0.2f));
        EXPECT_TRUE(AllNear(vOut[1], 256, 0.0f));   // not the block the right output held before
    }
    // The host's idle tick: the device's blocks and selectors follow; the right side takes the only
    // output there is.
    Idle();
    EXPECT_EQ(piDevice->GetOutputCount(), 1u);
    EXPECT_EQ(piDevice->GetOutputBlocks().size(), 1u);
    EXPECT_EQ(State().nStereoOutL.load(), 0);
    EXPECT_EQ(State().nStereoOutR.load(), 0);
    vOut = Run();
    EXPECT_TRUE(AllNear(vOut[0], 256, 0.2f));
    EXPECT_TRUE(AllNear(vOut[1], 256, 0.2f));
}

TEST_F(PluginShape, TheHarnessTransportIsOneAPluginMayBeToldOf)
{
    ASSERT_TRUE(module.IsLoaded());
    Make();
    Run();
    const TESTVST2LOG& rLog = module.Log();
    EXPECT_EQ(rLog.nTimeViolations, 0u);
    EXPECT_NE(rLog.sTime.flags & kVstTimeSigValid, 0);
    EXPECT_EQ(rLog.sTime.timeSigNumerator, 4);
    EXPECT_EQ(rLog.sTime.timeSigDenominator, 4);
}
