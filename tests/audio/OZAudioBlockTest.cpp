/*
 * Checks the sample blocks that carry one channel each, and the functions that size a vector of
 * them. The rule throughout is that samples survive only a resize to the same shape; any other
 * size gives zeroed memory, and a length of zero gives no buffer. The last test swaps the
 * allocator shared by all blocks for a failing one, to show that a block can have a length and
 * still no memory.
 */
#include "audio/OZAudioBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

using WINAL::OZAudioBlock;
using WINAL::OZAudioBlocks;

namespace {

// Blocks without frames are skipped by the inner loop. A block that has frames but no buffer must
// not be passed, as its samples are written without a check.
void Fill(OZAudioBlocks& arg_rvBlocks, float arg_fValue)
{
    for (OZAudioBlock& rBlock : arg_rvBlocks)
        for (uint32_t i = 0; i < rBlock.Frames(); ++i)
            rBlock.Samples()[i] = arg_fValue;
}

// Also true for a block without frames, so callers check the length separately. Exact comparison
// is fine because the values are stored and read back without arithmetic.
bool AllEqual(const OZAudioBlock& arg_rBlock, float arg_fValue)
{
    for (uint32_t i = 0; i < arg_rBlock.Frames(); ++i)
        if (arg_rBlock.Samples()[i] != arg_fValue)
            return false;
    return true;
}

TEST(AudioBlock, NewBlockIsZeroedAlignedAndCarriesItsRate)
{
    OZAudioBlock block(1000, 48000);
    EXPECT_EQ(block.Start(), 0u);
    EXPECT_EQ(block.End(), 1000u);
    EXPECT_EQ(block.Frames(), 1000u);
    EXPECT_EQ(block.SampleRate(), 48000u);
    ASSERT_NE(block.Buffer(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Buffer()) % 16, 0u);
    EXPECT_TRUE(AllEqual(block, 0.0f));

    OZAudioBlock empty;
    EXPECT_EQ(empty.Buffer(), nullptr);
    EXPECT_EQ(empty.Samples(), nullptr);
    EXPECT_EQ(empty.Frames(), 0u);
}

// Keeping the samples depends on the length alone: the same 256 frames keep the buffer and its
// contents, while 512 frames start from silence without carrying the old samples over.
TEST(AudioBlock, ResizeToTheSameEndKeepsSamplesOtherwiseZeroes)
{
    OZAudioBlock block(256, 44100);
    block.Samples()[0] = 0.5f;
    block.Samples()[255] = -0.25f;
    float* pfOld = block.Buffer();

    block.Resize(256);
    EXPECT_EQ(block.Buffer(), pfOld);
    EXPECT_EQ(block.Samples()[0], 0.5f);
    EXPECT_EQ(block.Samples()[255], -0.25f);

    block.Resize(512);
    EXPECT_EQ(block.Frames(), 512u);
    // Covers index 0 and 255 as well, where 0.5 and -0.25 stood before.
    EXPECT_TRUE(AllEqual(block, 0.0f));
    EXPECT_EQ(block.SampleRate(), 44100u);   // sizing never changes the rate

    block.Resize(0);
    EXPECT_EQ(block.Buffer(), nullptr);
    EXPECT_EQ(block.Frames(), 0u);
}

struct VectorResizeCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* pszName;
    uint32_t nChannels;
    uint32_t nFrames;
    bool bKept;   // the samples (and buffers) survive
};

class AudioBlocksResize : public ::testing::TestWithParam<VectorResizeCase>
{
};

TEST_P(AudioBlocksResize, KeepsSamplesOnlyWhenTheShapeIsUnchanged)
{
    const VectorResizeCase& c = GetParam();
    OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, 2, 16384);
    Fill(vBlocks, 0.75f);
    // Compared only when the shape is kept; otherwise the old buffer may be gone.
    const float* pfFirst = vBlocks[0].Buffer();

    WINAL::OZAudioBlocksResize(vBlocks, c.nChannels, c.nFrames);

    ASSERT_EQ(vBlocks.size(), c.nChannels);
    for (const OZAudioBlock& rBlock : vBlocks)
    {
        EXPECT_EQ(rBlock.Start(), 0u);
        EXPECT_EQ(rBlock.Frames(), c.nFrames);
        EXPECT_EQ(rBlock.SampleRate(), 0u);
        // Compares two truth values: the buffer is missing exactly when no frames were asked for.
        EXPECT_EQ(rBlock.Buffer() == nullptr, c.nFrames == 0);
        EXPECT_TRUE(AllEqual(rBlock, c.bKept ? 0.75f : 0.0f));
    }
    if (c.bKept)
    {
        EXPECT_EQ(vBlocks[0].Buffer(), pfFirst);
    }
}

