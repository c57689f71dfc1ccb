// The VST 2 host callback: which host a call reaches, the answers per opcode, and which defaults log
// once, on every call or never.
#include "Vst2TestSupport.h"
#include "core/log/OZLog.h"
#include "plugins/vst2/OZVst2Host.h"
#include "support/OZTestLog.h"
#include "support/OZTestParamRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Vst2Test;

namespace {

const wchar_t* const kSource = L"OZVst2Host::_AudioMaster";

intptr_t CallWithoutEffect(int32_t arg_nOpcode, int32_t arg_nIndex = 0, intptr_t arg_nValue = 0,
                           void* arg_pPtr = nullptr)
{
    return OZVst2Host::AudioMasterCallback(nullptr, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, 0.0f);
}

TEST(Vst2Callback, DefaultsLogOncePerProcessOncePerHostOrNever)
{
    OZTestLog log(L"NorvaneTest-plugins", L"callback-defaults");
    ASSERT_EQ(OZVst2Host::Loading(), nullptr);
    // Calls that reach no host are answered by the defaults: 0 (the language 1), with their log
    // line once per process, once per host (here the one default host), or never. UpdateDisplay (42)
    // is left to the host test, which reaches the same once-per-process default through a host.
    enum
    {
        kNever,
        kOnce,
        kEvery   // once per host, however often it is asked
    };
    struct CASE
    {
        int32_t nOpcode;
        const wchar_t* pszName;
        int nLog;
    };
    const CASE aCases[] = {
        {0, L"Automate", kOnce},
        {1, L"Version", kEvery},
        {2, L"CurrentId", kEvery},
        {3, L"Idle", kOnce},
        {4, L"PinConnected", kOnce},
        {5, L"", kNever},
        {6, L"WantMidi", kOnce},
        {7, L"GetTime", kOnce},
        {8, L"ProcessEvents", kOnce},
        {9, L"SetTime", kOnce},
        {10, L"TempoAt", kOnce},
        {11, L"GetNumAutomatableParameters", kEvery},
        {12, L"GetParameterQuantization", kOnce},
        {13, L"IOChanged", kOnce},
        {14, L"NeedIdle", kOnce},
        {15, L"SizeWindow", kOnce},
        {16, L"GetSampleRate", kOnce},
        {17, L"GetBlockSize", kOnce},
        {18, L"GetInputLatency", kOnce},
        {19, L"GetOutputLatency", kOnce},
        {20, L"GetPreviousPlug", kEvery},
        {21, L"GetNextPlug", kEvery},
        {22, L"WillReplaceOrAccumulate", kOnce},
        {23, L"GetCurrentProcessLevel", kOnce},
        {24, L"GetAutomationState", kOnce},
        {25, L"OfflineStart", kOnce},
        {26, L"OfflineRead", kOnce},
        {27, L"OfflineWrite", kOnce},
        {28, L"OfflineGetCurrentPass", kOnce},
        {29, L"OfflineGetCurrentMetaPass", kOnce},
        {30, L"SetOutputSampleRate", kOnce},
        {31, L"GetOutputSpeakerArrangement", kOnce},
        {32, L"GetVendorString", kEvery},
        {33, L"GetProductString", kEvery},
        {34, L"GetVendorVersion", kEvery},
        {35, L"VendorSpecific", kOnce},
        {36, L"SetIcon", kEvery},
        {37, L"CanDo", kEvery},
        {38, L"", kNever},
        {39, L"OpenWindow", kOnce},
        {40, L"CloseWindow", kOnce},
        {41, L"GetDirectory", kOnce},
        {43, L"BeginEdit", kOnce},
        {44, L"EndEdit", kOnce},
        {45, L"OpenFileSelector", kOnce},
        {46, L"CloseFileSelector", kOnce},
        {47, L"EditFile", kOnce},
        {48, L"GetChunkFile", kOnce},
        {49, L"GetInputSpeakerArrangement", kOnce},
        {50, L"", kNever},
        {0x7FFFFFFF, L"", kNever},
        {-1, L"", kNever},
    };
    size_t nExpectedLines = 0;
    for (const CASE& rCase : aCases)
    {
        for (int i = 0; i < 3; ++i)
        {
            char szText[64] = {};
            EXPECT_EQ(CallWithoutEffect(rCase.nOpcode, 0, 0, szText), rCase.nOpcode == audioMasterGetLanguage ? 1 : 0)
                << rCase.nOpcode;
            EXPECT_EQ(szText[0], 0) << rCase.nOpcode;
        }
        const size_t nLines = rCase.nLog == kNever ? 0 : 1;
        nExpectedLines += nLines;
        if (rCase.nLog != kNever)
        {
            const OZStrW sName = rCase.pszName;
            const size_t nCount = log.Count(OZLog::kPlain, L"Not Implemented: VST2: _AudioMaster" + sName + L"()",
                                            (kSource + sName).c_str());
            // The default host may have told a per-host line before this test (another test of the
            // program asked it); never more than once.
            if (rCase.nLog == kEvery)
            {
                EXPECT_LE(nCount, nLines) << rCase.nOpcode;
                nExpectedLines -= nLines - nCount;
            }
            else
                EXPECT_EQ(nCount, nLines) << rCase.nOpcode;
        }
    }
    // Nothing else was logged: opcodes without a handler leave no line.
    size_t nLines = 0;
    const OZStrW sLog = log.Read();
    for (size_t n = sLog.find(L"Not Implemented: VST2: "); n != OZStrW::npos;
         n = sLog.find(L"Not Implemented: VST2: ", n + 1))
        ++nLines;
    EXPECT_EQ(nLines, nExpectedLines);
}

TEST(Vst2Callback, TheHostAnswersEachOpcode)
{
    OZTestLog log(L"NorvaneTest-plugins", L"callback-answers");
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Gain"), 48000);
    ASSERT_TRUE(host.IsValid());
    // Calls from inside the entry point reached the host being loaded; afterwards no host is loading.
    EXPECT_EQ(module.Log().nVersionAtEntry, 2400);
    EXPECT_EQ(module.Log().nCurrentIdAtEntry, 0);
    EXPECT_EQ(OZVst2Host::Loading(), nullptr);

    BLOCKS blocks(2, 300);
    OZAudioEngine::TIMEINFO sTime = Time(300);
    sTime.fTempo = 97.5;
    host->Process(blocks.vIn, blocks.vOut, sTime);

    struct CASE
    {
        int32_t nOpcode;
        int32_t nIndex;
        intptr_t nAnswer;
    };
    const CASE aCases[] = {
        {audioMasterVersion, 0, 2400},
        {audioMasterCurrentId, 0, 0},
        {audioMasterPinConnected, 0, 0},
        {audioMasterPinConnected, 1, 0},
        {audioMasterPinConnected, 2, 1},
        {audioMasterTempoAt, 0, 975000},
        {audioMasterNeedIdle, 0, 1},
        {audioMasterGetSampleRate, 0, 48000},
        {audioMasterGetBlockSize, 0, 16384},   // the longest block, not the last
        {audioMasterWillReplaceOrAccumulate, 0, 1},
        {audioMasterGetCurrentProcessLevel, 0, 2},
        {audioMasterGetVendorVersion, 0, 1200},
        {audioMasterGetLanguage, 0, 1},
        {5, 0, 0},
        {50, 0, 0},
        {audioMasterGetVendorString, 0, 0},   // null pointer: nothing written
        {audioMasterGetProductString, 0, 0},
        {audioMasterCanDo, 0, 0},
    };
    for (const CASE& rCase : aCases)
        EXPECT_EQ(module.CallHost(rCase.nOpcode, rCase.nIndex), rCase.nAnswer) << rCase.nOpcode << "/" << rCase.nIndex;

    char szText[64];
    std::memset(szText, 'x', sizeof(szText));
    EXPECT_EQ(module.CallHost(audioMasterGetVendorString, 0, 0, szText), 0);
    EXPECT_STREQ(szText, "Ozmira");
    EXPECT_EQ(szText[7], 'x');
    EXPECT_EQ(module.CallHost(audioMasterGetProductString, 0, 0, szText), 0);
    EXPECT_STREQ(szText, "Norvane");

    // The supported opcodes log nothing.
    EXPECT_EQ(log.Read().find(L"Not Implemented"), OZStrW::npos);

    // Midi wishes set the MIDI-in flag.
    for (int32_t nOpcode : {audioMasterWantMidi, audioMasterCanDo})
    {
        const_cast<WINAL::IAudioPlugin::INFO&>(host->PathGet()).bMidiIn = 0;
        char szSend[] = "sendVstMidiEvent";
        EXPECT_EQ(module.CallHost(nOpcode, 0, 0, szSend), 1);
        EXPECT_EQ(host->PathGet().bMidiIn, 1u) << nOpcode;
    }

    // A parameter the plug-in changes itself reaches every listener with its cookie.
    auto* pRecorder = new OZTestParamRecorder();
    OZAutoInterface<OZTestParamRecorder> piRecorder(pRecorder);
    pRecorder->Release();
    host->OnParamListen(piRecorder, 77, 0);
    EXPECT_EQ(module.CallHost(audioMasterAutomate, 2, 0, nullptr, 0.75f), 0);
    EXPECT_EQ(piRecorder->nCalls, 1u);
    EXPECT_EQ(piRecorder->nIndex, 2u);
    EXPECT_EQ(piRecorder->fValue, 0.75f);
    EXPECT_EQ(piRecorder->nCookie, 77u);

    // Opcodes the host leaves to the defaults log as they do: once per process, or once per host
    // (a second plug-in asking is told again).
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(module.CallHost(audioMasterUpdateDisplay), 0);
        EXPECT_EQ(module.CallHost(audioMasterGetPreviousPlug), 0);
    }
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: _AudioMasterUpdateDisplay()",
                        L"OZVst2Host::_AudioMasterUpdateDisplay"),
              1u);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: _AudioMasterGetPreviousPlug()",
                        L"OZVst2Host::_AudioMasterGetPreviousPlug"),
              1u);
    host->OnParamListen(piRecorder, 0, 1);
    OZHost second(PluginPath(L"Gain"));
    ASSERT_TRUE(second.IsValid());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(module.CallHost(audioMasterGetPreviousPlug), 0);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: _AudioMasterGetPreviousPlug()",
                        L"OZVst2Host::_AudioMasterGetPreviousPlug"),
              2u);
}

