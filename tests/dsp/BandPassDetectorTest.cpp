// The band-pass section and the third-octave level detector: the unrolled loop against the plain
// one, the flushes, the Q constant, sub-blocks, attack and release, the level of a sine, and no
// allocation on the audio path.
#include "devices/CFxRbjFilter.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"

#include "OZDspTestSignals.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using FilteredDetector = OZSpectrumAnalyzerThirdOctave::FilteredDetector;

using OZDspTest::Bits;
using OZDspTest::Noise;

namespace {

float FromBits(uint32_t arg_nBits)
{
    float f;
    std::memcpy(&f, &arg_nBits, sizeof(f));
    return f;
}

// The section one sample at a time, as the formula reads.
void PlainSection(CFxRbjFilter& arg_rFilter, float* arg_pf, int arg_n)
{
    for (int i = 0; i < arg_n; ++i)
    {
        const float x = arg_pf[i];
        const float y = arg_rFilter._fB0 * x + arg_rFilter._fB1 * arg_rFilter._fX1 +
                        arg_rFilter._fB2 * arg_rFilter._fX2 - arg_rFilter._fA1 * arg_rFilter._fY1 -
                        arg_rFilter._fA2 * arg_rFilter._fY2;
        arg_rFilter._fX2 = arg_rFilter._fX1;
        arg_rFilter._fX1 = x;
        arg_rFilter._fY2 = arg_rFilter._fY1;
        arg_rFilter._fY1 = y;
        arg_pf[i] = y;
    }
    if (std::fabs(arg_rFilter._fY1) < 1e-20f)
        arg_rFilter._fY1 = 0.0f;
    if (std::fabs(arg_rFilter._fY2) < 1e-20f)
        arg_rFilter._fY2 = 0.0f;
}

// Centre of third-octave band b.
float BandCentre(int arg_nBand)
{
    return std::pow(10.0f, static_cast<float>(arg_nBand + 12) / 10.0f);
}

// The analyser's fast response times for a band centre.
void FastTimes(float arg_fCentre, float& arg_rfAttack, float& arg_rfRelease)
{
    const float xr = arg_fCentre <= 30.0f ? 0.0f : arg_fCentre >= 1000.0f ? 1.0f : (arg_fCentre - 30.0f) / 970.0f;
    const float xa = arg_fCentre <= 30.0f ? 0.0f : arg_fCentre >= 100.0f ? 1.0f : (arg_fCentre - 30.0f) / 70.0f;
    arg_rfAttack = std::exp(-0.5f * std::sqrt(std::sqrt(xa))) * 180.0f * 0.0014f;
    arg_rfRelease = std::exp(-1.5f * std::sqrt(std::sqrt(xr))) * 1000.0f * 0.0014f;
}

}   // namespace

// The four-samples-per-step loop equals the plain loop bit for bit, block after block, for every
// remainder, memory included.
TEST(BandPassDetector, UnrolledSectionEqualsPlainLoop)
{
    CFxRbjFilter unrolled;
    unrolled.SetBandPass(1000.0, 44100.0, 2.344);
    CFxRbjFilter plain = unrolled;
    const int anLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 128, 301, 1, 6, 4096};
    uint32_t nSeed = 1;
    for (int nLength : anLengths)
    {
        SCOPED_TRACE(nLength);
        std::vector<float> vUnrolled = Noise(nLength, nSeed++);
        std::vector<float> vPlain = vUnrolled;
        unrolled.Process(vUnrolled.data(), nLength);
        PlainSection(plain, vPlain.data(), nLength);
        EXPECT_EQ(0, std::memcmp(vUnrolled.data(), vPlain.data(), nLength * sizeof(float)));
        EXPECT_EQ(Bits(unrolled._fX1), Bits(plain._fX1));
        EXPECT_EQ(Bits(unrolled._fX2), Bits(plain._fX2));
        EXPECT_EQ(Bits(unrolled._fY1), Bits(plain._fY1));
        EXPECT_EQ(Bits(unrolled._fY2), Bits(plain._fY2));
    }
}

// Output memory below 1e-20 is set to 0 after each block; a decaying band ends in exact zeros.
TEST(BandPassDetector, OutputMemoryFlushedBelow1e20)
{
    const struct
    {
        float fMemory;
        float fExpected;
    } asCases[] = {{5e-21f, 0.0f},       {-9.9e-21f, 0.0f},  {1e-40f, 0.0f},
                   {1.1e-20f, 1.1e-20f}, {-3e-19f, -3e-19f}, {0.25f, 0.25f}};
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.fMemory);
        CFxRbjFilter filter;
        filter._fY1 = rCase.fMemory;
        filter._fY2 = rCase.fMemory;
        filter._fX1 = 1e-30f;   // inputs are not flushed
        filter.Process(nullptr, 0);
        EXPECT_EQ(filter._fY1, rCase.fExpected);
        EXPECT_EQ(filter._fY2, rCase.fExpected);
        EXPECT_EQ(filter._fX1, 1e-30f);
    }

    CFxRbjFilter filter;
    filter.SetBandPass(1000.0, 44100.0, 2.344);
    std::vector<float> v(512, 0.0f);
    v[0] = 1.0f;
    filter.Process(v.data(), 512);
    bool bSilent = false;
    for (int nBlock = 0; nBlock < 2000 && !bSilent; ++nBlock)
    {
        std::fill(v.begin(), v.end(), 0.0f);
        filter.Process(v.data(), 512);
        bSilent = filter._fY1 == 0.0f && filter._fY2 == 0.0f;
    }
    ASSERT_TRUE(bSilent);
    std::fill(v.begin(), v.end(), 0.0f);
    filter.Process(v.data(), 512);
    for (float f : v)
        ASSERT_EQ(Bits(f), 0u);
}

