// The tape deck's streaming between its disk thread and Process: moving the limits or the position
// while playing keeps what was read for where the head goes on; a disk slower than a block catches
// up; a seek while stopped frees the ring for the new place; a full record ring keeps the take's
// time line; the play head's mailbox takes every post once; Process allocates nothing; an end limit
// dragged to or behind the head plays on from the first limit, and a first limit dragged past it
// loses no block, nor do both limits moved at once behind and far from the head; an end moved into
// the next block plays the frames after it, and one moved out in the block that reaches it plays on
// past the old end; a loop that comes round at once to a first limit just moved finds its first
// frames read; a limit dragged with many moves on a loop the ring holds all of loses no block; an
// empty deck holds no streaming memory.
#include "TapeDeckTestSupport.h"

#include "core/log/OZLoadReport.h"

#include "support/OZAllocationCounter.h"
#include "support/OZTestAudioFiles.h"

#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace TapeDeckTest;
using OZTest::OZGatedFile;
using OZTest::OZSlowDiskFile;

namespace {

constexpr uint32_t kBlock = 256;
constexpr uint32_t kLength = 192000;   // 4 s at 48 kHz

float FrameValue(uint64_t arg_nFrame)
{
    return OZSlowDiskFile::FrameValue(arg_nFrame);
}

// What one block plays from the head's place: the range up to its end, then the frames after it
// once (up to the file's end), then silence; and where the head goes on (the range start with
// "loop").
struct EXPECTED
{
    std::vector<float> vfFrames;
    uint64_t nNext = 0;
};

// The audio side's head (what the next block plays by).
OZPlayHead::HEAD AudioHead(const OZPlayHead& arg_rHead)
{
    OZPlayHead::HEAD s;
    s.nPosition = arg_rHead.AudioPosition();
    s.nStart = arg_rHead.AudioStart();
    s.nEnd = arg_rHead.AudioEnd();
    s.nLength = arg_rHead.AudioLength();
    return s;
}

EXPECTED Expected(uint64_t arg_nPosition, const OZPlayHead::HEAD& arg_rsHead, uint32_t arg_nFrames)
{
    const uint64_t nStart = arg_rsHead.nStart, nEnd = arg_rsHead.nEnd, nLength = arg_rsHead.nLength;
    EXPECTED s;
    s.vfFrames.assign(arg_nFrames, 0.0f);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        const uint64_t nFrame = arg_nPosition + i;
        if (arg_nPosition < nEnd && nFrame < nLength)
            s.vfFrames[i] = FrameValue(nFrame);
    }
    s.nNext = arg_nPosition + arg_nFrames < nEnd ? arg_nPosition + arg_nFrames : nStart;
    return s;
}

EXPECTED Expected(uint64_t arg_nPosition, const OZPlayHead& arg_rHead, uint32_t arg_nFrames)
{
    return Expected(arg_nPosition, AudioHead(arg_rHead), arg_nFrames);
}

// Waits (at most 10 s) until the disk has read what the next blocks play: frames ahead, and the
// frames after the range end.
bool WaitDisk(OZTapeDeck& arg_rDeck, uint32_t arg_nFrames)
{
    for (int i = 0; i < 10000; ++i)
    {
        const OZPlayHead& rHead = arg_rDeck.GetPlayHead();
        if (arg_rDeck.GetDisk().Buffered() >= arg_nFrames &&
            (rHead.AudioEnd() >= rHead.AudioLength() || arg_rDeck.GetDisk().TailHolds(rHead.AudioEnd())))
            return true;
        Sleep(1);
    }
    return false;
}

// One block of playback; answers the left channel the deck played.
std::vector<float> Block(OZTapeDeck& arg_rDeck, uint32_t arg_nFrames = kBlock)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, arg_nFrames);
    arg_rDeck.Process(vBlocks, DeviceTest::Time(arg_nFrames));
    return std::vector<float>(vBlocks[0].Samples(), vBlocks[0].Samples() + arg_nFrames);
}

struct TapeDeckStreaming : public OZFixture
{
    OZAutoInterface<OZTapeDeck> Ramp()
    {
        const OZStrW sPath = folder.Path(L"ramp.wav");
        WriteWavFloat(sPath, kLength, 2, 48000, [](uint32_t i, uint32_t) { return FrameValue(i); });
        return Loaded(sPath);
    }
};

// The frames of a block that differ from what it should play: "" when none.
std::string Differences(const std::vector<float>& arg_rvPlayed, const std::vector<float>& arg_rvWanted)
{
    uint32_t nWrong = 0, nFirst = 0;
    for (uint32_t i = 0; i < arg_rvPlayed.size(); ++i)
    {
        if (arg_rvPlayed[i] != arg_rvWanted[i] && nWrong++ == 0)
            nFirst = i;
    }
    if (!nWrong)
        return std::string();
    return std::to_string(nWrong) + " frames wrong, the first at " + std::to_string(nFirst) + ": " +
           std::to_string(arg_rvPlayed[nFirst]) + " for " + std::to_string(arg_rvWanted[nFirst]);
}

}   // namespace

