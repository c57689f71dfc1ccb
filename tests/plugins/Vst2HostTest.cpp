// The VST 2 host against the test plug-ins: loading and its failures, the preparation order, the
// process call with its time information and MIDI events, programs, parameters, chunks, shells and
// the program's own plug-in module.
#include "Vst2TestSupport.h"
#include "core/log/OZLog.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"
#include "support/OZTestPump.h"
#include "support/OZTestUserState.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

using namespace Vst2Test;

namespace {

const wchar_t* const kLoadSource = L"OZAudioPluginVST2::_Load";
const wchar_t* const kSubSource = L"OZAudioPluginVST2::_LoadPluginOrSubPlugin";

TEST(Vst2Host, LoadsByEitherEntryAndLogsEveryFailure)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-load");
    const OZStrW sEntryWarning = L"_dllMain = (AEffect*(*)(audioMasterCallback))GetProcAddress(_hModule, "
                                 L"\"VSTPluginMain\") -> Can't find 'VSTPluginMain()' for ";
    struct CASE
    {
        OZStrW sPath;
        bool bValid;
        const wchar_t* pszSource;   // the failure's source, null when none
        OZStrW sText;               // its text before the quoted path
        uint32_t nKind;
        bool bEntryWarning;
    };
    const CASE aCases[] = {
        {PluginPath(L"Gain"), true, nullptr, L"", 0, false},
        {PluginPath(L"MainOnly"), true, nullptr, L"", 0, true},
        {PluginPath(L"Missing"), false, kLoadSource,
         L"_hModule = LoadLibrary(arg_rszDllPath.c_str()) -> Can't load Module for ", OZLog::kError, false},
        {PluginPath(L"NoEntry"), false, kLoadSource, L"_dllMain -> Can't find any EntryPoint for ", OZLog::kError,
         true},
        {PluginPath(L"NullEntry"), false, kSubSource,
         L"_psVst2AEffect = _dllMain(AudioMasterCallback) -> Plugin has no 'AEffect' - ", OZLog::kError, false},
        {PluginPath(L"WrongMagic"), false, kSubSource, L"_Effect().magic == kEffectMagic -> Incorrect 'VstMagic' for ",
         OZLog::kError, false},
    };
    for (const CASE& rCase : aCases)
    {
        OZHost host(rCase.sPath);
        EXPECT_EQ(host.IsValid(), rCase.bValid) << rCase.sPath.c_str();
        const OZStrW sQuoted = L"\"" + rCase.sPath + L"\"";
        EXPECT_EQ(log.Count(OZLog::kWarning, sEntryWarning + sQuoted, kLoadSource), rCase.bEntryWarning ? 1u : 0u)
            << rCase.sPath.c_str();
        if (rCase.pszSource)
        {
            EXPECT_EQ(log.Count(rCase.nKind, rCase.sText + sQuoted, rCase.pszSource), 1u) << rCase.sPath.c_str();
        }
        EXPECT_EQ(log.Count(OZLog::kWarning, L"piAudioPlugin -> Can't create AudioPlugin for " + sQuoted,
                            L"WINAL::LoadPlugin"),
                  rCase.bValid ? 0u : 1u)
            << rCase.sPath.c_str();
    }
    EXPECT_EQ(log.Count(OZLog::kAction, L"Load VST2-plugin: \"TestVst2Gain\"", L"WINAL::LoadPlugin"), 1u);
}

