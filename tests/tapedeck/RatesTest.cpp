// A file whose rate differs from the engine's plays at its own pitch and length: the disk thread
// converts it as it streams; the deck's length and times stay in the file's real time, a rate change
// of the engine while a file is loaded converts from then on, and such a file records nothing; a
// file whose rate the conversion cannot reach is refused.
#include "TapeDeckTestSupport.h"

#include "core/localisation/OZLoc.h"
#include "gui/controls/OZButtonSwitch.h"
#include "support/OZTestSignal.h"

#include <windows.h>

#include <cmath>

using namespace TapeDeckTest;

namespace {

constexpr uint32_t kBlock = 256;
constexpr double kPi = 3.14159265358979323846;

// Plays the deck from where it stands until "play" goes off (at most arg_nMost frames), one block at
// a time, giving the disk the time it needs before each; answers the left channel.
std::vector<float> PlayToEnd(OZTapeDeck& arg_rDeck, uint64_t arg_nMost)
{
    std::vector<float> vfPlayed;
    // The audio side takes the head over first.
    WINAL::OZAudioBlocks vNone = DeviceTest::Silence(2, 0);
    arg_rDeck.Process(vNone, DeviceTest::Time(0));
    arg_rDeck.GetDeckState().switchPlay.SetValue(1);
    while (arg_rDeck.GetDeckState().switchPlay.GetValue() > 0 && vfPlayed.size() < arg_nMost)
    {
        const OZPlayHead& rHead = arg_rDeck.GetPlayHead();
        const uint64_t nLeft = rHead.AudioEnd() - rHead.AudioPosition();
        for (int i = 0; i < 10000 && arg_rDeck.GetDisk().Buffered() < std::min<uint64_t>(kBlock, nLeft); ++i)
            Sleep(1);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, kBlock);
        arg_rDeck.Process(vBlocks, DeviceTest::Time(kBlock));
        vfPlayed.insert(vfPlayed.end(), vBlocks[0].Samples(), vBlocks[0].Samples() + kBlock);
    }
    return vfPlayed;
}

// The last frame that is not silent, plus one.
size_t Sounding(const std::vector<float>& arg_rvf)
{
    size_t n = arg_rvf.size();
    while (n > 0 && std::fabs(arg_rvf[n - 1]) < 1e-3f)
        --n;
    return n;
}

struct TapeDeckRates : public OZFixture
{
    // A 10.00 s, 440 Hz sine at half scale at the rate.
    OZStrW Sine(uint32_t arg_nRate)
    {
        const OZStrW sPath = folder.Path(L"sine" + std::to_wstring(arg_nRate) + L".wav");
        WriteWavFloat(sPath, 10 * arg_nRate, 2, arg_nRate, [arg_nRate](uint32_t i, uint32_t) {
            return static_cast<float>(0.5 * std::sin(2.0 * kPi * 440.0 * i / arg_nRate));
        });
        return sPath;
    }
};

}   // namespace

TEST_F(TapeDeckRates, AFileAtAnotherRatePlaysAtItsOwnPitchAndLength)
{
    struct CASE
    {
        uint32_t nFileRate;
        uint32_t nLoadRate;   // the engine's rate while the file loads
        uint32_t nPlayRate;   // and while it plays
    };
    const CASE aCases[] = {
        {44100, 48000, 48000},
        {96000, 44100, 44100},
        {48000, 48000, 44100},   // the engine's rate changes while the file is loaded
        {44100, 48000, 44100},   // ... to the file's own
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.nFileRate) + " Hz file, engine " + std::to_string(c.nLoadRate) + " then " +
                     std::to_string(c.nPlayRate) + " Hz");
        harness.Layer().RateChanged(c.nLoadRate);
        auto piDeck = Loaded(Sine(c.nFileRate));
        ASSERT_TRUE(piDeck);
        OZTapeDeck& rDeck = *piDeck.PObject();
        // Half-way into the file when the rate changes: the head stays at 5 s.
        rDeck._SetPosition(5 * c.nLoadRate);
        harness.Layer().RateChanged(c.nPlayRate);
        Pump();
        const OZPlayHead::HEAD sHead = rDeck.GetPlayHead().Get();
        EXPECT_NEAR(static_cast<double>(sHead.nLength), 10.0 * c.nPlayRate, 1.0) << "the length, in engine frames";
        EXPECT_NEAR(static_cast<double>(sHead.nPosition), 5.0 * c.nPlayRate, 2.0);
        OZAudioTime sTimes;
        rDeck.Sync(1);
        rDeck.GetTimes(sTimes);
        EXPECT_EQ(sTimes.nMilliseconds, 10000u);
        rDeck.Sync(0);

        rDeck._SetPosition(0);
        const std::vector<float> vfPlayed = PlayToEnd(rDeck, 12ull * c.nPlayRate);
        EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
        // Its length within a block, and its pitch within 0.1 %.
        EXPECT_NEAR(static_cast<double>(Sounding(vfPlayed)), 10.0 * c.nPlayRate, kBlock);
        EXPECT_NEAR(OZTestSignal::Frequency(vfPlayed) * c.nPlayRate, 440.0, 0.44);
        // The sine keeps its level: nothing lost, nothing added.
        float fPeak = 0.0f;
        for (size_t i = c.nPlayRate; i < 9ull * c.nPlayRate; ++i)
            fPeak = std::max(fPeak, std::fabs(vfPlayed[i]));
        EXPECT_NEAR(fPeak, 0.5f, 0.01f);
        // Recording waits for a file at the engine's rate.
        OZButtonSwitch* pRec = rDeck.GetDeckState().switchRec.GetControl();
        ASSERT_TRUE(pRec);
        EXPECT_EQ(pRec->IsEnabled() ? 1 : 0, c.nFileRate == c.nPlayRate ? 1 : 0);
    }
    harness.Layer().RateChanged(48000);
}

