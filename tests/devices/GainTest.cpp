// The gain device: the track value's law (factor, bars, read-out) against known samples, the hint
// texts, the clip lamp, and power off.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace DevicesTest;

// Checks that one track value from 0 to 1 drives the gain device's factor, bars, read-out, hint
// and clip lamp. Tests build a device from a short XML element through MakeGain, pass a pair of
// blocks through Process in place, then look at the samples and at controls fetched by name.
// Moving the track updates factor and read-out at once, whereas the lamp answers to scaled samples
// and so needs a Process call first.
struct Gain : public OZFixture
{
    OZAutoInterface<OZGain> MakeGain(const std::string& arg_sAttributes = std::string())
    {
        // The attributes are pasted in as text, so the caller supplies name and quotes; an empty
        // string leaves the gain at its default, 0.5.
        const StatePtr piState = StateOf("<device type=\"gain\" " + arg_sAttributes + "/>");
        return piState ? DevicesTest::Make<OZGain>(harness, *piState) : OZAutoInterface<OZGain>();
    }
    static float Bar(OZDevice& arg_rDevice, const char* arg_pszName)
    {
        return arg_rDevice.GetControl<OZProgressBar>(arg_pszName)->GetValue();
    }
};

}   // namespace

TEST_F(Gain, TheTrackValueSetsTheFactorTheBarsAndTheReadout)
{
    // Values from the law 10^(2x - 1), 40x - 20 dB.
    const struct
    {
        // At 0 the law would still give a factor of 0.1, but the device is expected to mute:
        // output 0 and a blank read-out. Halves round away from zero, so 0.3125, at -7.5 dB, reads
        // 8 and 0.8125, at 12.5 dB, reads 13.
        float fValue;
        float fOut;   // of an input of 0.25
        const char* pszReadout;
        // Plus is 2x - 1 and minus is 1 - 2x, each held at 0 on the other side of the middle:
        // 0.3125 gives a minus of 0.375.
        float fPlus, fMinus;
    } aCases[] = {
        {0.75f, 0.7905694f, "+10", 0.5f, 0.0f},
        {0.5f, 0.25f, "  0", 0.0f, 0.0f},
        {0.0f, 0.0f, "   ", 0.0f, 1.0f},
        {1.0f, 2.5f, "+20", 1.0f, 0.0f},
        {0.3125f, 0.1054241f, "- 8", 0.0f, 0.375f},
        {0.1875f, 0.0592843f, "-13", 0.0f, 0.625f},
        {0.25f, 0.0790569f, "-10", 0.0f, 0.5f},
        {0.8125f, 1.0542413f, "+13", 0.625f, 0.0f},
    };
    for (const auto& rCase : aCases)
    {
        auto piGain = MakeGain("gain=\"" + std::to_string(rCase.fValue) + "\"");
        ASSERT_TRUE(piGain);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.25f, -0.25f);
        piGain->Process(vBlocks, DeviceTest::Time(64));
        EXPECT_NEAR(vBlocks[0].Samples()[63], rCase.fOut, 3e-6f) << rCase.fValue;
        EXPECT_NEAR(vBlocks[1].Samples()[0], -rCase.fOut, 3e-6f) << rCase.fValue;
        EXPECT_EQ(Readout(piGain->GetControl<OZSSEG>("ssegGain")), rCase.pszReadout) << rCase.fValue;
        EXPECT_FLOAT_EQ(Bar(*piGain, "barAreaGainPlus"), rCase.fPlus) << rCase.fValue;
        EXPECT_FLOAT_EQ(Bar(*piGain, "barAreaGainMinus"), rCase.fMinus) << rCase.fValue;
    }
}

