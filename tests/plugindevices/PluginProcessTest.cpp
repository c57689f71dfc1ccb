// The plug-in device's audio path with the VST 2 test plug-ins: the rack's pair through the gain
// plug-in, then balance, mix and volume; the channel selectors; no output; power off; an
// instrument; buffers longer than the plug-in's blocks; and no allocation on the way.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"

#include "PluginDeviceTestSupport.h"
#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using PluginDeviceTest::AllNear;

// Runs the rack's pair through a live gain device. Members are destroyed in reverse order, so the
// device is released before the harness, and the plug-in module goes last.
struct PluginProcess : public ::testing::Test
{
    // A failed assertion here keeps the test body from running, so the tests use piDevice without
    // checking it again. With the gain set, the rack's 0.2 and 0.4 come out as 0.3 and 0.6.
    void SetUp() override
    {
        ASSERT_TRUE(module.IsLoaded());
        piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
        ASSERT_TRUE(piDevice);
        // "Gain" at 0.75: the plug-in multiplies by 1.5.
        piDevice->GetPlugin()->ParamSet(0, 0.75f);
    }
    OZPlugin::OZState& State() { return piDevice->GetPluginState(); }
    OZWheel* Wheel(const char* arg_pszName) { return piDevice->GetControl<OZWheel>(arg_pszName); }
    // Rack L 0.2, R 0.4 through the device; the pair it hands on.
    WINAL::OZAudioBlocks Run(uint32_t arg_nFrames = 256)
    {
        // Process works in place: the blocks go in holding the rack's signal and come back holding
        // the result, so a fresh pair is made for each run.
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(arg_nFrames, 0.2f, 0.4f);
        piDevice->Process(vBlocks, DeviceTest::Time(arg_nFrames));
        return vBlocks;
    }

    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    OZAutoInterface<OZVST2> piDevice;
};

}   // namespace

TEST_F(PluginProcess, BalanceMixAndVolumeAroundTheGainPlugin)
{
    struct CASE
    {
        const char* pszName;
        float fMix, fPan, fVol;
        float fLeft, fRight;
    };
    // The gain gives 0.3 and 0.6 wet. Mix blends dry and wet: at 0.5 the left is halfway between
    // 0.2 and 0.3, so 0.25. Pan at an end puts the sum of both sides on that side, 0.3 + 0.6 =
    // 0.9, and silences the other. Volume scales the result: 0.25 at volume 0.5 gives 0.125.
    const CASE asCases[] = {
        {"mix 1", 1.0f, 0.5f, 1.0f, 0.3f, 0.6f},
        {"mix 0.5", 0.5f, 0.5f, 1.0f, 0.25f, 0.5f},
        {"mix 0 (dry)", 0.0f, 0.5f, 1.0f, 0.2f, 0.4f},
        {"pan 0", 1.0f, 0.0f, 1.0f, 0.9f, 0.0f},
        {"pan 1", 1.0f, 1.0f, 1.0f, 0.0f, 0.9f},
        {"vol 0.5", 1.0f, 0.5f, 0.5f, 0.15f, 0.3f},
        {"mix 0.5, vol 0.5", 0.5f, 0.5f, 0.5f, 0.125f, 0.25f},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        // Each case sets the three wheels, so no case depends on the one before it.
        State().wheelMix.GetControl()->SetValue(rCase.fMix, 0);
        State().wheelPan.GetControl()->SetValue(rCase.fPan, 0);
        State().wheelVol.GetControl()->SetValue(rCase.fVol, 0);
        const WINAL::OZAudioBlocks vOut = Run();
        // The check starts at frame 0 of the first block after the wheels moved, so a new setting
        // must hold for the whole block. A gradual ramp from the old value would fail here.
        EXPECT_TRUE(AllNear(vOut[0], 256, rCase.fLeft));
        EXPECT_TRUE(AllNear(vOut[1], 256, rCase.fRight));
    }
}

