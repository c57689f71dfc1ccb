// The plug-in device follows its plug-in's shape: channel counts set when the plug-in resumes, or
// changed while it plays, reach the device's blocks and selectors; an output the plug-in does not
// write is silence in the rack; the user's routing outlives any count the plug-in passes through
// (held to a model under random count sequences, whose seed is printed:
// NORVANE_SHAPE_SEED=<seed> runs that one again); and the transport the device's blocks carry is one
// a plug-in may be told of.
#include "gui/controls/OZWheel.h"

#include "PluginDeviceTestSupport.h"
#include "support/OZTestLog.h"
#include "vst3/Vst3HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

using PluginDeviceTest::AllNear;

// The four selections as the device's saved state writes them.
std::string SavedRouting(OZPlugin& arg_rDevice)
{
    const OZXmlElement written = PluginDeviceTest::Written(*arg_rDevice.GetState());
    std::string sSaved;
    for (const char* pszName : {"stereoinl", "stereoinr", "stereooutl", "stereooutr"})
        sSaved += std::to_string(written.GetAttrInt(pszName, nullptr, -99)) + " ";
    return sSaved;
}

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
    // The plug-in claims these counts and tells the host, from this thread or a thread of its own.
    void Counts(int32_t arg_nInputs, int32_t arg_nOutputs, bool arg_bOwnThread = false)
    {
        const intptr_t nCounts = TestVst2Counts(arg_nInputs, arg_nOutputs);
        if (arg_bOwnThread)
            std::thread([&] { module.pfnOption(kTestVst2OptionCountsNow, nCounts); }).join();
        else
            module.pfnOption(kTestVst2OptionCountsNow, nCounts);
    }
    std::string Saved() { return SavedRouting(*piDevice); }

    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    OZAutoInterface<OZVST2> piDevice;
};

const char* const PluginShapeWheels[4] = {"device_in_L", "device_in_R", "device_out_L", "device_out_R"};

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
    // The host's idle tick: the device's blocks and selectors follow; the right side keeps the
    // user's choice, silent while the plug-in has no second output.
    Idle();
    EXPECT_EQ(piDevice->GetOutputCount(), 1u);
    EXPECT_EQ(piDevice->GetOutputBlocks().size(), 1u);
    EXPECT_EQ(State().nStereoOutL.load(), 0);
    EXPECT_EQ(State().nStereoOutR.load(), 1);
    vOut = Run();
    EXPECT_TRUE(AllNear(vOut[0], 256, 0.2f));
    EXPECT_TRUE(AllNear(vOut[1], 256, 0.0f));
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

TEST_F(PluginShape, TheRoutingOutlivesCountsPassingThroughNoneOneAndTooMany)
{
    ASSERT_TRUE(module.IsLoaded());
    OZTestLog log(L"NorvaneTest-plugindevices", L"shape-passing");
    Make();
    // The user's routing: outputs crossed.
    Wheel("device_out_L")->SetValue(1.0f, 0);
    Wheel("device_out_R")->SetValue(0.5f, 0);
    ASSERT_EQ(Saved(), "0 1 1 0 ");
    struct CASE
    {
        const char* pszName;
        int32_t nOutputs;
        float fLeft, fRight;        // while the count is away
        const wchar_t* pszLogged;   // the line the count is logged with
    };
    const CASE asCases[] = {
        {"none", 0, 0.0f, 0.0f, L"Plugin has no outputs, silent until it has some"},
        {"one", 1, 0.0f, 0.2f, nullptr},
        {"beyond the limit", 1000, 0.0f, 0.0f, L"2 inputs and 1000 outputs, more than 256"},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        Counts(2, rCase.nOutputs);
        for (int nTick = 0; nTick < 3; ++nTick)
        {
            Idle();
            WINAL::OZAudioBlocks vOut = Run();
            EXPECT_TRUE(AllNear(vOut[0], 256, rCase.fLeft));
            EXPECT_TRUE(AllNear(vOut[1], 256, rCase.fRight));
            // Saved meanwhile, the file holds the user's routing.
            EXPECT_EQ(Saved(), "0 1 1 0 ");
        }
        if (rCase.pszLogged)
        {
            EXPECT_EQ(log.CountText(rCase.pszLogged), 1u);
        }
        // Back to two: the routing plays again as chosen.
        Counts(2, 2);
        Idle();
        WINAL::OZAudioBlocks vOut = Run();
        EXPECT_TRUE(AllNear(vOut[0], 256, 0.4f));
        EXPECT_TRUE(AllNear(vOut[1], 256, 0.2f));
        EXPECT_EQ(Saved(), "0 1 1 0 ");
    }
}

