// The tape deck's audio: playback with balance, volume and routing, the end of a file, loops, plain
// and overdubbed recording, recording past the range end, auto-record, and a file whose reads and
// writes block: the audio side never waits, counts what it missed, and loses nothing it could hold.
#include "TapeDeckTestSupport.h"

#include "core/objects/OZInterface.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"
#include "support/OZTestAudioFiles.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <atomic>

using namespace TapeDeckTest;

namespace {

constexpr uint32_t kBlock = 256;

float Ramp(uint32_t arg_nFrame)
{
    return static_cast<float>(arg_nFrame % 1000) / 1000.0f;
}

struct TapeDeckProcess : public OZFixture
{
    // A deck on a stereo (L, R) or mono (L) float file of that many frames, constant levels.
    OZAutoInterface<OZTapeDeck> Constant(uint32_t arg_nFrames, uint32_t arg_nChannels, float arg_fLeft,
                                         float arg_fRight)
    {
        const OZStrW sPath = folder.Path(arg_nChannels == 1 ? L"mono.wav" : L"stereo.wav");
        WriteWavFloat(sPath, arg_nFrames, arg_nChannels, 48000,
                      [&](uint32_t, uint32_t c) { return c == 0 ? arg_fLeft : arg_fRight; });
        return Loaded(sPath);
    }
    // Lets the audio side take what the UI posted, then waits until the disk read ahead (at most
    // 30 s, for a loaded machine): the first blocks then play from the ring.
    static bool Prime(OZTapeDeck& arg_rDeck, uint32_t arg_nFrames)
    {
        WINAL::OZAudioBlocks vNone = DeviceTest::Silence(2, kBlock);
        arg_rDeck.Process(vNone, DeviceTest::Time(0));
        for (int i = 0; i < 3000; ++i)
        {
            if (arg_rDeck.GetDisk().Buffered() >= arg_nFrames)
                return true;
            Sleep(10);
        }
        return false;
    }
    static void Play(OZTapeDeck& arg_rDeck, int arg_nOn) { arg_rDeck.GetDeckState().switchPlay.SetValue(arg_nOn); }
    // The file's frames, read on this thread once the disk thread has written everything and
    // stopped.
    static std::vector<std::pair<float, float>> FileFrames(OZTapeDeck& arg_rDeck)
    {
        EXPECT_TRUE(arg_rDeck.DrainToFile());
        arg_rDeck.GetDisk().Stop();
        WINAL::IAudioFile& rFile = arg_rDeck.GetDeckState().File();
        const uint64_t nLength = rFile.TimeGet(3).nSamples;
        rFile.RangeStartSet(0);
        rFile.RangeEndSet(nLength);
        rFile.PositionSet(0);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, static_cast<uint32_t>(nLength));
        rFile.Read(vBlocks, static_cast<uint32_t>(nLength));
        std::vector<std::pair<float, float>> vFrames;
        for (uint64_t i = 0; i < nLength; ++i)
            vFrames.emplace_back(vBlocks[0].Samples()[i], vBlocks[1].Samples()[i]);
        return vFrames;
    }
};

}   // namespace

TEST_F(TapeDeckProcess, PlaybackBalanceVolumeAndRoutingMixTheFileIntoTheRack)
{
    struct CASE
    {
        const char* pszName;
        uint32_t nChannels;
        float fPan, fVol;
        float fOutL, fOutR;   // selector positions: 0 none, 0.5 channel 1, 1.0 channel 2
        float fDeckL, fDeckR;
        float fRackL, fRackR;   // over an input of 0.125 / 0.0625
    };
    const CASE aCases[] = {
        {"centre", 2, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 0.25f, 0.625f, 0.3125f},
        {"pan 0: both on the left", 2, 0.0f, 1.0f, 0.5f, 1.0f, 0.75f, 0.0f, 0.875f, 0.0625f},
        {"pan 1: both on the right", 2, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.75f, 0.125f, 0.8125f},
        {"pan 0, vol 0.5", 2, 0.0f, 0.5f, 0.5f, 1.0f, 0.75f, 0.0f, 0.5f, 0.0625f},
        {"vol 0 adds nothing", 2, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f},
        {"left output off", 2, 0.5f, 1.0f, 0.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.3125f},
        {"channel 2 on both", 2, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.375f, 0.3125f},
        {"mono, default routing: left only", 1, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.625f, 0.0625f},
        {"mono on both", 1, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.625f, 0.5625f},
        {"mono ignores the balance", 1, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.625f, 0.5625f},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piDeck = Constant(48000, c.nChannels, 0.5f, 0.25f);
        ASSERT_TRUE(piDeck);
        OZTapeDeck::OZState& rState = piDeck->GetDeckState();
        rState.wheelPan.GetControl()->SetValue(c.fPan, 0);
        rState.wheelVol.GetControl()->SetValue(c.fVol, 0);
        piDeck->_OnOutput(c.fOutL, OZTapeDeck::kSelectorL);
        piDeck->_OnOutput(c.fOutR, OZTapeDeck::kSelectorR);
        ASSERT_TRUE(Prime(*piDeck.PObject(), kBlock * 4));
        Play(*piDeck.PObject(), 1);
        for (int i = 0; i < 4; ++i)
        {
            WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.125f, 0.0625f);
            piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
            for (uint32_t f : {0u, kBlock - 1})
            {
                EXPECT_FLOAT_EQ(vBlocks[0].Samples()[f], c.fRackL) << "block " << i;
                EXPECT_FLOAT_EQ(vBlocks[1].Samples()[f], c.fRackR) << "block " << i;
                EXPECT_FLOAT_EQ(piDeck->GetOwnBlocks()[0].Samples()[f], c.fDeckL);
                if (c.nChannels == 2)
                {
                    EXPECT_FLOAT_EQ(piDeck->GetOwnBlocks()[1].Samples()[f], c.fDeckR);
                }
            }
        }
        EXPECT_EQ(piDeck->GetDisk().nMissed.load(), 0u);
        EXPECT_EQ(piDeck->GetPlayHead().AudioPosition(), 4u * kBlock);
    }
}