TEST(Vst2Host, PreparesAndClosesTheEffectInItsFixedOrder)
{
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Gain"), 48000);
    ASSERT_TRUE(host.IsValid());
    // Opened first, so that an effect that builds itself when it opens learns the rate and the block
    // size afterwards.
    const std::vector<int32_t> vnInit = {effGetPlugCategory,
                                         effOpen,
                                         effGetEffectName,
                                         effGetVendorString,
                                         effGetNumMidiInputChannels,
                                         effGetNumMidiOutputChannels,
                                         effSetSampleRate,
                                         effSetBlockSize,
                                         effSetBlockSizeAndSampleRate,
                                         effSetBypass,
                                         effSetProcessPrecision,
                                         effMainsChanged,
                                         effStartProcess,
                                         effCanDo,
                                         effGetPlugCategory};
    EXPECT_EQ(module.Opcodes(), vnInit);
    const TESTVST2CALL* psCalls = module.Log().asCalls;
    EXPECT_EQ(psCalls[6].fOpt, 48000.0f);   // sample rate
    EXPECT_EQ(psCalls[7].nValue, 16384);    // block size
    EXPECT_EQ(psCalls[8].nValue, 16384);
    EXPECT_EQ(psCalls[8].fOpt, 48000.0f);
    EXPECT_EQ(psCalls[9].nValue, 0);   // not bypassed
    EXPECT_EQ(psCalls[10].nValue, kVstProcessPrecision32);
    EXPECT_EQ(psCalls[11].nValue, 1);   // mains on

    const WINAL::IAudioPlugin::INFO& rsInfo = host->PathGet();
    EXPECT_EQ(rsInfo.sName, L"Test Gain");
    EXPECT_EQ(rsInfo.sVendor, L"Test Vendor");
    EXPECT_EQ(rsInfo.nType, OZDeviceInfo::kTypeFX);
    EXPECT_EQ(rsInfo.nInputs, 2u);
    EXPECT_EQ(rsInfo.nOutputs, 2u);
    EXPECT_EQ(rsInfo.bMidiIn, 1u);
    EXPECT_EQ(rsInfo.b64Bit, 0u);
    EXPECT_EQ(rsInfo.bPanel, 0u);
    EXPECT_EQ(host->MidiInChannelMaxGet(), 15u);    // 16 channels
    EXPECT_EQ(host->MidiOutChannelMaxGet(), 15u);   // none reported

    // Closing tells no block size: 0 frames is none an effect can prepare for.
    const uint32_t nBefore = module.Log().nCalls;
    host.Reset();
    EXPECT_EQ(module.Opcodes(nBefore), (std::vector<int32_t>{effEditClose, effStopProcess, effMainsChanged, effClose}));
    EXPECT_EQ(psCalls[nBefore + 2].nValue, 0);
}

// The test effect sizes its buffers when it opens, from the block size the host answers then (its
// own guess of 2048 for none), and again for every effSetBlockSize: it must hold every block the
// host hands it, the longest pieces included.
TEST(Vst2Host, TheEffectLearnsTheBlockSizeItIsCalledWith)
{
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    EXPECT_EQ(module.Log().nBlockSizeAtOpen, 16384);
    EXPECT_EQ(module.Log().nBlockSize, 16384);
    EXPECT_EQ(module.CallHost(audioMasterGetBlockSize), 16384);
    for (uint32_t nFrames : {64u, 4096u, 16384u, 20000u})
    {
        BLOCKS blocks(2, nFrames, 0.25f);
        host->Process(blocks.vIn, blocks.vOut, Time(nFrames));
        EXPECT_EQ(module.Log().nOverruns, 0u) << nFrames;
        // The answer does not follow the last block: the effect sizes for the longest.
        EXPECT_EQ(module.CallHost(audioMasterGetBlockSize), 16384) << nFrames;
    }
    EXPECT_EQ(module.Log().nProcessCalls, 5u);
}