TEST_F(TapeDeckStreaming, MovingTheLimitsOrThePositionWhilePlayingKeepsWhatWasReadForWhereTheHeadGoes)
{
    // The loop [0, 9600) is read many times over before play starts; the head stands at 1024 when
    // the change comes. Every block after it, the first included, plays what it should: the first
    // as the head stood (the change is taken over at its end), the next ones where the change took
    // the head.
    constexpr uint64_t kOn = ~0ull;   // no seek: the head goes on
    struct CASE
    {
        const char* pszName;
        void (*pfnChange)(OZTapeDeck&);
        uint64_t nSeek;
    };
    const CASE aCases[] = {
        {"limit 2 far ahead", [](OZTapeDeck& d) { d._OnLimit2(0.5f); }, kOn},
        {"limit 2 just ahead of the head", [](OZTapeDeck& d) { d._OnLimit2(1700.0f / kLength); }, kOn},
        {"limit 1 moved up behind the head", [](OZTapeDeck& d) { d._OnLimit1(700.0f / kLength); }, kOn},
        {"both limits",
         [](OZTapeDeck& d) {
             d._OnLimit2(0.25f);
             d._OnLimit1(300.0f / kLength);
         },
         kOn},
        {"limit 2 far ahead, a block, then back to just ahead of the head",
         [](OZTapeDeck& d) {
             d._OnLimit2(0.5f);
             Block(d);
             d._OnLimit2(1700.0f / kLength);
         },
         kOn},
        {"seek back to the range start", [](OZTapeDeck& d) { d._SetPosition(0); }, 0},
        {"seek ahead within what was read", [](OZTapeDeck& d) { d._SetPosition(5000); }, 5000},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piDeck = Ramp();
        ASSERT_TRUE(piDeck);
        OZTapeDeck& rDeck = *piDeck.PObject();
        rDeck.GetDeckState().switchLoop.SetValue(1);
        rDeck._OnLimit2(0.05f);   // 9600 frames
        Block(rDeck, 0);
        ASSERT_TRUE(WaitDisk(rDeck, 60000));
        rDeck.GetDeckState().switchPlay.SetValue(1);
        for (int i = 0; i < 4; ++i)
            Block(rDeck);
        ASSERT_EQ(rDeck.GetPlayHead().AudioPosition(), 1024u);
        ASSERT_TRUE(WaitDisk(rDeck, 60000));

        c.pfnChange(rDeck);
        // The first block after the change, at once: what was read for it plays.
        const OZPlayHead::HEAD sBefore = AudioHead(rDeck.GetPlayHead());
        uint64_t nPosition = sBefore.nPosition;
        std::vector<float> vPlayed = Block(rDeck);
        EXPECTED sWant = Expected(nPosition, sBefore, kBlock);
        EXPECT_EQ(Differences(vPlayed, sWant.vfFrames), "") << "the first block";
        nPosition = c.nSeek == kOn ? sWant.nNext : c.nSeek;
        EXPECT_EQ(rDeck.GetPlayHead().AudioPosition(), nPosition);
        // Then two loops' worth, the disk given the time it needs between blocks.
        for (int i = 0; i < 100; ++i)
        {
            ASSERT_TRUE(WaitDisk(rDeck, kBlock)) << "block " << i;
            vPlayed = Block(rDeck);
            sWant = Expected(nPosition, rDeck.GetPlayHead(), kBlock);
            ASSERT_EQ(Differences(vPlayed, sWant.vfFrames), "") << "block " << i << " from " << nPosition;
            nPosition = sWant.nNext;
        }
        EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
    }
}

TEST_F(TapeDeckStreaming, ASeekWhileStoppedLeavesRoomForTheNewPlaceAndPlaysIt)
{
    // Ten seconds: more than the ring holds.
    const OZStrW sPath = folder.Path(L"long.wav");
    WriteWavFloat(sPath, 480000, 2, 48000, [](uint32_t i, uint32_t) { return FrameValue(i); });
    auto piDeck = Loaded(sPath);
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    Block(rDeck, 0);
    ASSERT_TRUE(WaitDisk(rDeck, 150000));   // the ring is full
    // The seek reaches the audio side while stopped: what was read for the old place goes, and the
    // disk reads the new one.
    rDeck._SetPosition(400000);
    Block(rDeck, 0);
    ASSERT_TRUE(WaitDisk(rDeck, 4 * kBlock));
    rDeck.GetDeckState().switchPlay.SetValue(1);
    const std::vector<float> vPlayed = Block(rDeck);
    EXPECT_EQ(Differences(vPlayed, Expected(400000, rDeck.GetPlayHead(), kBlock).vfFrames), "");
    EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
}