TEST_F(Gain, ATrackMoveIsHeardAtOnceAndUnityLeavesTheSamplesAsTheyAre)
{
    auto piGain = MakeGain();   // 0 dB
    ASSERT_TRUE(piGain);
    EXPECT_EQ(piGain->GetGainFactor(), 1.0f);
    // Unity multiplies nothing: even a signalling pattern keeps its bits.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.1f, 0.3f);
    // Exponent all ones and quiet bit clear make a signalling NaN. Arithmetic would normally set
    // the quiet bit, giving 0x7FE00001, so unchanged bits show that nothing was multiplied.
    const uint32_t nOdd = 0x7FA00001u;
    std::memcpy(&vBlocks[0].Samples()[7], &nOdd, 4);
    piGain->Process(vBlocks, DeviceTest::Time(64));
    uint32_t nBits;
    std::memcpy(&nBits, &vBlocks[0].Samples()[7], 4);
    EXPECT_EQ(nBits, nOdd);
    EXPECT_EQ(vBlocks[1].Samples()[10], 0.3f);

    auto* pTrack = piGain->GetControl<OZTrackBar>("gain");
    ASSERT_NE(pTrack, nullptr);
    pTrack->SetValue(0.75f, 0);
    // No Process call comes between the move and this check: SetValue alone brings the factor to
    // 10^0.5.
    EXPECT_FLOAT_EQ(piGain->GetGainFactor(), 3.1622777f);
    EXPECT_EQ(Readout(piGain->GetControl<OZSSEG>("ssegGain")), "+10");
    pTrack->SetValue(0.0f, 0);
    EXPECT_EQ(piGain->GetGainFactor(), 0.0f);
    EXPECT_EQ(Readout(piGain->GetControl<OZSSEG>("ssegGain")), "   ");
    // What the device writes is the track's value.
    EXPECT_EQ(Saved(*piGain), (ATTRIBUTES{{"type", "gain"}, {"power", "true"}, {"gain", "0.000000"}}));
}

TEST_F(Gain, TheHintShowsTheGainInDecibels)
{
    auto piGain = MakeGain();
    auto* pTrack = piGain->GetControl<OZTrackBar>("gain");
    ASSERT_TRUE(pTrack && pTrack->GetHintLaw());
    EXPECT_EQ(pTrack->GetHint(), L"Gain");
    const struct
    {
        // The hint keeps one decimal where the read-out rounds: 0.3125 is -7.5 here and - 8 there.
        float fValue;
        const wchar_t* pszText;
    } aCases[] = {
        {0.0f, L"Gain: -\u221E dB"}, {0.75f, L"Gain: +10.0 dB"}, {0.5f, L"Gain: 0.0 dB"},
        {0.3125f, L"Gain: -7.5 dB"}, {1.0f, L"Gain: +20.0 dB"},  {0.25f, L"Gain: -10.0 dB"},
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(pTrack->GetHintLaw()->ToText(pTrack, rCase.fValue), rCase.pszText) << rCase.fValue;
}

TEST_F(Gain, OneScaledSampleAboveFullScaleLightsTheClipLampWhichTheDeviceNeverPutsOut)
{
    const struct
    {
        int nChannel;   // where the loud sample is
        // The track is at its top, a factor of 10, and the comparison is strict: 0.1 becomes 1.0
        // in single precision and leaves the lamp dark.
        float fLoud;
        int nLit;
    } aCases[] = {
        {0, 0.11f, 1},    // 1.1 after x10
        {1, -0.11f, 1},   // the right channel, negative
        {0, 0.1f, 0},     // exactly full scale is not above it
        {1, 0.099f, 0},
    };
    for (const auto& rCase : aCases)
    {
        auto piGain = MakeGain("gain=\"1.0\"");
        auto* pLed = piGain->GetControl<OZLED>("ledClip");
        ASSERT_NE(pLed, nullptr);
        // The filler reaches 0.5 after scaling, so the one loud sample alone decides the lamp.
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.05f, 0.05f);
        vBlocks[rCase.nChannel].Samples()[40] = rCase.fLoud;
        piGain->Process(vBlocks, DeviceTest::Time(64));
        EXPECT_EQ(pLed->GetState(), rCase.nLit) << rCase.nChannel << " " << rCase.fLoud;
        // A quiet buffer afterwards changes nothing: the skin's auto-reset puts the lamp out.
        WINAL::OZAudioBlocks vQuiet = DeviceTest::Pair(64, 0.01f, 0.01f);
        piGain->Process(vQuiet, DeviceTest::Time(64));
        EXPECT_EQ(pLed->GetState(), rCase.nLit);
    }
}

TEST_F(Gain, PowerOffPassesTheBlockUnscaledAndLeavesTheLampAlone)
{
    auto piGain = MakeGain("gain=\"1.0\"");
    piGain->GetControl<OZButtonSwitch>("power")->SetValue(0);
    // At a factor of 10 these samples would become 5 and -5 and light the lamp, so an ignored
    // power switch shows in every check below.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.5f, -0.5f);
    piGain->Process(vBlocks, DeviceTest::Time(64));
    EXPECT_EQ(vBlocks[0].Samples()[0], 0.5f);
    EXPECT_EQ(vBlocks[1].Samples()[63], -0.5f);
    EXPECT_EQ(piGain->GetControl<OZLED>("ledClip")->GetState(), 0);
}