TEST_F(TapeDeckProcess, TheEndOfTheFilePlaysSilenceNeverStaleSamples)
{
    // 1000 frames: the fourth block holds 232 frames of the file, then nothing.
    auto piDeck = Constant(1000, 2, 0.5f, 0.25f);
    ASSERT_TRUE(piDeck);
    ASSERT_TRUE(Prime(*piDeck.PObject(), 1000));
    Play(*piDeck.PObject(), 1);
    WINAL::OZAudioBlocks vBlocks;
    for (int i = 0; i < 4; ++i)
    {
        vBlocks = DeviceTest::Silence(2, kBlock);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
    }
    EXPECT_FLOAT_EQ(vBlocks[0].Samples()[231], 0.5f);
    EXPECT_FLOAT_EQ(vBlocks[0].Samples()[232], 0.0f);
    EXPECT_FLOAT_EQ(vBlocks[1].Samples()[255], 0.0f);
    // The end was reached: "play" goes off (its handlers run on the UI thread) and the position
    // stands at the end.
    EXPECT_EQ(piDeck->GetDeckState().switchPlay.GetValue(), 0);
    EXPECT_EQ(piDeck->GetPlayHead().AudioPosition(), 1000u);
    vBlocks = DeviceTest::Pair(kBlock, 0.125f, 0.125f);
    piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
    EXPECT_FLOAT_EQ(vBlocks[0].Samples()[10], 0.125f);
    EXPECT_EQ(piDeck->GetDisk().nMissed.load(), 0u);
}

TEST_F(TapeDeckProcess, ALoopBetweenTheLimitsStartsAgainAtTheFirstLimit)
{
    const OZStrW sPath = folder.Path(L"ramp.wav");
    WriteWavFloat(sPath, 4000, 2, 48000, [](uint32_t i, uint32_t) { return Ramp(i) + static_cast<float>(i / 1000); });
    auto piDeck = Loaded(sPath);
    ASSERT_TRUE(piDeck);
    piDeck->GetDeckState().switchLoop.SetValue(1);
    piDeck->_OnLimit1(0.25f);
    piDeck->_OnLimit2(0.75f);
    piDeck->_SetPosition(0);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 1000u);
    ASSERT_TRUE(Prime(*piDeck.PObject(), 2000));
    Play(*piDeck.PObject(), 1);
    // 2000 frames of range: blocks of 256 reach its end in the eighth block, which still plays the
    // frames after the end once (3000..3047); the ninth starts again at 1000.
    std::vector<float> vPlayed;
    for (int i = 0; i < 9; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, kBlock);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
        vPlayed.insert(vPlayed.end(), vBlocks[0].Samples(), vBlocks[0].Samples() + kBlock);
    }
    EXPECT_FLOAT_EQ(vPlayed[0], 1.0f);        // frame 1000
    EXPECT_FLOAT_EQ(vPlayed[1999], 2.999f);   // frame 2999
    EXPECT_FLOAT_EQ(vPlayed[2000], 3.0f);     // frame 3000, after the range end, played once
    EXPECT_FLOAT_EQ(vPlayed[2047], 3.047f);
    EXPECT_FLOAT_EQ(vPlayed[2048], 1.0f);   // the loop: frame 1000 again
    EXPECT_FLOAT_EQ(vPlayed[2048 + 255], 1.255f);
    EXPECT_EQ(piDeck->GetDeckState().switchPlay.GetValue(), 1);
    EXPECT_EQ(piDeck->GetDisk().nMissed.load(), 0u);
}

