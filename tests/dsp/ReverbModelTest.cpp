// The reverb network: its start values and line lengths, the first output of an impulse on either
// channel, the output gains, seconds of output against a plain rendering of the network's formulas,
// recovery from samples that are no numbers, silence after Mute, the decaying tail without
// denormals, and no allocation.
#include "devices/OZReverbModel.h"

#include "OZDspTestSignals.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using OZDspTest::Bits;
using OZDspTest::Noise;

namespace {

bool IsDenormal(float arg_f)
{
    return arg_f != 0.0f && (Bits(arg_f) & 0x7F800000u) == 0;
}

// Runs the model over two input channels in blocks of arg_nBlock frames.
void RunBlocks(OZReverbModel& arg_rModel, const std::vector<float>& arg_vInL, const std::vector<float>& arg_vInR,
               std::vector<float>& arg_rvOutL, std::vector<float>& arg_rvOutR, int32_t arg_nBlock)
{
    const int32_t nFrames = static_cast<int32_t>(arg_vInL.size());
    arg_rvOutL.assign(nFrames, -1.0f);
    arg_rvOutR.assign(nFrames, -1.0f);
    for (int32_t n = 0; n < nFrames; n += arg_nBlock)
        arg_rModel.ProcessReplace(arg_vInL.data() + n, arg_vInR.data() + n, arg_rvOutL.data() + n,
                                  arg_rvOutR.data() + n, std::min(arg_nBlock, nFrames - n));
}

int32_t FirstNonZero(const std::vector<float>& arg_v)
{
    for (size_t i = 0; i < arg_v.size(); ++i)
        if (arg_v[i] != 0.0f)
            return static_cast<int32_t>(i);
    return -1;
}

// The network written out plainly from its formulas, frame by frame, with delay lines of its own:
// eight combs with a one-pole low-pass in their feedback and four all-passes per channel, the right
// channel's lines 23 samples longer, both fed from the mono sum.
class ReferenceReverb
{
public:
    ReferenceReverb(float arg_fWet, float arg_fDry, float arg_fRoomSize, float arg_fDamp, float arg_fWidth)
        : _fWet1(arg_fWet * (arg_fWidth / 2.0f + 0.5f)),
          _fWet2(arg_fWet * ((1.0f - arg_fWidth) / 2.0f)),
          _fDry(arg_fDry),
          _fFeedback(arg_fRoomSize),
          _fDamp1(arg_fDamp),
          _fDamp2(1.0f - arg_fDamp)
    {
        const int anComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        const int anAllPass[4] = {556, 441, 341, 225};
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 8; ++i)
                _asComb[c][i].vfLine.assign(static_cast<size_t>(anComb[i] + 23 * c), 0.0f);
            for (int i = 0; i < 4; ++i)
                _asAllPass[c][i].vfLine.assign(static_cast<size_t>(anAllPass[i] + 23 * c), 0.0f);
        }
    }

    void Frame(float arg_fInL, float arg_fInR, float& arg_rfOutL, float& arg_rfOutR)
    {
        const float x = (arg_fInL + arg_fInR) * 0.015f;
        float afOut[2] = {0.0f, 0.0f};
        for (int c = 0; c < 2; ++c)
        {
            for (COMB& rComb : _asComb[c])
            {
                // y from the line; the low-pass store; the line takes the input plus the store.
                const float y = FlushTiny(rComb.vfLine[rComb.nAt]);
                rComb.fStore = FlushTiny(y * _fDamp2 + rComb.fStore * _fDamp1);
                rComb.vfLine[rComb.nAt] = x + rComb.fStore * _fFeedback;
                rComb.nAt = (rComb.nAt + 1) % rComb.vfLine.size();
                afOut[c] += y;
            }
            for (ALLPASS& rAllPass : _asAllPass[c])
            {
                const float b = FlushTiny(rAllPass.vfLine[rAllPass.nAt]);
                const float fIn = afOut[c];
                afOut[c] = b - fIn;
                rAllPass.vfLine[rAllPass.nAt] = fIn + b * 0.5f;
                rAllPass.nAt = (rAllPass.nAt + 1) % rAllPass.vfLine.size();
            }
        }
        arg_rfOutL = afOut[0] * _fWet1 + afOut[1] * _fWet2 + arg_fInL * _fDry;
        arg_rfOutR = afOut[1] * _fWet1 + afOut[0] * _fWet2 + arg_fInR * _fDry;
    }

    // The memory, to hold against the model's: element n of a line, a comb's low-pass store.
    float CombLine(int arg_nChannel, int arg_nComb, int32_t arg_n) const
    {
        return _asComb[arg_nChannel][arg_nComb].vfLine[static_cast<size_t>(arg_n)];
    }
    float CombStore(int arg_nChannel, int arg_nComb) const { return _asComb[arg_nChannel][arg_nComb].fStore; }
    float AllPassLine(int arg_nChannel, int arg_nAllPass, int32_t arg_n) const
    {
        return _asAllPass[arg_nChannel][arg_nAllPass].vfLine[static_cast<size_t>(arg_n)];
    }

