// The VST 3 host around the project's own test modules: the class start-up order, buses, blocks with
// their events, context and parameter queues, state chunks, the editor window, restarts, rate changes
// and the failure log. The test loads the module file the host loads, so it sees the module's record
// of the calls the host made.
#include "Vst3HostTestSupport.h"
#include "graphics/GraphicsTestSupport.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

using namespace Vst3Test;

namespace {

class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(one.Ready()) << "Vst3TestOne.vst3 beside the test program";
        one.Reset(nullptr);
    }

    // A host of the one-class module (one reference; the caller releases it).
    Host* NewOne(const char* arg_pszFailAt = nullptr)
    {
        one.Reset(arg_pszFailAt);
        return new Host(one.sPath, 44100);
    }

    OZTestLog log{L"NorvaneTest-vst3", L"Host"};
    Module one{L"Vst3TestOne.vst3"};
};

}   // namespace

TEST_F(Vst3Host, StartsTheClassInItsOrderAndStopsItInReverse)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    EXPECT_EQ("InitDll;GetPluginFactory;createInstance(Test Gain);comp.initialize(Test Gain);comp.getControllerClassId;"
              "createInstance(Controller);ctrl.initialize;setupProcessing(44100,16384);setActive(1);"
              // inputs: the auxiliary bus 0 is passed over, the first main bus (1) is taken, bus 2 never asked
              "getBusInfo(0,0,0);getBusInfo(0,0,1);activateBus(0,0,1,1);"
              "getBusInfo(0,1,0);activateBus(0,1,0,1);getBusInfo(1,0,0);activateBus(1,0,0,1);"
              "setComponentHandler;comp.connect;ctrl.notify(hello,7);ctrl.connect;"
              "comp.getState;ctrl.setComponentState(12);createView(editor);view.setFrame;ctrl.getParameterCount;"
              "setProcessing(1);"
              "getClassInfo2(0);getFactoryInfo;",
              std::string(one.Calls()));

    const WINAL::IAudioPlugin::INFO& rsInfo = pHost->PathGet();
    EXPECT_EQ(L"Test Gain", rsInfo.sName);
    EXPECT_EQ(L"Norvane Test Works", rsInfo.sVendor);
    EXPECT_EQ(L"https://norvane.example/test", rsInfo.sUrl);
    EXPECT_EQ(uint32_t(OZDeviceInfo::kTypeEQ), rsInfo.nType);   // "Fx|EQ" comes after "Fx|Dynamics"
    EXPECT_EQ(2u, rsInfo.nInputs);
    EXPECT_EQ(2u, rsInfo.nOutputs);
    EXPECT_EQ(1u, rsInfo.bMidiIn);
    EXPECT_EQ(1u, rsInfo.bPanel);
    EXPECT_TRUE(pHost->SubPluginsGet().empty());
    EXPECT_EQ(0u, pHost->SubPluginSet(L"Test Gain"));
    EXPECT_TRUE(pHost->PresetsGet().empty());

    one.Reset(nullptr);
    pHost->Release();
    // The view never took a window: it is not told it was removed.
    EXPECT_EQ("comp.disconnect;ctrl.disconnect;setProcessing(0);ctrl.terminate;setActive(0);comp.terminate;ExitDll;",
              std::string(one.Calls()));
    EXPECT_EQ(0u, log.Entries());
}

