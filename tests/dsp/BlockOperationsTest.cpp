// Block operations of the device and mixer code: both paths agree, the early returns touch nothing,
// nothing is written past n, the convolution equals its direct sum, and nothing allocates.
#include "audio/OZAudioBlock.h"
#include "core/system/OZSystem.h"

#include "OZDspTestSignals.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <random>
#include <vector>

using WINAL::OZAudioBlock;

using OZDspTest::Noise;

namespace {

// Chooses the path of the block operations for one test.
class OZFeatureMask
{
public:
    explicit OZFeatureMask(uint32_t arg_nMask) : _nSaved(OZSystem::_sCpuFeatures)
    {
        OZSystem::_sCpuFeatures = arg_nMask;
    }
    ~OZFeatureMask() { OZSystem::_sCpuFeatures = _nSaved; }

private:
    uint32_t _nSaved;
};

const uint32_t kPaths[] = {0, OZSystem::kSSE};

const float kGuard = 12345.0f;

bool SameBits(const float* arg_pfA, const float* arg_pfB, size_t arg_n)
{
    return std::memcmp(arg_pfA, arg_pfB, arg_n * sizeof(float)) == 0;
}

// Block buffers with four guard samples behind the requested size, to see writes past the end.
void* AllocateWithGuard(size_t arg_nBytes, size_t arg_nAlignment)
{
    auto* pf = static_cast<float*>(_aligned_malloc(arg_nBytes + 4 * sizeof(float), arg_nAlignment));
    if (pf)
        for (size_t i = 0; i < 4; ++i)
            pf[arg_nBytes / sizeof(float) + i] = kGuard;
    return pf;
}

}   // namespace

// The plain and four-wide loops agree bit for bit at every length (remainders 0 to 3) and at every
// start alignment, and neither touches a sample outside its range.
TEST(BlockOperations, PathsAgreeOnOddLengthsAndUnalignedStarts)
{
    const uint32_t anLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 13, 64, 1021, 16384};
    for (uint32_t nLength : anLengths)
        for (uint32_t nOffset = 0; nOffset < 4; ++nOffset)
        {
            SCOPED_TRACE(testing::Message() << "n " << nLength << ", start +" << nOffset);
            const size_t nSize = nLength + 8;
            std::vector<float> vSource = Noise(nSize, nLength * 4 + nOffset);
            std::vector<float> vDest = Noise(nSize, nLength * 4 + nOffset + 1000);
            // The largest magnitude where the four-wide loop takes samples one by one.
            if (nLength % 4 != 0)
                vSource[nOffset + nLength - 1] = -1.5f;
            // A NaN counts for neither path.
            if (nLength > 2)
                vSource[nOffset + 1] = std::numeric_limits<float>::quiet_NaN();
            const float* pfSource = vSource.data() + nOffset;

            const float fPlain = OZAudioBlock::_PeakPlain(pfSource, nLength);
            const float fFour = OZAudioBlock::_PeakFour(pfSource, nLength);
            EXPECT_EQ(fPlain, fFour);
            if (nLength % 4 != 0)
            {
                EXPECT_EQ(fFour, 1.5f);
            }

            std::vector<float> vScalePlain = vDest;
            std::vector<float> vScaleFour = vDest;
            OZAudioBlock::_ScalePlain(vScalePlain.data() + nOffset, nLength, -0.7f);
            OZAudioBlock::_ScaleFour(vScaleFour.data() + nOffset, nLength, -0.7f);
            EXPECT_TRUE(SameBits(vScalePlain.data(), vScaleFour.data(), nSize));
            EXPECT_TRUE(SameBits(vScaleFour.data() + nOffset + nLength, vDest.data() + nOffset + nLength,
                                 nSize - nOffset - nLength));

            std::vector<float> vMixPlain = vDest;
            std::vector<float> vMixFour = vDest;
            // Source and destination at different alignments.
            const float* pfMixSource = vSource.data() + (nOffset + 1) % 4;
            OZAudioBlock::_MixAddPlain(vMixPlain.data() + nOffset, pfMixSource, nLength, 0.3f);
            OZAudioBlock::_MixAddFour(vMixFour.data() + nOffset, pfMixSource, nLength, 0.3f);
            EXPECT_TRUE(SameBits(vMixPlain.data(), vMixFour.data(), nSize));
            EXPECT_TRUE(SameBits(vMixFour.data() + nOffset + nLength, vDest.data() + nOffset + nLength,
                                 nSize - nOffset - nLength));
            EXPECT_TRUE(SameBits(vMixFour.data(), vDest.data(), nOffset));
        }
}