private:
    struct COMB
    {
        std::vector<float> vfLine;
        size_t nAt = 0;
        float fStore = 0.0f;
    };
    struct ALLPASS
    {
        std::vector<float> vfLine;
        size_t nAt = 0;
    };
    // Zero and denormals (exponent bits all 0) become 0.
    static float FlushTiny(float arg_f) { return (Bits(arg_f) & 0x7F800000u) == 0 ? 0.0f : arg_f; }

    float _fWet1;
    float _fWet2;
    float _fDry;
    float _fFeedback;
    float _fDamp1;
    float _fDamp2;
    COMB _asComb[2][8];
    ALLPASS _asAllPass[2][4];
};

bool IsFiniteFloat(float arg_f)
{
    return (Bits(arg_f) & 0x7F800000u) != 0x7F800000u;
}

}   // namespace

TEST(ReverbModel, StartValuesAndLines)
{
    auto pModel = std::make_unique<OZReverbModel>();
    EXPECT_EQ(pModel->GetWet(), 1.0f);
    EXPECT_EQ(pModel->GetWet1(), 1.0f);
    EXPECT_EQ(pModel->GetWet2(), 0.0f);
    EXPECT_EQ(pModel->GetRoomSize(), 0.5f * 0.28f + 0.7f);
    EXPECT_NEAR(pModel->GetRoomSize(), 0.84f, 1e-7);
    EXPECT_EQ(pModel->GetDamp(), 0.2f);
    EXPECT_EQ(pModel->GetDry(), 0.0f);
    EXPECT_EQ(pModel->GetWidth(), 1.0f);
    const int anCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int anAllPasses[4] = {556, 441, 341, 225};
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        for (int i = 0; i < 8; ++i)
        {
            const OZReverbModel::Comb& rComb = pModel->GetComb(nChannel, i);
            EXPECT_EQ(rComb.nLength, anCombs[i] + 23 * nChannel);
            EXPECT_EQ(rComb.nPosition, 0);
            EXPECT_EQ(rComb.fFeedback, pModel->GetRoomSize());
            EXPECT_EQ(rComb.fDamp1, 0.2f);
            EXPECT_EQ(rComb.fDamp2, 1.0f - 0.2f);
            EXPECT_EQ(rComb.fFilterStore, 0.0f);
        }
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(pModel->GetAllPass(nChannel, i).nLength, anAllPasses[i] + 23 * nChannel);
            EXPECT_EQ(pModel->GetAllPass(nChannel, i).fFeedback, 0.5f);
        }
    }
}