TEST_F(PluginShape, CountsSwitchedByThePluginsThreadWhileBlocksRunReachNoFreedBlock)
{
    ASSERT_TRUE(module.IsLoaded());
    Make();
    // The plug-in's thread switches between 2 in, 2 out and 4 in, 4 out, telling the host each time,
    // while blocks run and the device follows on idle ticks, freeing the blocks it no longer needs.
    module.pfnOption(kTestVst2OptionCountsFlood, TestVst2Counts(4, 4));
    const DWORD nStart = GetTickCount();
    for (int nBlock = 0; module.Log().nCountSwitches < 500 && GetTickCount() - nStart < 10000; ++nBlock)
    {
        Run();
        if (nBlock % 3 == 0)
            Idle();
    }
    module.pfnOption(kTestVst2OptionCountsFlood, -1);
    EXPECT_GE(module.Log().nCountSwitches, 500u);
    EXPECT_EQ(module.Log().nNullChannels, 0u);
    EXPECT_EQ(module.Log().fExtraInputSum, 0.0f);
    Idle();
    EXPECT_EQ(piDevice->GetOutputCount(), 2u);
    const WINAL::OZAudioBlocks vOut = Run();
    EXPECT_TRUE(AllNear(vOut[0], 256, 0.2f));
    EXPECT_TRUE(AllNear(vOut[1], 256, 0.4f));
}

namespace {

// What the device should do, by a model: the user's four selections (-1 none) and the counts the
// plug-in has, the rack's pair being L 0.2, R 0.4. The VST 2 gain plug-in at unity hands each of its
// first two inputs to the output of the same index and writes 0.1 x index on outputs past the first
// two; the VST 3 one hands every input it has to the output of the same index at half level.
struct SHAPEMODEL
{
    bool bVst3 = false;
    int32_t anSelections[4] = {0, 1, 0, 1};
    int32_t nInputs = 2;
    int32_t nOutputs = 2;   // beyond the limit: nothing runs
    // The sides (1 inputs, 2 outputs) whose selections are still the defaults of a new device: each
    // is fitted to the channels the device is told of once it has any, and is the user's after.
    uint32_t nDefault = 0;

