// The VST 3 host against a module that lies about its counts (classes, buses, channels, parameters)
// and against callers that hand it fewer blocks than the plug-in has channels: nothing crashes or
// hangs, the host asks no more than the limits allow, commits no more than a few MB, logs each cut
// once and refuses the plug-in when the cut would leave it unusable.
#include "Vst3HostTestSupport.h"
#include "plugins/AudioPluginCreate.h"
#include "plugins/OZPluginLimits.h"
#include "support/OZTestLog.h"

#define PSAPI_VERSION 2
#include <psapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Vst3Test;

namespace {

// The bytes this process has committed (under Wine: those it has touched, which is where a count
// taken on trust ends up, as vectors fill what they are sized to).
uint64_t Committed()
{
    PROCESS_MEMORY_COUNTERS sCounters{};
    sCounters.cb = sizeof(sCounters);
    GetProcessMemoryInfo(GetCurrentProcess(), &sCounters, sizeof(sCounters));
    return sCounters.PagefileUsage;
}

// How much more is committed than before.
int64_t Grown(uint64_t arg_nBefore)
{
    return static_cast<int64_t>(Committed() - arg_nBefore);
}

constexpr int64_t kFewMegabytes = 8ll * 1024 * 1024;

class Vst3Limits : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(one.Ready()) << "Vst3TestOne.vst3 beside the test program"; }

    OZTestLog log{L"NorvaneTest-vst3", L"Limits"};
    Module one{L"Vst3TestOne.vst3"};
};

}   // namespace