// The network is fed with the sum of both inputs: an impulse on either channel reaches the left
// output first after the shortest left comb and the right output after the shortest right comb,
// with the input gain 0.015, whatever the block size.
TEST(ReverbModel, FirstOutputOfAnImpulseOnEachChannel)
{
    for (int nChannel = 0; nChannel < 2; ++nChannel)
        for (int32_t nBlock : {64, 1000, 4096})
        {
            SCOPED_TRACE(testing::Message()
                         << "impulse on " << (nChannel == 0 ? "left" : "right") << ", blocks of " << nBlock);
            auto pModel = std::make_unique<OZReverbModel>();
            std::vector<float> vInL(4096, 0.0f);
            std::vector<float> vInR(4096, 0.0f);
            (nChannel == 0 ? vInL : vInR)[0] = 1.0f;
            std::vector<float> vOutL;
            std::vector<float> vOutR;
            RunBlocks(*pModel, vInL, vInR, vOutL, vOutR, nBlock);
            EXPECT_EQ(FirstNonZero(vOutL), 1116);
            EXPECT_EQ(FirstNonZero(vOutR), 1139);
            EXPECT_EQ(vOutL[1116], 0.015f);
            EXPECT_EQ(vOutR[1139], 0.015f);
            // Width 1: the left reverberation does not reach the right output.
            EXPECT_EQ(vOutR[1116], 0.0f);
        }
}

// The output gains by width, and the dry path.
TEST(ReverbModel, OutputGains)
{
    const struct
    {
        float fWet;
        float fDry;
        float fWidth;
        float fWet1;
        float fWet2;
    } asCases[] = {{1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
                   {3.0f, 0.0f, 0.0f, 1.5f, 1.5f},
                   {2.0f, 0.5f, 0.5f, 1.5f, 0.5f},
                   {0.0f, 0.0f, 1.0f, 0.0f, 0.0f}};
    const std::vector<float> vInL = Noise(3000, 5);
    const std::vector<float> vInR = Noise(3000, 6);
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(testing::Message() << "wet " << rCase.fWet << ", dry " << rCase.fDry << ", width "
                                        << rCase.fWidth);
        auto pModel = std::make_unique<OZReverbModel>();
        pModel->SetWet(rCase.fWet);
        pModel->SetDry(rCase.fDry);
        pModel->SetWidth(rCase.fWidth);
        pModel->Update();
        EXPECT_EQ(pModel->GetWet1(), rCase.fWet1);
        EXPECT_EQ(pModel->GetWet2(), rCase.fWet2);
        std::vector<float> vOutL;
        std::vector<float> vOutR;
        RunBlocks(*pModel, vInL, vInR, vOutL, vOutR, 512);
        // Before the first comb answers only the dry signal sounds.
        for (int i = 0; i < 1116; ++i)
        {
            ASSERT_EQ(vOutL[i], vInL[i] * rCase.fDry) << i;
            ASSERT_EQ(vOutR[i], vInR[i] * rCase.fDry) << i;
        }
        if (rCase.fWet == 0.0f && rCase.fDry == 0.0f)
        {
            EXPECT_EQ(FirstNonZero(vOutL) + FirstNonZero(vOutR), -2);
        }
        if (rCase.fWidth == 0.0f)
        {
            EXPECT_EQ(vOutL, vOutR);   // a mono reverb
        }
    }
}