TEST_F(Vst3Host, AComponentThatIsItsOwnControllerIsEndedOnceAndGetsNoMissingInputBus)
{
    Module single(L"Vst3TestSingle.vst3");
    ASSERT_TRUE(single.Ready());
    single.Reset(nullptr);
    Host* pHost = new Host(single.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    const std::string sStart = single.Calls();
    EXPECT_EQ(std::string::npos, sStart.find("getControllerClassId"));
    EXPECT_EQ(std::string::npos, sStart.find("createInstance(Controller)"));
    EXPECT_EQ(2u, pHost->ParamGetAll().size());
    // Without an audio input bus it is handed no input bus.
    EXPECT_EQ(0u, pHost->PathGet().nInputs);
    Blocks blocks(0, 2, 16);
    blocks.Run(*pHost);
    EXPECT_EQ(0, single.Record()->nNumInputs);
    EXPECT_EQ(2, single.Record()->nOutputChannels);
    single.Reset(nullptr);
    pHost->Release();
    // Terminated once, after it was made inactive; never as a controller of its own.
    const std::string sEnd = single.Calls();
    EXPECT_NE(std::string::npos, sEnd.find("setProcessing(0);setActive(0);comp.terminate;ExitDll;"));
    EXPECT_EQ(sEnd.find("comp.terminate"), sEnd.rfind("comp.terminate"));
    EXPECT_EQ(std::string::npos, sEnd.find("ctrl.terminate"));
}

TEST_F(Vst3Host, AudioClassesBecomeSubPluginsAndOnlyANamedOneStarts)
{
    Module three(L"Vst3TestThree.vst3");
    ASSERT_TRUE(three.Ready());
    three.Reset(nullptr);
    Host* pHost = new Host(three.sPath, 44100);
    EXPECT_TRUE(pHost->IsValid());
    EXPECT_EQ(std::string::npos, std::string(three.Calls()).find("createInstance"));
    const OZVector<WINAL::IAudioPlugin::SUBPLUGIN> vSubPlugins = pHost->SubPluginsGet();
    ASSERT_EQ(3u, vSubPlugins.size());
    const wchar_t* apszNames[] = {L"Alpha", L"Beta", L"Gamma"};
    const uint32_t anIds[] = {0, 1, 3};   // class indexes: the controller class sits at 2
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(apszNames[i], vSubPlugins[i].sName);
        EXPECT_EQ(anIds[i], vSubPlugins[i].nId);
    }

    EXPECT_EQ(0u, pHost->SubPluginSet(L"Delta"));
    EXPECT_EQ(1u, pHost->SubPluginSet(L"Gamma"));
    EXPECT_NE(std::string::npos, std::string(three.Calls()).find("createInstance(Gamma);comp.initialize(Gamma)"));
    EXPECT_EQ(L"Gamma", pHost->NameGet());
    EXPECT_EQ(L"Gamma", pHost->PathGet().sName);
    three.Reset(nullptr);
    EXPECT_EQ(1u, pHost->SubPluginSet(L"Beta"));
    // The previous class stops before the next one is created.
    EXPECT_EQ(0u, std::string(three.Calls())
                      .find("comp.disconnect;ctrl.disconnect;setProcessing(0);ctrl.terminate;"
                            "setActive(0);comp.terminate;createInstance(Beta);"));
    pHost->Release();

    // Class 0 is the controller: the one audio class behind it is the module's plug-in and starts at
    // once, with nothing to choose and nothing logged.
    Module notFirst(L"Vst3TestNotFirst.vst3");
    ASSERT_TRUE(notFirst.Ready());
    notFirst.Reset(nullptr);
    pHost = new Host(notFirst.sPath, 44100);
    EXPECT_TRUE(pHost->IsValid());
    EXPECT_TRUE(pHost->SubPluginsGet().empty());
    EXPECT_NE(std::string::npos, std::string(notFirst.Calls()).find("createInstance(Alpha)"));
    EXPECT_EQ(L"Alpha", pHost->PathGet().sName);
    EXPECT_EQ(2u, pHost->PathGet().nOutputs);
    pHost->Release();
    EXPECT_EQ(0u, log.Entries());
}

TEST_F(Vst3Host, MidiBecomesNoteEventsAndAtMost128PerBlock)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    Blocks blocks(2, 2, 64);
    auto Pack = [](uint32_t s, uint32_t d1, uint32_t d2) { return s | (d1 << 8) | (d2 << 16); };
    std::vector<OZAudioEngine::MIDIEVENT> vEvents = {
        {Pack(0x92, 60, 127), 0, 3},      // note on, channel 2
        {Pack(0x83, 61, 64), 0, 4},       // note off, channel 3
        {Pack(0xA1, 62, 127), 1, 5},      // poly pressure, channel 1, port 1
        {Pack(0xB0, 7, 100), 0, 6},       // controller: not passed
        {Pack(0xE5, 0x7F, 0x7F), 0, 7},   // pitch bend at the top
        {Pack(0xC0, 3, 0), 0, 8},         // program change: not passed
    };
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), static_cast<uint32_t>(vEvents.size())};
    blocks.sTime.pMidiEvents = &sEvents;
    blocks.Run(*pHost);

    VST3TESTRECORD& r = *one.Record();
    ASSERT_EQ(4, r.nEvents);
    // Each event at its frame, as the VST 2 host passes them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<int32_t>({3, 4, 5, 7})[i], r.asEvents[i].sampleOffset) << i;
    const Vst::Event& rOn = r.asEvents[0];
    EXPECT_EQ(Vst::Event::kNoteOnEvent, rOn.type);
    EXPECT_EQ(2, rOn.noteOn.channel);
    EXPECT_EQ(60, rOn.noteOn.pitch);
    EXPECT_FLOAT_EQ(1.0f, rOn.noteOn.velocity);
    EXPECT_EQ(-1, rOn.noteOn.noteId);
    const Vst::Event& rOff = r.asEvents[1];
    EXPECT_EQ(Vst::Event::kNoteOffEvent, rOff.type);
    EXPECT_EQ(3, rOff.noteOff.channel);
    EXPECT_EQ(61, rOff.noteOff.pitch);
    EXPECT_FLOAT_EQ(64.0f / 127.0f, rOff.noteOff.velocity);
    EXPECT_EQ(-1, rOff.noteOff.noteId);
    const Vst::Event& rPressure = r.asEvents[2];
    EXPECT_EQ(Vst::Event::kPolyPressureEvent, rPressure.type);
    EXPECT_EQ(1, rPressure.polyPressure.channel);
    EXPECT_EQ(62, rPressure.polyPressure.pitch);
    EXPECT_FLOAT_EQ(1.0f, rPressure.polyPressure.pressure);
    const Vst::Event& rBend = r.asEvents[3];
    EXPECT_EQ(Vst::Event::kNoteExpressionValueEvent, rBend.type);
    EXPECT_EQ(Vst::kTuningTypeID, rBend.noteExpressionValue.typeId);
    EXPECT_EQ(-1, rBend.noteExpressionValue.noteId);
    EXPECT_DOUBLE_EQ(1.0, rBend.noteExpressionValue.value);

    // Channel and port filters; port -2 passes nothing and hands no list.
    struct CASE
    {
        int32_t nPort;
        int32_t nChannel;
        int32_t nExpected;
    } asCases[] = {{-1, 2, 1}, {1, -1, 1}, {0, -1, 5 - 2}, {-2, -1, -1}};
    for (const CASE& rCase : asCases)
    {
        pHost->MidiInDeviceSet(rCase.nPort);
        pHost->MidiInChannelSet(rCase.nChannel);
        blocks.Run(*pHost);
        EXPECT_EQ(rCase.nExpected, r.nEvents) << rCase.nPort << "/" << rCase.nChannel;
    }

    // 300 note-ons: the first 128 pass.
    pHost->MidiInDeviceSet(-1);
    pHost->MidiInChannelSet(-1);
    std::vector<OZAudioEngine::MIDIEVENT> vMany;
    for (uint32_t i = 0; i < 300; ++i)
        vMany.push_back({Pack(0x90, i % 128, 100), 0, 0});
    sEvents = OZAudioEngine::MIDIEVENTS{vMany.data(), 300};
    blocks.Run(*pHost);
    EXPECT_EQ(128, r.nEvents);
    EXPECT_EQ(127, r.asEvents[127].noteOn.pitch);

    // An event at or past the block's end belongs to no frame of it.
    std::vector<OZAudioEngine::MIDIEVENT> vLate = {{Pack(0x90, 1, 100), 0, 63}, {Pack(0x90, 2, 100), 0, 64}};
    sEvents = OZAudioEngine::MIDIEVENTS{vLate.data(), 2};
    blocks.Run(*pHost);
    ASSERT_EQ(1, r.nEvents);
    EXPECT_EQ(63, r.asEvents[0].sampleOffset);

    // A block without events hands no list.
    blocks.sTime.pMidiEvents = nullptr;
    blocks.Run(*pHost);
    EXPECT_EQ(-1, r.nEvents);
    pHost->Release();
}

