// The reverb network: its start values and line lengths, the first output of an impulse on either
// channel, the output gains, silence after Mute, the decaying tail without denormals, and no
// allocation.
#include "devices/OZReverbModel.h"

#include "OZDspTestSignals.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