// Three seconds of a signal and its tail against the plain rendering, sample by sample, at the
// device's defaults and at settings where every gain, the damping and the cross-feed differ: a
// swapped damping coefficient, an all-pass of the wrong sign or gain, or a comb fed back from the
// wrong store all show.
TEST(ReverbModel, SecondsOfOutputFollowTheFormulas)
{
    const struct
    {
        const char* pszName;
        float fWet, fDry, fRoomSize, fDamp, fWidth;
    } asCases[] = {
        {"defaults", 1.0f, 0.0f, 0.5f * 0.28f + 0.7f, 0.5f * 0.4f, 1.0f},
        {"wet 1.5, dry 0.5, room 0.952, damp 0.3, width 0.6", 1.5f, 0.5f, 0.28f * 0.9f + 0.7f, 0.4f * 0.75f, 0.6f},
        {"darkest and widest", 0.5f, 0.0f, 0.98f, 0.4f, 0.0f},
    };
    const int32_t nFrames = 3 * 44100;
    // Half a second of noise on both sides, an impulse on the left, then the tail.
    std::vector<float> vInL = Noise(nFrames, 21);
    std::vector<float> vInR = Noise(nFrames, 22);
    for (int32_t i = 22050; i < nFrames; ++i)
        vInL[i] = vInR[i] = 0.0f;
    vInL[30000] = 1.0f;
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        auto pModel = std::make_unique<OZReverbModel>();
        pModel->SetWet(rCase.fWet);
        pModel->SetDry(rCase.fDry);
        pModel->SetRoomSize(rCase.fRoomSize);
        pModel->SetDamp(rCase.fDamp);
        pModel->SetWidth(rCase.fWidth);
        pModel->Update();
        std::vector<float> vOutL;
        std::vector<float> vOutR;
        RunBlocks(*pModel, vInL, vInR, vOutL, vOutR, 1000);

        ReferenceReverb reference(rCase.fWet, rCase.fDry, rCase.fRoomSize, rCase.fDamp, rCase.fWidth);
        double fEnergy = 0.0;
        int32_t nDifferent = 0;
        int32_t nFirstDifferent = -1;
        for (int32_t i = 0; i < nFrames; ++i)
        {
            float fL = 0.0f;
            float fR = 0.0f;
            reference.Frame(vInL[i], vInR[i], fL, fR);
            fEnergy += static_cast<double>(fL) * fL + static_cast<double>(fR) * fR;
            const float fTolerance = 1e-6f + 1e-5f * (std::fabs(fL) + std::fabs(fR));
            if (std::fabs(vOutL[i] - fL) > fTolerance || std::fabs(vOutR[i] - fR) > fTolerance)
            {
                if (nFirstDifferent < 0)
                    nFirstDifferent = i;
                ++nDifferent;
            }
        }
        EXPECT_EQ(nDifferent, 0) << "first at frame " << nFirstDifferent;
        EXPECT_GT(fEnergy, 1.0);   // the comparison saw a signal, not silence
        // The tail sounds to the end of the three seconds.
        EXPECT_NE(vOutL[nFrames - 1], 0.0f);

        // The memory too: an all-pass whose output has the wrong sign sounds the same through an
        // even number of them, but its line does not hold what the formulas put there.
        const auto Near = [](float arg_fA, float arg_fB) {
            return std::fabs(arg_fA - arg_fB) <= 1e-9f + 1e-5f * std::fabs(arg_fB);
        };
        int32_t nMemory = 0;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < OZReverbModel::kCombs; ++i)
            {
                const OZReverbModel::Comb& rComb = pModel->GetComb(c, i);
                nMemory += !Near(rComb.fFilterStore, reference.CombStore(c, i));
                for (int32_t n = 0; n < rComb.nLength; ++n)
                    nMemory += !Near(rComb.pfLine[n], reference.CombLine(c, i, n));
            }
            for (int i = 0; i < OZReverbModel::kAllPasses; ++i)
            {
                const OZReverbModel::AllPass& rAllPass = pModel->GetAllPass(c, i);
                for (int32_t n = 0; n < rAllPass.nLength; ++n)
                    nMemory += !Near(rAllPass.pfLine[n], reference.AllPassLine(c, i, n));
            }
        }
        EXPECT_EQ(nMemory, 0);
    }
}

