// The VST 3 host's parameters against the module that maps MIDI controllers to parameters, as plug-ins
// made with a public framework do (2080 hidden parameters and a program change besides gain and mix):
// what the user is offered, what reaches the processor and when (only what changed, at its frame),
// what the controller hears, and values that wait for the processor when a state is taken.
#include "Vst3HostTestSupport.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Vst3Test;

namespace {

enum : uint32_t
{
    kGain = 100,
    kMix = 200,
    kProgram = 500,
    kFirstController = 10000,
};

uint32_t ControllerId(uint32_t arg_nChannel, uint32_t arg_nController)
{
    return kFirstController + arg_nChannel * Vst::kCountCtrlNumber + arg_nController;
}

uint32_t Pack(uint32_t arg_nStatus, uint32_t arg_nData1, uint32_t arg_nData2)
{
    return arg_nStatus | (arg_nData1 << 8) | (arg_nData2 << 16);
}

class Vst3Parameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mapping.Ready()) << "Vst3TestMapping.vst3 beside the test program";
        mapping.Reset(nullptr);
        pHost = new OZAudioPluginVST3(mapping.sPath, 44100);
        ASSERT_TRUE(pHost->IsValid());
        pListener = new OZTestParamRecorder();
        piListener = OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(pListener);
        pListener->Release();
        pHost->OnParamListen(piListener, 5, 0);
        mapping.Reset(nullptr);
    }
    void TearDown() override
    {
        if (pHost)
        {
            pHost->OnParamListen(piListener, 0, 1);
            pHost->Release();
        }
    }

    // The points the processor received since the reset, as (block, id, frame, value).
    std::vector<VST3TESTPOINT> Points()
    {
        const VST3TESTRECORD& r = *mapping.Record();
        return std::vector<VST3TESTPOINT>(r.asPoints, r.asPoints + std::min<uint32_t>(r.nPoints, 256));
    }

    OZTestLog log{L"NorvaneTest-vst3", L"Parameters"};
    Module mapping{L"Vst3TestMapping.vst3"};
    OZAudioPluginVST3* pHost = nullptr;
    OZTestParamRecorder* pListener = nullptr;
    OZAutoInterface<WINAL::IAudioPlugin::IOnParam> piListener;
};

}   // namespace

TEST_F(Vst3Parameters, OnlyWhatAUserMaySetIsOfferedInThePluginsOrder)
{
    // 2085 parameters: the program change sits between gain and mix, the read-only meter, one that is
    // not automatable and 2080 hidden ones follow. The user sees gain and mix, at 0 and 1.
    const OZVector<WINAL::IAudioPlugin::PARAM> vParams = pHost->ParamGetAll();
    ASSERT_EQ(2u, vParams.size());
    EXPECT_EQ(L"Gain", vParams[0].sName);
    EXPECT_EQ(L"dB", vParams[0].sLabel);
    EXPECT_EQ(L"Mix", vParams[1].sName);
    EXPECT_EQ(L"%", vParams[1].sLabel);
    EXPECT_EQ(L"200=1.00", pHost->ParamDisplayGet(1));
    EXPECT_EQ(L"", pHost->ParamDisplayGet(2));

    Blocks blocks(2, 2, 32);
    pHost->ParamSet(1, 0.5f);
    pHost->ParamSet(2, 0.5f);   // beyond the offered ones: nothing
    blocks.Run(*pHost);
    const std::vector<VST3TESTPOINT> vPoints = Points();
    ASSERT_EQ(1u, vPoints.size());
    EXPECT_EQ(uint32_t(kMix), vPoints[0].nId);
    EXPECT_EQ(0.5, vPoints[0].fValue);

    // The plug-in's own edits of parameters it keeps from the user still reach its processor; the
    // listeners hear only of offered ones.
    EXPECT_EQ(kResultOk, mapping.Edit(kProgram, 0.25));
    EXPECT_EQ(kResultOk, mapping.Edit(ControllerId(3, 64), 1.0));
    EXPECT_EQ(0u, pListener->nCalls);
    EXPECT_EQ(kResultOk, mapping.Edit(kGain, 0.75));
    EXPECT_EQ(1u, pListener->nCalls);
    EXPECT_EQ(0u, pListener->nIndex);
    EXPECT_EQ(5u, pListener->nCookie);
    mapping.Reset(nullptr);
    blocks.Run(*pHost);
    EXPECT_EQ(3, mapping.Record()->nInQueues);
    std::vector<uint32_t> vnIds;
    for (const VST3TESTPOINT& rsPoint : Points())
        vnIds.push_back(rsPoint.nId);
    std::sort(vnIds.begin(), vnIds.end());
    EXPECT_EQ(std::vector<uint32_t>({kGain, kProgram, ControllerId(3, 64)}), vnIds);
}