    bool Runs() const { return nOutputs > 0 && nOutputs <= 256; }
    int32_t Count(int32_t arg_nSelector) const { return Runs() ? (arg_nSelector < 2 ? nInputs : nOutputs) : 0; }
    // The channels the device is told of: none at all while a count is beyond the limit.
    int32_t Told(int32_t arg_nSelector) const
    {
        if (nInputs > 256 || nOutputs > 256)
            return 0;
        return arg_nSelector < 2 ? nInputs : nOutputs;
    }
    void Fit()
    {
        for (int32_t nSelector = 0; nSelector < 4; ++nSelector)
        {
            const uint32_t nSide = nSelector < 2 ? 1u : 2u;
            if ((nDefault & nSide) && Told(nSelector) > 0)
                anSelections[nSelector] = std::min(anSelections[nSelector] + 1, Told(nSelector)) - 1;
        }
        for (const int32_t nSelector : {0, 2})
        {
            if (Told(nSelector) > 0)
                nDefault &= nSelector < 2 ? ~1u : ~2u;
        }
    }
    float Input(int32_t arg_nChannel) const
    {
        if (arg_nChannel >= nInputs)
            return 0.0f;
        return arg_nChannel == anSelections[1] ? 0.4f : arg_nChannel == anSelections[0] ? 0.2f : 0.0f;
    }
    float Output(int32_t arg_nChannel) const
    {
        if (!Runs() || arg_nChannel < 0 || arg_nChannel >= nOutputs)
            return 0.0f;
        if (bVst3)
            return 0.5f * Input(arg_nChannel);
        return arg_nChannel >= 2 ? 0.1f * static_cast<float>(arg_nChannel) : Input(arg_nChannel);
    }
    std::string Saved() const
    {
        std::string sSaved;
        for (int32_t nSelection : anSelections)
            sSaved += std::to_string(nSelection) + " ";
        return sSaved;
    }
};

const int32_t kShapeOutputs[] = {0, 1, 2, 3, 4, 1000};

// One random sequence of steps against the model: the plug-in's counts change (how, the kind says),
// the user turns selectors, the project is saved and opened again; after each step the saved routing
// and the rack's pair are the model's.
class PluginShapeModel : public PluginShape
{
protected:
    // Makes the kind's device, a new one, its plug-in claiming the counts from the start; changes the
    // counts the kind's way (arg_nHow picks one of its ways; false when it made none), or sets them for
    // the next load.
    virtual void MakeKind(int32_t arg_nInputs, int32_t arg_nOutputs) = 0;
    virtual bool CountsChange(uint32_t arg_nHow, int32_t arg_nInputs, int32_t arg_nOutputs,
                              std::string& arg_rsStep) = 0;
    virtual void CountsForLoad(int32_t arg_nInputs, int32_t arg_nOutputs) = 0;
    // The kind's device, null for none; made from the state, or none for null.
    virtual OZPlugin* DevicePtr() = 0;
    virtual void DeviceSet(const IDevice::IState* arg_piState) = 0;

    OZPlugin& Device() { return *DevicePtr(); }
    bool HasDevice() { return DevicePtr() != nullptr; }

    // The sequences of 12 seeds from 1, or of the one NORVANE_SHAPE_SEED names; the seeds are printed.
    void RunSeeds(const char* arg_pszKind, bool arg_bVst3)
    {
        uint32_t nFirst = 1;
        uint32_t nSeeds = 12;
        if (const char* pszSeed = std::getenv("NORVANE_SHAPE_SEED"))
        {
            nFirst = static_cast<uint32_t>(std::strtoul(pszSeed, nullptr, 10));
            nSeeds = 1;
        }
        std::printf("plug-in shape model (%s): seeds %u to %u (NORVANE_SHAPE_SEED=<seed> runs one again)\n",
                    arg_pszKind, nFirst, nFirst + nSeeds - 1);
        for (uint32_t nSeed = nFirst; nSeed < nFirst + nSeeds && !HasFatalFailure(); ++nSeed)
        {
            SCOPED_TRACE("seed " + std::to_string(nSeed));
            RunSequence(nSeed, arg_bVst3);
        }
    }