TEST_F(TapeDeckStreaming, ADiskSlowerThanABlockCatchesUpAndCountsWhatItMissed)
{
    // Every read takes four blocks of 64 frames: the first blocks find nothing, then the disk is
    // far ahead. What was not read in time is silence and counted; nothing starts over.
    constexpr uint32_t kSmall = 64;
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    auto* pFile = new OZSlowDiskFile(kLength, 4);
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    rDeck._SwapFile(piFile);
    ASSERT_TRUE(pFile->WaitReading());
    rDeck.GetDeckState().switchPlay.SetValue(1);
    uint32_t nSilent = 0, nHeard = 0;
    uint64_t nPosition = 0;
    for (uint32_t i = 0; i < 1500; ++i)
    {
        const std::vector<float> vPlayed = Block(rDeck, kSmall);
        const EXPECTED sWant = Expected(nPosition, rDeck.GetPlayHead(), kSmall);
        nPosition = sWant.nNext;
        if (Differences(vPlayed, sWant.vfFrames).empty())
            ++nHeard;
        else if (std::all_of(vPlayed.begin() + 1, vPlayed.end(), [](float f) { return f == 0.0f; }))
            ++nSilent;
        if (i >= 8 && nHeard != i + 1 - nSilent)
            break;
        if (pFile->Tick())
            WaitDisk(rDeck, kSmall);
    }
    EXPECT_EQ(nHeard + nSilent, 1500u) << "blocks partly heard or wrong; heard " << nHeard << ", silent " << nSilent;
    EXPECT_LE(nSilent, 5u);
    EXPECT_EQ(rDeck.GetDisk().nMissed.load(), static_cast<uint64_t>(nSilent) * kSmall);
    pFile->Unblock();
}

TEST_F(TapeDeckStreaming, ABlockTheRecordRingCannotTakeIsWrittenAsSilenceOfItsLength)
{
    // Blocks of 16 frames while the disk is stuck: the ring's records run out before its frames.
    // The blocks it cannot take become silence in the file, and what follows lands where it belongs.
    constexpr uint32_t kTiny = 16;
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    auto* pFile = new OZGatedFile();
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    rDeck._SwapFile(piFile);
    rDeck.GetDeckState().switchRec.GetControl()->SetValue(1);
    rDeck.GetDeckState().switchPlay.SetValue(1);
    const uint32_t nStuck = 12000, nAfter = 100;
    const auto Record = [&](uint32_t arg_nBlock) {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kTiny, static_cast<float>(arg_nBlock + 1), 0.0f);
        rDeck.Process(vBlocks, DeviceTest::Time(kTiny));
    };
    for (uint32_t i = 0; i < nStuck; ++i)
        Record(i);
    const uint64_t nDropped = rDeck.GetDisk().nDropped.load();
    ASSERT_GT(nDropped, 0u);
    pFile->Open();
    ASSERT_TRUE(rDeck.DrainToFile());
    for (uint32_t i = nStuck; i < nStuck + nAfter; ++i)
        Record(i);
    ASSERT_TRUE(rDeck.DrainToFile());
    ASSERT_EQ(pFile->vfLeft.size(), static_cast<size_t>(nStuck + nAfter) * kTiny);
    uint64_t nSilentFrames = 0;
    for (uint32_t i = 0; i < nStuck + nAfter; ++i)
    {
        const float f = pFile->vfLeft[static_cast<size_t>(i) * kTiny + 3];
        if (f == 0.0f)
            nSilentFrames += kTiny;
        else
            ASSERT_EQ(f, static_cast<float>(i + 1)) << "block " << i;
    }
    EXPECT_EQ(nSilentFrames, nDropped);
    EXPECT_EQ(rDeck.GetDisk().nDropped.load(), nDropped);
    rDeck._OnStop();
}

TEST_F(TapeDeckStreaming, ThePlayHeadTakesEveryPostOnceWhateverTheTiming)
{
    // The UI posts ever larger positions, each followed by a limit; the audio side takes posts
    // while it plays on. A post taken twice would move the head back.
    OZPlayHead head;
    head.Reset(1ull << 50);
    std::atomic<bool> bDone{false};
    std::atomic<uint64_t> nBack{0};
    std::thread audio([&] {
        while (!bDone.load())
        {
            const uint64_t nBefore = head.AudioPosition();
            if (head.Apply() && head.AudioPosition() < nBefore)
                nBack.fetch_add(1);
            head.AudioPositionSet(head.AudioPosition() + 1);
        }
    });
    for (uint64_t k = 1; k <= 100000; ++k)
    {
        head.PostPosition(k << 32);
        head.PostEnd(1ull << 50);
    }
    bDone = true;
    audio.join();
    EXPECT_EQ(nBack.load(), 0u);
    head.Apply();
    EXPECT_GE(head.AudioPosition(), 100000ull << 32);
}

