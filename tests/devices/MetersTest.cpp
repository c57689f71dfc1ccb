// The meters: the peak meter device's hold law, hint and clip lamps; the RMS meter's averages and
// bars against known signals at 48 kHz, its frozen bars, its silence and its flush of a long quiet
// tail; the vintage meter's one-block vector and its empty record.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"

#include "devices/DevicesTestSupport.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace DevicesTest;

// Drives the peak, RMS and vintage meter devices with generated signals and compares hold times,
// averages, bars and lamps with values worked out from their laws. MakeFrom turns an XML element
// into a state and the state into a device; Run streams a function of the frame number through it,
// and the tests then read its controls. The RMS meter carries its average from one buffer to the
// next, so the order of Run calls within a test matters. The peak meter device's clip lamps are
// read after a Paint that follows Process.
struct Meters : public OZFixture
{
    template <class D> OZAutoInterface<D> MakeFrom(const std::string& arg_sXml)
    {
        const StatePtr piState = StateOf(arg_sXml);
        return piState ? DevicesTest::Make<D>(harness, *piState) : OZAutoInterface<D>();
    }
    // Runs the signal f(frame) on both channels through the device in buffers of 512 frames.
    template <class F> static void Run(IDevice& arg_riDevice, uint32_t arg_nFrames, F&& arg_fnSignal)
    {
        // One pair of blocks is refilled for every buffer. The signal gets the frame number
        // counted from the start of the run, so a sine keeps its phase across buffers.
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 512);
        for (uint32_t nStart = 0; nStart < arg_nFrames; nStart += 512)
        {
            // The last buffer may be short: 48000 frames are 93 full buffers and one of 384. The
            // blocks still hold old samples beyond n, so the time passed to Process has to carry n
            // and not 512.
            const uint32_t n = std::min(512u, arg_nFrames - nStart);
            for (uint32_t i = 0; i < n; ++i)
                vBlocks[0].Samples()[i] = vBlocks[1].Samples()[i] = arg_fnSignal(nStart + i);
            arg_riDevice.Process(vBlocks, DeviceTest::Time(n));
        }
    }
    static float Bar(OZDevice& arg_rDevice, const char* arg_pszName)
    {
        return arg_rDevice.GetControl<OZProgressBar>(arg_pszName)->GetValue();
    }
};

const double kPi = 3.14159265358979323846;

}   // namespace

// ---- peak meter ----

TEST_F(Meters, ThePeakHoldWheelSetsTheMetersHoldTime)
{
    const struct
    {
        const char* pszHold;   // null: absent
        // The hold time is the wheel's value times 3000 ms with the fraction cut off: 0.3333 gives
        // 999.9 and so 999. Without the attribute the wheel stands at 0.5, hence 1500.
        int32_t nMs;
        const wchar_t* pszHint;
    } aCases[] = {
        {nullptr, 1500, L"Peak hold: 1500 ms"}, {"0.0", 0, L"Peak hold: 0 ms"},
        {"1.0", 3000, L"Peak hold: 3000 ms"},   {"0.3333", 999, L"Peak hold: 999 ms"},
        {"0.25", 750, L"Peak hold: 750 ms"},
    };
    for (const auto& rCase : aCases)
    {
        const std::string sHold = rCase.pszHold ? std::string("peakHold=\"") + rCase.pszHold + "\"" : std::string();
        auto piMeter = MakeFrom<OZPeakMeterDevice>("<device type=\"peakmeter\" " + sHold + "/>");
        ASSERT_TRUE(piMeter);
        EXPECT_EQ(piMeter->GetMeterL()->GetHoldTime(), rCase.nMs) << sHold;
        EXPECT_EQ(piMeter->GetMeterR()->GetHoldTime(), rCase.nMs) << sHold;
        auto* pWheel = piMeter->GetControl<OZWheel>("peakHold");
        ASSERT_TRUE(pWheel && pWheel->GetHintLaw());
        EXPECT_EQ(pWheel->GetHintLaw()->ToText(pWheel, pWheel->GetValue()), rCase.pszHint);
    }
    auto piMeter = MakeFrom<OZPeakMeterDevice>("<device type=\"peakmeter\"/>");
    // Moving the wheel on a live device has to reach the meters without a Process call: 0.1 x 3000
    // = 300.
    piMeter->GetControl<OZWheel>("peakHold")->SetValue(0.1f, 0);
    EXPECT_EQ(piMeter->GetMeterR()->GetHoldTime(), 300);
}

