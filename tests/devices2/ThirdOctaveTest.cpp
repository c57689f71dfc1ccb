// The third-octave analyser: its default state and the states read from files (monitor mode and
// response from the lit switches), the radio groups, the response times per band, the ruler and the
// gain hint, a 1 kHz sine at 44.1 and 48 kHz (the bank designed at the engine's rate), the release
// when the monitored side falls silent, and a long block against short ones.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace DevicesTest;
using ThirdOctave = OZSpectrumAnalyzerThirdOctave;

// Tests get their devices from MakeAnalyzer, so the attributes passed there decide the starting
// state. With none passed, the analyser monitors both sides with the fast response.
class ThirdOctaveTest : public OZFixture
{
protected:
    // The attributes are pasted as they stand into the device element, so quotes inside them must
    // be escaped and pairs separated by blanks. Each call parses a state and makes a device of its
    // own.
    OZAutoInterface<ThirdOctave> MakeAnalyzer(const std::string& arg_sAttributes = std::string())
    {
        const StatePtr piState = StateOf("<device type=\"spectrumanalyzerthirdoctave\" " + arg_sAttributes + "/>");
        return DevicesTest::Make<ThirdOctave>(harness, *piState);
    }
};

// A 1 kHz sine of RMS 0.1 on the left (silence on the right) for that long, in blocks of 512 frames;
// the phase runs on from arg_rnFrame.
void Sine(ThirdOctave& arg_rAnalyzer, float arg_fRate, float arg_fSeconds, uint64_t& arg_rnFrame,
          float arg_fLeft = 1.0f)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 512);
    // The cast drops the part block at the end: 0.05 s at 48 kHz is 2400 frames, 4.69 blocks, so 4
    // blocks or 2048 frames are fed.
    const uint32_t nBlocks = static_cast<uint32_t>(arg_fSeconds * arg_fRate / 512.0f);
    for (uint32_t n = 0; n < nBlocks; ++n)
    {
        // The caller's frame counter advances with every sample, so a second call continues the
        // sine without a jump. A jump would be a click that spreads into other bands. The factor
        // sqrt(2) turns the RMS of 0.1 into a peak of 0.1414.
        for (uint32_t i = 0; i < 512; ++i, ++arg_rnFrame)
            vBlocks[0].Samples()[i] = arg_fLeft * 0.1f * std::sqrt(2.0f) *
                                      static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * arg_rnFrame / arg_fRate));
        arg_rAnalyzer.Process(vBlocks, DeviceTest::Time(512));
    }
}

float Bar(OZDevice& arg_rDevice, uint32_t arg_nBand)
{
    return arg_rDevice.GetControl<OZProgressBar>("band" + std::to_string(arg_nBand))->GetValue();
}

int Switch(OZDevice& arg_rDevice, const char* arg_pszName)
{
    return arg_rDevice.GetControl<OZButtonSwitch>(arg_pszName)->GetValue();
}

}   // namespace

TEST_F(ThirdOctaveTest, StatesTakeModeAndResponseFromTheirLitSwitches)
{
    const ThirdOctave::OZState defaults;
    EXPECT_EQ(defaults.nMonitor, ThirdOctave::kMonitorBoth);
    EXPECT_EQ(defaults.nResponse, ThirdOctave::kResponseFast);
    const struct
    {
        const char* pszAttributes;
        uint32_t nMonitor, nResponse;
    } aCases[] = {
        {"", ThirdOctave::kMonitorBoth, ThirdOctave::kResponseFast},
        {"monL=\"true\" monLR=\"false\" respMedium=\"true\" respFast=\"false\"", ThirdOctave::kMonitorLeft,
         ThirdOctave::kResponseMedium},
        {"monR=\"true\" monLR=\"false\" respSlow=\"true\" respFast=\"false\"", ThirdOctave::kMonitorRight,
         ThirdOctave::kResponseSlow},
        // Nothing lit: left plus right, fast.
        {"monLR=\"false\" respFast=\"false\"", ThirdOctave::kMonitorBoth, ThirdOctave::kResponseFast},
    };
    for (const auto& rCase : aCases)
    {
        // A new device for each row, so no switch or response time carries over from the row
        // before.
        auto piAnalyzer = MakeAnalyzer(rCase.pszAttributes);
        ASSERT_TRUE(piAnalyzer) << rCase.pszAttributes;
        EXPECT_EQ(piAnalyzer->GetAnalyzerState().nMonitor, rCase.nMonitor) << rCase.pszAttributes;
        EXPECT_EQ(piAnalyzer->GetAnalyzerState().nResponse, rCase.nResponse) << rCase.pszAttributes;
        // The bands carry the response's times: band 18 (1 kHz) attacks in 0.153, 0.343 or 1.4 s.
        const float afAttack[] = {0.1528f, 0.343f, 1.4f};
        // The row's response constant is the index here, so the array must keep the order fast,
        // medium, slow.
        EXPECT_NEAR(piAnalyzer->GetDetector(18)._fAttack, afAttack[rCase.nResponse], 1e-3f) << rCase.pszAttributes;
    }
}