TEST(Vst2Host, CategoryGivesTheDeviceType)
{
    const struct
    {
        intptr_t nCategory;
        uint32_t nType;
    } aCases[] = {
        {kPlugCategUnknown, 0},
        {kPlugCategEffect, 1},
        {kPlugCategSynth, 2},
        {kPlugCategAnalysis, 3},
        {kPlugCategMastering, 5},
        {kPlugCategSpacializer, 7},
        {kPlugCategRoomFx, 6},
        {kPlugSurroundFx, 4},
        {kPlugCategRestoration, 0},
        {kPlugCategOfflineProcess, 0},
        {kPlugCategGenerator, 0},
        {kPlugCategShell, 9},
        {12, 9},
        {-1, 9},
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(OZAudioPluginVST2::DeviceTypeOfCategory(rCase.nCategory, 9), rCase.nType) << rCase.nCategory;

    OZTestModule module(L"Synth");
    OZHost synth(PluginPath(L"Synth"));
    ASSERT_TRUE(synth.IsValid());
    EXPECT_EQ(synth->PathGet().nType, OZDeviceInfo::kTypeInstrument);
    EXPECT_EQ(synth->PathGet().nInputs, 0u);
    EXPECT_EQ(synth->PathGet().nOutputs, 2u);
}

TEST(Vst2Host, ProcessHandsOverTimeInfoAndBlocks)
{
    const struct
    {
        uint32_t nStatus;
        int32_t nFlags;
    } aFlags[] = {
        {0, 0x2600},
        {OZTimeReadout::kStatusChanged, 0x2600 | kVstTransportChanged},
        {OZTimeReadout::kStatusRunning, 0x2600 | kVstTransportPlaying},
        {OZTimeReadout::kStatusRunning | OZTimeReadout::kStatusRecording, 0x2600 | kVstTransportRecording},
        {OZTimeReadout::kStatusRecording, 0x2600},
        {OZTimeReadout::kStatusCycle, 0x2600 | kVstTransportCycleActive},
        {30, 0x2600 | kVstTransportChanged | kVstTransportRecording | kVstTransportCycleActive},
    };
    for (const auto& rCase : aFlags)
        EXPECT_EQ(OZAudioPluginVST2::TimeInfoFlags(rCase.nStatus), rCase.nFlags) << rCase.nStatus;

    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    BLOCKS blocks(2, 512, 0.25f);
    blocks.vIn[1].Samples()[7] = 0.5f;
    OZAudioEngine::TIMEINFO sTime = Time(512);
    sTime.fSamplePosition = 88200.0;
    sTime.fSampleRate = 44100.0;
    sTime.fPpqPosition = 4.0;
    sTime.fTempo = 120.0;
    sTime.fTimeSigNumerator = 3.7;
    sTime.fTimeSigDenominator = 8.2;
    sTime.nFlags = OZTimeReadout::kStatusRunning | OZTimeReadout::kStatusChanged;
    host->ParamSet(0, 1.0f);   // gain x2
    host->Process(blocks.vIn, blocks.vOut, sTime);
    EXPECT_EQ(module.Log().nProcessCalls, 1u);
    EXPECT_EQ(module.Log().nLastFrames, 512);
    EXPECT_EQ(blocks.vOut[0].Samples()[0], 0.5f);
    EXPECT_EQ(blocks.vOut[1].Samples()[7], 1.0f);
    const VstTimeInfo& rsInfo = module.Log().sTime;
    EXPECT_EQ(rsInfo.samplePos, 88200.0);
    EXPECT_EQ(rsInfo.sampleRate, 44100.0);
    EXPECT_EQ(rsInfo.ppqPos, 4.0);
    EXPECT_EQ(rsInfo.tempo, 120.0);
    EXPECT_EQ(rsInfo.timeSigNumerator, 3);
    EXPECT_EQ(rsInfo.timeSigDenominator, 8);
    EXPECT_EQ(rsInfo.flags, 0x2600 | kVstTransportChanged | kVstTransportPlaying);
    EXPECT_EQ(rsInfo.barStartPos + rsInfo.cycleStartPos + rsInfo.cycleEndPos, 0.0);
    EXPECT_EQ(rsInfo.smpteOffset | rsInfo.samplesToNextClock, 0);

    // A block longer than the plug-in was prepared for goes in pieces of at most 16384 frames, each
    // with its own position; only the first says the transport changed.
    BLOCKS longBlocks(2, 20000, 0.25f);
    sTime.nFrames = 20000;
    host->Process(longBlocks.vIn, longBlocks.vOut, sTime);
    EXPECT_EQ(module.Log().nProcessCalls, 3u);
    EXPECT_EQ(module.Log().nLastFrames, 20000 - 16384);
    EXPECT_EQ(module.Log().sTime.samplePos, 88200.0 + 16384);
    EXPECT_EQ(module.Log().sTime.flags, 0x2600 | kVstTransportPlaying);
    EXPECT_EQ(longBlocks.vOut[1].Samples()[19999], 0.5f);
    EXPECT_EQ(longBlocks.vOut[0].Samples()[16383], 0.5f);
}

TEST(Vst2Host, MidiEventsAreCappedAndFiltered)
{
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    ASSERT_EQ(host->PathGet().bMidiIn, 1u);

    // 200 notes: channel i % 16, port i % 2, frame offset i.
    std::vector<OZAudioEngine::MIDIEVENT> vEvents;
    for (uint32_t i = 0; i < 200; ++i)
        vEvents.push_back(OZAudioEngine::MIDIEVENT{(0x90u | (i % 16)) | ((i % 128) << 8) | (100u << 16), i % 2, i});
    vEvents[3].nMessage = 0xF3 | (5 << 8);   // a system message whose low nibble is 3
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), static_cast<uint32_t>(vEvents.size())};
    BLOCKS blocks(2, 256);

    struct CASE
    {
        int32_t nPort;
        int32_t nChannel;
        int32_t nEvents;   // -1: effProcessEvents not called
    };
    const CASE aCases[] = {
        {-1, -1, 128},   // at most the first 128 events
        {-2, -1, -1},    // port "none": nothing is sent
        {-1, 3, 8},      // channel 3 among the first 128: events 3, 19, ..., 115
        {1, -1, 64},     // port 1: the odd ones
        {0, 3, 0},       // channel 3 lies on odd events only: nothing passes, nothing is sent
    };
    for (const CASE& rCase : aCases)
    {
        host->MidiInDeviceSet(rCase.nPort);
        host->MidiInChannelSet(rCase.nChannel);
        const uint32_t nCallsBefore = module.Log().nProcessEventsCalls;
        host->Process(blocks.vIn, blocks.vOut, Time(256, &sEvents));
        const bool bSent = module.Log().nProcessEventsCalls != nCallsBefore;
        EXPECT_EQ(bSent ? module.Log().nLastEvents : -1, rCase.nEvents > 0 ? rCase.nEvents : -1)
            << rCase.nPort << " " << rCase.nChannel;
    }
    host->MidiInDeviceSet(-1);
    host->MidiInChannelSet(3);
    host->Process(blocks.vIn, blocks.vOut, Time(256, &sEvents));
    const TESTVST2MIDI& rsSystem = module.Log().asEvents[0];
    EXPECT_EQ(rsSystem.nStatus, 0xF3);
    EXPECT_EQ(rsSystem.nData1, 5);
    EXPECT_EQ(rsSystem.nDeltaFrames, 3);
    const TESTVST2MIDI& rsNote = module.Log().asEvents[1];
    EXPECT_EQ(rsNote.nStatus, 0x93);
    EXPECT_EQ(rsNote.nData1, 19);
    EXPECT_EQ(rsNote.nData2, 100);
    EXPECT_EQ(rsNote.nDeltaFrames, 19);
}