TEST_F(Meters, ThePeakMeterFeedsEachChannelAndLightsTheClipLampOfALoudOne)
{
    auto piMeter = MakeFrom<OZPeakMeterDevice>("<device type=\"peakmeter\"/>");
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.1f, 0.2f);
    // One negative sample above full scale, so the right meter must go by magnitude and find a
    // peak that lasts a single frame.
    vBlocks[1].Samples()[30] = -1.5f;
    piMeter->Process(vBlocks, DeviceTest::Time(64));
    EXPECT_EQ(vBlocks[1].Samples()[30], -1.5f);   // untouched
    EXPECT_FLOAT_EQ(piMeter->GetMeterL()->GetPosition(),
                    OZPeakMeter::LevelToPosition(0.1f, piMeter->GetMeterL()->GetK()));
    // A level of 1.5 stops at the top of the scale, position 1.
    EXPECT_EQ(piMeter->GetMeterR()->GetPosition(), 1.0f);
    for (OZPeakMeter* pMeter : {piMeter->GetMeterL(), piMeter->GetMeterR()})
    {
        pMeter->Validate();
        pMeter->Paint(1000);   // clipping is reported when the meter is drawn
    }
    EXPECT_EQ(piMeter->GetControl<OZLED>("ledClipR")->GetState(), 1);
    EXPECT_EQ(piMeter->GetControl<OZLED>("ledClipL")->GetState(), 0);
}

// ---- RMS meter ----

TEST_F(Meters, TheRmsBarsSettleWhereTheLawPutsThem)
{
    const struct
    {
        const char* pszLabel;
        uint32_t nFrames;
        double (*pfnSignal)(uint32_t);
        // The bar is 1 + 0.5 log10(RMS), so each factor of ten in level moves it by a half: an RMS
        // of 0.1 stands at 0.5 and one of 0.01 at the bottom. Silence has no finite logarithm and
        // is expected at exactly 0, hence its tolerance of 0.
        float fBar;
        float fTolerance;
    } aCases[] = {
        // 0.25 (1 - (1 - 0.00009)^48000) = 0.24668 as mean square: 1 + 0.5 log10(0.49667).
        {"DC 0.5 for one second", 48000, [](uint32_t) { return 0.5; }, 0.848032f, 2e-5f},
        // RMS 0.7071: 1 + 0.5 log10(0.7071).
        {"full-scale 1 kHz sine", 240000, [](uint32_t i) { return std::sin(2.0 * kPi * 1000.0 * i / 48000.0); },
         0.92474f, 2e-4f},
        {"DC -0.1 for five seconds", 240000, [](uint32_t) { return -0.1; }, 0.5f, 2e-4f},
        {"silence", 48000, [](uint32_t) { return 0.0; }, 0.0f, 0.0f},
    };
    for (const auto& rCase : aCases)
    {
        auto piRms = MakeFrom<OZRMS>("<device type=\"rmsmeter\"/>");
        ASSERT_TRUE(piRms);
        Run(*piRms, rCase.nFrames, [&](uint32_t i) { return static_cast<float>(rCase.pfnSignal(i)); });
        EXPECT_NEAR(Bar(*piRms, "barL"), rCase.fBar, rCase.fTolerance) << rCase.pszLabel;
        EXPECT_NEAR(Bar(*piRms, "barR"), rCase.fBar, rCase.fTolerance) << rCase.pszLabel;
    }
}

TEST_F(Meters, AtTheRightEndTheRmsBarsFreezeWhileThePeakMetersMove)
{
    auto piRms = MakeFrom<OZRMS>("<device type=\"rmsmeter\"/>");
    // One second at 0.5 takes the bar to about 0.848, well clear of where the quieter signal below
    // would put it.
    Run(*piRms, 48000, [](uint32_t) { return 0.5f; });
    const float fBar = Bar(*piRms, "barL");
    const float fMean = piRms->GetMeanSquareL();
    ASSERT_GT(fBar, 0.8f);
    piRms->GetControl<OZWheel>("rmsAtt")->SetValue(1.0f, 0);
    auto* pPeak = piRms->GetControl<OZPeakMeter>("peakL");
    pPeak->Validate();
    pPeak->Paint(0);
    // The peak meter has to fall back first, or the position left by the loud signal would satisfy
    // the last check without any new movement.
    pPeak->Paint(100000);   // fallen back
    ASSERT_LE(pPeak->GetPosition(), 0.0f);
    // Were the average still running, the bar would sink towards 1 + 0.5 log10(0.05), about 0.35.
    // The equalities below are exact because a frozen average is not touched at all.
    Run(*piRms, 48000, [](uint32_t) { return 0.05f; });
    EXPECT_EQ(piRms->GetMeanSquareL(), fMean);
    EXPECT_EQ(Bar(*piRms, "barL"), fBar);
    EXPECT_GT(pPeak->GetPosition(), 0.0f);
}