TEST_F(ThirdOctaveTest, TheSwitchesWorkAsRadioGroups)
{
    auto piAnalyzer = MakeAnalyzer();
    ASSERT_TRUE(piAnalyzer);
    // A reference to the device's own state, not a copy: the checks below see each change a switch
    // makes.
    ThirdOctave::OZState& rState = piAnalyzer->GetAnalyzerState();
    piAnalyzer->GetControl<OZButtonSwitch>("monL")->SetValue(1);
    EXPECT_EQ(rState.nMonitor, ThirdOctave::kMonitorLeft);
    // The sum is 0 when both other switches have gone out. monLR was lit at the start, so setting
    // monL must have cleared it.
    EXPECT_EQ(Switch(*piAnalyzer, "monLR") + Switch(*piAnalyzer, "monR"), 0);
    piAnalyzer->GetControl<OZButtonSwitch>("monR")->SetValue(1);
    EXPECT_EQ(rState.nMonitor, ThirdOctave::kMonitorRight);
    EXPECT_EQ(Switch(*piAnalyzer, "monL") + Switch(*piAnalyzer, "monLR"), 0);

    piAnalyzer->GetControl<OZButtonSwitch>("respSlow")->SetValue(1);
    EXPECT_EQ(rState.nResponse, ThirdOctave::kResponseSlow);
    EXPECT_EQ(Switch(*piAnalyzer, "respFast") + Switch(*piAnalyzer, "respMedium"), 0);
    EXPECT_FLOAT_EQ(piAnalyzer->GetDetector(0)._fAttack, 1.4f);
    // The slow attack is 1.4 s at band 0 and at band 18 alike, but the release shortens as the
    // bands rise, from 4.2 s at band 0 to 2.24 s at band 31.
    EXPECT_NEAR(piAnalyzer->GetDetector(0)._fRelease, 4.2f, 1e-4f);
    EXPECT_NEAR(piAnalyzer->GetDetector(31)._fRelease, 2.24f, 5e-3f);
    // Turned off by hand: the slow times stay.
    piAnalyzer->GetControl<OZButtonSwitch>("respSlow")->SetValue(0);
    // This differs from a state file with nothing lit, which falls back to fast: here the last
    // choice holds although no response switch is lit.
    EXPECT_EQ(rState.nResponse, ThirdOctave::kResponseSlow);
    EXPECT_FLOAT_EQ(piAnalyzer->GetDetector(0)._fAttack, 1.4f);
    piAnalyzer->GetControl<OZButtonSwitch>("respMedium")->SetValue(1);
    EXPECT_NEAR(piAnalyzer->GetDetector(0)._fRelease, 1.82f, 1e-4f);
    EXPECT_NEAR(piAnalyzer->GetDetector(31)._fRelease, 0.559f, 1e-3f);

    // The fast times of the Appendix.
    const struct
    {
        uint32_t nBand;
        float fAttack, fRelease;
    } aFast[] = {{0, 0.252f, 1.400f}, {6, 0.1665f, 0.7348f}, {15, 0.1528f, 0.4002f}, {18, 0.1528f, 0.3124f}};
    // From band 15 to band 18 the attack stays at 0.1528 s while the release still falls, from
    // 0.4002 to 0.3124 s.
    for (const auto& rCase : aFast)
    {
        float fAttack = 0.0f, fRelease = 0.0f;
        ASSERT_TRUE(
            ThirdOctave::TimesOf(ThirdOctave::kResponseFast, ThirdOctave::CentreOf(rCase.nBand), fAttack, fRelease));
        EXPECT_NEAR(fAttack, rCase.fAttack, 2e-4f) << rCase.nBand;
        EXPECT_NEAR(fRelease, rCase.fRelease, 2e-4f) << rCase.nBand;
    }
    // The 7 is a marker that no real time matches: response 3 does not exist, so TimesOf must
    // return false and leave the attack as it was.
    float fAttack = 7.0f, fRelease = 7.0f;
    EXPECT_FALSE(ThirdOctave::TimesOf(3, 1000.0f, fAttack, fRelease));
    EXPECT_EQ(fAttack, 7.0f);
}