TEST_F(TapeDeckStreaming, ProcessAllocatesNothingWhetherPlayingLoopingRecordingOrOverdubbing)
{
    struct CASE
    {
        const char* pszName;
        int nLoop, nRec, nOverdub;
    };
    const CASE aCases[] = {
        {"playing", 0, 0, 0},
        {"looping", 1, 0, 0},
        {"recording", 0, 1, 0},
        {"overdubbing", 0, 1, 1},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piDeck = Ramp();
        ASSERT_TRUE(piDeck);
        OZTapeDeck& rDeck = *piDeck.PObject();
        OZTapeDeck::OZState& rState = rDeck.GetDeckState();
        rState.switchLoop.SetValue(c.nLoop);
        rState.switchOverdub.SetValue(c.nOverdub);
        rState.switchRec.GetControl()->SetValue(c.nRec);
        if (c.nLoop)
            rDeck._OnLimit2(0.01f);   // the loop comes round within the blocks below
        Block(rDeck, 0);
        ASSERT_TRUE(WaitDisk(rDeck, c.nRec && !c.nOverdub ? 0 : 8 * kBlock));
        rState.switchPlay.SetValue(1);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.125f, 0.125f);
        const OZAudioEngine::TIMEINFO time = DeviceTest::Time(kBlock);
        Block(rDeck);   // the first block's one-off work (the meters' look-up) is not the test's
        EXPECT_NO_ALLOCATION(for (int i = 0; i < 16; ++i) rDeck.Process(vBlocks, time));
        Pump();
        rDeck._OnStop();
    }
}

TEST_F(TapeDeckStreaming, AnEndLimitDraggedToOrBehindTheHeadPlaysOnFromTheFirstLimitAtOnce)
{
    // A loop from 4800 on plays; at 15040 the end limit is dragged to the head, or behind it. The
    // next block plays the range's first frames, with nothing missed. Many times over: the disk
    // thread runs beside.
    const struct
    {
        const char* pszName;
        uint64_t nBehind;
    } aCases[] = {{"to the head", 0},
                  {"just behind the head", 1},
                  {"far behind the head", 6000},
                  {"behind the head, a loop shorter than a block", 40 * kBlock - 100}};
    for (const auto& c : aCases)
    {
        for (int nRun = 0; nRun < 8; ++nRun)
        {
            SCOPED_TRACE(std::string(c.pszName) + ", run " + std::to_string(nRun));
            auto piDeck = Ramp();
            ASSERT_TRUE(piDeck);
            OZTapeDeck& rDeck = *piDeck.PObject();
            rDeck.GetDeckState().switchLoop.SetValue(1);
            rDeck._OnLimit1(4800.0f / kLength);
            const uint64_t nStart = rDeck.GetPlayHead().Get().nStart;
            rDeck._SetPosition(nStart);
            Block(rDeck, 0);
            for (int i = 0; i < 10000 && !rDeck.GetDisk().StartHolds(nStart); ++i)
                Sleep(1);
            ASSERT_TRUE(WaitDisk(rDeck, 60000));
            rDeck.GetDeckState().switchPlay.SetValue(1);
            for (int i = 0; i < 40; ++i)
                Block(rDeck);
            const uint64_t nHead = rDeck.GetPlayHead().Get().nPosition;
            ASSERT_EQ(nHead, nStart + 40 * kBlock);
            rDeck._OnLimit2(static_cast<float>(nHead - c.nBehind) / kLength);
            // The block the move lands in plays on from the head; the move is taken over at its end.
            std::vector<float> vPlayed = Block(rDeck);
            std::vector<float> vWanted(kBlock);
            for (uint32_t i = 0; i < kBlock; ++i)
                vWanted[i] = FrameValue(nHead + i);
            EXPECT_EQ(Differences(vPlayed, vWanted), "") << "the block the move lands in";
            vPlayed = Block(rDeck);
            for (uint32_t i = 0; i < kBlock; ++i)
                vWanted[i] = FrameValue(nStart + i);
            EXPECT_EQ(Differences(vPlayed, vWanted), "");
            // The block that reaches the end plays the frames after it, and the loop goes on.
            const uint64_t nEnd = rDeck.GetPlayHead().AudioEnd();
            EXPECT_EQ(rDeck.GetPlayHead().AudioPosition(), nEnd > nStart + kBlock ? nStart + kBlock : nStart);
            EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
            rDeck._OnStop();
        }
    }
}