TEST(Vst2Host, ProgramsParametersAndChunks)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-programs");
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());

    EXPECT_EQ(host->PresetsGet(), (OZVector<OZStrW>{L"Unity", L"", L"Quiet"}));
    host->PresetSet(2);
    EXPECT_EQ(host->PresetGet(), 2);
    const uint32_t nCalls = module.Log().nCalls;
    EXPECT_EQ(module.Opcodes(nCalls - 4),
              (std::vector<int32_t>{effBeginSetProgram, effSetProgram, effEndSetProgram, effGetProgram}));
    // -1 is no preset at all (a new state): nothing to tell. Numbers the plug-in lacks are told.
    for (int32_t nPreset : {-1, 3, -5})
    {
        host->PresetSet(nPreset);
        EXPECT_EQ(host->PresetGet(), 2) << nPreset;
    }
    EXPECT_EQ(log.Count(OZLog::kWarning,
                        L"(arg_nPreset >= 0) && (arg_nPreset < _Effect().numPrograms) -> Invalid preset for Plugin",
                        L"OZAudioPluginVST2::PresetSet"),
              2u);

    host->ParamSet(1, 0.25f);
    const OZVector<WINAL::IAudioPlugin::PARAM> vParams = host->ParamGetAll();
    ASSERT_EQ(vParams.size(), 3u);
    EXPECT_EQ(vParams[0].sName, L"Gain");
    EXPECT_EQ(vParams[0].sLabel, L"dB");
    EXPECT_EQ(vParams[1].sName, L"Pan");
    EXPECT_EQ(vParams[1].fValue, 0.25);
    EXPECT_EQ(vParams[2].sName, L"Mix");
    EXPECT_EQ(vParams[2].fValue, 1.0);
    EXPECT_EQ(host->ParamDisplayGet(1), L"0.25");
    const float afValues[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};   // more values than parameters
    host->ParamSetAll(WINAL::IAudioPlugin::VALUES{afValues, 5});
    EXPECT_EQ(host->ParamGetAll()[2].fValue, 0.3f);

    // Chunk round trip: the saved bytes bring the parameters back.
    const OZSharedBuffer sState = host->StateGet();
    ASSERT_EQ(sState.Size(), 16u);
    host->ParamSetAll(WINAL::IAudioPlugin::VALUES{afValues + 2, 3});
    EXPECT_EQ(host->ParamGetAll()[0].fValue, 0.3f);
    host->StateSet(sState);
    EXPECT_EQ(host->ParamGetAll()[0].fValue, 0.1f);
    EXPECT_EQ(host->ParamGetAll()[2].fValue, 0.3f);

    // Without program chunks: no state, and a given one is ignored.
    host->Effect()->flags &= ~effFlagsProgramChunks;
    EXPECT_TRUE(host->StateGet().IsEmpty());
    host->ParamSet(0, 0.9f);
    host->StateSet(sState);
    EXPECT_EQ(host->ParamGetAll()[0].fValue, 0.9f);

    // Without the parameter functions: warnings, and nothing is called.
    host->Effect()->setParameter = nullptr;
    host->Effect()->getParameter = nullptr;
    host->ParamSet(0, 0.1f);
    host->ParamSetAll(WINAL::IAudioPlugin::VALUES{afValues, 1});
    EXPECT_EQ(host->ParamGetAll()[0].fValue, 0.0);
    const OZStrW sNoSet = L"_Effect().setParameter -> Plugin has no 'setParameter()'";
    EXPECT_EQ(log.Count(OZLog::kWarning, sNoSet, L"OZAudioPluginVST2::ParamSet"), 1u);
    EXPECT_EQ(log.Count(OZLog::kWarning, sNoSet, L"OZAudioPluginVST2::ParamSetAll"), 1u);
    EXPECT_EQ(log.Count(OZLog::kWarning, L"_Effect().getParameter -> Plugin has no 'getParameter()'",
                        L"OZAudioPluginVST2::ParamGetAll"),
              1u);

    // Sample rate: 0 counts as 44100, which it already is; a new rate reaches the plug-in.
    const uint32_t nBefore = module.Log().nCalls;
    host->SampleRateSet(0);
    EXPECT_EQ(module.Log().nCalls, nBefore);
    host->SampleRateSet(96000);
    EXPECT_EQ(module.Opcodes(nBefore), (std::vector<int32_t>{effSetSampleRate, effSetBlockSizeAndSampleRate}));
    EXPECT_EQ(module.Log().asCalls[nBefore].fOpt, 96000.0f);
    EXPECT_EQ(module.CallHost(audioMasterGetSampleRate), 96000);
}