TEST_F(Vst3Parameters, OnlyChangedValuesReachTheProcessorOnce)
{
    Blocks blocks(2, 2, 64);
    for (int i = 0; i < 3; ++i)
        blocks.Run(*pHost);
    // Nothing changed: no queue at all, not one per parameter and block.
    EXPECT_EQ(3u, mapping.Record()->nBlocks);
    EXPECT_EQ(0, mapping.Record()->nInQueues);
    EXPECT_EQ(0u, mapping.Record()->nPoints);

    pHost->ParamSet(0, 0.3f);
    pHost->ParamSet(0, 0.35f);   // the latest value counts
    for (int i = 0; i < 3; ++i)
        blocks.Run(*pHost);
    const std::vector<VST3TESTPOINT> vPoints = Points();
    ASSERT_EQ(1u, vPoints.size());
    EXPECT_EQ(4u, vPoints[0].nBlock);
    EXPECT_EQ(uint32_t(kGain), vPoints[0].nId);
    EXPECT_EQ(0, vPoints[0].nOffset);
    EXPECT_FLOAT_EQ(0.35f, static_cast<float>(vPoints[0].fValue));
}

TEST_F(Vst3Parameters, MappedControllersBecomePointsAtTheirFramesAndTheControllerHearsOfThem)
{
    Blocks blocks(2, 2, 512);
    std::vector<OZAudioEngine::MIDIEVENT> vEvents = {
        {Pack(0x90, 60, 127), 0, 10},      // note on
        {Pack(0xB2, 1, 127), 0, 30},       // controller 1, channel 3
        {Pack(0xB2, 1, 0), 0, 5},          // the same controller earlier in the block
        {Pack(0xB0, 7, 127), 0, 20},       // controller 7, channel 1: the gain
        {Pack(0xD0, 64, 0), 0, 7},         // channel pressure
        {Pack(0xE3, 0x7F, 0x7F), 0, 40},   // pitch bend, channel 4: mapped, so no note expression
        {Pack(0x80, 60, 0), 0, 256},       // note off
        {Pack(0xB0, 1, 10), 0, 600},       // past the block
    };
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), static_cast<uint32_t>(vEvents.size())};
    blocks.sTime.pMidiEvents = &sEvents;
    blocks.Run(*pHost);

    const VST3TESTRECORD& r = *mapping.Record();
    ASSERT_EQ(2, r.nEvents);
    EXPECT_EQ(Vst::Event::kNoteOnEvent, r.asEvents[0].type);
    EXPECT_EQ(10, r.asEvents[0].sampleOffset);
    EXPECT_EQ(Vst::Event::kNoteOffEvent, r.asEvents[1].type);
    EXPECT_EQ(256, r.asEvents[1].sampleOffset);

    // One queue per parameter, its points in frame order.
    struct POINT
    {
        uint32_t nId;
        int32_t nOffset;
        double fValue;
    };
    std::vector<POINT> vExpected = {{ControllerId(2, 1), 5, 0.0},
                                    {ControllerId(2, 1), 30, 1.0},
                                    {kGain, 20, 1.0},
                                    {ControllerId(0, Vst::kAfterTouch), 7, 64.0 / 127.0},
                                    {ControllerId(3, Vst::kPitchBend), 40, 1.0}};
    EXPECT_EQ(4, r.nInQueues);
    std::vector<VST3TESTPOINT> vPoints = Points();
    ASSERT_EQ(vExpected.size(), vPoints.size());
    for (const POINT& rsExpected : vExpected)
    {
        bool bFound = false;
        for (size_t i = 0; i < vPoints.size() && !bFound; ++i)
            if (vPoints[i].nId == rsExpected.nId && vPoints[i].nOffset == rsExpected.nOffset)
            {
                bFound = true;
                EXPECT_DOUBLE_EQ(rsExpected.fValue, vPoints[i].fValue) << rsExpected.nId;
                // The earlier frame comes first within its queue.
                if (rsExpected.nOffset == 30)
                {
                    EXPECT_EQ(5, vPoints[i - 1].nOffset);
                }
            }
        EXPECT_TRUE(bFound) << rsExpected.nId << " at " << rsExpected.nOffset;
    }

    // The next block carries none of them again.
    mapping.Reset(nullptr);
    blocks.sTime.pMidiEvents = nullptr;
    blocks.Run(*pHost);
    EXPECT_EQ(0, mapping.Record()->nInQueues);

    // On the idle timer the controller hears of every mapped value, and the listeners of the gain.
    EXPECT_TRUE(PumpUntil([&] { return pListener->nCalls > 0; }, 5000, kHostPump));
    EXPECT_EQ(1u, pListener->nCalls);
    EXPECT_EQ(0u, pListener->nIndex);
    EXPECT_EQ(1.0f, pListener->fValue);
    EXPECT_EQ(1.0, pHost->ParamGetAll()[0].fValue);
    const std::string sCalls = mapping.Calls();
    for (uint32_t nId :
         {uint32_t(kGain), ControllerId(2, 1), ControllerId(0, Vst::kAfterTouch), ControllerId(3, Vst::kPitchBend)})
        EXPECT_NE(std::string::npos, sCalls.find("ctrl.setParamNormalized(" + std::to_string(nId) + ")")) << nId;

    // The plug-in moves the gain to controller 11 and says so: the map is read again.
    mapping.Reset(nullptr);
    mapping.Record()->nGainController = 11;
    EXPECT_EQ(kResultOk, mapping.Restart(Vst::kMidiCCAssignmentChanged));
    EXPECT_EQ(16u * Vst::kCountCtrlNumber, mapping.Record()->nMappingCalls);
    vEvents = {{Pack(0xB0, 11, 0), 0, 3}, {Pack(0xB0, 7, 0), 0, 4}};
    sEvents = OZAudioEngine::MIDIEVENTS{vEvents.data(), 2};
    blocks.sTime.pMidiEvents = &sEvents;
    blocks.Run(*pHost);
    vPoints = Points();
    ASSERT_EQ(2u, vPoints.size());
    for (const VST3TESTPOINT& rsPoint : vPoints)
        EXPECT_EQ(rsPoint.nOffset == 3 ? uint32_t(kGain) : ControllerId(0, 7), rsPoint.nId);
}