TEST_F(TapeDeckStreaming, AFirstLimitDraggedPastTheHeadLosesNoBlock)
{
    // A loop over the whole file plays; at 10240 the first limit is dragged ahead of the head. Every
    // block then plays on from where the head was or from the new first limit, never a block the
    // disk has not read, and the head soon stands in the new range. Many times over: the disk
    // thread runs beside, and reads the range's first frames only once the start moved.
    const struct
    {
        const char* pszName;
        uint64_t nAhead;
    } aCases[] = {{"just ahead of the head", 1}, {"a block ahead", kBlock}, {"far ahead", 96000}};
    for (const auto& c : aCases)
    {
        for (int nRun = 0; nRun < 8; ++nRun)
        {
            SCOPED_TRACE(std::string(c.pszName) + ", run " + std::to_string(nRun));
            auto piDeck = Ramp();
            ASSERT_TRUE(piDeck);
            OZTapeDeck& rDeck = *piDeck.PObject();
            rDeck.GetDeckState().switchLoop.SetValue(1);
            Block(rDeck, 0);
            ASSERT_TRUE(WaitDisk(rDeck, 60000));
            rDeck.GetDeckState().switchPlay.SetValue(1);
            for (int i = 0; i < 40; ++i)
                Block(rDeck);
            const uint64_t nHead = rDeck.GetPlayHead().Get().nPosition;
            ASSERT_EQ(nHead, 40u * kBlock);
            rDeck._OnLimit1(static_cast<float>(nHead + c.nAhead) / kLength);
            const uint64_t nStart = rDeck.GetPlayHead().Get().nStart;
            ASSERT_GT(nStart, nHead);
            uint64_t nPosition = nHead;
            bool bInRange = false;
            for (int i = 0; i < 200 && !bInRange; ++i)
            {
                const std::vector<float> vPlayed = Block(rDeck);
                std::vector<float> vOn(kBlock), vJumped(kBlock);
                for (uint32_t f = 0; f < kBlock; ++f)
                {
                    vOn[f] = FrameValue(nPosition + f);
                    vJumped[f] = FrameValue(nStart + f);
                }
                const bool bJumped = Differences(vPlayed, vJumped).empty();
                ASSERT_TRUE(bJumped || Differences(vPlayed, vOn).empty())
                    << "block " << i << " from " << nPosition << ": " << Differences(vPlayed, vOn);
                nPosition = (bJumped ? nStart : nPosition) + kBlock;
                bInRange = bJumped || nPosition > nStart;
                if (!bInRange)
                    Sleep(2);   // a block's time, roughly
            }
            EXPECT_TRUE(bInRange);
            EXPECT_EQ(rDeck.GetPlayHead().AudioPosition(), nPosition);
            EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
            rDeck._OnStop();
        }
    }
}

TEST_F(TapeDeckStreaming, AnEmptyDeckHoldsNoStreamingMemoryUntilItHasAFileOrRecords)
{
    // A deck whose file is missing, or a new recording holding nothing, holds none; "rec" on takes
    // it (at least a second of rings), "rec" off gives it back; a file with frames holds it until
    // "new" empties the deck.
    const OZStrW sMissing = folder.Path(L"missing.wav");
    const OZTapeDeck::OZState missing(sMissing);
    // As in a project's load: the missing files join one list, no box each.
    OZLoadReport::Begin();
    {
        auto piDeck = Make<OZTapeDeck>(harness, missing);
        ASSERT_TRUE(piDeck);
        EXPECT_EQ(piDeck->StreamingBytes(), 0u);
    }
    const OZTapeDeck::OZState fresh;
    auto piDeck = Make<OZTapeDeck>(harness, fresh);
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    EXPECT_EQ(rDeck.StreamingBytes(), 0u);
    rDeck.GetDeckState().switchRec.GetControl()->SetValue(1);
    EXPECT_GT(rDeck.StreamingBytes(), 2u * 8u * 48000u);
    rDeck.GetDeckState().switchRec.GetControl()->SetValue(0);
    EXPECT_EQ(rDeck.StreamingBytes(), 0u);
    // A take: the deck keeps its memory after it.
    rDeck.GetDeckState().switchRec.GetControl()->SetValue(1);
    rDeck.GetDeckState().switchPlay.SetValue(1);
    for (int i = 0; i < 8; ++i)
        Block(rDeck);
    rDeck._OnStop();
    EXPECT_GT(rDeck.StreamingBytes(), 0u);
    EXPECT_EQ(rDeck.GetDisk().nDropped.load(), 0u);
    rDeck._NewRecordingName();
    EXPECT_EQ(rDeck.StreamingBytes(), 0u);
    auto piRamp = Ramp();
    ASSERT_TRUE(piRamp);
    EXPECT_GT(piRamp->StreamingBytes(), 0u);

    // What the process itself spends on 32 decks whose files are missing: far less than the rings
    // they used to take each.
    const auto Private = [] {
        PROCESS_MEMORY_COUNTERS sCounters{};
        sCounters.cb = sizeof(sCounters);
        GetProcessMemoryInfo(GetCurrentProcess(), &sCounters, sizeof(sCounters));
        return static_cast<double>(sCounters.PagefileUsage);
    };
    std::vector<OZAutoInterface<OZTapeDeck>> vDecks;
    Make<OZTapeDeck>(harness, missing);   // the first deck's one-off costs are not the test's
    Pump();
    const double fBefore = Private();
    for (int i = 0; i < 32; ++i)
        vDecks.push_back(Make<OZTapeDeck>(harness, missing));
    const double fPerDeck = (Private() - fBefore) / 32.0;
    EXPECT_LT(fPerDeck, 1024.0 * 1024.0) << "bytes per deck";
    std::printf("[          ] %.0f KB per deck whose file is missing\n", fPerDeck / 1024.0);
    vDecks.clear();
    OZLoadReport::End();
}

