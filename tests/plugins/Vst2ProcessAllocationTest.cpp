// The VST 2 host's process call allocates nothing and logs nothing, not even for the plug-in's own
// calls back into the host (those without an effect and its parameter changes included): every
// allocation of this test program is counted while the counting thread is armed.
#include "Vst2TestSupport.h"
#include "core/log/OZLog.h"
#include "support/OZAllocationCounter.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Vst2Test;

class OZQuietListener : public WINAL::IAudioPlugin::IOnParam
{
public:
    void OnParam(uint32_t, float, uint64_t) override { ++nCalls; }
    uint32_t nCalls = 0;
};

TEST(Vst2Process, AllocatesAndLogsNothing)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-process");
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    module.pfnOption(kTestVst2OptionAskInProcess, 1);
    module.pfnOption(kTestVst2OptionAutomateInProcess, 1);
    // A default that logs on every call, asked without an effect: it reaches no host.
    module.pfnOption(kTestVst2OptionNullEffectInProcess, audioMasterGetNumAutomatableParameters);
    auto* pListener = new OZQuietListener;
    OZAutoInterface<OZQuietListener> piListener(pListener);
    pListener->Release();
    host->OnParamListen(piListener, 0, 0);
    std::vector<OZAudioEngine::MIDIEVENT> vEvents(200, OZAudioEngine::MIDIEVENT{0x403C90, 0, 1});
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), 200};
    BLOCKS blocks(2, 20000, 0.5f);
    OZAudioEngine::TIMEINFO sTime = Time(20000, &sEvents);
    sTime.nFlags = OZTimeReadout::kStatusRunning | OZTimeReadout::kStatusChanged;
    host->MidiInChannelSet(0);

    {
        OZTest::OZAllocationCounter counter;
        for (uint32_t nFrames : {64u, 256u, 1024u, 20000u})
        {
            sTime.nFrames = nFrames;
            host->Process(blocks.vIn, blocks.vOut, sTime);
        }
        counter.Disarm();
        EXPECT_EQ(counter.Total(), 0u) << counter.Describe();
    }
    EXPECT_EQ(module.Log().nProcessCalls, 5u);
    EXPECT_EQ(module.Log().nLastEvents, 128);
    EXPECT_EQ(log.Read().find(L"askedWhileProcessing"), OZStrW::npos);
    EXPECT_EQ(log.Read().find(L"kVstBarsValid"), OZStrW::npos);
    EXPECT_EQ(log.Read().find(L"GetNumAutomatableParameters"), OZStrW::npos);
    EXPECT_EQ(piListener->nCalls, 5u);   // parameter 1, once per process call

    // The same questions off the audio thread are logged.
    char szCanDo[] = "askedWhileProcessing";
    module.CallHost(audioMasterCanDo, 0, 0, szCanDo);
    module.CallHost(audioMasterGetTime, 0, kVstBarsValid);
    OZVst2Host::AudioMasterCallback(nullptr, audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: _AudioMasterGetNumAutomatableParameters()",
                        L"OZVst2Host::_AudioMasterGetNumAutomatableParameters"),
              1u);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: CanDo: askedWhileProcessing",
                        L"OZAudioPluginVST2::_AudioMasterCanDo"),
              1u);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: TimeInfo: kVstBarsValid",
                        L"OZAudioPluginVST2::_AudioMasterGetTime"),
              1u);
}

}   // namespace