TEST(Vst2Callback, TimeInfoAndCapabilities)
{
    OZTestLog log(L"NorvaneTest-plugins", L"callback-time");
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());

    // Every request answers the host's one record; unsupported flags are logged once each.
    const intptr_t nTime = module.CallHost(audioMasterGetTime, 0, kVstSmpteValid | kVstTempoValid);
    EXPECT_NE(nTime, 0);
    EXPECT_EQ(module.CallHost(audioMasterGetTime, 0, kVstSmpteValid), nTime);
    EXPECT_EQ(module.CallHost(audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid), nTime);
    const wchar_t* const pszTimeSource = L"OZAudioPluginVST2::_AudioMasterGetTime";
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: TimeInfo: kVstSmpteValid", pszTimeSource), 1u);
    EXPECT_EQ(log.Read().find(L"TimeInfo: kVstTempoValid"), OZStrW::npos);
    EXPECT_EQ(module.CallHost(audioMasterGetTime, 0, kVstNanosValid | kVstClockValid), nTime);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: TimeInfo: kVstNanosValid", pszTimeSource), 1u);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: TimeInfo: kVstClockValid", pszTimeSource), 1u);

    struct CASE
    {
        const char* pszCanDo;
        intptr_t nAnswer;
    };
    const CASE aCases[] = {{"sendVstTimeInfo", 1},
                           {"sendVstMidiEventFlagIsRealtime", 1},
                           {"supplyIdle", 1},
                           {"shellCategory", 1},
                           {"receiveVstEvents", 0}};
    for (const CASE& rCase : aCases)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(module.CallHost(audioMasterCanDo, 0, 0, const_cast<char*>(rCase.pszCanDo)), rCase.nAnswer)
                << rCase.pszCanDo;
    }
    // Each question the host cannot answer is told once for the plug-in, however often it asks.
    char szOther[] = "receiveVstTimeInfo";
    EXPECT_EQ(module.CallHost(audioMasterCanDo, 0, 0, szOther), 0);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: CanDo: receiveVstEvents",
                        L"OZAudioPluginVST2::_AudioMasterCanDo"),
              1u);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: CanDo: receiveVstTimeInfo",
                        L"OZAudioPluginVST2::_AudioMasterCanDo"),
              1u);
    EXPECT_EQ(log.Read().find(L"CanDo: sendVstTimeInfo"), OZStrW::npos);
}