TEST_F(Vst3Host, BlocksCarryTheContextTheMainBusesAndTheAudio)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    Blocks blocks(2, 2, 32);
    blocks.sTime.fSampleRate = 48000;
    blocks.sTime.fSamplePosition = 12345.9;
    blocks.sTime.fPpqPosition = 3.25;
    blocks.sTime.fTempo = 133.5;
    blocks.sTime.fTimeSigNumerator = 7.9;
    blocks.sTime.fTimeSigDenominator = 8.2;
    struct CASE
    {
        uint32_t nFlags;
        uint32_t nState;
    } asCases[] = {
        {0, 0x2600},
        {OZTimeReadout::kStatusRunning, 0x2602},
        {OZTimeReadout::kStatusRunning | OZTimeReadout::kStatusRecording, 0x2608},   // recording, not playing
        {OZTimeReadout::kStatusRecording, 0x2600},
        {OZTimeReadout::kStatusRunning | OZTimeReadout::kStatusCycle | OZTimeReadout::kStatusChanged, 0x2606},
        {OZTimeReadout::kStatusCycle, 0x2604},
    };
    VST3TESTRECORD& r = *one.Record();
    for (const CASE& rCase : asCases)
    {
        blocks.sTime.nFlags = rCase.nFlags;
        blocks.Run(*pHost);
        EXPECT_EQ(rCase.nState, r.sContext.state) << rCase.nFlags;
    }
    EXPECT_EQ(48000.0, r.sContext.sampleRate);
    EXPECT_EQ(12345, r.sContext.projectTimeSamples);
    EXPECT_EQ(3.25, r.sContext.projectTimeMusic);
    EXPECT_EQ(133.5, r.sContext.tempo);
    EXPECT_EQ(7, r.sContext.timeSigNumerator);
    EXPECT_EQ(8, r.sContext.timeSigDenominator);
    EXPECT_EQ(0, r.sContext.systemTime);
    EXPECT_EQ(1, r.nNumInputs);
    EXPECT_EQ(2, r.nInputChannels);
    EXPECT_EQ(2, r.nOutputChannels);
    EXPECT_EQ(32, r.nSamples);
    EXPECT_EQ(0, r.nInQueues);   // no parameter changed

    // The audio: the plug-in's gain (0.5) on every frame from the blocks' start frame.
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 32; ++n)
            blocks.vIn[c].Samples()[n] = static_cast<float>(n + c);
    blocks.Run(*pHost);
    EXPECT_FLOAT_EQ(15.5f, blocks.vOut[1].Samples()[30]);

    // A host block longer than the set-up's largest block goes in pieces; the second starts where the
    // first ends, in samples and in quarter notes, and holds the events of its own frames.
    Blocks longBlocks(2, 2, WINAL::kMaxBlockSize + 100);
    longBlocks.sTime.fSamplePosition = 1000;
    longBlocks.sTime.fPpqPosition = 2.0;
    longBlocks.sTime.fTempo = 150;
    std::vector<OZAudioEngine::MIDIEVENT> vEvents = {{0x403C90, 0, 10}, {0x403D90, 0, WINAL::kMaxBlockSize + 10}};
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), 2};
    longBlocks.sTime.pMidiEvents = &sEvents;
    const uint32_t nBefore = r.nBlocks;
    longBlocks.vIn[0].Samples()[WINAL::kMaxBlockSize + 99] = 4.0f;
    longBlocks.Run(*pHost);
    EXPECT_EQ(nBefore + 2, r.nBlocks);
    EXPECT_EQ(100, r.nSamples);
    EXPECT_FLOAT_EQ(2.0f, longBlocks.vOut[0].Samples()[WINAL::kMaxBlockSize + 99]);
    EXPECT_EQ(1000 + int64(WINAL::kMaxBlockSize), r.sContext.projectTimeSamples);
    EXPECT_DOUBLE_EQ(2.0 + WINAL::kMaxBlockSize / 44100.0 * 150.0 / 60.0, r.sContext.projectTimeMusic);
    ASSERT_EQ(1, r.nEvents);
    EXPECT_EQ(61, r.asEvents[0].noteOn.pitch);
    EXPECT_EQ(10, r.asEvents[0].sampleOffset);
    pHost->Release();
}