// A sample that is no number (NaN, an infinity) counts as silence and does not reach the network's
// memory: the output goes on exactly as for a 0 there. A network that overflows on huge finite
// input starts again from silence. Either way every output stays a number.
TEST(ReverbModel, RecoversFromValuesThatAreNoNumbers)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* pszName;
        float fL, fR;
    } asSamples[] = {
        {"NaN on the left", fNaN, 0.25f},
        {"infinity on the right", 0.25f, fInf},
        {"minus infinity on both", -fInf, -fInf},
        {"NaN on both", fNaN, fNaN},
        {"a sum beyond the largest float", 3e38f, 3e38f},
    };
    const int32_t nFrames = 3 * 44100;
    const std::vector<float> vInL = Noise(nFrames, 31);
    const std::vector<float> vInR = Noise(nFrames, 32);
    for (const auto& rCase : asSamples)
    {
        SCOPED_TRACE(rCase.pszName);
        auto pModel = std::make_unique<OZReverbModel>();
        pModel->SetDry(0.5f);
        std::vector<float> vBadL = vInL;
        std::vector<float> vBadR = vInR;
        vBadL[5000] = rCase.fL;
        vBadR[5000] = rCase.fR;
        std::vector<float> vOutL;
        std::vector<float> vOutR;
        RunBlocks(*pModel, vBadL, vBadR, vOutL, vOutR, 512);

        auto pSilenced = std::make_unique<OZReverbModel>();
        pSilenced->SetDry(0.5f);
        std::vector<float> vZeroL = vInL;
        std::vector<float> vZeroR = vInR;
        // What the network is fed there: the numbers among the two, nothing when their sum is none.
        const bool bSum = !IsFiniteFloat(rCase.fL) || !IsFiniteFloat(rCase.fR) || IsFiniteFloat(rCase.fL + rCase.fR);
        vZeroL[5000] = IsFiniteFloat(rCase.fL) && bSum ? rCase.fL : 0.0f;
        vZeroR[5000] = IsFiniteFloat(rCase.fR) && bSum ? rCase.fR : 0.0f;
        std::vector<float> vExpectedL;
        std::vector<float> vExpectedR;
        RunBlocks(*pSilenced, vZeroL, vZeroR, vExpectedL, vExpectedR, 512);
        int32_t nNoNumbers = 0;
        for (int32_t i = 0; i < nFrames; ++i)
            nNoNumbers += !IsFiniteFloat(vOutL[i]) + !IsFiniteFloat(vOutR[i]);
        EXPECT_EQ(nNoNumbers, 0);
        // After the bad frame the reverberation is exactly the silenced one's.
        for (int32_t i = 5001; i < nFrames; ++i)
        {
            ASSERT_EQ(Bits(vOutL[i]), Bits(vExpectedL[i])) << i;
            ASSERT_EQ(Bits(vOutR[i]), Bits(vExpectedR[i])) << i;
        }
    }

    // Huge but finite input for a second, then a second of silence: the network overflows, is
    // cleared, and its output stays a number throughout; afterwards its memory holds numbers only.
    auto pModel = std::make_unique<OZReverbModel>();
    std::vector<float> vHuge(2 * 44100, 0.0f);
    std::fill(vHuge.begin(), vHuge.begin() + 44100, 1.7e38f);
    std::vector<float> vOutL;
    std::vector<float> vOutR;
    RunBlocks(*pModel, vHuge, vHuge, vOutL, vOutR, 4410);
    int32_t nNoNumbers = 0;
    int32_t nZeros = 0;
    for (int32_t i = 0; i < 2 * 44100; ++i)
    {
        nNoNumbers += !IsFiniteFloat(vOutL[i]) + !IsFiniteFloat(vOutR[i]);
        nZeros += i > 1139 && i < 44100 && vOutL[i] == 0.0f;
    }
    EXPECT_EQ(nNoNumbers, 0);
    EXPECT_GT(nZeros, 0);   // it was cleared at least once
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        for (int i = 0; i < OZReverbModel::kCombs; ++i)
        {
            const OZReverbModel::Comb& rComb = pModel->GetComb(nChannel, i);
            EXPECT_TRUE(IsFiniteFloat(rComb.fFilterStore));
            for (int32_t n = 0; n < rComb.nLength; ++n)
                ASSERT_TRUE(IsFiniteFloat(rComb.pfLine[n])) << nChannel << "/" << i << "/" << n;
        }
        for (int i = 0; i < OZReverbModel::kAllPasses; ++i)
        {
            const OZReverbModel::AllPass& rAllPass = pModel->GetAllPass(nChannel, i);
            for (int32_t n = 0; n < rAllPass.nLength; ++n)
                ASSERT_TRUE(IsFiniteFloat(rAllPass.pfLine[n])) << nChannel << "/" << i << "/" << n;
        }
    }
}