TEST_F(TapeDeckProcess, RecordingPlainAndOverdubbed)
{
    auto piDeck = Constant(2048, 2, 0.25f, 0.125f);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    // Overdub over the first 1024 frames: the file and the rack both carry input + earlier take.
    rState.switchOverdub.SetValue(1);
    rState.switchRec.GetControl()->SetValue(1);
    ASSERT_TRUE(Prime(*piDeck.PObject(), 2048));
    Play(*piDeck.PObject(), 1);
    for (int i = 0; i < 4; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.5f, 0.5f);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
        EXPECT_FLOAT_EQ(vBlocks[0].Samples()[7], 0.75f) << i;
        EXPECT_FLOAT_EQ(vBlocks[1].Samples()[7], 0.625f) << i;
    }
    // Then plain: the file takes the input alone, the rack passes it unchanged.
    rState.switchOverdub.SetValue(0);
    for (int i = 0; i < 4; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.0625f, -0.0625f);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
        EXPECT_FLOAT_EQ(vBlocks[0].Samples()[7], 0.0625f) << i;
    }
    EXPECT_EQ(piDeck->GetDisk().nMissed.load(), 0u);
    const auto vFrames = FileFrames(*piDeck.PObject());
    ASSERT_EQ(vFrames.size(), 2048u);
    EXPECT_FLOAT_EQ(vFrames[0].first, 0.75f);
    EXPECT_FLOAT_EQ(vFrames[1023].second, 0.625f);
    EXPECT_FLOAT_EQ(vFrames[1024].first, 0.0625f);
    EXPECT_FLOAT_EQ(vFrames[2047].second, -0.0625f);
}

TEST_F(TapeDeckProcess, RecordingPastTheRangeEndMovesTheEndAndLosesNothing)
{
    auto piDeck = Constant(4800, 2, 0.25f, 0.25f);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    piDeck->_OnLimit2(0.5f);   // range end 2400
    piDeck->_SetPosition(2000);
    rState.switchRec.GetControl()->SetValue(1);
    ASSERT_TRUE(Prime(*piDeck.PObject(), 0));
    Play(*piDeck.PObject(), 1);
    for (uint32_t i = 0; i < 8; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.5f + 0.01f * i, -0.5f);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
    }
    EXPECT_EQ(piDeck->GetPlayHead().AudioPosition(), 2000u + 8 * kBlock);
    EXPECT_EQ(piDeck->GetPlayHead().AudioEnd(), 2000u + 8 * kBlock);
    EXPECT_EQ(piDeck->GetPlayHead().AudioLength(), 4800u);
    // Stopping shows the moved end on the bar's second limit.
    piDeck->_OnPlay(0);
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetLimit2(), static_cast<float>(2000 + 8 * kBlock) / 4800.0f);
    const auto vFrames = FileFrames(*piDeck.PObject());
    ASSERT_EQ(vFrames.size(), 4800u);
    EXPECT_FLOAT_EQ(vFrames[1999].first, 0.25f);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(vFrames[2000 + i * kBlock + 100].first, 0.5f + 0.01f * i) << i;
    EXPECT_FLOAT_EQ(vFrames[2000 + 8 * kBlock].first, 0.25f);
}

TEST_F(TapeDeckProcess, AutoRecordStartsAboveTheThresholdWithThatBlock)
{
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    rState.wheelRecThreshold.GetControl()->SetValue(0.1f, 0);
    rState.switchAutoRec.SetValue(1);
    rState.switchRec.GetControl()->SetValue(1);
    Prime(*piDeck.PObject(), 0);
    const struct
    {
        float fLevel;
        int nPlay;
        uint64_t nLength;
    } aSteps[] = {{0.1f, 0, 0}, {-0.1f, 0, 0}, {0.1001f, 1, kBlock}, {0.0f, 1, 2 * kBlock}};
    for (const auto& rStep : aSteps)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.0f, rStep.fLevel);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
        EXPECT_EQ(rState.switchPlay.GetValue(), rStep.nPlay) << rStep.fLevel;
        EXPECT_EQ(piDeck->GetPlayHead().AudioLength(), rStep.nLength) << rStep.fLevel;
    }
    Pump();
    const auto vFrames = FileFrames(*piDeck.PObject());
    ASSERT_EQ(vFrames.size(), 2u * kBlock);
    EXPECT_FLOAT_EQ(vFrames[0].second, 0.1001f);
    EXPECT_FLOAT_EQ(vFrames[kBlock].second, 0.0f);
}

using OZTest::OZGatedFile;