TEST_F(Vst3Host, ParametersEditsAndRestarts)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    // Only the automatable parameters, in the controller's order.
    OZVector<WINAL::IAudioPlugin::PARAM> vParams = pHost->ParamGetAll();
    ASSERT_EQ(2u, vParams.size());
    EXPECT_EQ(L"Gain", vParams[0].sName);
    EXPECT_EQ(L"dB", vParams[0].sLabel);
    EXPECT_EQ(0.5, vParams[0].fValue);
    EXPECT_EQ(L"Mix", vParams[1].sName);
    EXPECT_EQ(1.0, vParams[1].fValue);
    EXPECT_EQ(L"100=0.50", pHost->ParamDisplayGet(0));
    EXPECT_EQ(L"", pHost->ParamDisplayGet(2));

    Blocks blocks(2, 2, 16);
    one.Reset(nullptr);
    pHost->ParamSet(1, 0.25f);
    pHost->ParamSet(2, 0.75f);   // no such offered parameter: nothing
    // The controller hears of it at once, the processor with the next block: only what changed.
    EXPECT_EQ("ctrl.setParamNormalized(200);", std::string(one.Calls()));
    EXPECT_EQ(0.25, pHost->ParamGetAll()[1].fValue);
    EXPECT_EQ(L"200=0.25", pHost->ParamDisplayGet(1));
    blocks.Run(*pHost);
    ASSERT_EQ(1, one.Record()->nInQueues);
    EXPECT_EQ(200u, one.Record()->anInIds[0]);
    EXPECT_EQ(0.25, one.Record()->afInValues[0]);

    // The plug-in's editor moves a parameter: stored and told to the listeners.
    OZTestParamRecorder* pListener = new OZTestParamRecorder();
    OZAutoInterface<WINAL::IAudioPlugin::IOnParam> piListener(pListener);
    pListener->Release();
    pHost->OnParamListen(piListener, 77, 0);
    EXPECT_EQ(kResultOk, one.Edit(200, 0.75));
    EXPECT_EQ(1u, pListener->nCalls);
    EXPECT_EQ(1u, pListener->nIndex);
    EXPECT_EQ(0.75f, pListener->fValue);
    EXPECT_EQ(77u, pListener->nCookie);
    EXPECT_EQ(0.75, pHost->ParamGetAll()[1].fValue);
    EXPECT_EQ(kInvalidArgument, one.Edit(300, 0.1));   // read-only
    EXPECT_EQ(1u, pListener->nCalls);
    // The processor follows the plug-in's own edit with the next block.
    blocks.Run(*pHost);
    ASSERT_EQ(1, one.Record()->nInQueues);
    EXPECT_EQ(200u, one.Record()->anInIds[0]);
    EXPECT_EQ(0.75, one.Record()->afInValues[0]);

    // Restarts: parameter values and the buses' channels are read again, other flags are logged (the
    // latency once per plug-in); every flag of a call is done, as if asked alone, and bits beyond the
    // known ones do nothing.
    struct CASE
    {
        int32 nFlags;
        std::vector<const wchar_t*> vpszTexts;
    } asCases[] = {
        {Vst::kReloadComponent, {L"Not Implemented: VST3: kReloadComponent"}},
        {Vst::kIoChanged, {}},   // the buses are read again: the same channels
        {Vst::kLatencyChanged, {L"Not Implemented: VST3: kLatencyChanged"}},
        {Vst::kParamTitlesChanged, {L"Not Implemented: VST3: kParamTitlesChanged"}},
        {Vst::kMidiCCAssignmentChanged, {}},   // the mapping is read again
        {Vst::kNoteExpressionChanged, {L"Not Implemented: VST3: kNoteExpressionChanged"}},
        {Vst::kIoTitlesChanged, {L"Not Implemented: VST3: kIoTitlesChanged"}},
        {Vst::kParamValuesChanged | Vst::kLatencyChanged, {}},   // logged already
        {Vst::kIoChanged | Vst::kParamTitlesChanged | Vst::kIoTitlesChanged | 256,
         {L"Not Implemented: VST3: kParamTitlesChanged", L"Not Implemented: VST3: kIoTitlesChanged"}},
        {256, {}},
        {0, {}},
    };
    // The host says it acts where it does (the values, the buses, the controller map); flags it only
    // logs are not implemented.
    const auto Answer = [](int32 arg_nFlags) {
        return (arg_nFlags & (Vst::kParamValuesChanged | Vst::kIoChanged | Vst::kMidiCCAssignmentChanged))
                   ? kResultOk
                   : kNotImplemented;
    };
    // How often each of the case's texts stands in the log.
    const auto Counts = [&](const CASE& arg_rCase) {
        std::vector<size_t> vnCounts;
        for (const wchar_t* pszText : arg_rCase.vpszTexts)
            vnCounts.push_back(log.Count(OZLog::kPlain, pszText, L"OZAudioPluginVST3::_OnRestartComponent"));
        return vnCounts;
    };
    const auto OneMoreEach = [](std::vector<size_t> arg_vnCounts) {
        for (size_t& rnCount : arg_vnCounts)
            ++rnCount;
        return arg_vnCounts;
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.nFlags);
        const size_t nEntries = log.Entries();
        const std::vector<size_t> vnBefore = Counts(rCase);
        EXPECT_EQ(Answer(rCase.nFlags), one.Restart(rCase.nFlags));
        EXPECT_EQ(nEntries + rCase.vpszTexts.size(), log.Entries());
        EXPECT_EQ(OneMoreEach(vnBefore), Counts(rCase));
    }
    // The same from a thread of the plug-in's own: nothing happens on that thread; the UI thread's
    // idle tick does the same work afterwards.
    for (CASE rCase : asCases)
    {
        SCOPED_TRACE(rCase.nFlags);
        // The latency's line was written once for this plug-in above: never again.
        rCase.vpszTexts.erase(std::remove_if(rCase.vpszTexts.begin(), rCase.vpszTexts.end(),
                                             [](const wchar_t* arg_pszText) {
                                                 return std::wcscmp(arg_pszText,
                                                                    L"Not Implemented: VST3: kLatencyChanged") == 0;
                                             }),
                              rCase.vpszTexts.end());
        const size_t nEntries = log.Entries();
        const std::vector<size_t> vnBefore = Counts(rCase);
        tresult nAnswer = kResultOk;
        std::thread([&] { nAnswer = one.Restart(rCase.nFlags); }).join();
        EXPECT_EQ(Answer(rCase.nFlags), nAnswer);
        EXPECT_EQ(nEntries, log.Entries());
        if (!rCase.vpszTexts.empty())
        {
            EXPECT_TRUE(PumpUntil([&] { return log.Entries() == nEntries + rCase.vpszTexts.size(); }, 5000, kHostPump));
            EXPECT_EQ(OneMoreEach(vnBefore), Counts(rCase));
        }
    }
    PumpFor(60, kHostPump);
    EXPECT_EQ(1u, log.Count(OZLog::kPlain, L"Not Implemented: VST3: kLatencyChanged",
                            L"OZAudioPluginVST3::_OnRestartComponent"));
    // The controller's values change behind the host's back (a preset the plug-in chose itself), told
    // with another flag beside kParamValuesChanged, on the UI thread and from the plug-in's own
    // thread: the values are read again, the listeners hear of them and the processor gets them.
    for (bool bOwnThread : {false, true})
    {
        SCOPED_TRACE(bOwnThread);
        const double fValue = bOwnThread ? 0.375 : 0.125;
        blocks.Run(*pHost);
        one.ControllerSet(100, fValue);
        const uint32_t nCalls = pListener->nCalls;
        if (bOwnThread)
        {
            std::thread([&] { one.Restart(Vst::kParamValuesChanged | Vst::kLatencyChanged); }).join();
            EXPECT_TRUE(PumpUntil([&] { return pHost->ParamGetAll()[0].fValue == fValue; }, 5000, kHostPump));
        }
        else
        {
            EXPECT_EQ(kResultOk, one.Restart(Vst::kParamValuesChanged | Vst::kLatencyChanged));
        }
        EXPECT_EQ(fValue, pHost->ParamGetAll()[0].fValue);   // the controller's own value
        EXPECT_EQ(nCalls + 1, pListener->nCalls);            // only the value that changed
        EXPECT_EQ(0u, pListener->nIndex);
        EXPECT_EQ(static_cast<float>(fValue), pListener->fValue);
        blocks.Run(*pHost);
        ASSERT_EQ(1, one.Record()->nInQueues);
        EXPECT_EQ(100u, one.Record()->anInIds[0]);
        EXPECT_EQ(fValue, one.Record()->afInValues[0]);
    }
    pHost->OnParamListen(piListener, 0, 1);
    pHost->Release();
}