// Mute leaves nothing that sounds: silence in gives exact silence out at once.
TEST(ReverbModel, ExactSilenceAfterMute)
{
    auto pModel = std::make_unique<OZReverbModel>();
    std::vector<float> vInL = Noise(20000, 11);
    std::vector<float> vInR = Noise(20000, 12);
    std::vector<float> vOutL;
    std::vector<float> vOutR;
    RunBlocks(*pModel, vInL, vInR, vOutL, vOutR, 512);
    pModel->Mute();
    std::fill(vInL.begin(), vInL.end(), 0.0f);
    std::fill(vInR.begin(), vInR.end(), 0.0f);
    RunBlocks(*pModel, vInL, vInR, vOutL, vOutR, 512);
    EXPECT_EQ(FirstNonZero(vOutL), -1);
    EXPECT_EQ(FirstNonZero(vOutR), -1);

    // No output before a count of 1.
    float fOut = 7.0f;
    const float fIn = 1.0f;
    pModel->ProcessReplace(&fIn, &fIn, &fOut, &fOut, 0);
    pModel->ProcessReplace(&fIn, &fIn, &fOut, &fOut, -5);
    EXPECT_EQ(fOut, 7.0f);
}

// The tail of an impulse decays to exact zeros (without the flushes it would linger in denormal
// arithmetic) and no filter store is ever left denormal; the processor is not told to flush
// denormals here. Sums of flushed values near the smallest normal can still cancel to a denormal
// output now and then; they end with the tail.
TEST(ReverbModel, TailEndsInZerosWithoutDenormalMemory)
{
    auto pModel = std::make_unique<OZReverbModel>();
    const int32_t nBlock = 4410;
    std::vector<float> vInL(nBlock, 0.0f);
    std::vector<float> vInR(nBlock, 0.0f);
    std::vector<float> vOutL(nBlock);
    std::vector<float> vOutR(nBlock);
    vInL[0] = 1.0f;
    int nDenormalStores = 0;
    bool bSilent = false;
    int nBlocks = 0;
    for (; nBlocks < 600 && !bSilent; ++nBlocks)   // at most 60 s
    {
        pModel->ProcessReplace(vInL.data(), vInR.data(), vOutL.data(), vOutR.data(), nBlock);
        vInL[0] = 0.0f;
        bSilent = true;
        for (int32_t i = 0; i < nBlock; ++i)
            bSilent = bSilent && vOutL[i] == 0.0f && vOutR[i] == 0.0f;
        for (int nChannel = 0; nChannel < 2; ++nChannel)
            for (int i = 0; i < OZReverbModel::kCombs; ++i)
                nDenormalStores += IsDenormal(pModel->GetComb(nChannel, i).fFilterStore);
    }
    EXPECT_TRUE(bSilent);
    // About 760 dB of decay at some 46 dB per second.
    EXPECT_GT(nBlocks, 100);
    EXPECT_EQ(nDenormalStores, 0);
    // Silence stays silence.
    pModel->ProcessReplace(vInL.data(), vInR.data(), vOutL.data(), vOutR.data(), nBlock);
    for (int32_t i = 0; i < nBlock; ++i)
        ASSERT_EQ(Bits(vOutL[i]) | Bits(vOutR[i]), 0u) << i;
}

TEST(ReverbModel, NoAllocation)
{
    auto pModel = std::make_unique<OZReverbModel>();
    std::vector<float> vIn(16384, 0.25f);
    std::vector<float> vOutL(16384);
    std::vector<float> vOutR(16384);
    EXPECT_NO_ALLOCATION(pModel->ProcessReplace(vIn.data(), vIn.data(), vOutL.data(), vOutR.data(), 16384));
    EXPECT_NO_ALLOCATION(pModel->Update());
    EXPECT_NO_ALLOCATION(pModel->Mute());
}