TEST_F(Vst3Parameters, AStateTakenWithoutAudioHoldsTheEditsAndAStateSetReplacesThem)
{
    // No audio runs: the edit reaches the controller at once and the processor with a short silent
    // block, which a processor that ignores changes in calls of no frames takes too.
    const OZSharedBuffer sBefore = pHost->StateGet();
    EXPECT_EQ(0.5, SavedGain(sBefore));
    EXPECT_EQ(0u, mapping.Record()->nBlocks);   // nothing was waiting
    mapping.Reset(nullptr);
    mapping.Record()->bChangesNeedFrames = 1;
    pHost->ParamSet(0, 0.25f);
    EXPECT_EQ("ctrl.setParamNormalized(100);", std::string(mapping.Calls()));
    const OZSharedBuffer sAfter = pHost->StateGet();
    EXPECT_EQ(0.25, SavedGain(sAfter));
    EXPECT_EQ(0u, mapping.Record()->nFlushes);
    EXPECT_EQ(1u, mapping.Record()->nBlocks);
    EXPECT_GT(mapping.Record()->nSamples, 0);
    EXPECT_EQ(2, mapping.Record()->nOutputChannels);
    EXPECT_EQ(0u, mapping.Record()->nOverlaps);
    // The flush handed it over: the next block does not repeat it.
    Blocks blocks(2, 2, 16);
    blocks.Run(*pHost);
    EXPECT_EQ(0, mapping.Record()->nInQueues);

    // A state set while an edit waits: the state wins, the edit is dropped, the user sees the state's
    // value and the listeners hear of it.
    pHost->ParamSet(0, 0.9f);
    const uint32_t nCalls = pListener->nCalls;
    pHost->StateSet(sBefore);
    EXPECT_EQ(0.5, pHost->ParamGetAll()[0].fValue);
    EXPECT_EQ(nCalls + 1, pListener->nCalls);
    EXPECT_EQ(0.5f, pListener->fValue);
    mapping.Reset(nullptr);
    blocks.Run(*pHost);
    EXPECT_EQ(0, mapping.Record()->nInQueues);
    EXPECT_EQ(0.5, SavedGain(pHost->StateGet()));
    EXPECT_EQ(1u, mapping.Record()->nBlocks);   // the real one only: nothing waited
}

// A value the audio thread took just before the state is asked for is in the state, although that
// block is still inside the plug-in's process call when the state is taken.
TEST_F(Vst3Parameters, AStateTakenWhileABlockCarriesTheLastEditWaitsForThatBlock)
{
    VST3TESTRECORD& r = *mapping.Record();
    __atomic_store_n(&r.nProcessPauseMs, 30u, __ATOMIC_SEQ_CST);
    std::atomic<bool> bStop{false};
    std::thread audio([&] {
        Blocks blocks(2, 2, 64);
        while (!bStop.load())
            blocks.Run(*pHost);
    });
    for (int i = 0; i < 3; ++i)
    {
        const float fGain = 0.1f * static_cast<float>(i + 1);
        pHost->ParamSet(0, fGain);
        // The edit came while a block paused in the plug-in, so the next block took it as it began;
        // that block now pauses in the plug-in before it applies the value. (Had the next block taken
        // its values already, the edit still waits and the state has to wait for it all the same.)
        const uint32_t nEntries = __atomic_load_n(&r.nProcessEntries, __ATOMIC_SEQ_CST);
        while (__atomic_load_n(&r.nProcessEntries, __ATOMIC_SEQ_CST) < nEntries + 1)
            Sleep(1);
        EXPECT_FLOAT_EQ(fGain, static_cast<float>(SavedGain(pHost->StateGet()))) << i;
    }
    bStop.store(true);
    audio.join();
    __atomic_store_n(&r.nProcessPauseMs, 0u, __ATOMIC_SEQ_CST);
    EXPECT_EQ(0u, r.nOverlaps);
}