// The channel count is part of the shape: going from two channels to one at the same 16384 frames
// zeroes even the block that stays.
INSTANTIATE_TEST_SUITE_P(Shapes, AudioBlocksResize,
                         ::testing::Values(VectorResizeCase{"SameShape", 2, 16384, true},
                                           VectorResizeCase{"FewerFrames", 2, 8192, false},
                                           VectorResizeCase{"MoreChannels", 3, 16384, false},
                                           VectorResizeCase{"FewerChannels", 1, 16384, false},
                                           VectorResizeCase{"NoFrames", 4, 0, false}),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

TEST(AudioBlocks, FromEmptyToThirtyTwoChannelsGivesDistinctZeroedAlignedBuffers)
{
    OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, 32, 16384);
    ASSERT_EQ(vBlocks.size(), 32u);
    // A set drops duplicates, so 32 entries at the end mean that no two blocks share a buffer.
    std::set<const float*> setBuffers;
    for (const OZAudioBlock& rBlock : vBlocks)
    {
        ASSERT_NE(rBlock.Buffer(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rBlock.Buffer()) % 16, 0u);
        EXPECT_EQ(rBlock.Frames(), 16384u);
        EXPECT_TRUE(AllEqual(rBlock, 0.0f));
        setBuffers.insert(rBlock.Buffer());
    }
    EXPECT_EQ(setBuffers.size(), 32u);
}

TEST(AudioBlocks, ClearAndSetCount)
{
    OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, 4, 64);
    // Clearing removes the blocks but keeps the vector's own storage, so up to four blocks can be
    // added again without it growing.
    const size_t nCapacity = vBlocks.capacity();
    WINAL::OZAudioBlocksClear(vBlocks);
    EXPECT_TRUE(vBlocks.empty());
    EXPECT_EQ(vBlocks.capacity(), nCapacity);

    WINAL::OZAudioBlocksResize(vBlocks, 2, 64);
    Fill(vBlocks, 1.0f);
    // Unlike a resize, a change of count leaves the existing blocks' samples alone and adds new
    // ones empty, to be sized later.
    WINAL::OZAudioBlocksSetCount(vBlocks, 3);
    ASSERT_EQ(vBlocks.size(), 3u);
    EXPECT_TRUE(AllEqual(vBlocks[0], 1.0f));   // existing blocks are untouched
    EXPECT_EQ(vBlocks[2].Frames(), 0u);
    EXPECT_EQ(vBlocks[2].Buffer(), nullptr);
    WINAL::OZAudioBlocksSetCount(vBlocks, 1);
    ASSERT_EQ(vBlocks.size(), 1u);
    EXPECT_TRUE(AllEqual(vBlocks[0], 1.0f));
}

void* FailingAllocate(size_t, size_t)
{
    return nullptr;
}

TEST(AudioBlock, FailedAllocationLeavesTheNewLengthWithoutBuffer)
{
    // Built while the normal allocator is in place, so it has a real buffer to lose in the failed
    // resize.
    OZAudioBlock block(64);
    OZAudioBlock::AllocatorSet(&FailingAllocate, nullptr);
    block.Resize(128);
    OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, 2, 32);
    // Taken back before the checks, because a failing ASSERT_EQ leaves the test at once and later
    // tests would inherit the failing allocator.
    OZAudioBlock::AllocatorSet(nullptr, nullptr);

    // The length is the one asked for even though there is no memory behind it, so code that
    // touches samples has to test the buffer and not the frame count.
    EXPECT_EQ(block.Frames(), 128u);
    EXPECT_EQ(block.Buffer(), nullptr);
    EXPECT_EQ(block.Samples(), nullptr);
    ASSERT_EQ(vBlocks.size(), 2u);
    EXPECT_EQ(vBlocks[1].Frames(), 32u);
    EXPECT_EQ(vBlocks[1].Buffer(), nullptr);
}

}   // namespace
