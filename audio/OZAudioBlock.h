#pragma once
// One channel's block of 32-bit float samples, and the operations that size whole vectors of them.
// Every path that moves samples (driver layers, the audio callback, plug-ins, audio files, devices)
// exchanges a vector of blocks, one per channel.
//
// Threads: blocks carry no lock. Vectors are sized on the UI thread while the owner keeps the audio
// thread out (the driver layer's Lock, or the order of its events); the audio thread only reads and
// writes samples, from Samples() for Frames() frames.
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstddef>
#include <cstdint>

namespace WINAL {

class IAudioBlock : public virtual IInterface
{
};

class OZAudioBlock : public IAudioBlock, public virtual OZInterface
{
public:
    /** A block of arg_nFrames zeroed samples (no buffer for 0 frames). Blocks are held by value in
        vectors and never through counted pointers: the count stays 1. */
    explicit OZAudioBlock(uint32_t arg_nFrames = 0, uint32_t arg_nSampleRate = 0);
    ~OZAudioBlock() override;

    // Movable, not copyable: two live blocks never share a buffer.
    OZAudioBlock(OZAudioBlock&& arg_rOther) noexcept;
    OZAudioBlock& operator=(OZAudioBlock&& arg_rOther) noexcept;
    OZAudioBlock(const OZAudioBlock&) = delete;
    OZAudioBlock& operator=(const OZAudioBlock&) = delete;

    /** Makes the block arg_nFrames long. Nothing happens when the end already equals arg_nFrames (the
        samples stay); otherwise the buffer is replaced by a new zeroed one and the start becomes 0.
        When the allocation fails the block keeps its new end and has no buffer. UI thread. */
    void Resize(uint32_t arg_nFrames);

    /** What a block gives up while it works on memory it does not own. */
    struct OWNED
    {
        float* pfBuffer;
        uint32_t nStart;
        uint32_t nEnd;
    };
    /** Audio thread: the block reads and writes arg_nFrames samples at arg_pfSamples (a host's buffer,
        16-byte aligned, outliving the loan) until Restore, so that a path whose layout agrees moves no
        samples. Nothing is allocated, freed or copied; the block must get its own buffer back through
        Restore before it is resized, moved or destroyed. */
    OWNED Borrow(float* arg_pfSamples, uint32_t arg_nFrames) noexcept;
    /** Audio thread: ends a loan; the block has its own buffer, samples and frames again. */
    void Restore(const OWNED& arg_rOwned) noexcept;

    uint32_t Start() const { return _nStart; }
    uint32_t End() const { return _nEnd; }
    /** The number of valid frames (end minus start). */
    uint32_t Frames() const { return _nEnd - _nStart; }
    uint32_t SampleRate() const { return _nSampleRate; }
    /** The whole buffer (16-byte aligned), null for an empty block or after a failed allocation. */
    float* Buffer() const { return _pfBuffer; }
    /** The first valid sample (buffer + start), null when the block has no buffer. */
    float* Samples() const { return _pfBuffer ? _pfBuffer + _nStart : nullptr; }

    /** The allocation behind every block buffer: (bytes, alignment) -> memory or null, and its
        release. Null functions restore the default (_aligned_malloc/_aligned_free). Tests replace it
        to see how blocks behave when memory runs out. */
    using PFNALLOCATE = void* (*)(size_t, size_t);
    using PFNFREE = void (*)(void*);
    static void AllocatorSet(PFNALLOCATE arg_pfnAllocate, PFNFREE arg_pfnFree);

    // Block operations of the device and mixer code. Audio thread: they allocate nothing, take no
    // lock and make a single pass. Each takes the four-wide path when the start-up CPU feature mask
    // has SSE, else a plain loop; both give the same result and touch only the first n samples.

    /** The largest magnitude among the first arg_nFrames samples of the buffer; 0 without a buffer. */
    float Peak(uint32_t arg_nFrames) const;
    /** Multiplies the first arg_nFrames samples of the buffer by arg_fGain; a gain of exactly 1.0
        touches nothing. */
    OZAudioBlock& Scale(float arg_fGain, uint32_t arg_nFrames);
    /** dst[i] += arg_fGain * src[i] for arg_nFrames samples from each block's start frame; a gain of
        exactly 0.0, or a block without a buffer, touches nothing. */
    OZAudioBlock& MixAdd(const OZAudioBlock& arg_rSource, uint32_t arg_nFrames, float arg_fGain);

    // The two paths of each operation on plain sample pointers (any alignment).
    static float _PeakPlain(const float* arg_pfSamples, uint32_t arg_nFrames);
    static float _PeakFour(const float* arg_pfSamples, uint32_t arg_nFrames);
    static void _ScalePlain(float* arg_pfSamples, uint32_t arg_nFrames, float arg_fGain);
    static void _ScaleFour(float* arg_pfSamples, uint32_t arg_nFrames, float arg_fGain);
    static void _MixAddPlain(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nFrames, float arg_fGain);
    static void _MixAddFour(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nFrames, float arg_fGain);

private:
    void _Free();

    uint32_t _nStart = 0;
    uint32_t _nEnd = 0;
    uint32_t _nSampleRate = 0;
    float* _pfBuffer = nullptr;
};

using OZAudioBlocks = OZVector<OZAudioBlock>;

/** Sizes a vector to arg_nChannels blocks of arg_nFrames frames. When the vector already holds that
    many blocks and the first block's frame count is arg_nFrames, nothing happens and every sample is
    kept; otherwise every block is rebuilt: all buffers are new and zeroed, sample rates are 0. */
void OZAudioBlocksResize(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nChannels, uint32_t arg_nFrames);

/** Destroys every block and leaves the vector empty, its storage kept. */
void OZAudioBlocksClear(OZAudioBlocks& arg_rvBlocks);

/** Destroys surplus blocks from the back, or appends empty blocks (0 frames, rate 0), until the
    vector holds arg_nCount blocks. */
void OZAudioBlocksSetCount(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nCount);

}   // namespace WINAL

/** Direct convolution added into an output array: output[i + j] += input[i] * kernel[j] for i below
    arg_nInput and j below arg_nTaps, in rising i, then rising j. The output holds at least
    arg_nInput + arg_nTaps - 1 floats (what the sums add to: zeros, or the tail of the previous block)
    and overlaps neither input nor kernel. Audio thread: allocates nothing, n times m multiply-adds. */
void ConvolveAccumulate(const float* arg_pfInput, uint32_t arg_nInput, const float* arg_pfKernel, uint32_t arg_nTaps,
                        float* arg_pfOutput);
