/*
 * Checks how a sample position and a rate become minutes, seconds and hundredths, how the total
 * and the seek bar follow the longest material, and which thread shows a new position. The digits
 * table runs its cases on a readout with no source of times, while the other tests feed it a fake
 * IAudioMaxTimes or override _Show to record each showing. A position set from another thread is
 * only stored, and it reaches the display when the UI thread calls Refresh.
 */
#include "devices/OZTimeReadout.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

namespace {

struct DigitsCase
{
    uint64_t nSamples;
    uint32_t nRate;
    uint32_t nMinutes;
    uint32_t nSeconds;
    uint32_t nHundredths;
};

class TimeReadoutDigits : public ::testing::TestWithParam<DigitsCase>
{
};

TEST_P(TimeReadoutDigits, ShowsMinutesSecondsAndHundredths)
{
    const DigitsCase& c = GetParam();
    OZTimeReadout readout(nullptr);
    readout.SampleRateSet(c.nRate);
    EXPECT_EQ(readout.SetPosition(c.nSamples), 1);
    const OZTimeReadout::DIGITS sDigits = readout.PositionDigitsGet();
    EXPECT_EQ(sDigits.nMinutes, c.nMinutes);
    EXPECT_EQ(sDigits.nSeconds, c.nSeconds);
    EXPECT_EQ(sDigits.nHundredths, c.nHundredths);
    // The position is kept as given even when no digits can be formed: the row with rate 0 shows
    // all zeros but still returns 123456789.
    EXPECT_EQ(readout.PositionGet(), c.nSamples);
}

// 66150 / 44100 is 1.5 s, so 0:01.50. The 48000 row is 3661 s plus 4800 samples, so 61 minutes, 1
// second and 10 hundredths: minutes run on past 59.
INSTANTIATE_TEST_SUITE_P(Table, TimeReadoutDigits,
                         ::testing::Values(DigitsCase{2646000, 44100, 1, 0, 0},   // one minute exactly
                                           DigitsCase{66150, 44100, 0, 1, 50}, DigitsCase{0, 44100, 0, 0, 0},
                                           DigitsCase{44099, 44100, 0, 0, 99},   // truncated, never rounded up
                                           DigitsCase{48000ull * 3661 + 4800, 48000, 61, 1, 10},
                                           DigitsCase{123456789, 0, 0, 0, 0}));   // no rate: all zero

class OZLongest : public IAudioMaxTimes
{
public:
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override { arg_rsTimes = sTimes; }
    OZAudioTime sTimes;
};

TEST(TimeReadout, TotalComesFromTheLongestMaterialAndTheBarFollowsIt)
{
    OZLongest longest;
    OZTimeReadout readout(&longest);
    EXPECT_EQ(readout.SampleRateGet(), 44100u);

    readout.Update();   // no device with material: zeros, bar at its minimum
    EXPECT_EQ(readout.TotalDigitsGet().nMinutes, 0u);
    readout.SetPosition(44100);
    EXPECT_EQ(readout.SeekGet(), 0.0f);

    // 125 s is 2 minutes 5 seconds, and 11025 / 44100 adds 25 hundredths.
    longest.sTimes = OZAudioTime(44100ull * 125 + 11025, 44100);   // 2:05.25
    readout.Update();
    const OZTimeReadout::DIGITS sTotal = readout.TotalDigitsGet();
    EXPECT_EQ(sTotal.nMinutes, 2u);
    EXPECT_EQ(sTotal.nSeconds, 5u);
    EXPECT_EQ(sTotal.nHundredths, 25u);
    EXPECT_EQ(readout.LengthGet(), 44100ull * 125 + 11025);
    EXPECT_FLOAT_EQ(readout.SeekGet(), 44100.0f / (44100.0f * 125 + 11025));   // Update shows the position again
}

// Records every showing: which thread showed, and the position it showed.
class RecordingReadout : public OZTimeReadout
{
public:
    RecordingReadout() : OZTimeReadout(nullptr) {}
    struct SHOWN
    {
        DWORD nThread;
        DIGITS sPosition;
    };
    std::vector<SHOWN> vShown;

protected:
    // Runs on whichever thread shows, so the recorded id is that thread's. The list has no lock;
    // the test joins the audio thread before it reads it.
    void _Show() override { vShown.push_back({GetCurrentThreadId(), PositionDigitsGet()}); }
};

TEST(TimeReadout, PositionsFromTheAudioThreadAreShownByTheUiThreadAtItsNextRefresh)
{
    RecordingReadout readout;
    readout.SetPosition(44100);   // from the UI thread: shown at once
    ASSERT_EQ(readout.vShown.size(), 1u);
    EXPECT_EQ(readout.vShown[0].sPosition.nSeconds, 1u);

    std::thread audio([&] { readout.SetPosition(66150); });
    audio.join();
    EXPECT_EQ(readout.vShown.size(), 1u);   // the audio thread never shows
    EXPECT_EQ(readout.PositionDigitsGet().nHundredths, 50u);

    readout.Refresh();
    ASSERT_EQ(readout.vShown.size(), 2u);
    EXPECT_EQ(readout.vShown[1].nThread, GetCurrentThreadId());
    EXPECT_EQ(readout.vShown[1].sPosition.nSeconds, 1u);
    EXPECT_EQ(readout.vShown[1].sPosition.nHundredths, 50u);
    readout.Refresh();   // nothing changed since
    EXPECT_EQ(readout.vShown.size(), 2u);
    EXPECT_EQ(readout.PositionGet(), 66150u);
}

}   // namespace
