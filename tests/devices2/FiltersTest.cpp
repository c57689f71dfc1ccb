// The high-pass and low-pass FIR filter devices: the cutoff law with its read-out, bar, ruler labels
// and hint; the impulse response through blocks of every length (the taps, carried across blocks
// shorter than the kernel and across the pieces of a long block); the tail kept through power off;
// the design at the engine's rate; the low-pass device's two kernel switches.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "rack/device/OZDeviceFactory.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace DevicesTest;

class Filters : public OZFixture
{
protected:
    template <class D> OZAutoInterface<D> MakeFilter(const char* arg_pszType, const char* arg_pszFc = "0.5")
    {
        const StatePtr piState =
            StateOf(std::string("<device type=\"") + arg_pszType + "\" Fc=\"" + arg_pszFc + "\"/>");
        return DevicesTest::Make<D>(harness, *piState);
    }
};

// The left output of a unit impulse at frame arg_nAt, fed in blocks of arg_nBlock frames; the right
// channel gets the impulse scaled by -0.5 and must answer with the scaled taps.
std::vector<float> ImpulseResponse(OZFirFilterDevice& arg_rFilter, uint32_t arg_nTotal, uint32_t arg_nBlock,
                                   uint32_t arg_nAt, std::vector<float>* arg_pvfRight = nullptr)
{
    std::vector<float> vfOut;
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, arg_nBlock);
    for (uint32_t nStart = 0; nStart < arg_nTotal; nStart += arg_nBlock)
    {
        const uint32_t n = std::min(arg_nBlock, arg_nTotal - nStart);
        for (uint32_t i = 0; i < n; ++i)
        {
            vBlocks[0].Samples()[i] = nStart + i == arg_nAt ? 1.0f : 0.0f;
            vBlocks[1].Samples()[i] = nStart + i == arg_nAt ? -0.5f : 0.0f;
        }
        arg_rFilter.Process(vBlocks, DeviceTest::Time(n));
        vfOut.insert(vfOut.end(), vBlocks[0].Samples(), vBlocks[0].Samples() + n);
        if (arg_pvfRight)
            arg_pvfRight->insert(arg_pvfRight->end(), vBlocks[1].Samples(), vBlocks[1].Samples() + n);
    }
    return vfOut;
}

}   // namespace

