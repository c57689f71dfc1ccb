// A VST 2 plug-in whose channel counts change: set when it resumes, or while it plays and told from
// inside its process call. Every block gives it as many channels as it claims, outputs it does not
// have are silence, and the description record follows on the UI thread's idle tick.
#include "Vst2TestSupport.h"
#include "support/OZAllocationCounter.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Vst2Test;

::testing::AssertionResult AllEqual(const WINAL::OZAudioBlock& arg_rBlock, uint32_t arg_nFrames, float arg_fValue)
{
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        if (arg_rBlock.Samples()[i] != arg_fValue)
            return ::testing::AssertionFailure()
                   << "frame " << i << " is " << arg_rBlock.Samples()[i] << ", not " << arg_fValue;
    return ::testing::AssertionSuccess();
}

void Fill(WINAL::OZAudioBlock& arg_rBlock, float arg_fValue)
{
    std::fill(arg_rBlock.Samples(), arg_rBlock.Samples() + arg_rBlock.Frames(), arg_fValue);
}

const wchar_t kNotImplemented[] = L"Not Implemented: VST2: _AudioMasterIOChanged()";

TEST(Vst2Shape, OutputsSetOnResumeAreCountedAndGiven)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-shape-resume");
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    module.pfnOption(kTestVst2OptionOutputsOnResume, 4);
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    // The counts are those after the resume, not those after effOpen.
    EXPECT_EQ(host->PathGet().nInputs, 2u);
    EXPECT_EQ(host->PathGet().nOutputs, 4u);

    // A caller with a block per output: each gets what the plug-in writes on it.
    BLOCKS four(4, 64, 0.25f);
    host->Process(four.vIn, four.vOut, Time(64));
    EXPECT_TRUE(AllEqual(four.vOut[0], 64, 0.25f));
    EXPECT_TRUE(AllEqual(four.vOut[1], 64, 0.25f));
    EXPECT_TRUE(AllEqual(four.vOut[2], 64, 2 * kTestVst2ExtraOutputStep));
    EXPECT_TRUE(AllEqual(four.vOut[3], 64, 3 * kTestVst2ExtraOutputStep));

    // A caller that has fewer blocks (one that has not followed yet): the plug-in still gets four
    // outputs to write, the caller its two, and nothing is written past them.
    BLOCKS two(2, 64, 0.25f);
    host->Process(two.vIn, two.vOut, Time(64));
    EXPECT_EQ(module.Log().nProcessCalls, 2u);
    EXPECT_TRUE(AllEqual(two.vOut[0], 64, 0.25f));
    EXPECT_TRUE(AllEqual(two.vOut[1], 64, 0.25f));
    EXPECT_EQ(log.CountText(kNotImplemented), 0u);
}

TEST(Vst2Shape, CountsChangedWhilePlayingAreFollowedAndUnwrittenOutputsAreSilent)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-shape-playing");
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    BLOCKS blocks(3, 512, 0.25f);
    host->Process(blocks.vIn, blocks.vOut, Time(512));
    EXPECT_TRUE(AllEqual(blocks.vOut[1], 512, 0.25f));

    {
        // From 2 outputs to 1, told from inside the process call: nothing is allocated or applied
        // there, and from the next block on the output it no longer writes is silent, however often
        // it ran before.
        OZTest::OZAllocationCounter counter;
        module.pfnOption(kTestVst2OptionOutputsInProcess, 1);
        host->Process(blocks.vIn, blocks.vOut, Time(512));
        for (int nBlock = 0; nBlock < 3; ++nBlock)
        {
            Fill(blocks.vOut[1], 0.9f);   // what an earlier block left
            host->Process(blocks.vIn, blocks.vOut, Time(512));
            EXPECT_TRUE(AllEqual(blocks.vOut[0], 512, 0.25f));
            EXPECT_TRUE(AllEqual(blocks.vOut[1], 512, 0.0f));
        }
        counter.Disarm();
        EXPECT_EQ(counter.Total(), 0u) << counter.Describe();
    }
    // The record follows on the UI thread's idle tick.
    EXPECT_EQ(host->PathGet().nOutputs, 2u);
    host->OnTimer(20, 0);
    EXPECT_EQ(host->PathGet().nOutputs, 1u);

    // Up to 3 while playing: a caller with fewer blocks survives the block that follows, and one
    // with a block for it gets the third output.
    module.pfnOption(kTestVst2OptionOutputsInProcess, 3);
    host->Process(blocks.vIn, blocks.vOut, Time(512));
    BLOCKS one(1, 512, 0.25f);
    host->Process(one.vIn, one.vOut, Time(512));
    EXPECT_TRUE(AllEqual(one.vOut[0], 512, 0.25f));
    host->Process(blocks.vIn, blocks.vOut, Time(512));
    EXPECT_TRUE(AllEqual(blocks.vOut[2], 512, 2 * kTestVst2ExtraOutputStep));
    host->OnTimer(20, 0);
    EXPECT_EQ(host->PathGet().nOutputs, 3u);
    EXPECT_EQ(log.CountText(kNotImplemented), 0u);

    // More channels than any host gives, while playing: the plug-in is not called, and is silent.
    const uint32_t nCalls = module.Log().nProcessCalls;
    module.pfnOption(kTestVst2OptionOutputsInProcess, 1000);
    host->Process(blocks.vIn, blocks.vOut, Time(512));
    Fill(blocks.vOut[0], 0.9f);
    host->Process(blocks.vIn, blocks.vOut, Time(512));
    EXPECT_EQ(module.Log().nProcessCalls, nCalls + 1);
    EXPECT_TRUE(AllEqual(blocks.vOut[0], 512, 0.0f));
    // The device is given nothing to follow, and the log says why.
    host->OnTimer(20, 0);
    EXPECT_EQ(host->PathGet().nOutputs, 0u);
    EXPECT_EQ(log.CountText(L"2 inputs and 1000 outputs, more than 256"), 1u);
}