TEST_F(Vst3Parameters, WhileAudioRunsItsBlocksHandEditsOverAndNoCallOverlaps)
{
    pHost->BlocksComeSet([] { return true; });
    std::atomic<bool> bStop{false};
    std::thread audio([&] {
        Blocks blocks(2, 2, 64);
        while (!bStop.load())
        {
            blocks.Run(*pHost);
            Sleep(1);
        }
    });
    for (int i = 0; i < 20; ++i)
    {
        const float fGain = 0.05f * static_cast<float>(i + 1);
        pHost->ParamSet(0, fGain);
        EXPECT_FLOAT_EQ(fGain, static_cast<float>(SavedGain(pHost->StateGet()))) << i;
    }
    bStop.store(true);
    audio.join();
    EXPECT_EQ(0u, mapping.Record()->nOverlaps);
    EXPECT_GT(mapping.Record()->nBlocks, 0u);
}

// Buffers of 2,048 frames (46 ms at 44.1 kHz), paced as a driver paces them, while the device says its
// engine runs: an edit made just before a state is taken goes with the next real block, which the
// state waits for. The processor is never called from the UI thread meanwhile, so no silence enters
// the plug-in's stream and no real block is silenced.
TEST_F(Vst3Parameters, AtLongBuffersAStateWaitsForTheNextBlockAndNeverCallsTheProcessorItself)
{
    pHost->BlocksComeSet([] { return true; });
    VST3TESTRECORD& r = *mapping.Record();
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> nRun{0};
    std::thread audio([&] {
        Blocks blocks(2, 2, 2048);
        while (!bStop.load())
        {
            blocks.Run(*pHost);
            nRun.fetch_add(1);
            Sleep(46);
        }
    });
    // Blocks come once the stream has delivered one: the state waits only for a stream that runs.
    while (nRun.load() == 0)
        Sleep(1);
    for (int i = 0; i < 10; ++i)
    {
        const float fGain = 0.05f * static_cast<float>(i + 1);
        pHost->ParamSet(0, fGain);
        EXPECT_FLOAT_EQ(fGain, static_cast<float>(SavedGain(pHost->StateGet()))) << i;
    }
    bStop.store(true);
    audio.join();
    EXPECT_EQ(nRun.load(), __atomic_load_n(&r.nBlocks, __ATOMIC_SEQ_CST))
        << "every real block reached the plug-in, and only they did";
    EXPECT_EQ(2048, r.nSamples);
    EXPECT_EQ(0u, r.nOverlaps);
}

// A host that sends no blocks while its engine counts as running (processing suspended inside a
// host, a driver set but stopped): a state taken with an edit waiting is not held up waiting for a
// block that never comes, whether blocks never came or stopped a while ago. The edit is in the state.
// The bound is far below the second a wait for a block would take, and loose enough for a busy machine.
TEST_F(Vst3Parameters, AStateTakenWhileTheHostSendsNoBlocksTakesTheEditAtOnce)
{
    pHost->BlocksComeSet([] { return true; });
    const struct
    {
        const char* pszCase;
        uint32_t nBlocksBefore;   // blocks of 64 frames that came, then stopped 300 ms before the edit
    } aCases[] = {{"no block ever came", 0}, {"blocks stopped", 20}};
    float fGain = 0.2f;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszCase);
        Blocks blocks(2, 2, 64);
        for (uint32_t i = 0; i < c.nBlocksBefore; ++i)
            blocks.Run(*pHost);
        if (c.nBlocksBefore)
            Sleep(300);
        fGain += 0.1f;
        pHost->ParamSet(0, fGain);
        const ULONGLONG nStart = GetTickCount64();
        const OZSharedBuffer sState = pHost->StateGet();
        const ULONGLONG nTook = GetTickCount64() - nStart;
        EXPECT_FLOAT_EQ(fGain, static_cast<float>(SavedGain(sState)));
        EXPECT_LT(nTook, 250u) << "the state waited for a block";
    }
    EXPECT_EQ(0u, mapping.Record()->nOverlaps);
}