TEST(Vst2Host, ShellsListAndLoadTheirSubPlugins)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-shell");
    OZTestModule module(L"Shell");
    OZHost host(PluginPath(L"Shell"));
    ASSERT_TRUE(host.IsValid());
    const OZVector<WINAL::IAudioPlugin::SUBPLUGIN> vSubs = host->SubPluginsGet();
    ASSERT_EQ(vSubs.size(), 2u);
    EXPECT_EQ(vSubs[0].sName, L"Sub One");
    EXPECT_EQ(vSubs[0].nId, static_cast<uint32_t>(VstFourCC('S', 'u', 'b', '1')));
    EXPECT_EQ(vSubs[1].sName, L"Sub Two");
    EXPECT_EQ(host->PathGet().nInputs + host->PathGet().nOutputs, 0u);
    EXPECT_EQ(module.Log().nVersionAtEntry, 2400);   // asked with a null effect while loading

    // Until a sub-plugin is chosen nothing is processed, and the outputs carry silence rather than
    // what they held.
    BLOCKS blocks(2, 64, 0.5f);
    for (WINAL::OZAudioBlock& rBlock : blocks.vOut)
        std::fill(rBlock.Samples(), rBlock.Samples() + 64, 1.0f);
    host->Process(blocks.vIn, blocks.vOut, Time(64));
    EXPECT_EQ(module.Log().nProcessCalls, 0u);
    EXPECT_EQ(blocks.vOut[0].Samples()[0], 0.0f);
    EXPECT_EQ(blocks.vOut[1].Samples()[63], 0.0f);

    EXPECT_EQ(host->SubPluginSet(L"Sub Two"), 1u);
    EXPECT_EQ(module.Log().nEntryCalls, 2u);
    EXPECT_EQ(module.Log().nCurrentIdAtEntry, VstFourCC('S', 'u', 'b', '2'));
    EXPECT_EQ(host->NameGet(), L"Sub Two");
    EXPECT_EQ(host->PathGet().sName, L"Shell Sub Two");
    EXPECT_EQ(host->PathGet().nOutputs, 2u);
    // The sub-plugin keeps its id: it may ask again while it opens.
    EXPECT_EQ(module.CallHost(audioMasterCurrentId), VstFourCC('S', 'u', 'b', '2'));
    host->Process(blocks.vIn, blocks.vOut, Time(64));
    EXPECT_EQ(module.Log().nProcessCalls, 1u);
    EXPECT_EQ(blocks.vOut[0].Samples()[0], 0.5f);

    // A name the list does not hold loads the shell again, which lists its sub-plugins anew and
    // plays nothing.
    EXPECT_EQ(host->SubPluginSet(L"Sub Three"), 1u);
    EXPECT_EQ(host->SubPluginsGet().size(), 2u);
    EXPECT_EQ(module.Log().nCurrentIdAtEntry, 0);
    host->Process(blocks.vIn, blocks.vOut, Time(64));
    EXPECT_EQ(module.Log().nProcessCalls, 1u);
    EXPECT_EQ(blocks.vOut[0].Samples()[0], 0.0f);
    EXPECT_EQ(host->SubPluginSet(L"Sub One"), 1u);
    EXPECT_EQ(host->PathGet().sName, L"Shell Sub One");

    // A plug-in that is no shell has nothing to switch to.
    OZTestModule gain(L"Gain");
    OZHost plain(PluginPath(L"Gain"));
    EXPECT_EQ(plain->SubPluginSet(L"Sub One"), 0u);
    EXPECT_TRUE(plain->SubPluginsGet().empty());

    // A shell that lists nothing gives no host.
    host.Reset();
    module.pfnOption(kTestVst2OptionEmptyShell, 1);
    EXPECT_FALSE(OZHost(PluginPath(L"Shell")).IsValid());
    EXPECT_EQ(log.Count(OZLog::kError,
                        L"_vsSubPlugins -> Can't find any SubPlugin for \"" + PluginPath(L"Shell") + L"\"", kSubSource),
              1u);
}

