// The noise gate, the panner and the phase inverter against known samples: the gate's threshold law
// and its comparison by magnitude, its meters before the gate; the panner's fold law, its bars and
// its meters after panning; the inverter's sign bits and lamps.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZTrackBar.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

using namespace DevicesTest;

// Builds each device from a line of XML, runs a short block of samples through it in place and
// reads the result back from the same buffers. The tables pair a setting with its expected
// outcome, and every table row gets a device of its own, so no setting or meter level carries over
// from the row before. Results that must match to the bit are compared as integers, because float
// equality takes -0.0 for 0.0 and finds a NaN unequal to itself. Controls, lamps and meters are
// looked up by name on the device, some straight after it is built, others after a control moves
// or a block has run.
uint32_t Bits(float arg_f)
{
    uint32_t n;
    std::memcpy(&n, &arg_f, sizeof(n));
    return n;
}

struct Processors : public OZFixture
{
    // Gives back an empty interface when the XML yields no state, so that a test's ASSERT_TRUE
    // reports it instead of a null state being dereferenced here.
    template <class D> OZAutoInterface<D> MakeFrom(const std::string& arg_sXml)
    {
        const StatePtr piState = StateOf(arg_sXml);
        return piState ? DevicesTest::Make<D>(harness, *piState) : OZAutoInterface<D>();
    }
    // One frame through the device: the left and right samples it gives back.
    static std::pair<float, float> Frame(IDevice& arg_riDevice, float arg_fLeft, float arg_fRight)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(8, arg_fLeft, arg_fRight);
        arg_riDevice.Process(vBlocks, DeviceTest::Time(8));
        // Process overwrites the blocks it is given, so the outputs are read from the input
        // buffers; index 7 is the last of the 8 frames.
        return {vBlocks[0].Samples()[7], vBlocks[1].Samples()[7]};
    }
};

}   // namespace

// ---- noise gate ----

TEST_F(Processors, TheGateThresholdFollowsItsLaw)
{
    // The values follow 10^(2 * gate - 2): 0.25 gives 10^-1.5 = 0.0316, 0.5 gives 0.1 and 1.0
    // gives 1. A gate of 0 therefore still has a threshold of 0.01, and an absent or "nan"
    // attribute must end up there too.
    const struct
    {
        const char* pszGate;   // null: absent
        float fThreshold;
    } aCases[] = {
        {"0.25", 0.0316227749f}, {"0.5", 0.1f}, {"1.0", 1.0f}, {"0.0", 0.01f}, {nullptr, 0.01f}, {"nan", 0.01f},
    };
    for (const auto& rCase : aCases)
    {
        const std::string sGate = rCase.pszGate ? std::string("gate=\"") + rCase.pszGate + "\"" : std::string();
        auto piGate = MakeFrom<OZNoiseGate>("<device type=\"noisegate\" " + sGate + "/>");
        ASSERT_TRUE(piGate);
        // The tolerance scales with the expected value; a fixed one loose enough for 1.0 would be
        // a hundred times looser, relatively, at 0.01.
        EXPECT_NEAR(piGate->GetThresholdL(), rCase.fThreshold, rCase.fThreshold * 1e-6f) << sGate;
        EXPECT_EQ(piGate->GetThresholdL(), piGate->GetThresholdR());
        // The null test has to come before atof, which must not be given a null pointer. "nan"
        // parses to a NaN, fails isfinite and so expects an empty bar, like the absent attribute.
        EXPECT_FLOAT_EQ(piGate->GetControl<OZProgressBar>("barGateArea")->GetValue(),
                        rCase.pszGate && std::isfinite(std::atof(rCase.pszGate)) ? std::atof(rCase.pszGate) : 0.0f);
    }
    // The track bar moves the threshold at once.
    auto piGate = MakeFrom<OZNoiseGate>("<device type=\"noisegate\"/>");
    piGate->GetControl<OZTrackBar>("gate")->SetValue(0.5f, 0);
    EXPECT_FLOAT_EQ(piGate->GetThresholdL(), 0.1f);
    EXPECT_FLOAT_EQ(piGate->GetControl<OZProgressBar>("barGateArea")->GetValue(), 0.5f);
}