TEST_F(ThirdOctaveTest, TheRulerAndTheGainHintSpeakFrequenciesAndDecibels)
{
    auto piAnalyzer = MakeAnalyzer();
    ASSERT_TRUE(piAnalyzer);
    // The ruler writes rounded names, not exact centres: 16 for 15.85 Hz and 20k for 19952.6 Hz.
    // The centres follow 1000 x 10^((band - 18)/10), so band 0 is 1000 x 10^-1.8 = 15.85.
    EXPECT_EQ(piAnalyzer->ToText(0.0f), L"16");
    EXPECT_EQ(piAnalyzer->ToText(0.5f), L"500");
    EXPECT_EQ(piAnalyzer->ToText(1.0f), L"20k");
    EXPECT_NEAR(ThirdOctave::CentreOf(0), 15.85f, 0.01f);
    EXPECT_FLOAT_EQ(ThirdOctave::CentreOf(18), 1000.0f);
    EXPECT_NEAR(ThirdOctave::CentreOf(31), 19952.6f, 0.1f);
    auto* pWheel = piAnalyzer->GetControl<OZWheel>("gain");
    ASSERT_TRUE(pWheel && pWheel->GetHintLaw());
    // The hint is worked out from the value passed in, so the wheel itself need not be moved.
    EXPECT_EQ(pWheel->GetHintLaw()->ToText(pWheel, 1.0f), L"Gain: +20.0 dB");
    EXPECT_EQ(pWheel->GetHintLaw()->ToText(pWheel, 0.0f), L"Gain: +0.0 dB");
}

TEST_F(ThirdOctaveTest, AThousandHertzSineFillsItsBandAtTheEnginesRate)
{
    const struct
    {
        float fRate;
        float fBand18, fBand17, fBand19;
    } aRates[] = {{44100.0f, 0.1004f, 0.0208f, 0.0208f}, {48000.0f, 0.1007f, 0.0209f, 0.0209f}};
    for (const auto& rRate : aRates)
    {
        auto piAnalyzer = MakeAnalyzer("monL=\"true\" monLR=\"false\"");
        ASSERT_TRUE(piAnalyzer);
        // The rate is set before the first sample, so the whole run goes through filters designed
        // for it.
        piAnalyzer->SampleRateSet(static_cast<uint32_t>(rRate.fRate));
        EXPECT_EQ(piAnalyzer->GetSampleRate(), rRate.fRate);
        uint64_t nFrame = 0;
        // Four seconds are about 26 of band 18's fast attack times of 0.153 s, so the levels have
        // settled when they are read.
        Sine(*piAnalyzer, rRate.fRate, 4.0f, nFrame);
        EXPECT_NEAR(piAnalyzer->GetDetector(18)._fLevel, rRate.fBand18, 5e-4f) << rRate.fRate;
        EXPECT_NEAR(piAnalyzer->GetDetector(17)._fLevel, rRate.fBand17, 3e-4f) << rRate.fRate;
        EXPECT_NEAR(piAnalyzer->GetDetector(19)._fLevel, rRate.fBand19, 3e-4f) << rRate.fRate;
        // The figures fit a bar that spans 40 dB up to level 1: a level of 0.1 is -20 dB, so (40 -
        // 20)/40 = 0.5. Band 17 at 0.0208 is -33.6 dB, which gives 0.16.
        EXPECT_NEAR(Bar(*piAnalyzer, 18), 0.501f, 3e-3f) << rRate.fRate;
        EXPECT_NEAR(Bar(*piAnalyzer, 17), 0.16f, 0.01f) << rRate.fRate;
        // Two or more bands from the sine the level is under the bottom of the bar, so it reads
        // exactly 0.
        for (uint32_t b : {0u, 8u, 15u, 16u, 20u, 21u, 31u})
            EXPECT_EQ(Bar(*piAnalyzer, b), 0.0f) << rRate.fRate << " band " << b;
        // The gain wheel lifts the display: +20 dB at the top.
        piAnalyzer->GetControl<OZWheel>("gain")->SetValue(1.0f, 0);
        // A little more sound is fed so that the bars are read after a Process call with the new
        // gain. -20 dB raised by 20 dB reaches the top.
        Sine(*piAnalyzer, rRate.fRate, 0.05f, nFrame);
        EXPECT_NEAR(Bar(*piAnalyzer, 18), 1.0f, 3e-3f) << rRate.fRate;

        // The monitor on the silent side: every bar falls to 0 at the release speed.
        piAnalyzer->GetControl<OZWheel>("gain")->SetValue(0.0f, 0);
        piAnalyzer->GetControl<OZButtonSwitch>("monR")->SetValue(1);
        // 0.2 s is shorter than band 18's release of 0.3124 s, so the bar must still show
        // something. The 3 s that follow are nearly ten release times.
        Sine(*piAnalyzer, rRate.fRate, 0.2f, nFrame);
        EXPECT_GT(Bar(*piAnalyzer, 18), 0.0f);
        Sine(*piAnalyzer, rRate.fRate, 3.0f, nFrame);
        for (uint32_t b = 0; b < 32; ++b)
            EXPECT_EQ(Bar(*piAnalyzer, b), 0.0f) << rRate.fRate << " band " << b;
    }
}