TEST(Vst2Host, AShellOfOneSubPluginLoadsIt)
{
    OZTestModule module(L"Shell");
    module.pfnOption(kTestVst2OptionShellOfOne, 1);
    OZHost host(PluginPath(L"Shell"));
    ASSERT_TRUE(host.IsValid());
    // Nothing to choose: no list is offered, and the one sub-plugin runs, also after a switch to
    // no name (a device with nothing stored asks for that).
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        EXPECT_TRUE(host->SubPluginsGet().empty());
        EXPECT_EQ(host->NameGet(), L"Sub One");
        EXPECT_EQ(host->PathGet().sName, L"Shell Sub One");
        EXPECT_EQ(host->PathGet().nOutputs, 2u);
        BLOCKS blocks(2, 64, 0.5f);
        host->Process(blocks.vIn, blocks.vOut, Time(64));
        EXPECT_EQ(blocks.vOut[1].Samples()[63], 0.5f);
        EXPECT_EQ(host->SubPluginSet(OZStrW()), 1u);
    }
}

TEST(Vst2Host, NorvaneDllShowsItsRecordAndPlaysSilence)
{
    // The module's program keeps its settings and log where the real program does: set aside.
    OZTestUserState userState(L"plugins", OZTestFolder::Base());
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-norvane");
    OZHost host(OZTestFolder::BuildFolder() + L"Norvane.dll");
    ASSERT_TRUE(host.IsValid());
    EXPECT_EQ(host->PathGet().nInputs, 64u);
    EXPECT_EQ(host->PathGet().nOutputs, 64u);
    EXPECT_EQ(host->Effect()->uniqueID, VstFourCC('N', 'm', 'q', 'd'));
    // Its product plays through the first two outputs; until one exists they carry silence.
    BLOCKS blocks(64, 256, 0.25f);
    for (WINAL::OZAudioBlock& rBlock : blocks.vOut)
    {
        for (uint32_t i = 0; i < 256; ++i)
            rBlock.Samples()[i] = 9.0f;
    }
    host->Process(blocks.vIn, blocks.vOut, Time(256));
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(blocks.vOut[c].Samples()[i], 0.0f) << c << " " << i;
    }
    // The module runs the whole program on a thread of its own, which holds the module until the
    // program has ended after the close (a program still starting then ends once it has started):
    // this process must not end under it.
    host.Reset();
    OZTestPump::WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 60000, 20);
    EXPECT_EQ(GetModuleHandleW(L"Norvane.dll"), nullptr);
}

}   // namespace