TEST_F(Processors, TheGateSilencesEverySampleAtOrBelowTheThresholdByMagnitude)
{
    // Taken from the device's own law and not written as 0.1f: the rows below need the exact
    // threshold and the very next float above it, and a difference in the last bit would turn one
    // case into the other.
    const float fAtHalf = OZNoiseGate::ThresholdOf(0.5f);
    // Equality counts as silence, for either sign. At 0.5, -0.3 passes because its magnitude 0.3
    // exceeds 0.1, and it keeps its sign; at 0.0 the threshold of 0.01 stops -0.005 but lets 0.02
    // through.
    const struct
    {
        const char* pszGate;
        float fIn, fOut;
    } aCases[] = {
        {"0.5", fAtHalf, 0.0f},
        {"0.5", -fAtHalf, 0.0f},
        {"0.5", std::nextafter(fAtHalf, 1.0f), std::nextafter(fAtHalf, 1.0f)},
        {"0.5", -0.3f, -0.3f},
        {"1.0", 0.999f, 0.0f},
        {"1.0", -1.0f, 0.0f},
        {"1.0", 1.5f, 1.5f},
        {"0.0", -0.005f, 0.0f},
        {"0.0", 0.02f, 0.02f},
    };
    for (const auto& rCase : aCases)
    {
        auto piGate = MakeFrom<OZNoiseGate>(std::string("<device type=\"noisegate\" gate=\"") + rCase.pszGate + "\"/>");
        const auto out = Frame(*piGate, rCase.fIn, rCase.fIn);
        // Silence must be +0.0 even for a negative input. Multiplying -0.1 by 0 would give -0.0,
        // which a float comparison would let pass.
        EXPECT_EQ(Bits(out.first), Bits(rCase.fOut)) << rCase.pszGate << " " << rCase.fIn;
        EXPECT_EQ(Bits(out.second), Bits(rCase.fOut)) << rCase.pszGate << " " << rCase.fIn;
    }
}

TEST_F(Processors, TheGatesMetersSeeTheSignalBeforeTheGate)
{
    auto piGate = MakeFrom<OZNoiseGate>("<device type=\"noisegate\" gate=\"0.5\"/>");
    auto* pLeft = piGate->GetControl<OZPeakMeter>("peakL");
    auto* pRight = piGate->GetControl<OZPeakMeter>("peakR");
    ASSERT_TRUE(pLeft && pRight);
    // The left level of 0.05 lies under the threshold of 0.1, so its output is 0 while its meter
    // must still move; the right level of 1.5 is there to clip.
    const auto out = Frame(*piGate, 0.05f, 1.5f);
    EXPECT_EQ(out.first, 0.0f);
    EXPECT_FLOAT_EQ(pLeft->GetPosition(), OZPeakMeter::LevelToPosition(0.05f, pLeft->GetK()));
    // Rules out the check above being met by two zeros.
    EXPECT_GT(pLeft->GetPosition(), 0.0f);
    // Above full scale: the right meter's clip lamp, which the gate binds itself, lights when drawn.
    EXPECT_EQ(pRight->HasClip(), 1u);
    pRight->Validate();
    pRight->Paint(1000);
    EXPECT_EQ(piGate->GetControl<OZLED>("ledClipR")->GetState(), 1);
    EXPECT_EQ(piGate->GetControl<OZLED>("ledClipL")->GetState(), 0);
}

// ---- panner ----