TEST_F(PluginProcess, TheSelectorsRouteNoneAndTheSameChannel)
{
    // The gain plug-in has two inputs and two outputs: the wheels stand at (selection + 1) / 2.
    struct CASE
    {
        const char* pszName;
        float afWheels[4];   // in L, in R, out L, out R
        int32_t anSelections[4];
        float fLeft, fRight;
    };
    // A wheel at 0 selects none (-1), 0.5 the first channel (0) and 1 the second (1). With crossed
    // outputs the rack's left takes the plug-in's second output, 0.4 x 1.5 = 0.6. Mix, pan and
    // volume are left as a new device has them, and the figures need them at full wet, centre and
    // full volume.
    const CASE asCases[] = {
        {"default", {0.5f, 1.0f, 0.5f, 1.0f}, {0, 1, 0, 1}, 0.3f, 0.6f},
        {"input left none", {0.0f, 1.0f, 0.5f, 1.0f}, {-1, 1, 0, 1}, 0.0f, 0.6f},
        // Both sides into channel 2: it carries the rack's right, channel 1 is silent.
        {"both inputs on 2", {1.0f, 1.0f, 0.5f, 1.0f}, {1, 1, 0, 1}, 0.0f, 0.6f},
        {"outputs crossed", {0.5f, 1.0f, 1.0f, 0.5f}, {0, 1, 1, 0}, 0.6f, 0.3f},
        // No output on a side: that rack channel falls silent.
        {"output right none", {0.5f, 1.0f, 0.5f, 0.0f}, {0, 1, 0, -1}, 0.3f, 0.0f},
    };
    // Both name lists follow the column order of the cases: input left, input right, output left,
    // output right.
    const char* const apszWheels[4] = {"device_in_L", "device_in_R", "device_out_L", "device_out_R"};
    const char* const apszReadouts[4] = {"sseg_in_l", "sseg_in_r", "sseg_out_l", "sseg_out_r"};
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_NE(Wheel(apszWheels[i]), nullptr);
            Wheel(apszWheels[i])->SetValue(rCase.afWheels[i], 0);
        }
        // The state counts channels from 0 and uses -1 for none.
        EXPECT_EQ(State().nStereoInL.load(), rCase.anSelections[0]);
        EXPECT_EQ(State().nStereoInR.load(), rCase.anSelections[1]);
        EXPECT_EQ(State().nStereoOutL.load(), rCase.anSelections[2]);
        EXPECT_EQ(State().nStereoOutR.load(), rCase.anSelections[3]);
        for (int i = 0; i < 4; ++i)
        {
            OZSSEG* pReadout = piDevice->GetControl<OZSSEG>(apszReadouts[i]);
            ASSERT_NE(pReadout, nullptr);
            // The read-out counts from 1, so selection 1 shows as 2. None is a blank read-out,
            // which Shown reports as -1.
            EXPECT_EQ(PluginDeviceTest::Shown(*pReadout), rCase.anSelections[i] == -1 ? -1 : rCase.anSelections[i] + 1)
                << apszReadouts[i];
        }
        const WINAL::OZAudioBlocks vOut = Run();
        EXPECT_TRUE(AllNear(vOut[0], 256, rCase.fLeft));
        EXPECT_TRUE(AllNear(vOut[1], 256, rCase.fRight));
    }
}

TEST_F(PluginProcess, PowerOffPassesThePairAndRestsTheMeters)
{
    OZButtonSwitch* pPower = State().GetPower().GetControl();
    ASSERT_NE(pPower, nullptr);
    // The plug-in's own call counter is the base for both halves of the test: it must stand still
    // with the power off and go up by one for a single block with it on.
    const uint32_t nCalls = module.Log().nProcessCalls;
    pPower->SetValue(0);
    const WINAL::OZAudioBlocks vOut = Run();
    EXPECT_TRUE(AllNear(vOut[0], 256, 0.2f));
    EXPECT_TRUE(AllNear(vOut[1], 256, 0.4f));
    // Unchanged output alone would not prove this: the plug-in must not be called at all, rather
    // than run and have its result thrown away.
    EXPECT_EQ(module.Log().nProcessCalls, nCalls);
    pPower->SetValue(1);
    const WINAL::OZAudioBlocks vOn = Run();
    EXPECT_TRUE(AllNear(vOn[0], 256, 0.3f));
    EXPECT_EQ(module.Log().nProcessCalls, nCalls + 1);
}

TEST_F(PluginProcess, BuffersLongerThanTheBlocksGoInPieces)
{
    const uint32_t nCalls = module.Log().nProcessCalls;
    const WINAL::OZAudioBlocks vOut = Run(20000);
    // Checking all 20000 frames covers the seam between the pieces, where a wrong offset would
    // show.
    EXPECT_TRUE(AllNear(vOut[0], 20000, 0.3f));
    EXPECT_TRUE(AllNear(vOut[1], 20000, 0.6f));
    // Two calls are right only while kMaxBlockSize is at least 10000 and below 20000. A block size
    // outside that range needs a different buffer length or count here.
    EXPECT_EQ(module.Log().nProcessCalls, nCalls + 2);
    // The first piece is a full block and the second carries the remainder.
    EXPECT_EQ(module.Log().nLastFrames, 20000 - static_cast<int32_t>(WINAL::kMaxBlockSize));
    EXPECT_EQ(module.Log().nOverruns, 0u);
}

TEST_F(PluginProcess, ProcessAllocatesNothing)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(20000, 0.2f, 0.4f);
    // The blocks and the time are prepared outside the counted calls, so their own allocations are
    // not charged to Process.
    const OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(20000);
    // Anything the device sets up on its first block may allocate here. The blocks are reused
    // afterwards, so their contents change from call to call, which does not matter because no
    // sample is checked.
    piDevice->Process(vBlocks, sTime);   // warm-up
    EXPECT_NO_ALLOCATION(piDevice->Process(vBlocks, sTime));
    const OZAudioEngine::TIMEINFO sShort = DeviceTest::Time(256);
    // A change to a shorter length must not allocate either. The blocks stay 20000 frames long and
    // only the time asks for 256.
    EXPECT_NO_ALLOCATION(piDevice->Process(vBlocks, sShort));
}