TEST_F(Vst3Host, ReadOnlyValuesReachTheControllerOnTheIdleTimer)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    VST3TESTRECORD& r = *one.Record();
    r.fMeter = 0.42;
    Blocks blocks(2, 2, 16);
    blocks.Run(*pHost);
    EXPECT_EQ(-1.0, r.fControllerMeter);   // not on the audio thread
    r.fMeter = -1.0;
    one.Reset(nullptr);
    r.fMeter = -1.0;

    // The idle timer runs from this thread's message loop.
    PumpUntil([&] { return r.fControllerMeter == 0.42; }, 5000, kHostPump);
    EXPECT_EQ(0.42, r.fControllerMeter);
    // Passed once: the marks are cleared.
    PumpFor(50, kHostPump);
    EXPECT_EQ("ctrl.setParamNormalized(300);", std::string(one.Calls()));
    pHost->Release();
}

TEST_F(Vst3Host, StateChunkJoinsBothSidesAndADamagedChunkIsRefused)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    OZSharedBuffer sChunk = pHost->StateGet();
    ASSERT_EQ(8u + 12u + 6u, sChunk.Size());
    const uint8_t* p = sChunk.Data();
    EXPECT_EQ(12, p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    EXPECT_EQ(0, std::memcmp(p + 4, "COMP", 4));
    EXPECT_EQ(6, p[16] | p[17] << 8 | p[18] << 16 | p[19] << 24);
    EXPECT_EQ(0, std::memcmp(p + 20, "CTRL\x01\x02", 6));

    one.Reset(nullptr);
    pHost->StateSet(sChunk);
    EXPECT_EQ("comp.setState(12);ctrl.setComponentState(12);ctrl.setState(6);", std::string(one.Calls()));

    // A controller without state: the second size is 0 and only the component's part is handed back.
    one.Record()->bEmptyControllerState = 1;
    sChunk = pHost->StateGet();
    ASSERT_EQ(20u, sChunk.Size());
    EXPECT_EQ(0, sChunk.Data()[16] | sChunk.Data()[17] | sChunk.Data()[18] | sChunk.Data()[19]);
    one.Reset(nullptr);
    pHost->StateSet(sChunk);
    EXPECT_EQ("comp.setState(12);ctrl.setComponentState(12);", std::string(one.Calls()));
    one.Reset(nullptr);
    pHost->StateSet(OZSharedBuffer());
    EXPECT_EQ("", std::string(one.Calls()));

    // Chunks whose sizes point outside them: logged, nothing handed to the plug-in, no crash.
    auto Make = [](std::vector<uint8_t> arg_vBytes) {
        return OZSharedBuffer::Copy(arg_vBytes.data(), arg_vBytes.size());
    };
    const std::vector<std::vector<uint8_t>> vDamaged = {
        {1, 0, 0, 0},                                       // shorter than both size fields
        {5, 0, 0, 0, 'C', 'O', 'M', 'P', 0, 0, 0},          // A runs into the second size field
        {4, 0, 0, 0, 'C', 'O', 'M', 'P', 9, 0, 0, 0, 1},    // B past the end
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},   // A near 4 GiB
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0},            // B near 4 GiB
    };
    for (const std::vector<uint8_t>& rBytes : vDamaged)
    {
        one.Reset(nullptr);
        const size_t nEntries = log.Entries();
        pHost->StateSet(Make(rBytes));
        EXPECT_EQ("", std::string(one.Calls())) << rBytes.size();
        EXPECT_EQ(nEntries + 1, log.Entries());
    }
    EXPECT_EQ(vDamaged.size(),
              log.Count(OZLog::kError,
                        L"(nSize >= 8) && (4 + nA + 4 <= nSize) && (8 + nA + nB <= nSize) -> Damaged state chunk for "
                        L"\"Test Gain\"",
                        L"OZAudioPluginVST3::State"));
    pHost->Release();
}