TEST(Vst2Callback, AnEffectStaysWithItsOwnHost)
{
    OZTestLog log(L"NorvaneTest-plugins", L"callback-binding");
    OZTestModule gain(L"Gain");
    OZTestModule synth(L"Synth");
    OZHost first(PluginPath(L"Gain"), 44100);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->Effect()->resvd1, reinterpret_cast<intptr_t>(static_cast<OZVst2Host*>(&*first)));
    // A host built later does not take the first effect's calls.
    OZHost second(PluginPath(L"Synth"), 96000);
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(gain.CallHost(audioMasterGetSampleRate), 44100);
    EXPECT_EQ(synth.CallHost(audioMasterGetSampleRate), 96000);
    // With no host loading, a call without an effect is answered by the defaults.
    second.Reset();
    EXPECT_EQ(OZVst2Host::Loading(), nullptr);
    EXPECT_EQ(CallWithoutEffect(audioMasterGetSampleRate), 0);
    EXPECT_EQ(gain.CallHost(audioMasterGetSampleRate), 44100);
}

// The entry point of a module the test plays itself: it calls the host with an effect closed
// earlier, on the loading thread, and hands out nothing.
AEffect* s_psClosedEffect = nullptr;
intptr_t s_nClosedAnswer = -1;

AEffect* EntryCallingAsTheClosedEffect(audioMasterCallback arg_pfnHost)
{
    s_nClosedAnswer = arg_pfnHost(s_psClosedEffect, audioMasterVersion, 0, 0, nullptr, 0.0f);
    return nullptr;
}