TEST_F(TapeDeckStreaming, AnEndMovedIntoTheNextBlockPlaysTheFramesAfterItAtOnce)
{
    // A loop over [4800, 60000) plays; at 40000 the end limit moves to about 100 frames ahead of
    // the head. The block that takes the move over plays up to the new end, then the frames after
    // it once, though the disk has not read them for that end yet: what it read for the range
    // before holds them. The loop then goes on from the first limit.
    auto piDeck = Ramp();
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    rDeck.GetDeckState().switchLoop.SetValue(1);
    rDeck._OnLimit2(60000.0f / kLength);
    rDeck._OnLimit1(4800.0f / kLength);
    rDeck._SetPosition(40000);
    Block(rDeck, 0);
    const uint64_t nStart = rDeck.GetPlayHead().AudioStart();
    for (int i = 0; i < 10000 && !rDeck.GetDisk().StartHolds(nStart); ++i)
        Sleep(1);
    ASSERT_TRUE(WaitDisk(rDeck, 60000));
    rDeck.GetDeckState().switchPlay.SetValue(1);
    rDeck._OnLimit2(40100.0f / kLength);
    std::vector<float> vPlayed = Block(rDeck);
    const OZPlayHead& rHead = rDeck.GetPlayHead();
    ASSERT_GT(rHead.AudioEnd(), 40000u);
    ASSERT_LT(rHead.AudioEnd(), 40000u + kBlock);
    EXPECTED sWant = Expected(40000, rHead, kBlock);
    EXPECT_EQ(Differences(vPlayed, sWant.vfFrames), "");
    ASSERT_EQ(rHead.AudioPosition(), nStart);
    vPlayed = Block(rDeck);
    sWant = Expected(nStart, rHead, kBlock);
    EXPECT_EQ(Differences(vPlayed, sWant.vfFrames), "");
    EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
    rDeck._OnStop();
}

TEST_F(TapeDeckStreaming, AnEndMovedOutInTheBlockThatReachesItPlaysOnPastTheOldEndAtOnce)
{
    // A loop over [48000, 96000) plays, read round many times; the head stands just before the end
    // when the end moves out (the first limit with it, or not). The block that takes the move over
    // plays on past the old end at once, though the disk has read nothing for the new range yet
    // and the ring holds only what it read round the old loop: the frames after the old end were
    // read already. The loop then goes on through the new range and round.
    const struct
    {
        const char* pszName;
        uint64_t nBefore;   // frames from the head to the old end
        uint64_t nStart;    // the first limit after the move
    } aCases[] = {{"the end moved out", 52, 48000},
                  {"the end moved out, the head a frame before it", 1, 48000},
                  {"both limits moved out", 52, 45600}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piDeck = Ramp();
        ASSERT_TRUE(piDeck);
        OZTapeDeck& rDeck = *piDeck.PObject();
        rDeck.GetDeckState().switchLoop.SetValue(1);
        rDeck._OnLimit2(96000.0f / kLength);
        rDeck._OnLimit1(48000.0f / kLength);
        const uint64_t nEnd = rDeck.GetPlayHead().Get().nEnd;
        rDeck._SetPosition(nEnd - c.nBefore);
        Block(rDeck, 0);
        ASSERT_TRUE(WaitDisk(rDeck, 150000));
        rDeck.GetDeckState().switchPlay.SetValue(1);
        rDeck._OnLimit2(100800.0f / kLength);
        rDeck._OnLimit1(static_cast<float>(c.nStart) / kLength);
        uint64_t nPosition = nEnd - c.nBefore;
        std::vector<float> vPlayed = Block(rDeck);
        EXPECTED sWant = Expected(nPosition, rDeck.GetPlayHead(), kBlock);
        ASSERT_GT(rDeck.GetPlayHead().AudioEnd(), nEnd + kBlock);
        EXPECT_EQ(Differences(vPlayed, sWant.vfFrames), "") << "the first block";
        EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
        nPosition = sWant.nNext;
        for (int i = 0; i < 300; ++i)
        {
            ASSERT_TRUE(WaitDisk(rDeck, kBlock)) << "block " << i;
            vPlayed = Block(rDeck);
            sWant = Expected(nPosition, rDeck.GetPlayHead(), kBlock);
            ASSERT_EQ(Differences(vPlayed, sWant.vfFrames), "") << "block " << i << " from " << nPosition;
            nPosition = sWant.nNext;
        }
        EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
        rDeck._OnStop();
    }
}