// Q = 2.2 cos(pi f / fs) + the float with bits 0x3E199990, in every section of the cascade.
TEST(BandPassDetector, CascadeAndQualityConstant)
{
    const struct
    {
        int nBand;
        double fQ;   // to four places
    } asCases[] = {{0, 2.3500}, {18, 2.3444}, {27, 2.0071}, {28, 1.815}, {30, 1.0906}, {31, 0.4775}};
    const float fOffset = FromBits(0x3E199990);
    EXPECT_NE(fOffset, 0.15f);
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.nBand);
        const float f = BandCentre(rCase.nBand);
        FilteredDetector detector;
        detector.Setup(1.0f, 1.0f, 44100.0f, f, 4);
        ASSERT_EQ(detector._vCascade.size(), 4u);
        const float fQ = 2.2f * static_cast<float>(std::cos(M_PI * f / 44100.0f)) + fOffset;
        EXPECT_NEAR(fQ, rCase.fQ, 6e-4);
        CFxRbjFilter expected;
        expected.SetBandPass(f, 44100.0f, fQ);
        for (const CFxRbjFilter& rSection : detector._vCascade)
        {
            EXPECT_EQ(Bits(rSection._fB0), Bits(expected._fB0));
            EXPECT_EQ(Bits(rSection._fB1), Bits(expected._fB1));
            EXPECT_EQ(Bits(rSection._fB2), Bits(expected._fB2));
            EXPECT_EQ(Bits(rSection._fA1), Bits(expected._fA1));
            EXPECT_EQ(Bits(rSection._fA2), Bits(expected._fA2));
            EXPECT_EQ(rSection._fY1, 0.0f);
        }
        EXPECT_EQ(detector._fLevel, 0.0f);
    }
}

// Attack and release: half the time as time constant, per sub-block 1 - (1 - c)^128; 0 gives 1.
TEST(BandPassDetector, AttackAndReleaseCoefficients)
{
    FilteredDetector detector;
    EXPECT_EQ(detector._fAttack, 0.1f);
    EXPECT_EQ(detector._fRelease, 0.2f);
    EXPECT_EQ(detector._fSampleRate, 44100.0f);
    EXPECT_EQ(detector._nSubBlock, 128u);
    EXPECT_TRUE(detector._vCascade.empty());

    detector.Setup(0.1528f, 0.3124f, 44100.0f, 1000.0f, 4);
    const double cA = 1.0 - std::exp(-1.0 / (0.1528 * 0.5 * 44100.0));
    const double cR = 1.0 - std::exp(-1.0 / (0.3124 * 0.5 * 44100.0));
    EXPECT_NEAR(detector._fAttackCoef, cA, 1e-9);
    EXPECT_NEAR(detector._fReleaseCoef, cR, 1e-9);
    EXPECT_NEAR(detector._fAttackBlockCoef, 1.0 - std::pow(1.0 - cA, 128), 1e-6);
    EXPECT_NEAR(detector._fReleaseBlockCoef, 1.0 - std::pow(1.0 - cR, 128), 1e-6);

    detector._fLevel = 0.5f;
    detector.SetTimes(0.0f, -1.0f);
    EXPECT_EQ(detector._fLevel, 0.5f);
    EXPECT_EQ(detector._fAttackCoef, 1.0f);
    EXPECT_EQ(detector._fReleaseBlockCoef, 1.0f);
}