TEST(Vst2Callback, AClosedEffectIsBoundToNoHostThatLoadsLater)
{
    OZTestLog log(L"NorvaneTest-plugins", L"callback-closed");
    OZTestModule gain(L"Gain");
    OZTestModule synth(L"Synth");
    ASSERT_TRUE(gain.IsLoaded());
    ASSERT_TRUE(synth.IsLoaded());
    // A plug-in whose timer keeps calling the host after effClose, its record alive.
    gain.pfnOption(kTestVst2OptionKeepAfterClose, 1);
    gain.pfnOption(kTestVst2OptionLateCalls, 1);
    OZHost first(PluginPath(L"Gain"), 44100);
    ASSERT_TRUE(first.IsValid());
    AEffect* psClosed = first->Effect();
    first.Reset();
    for (int nTry = 0; nTry < 5000 && gain.Log().nLateCalls < 3; ++nTry)
        Sleep(1);
    ASSERT_GE(gain.Log().nLateCalls, 3u);

    // Another plug-in loads meanwhile, its entry point taking its time: the closed effect's calls from
    // its own thread reach the default answers, not the host being loaded.
    synth.pfnOption(kTestVst2OptionEntryStall, 300);
    const uint32_t nBefore = gain.Log().nLateCalls;
    OZHost second(PluginPath(L"Synth"), 96000);
    ASSERT_TRUE(second.IsValid());
    EXPECT_GT(gain.Log().nLateCalls, nBefore);
    EXPECT_EQ(gain.Log().nLateAnswers, 0u);
    EXPECT_EQ(psClosed->resvd1, OZVst2Host::kClosedEffect);
    gain.pfnOption(kTestVst2OptionLateCalls, -1);

    // Nor is it taken by an entry call on the loading thread itself.
    s_psClosedEffect = psClosed;
    OZVst2Host loader;
    EXPECT_EQ(loader._CallEntry(&EntryCallingAsTheClosedEffect), nullptr);
    EXPECT_EQ(s_nClosedAnswer, 0);
    EXPECT_EQ(psClosed->resvd1, OZVst2Host::kClosedEffect);
    // The host being loaded still hears its own calls from inside the entry point.
    EXPECT_EQ(synth.Log().nVersionAtEntry, 2400);
}

}   // namespace