TEST_F(TapeDeckStreaming, ALoopComingRoundAtTheNextBlockToAFirstLimitJustMovedFindsItsFramesRead)
{
    // A loop over [48000, 96000) plays at 90240 on a disk whose every read takes a block; the
    // ring (full to its last frame from there), the frames after the end and the range's first
    // frames are all read. In one tick the first limit moves to 24000, which nothing holds, and
    // the end to 100 frames ahead of the head: the block reaches it and the loop comes round to
    // 24000 at the next block, before the ring has room for more than that block freed. The disk
    // gets one read done before that block: the new first limit's first frames, so it plays them.
    constexpr uint64_t kHead = 90240;
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    auto* pFile = new OZSlowDiskFile(kLength, 1);
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    rDeck._SwapFile(piFile);
    rDeck.GetDeckState().switchLoop.SetValue(1);
    rDeck._OnLimit2(96000.0f / kLength);
    rDeck._OnLimit1(48000.0f / kLength);
    rDeck._SetPosition(kHead);
    Block(rDeck, 0);
    const OZPlayHead& rHead = rDeck.GetPlayHead();
    OZDeckDisk& rDisk = rDeck.GetDisk();
    ASSERT_EQ(rHead.AudioStart(), 48000u);
    // Ticked until the disk has read all it reads and has no read under way.
    for (int i = 0; i < 5000; ++i)
    {
        const bool bRead =
            rDisk.Buffered() >= 250000 && rDisk.TailHolds(rHead.AudioEnd()) && rDisk.StartHolds(rHead.AudioStart());
        if (pFile->Tick())
            continue;
        if (bRead)
        {
            Sleep(50);
            if (!pFile->Tick())
                break;
        }
        Sleep(1);
    }
    ASSERT_GE(rDisk.Buffered(), 250000u);
    ASSERT_TRUE(rDisk.StartHolds(48000));
    rDeck.GetDeckState().switchPlay.SetValue(1);
    rDeck._OnLimit1(24000.0f / kLength);
    rDeck._OnLimit2(static_cast<float>(kHead + 100) / kLength);
    std::vector<float> vPlayed = Block(rDeck);
    EXPECTED sWant = Expected(kHead, rHead, kBlock);
    EXPECT_EQ(Differences(vPlayed, sWant.vfFrames), "") << "the block that reaches the end";
    const uint64_t nStart = rHead.AudioStart();
    ASSERT_EQ(rHead.AudioPosition(), nStart);
    ASSERT_TRUE(pFile->WaitReading());
    pFile->Tick();
    for (int i = 0; i < 1000 && !rDisk.Holds(nStart); ++i)
        Sleep(1);
    vPlayed = Block(rDeck);
    sWant = Expected(nStart, rHead, kBlock);
    EXPECT_EQ(Differences(vPlayed, sWant.vfFrames), "") << "the block from the first limit";
    EXPECT_EQ(rDisk.nMissed.load(), 0u);
    pFile->Unblock();
    rDeck._OnStop();
}

TEST_F(TapeDeckStreaming, BothLimitsMovedAtOnceBehindAndFarFromTheHeadLoseNoBlock)
{
    // A 10 s loop plays at 8.5 s, longer than the ring holds; in one tick the first limit moves to
    // 6 s, which neither the ring nor the range's first frames hold, and the end behind the head.
    // The head plays on where it was until the disk has read the new first limit's frames, then
    // goes there: no block plays silence.
    const OZStrW sPath = folder.Path(L"long.wav");
    WriteWavFloat(sPath, 480000, 2, 48000, [](uint32_t i, uint32_t) { return FrameValue(i); });
    auto piDeck = Loaded(sPath);
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    const float fLength = static_cast<float>(rDeck.GetPlayHead().Get().nLength);
    rDeck.GetDeckState().switchLoop.SetValue(1);
    rDeck._OnLimit2(432000.0f / fLength);
    rDeck._OnLimit1(4800.0f / fLength);
    rDeck._SetPosition(408000);
    Block(rDeck, 0);
    ASSERT_TRUE(WaitDisk(rDeck, 150000));
    rDeck.GetDeckState().switchPlay.SetValue(1);
    rDeck._OnLimit1(288000.0f / fLength);
    rDeck._OnLimit2(403200.0f / fLength);
    const uint64_t nStart = rDeck.GetPlayHead().Get().nStart;
    ASSERT_FALSE(rDeck.GetDisk().StartHolds(nStart));
    std::vector<float> vPlayed = Block(rDeck);
    std::vector<float> vWanted(kBlock);
    for (uint32_t f = 0; f < kBlock; ++f)
        vWanted[f] = FrameValue(408000 + f);
    EXPECT_EQ(Differences(vPlayed, vWanted), "") << "the first block plays on";
    for (int i = 0; i < 10000 && !rDeck.GetDisk().StartHolds(nStart); ++i)
        Sleep(1);
    // Once the disk has read them, the loop goes on from the first limit.
    for (uint32_t b = 0; b < 2; ++b)
    {
        vPlayed = Block(rDeck);
        for (uint32_t f = 0; f < kBlock; ++f)
            vWanted[f] = FrameValue(nStart + b * kBlock + f);
        EXPECT_EQ(Differences(vPlayed, vWanted), "") << "block " << b << " at the first limit";
    }
    EXPECT_EQ(rDeck.GetPlayHead().AudioPosition(), nStart + 2 * kBlock);
    EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
    rDeck._OnStop();
}