TEST_F(Vst3Limits, LyingCountsAreCutOnceOrTheModuleIsRefused)
{
    const std::wstring sName = L"\"Test Gain\"";
    const std::wstring sPath = L"\"" + one.sPath + L"\"";
    const wchar_t* const kInit = L"OZAudioPluginVST3::_Init";
    const wchar_t* const kLoad = L"OZAudioPluginVST3::_Load";
    const std::wstring sBusCut = L"Only the first 64 of 2147483647 audio buses are used for ";
    const std::wstring sInputBusCut = L"getBusCount(MediaTypes::kAudio, BusDirections::kInput) <= 64 -> " + sBusCut;
    const std::wstring sOutputBusCut = L"getBusCount(MediaTypes::kAudio, BusDirections::kOutput) <= 64 -> " + sBusCut;
    struct ENTRY
    {
        uint32_t nKind;
        std::wstring sText;   // followed by the plug-in's name
        const wchar_t* pszSource;
        bool bPathNamed;   // the plug-in is still named by its path when the entry is written
    };
    struct CASE
    {
        const char* pszName;
        void (*Lie)(VST3TESTRECORD&);
        bool bLoads;
        std::vector<ENTRY> vsEntries;   // each logged exactly once, and nothing else
    };
    const std::vector<CASE> vsCases = {
        {"classes that fail past the true ones",
         [](VST3TESTRECORD& r) { r.nClassCount = INT_MAX; },
         true,
         {{OZLog::kWarning, L"countClasses() <= 1024 -> Only the first 1024 of 2147483647 classes are used for ", kLoad,
           true}}},
        {"no audio class among those kept",
         [](VST3TESTRECORD& r) {
             r.nClassCount = INT_MAX;
             r.nExtraClasses = 2;
         },
         false,
         {{OZLog::kWarning, L"countClasses() <= 1024 -> Only the first 1024 of 2147483647 classes are used for ", kLoad,
           true},
          {OZLog::kError, L"!_vSubPlugins.empty() -> No audio class among the classes kept, can't load ", kLoad,
           true}}},
        {"no audio class, count true", [](VST3TESTRECORD& r) { r.nExtraClasses = 2; }, false, {}},
        {"buses past the main ones",
         [](VST3TESTRECORD& r) { r.nBusCount = INT_MAX; },
         true,
         {{OZLog::kWarning, sInputBusCut, kInit, false}, {OZLog::kWarning, sOutputBusCut, kInit, false}}},
        {"no main bus among those kept",
         [](VST3TESTRECORD& r) {
             r.nBusCount = INT_MAX;
             r.bAuxBusesOnly = 1;
         },
         false,
         {{OZLog::kWarning, sInputBusCut, kInit, false},
          {OZLog::kWarning, sOutputBusCut, kInit, false},
          {OZLog::kError, L"_bMainOutput -> No main output bus among the buses kept, can't load ", kInit, false}}},
        {"2^30 output channels",
         [](VST3TESTRECORD& r) { r.anChannelCount[1] = 1 << 30; },
         false,
         {{OZLog::kError, L"sInfo.channelCount <= 256 -> Too many channels (1073741824) on a main bus, can't load ",
           kInit, false}}},
        {"2^30 input channels",
         [](VST3TESTRECORD& r) { r.anChannelCount[0] = 1 << 30; },
         false,
         {{OZLog::kError, L"sInfo.channelCount <= 256 -> Too many channels (1073741824) on a main bus, can't load ",
           kInit, false}}},
        {"257 output channels",
         [](VST3TESTRECORD& r) { r.anChannelCount[1] = 257; },
         false,
         {{OZLog::kError, L"sInfo.channelCount <= 256 -> Too many channels (257) on a main bus, can't load ", kInit,
           false}}},
        {"256 output channels", [](VST3TESTRECORD& r) { r.anChannelCount[1] = 256; }, true, {}},
        {"parameters that fail past the true ones",
         [](VST3TESTRECORD& r) { r.nParameterCount = INT_MAX; },
         true,
         {{OZLog::kWarning,
           L"getParameterCount() <= 65536 -> Only the first 65536 of 2147483647 parameters are used for ", kInit,
           false}}},
        {"a negative parameter count", [](VST3TESTRECORD& r) { r.nParameterCount = -5; }, true, {}},
    };
    for (const CASE& rCase : vsCases)
    {
        SCOPED_TRACE(rCase.pszName);
        one.Reset(nullptr);
        VST3TESTRECORD& r = *one.Record();
        rCase.Lie(r);
        const size_t nEntries = log.Entries();
        std::vector<size_t> vnBefore;
        for (const ENTRY& rsEntry : rCase.vsEntries)
            vnBefore.push_back(
                log.Count(rsEntry.nKind, rsEntry.sText + (rsEntry.bPathNamed ? sPath : sName), rsEntry.pszSource));
        const uint64_t nCommitted = Committed();
        {
            // As a user loads it: a refused module gives nothing.
            OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(one.sPath, WINAL::kPluginVST3, 44100);
            EXPECT_EQ(rCase.bLoads, piPlugin.IsValid());
            EXPECT_LT(Grown(nCommitted), kFewMegabytes);
        }
        // Never more questions than the limits allow (and two more for the class started).
        EXPECT_LE(r.nClassInfoCalls, WINAL::PluginLimits::kMaxClasses + 2);
        EXPECT_LE(r.nBusInfoCalls, 2 * WINAL::PluginLimits::kMaxBuses + 1);
        EXPECT_LE(r.nParameterInfoCalls, 2 * WINAL::PluginLimits::kMaxParameters);
        // LoadPlugin logs its own action entry, and a warning for a module that does not load.
        EXPECT_EQ(nEntries + 1 + (rCase.bLoads ? 0 : 1) + rCase.vsEntries.size(), log.Entries());
        for (size_t i = 0; i < rCase.vsEntries.size(); ++i)
        {
            const ENTRY& rsEntry = rCase.vsEntries[i];
            EXPECT_EQ(vnBefore[i] + 1,
                      log.Count(rsEntry.nKind, rsEntry.sText + (rsEntry.bPathNamed ? sPath : sName), rsEntry.pszSource))
                << std::string(rsEntry.sText.begin(), rsEntry.sText.end());
        }
    }
}