TEST(Vst2Shape, EveryChannelPointerAPluginMayReadIsTheHostsForTheWholeCall)
{
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    {
        // A plug-in that claims more at the start of its call than the host read for the block (its
        // own thread raised the counts meanwhile) finds a pointer in every entry it reads: the host's
        // spares, silence in and nowhere out. Inputs too when the block began with none.
        struct CASE
        {
            const char* pszName;
            intptr_t nBefore;   // the counts the host reads for the block
            intptr_t nInCall;   // those the plug-in claims in its call
        };
        const CASE asCases[] = {
            {"2/2 to 8/8", TestVst2Counts(2, 2), TestVst2Counts(8, 8)},
            {"no inputs to 3/2", TestVst2Counts(0, 2), TestVst2Counts(3, 2)},
            {"1/1 to 256/256", TestVst2Counts(1, 1), TestVst2Counts(256, 256)},
        };
        for (const CASE& rCase : asCases)
        {
            SCOPED_TRACE(rCase.pszName);
            module.pfnReset();
            OZHost host(PluginPath(L"Gain"));
            ASSERT_TRUE(host.IsValid());
            module.pfnOption(kTestVst2OptionCountsNow, rCase.nBefore);
            BLOCKS blocks(2, 64, 0.25f);
            module.pfnOption(kTestVst2OptionCountsAtProcessStart, rCase.nInCall);
            host->Process(blocks.vIn, blocks.vOut, Time(64));
            EXPECT_EQ(module.Log().nProcessCalls, 1u);
            EXPECT_EQ(module.Log().nNullChannels, 0u);
            EXPECT_EQ(module.Log().fExtraInputSum, 0.0f);
        }
    }

    // A block an earlier call was given is never handed again: the caller may have freed it when it
    // followed a smaller count.
    module.pfnReset();
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    module.pfnOption(kTestVst2OptionCountsNow, TestVst2Counts(4, 4));
    BLOCKS four(4, 64, 0.25f);
    host->Process(four.vIn, four.vOut, Time(64));
    EXPECT_TRUE(AllEqual(four.vOut[3], 64, 3 * kTestVst2ExtraOutputStep));
    module.pfnOption(kTestVst2OptionCountsNow, TestVst2Counts(2, 2));
    BLOCKS two(2, 64, 0.25f);
    host->Process(two.vIn, two.vOut, Time(64));
    // The four blocks stand for freed memory now: whatever reads or writes them is caught.
    for (uint32_t i = 2; i < 4; ++i)
    {
        Fill(four.vIn[i], 0.9f);
        Fill(four.vOut[i], 0.9f);
    }
    const float fReadBefore = module.Log().fExtraInputSum;   // what the first block's inputs 3 and 4 held
    module.pfnOption(kTestVst2OptionCountsAtProcessStart, TestVst2Counts(4, 4));
    host->Process(two.vIn, two.vOut, Time(64));
    EXPECT_EQ(module.Log().fExtraInputSum, fReadBefore);
    for (uint32_t i = 2; i < 4; ++i)
        EXPECT_TRUE(AllEqual(four.vOut[i], 64, 0.9f)) << i;
    EXPECT_TRUE(AllEqual(two.vOut[0], 64, 0.25f));
    EXPECT_TRUE(AllEqual(two.vOut[1], 64, 0.25f));
    EXPECT_EQ(module.Log().nNullChannels, 0u);
}

TEST(Vst2Shape, NoOutputsAndTooManyAreLoggedOnceEachTimeThePluginFallsSilent)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-shape-silent");
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    const wchar_t kNone[] = L"Plugin has no outputs, silent until it has some";
    const wchar_t kTooMany[] = L"2 inputs and 300 outputs, more than 256";
    // Each count told several times, idle ticks between: one line each time the plug-in falls silent.
    const int32_t anOutputs[] = {0, 0, 2, 0, 300, 300, 0, 2};
    for (int32_t nOutputs : anOutputs)
    {
        module.pfnOption(kTestVst2OptionCountsNow, TestVst2Counts(2, nOutputs));
        host->OnTimer(20, 0);
        host->OnTimer(20, 0);
    }
    EXPECT_EQ(log.CountText(kNone), 3u);
    EXPECT_EQ(log.CountText(kTooMany), 1u);
    EXPECT_EQ(host->PathGet().nOutputs, 2u);
}

}   // namespace