// Blocks are cut into sub-blocks of 128 from the block start, the last one shorter; the level moves
// once per sub-block. Without sections the sub-block RMS is that of the input.
TEST(BandPassDetector, SubBlocks)
{
    const struct
    {
        uint32_t nLength;
        uint32_t nSubBlocks;
    } asCases[] = {{0, 0}, {1, 1}, {127, 1}, {128, 1}, {129, 2}, {300, 3}, {16384, 128}, {16384 + 300, 131}};
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.nLength);
        FilteredDetector detector;
        detector.Setup(0.05f, 0.5f, 44100.0f, 1000.0f, 0);
        detector._fLevel = 0.125f;
        std::vector<float> v = Noise(rCase.nLength, rCase.nLength);
        for (uint32_t i = 0; i < rCase.nLength; ++i)
            v[i] *= 1.0f + static_cast<float>(i / 128);   // every sub-block louder than the one before
        const std::vector<float> vInput = v;
        float fLevel = 0.125f;
        uint32_t nMoves = 0;
        for (uint32_t nStart = 0; nStart < rCase.nLength; nStart += 128)
        {
            // The detector's pieces start every 16384 samples: sub-blocks stay 128 apart.
            const uint32_t nLength = std::min(128u, rCase.nLength - nStart);
            float fSum = 0.0f;
            for (uint32_t i = nStart; i < nStart + nLength; ++i)
                fSum += v[i] * v[i];
            const float fRms = std::sqrt(fSum / static_cast<float>(nLength));
            fLevel =
                fLevel + (fRms - fLevel) * (fRms > fLevel ? detector._fAttackBlockCoef : detector._fReleaseBlockCoef);
            ++nMoves;
        }
        detector.Process(v.data(), rCase.nLength);
        EXPECT_EQ(nMoves, rCase.nSubBlocks);
        EXPECT_EQ(Bits(detector._fLevel), Bits(fLevel));
        EXPECT_EQ(v, vInput);
    }

    // 300 samples with jumps to each sub-block's RMS (time 0): the last sub-block holds 44 samples.
    FilteredDetector detector;
    detector.Setup(0.0f, 0.0f, 44100.0f, 1000.0f, 0);
    std::vector<float> v(300, 0.5f);
    for (int i = 256; i < 300; ++i)
        v[i] = (i % 2 != 0) ? 0.25f : -0.25f;
    detector.Process(v.data(), 300);
    EXPECT_EQ(detector._fLevel, 0.25f);
}

// A sine at a band's centre settles at A/sqrt(2); bands away from it see far less. Fast response
// times, 512-frame blocks, 4 s of a 1 kHz sine of RMS 0.1.
TEST(BandPassDetector, SineLevelsAcrossBands)
{
    const struct
    {
        int nBand;
        double fLevel;
        double fTolerance;
    } asCases[] = {{18, 0.1004, 0.002},   {17, 0.0208, 0.001},   {19, 0.0208, 0.001},  {16, 0.00275, 0.0002},
                   {20, 0.00275, 0.0002}, {15, 0.00056, 0.0001}, {21, 0.00056, 0.0001}};
    const float fAmplitude = 0.1f * std::sqrt(2.0f);
    std::vector<float> vSine(512 * 345);   // 4 s, whole blocks
    for (size_t i = 0; i < vSine.size(); ++i)
        vSine[i] = fAmplitude * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.nBand);
        const float f = BandCentre(rCase.nBand);
        float fAttack = 0.0f;
        float fRelease = 0.0f;
        FastTimes(f, fAttack, fRelease);
        FilteredDetector detector;
        detector.Setup(1.0f, 1.0f, 44100.0f, f, 4);
        detector.SetTimes(fAttack, fRelease);
        for (size_t n = 0; n < vSine.size(); n += 512)
            detector.Process(vSine.data() + n, 512);
        EXPECT_NEAR(detector._fLevel, rCase.fLevel, rCase.fTolerance);
    }
}

// Equal set-ups give bit-identical levels; a copy goes on exactly as its original; a block longer
// than the work buffer gives the level of the same samples in pieces.
TEST(BandPassDetector, EqualDetectorsAreBitIdentical)
{
    FilteredDetector a;
    FilteredDetector b;
    a.Setup(0.2f, 0.4f, 48000.0f, 250.0f, 4);
    b.Setup(0.2f, 0.4f, 48000.0f, 250.0f, 4);
    const std::vector<float> vInput = Noise(20000, 3);
    for (uint32_t n : {64u, 333u, 1024u})
    {
        a.Process(vInput.data(), n);
        b.Process(vInput.data(), n);
        EXPECT_EQ(Bits(a._fLevel), Bits(b._fLevel));
    }
    FilteredDetector copy(a);
    a.Process(vInput.data(), 20000);
    copy.Process(vInput.data(), 16384);
    copy.Process(vInput.data() + 16384, 20000 - 16384);
    EXPECT_GT(a._fLevel, 0.0f);
    EXPECT_EQ(Bits(a._fLevel), Bits(copy._fLevel));
}

// Audio thread: neither the section nor the detector allocates, not even for a block longer than
// the work buffer.
TEST(BandPassDetector, NoAllocation)
{
    FilteredDetector detector;
    detector.Setup(0.15f, 0.3f, 44100.0f, 1000.0f, 4);
    std::vector<float> v = Noise(40000, 9);
    EXPECT_NO_ALLOCATION(detector.Process(v.data(), 512));
    EXPECT_NO_ALLOCATION(detector.Process(v.data(), 40000));
    EXPECT_NO_ALLOCATION(detector._vCascade[0].Process(v.data(), 40000));
}