TEST_F(Filters, TheCutoffLawShowsOnTheReadoutTheBarTheRulerAndTheHint)
{
    EXPECT_FLOAT_EQ(OZFirFilterDevice::CutoffOf(0.0f), 20.0f);
    EXPECT_FLOAT_EQ(OZFirFilterDevice::CutoffOf(0.5f), 1268.75f);
    EXPECT_FLOAT_EQ(OZFirFilterDevice::CutoffOf(1.0f), 20000.0f);
    const struct
    {
        float fPosition;
        const wchar_t* pszLabel;
    } aRuler[] = {{1.0f, L"20kHz"}, {0.0f, L"20"}, {0.5f, L"1k2"}, {0.25f, L"98"}, {0.75f, L"6k3"}, {0.999f, L"19k9"}};
    for (const auto& rCase : aRuler)
        EXPECT_EQ(OZFirFilterDevice::RulerText(rCase.fPosition), rCase.pszLabel) << rCase.fPosition;

    auto piLow = MakeFilter<OZFilterLPF>("filterLPF", "0.5");
    auto piHigh = MakeFilter<OZFilterHPF>("filterHPF", "0.25");
    ASSERT_TRUE(piLow && piHigh);
    EXPECT_EQ(Readout(piLow->GetControl<OZSSEG>("ssegFc")), " 1269");
    EXPECT_EQ(Readout(piHigh->GetControl<OZSSEG>("ssegFc")), "   98");
    EXPECT_FLOAT_EQ(piLow->GetControl<OZProgressBar>("barPassArea")->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(piHigh->GetControl<OZProgressBar>("barPassArea")->GetValue(), 0.75f);

    // The user moves the low-pass to the top: 20 kHz, the bar full.
    auto* pTrack = piLow->GetControl<OZTrackBar>("Fc");
    ASSERT_TRUE(pTrack && pTrack->GetHintLaw());
    pTrack->SetValue(1.0f, 0);
    EXPECT_FLOAT_EQ(piLow->GetCutoff(), 20000.0f);
    EXPECT_EQ(Readout(piLow->GetControl<OZSSEG>("ssegFc")), "20000");
    EXPECT_FLOAT_EQ(piLow->GetControl<OZProgressBar>("barPassArea")->GetValue(), 1.0f);
    EXPECT_EQ(pTrack->GetHintLaw()->ToText(pTrack, 0.5f), L"Cutoff: 1269 Hz");
    EXPECT_EQ(pTrack->GetHintLaw()->ToText(pTrack, 0.0f), L"Cutoff: 20 Hz");
    // The ruler asks the device for its labels.
    EXPECT_EQ(piLow->ToText(0.5f), L"1k2");
}

TEST_F(Filters, AnImpulseGivesTheTapsThroughBlocksOfEveryLength)
{
    for (const char* pszType : {"filterLPF", "filterHPF"})
    {
        for (uint32_t nBlock : {1u, 10u, 62u, 63u, 64u, 256u})
        {
            auto piFilter = MakeFilter<OZFirFilterDevice>(pszType, "0.5");
            ASSERT_TRUE(piFilter);
            const float* pfTaps = piFilter->GetKernel().Taps();
            std::vector<float> vfRight;
            const std::vector<float> vfLeft = ImpulseResponse(*piFilter, 200, nBlock, 0, &vfRight);
            for (uint32_t i = 0; i < 200; ++i)
            {
                const float fTap = i < 63 ? pfTaps[i] : 0.0f;
                ASSERT_FLOAT_EQ(vfLeft[i], fTap) << pszType << " blocks of " << nBlock << " frame " << i;
                ASSERT_FLOAT_EQ(vfRight[i], -0.5f * fTap) << pszType << " blocks of " << nBlock << " frame " << i;
            }
        }
    }
    // The centred low-pass at 1268.75 Hz for 44.1 kHz: h0 = 2 fc/fs (window 1 there), h1 as designed.
    auto piLow = MakeFilter<OZFilterLPF>("filterLPF", "0.5");
    piLow->SampleRateSet(44100);
    EXPECT_NEAR(piLow->GetKernel().Taps()[0], 0.057540f, 1e-6f);
    EXPECT_NEAR(piLow->GetKernel().Taps()[1], 0.057167f, 1e-6f);
    auto piHigh = MakeFilter<OZFilterHPF>("filterHPF", "0.5");
    piHigh->SampleRateSet(44100);
    EXPECT_NEAR(piHigh->GetKernel().Taps()[0], 0.942460f, 1e-6f);
    EXPECT_NEAR(piHigh->GetKernel().Taps()[1], -0.057167f, 1e-6f);
}

TEST_F(Filters, AnImpulseAcrossThePiecesOfALongBlockGivesTheTaps)
{
    // 20,000 frames are taken as 16,384 and 3,616: the impulse just before the cut carries its tail
    // over into the second piece.
    auto piFilter = MakeFilter<OZFilterLPF>("filterLPF", "0.3");
    ASSERT_TRUE(piFilter);
    const std::vector<float> vfOut = ImpulseResponse(*piFilter, 20000, 20000, 16380);
    const float* pfTaps = piFilter->GetKernel().Taps();
    for (uint32_t i = 0; i < 20000; ++i)
    {
        const float fExpected = i >= 16380 && i < 16380 + 63 ? pfTaps[i - 16380] : 0.0f;
        ASSERT_FLOAT_EQ(vfOut[i], fExpected) << i;
    }
}

TEST_F(Filters, PowerOffPassesTheBlocksAndKeepsTheTailForLater)
{
    auto piFilter = MakeFilter<OZFilterLPF>("filterLPF", "0.5");
    ASSERT_TRUE(piFilter);
    const float* pfTaps = piFilter->GetKernel().Taps();
    std::vector<float> vfOut = ImpulseResponse(*piFilter, 10, 10, 0);
    auto* pPower = piFilter->GetControl<OZButtonSwitch>("power");
    ASSERT_NE(pPower, nullptr);
    pPower->SetValue(0);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(10, 0.25f, 0.5f);
    piFilter->Process(vBlocks, DeviceTest::Time(10));
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_EQ(vBlocks[0].Samples()[i], 0.25f);
    // On again: silence in, and out comes the tail that was waiting.
    pPower->SetValue(1);
    vfOut = ImpulseResponse(*piFilter, 10, 10, 100);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(vfOut[i], pfTaps[10 + i]) << i;
}

TEST_F(Filters, TheKernelIsDesignedAtTheEnginesRateAndFollowsItsChanges)
{
    auto piFilter = MakeFilter<OZFilterLPF>("filterLPF", "0.5");
    ASSERT_TRUE(piFilter);
    // The harness's engine runs at 48 kHz.
    EXPECT_EQ(piFilter->GetSampleRate(), 48000.0f);
    EXPECT_NEAR(piFilter->GetKernel().Taps()[0], 2.0f * 1268.75f / 48000.0f, 1e-7f);
    piFilter->SampleRateSet(32000);
    EXPECT_NEAR(piFilter->GetKernel().Taps()[0], 2.0f * 1268.75f / 32000.0f, 1e-7f);
    // A rate of 0 (no driver) keeps the kernel as it is.
    piFilter->SampleRateSet(0);
    EXPECT_EQ(piFilter->GetSampleRate(), 32000.0f);
    // 20 kHz above half the rate is designed as it stands.
    piFilter->GetControl<OZTrackBar>("Fc")->SetValue(1.0f, 0);
    EXPECT_NEAR(piFilter->GetKernel().Taps()[0], 2.0f * 20000.0f / 32000.0f, 1e-6f);
}

TEST_F(Filters, TheLowPassSwitchesChangeTheKernelButAreNoPartOfTheState)
{
    auto piFilter = MakeFilter<OZFilterLPF>("filterLPF", "0.5");
    ASSERT_TRUE(piFilter);
    const OZFirKernel& rKernel = piFilter->GetKernel();
    EXPECT_EQ(rKernel.Form(), OZFirKernel::kFormCentred);
    EXPECT_EQ(rKernel.WindowType(), OZFirKernel::kWindowBlackman);
    auto* pPhase = piFilter->GetControl<OZButtonSwitch>("dbgBtnPhase");
    auto* pWindow = piFilter->GetControl<OZButtonSwitch>("dbgBtnWindow");
    ASSERT_TRUE(pPhase && pWindow);

    // Linear phase: the whole kernel, its peak 2c on tap 31, mirrored around it.
    pPhase->SetValue(1);
    EXPECT_EQ(rKernel.Form(), OZFirKernel::kFormSymmetric);
    const float* h = rKernel.Taps();
    EXPECT_NEAR(h[31], 2.0f * 1268.75f / 48000.0f, 1e-7f);
    for (int i = 1; i <= 30; ++i)
        EXPECT_NEAR(h[31 - i], h[31 + i], 1e-6f) << i;
    for (int i = 0; i < 63; ++i)
        EXPECT_LE(h[i], h[31]) << i;

    // No window: the plain sinc, tap 62 not pulled to 0.
    pPhase->SetValue(0);
    const float fWindowed62 = h[62];
    pWindow->SetValue(1);
    pWindow->SetValue(0);
    EXPECT_EQ(rKernel.WindowType(), OZFirKernel::kWindowNone);
    const float c = 1268.75f / 48000.0f;
    EXPECT_NEAR(h[62], std::sin(OZFirKernel::kTwoPi * c * 62.0f) / (OZFirKernel::kPi * 62.0f), 1e-6f);
    EXPECT_NE(h[62], fWindowed62);
    pWindow->SetValue(1);
    EXPECT_EQ(rKernel.WindowType(), OZFirKernel::kWindowBlackman);

    // The switches are not written, and a new device starts with the centred Blackman kernel.
    pPhase->SetValue(1);
    const ATTRIBUTES vSaved = Saved(*piFilter);
    EXPECT_EQ(vSaved, (ATTRIBUTES{{"type", "filterLPF"}, {"power", "true"}, {"Fc", "0.500000"}}));
    const StatePtr piCopy(OZDeviceFactory::CloneState(piFilter->GetState()));
    auto piTwin = DevicesTest::Make<OZFilterLPF>(harness, *piCopy);
    ASSERT_TRUE(piTwin);
    EXPECT_EQ(piTwin->GetKernel().Form(), OZFirKernel::kFormCentred);
}