    void RunSequence(uint32_t arg_nSeed, bool arg_bVst3)
    {
        std::mt19937 random(arg_nSeed);
        auto Pick = [&](uint32_t arg_nCount) { return static_cast<int32_t>(random() % arg_nCount); };
        // A new device, whose plug-in may have no inputs or no outputs to begin with: its default
        // routing waits for channels. (One that claims too many when it opens is not loaded at all.)
        SHAPEMODEL model;
        model.bVst3 = arg_bVst3;
        model.nInputs = Pick(4);
        model.nOutputs = kShapeOutputs[Pick(5)];
        model.nDefault = 3;
        model.Fit();
        MakeKind(model.nInputs, model.nOutputs);
        ASSERT_TRUE(HasDevice());
        SCOPED_TRACE("made " + std::to_string(model.nInputs) + "/" + std::to_string(model.nOutputs));
        for (int nStep = 0; nStep < 24; ++nStep)
        {
            std::string sStep;
            const int32_t nEvent = Pick(4);
            if (nEvent < 2)
            {
                const int32_t nInputs = Pick(4);
                const int32_t nOutputs = kShapeOutputs[Pick(6)];
                if (CountsChange(static_cast<uint32_t>(Pick(3)), nInputs, nOutputs, sStep))
                {
                    model.nInputs = nInputs;
                    model.nOutputs = nOutputs;
                    model.Fit();
                }
            }
            else if (nEvent == 2)
            {
                // The user turns a selector that has channels to choose from.
                const int32_t nSelector = Pick(4);
                const int32_t nCount = model.Count(nSelector);
                sStep = "selector " + std::to_string(nSelector);
                if (nCount > 0)
                {
                    const int32_t nChoice = Pick(static_cast<uint32_t>(nCount) + 1);   // 0: none
                    OZWheel* pWheel = Device().GetControl<OZWheel>(PluginShapeWheels[nSelector]);
                    const float fValue = static_cast<float>(nChoice) / static_cast<float>(nCount);
                    // A wheel that stands there already (a selection beyond the count stands at the
                    // end) is turned away and back, as a hand does.
                    if (pWheel->GetValue() == fValue)
                        pWheel->SetValue(fValue > 0.5f ? 0.0f : 1.0f, 0);
                    pWheel->SetValue(fValue, 0);
                    model.anSelections[nSelector] = nChoice - 1;
                }
            }
            else
            {
                // Saved and opened again, the plug-in's counts set as it starts.
                // What a file holds is the user's routing.
                model.nDefault = 0;
                model.nInputs = Pick(4);
                model.nOutputs = 1 + Pick(4);
                sStep = "reopened " + std::to_string(model.nInputs) + "/" + std::to_string(model.nOutputs);
                std::unique_ptr<IDevice::IState> piSaved(PluginDeviceTest::RoundTrip(*Device().GetState()));
                ASSERT_TRUE(piSaved);
                DeviceSet(nullptr);
                DeviceTest::OZDeviceHarness::ReleasePass();
                CountsForLoad(model.nInputs, model.nOutputs);
                DeviceSet(piSaved.get());
                ASSERT_TRUE(HasDevice());
            }
            SCOPED_TRACE("step " + std::to_string(nStep) + ": " + sStep);
            ASSERT_EQ(SavedRouting(Device()), model.Saved());
            WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
            Device().Process(vBlocks, DeviceTest::Time(256));
            ASSERT_TRUE(AllNear(vBlocks[0], 256, model.Output(model.anSelections[2])));
            ASSERT_TRUE(AllNear(vBlocks[1], 256, model.Output(model.anSelections[3])));
        }
    }
};

class PluginShapeModelVst2 : public PluginShapeModel
{
protected:
    void MakeKind(int32_t arg_nInputs, int32_t arg_nOutputs) override
    {
        module.pfnReset();
        piDevice = nullptr;
        // Claimed from its creation on, and again when it resumes.
        module.pfnOption(kTestVst2OptionInputs, arg_nInputs);
        module.pfnOption(kTestVst2OptionOutputs, arg_nOutputs);
        module.pfnOption(kTestVst2OptionOutputsOnResume, arg_nOutputs);
        Make();
    }
    bool CountsChange(uint32_t arg_nHow, int32_t arg_nInputs, int32_t arg_nOutputs, std::string& arg_rsStep) override
    {
        // Told with IOChanged from the host's thread or from the plug-in's own, then the idle tick.
        const bool bOwnThread = arg_nHow == 1;
        arg_rsStep = std::string(bOwnThread ? "own thread " : "IOChanged ") + std::to_string(arg_nInputs) + "/" +
                     std::to_string(arg_nOutputs);
        Counts(arg_nInputs, arg_nOutputs, bOwnThread);
        Idle();
        return true;
    }
    void CountsForLoad(int32_t arg_nInputs, int32_t arg_nOutputs) override
    {
        // Set when it resumes.
        module.pfnOption(kTestVst2OptionInputs, arg_nInputs);
        module.pfnOption(kTestVst2OptionOutputsOnResume, arg_nOutputs);
    }
    OZPlugin* DevicePtr() override { return piDevice.PObject(); }
    void DeviceSet(const IDevice::IState* arg_piState) override
    {
        piDevice = nullptr;
        if (arg_piState)
            piDevice = harness.Make<OZVST2>(*arg_piState);
    }
};

}   // namespace