TEST_F(Processors, ThePannerFoldsTheFarChannelIntoTheNearOne)
{
    // With s = |2 * pan - 1|, the far channel keeps 1 - s of its level and the rest is added to
    // the near one. At 0.25, s is 0.5: left = 0.5 + 0.25 * 0.5 = 0.625 and right = 0.25 * 0.5 =
    // 0.125. The bar on the near side shows s, the other stays at 0.
    const struct
    {
        const char* pszPan;
        float fLeft, fRight;
        float fOutLeft, fOutRight;
        float fBarL, fBarR;
    } aCases[] = {
        {"0.25", 0.5f, 0.25f, 0.625f, 0.125f, 0.5f, 0.0f}, {"0.75", 0.5f, 0.25f, 0.25f, 0.5f, 0.0f, 0.5f},
        {"0.0", 0.5f, 0.25f, 0.75f, 0.0f, 1.0f, 0.0f},     {"1.0", 0.5f, 0.25f, 0.0f, 0.75f, 0.0f, 1.0f},
        {"0.5", 0.1f, -0.3f, 0.1f, -0.3f, 0.0f, 0.0f},
    };
    for (const auto& rCase : aCases)
    {
        auto piPanner = MakeFrom<OZPanner>(std::string("<device type=\"panner\" pan=\"") + rCase.pszPan + "\"/>");
        ASSERT_TRUE(piPanner);
        const auto out = Frame(*piPanner, rCase.fLeft, rCase.fRight);
        EXPECT_FLOAT_EQ(out.first, rCase.fOutLeft) << rCase.pszPan;
        EXPECT_FLOAT_EQ(out.second, rCase.fOutRight) << rCase.pszPan;
        EXPECT_FLOAT_EQ(piPanner->GetControl<OZProgressBar>("barAreaL")->GetValue(), rCase.fBarL) << rCase.pszPan;
        EXPECT_FLOAT_EQ(piPanner->GetControl<OZProgressBar>("barAreaR")->GetValue(), rCase.fBarR) << rCase.pszPan;
    }
}

TEST_F(Processors, ThePannerAtTheCentreKeepsTheBitsAndStillMeters)
{
    auto piPanner = MakeFrom<OZPanner>("<device type=\"panner\"/>");   // no "pan": centred
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(16, 0.1f, -0.0f);
    // A signalling NaN: arithmetic on it would normally set its quiet bit and change the pattern,
    // so finding it intact shows that the sample was left alone. It goes in and out by memcpy to
    // keep float loads from altering it.
    const uint32_t nOdd = 0x7FA00001u;
    std::memcpy(&vBlocks[0].Samples()[3], &nOdd, 4);
    piPanner->Process(vBlocks, DeviceTest::Time(16));
    uint32_t nBits;
    std::memcpy(&nBits, &vBlocks[0].Samples()[3], 4);
    EXPECT_EQ(nBits, nOdd);
    // Folding with a zero share would compute -0.0 + 0.0 = +0.0, so the sign bit shows whether the
    // right channel was recalculated.
    EXPECT_EQ(Bits(vBlocks[1].Samples()[0]), Bits(-0.0f));
    EXPECT_GT(piPanner->GetControl<OZPeakMeter>("peakL")->GetPosition(), 0.0f);

    // Hard left: the meters show the panned pair, so the right one stays down.
    piPanner->GetControl<OZTrackBar>("pan")->SetValue(0.0f, 0);
    // A new device, because the first one's meters have already taken a block. Here the left
    // becomes 0.2 + 0.3 = 0.5 and the right 0.3 * 0 = 0.
    auto piFresh = MakeFrom<OZPanner>("<device type=\"panner\" pan=\"0.0\"/>");
    Frame(*piFresh, 0.2f, 0.3f);
    EXPECT_GT(piFresh->GetControl<OZPeakMeter>("peakL")->GetPosition(), 0.0f);
    EXPECT_EQ(piFresh->GetControl<OZPeakMeter>("peakR")->GetPosition(), 0.0f);
    // Belongs to the first panner, whose track bar was moved to 0 with no block processed since:
    // the bar follows the control, not the audio.
    EXPECT_FLOAT_EQ(piPanner->GetControl<OZProgressBar>("barAreaL")->GetValue(), 1.0f);
}

// ---- phase inverter ----