TEST_F(Meters, TheRmsMeterWithPowerOffChangesNothing)
{
    auto piRms = MakeFrom<OZRMS>("<device type=\"rmsmeter\"/>");
    piRms->GetControl<OZButtonSwitch>("power")->SetValue(0);
    // With power on, 4800 frames at 0.5 would already bring the mean square to about 0.088, so the
    // zeros below cannot come from too short a run.
    Run(*piRms, 4800, [](uint32_t) { return 0.5f; });
    EXPECT_EQ(piRms->GetMeanSquareL(), 0.0f);
    EXPECT_EQ(Bar(*piRms, "barL"), 0.0f);
    EXPECT_EQ(piRms->GetControl<OZPeakMeter>("peakL")->GetPosition(), 0.0f);
}

TEST_F(Meters, ALongSilenceAfterSignalEndsInExactZeroNotInDenormals)
{
    auto piRms = MakeFrom<OZRMS>("<device type=\"rmsmeter\"/>");
    Run(*piRms, 48000, [](uint32_t) { return 0.5f; });
    ASSERT_GT(piRms->GetMeanSquareL(), 0.2f);
    // 25 s of silence: the average falls through 1e-30 on its way, where the meter shows nothing.
    Run(*piRms, 25 * 48000, [](uint32_t) { return 0.0f; });
    // From 0.2467 the average shrinks by 0.00009 of itself per frame and passes 1e-30 after about
    // 15.7 s, which leaves a wide margin within the 25 s. Decay alone could stall among the
    // denormals, where the step rounds to nothing, so exact zero needs the flush.
    EXPECT_EQ(piRms->GetMeanSquareL(), 0.0f);
    EXPECT_EQ(piRms->GetMeanSquareR(), 0.0f);
    EXPECT_EQ(Bar(*piRms, "barL"), 0.0f);
    // A sample that is not finite does not hold the average for good.
    Run(*piRms, 16, [](uint32_t i) { return i == 3 ? INFINITY : 0.5f; });
    Run(*piRms, 4800, [](uint32_t) { return 0.5f; });
    // An infinity that entered the running average would stay there as infinity or NaN whatever
    // followed. The next check also rules out an average stuck at zero.
    EXPECT_TRUE(std::isfinite(piRms->GetMeanSquareL()));
    EXPECT_GT(piRms->GetMeanSquareL(), 0.0f);
}

// ---- vintage meter ----

TEST_F(Meters, TheVintageMeterFeedsTheMetersOfTheBlocksThereAre)
{
    // The log is opened before the device is made, because the lines looked for below come from
    // its creation.
    OZTestLog log{L"NorvaneTest-devices", L"vintage"};
    const OZVintageMeter::OZState state;
    auto piVintage = DevicesTest::Make<OZVintageMeter>(harness, state);
    ASSERT_TRUE(piVintage);
    EXPECT_TRUE(log.Has(OZLog::kPlain, L"Device Type: Undef", L"IDevice::Create"));
    EXPECT_TRUE(log.Has(OZLog::kPlain, L"Device Vendor: ", L"IDevice::Create"));
    EXPECT_TRUE(log.Has(OZLog::kPlain, L"Device URL: ", L"IDevice::Create"));

    WINAL::OZAudioBlocks vOne = DeviceTest::Blocks(1, 64, 0.5f);
    piVintage->Process(vOne, DeviceTest::Time(64));
    EXPECT_GT(piVintage->GetMeterL()->GetPosition(), 0.0f);
    // With a single block there is no right channel, so the right meter keeps its starting
    // position.
    EXPECT_EQ(piVintage->GetMeterR()->GetPosition(), 0.0f);

    // Blocks beyond the pair are not read; the pair is not changed.
    WINAL::OZAudioBlocks vFour = DeviceTest::Blocks(4, 64, -1.5f);
    piVintage->Process(vFour, DeviceTest::Time(64));
    // The clip flag is read from the meter itself, so no Paint is needed here, unlike for the peak
    // meter device's lamps.
    EXPECT_EQ(piVintage->GetMeterL()->HasClip(), 1u);
    EXPECT_FLOAT_EQ(piVintage->GetMeterR()->GetPosition(),
                    OZPeakMeter::LevelToPosition(0.5f, piVintage->GetMeterR()->GetK()));
    EXPECT_EQ(vFour[0].Samples()[0], -1.5f);

    // A saved vintage meter carries no type, so no state comes back from it.
    OZXmlElement rack = OZXmlElement::Create("rack");
    piVintage->SaveXml(rack);
    EXPECT_EQ(Saved(*piVintage), ATTRIBUTES());
    EXPECT_EQ(StatePtr(IDevice::CreateState(rack.FirstChild())), nullptr);
}