TEST_F(PluginShapeModelVst2, RandomCountSequencesKeepTheRoutingAndPlayWhatTheModelSays)
{
    ASSERT_TRUE(module.IsLoaded());
    RunSeeds("VST 2", false);
    EXPECT_EQ(module.Log().nNullChannels, 0u);
}

namespace {

class PluginShapeModelVst3 : public PluginShapeModel
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(three.Ready());
        three.Reset(nullptr);
    }
    void MakeKind(int32_t arg_nInputs, int32_t arg_nOutputs) override
    {
        piDevice3 = nullptr;
        three.Reset(nullptr);
        Lie(arg_nInputs, arg_nOutputs);
        nRate = 0;
        piDevice3 = harness.Make<OZVST3>(OZVST3::OZStateEx(PluginDeviceTest::TestModulePath(L"Vst3TestOne.vst3")));
        if (piDevice3)
        {
            piDevice3->GetPluginState().wheelMix.GetControl()->SetValue(1.0f, 0);
            piDevice3->GetPluginState().wheelPan.GetControl()->SetValue(0.5f, 0);
            piDevice3->GetPluginState().wheelVol.GetControl()->SetValue(1.0f, 0);
        }
    }
    void Lie(int32_t arg_nInputs, int32_t arg_nOutputs)
    {
        // 0 keeps the module's own count: none is a count below 0.
        three.Record()->anChannelCount[0] = arg_nInputs ? arg_nInputs : -1;
        three.Record()->anChannelCount[1] = arg_nOutputs ? arg_nOutputs : -1;
    }
    void Tick()
    {
        OZTimer::IOnTimer& rTimer = dynamic_cast<OZAudioPluginVST3&>(*piDevice3->GetPlugin().PObject());
        rTimer.OnTimer(20, 0);
    }
    bool CountsChange(uint32_t arg_nHow, int32_t arg_nInputs, int32_t arg_nOutputs, std::string& arg_rsStep) override
    {
        arg_rsStep = std::to_string(arg_nInputs) + "/" + std::to_string(arg_nOutputs);
        Lie(arg_nInputs, arg_nOutputs);
        if (arg_nHow == 0)
        {
            // kIoChanged on the UI thread: followed at once.
            arg_rsStep = "kIoChanged " + arg_rsStep;
            EXPECT_EQ(Steinberg::kResultOk, three.Restart(Steinberg::Vst::kIoChanged));
        }
        else if (arg_nHow == 1)
        {
            // From the plug-in's own thread: the idle tick follows.
            arg_rsStep = "own thread " + arg_rsStep;
            std::thread([&] { three.Restart(Steinberg::Vst::kIoChanged); }).join();
            Tick();
        }
        else
        {
            // Found when it is activated again for another rate.
            arg_rsStep = "activated " + arg_rsStep;
            nRate = nRate == 32000 ? 24000 : 32000;   // neither the engine's rate
            piDevice3->SampleRateSet(nRate);
            Tick();
        }
        return true;
    }
    void CountsForLoad(int32_t arg_nInputs, int32_t arg_nOutputs) override { Lie(arg_nInputs, arg_nOutputs); }
    OZPlugin* DevicePtr() override { return piDevice3.PObject(); }
    void DeviceSet(const IDevice::IState* arg_piState) override
    {
        piDevice3 = nullptr;
        if (arg_piState)
            piDevice3 = harness.Make<OZVST3>(*arg_piState);
    }

    Vst3Test::Module three{L"Vst3TestOne.vst3"};
    OZAutoInterface<OZVST3> piDevice3;
    uint32_t nRate = 0;
};

}   // namespace

TEST_F(PluginShapeModelVst3, RandomCountSequencesKeepTheRoutingAndPlayWhatTheModelSays)
{
    RunSeeds("VST 3", true);
}