TEST_F(Processors, TheInverterFlipsTheSignBitsOfTheChosenChannels)
{
    // "true", "TRUE" and "1" all have to switch a channel on, and a missing attribute leaves it
    // off.
    const struct
    {
        const char* pszSwitches;
        bool bLeft, bRight;
    } aCases[] = {
        {"", false, false},
        {"invert_l=\"true\"", true, false},
        {"invert_r=\"TRUE\"", false, true},
        {"invert_l=\"1\" invert_r=\"true\"", true, true},
    };
    for (const auto& rCase : aCases)
    {
        auto piInverter =
            MakeFrom<OZPhaseInverter>(std::string("<device type=\"phaseinverter\" ") + rCase.pszSwitches + "/>");
        ASSERT_TRUE(piInverter);
        // Read before any Process call, so the lamps must already be set from the state.
        EXPECT_EQ(piInverter->GetControl<OZLED>("led_invert_l")->GetState(), rCase.bLeft ? 1 : 0);
        EXPECT_EQ(piInverter->GetControl<OZLED>("led_invert_r")->GetState(), rCase.bRight ? 1 : 0);
        // Both zeros and a denormal are included because arithmetic can spoil them: 0 - 0.0 gives
        // +0.0, and a flush-to-zero mode would lose -1e-40.
        const float afIn[] = {0.0f, -0.0f, 0.5f, -1e-40f, 3.0f};
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 5);
        for (int c = 0; c < 2; ++c)
            std::memcpy(vBlocks[c].Samples(), afIn, sizeof(afIn));
        piInverter->Process(vBlocks, DeviceTest::Time(5));
        for (int i = 0; i < 5; ++i)
        {
            // Only bit 31 may change: 0.5 is 0x3F000000 and must come out as 0xBF000000, which is
            // -0.5. An unswitched channel is XORed with 0 and has to match its input exactly.
            EXPECT_EQ(Bits(vBlocks[0].Samples()[i]), Bits(afIn[i]) ^ (rCase.bLeft ? 0x80000000u : 0u))
                << rCase.pszSwitches << " " << i;
            EXPECT_EQ(Bits(vBlocks[1].Samples()[i]), Bits(afIn[i]) ^ (rCase.bRight ? 0x80000000u : 0u))
                << rCase.pszSwitches << " " << i;
        }
    }
}

TEST_F(Processors, TwoInvertersInARowGiveTheInputBitsBack)
{
    const StatePtr piState = StateOf("<device type=\"phaseinverter\" invert_l=\"true\" invert_r=\"true\"/>");
    auto piFirst = DevicesTest::Make<OZPhaseInverter>(harness, *piState);
    auto piSecond = DevicesTest::Make<OZPhaseInverter>(harness, *piState);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 256);
    for (uint32_t i = 0; i < 256; ++i)
    {
        vBlocks[0].Samples()[i] = std::sin(static_cast<float>(i)) * 0.7f;
        // Two samples in three are -0.0 and the rest a denormal, values that only a pure sign flip
        // brings back bit for bit.
        vBlocks[1].Samples()[i] = i % 3 ? -0.0f : 1e-39f;
    }
    // The reference copy is needed because both devices overwrite vBlocks.
    WINAL::OZAudioBlocks vInput = DeviceTest::Silence(2, 256);
    for (int c = 0; c < 2; ++c)
        std::memcpy(vInput[c].Samples(), vBlocks[c].Samples(), 256 * sizeof(float));
    piFirst->Process(vBlocks, DeviceTest::Time(256));
    // Without this check, two inverters that did nothing would pass the test as well.
    EXPECT_NE(std::memcmp(vInput[0].Samples(), vBlocks[0].Samples(), 256 * sizeof(float)), 0);
    piSecond->Process(vBlocks, DeviceTest::Time(256));
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::memcmp(vInput[c].Samples(), vBlocks[c].Samples(), 256 * sizeof(float)), 0) << c;
}

TEST_F(Processors, AnInverterSwitchLightsItsLampAtOnceWithoutAudio)
{
    auto piInverter = MakeFrom<OZPhaseInverter>("<device type=\"phaseinverter\"/>");
    auto* pSwitch = piInverter->GetControl<OZButtonSwitch>("invert_l");
    auto* pLed = piInverter->GetControl<OZLED>("led_invert_l");
    ASSERT_TRUE(pSwitch && pLed);
    EXPECT_EQ(pLed->GetState(), 0);
    pSwitch->SetValue(1);
    EXPECT_EQ(pLed->GetState(), 1);
    EXPECT_EQ(piInverter->GetControl<OZLED>("led_invert_r")->GetState(), 0);
    // Both switches and the power are written even though the XML named none of them, and the
    // switch moved by hand is saved as "true".
    EXPECT_EQ(Saved(*piInverter),
              (ATTRIBUTES{{"type", "phaseinverter"}, {"power", "true"}, {"invert_l", "true"}, {"invert_r", "false"}}));
    pSwitch->SetValue(0);
    EXPECT_EQ(pLed->GetState(), 0);
}
