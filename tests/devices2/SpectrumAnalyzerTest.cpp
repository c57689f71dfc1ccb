// The spectrum analyser: its transform against the library's complex FFT, a sine on a shown bin and
// a constant once the window is full, the right channel left out, the window's slide, and blocks
// longer than the window, which leave what a window-long block of their last samples leaves.
#include "gui/controls/OZProgressBar.h"

#include "devices/DevicesTestSupport.h"

#include "fasttransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace DevicesTest;

class Spectrum : public OZFixture
{
protected:
    OZAutoInterface<OZSpectrumAnalyzer> MakeAnalyzer()
    {
        const StatePtr piState = StateOf("<device type=\"spectrumanalyzer\"/>");
        return DevicesTest::Make<OZSpectrumAnalyzer>(harness, *piState);
    }
};

// Feeds the left signal (frame index to sample) in blocks of arg_nBlock frames, the right channel
// as given.
template <class F>
void Feed(OZSpectrumAnalyzer& arg_rAnalyzer, uint32_t arg_nFrames, uint32_t arg_nBlock, F&& arg_fnLeft,
          float arg_fRight = 0.0f)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(arg_nBlock, 0.0f, arg_fRight);
    for (uint32_t nStart = 0; nStart < arg_nFrames; nStart += arg_nBlock)
    {
        for (uint32_t i = 0; i < arg_nBlock; ++i)
            vBlocks[0].Samples()[i] = arg_fnLeft(nStart + i);
        arg_rAnalyzer.Process(vBlocks, DeviceTest::Time(arg_nBlock));
    }
}

std::vector<float> Bars(OZDevice& arg_rDevice)
{
    std::vector<float> vfBars;
    for (int b = 0; b < 32; ++b)
        vfBars.push_back(arg_rDevice.GetControl<OZProgressBar>("bin" + std::to_string(b))->GetValue());
    return vfBars;
}

}   // namespace

TEST(SpectrumTransform, EqualsTheLibrarysComplexTransform)
{
    const OZSpectrumAnalyzer::OZTransform transform;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int nRound = 0; nRound < 4; ++nRound)
    {
        std::vector<std::complex<double>> vData(1024);
        alglib::complex_1d_array reference;
        reference.setlength(1024);
        for (int i = 0; i < 1024; ++i)
        {
            // Real input as the analyser has it, then complex input too.
            const double fRe = dist(random), fIm = nRound < 2 ? 0.0 : dist(random);
            vData[i] = std::complex<double>(fRe, fIm);
            reference[i] = alglib::complex(fRe, fIm);
        }
        transform.Forward(vData.data());
        alglib::fftc1d(reference);
        double fWorst = 0.0;
        for (int k = 0; k < 1024; ++k)
            fWorst = std::max(fWorst, std::abs(vData[k] - std::complex<double>(reference[k].x, reference[k].y)));
        EXPECT_LT(fWorst, 1e-9) << nRound;
    }
}

TEST_F(Spectrum, ASineOnAShownBinAndAConstantFillTheirBarsOnceTheWindowIsFull)
{
    // 750 Hz at 48 kHz is bin 16, bar 1: amplitude 0.001 gives 512 x 0.001.
    auto piAnalyzer = MakeAnalyzer();
    ASSERT_TRUE(piAnalyzer);
    const auto Sine = [](uint32_t i) {
        return 0.001f * static_cast<float>(std::sin(2.0 * M_PI * 750.0 * i / 48000.0));
    };
    Feed(*piAnalyzer, 768, 256, Sine);
    EXPECT_LT(Bars(*piAnalyzer)[1], 0.5f);   // three quarters of the window
    Feed(*piAnalyzer, 256, 256, [&](uint32_t i) { return Sine(768 + i); });
    std::vector<float> vfBars = Bars(*piAnalyzer);
    EXPECT_NEAR(vfBars[1], 0.512f, 1e-4f);
    for (int b = 0; b < 32; ++b)
    {
        if (b != 1)
        {
            EXPECT_LT(vfBars[b], 1e-4f) << b;
        }
    }

    // A constant 0.001: bar 0 at 1.024, clamped to 1, the others near 0.
    auto piDc = MakeAnalyzer();
    Feed(*piDc, 1024, 512, [](uint32_t) { return 0.001f; });
    vfBars = Bars(*piDc);
    EXPECT_EQ(vfBars[0], 1.0f);
    for (int b = 1; b < 32; ++b)
        EXPECT_LT(vfBars[b], 1e-6f) << b;
}

TEST_F(Spectrum, TheRightChannelIsNotAnalysed)
{
    auto piAnalyzer = MakeAnalyzer();
    ASSERT_TRUE(piAnalyzer);
    Feed(
        *piAnalyzer, 4096, 512, [](uint32_t) { return 0.0f; }, 0.9f);
    for (float fBar : Bars(*piAnalyzer))
        EXPECT_EQ(fBar, 0.0f);
}

TEST_F(Spectrum, BlocksSlideTheWindowAndLongBlocksLeaveTheirLastSamples)
{
    auto piAnalyzer = MakeAnalyzer();
    ASSERT_TRUE(piAnalyzer);
    const auto Ramp = [](uint32_t i) { return static_cast<float>(i % 5000) * 1e-4f; };
    // Blocks of 256 advance it by a quarter: the newest sample last.
    Feed(*piAnalyzer, 256, 256, Ramp);
    const double* pfWindow = piAnalyzer->GetWindow();
    EXPECT_EQ(pfWindow[767], 0.0);
    EXPECT_EQ(pfWindow[768], static_cast<double>(Ramp(0)));
    EXPECT_EQ(pfWindow[1023], static_cast<double>(Ramp(255)));
    Feed(*piAnalyzer, 256, 256, [&](uint32_t i) { return Ramp(256 + i); });
    EXPECT_EQ(pfWindow[512], static_cast<double>(Ramp(0)));
    EXPECT_EQ(pfWindow[1023], static_cast<double>(Ramp(511)));

    // 2048, 8192 and 20000 frames at once: what one block of their last 1024 frames leaves.
    for (uint32_t nFrames : {1500u, 2048u, 8192u, 20000u})
    {
        auto piLong = MakeAnalyzer();
        auto piShort = MakeAnalyzer();
        Feed(*piLong, nFrames, nFrames, Ramp);
        Feed(*piShort, 1024, 1024, [&](uint32_t i) { return Ramp(nFrames - 1024 + i); });
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(piLong->GetWindow()[i], piShort->GetWindow()[i]) << nFrames << " " << i;
        EXPECT_EQ(Bars(*piLong), Bars(*piShort)) << nFrames;
        EXPECT_GT(Bars(*piLong)[0], 0.0f);
    }
}