TEST_F(Vst3Host, ARateChangeRunsTheProcessingSetUpAgain)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    one.Reset(nullptr);
    pHost->SampleRateSet(48000);
    EXPECT_EQ("setProcessing(0);setActive(0);setupProcessing(48000,16384);setActive(1);setProcessing(1);",
              std::string(one.Calls()));
    one.Reset(nullptr);
    pHost->SampleRateSet(48000);
    EXPECT_EQ("", std::string(one.Calls()));
    pHost->Release();
}

TEST_F(Vst3Host, EditorWindowHoldsTheViewsChildWindow)
{
    Host* pHost = NewOne();
    ASSERT_TRUE(pHost->IsValid());
    const uint32_t bShown = pHost->PanelSet(WINAL::IAudioPlugin::POSITION{40, 30}, nullptr);
    ASSERT_EQ(1u, bShown);
    const HWND hwndChild = one.ViewWindow();
    ASSERT_NE(nullptr, hwndChild);
    const HWND hwndEditor = GetParent(hwndChild);
    ASSERT_NE(nullptr, hwndEditor);
    wchar_t szClass[64] = {};
    GetClassNameW(hwndEditor, szClass, 64);
    EXPECT_STREQ(L"OZAudioPlugin::_hwndEditor", szClass);
    RECT rcClient = {};
    GetClientRect(hwndEditor, &rcClient);
    EXPECT_EQ(320, rcClient.right);
    EXPECT_EQ(200, rcClient.bottom);
    const WINAL::IAudioPlugin::PANEL sPanel = pHost->PanelGet();
    EXPECT_EQ(1u, sPanel.bEditor);
    EXPECT_EQ(1u, sPanel.bVisible);
    EXPECT_EQ(40, sPanel.nLeft);
    EXPECT_EQ(30, sPanel.nTop);

    // What a person sees: the editor window with the view's child window, saved as a picture.
    UpdateWindow(hwndEditor);
    RedrawWindow(hwndEditor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    OZTestPump::PumpPending(OZTestPump::HANDLING::Dispatch);
    HDC hdcWindow = GetDC(hwndEditor);
    HDC hdcMemory = CreateCompatibleDC(hdcWindow);
    HBITMAP hBitmap = CreateCompatibleBitmap(hdcWindow, 320, 200);
    HGDIOBJ hOld = SelectObject(hdcMemory, hBitmap);
    BitBlt(hdcMemory, 0, 0, 320, 200, hdcWindow, 0, 0, SRCCOPY);
    SelectObject(hdcMemory, hOld);
    BITMAPINFO sInfo = {};
    sInfo.bmiHeader.biSize = sizeof(sInfo.bmiHeader);
    sInfo.bmiHeader.biWidth = 320;
    sInfo.bmiHeader.biHeight = -200;
    sInfo.bmiHeader.biPlanes = 1;
    sInfo.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> vPixels(320 * 200);
    GetDIBits(hdcMemory, hBitmap, 0, 200, vPixels.data(), &sInfo, DIB_RGB_COLORS);
    DeleteObject(hBitmap);
    DeleteDC(hdcMemory);
    ReleaseDC(hwndEditor, hdcWindow);
    GraphicsTest::SavePng(L"vst3_editor.png", 320, 200, false,
                          [&](uint32_t x, uint32_t y) { return vPixels[y * 320 + x] | 0xFF000000u; });
    EXPECT_EQ(0x0028 | 0x78 << 8 | 0xC8 << 16, static_cast<int>(RGB(40, 120, 200)));
    EXPECT_EQ(0x2878C8u, vPixels[190 * 320 + 10] & 0xFFFFFFu);   // the view's blue, as BGR in the bitmap
    EXPECT_EQ(0xFAC828u, vPixels[40 * 320 + 160] & 0xFFFFFFu);   // its yellow bar

    // The view asks for another size; a null rectangle is refused.
    EXPECT_EQ(kResultOk, one.Resize(400, 250));
    GetClientRect(hwndEditor, &rcClient);
    EXPECT_EQ(400, rcClient.right);
    EXPECT_EQ(250, rcClient.bottom);
    EXPECT_EQ(kInvalidArgument, one.Resize(-1, 0));

    // Closing only hides; a second PanelSet shows the same window.
    SendMessageW(hwndEditor, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, pHost->PanelGet().bVisible);
    EXPECT_EQ(1u, pHost->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr));
    EXPECT_EQ(hwndChild, one.ViewWindow());
    EXPECT_EQ(1u, pHost->PanelGet().bVisible);

    one.Reset(nullptr);
    pHost->Release();
    EXPECT_EQ(0u, std::string(one.Calls()).find("comp.disconnect;ctrl.disconnect;view.removed;setProcessing(0);"));
    EXPECT_FALSE(IsWindow(hwndEditor));
}