TEST(PluginInstrument, AnInstrumentAddsAtFullLevelAndHidesTheMix)
{
    Vst2Test::OZTestModule module{L"ConstSynth"};
    ASSERT_TRUE(module.IsLoaded());
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"ConstSynth"));
    ASSERT_TRUE(piDevice);
    EXPECT_EQ(piDevice->IsInstrument(), 1u);
    OZPlugin::OZState& rState = piDevice->GetPluginState();
    EXPECT_FALSE(rState.wheelMix.GetControl()->IsVisible());
    // The label beside the hidden mix wheel is not blank but names the kind of device.
    EXPECT_EQ(piDevice->GetControl<OZLabel>("lbl_mix")->GetText(), L"Synth");
    // No inputs: the input selections stay the defaults, fitted only once inputs come (fitted to
    // none they would stay none for good); the panel shows none and the input wheels are disabled.
    EXPECT_EQ(rState.nStereoInL.load(), 0);
    EXPECT_EQ(rState.nStereoInR.load(), 1);
    // The input side of the panel is hidden for want of inputs, while the output side stays,
    // because the instrument still has outputs to choose from.
    EXPECT_FALSE(piDevice->GetControl<OZImage>("img_selector_semicolon_in")->IsVisible());
    EXPECT_TRUE(piDevice->GetControl<OZImage>("img_selector_semicolon_out")->IsVisible());
    EXPECT_FALSE(piDevice->GetControl<OZWheel>("device_in_L")->IsEnabled());

    // For an effect, mix 0 would leave the dry signal alone. Here the synth must still be heard in
    // full.
    rState.wheelMix.GetControl()->SetValue(0.0f, 0);   // the mix plays no part
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
    piDevice->Process(vBlocks, DeviceTest::Time(256));
    // The instrument's sound is added to what the rack already carries, so the incoming 0.2 stays
    // in the result.
    EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.2f + kTestVst2SynthLevel));
    EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.4f + kTestVst2SynthLevel));
    rState.wheelVol.GetControl()->SetValue(0.5f, 0);
    // A fresh pair is needed, since vBlocks now holds the first result.
    WINAL::OZAudioBlocks vHalf = DeviceTest::Pair(256, 0.2f, 0.4f);
    piDevice->Process(vHalf, DeviceTest::Time(256));
    // Volume scales the sum, the rack's signal included. Scaling the synth alone would give 0.2
    // plus half its level.
    EXPECT_TRUE(AllNear(vHalf[0], 256, 0.5f * (0.2f + kTestVst2SynthLevel)));
}

TEST(PluginSubPlugins, TheShellListsItsSubPluginsAndASwitchResetsTheRouting)
{
    Vst2Test::OZTestModule module{L"Shell"};
    ASSERT_TRUE(module.IsLoaded());
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Shell"));
    ASSERT_TRUE(piDevice);
    OZComboBox* pSubPlugin = piDevice->GetControl<OZComboBox>("subplugin");
    ASSERT_NE(pSubPlugin, nullptr);
    EXPECT_TRUE(pSubPlugin->IsVisible());
    const OZVector<OZListView::IItem*> vpItems = pSubPlugin->GetMenu().GetList().GetItems();
    const auto vSubPlugins = piDevice->GetPlugin()->SubPluginsGet();
    ASSERT_GE(vSubPlugins.size(), 2u);
    // The list holds two entries more than there are sub-plugins. The sub-plugins start at the
    // top, in the plug-in's order, and the last entry reads "None".
    ASSERT_EQ(vpItems.size(), vSubPlugins.size() + 2);
    EXPECT_EQ(vpItems[0]->GetText(), vSubPlugins[0].sName);
    EXPECT_EQ(vpItems[vpItems.size() - 1]->GetText(), L"None");

    OZPlugin::OZState& rState = piDevice->GetPluginState();
    // Values other than the defaults are put in first, so the reset can be seen: after the switch
    // the output selection goes from 1 to 0 and the MIDI channel from 5 to -1.
    rState.nStereoOutL = 1;
    rState.nMidiInChannel = 5;
    EXPECT_EQ(piDevice->SubPluginSet(vSubPlugins[1].sName), 1u);
    EXPECT_EQ(rState.sSubPluginName, vSubPlugins[1].sName);
    EXPECT_EQ(rState.nStereoOutL.load(), 0);
    EXPECT_EQ(rState.nMidiInChannel, -1);
    // The state's name alone could change without the plug-in following, so the plug-in is asked
    // for its own name too.
    EXPECT_EQ(piDevice->GetPlugin()->NameGet(), vSubPlugins[1].sName);
    // The device still processes after the switch: its blocks follow the new sub-plugin.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
    piDevice->Process(vBlocks, DeviceTest::Time(256));
    EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.2f));   // the shell's gain sits at unity
}