// The block faces on either path: peaks, early returns, blocks without buffers, and no write behind a
// buffer that holds exactly n samples.
TEST(BlockOperations, BlockFacesOnBothPaths)
{
    OZAudioBlock::AllocatorSet(&AllocateWithGuard, nullptr);
    for (uint32_t nMask : kPaths)
    {
        SCOPED_TRACE(testing::Message() << "feature mask " << nMask);
        OZFeatureMask mask(nMask);

        // -0.9 among the last n mod 4 samples, and n = 3 sees only the first three.
        OZAudioBlock block(7);
        const float afPeak[7] = {0.5f, 0.1f, -0.2f, 0.3f, 0.4f, -0.9f, 0.2f};
        std::memcpy(block.Buffer(), afPeak, sizeof(afPeak));
        EXPECT_EQ(block.Peak(7), 0.9f);
        EXPECT_EQ(block.Peak(4), 0.5f);
        block.Buffer()[0] = -0.05f;
        EXPECT_EQ(block.Peak(3), 0.2f);
        EXPECT_EQ(block.Peak(0), 0.0f);
        EXPECT_EQ(OZAudioBlock().Peak(5), 0.0f);

        // Scaling 7 of 7 samples leaves the guard behind the buffer alone.
        block.Scale(2.0f, 7);
        EXPECT_EQ(block.Buffer()[5], -1.8f);
        EXPECT_EQ(block.Buffer()[7], kGuard);

        // Gain exactly 1.0 touches nothing, not even NaN.
        block.Buffer()[1] = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> vBefore(block.Buffer(), block.Buffer() + 7);
        EXPECT_EQ(&block.Scale(1.0f, 7), &block);
        EXPECT_TRUE(SameBits(block.Buffer(), vBefore.data(), 7));

        // MixAdd: gain 0.0 touches nothing; otherwise exactly n samples from the start frame.
        OZAudioBlock source(5);
        for (uint32_t i = 0; i < 5; ++i)
            source.Buffer()[i] = static_cast<float>(i + 1);
        OZAudioBlock dest(5);
        dest.Buffer()[0] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(&dest.MixAdd(source, 5, 0.0f), &dest);
        EXPECT_TRUE(std::isnan(dest.Buffer()[0]));
        dest.Buffer()[0] = 1.0f;
        dest.MixAdd(source, 5, 0.5f);
        const float afMixed[5] = {1.5f, 1.0f, 1.5f, 2.0f, 2.5f};
        EXPECT_TRUE(SameBits(dest.Buffer(), afMixed, 5));
        EXPECT_EQ(dest.Buffer()[5], kGuard);
        dest.MixAdd(source, 3, -0.5f);
        const float afMixed3[5] = {1.0f, 0.0f, 0.0f, 2.0f, 2.5f};
        EXPECT_TRUE(SameBits(dest.Buffer(), afMixed3, 5));

        // A block without a buffer on either side.
        OZAudioBlock empty;
        EXPECT_EQ(&empty.Scale(0.5f, 4), &empty);
        empty.MixAdd(source, 4, 1.0f);
        dest.MixAdd(empty, 4, 1.0f);
        EXPECT_TRUE(SameBits(dest.Buffer(), afMixed3, 5));
    }
    OZAudioBlock::AllocatorSet(nullptr, nullptr);
}

// The documented example, accumulation across calls, and empty operands.
TEST(BlockOperations, ConvolveAccumulateExamples)
{
    const float afInput[2] = {1.0f, 2.0f};
    const float afKernel[2] = {3.0f, 4.0f};
    float afOut[4] = {0.0f, 0.0f, 0.0f, kGuard};
    ConvolveAccumulate(afInput, 2, afKernel, 2, afOut);
    EXPECT_EQ(std::vector<float>(afOut, afOut + 4), (std::vector<float>{3.0f, 10.0f, 8.0f, kGuard}));
    ConvolveAccumulate(afInput, 2, afKernel, 2, afOut);
    EXPECT_EQ(std::vector<float>(afOut, afOut + 4), (std::vector<float>{6.0f, 20.0f, 16.0f, kGuard}));

    ConvolveAccumulate(afInput, 0, afKernel, 2, afOut);
    ConvolveAccumulate(afInput, 2, afKernel, 0, afOut);
    EXPECT_EQ(std::vector<float>(afOut, afOut + 4), (std::vector<float>{6.0f, 20.0f, 16.0f, kGuard}));
}

// Against the direct sum in the same order (start value, then the terms in rising i): bit for bit,
// for block and kernel lengths either side of each other, with a tail already in the output.
TEST(BlockOperations, ConvolveAccumulateEqualsDirectSum)
{
    const struct
    {
        uint32_t nInput;
        uint32_t nTaps;
    } asCases[] = {{1, 1}, {1, 63}, {63, 1}, {5, 63}, {64, 63}, {513, 63}, {100, 7}};
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(testing::Message() << rCase.nInput << " samples, " << rCase.nTaps << " taps");
        const std::vector<float> vInput = Noise(rCase.nInput, rCase.nInput);
        const std::vector<float> vKernel = Noise(rCase.nTaps, rCase.nTaps + 7);
        const size_t nOut = rCase.nInput + rCase.nTaps - 1;
        std::vector<float> vOut = Noise(nOut + 2, 99);
        vOut[nOut] = kGuard;
        vOut[nOut + 1] = kGuard;
        std::vector<float> vExpected = vOut;
        for (size_t k = 0; k < nOut; ++k)
            for (size_t i = 0; i < rCase.nInput; ++i)
                if (k >= i && k - i < rCase.nTaps)
                    vExpected[k] = vInput[i] * vKernel[k - i] + vExpected[k];
        ConvolveAccumulate(vInput.data(), rCase.nInput, vKernel.data(), rCase.nTaps, vOut.data());
        EXPECT_TRUE(SameBits(vOut.data(), vExpected.data(), nOut + 2));
    }
}

// Audio thread: no operation allocates or releases memory, on either path.
TEST(BlockOperations, NoAllocation)
{
    OZAudioBlock a(16384);
    OZAudioBlock b(16384);
    std::vector<float> vKernel(63, 0.01f);
    std::vector<float> vAcc(16384 + 63);
    for (uint32_t nMask : kPaths)
    {
        OZFeatureMask mask(nMask);
        float fPeak = 0.0f;
        EXPECT_NO_ALLOCATION(fPeak = a.Peak(16384));
        EXPECT_NO_ALLOCATION(a.Scale(0.5f, 16384));
        EXPECT_NO_ALLOCATION(a.MixAdd(b, 16383, 0.25f));
        EXPECT_EQ(fPeak, 0.0f);
    }
    EXPECT_NO_ALLOCATION(ConvolveAccumulate(a.Buffer(), 16384, vKernel.data(), 63, vAcc.data()));
}