TEST_F(Vst3Host, FailuresAreLoggedWithTheirTextsAndOnlySomeAreFatal)
{
    const std::wstring sName = L"\"Test Gain\"";
    struct CASE
    {
        const char* pszFailAt;
        const wchar_t* pszText;   // null: nothing logged
        uint32_t nKind;
        bool bFatal;
    } asCases[] = {
        {"InitDll", nullptr, OZLog::kError, true},
        {"createInstance(Test Gain)",
         L"(_Factory().createInstance(sClassInfo.cid, Vst::IComponent::iid, (void**)&_piVst3ProcessorComponent) == "
         L"kResultOk) && _piVst3ProcessorComponent -> Can't create ProcessorComponent for ",
         OZLog::kError, true},
        {"comp.initialize(Test Gain)",
         L"_ProcessorComponent().initialize(this) == kResultOk -> Can't initialize ProcessorComponent for ",
         OZLog::kError, true},
        {"createInstance(Controller)", L"_piVst3EditController -> Can't create EditController for ", OZLog::kError,
         true},
        {"ctrl.initialize", L"_EditController().initialize(this) == kResultOk -> Can't initialize EditController for ",
         OZLog::kError, true},
        {"setupProcessing(44100,16384)",
         L"_piVst3AudioProcessor->setupProcessing(sProcessSetup) == kResultOk -> Can't 'setupProcessing' for ",
         OZLog::kError, true},
        {"setActive(1)", L"_ProcessorComponent().setActive(1) == kResultOk -> Can't 'setActive' for ", OZLog::kError,
         true},
        {"getBusInfo(0,0,1)",
         L"_ProcessorComponent().getBusInfo(MediaTypes::kAudio, BusDirections::kInput, nBus, sInfo) == kResultOk -> "
         L"Can't 'getBusInfo' for ",
         OZLog::kError, false},
        {"activateBus(0,0,1,1)",
         L"_ProcessorComponent().activateBus(MediaTypes::kAudio, BusDirections::kInput, nBus, 1) == kResultOk -> Can't "
         L"'activateBus' for ",
         OZLog::kError, false},
        {"getBusInfo(0,1,0)",
         L"_ProcessorComponent().getBusInfo(MediaTypes::kAudio, BusDirections::kOutput, nBus, sInfo) == kResultOk -> "
         L"Can't 'getBusInfo' for ",
         OZLog::kError, false},
        {"activateBus(0,1,0,1)",
         L"_ProcessorComponent().activateBus(MediaTypes::kAudio, BusDirections::kOutput, nBus, 1) == kResultOk -> "
         L"Can't 'activateBus' for ",
         OZLog::kError, false},
        {"getBusInfo(1,0,0)",
         L"_ProcessorComponent().getBusInfo (MediaTypes::kEvent, BusDirections::kInput, nBus, sInfo) == kResultOk -> "
         L"Can't 'getBusInfo' for ",
         OZLog::kError, false},
        {"activateBus(1,0,0,1)",
         L"_ProcessorComponent().activateBus(MediaTypes::kEvent, BusDirections::kInput, nBus, 1) == kResultOk -> Can't "
         L"'activateBus' for ",
         OZLog::kError, false},
        {"setComponentHandler",
         L"_EditController().setComponentHandler(&_iOnPlugEdit) == kResultOk -> Can't 'setComponentHandler' for ",
         OZLog::kError, false},
        {"comp.connect",
         L"(nResult = _piVst3ConnectionPointComponent ->connect(_piVst3ConnectionPointController)) == kResultOk -> "
         L"Can't 'connect' for ",
         OZLog::kError, false},
        {"ctrl.connect",
         L"(nResult = _piVst3ConnectionPointController->connect(_piVst3ConnectionPointComponent )) == kResultOk -> "
         L"Can't 'connect' for ",
         OZLog::kError, false},
        {"ctrl.setComponentState",
         L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setComponentState' for ", OZLog::kError,
         false},
        {"createView(editor)",
         L"_piVst3EditorView = _EditController().createView(ViewType::kEditor) -> Cant 'createView' for ",
         OZLog::kError, false},
        {"setProcessing(1)", L"(nResult == kResultOk) || (nResult == kNotImplemented) -> Can't 'setProcessing' for ",
         OZLog::kError, false},
    };
    for (const CASE& rCase : asCases)
    {
        const size_t nEntries = log.Entries();
        Host* pHost = NewOne(rCase.pszFailAt);
        EXPECT_EQ(rCase.bFatal, !pHost->IsValid()) << rCase.pszFailAt;
        if (rCase.pszText)
        {
            EXPECT_TRUE(log.Has(rCase.nKind, rCase.pszText + sName, L"OZAudioPluginVST3::_Init")) << rCase.pszFailAt;
        }
        EXPECT_EQ(nEntries + (rCase.pszText ? 1 : 0), log.Entries()) << rCase.pszFailAt;
        if (std::string(rCase.pszFailAt) == "createView(editor)")
        {
            EXPECT_EQ(0u, pHost->PathGet().bPanel);
            EXPECT_EQ(0u, pHost->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr));
        }
        pHost->Release();
    }

    // Loading: a missing module, a module without the exports, a factory that is not given.
    const std::wstring sMissing = OZTestFolder::ProgramFolder() + L"NoSuchModule.vst3";
    Host* pHost = new Host(sMissing, 44100);
    EXPECT_FALSE(pHost->IsValid());
    pHost->Release();
    EXPECT_TRUE(log.Has(
        OZLog::kError, L"_hModule = LoadLibrary(arg_rszDllPath.c_str()) -> Can't load Module for \"" + sMissing + L"\"",
        L"OZAudioPluginVST3::_Load"));

    const std::wstring sPlain = OZTestFolder::ProgramFolder() + L"NorvaneTestAsio.dll";
    pHost = new Host(sPlain, 44100);
    EXPECT_FALSE(pHost->IsValid());
    pHost->Release();
    const std::wstring sQuoted = L"\"" + sPlain + L"\"";
    EXPECT_TRUE(
        log.Has(OZLog::kWarning,
                L"InitDll = (bool(*)())GetProcAddress(_hModule, \"InitDll\") -> Can't find 'InitDll()' for " + sQuoted,
                L"OZAudioPluginVST3::_Load"));
    EXPECT_TRUE(
        log.Has(OZLog::kWarning,
                L"_ExitDll = (bool(*)())GetProcAddress(_hModule, \"ExitDll\") -> Can't find 'ExitDll()' for " + sQuoted,
                L"OZAudioPluginVST3::_Load"));
    EXPECT_TRUE(log.Has(OZLog::kError,
                        L"FactoryProc = (GetFactoryProc)GetProcAddress(_hModule, \"GetPluginFactory\") -> Can't find "
                        L"'GetPluginFactory()' for " +
                            sQuoted,
                        L"OZAudioPluginVST3::_Load"));

    pHost = NewOne("GetPluginFactory");
    EXPECT_FALSE(pHost->IsValid());
    pHost->Release();
    EXPECT_TRUE(log.Has(OZLog::kError,
                        L"_piVst3Factory = FactoryProc() -> Can't create 'IPluginFactory' for \"" + one.sPath + L"\"",
                        L"OZAudioPluginVST3::_Load"));

    // WINAL::LoadPlugin creates the VST 3 host for technology 1.
    one.Reset(nullptr);
    OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(one.sPath, WINAL::kPluginVST3, 44100);
    ASSERT_TRUE(piPlugin.IsValid());
    EXPECT_EQ(L"Test Gain", piPlugin->PathGet().sName);
}