TEST_F(TapeDeckProcess, ADiskThatBlocksNeverHoldsTheAudioThread)
{
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    auto* pFile = new OZGatedFile();
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    piDeck->_SwapFile(piFile);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    rState.switchRec.GetControl()->SetValue(1);
    Play(*piDeck.PObject(), 1);

    // Six seconds of recording while the disk is stuck: every block returns, the ring keeps what it
    // can (about five seconds) and the rest is counted.
    const uint32_t nBlocks = 1200;
    for (uint32_t i = 0; i < nBlocks; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, static_cast<float>(i), 0.0f);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
    }
    const uint64_t nDropped = piDeck->GetDisk().nDropped.load();
    EXPECT_GT(nDropped, 0u);
    EXPECT_LT(nDropped, nBlocks * kBlock);
    EXPECT_EQ(nDropped % kBlock, 0u);
    pFile->Open();
    EXPECT_TRUE(piDeck->DrainToFile());
    // Everything the ring held reached the file at its place; the dropped blocks are silence, so
    // the time line holds.
    ASSERT_EQ(pFile->vfLeft.size(), static_cast<size_t>(nBlocks) * kBlock);
    uint64_t nSilentBlocks = 0;
    for (uint32_t i = 0; i < nBlocks; ++i)
    {
        const float f = pFile->vfLeft[static_cast<size_t>(i) * kBlock + 5];
        if (f == 0.0f && i != 0)
            ++nSilentBlocks;
        else
            EXPECT_FLOAT_EQ(f, static_cast<float>(i)) << i;
    }
    EXPECT_EQ(nSilentBlocks * kBlock, nDropped);
    piDeck->_OnStop();

    // Playback with the disk stuck again: silence, counted, and Process still returns.
    auto* pStuck = new OZGatedFile();
    pStuck->nStartLength = 48000;
    OZAutoInterface<WINAL::IAudioFile> piStuck(pStuck);
    pStuck->Release();
    piDeck->_SwapFile(piStuck);
    Play(*piDeck.PObject(), 1);
    for (int i = 0; i < 10; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, kBlock);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
        EXPECT_FLOAT_EQ(vBlocks[0].Samples()[3], 0.0f);
    }
    EXPECT_EQ(piDeck->GetDisk().nMissed.load(), 10u * kBlock);
    pStuck->Open();
    piDeck->_OnStop();
}

TEST_F(TapeDeckProcess, AWriteTheDiskRefusesEndsTheRecordingWithOneLogLineAndOneMessage)
{
    OZTestLog log{L"NorvaneTest-tapedeck", L"refused"};
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    auto* pFile = new OZGatedFile();
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    pFile->nRefuseFrom = 10 * kBlock;
    pFile->Open();
    piDeck->_SwapFile(piFile);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    rState.switchRec.GetControl()->SetValue(1);
    Play(*piDeck.PObject(), 1);
    for (uint32_t i = 0; i < 20; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(kBlock, 0.5f, 0.5f);
        piDeck->Process(vBlocks, DeviceTest::Time(kBlock));
    }
    EXPECT_TRUE(piDeck->DrainToFile());
    // The refusal reaches the UI thread: the recording ends, what was written stays.
    for (int i = 0; i < 100 && rState.switchRec.GetValue() != 0; ++i)
    {
        Pump();
        Sleep(10);
    }
    EXPECT_EQ(rState.switchRec.GetValue(), 0);
    EXPECT_EQ(rState.switchPlay.GetValue(), 0);
    EXPECT_EQ(pFile->vfLeft.size(), 10u * kBlock);
    EXPECT_EQ(log.CountText(L"Recording stopped: the disk refused to write"), 1u);
    // The user is told once, on the UI thread.
    EXPECT_EQ(answerer.nBegins, 1);
    // The deck's length, its end and its read-outs are what the file holds, not what was recorded;
    // the audio side takes them over as well.
    const OZPlayHead::HEAD sHead = piDeck->GetPlayHead().Get();
    EXPECT_EQ(sHead.nLength, 10u * kBlock);
    EXPECT_EQ(sHead.nEnd, 10u * kBlock);
    EXPECT_LE(sHead.nPosition, 10u * kBlock);
    EXPECT_EQ(piDeck->GetControl<OZSSEG>("end_msec")->GetGlyph(1), 5);   // 2560 frames: 0:00.05
    WINAL::OZAudioBlocks vNone = DeviceTest::Silence(2, 0);
    piDeck->Process(vNone, DeviceTest::Time(0));
    EXPECT_EQ(piDeck->GetPlayHead().AudioLength(), 10u * kBlock);
    EXPECT_EQ(piDeck->GetPlayHead().AudioEnd(), 10u * kBlock);
}