TEST_F(Vst3Limits, EveryAnswerPastTheTrueCountStopsAtTheLimit)
{
    // Every class answers: the list stops at the limit (the true controller class is not listed).
    one.Reset(nullptr);
    one.Record()->nClassCount = INT_MAX;
    one.Record()->nExtraClasses = 1;
    uint64_t nCommitted = Committed();
    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
    EXPECT_TRUE(pHost->IsValid());
    EXPECT_EQ(WINAL::PluginLimits::kMaxClasses - 1, pHost->SubPluginsGet().size());
    EXPECT_EQ(L"Extra 1023", pHost->SubPluginsGet().back().sName);
    EXPECT_EQ(1u, pHost->SubPluginSet(L"Extra 7"));
    EXPECT_LT(Grown(nCommitted), kFewMegabytes);
    pHost->Release();

    // Every parameter answers: 65536 are kept, in a few MB, and offered without the hidden and the
    // read-only one of the true four.
    one.Reset(nullptr);
    one.Record()->nParameterCount = INT_MAX;
    one.Record()->bEveryParameter = 1;
    nCommitted = Committed();
    pHost = new OZAudioPluginVST3(one.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    EXPECT_LT(Grown(nCommitted), kFewMegabytes);
    const OZVector<WINAL::IAudioPlugin::PARAM> vParams = pHost->ParamGetAll();
    ASSERT_EQ(WINAL::PluginLimits::kMaxParameters - 2, vParams.size());
    EXPECT_EQ(L"Mix", vParams[1].sName);
    EXPECT_EQ(L"P65535", vParams.back().sName);
    // The last one reaches the processor like any other.
    Blocks blocks(2, 2, 16);
    pHost->ParamSet(static_cast<uint32_t>(vParams.size() - 1), 0.5f);
    blocks.Run(*pHost);
    ASSERT_EQ(1, one.Record()->nInQueues);
    EXPECT_EQ(100000u + 65535u, one.Record()->anInIds[0]);
    pHost->Release();
}

TEST_F(Vst3Limits, FewerBlocksThanChannelsOrBlocksWithoutSamplesAreNotProcessed)
{
    one.Reset(nullptr);
    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    ASSERT_EQ(2u, pHost->PathGet().nInputs);
    ASSERT_EQ(2u, pHost->PathGet().nOutputs);
    VST3TESTRECORD& r = *one.Record();
    struct CASE
    {
        uint32_t nInputs;
        uint32_t nOutputs;
        uint32_t nBlockFrames;   // 0: blocks without samples
        bool bProcessed;
    } asCases[] = {
        {1, 2, 16, false}, {2, 1, 16, false}, {0, 0, 16, false}, {2, 2, 0, false}, {2, 2, 16, true}, {3, 4, 16, true},
    };
    for (const CASE& rCase : asCases)
    {
        Blocks blocks(rCase.nInputs, rCase.nOutputs, rCase.nBlockFrames);
        blocks.sTime.nFrames = 16;
        const uint32_t nBefore = r.nBlocks;
        blocks.Run(*pHost);
        EXPECT_EQ(nBefore + (rCase.bProcessed ? 1 : 0), r.nBlocks)
            << rCase.nInputs << " in, " << rCase.nOutputs << " out, " << rCase.nBlockFrames << " frames";
    }
    pHost->Release();
}

TEST_F(Vst3Limits, StreamsTheHostHandsOutHoldTheirBytesWhateverThePluginDoes)
{
    // getState seeks far before it writes: the seek is refused below the chunk cap, nothing past the
    // cap is committed, and the state still comes back.
    const int64_t nCap = static_cast<int64_t>(WINAL::PluginLimits::kMaxChunkBytes);
    for (const int64_t nSeek : {INT64_MAX, INT64_MAX - 1, int64_t(600) << 20, nCap - 7, nCap + 1})
    {
        SCOPED_TRACE(nSeek);
        one.Reset(nullptr);
        OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
        ASSERT_TRUE(pHost->IsValid());
        one.Record()->nStateSeek = nSeek;
        const uint64_t nCommitted = Committed();
        const OZSharedBuffer sState = pHost->StateGet();
        EXPECT_EQ(kInvalidArgument, one.Record()->nSeekAnswer);
        EXPECT_LT(Grown(nCommitted), kFewMegabytes);
        ASSERT_FALSE(sState.IsEmpty());
        EXPECT_LT(sState.Size(), 64u);
        pHost->Release();
    }

    // setState writes into the stream it reads: the shared chunk keeps its bytes.
    one.Reset(nullptr);
    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    const OZSharedBuffer sState = pHost->StateGet();
    ASSERT_GE(sState.Size(), 8u);
    const std::vector<uint8_t> vBefore(sState.Data(), sState.Data() + sState.Size());
    one.Record()->bWriteIntoState = 1;
    pHost->StateSet(sState);
    EXPECT_EQ(12u, one.Record()->nComponentStateSize);
    EXPECT_EQ(kResultFalse, one.Record()->nWriteIntoAnswer);
    EXPECT_EQ(vBefore, std::vector<uint8_t>(sState.Data(), sState.Data() + sState.Size()));
    pHost->Release();
}