TEST_F(ThirdOctaveTest, ALongBlockShowsWhatShortOnesShow)
{
    auto piWhole = MakeAnalyzer("monL=\"true\" monLR=\"false\"");
    auto piSteps = MakeAnalyzer("monL=\"true\" monLR=\"false\"");
    ASSERT_TRUE(piWhole && piSteps);
    // The length must be a multiple of 1000, or the last copy below would read past the end of the
    // long block.
    const uint32_t nFrames = 20000;
    WINAL::OZAudioBlocks vWhole = DeviceTest::Silence(2, nFrames);
    for (uint32_t i = 0; i < nFrames; ++i)
        vWhole[0].Samples()[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    WINAL::OZAudioBlocks vStep = DeviceTest::Silence(2, 1000);
    for (uint32_t nStart = 0; nStart < nFrames; nStart += 1000)
    {
        std::copy(vWhole[0].Samples() + nStart, vWhole[0].Samples() + nStart + 1000, vStep[0].Samples());
        piSteps->Process(vStep, DeviceTest::Time(1000));
    }
    // The long block is processed last because the steps copy from it: whatever Process does to
    // its buffer cannot reach them.
    piWhole->Process(vWhole, DeviceTest::Time(nFrames));
    // The sub-blocks of 128 samples fall elsewhere, and the levels move a little with them.
    for (uint32_t b = 0; b < 32; ++b)
        EXPECT_NEAR(Bar(*piWhole, b), Bar(*piSteps, b), 0.02f) << b;
    // Without this check two analysers that both showed nothing would pass the comparison.
    EXPECT_GT(Bar(*piWhole, 18), 0.4f);
}

TEST_F(ThirdOctaveTest, ABandRecoversFromASampleThatIsNoNumber)
{
    auto piAnalyzer = MakeAnalyzer("monL=\"true\" monLR=\"false\"");
    ASSERT_TRUE(piAnalyzer);
    WINAL::OZAudioBlocks vBad = DeviceTest::Pair(512, 0.1f, 0.0f);
    // One bad sample in the middle of a block. Any sum with it is again not a number, so a filter
    // or level that feeds back on itself would keep it for good unless it is cleared.
    vBad[0].Samples()[100] = std::nanf("");
    piAnalyzer->Process(vBad, DeviceTest::Time(512));
    uint64_t nFrame = 0;
    Sine(*piAnalyzer, 48000.0f, 4.0f, nFrame);
    // The same level as the 48 kHz row of the sine test, so no trace may remain. A level that is
    // not a number fails here too, since it compares as near to nothing.
    EXPECT_NEAR(piAnalyzer->GetDetector(18)._fLevel, 0.1007f, 5e-4f);
    EXPECT_NEAR(Bar(*piAnalyzer, 18), 0.501f, 3e-3f);
}
