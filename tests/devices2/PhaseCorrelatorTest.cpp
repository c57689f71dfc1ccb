// The phase correlator: the correlation of held levels after ten seconds, the limits of identical,
// negated and one-sided signals, the warning lamp that latches until the reset button, and silence.
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZProgressBar.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace DevicesTest;

class Correlator : public OZFixture
{
protected:
    OZAutoInterface<OZPhaseCorrelator> MakeCorrelator()
    {
        const StatePtr piState = StateOf("<device type=\"correlator\"/>");
        return DevicesTest::Make<OZPhaseCorrelator>(harness, *piState);
    }
};

// Feeds the levels for that many seconds at 48 kHz in blocks of 480 frames.
void Hold(OZPhaseCorrelator& arg_rCorrelator, float arg_fLeft, float arg_fRight, float arg_fSeconds)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(480, arg_fLeft, arg_fRight);
    for (uint32_t n = 0; n < static_cast<uint32_t>(arg_fSeconds * 100.0f); ++n)
        arg_rCorrelator.Process(vBlocks, DeviceTest::Time(480));
}

float Bar(OZDevice& arg_rDevice, const char* arg_pszName)
{
    return arg_rDevice.GetControl<OZProgressBar>(arg_pszName)->GetValue();
}

}   // namespace

TEST_F(Correlator, HeldLevelsGiveTheirCorrelationAndANegativeOneLatchesTheLamp)
{
    auto piCorrelator = MakeCorrelator();
    ASSERT_TRUE(piCorrelator);
    auto* pLed = piCorrelator->GetControl<OZLED>("led_phase_out");
    ASSERT_NE(pLed, nullptr);
    // Silence from the start: both bars empty.
    Hold(*piCorrelator, 0.0f, 0.0f, 0.1f);
    EXPECT_EQ(Bar(*piCorrelator, "bar_phase_in"), 0.0f);
    EXPECT_EQ(Bar(*piCorrelator, "bar_phase_out"), 0.0f);

    // (1.5 - 0.5)/(1.5 + 0.5) = 0.5.
    Hold(*piCorrelator, 1.0f, 0.5f, 10.0f);
    EXPECT_NEAR(Bar(*piCorrelator, "bar_phase_in"), 0.4999f, 1e-3f);
    EXPECT_EQ(Bar(*piCorrelator, "bar_phase_out"), 0.0f);
    EXPECT_EQ(pLed->GetState(), 0);

    // (0.5 - 1.5)/(0.5 + 1.5) = -0.5: the lamp lights.
    Hold(*piCorrelator, 0.5f, -1.0f, 10.0f);
    EXPECT_NEAR(Bar(*piCorrelator, "bar_phase_out"), 0.4999f, 1e-3f);
    EXPECT_EQ(Bar(*piCorrelator, "bar_phase_in"), 0.0f);
    EXPECT_EQ(pLed->GetState(), 1);

    // In-phase material again: the bars follow, the lamp stays lit until the button is clicked.
    Hold(*piCorrelator, 0.5f, 0.5f, 10.0f);
    EXPECT_GT(Bar(*piCorrelator, "bar_phase_in"), 0.9f);
    EXPECT_EQ(pLed->GetState(), 1);
    auto* pButton = piCorrelator->GetControl<OZButton>("btn_phase_reset");
    ASSERT_NE(pButton, nullptr);
    pButton->_evClick.Fire();
    EXPECT_EQ(pLed->GetState(), 0);
    // The energies are not touched by the reset.
    EXPECT_GT(piCorrelator->GetSumEnergy(), 0.0f);
}

TEST_F(Correlator, IdenticalNegatedAndOneSidedSignalsGiveTheLimits)
{
    const struct
    {
        float fLeft, fRight;
        float fIn, fOut;
        int nLed;
    } aCases[] = {
        {0.3f, 0.3f, 1.0f, 0.0f, 0},    // the difference stays exactly 0
        {0.3f, -0.3f, 0.0f, 1.0f, 1},   // the sum stays exactly 0
        {0.3f, 0.0f, 0.0f, 0.0f, 0},    // sum and difference equal: exactly 0
        {0.0f, -0.6f, 0.0f, 0.0f, 0},
    };
    for (const auto& rCase : aCases)
    {
        auto piCorrelator = MakeCorrelator();
        ASSERT_TRUE(piCorrelator);
        Hold(*piCorrelator, rCase.fLeft, rCase.fRight, 1.0f);
        EXPECT_EQ(Bar(*piCorrelator, "bar_phase_in"), rCase.fIn) << rCase.fLeft << " " << rCase.fRight;
        EXPECT_EQ(Bar(*piCorrelator, "bar_phase_out"), rCase.fOut) << rCase.fLeft << " " << rCase.fRight;
        EXPECT_EQ(piCorrelator->GetControl<OZLED>("led_phase_out")->GetState(), rCase.nLed);
    }
    EXPECT_EQ(OZPhaseCorrelator::CorrelationOf(0.0f, 0.0f), 0.0f);
}

TEST_F(Correlator, ALongSilenceFlushesTheEnergiesToZero)
{
    auto piCorrelator = MakeCorrelator();
    ASSERT_TRUE(piCorrelator);
    Hold(*piCorrelator, 0.5f, 0.1f, 1.0f);
    EXPECT_GT(piCorrelator->GetSumEnergy(), 0.0f);
    // From 0.36 down past 1e-30 takes about 770 000 samples at 0.99991 per sample.
    Hold(*piCorrelator, 0.0f, 0.0f, 20.0f);
    EXPECT_EQ(piCorrelator->GetSumEnergy(), 0.0f);
    EXPECT_EQ(piCorrelator->GetDifferenceEnergy(), 0.0f);
}