TEST_F(TapeDeckRates, AConvertedLoopPlaysItsRangeWithoutAGap)
{
    // A loop of 0.5 s from 2 s on, a 44.1 kHz file at 48 kHz: every block sounds, the loop's length
    // in engine frames is the range's time, and nothing is missed.
    harness.Layer().RateChanged(48000);
    auto piDeck = Loaded(Sine(44100));
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    rDeck.GetDeckState().switchLoop.SetValue(1);
    rDeck._OnLimit1(0.2f);
    rDeck._OnLimit2(0.25f);
    rDeck._SetPosition(96000);
    const OZPlayHead::HEAD sHead = rDeck.GetPlayHead().Get();
    EXPECT_EQ(sHead.nStart, 96000u);
    EXPECT_EQ(sHead.nEnd, 120000u);
    const std::vector<float> vfPlayed = PlayToEnd(rDeck, 5 * 48000);
    EXPECT_EQ(rDeck.GetDisk().nMissed.load(), 0u);
    uint32_t nQuiet = 0;
    for (size_t i = 0; i + kBlock <= vfPlayed.size(); i += kBlock)
    {
        float fPeak = 0.0f;
        for (size_t k = i; k < i + kBlock; ++k)
            fPeak = std::max(fPeak, std::fabs(vfPlayed[k]));
        nQuiet += fPeak < 0.4f ? 1 : 0;
    }
    EXPECT_EQ(nQuiet, 0u);
    rDeck._OnStop();
}

TEST_F(TapeDeckRates, AFileWhoseRateTheConversionCannotReachIsRefusedAsADamagedFileIs)
{
    // 1 Hz and 7 Hz lie below the engine's rate / 256, beyond what the conversion reaches: played
    // as they are, they would run at the wrong speed and show no length. The deck keeps the file it
    // had, "rec" stays as it was, and the user gets the message a damaged file gets.
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());
    harness.Layer().RateChanged(48000);
    auto piDeck = Loaded(Sine(44100));
    ASSERT_TRUE(piDeck);
    OZTapeDeck& rDeck = *piDeck.PObject();
    WINAL::IAudioFile* piKept = rDeck.GetAudioFile();
    const uint32_t nLength = static_cast<uint32_t>(rDeck.GetPlayHead().Get().nLength);
    int nBoxes = answerer.nBegins;
    for (const uint32_t nRate : {1u, 7u})
    {
        SCOPED_TRACE(nRate);
        const OZStrW sPath = folder.Path(L"slow" + std::to_wstring(nRate) + L".wav");
        WriteWavFloat(sPath, 10 * nRate, 2, nRate, [](uint32_t i, uint32_t) { return i % 2 ? 0.5f : -0.5f; });
        rDeck._OpenDialog(sPath);
        ASSERT_TRUE(WaitLoad(rDeck));
        EXPECT_EQ(answerer.nBegins, ++nBoxes);
        EXPECT_EQ(answerer.sText, OZLoc::Text(L"error_cantloadfile", sPath));
        EXPECT_EQ(rDeck.GetAudioFile(), piKept);
        EXPECT_EQ(rDeck.GetPlayHead().Get().nLength, nLength);
    }
    // A rate the conversion reaches still loads: 188 Hz at 48 kHz is less than 256 times lower.
    const OZStrW sLow = folder.Path(L"low.wav");
    WriteWavFloat(sLow, 188, 2, 188, [](uint32_t, uint32_t) { return 0.25f; });
    rDeck._OpenDialog(sLow);
    ASSERT_TRUE(WaitLoad(rDeck));
    EXPECT_EQ(answerer.nBegins, nBoxes);
    EXPECT_NE(rDeck.GetAudioFile(), piKept);
    EXPECT_EQ(rDeck.GetPlayHead().Get().nLength, 48000u);
}