TEST_F(TapeDeckStreaming, ADragOfManyMovesOnALoopShorterThanTheRingPlaysEveryBlock)
{
    // A 10 s file loops over [1 s, 5 s), which the ring holds all of, the head at 3 s. A hand drags
    // one limit every 20 ms, 150 moves there and back, far from the head: the first limit over
    // 1.0-1.9 s, or the end limit over 4.4-5.3 s. Every block plays what the head reaches, through
    // the loop's end and round again, however many times the limit moved.
    constexpr uint32_t kRate = 48000, kStep = 240, kBlocksPerMove = 4, kMoves = 150;
    const OZStrW sPath = folder.Path(L"ten.wav");
    WriteWavFloat(sPath, 10 * kRate, 2, kRate, [](uint32_t i, uint32_t) { return FrameValue(i); });
    const struct
    {
        const char* pszName;
        uint32_t bEnd;
        double fFrom, fTo;   // seconds
    } aCases[] = {{"first limit", 0, 1.0, 1.9}, {"end limit", 1, 4.4, 5.3}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piDeck = Loaded(sPath);
        ASSERT_TRUE(piDeck);
        OZTapeDeck& rDeck = *piDeck.PObject();
        const float fLength = static_cast<float>(rDeck.GetPlayHead().Get().nLength);
        const auto Limit = [&](double arg_fSeconds) { return static_cast<float>(arg_fSeconds * kRate) / fLength; };
        rDeck.GetDeckState().switchLoop.SetValue(1);
        rDeck._OnLimit2(Limit(5.0));
        rDeck._OnLimit1(Limit(1.0));
        rDeck._SetPosition(3 * kRate);
        Block(rDeck, 0);
        ASSERT_TRUE(WaitDisk(rDeck, 150000));   // read past the loop's end and round again
        rDeck.GetDeckState().switchPlay.SetValue(1);
        uint64_t nPosition = 3 * kRate;
        for (uint32_t nMove = 0; nMove < kMoves; ++nMove)
        {
            const double fShare = nMove < kMoves / 2 ? nMove * 2.0 / kMoves : 2.0 - nMove * 2.0 / kMoves;
            const double fAt = c.fFrom + (c.fTo - c.fFrom) * fShare;
            if (c.bEnd)
                rDeck._OnLimit2(Limit(fAt));
            else
                rDeck._OnLimit1(Limit(fAt));
            for (uint32_t b = 0; b < kBlocksPerMove; ++b)
            {
                // The disk given the time it needs: the ring holds the frames up to the end (or a
                // block of them), or, just after the loop came round, the range's first frames are
                // ready; the frames after the end are read.
                for (int i = 0; i < 10000; ++i)
                {
                    const OZPlayHead& rHead = rDeck.GetPlayHead();
                    const uint64_t nAt = rHead.AudioPosition(), nStart = rHead.AudioStart(), nEnd = rHead.AudioEnd();
                    OZDeckDisk& rDisk = rDeck.GetDisk();
                    const bool bHeld =
                        rDisk.Buffered() >= std::min<uint64_t>(kStep, nEnd > nAt ? nEnd - nAt : 0) ||
                        (rDisk.StartHolds(nStart) && nAt >= nStart && nAt + kStep <= nStart + OZDeckDisk::kTailFrames);
                    if (bHeld && rDisk.TailHolds(nEnd))
                        break;
                    Sleep(1);
                }
                // The block plays by the limits the moves before it left; a move is taken over at
                // the end of the block it lands in.
                const OZPlayHead::HEAD sBefore = AudioHead(rDeck.GetPlayHead());
                const std::vector<float> vPlayed = Block(rDeck, kStep);
                const EXPECTED sWant = Expected(nPosition, sBefore, kStep);
                ASSERT_EQ(Differences(vPlayed, sWant.vfFrames), "")
                    << "move " << nMove << ", block " << b << " from " << nPosition;
                // Where the head goes on: after the block (also when the block reached the end and
                // the move took the end out past it), or at the first limit when the loop came round
                // or the end was dragged behind it.
                const OZPlayHead::HEAD sAfter = AudioHead(rDeck.GetPlayHead());
                const uint64_t nOn = nPosition + kStep;
                nPosition = sWant.nNext;
                if (nOn >= sBefore.nEnd && sAfter.nEnd != sBefore.nEnd && nOn < sAfter.nEnd)
                    nPosition = nOn;
                if (nPosition < sAfter.nStart || nPosition >= sAfter.nEnd)
                    nPosition = sAfter.nStart;
                ASSERT_EQ(sAfter.nPosition, nPosition) << "move " << nMove << ", block " << b;
            }
        }
        EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
        rDeck._OnStop();
    }
}
