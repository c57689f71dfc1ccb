/*
 * Stores one channel's float samples per block and does the sample arithmetic on them, with
 * helpers that size whole vectors of blocks. Buffers are obtained in Resize and released in _Free
 * through a pair of process-wide function pointers, while moves and loans only pass pointers
 * around. Peak, Scale and MixAdd check the buffer, then pick an SSE or a plain loop by the CPU
 * feature mask at each call. None of them compares the frame count with the block's length, so the
 * caller must keep it within the buffer.
 */
#include "audio/OZAudioBlock.h"

#include "core/system/OZSystem.h"

#include <malloc.h>
#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace WINAL {

namespace {

// Sample loops elsewhere work four floats at a time.
constexpr size_t kBlockAlignment = 16;

void* DefaultAllocate(size_t arg_nBytes, size_t arg_nAlignment)
{
    return _aligned_malloc(arg_nBytes, arg_nAlignment);
}

void DefaultFree(void* arg_p)
{
    _aligned_free(arg_p);
}

// Atomic because blocks read the pointers without a lock. Both hold the defaults from the start,
// so a block can be built before AllocatorSet is ever called.
std::atomic<OZAudioBlock::PFNALLOCATE> g_pfnAllocate{&DefaultAllocate};
std::atomic<OZAudioBlock::PFNFREE> g_pfnFree{&DefaultFree};

}   // namespace

// The two pointers are stored one after the other, and a buffer is released by whichever function
// is set at that moment, not by the one paired with its allocation. Swap them only while no block
// owns a buffer, unless the new release function accepts the old memory.
void OZAudioBlock::AllocatorSet(PFNALLOCATE arg_pfnAllocate, PFNFREE arg_pfnFree)
{
    g_pfnAllocate = arg_pfnAllocate ? arg_pfnAllocate : &DefaultAllocate;
    g_pfnFree = arg_pfnFree ? arg_pfnFree : &DefaultFree;
}

OZAudioBlock::OZAudioBlock(uint32_t arg_nFrames, uint32_t arg_nSampleRate) : _nSampleRate(arg_nSampleRate)
{
    Resize(arg_nFrames);
}

OZAudioBlock::~OZAudioBlock()
{
    _Free();
    _nStart = 0;
}

// Takes over the buffer and leaves the source empty with 0 frames, so its destructor releases
// nothing. The source keeps its sample rate.
OZAudioBlock::OZAudioBlock(OZAudioBlock&& arg_rOther) noexcept
    : OZInterface(),
      _nStart(arg_rOther._nStart),
      _nEnd(arg_rOther._nEnd),
      _nSampleRate(arg_rOther._nSampleRate),
      _pfBuffer(arg_rOther._pfBuffer)
{
    arg_rOther._pfBuffer = nullptr;
    arg_rOther._nStart = 0;
    arg_rOther._nEnd = 0;
}

OZAudioBlock& OZAudioBlock::operator=(OZAudioBlock&& arg_rOther) noexcept
{
    // Without this test a self-move would release the very buffer it is about to take over.
    if (this == &arg_rOther)
        return *this;
    _Free();
    _nStart = arg_rOther._nStart;
    _nEnd = arg_rOther._nEnd;
    _nSampleRate = arg_rOther._nSampleRate;
    _pfBuffer = arg_rOther._pfBuffer;
    arg_rOther._pfBuffer = nullptr;
    arg_rOther._nStart = 0;
    arg_rOther._nEnd = 0;
    return *this;
}

// Clearing the pointer makes a second call harmless. Start and end stay as they were, so callers
// set them themselves.
void OZAudioBlock::_Free()
{
    if (_pfBuffer)
        g_pfnFree.load()(_pfBuffer);
    _pfBuffer = nullptr;
}

// The sample rate is not part of the record because a loan leaves it alone. Start becomes 0 so
// that Samples() is exactly the lent pointer, even if the block's own start was further in.
OZAudioBlock::OWNED OZAudioBlock::Borrow(float* arg_pfSamples, uint32_t arg_nFrames) noexcept
{
    const OWNED sOwned{_pfBuffer, _nStart, _nEnd};
    _pfBuffer = arg_pfSamples;
    _nStart = 0;
    _nEnd = arg_nFrames;
    return sOwned;
}

void OZAudioBlock::Restore(const OWNED& arg_rOwned) noexcept
{
    _pfBuffer = arg_rOwned.pfBuffer;
    _nStart = arg_rOwned.nStart;
    _nEnd = arg_rOwned.nEnd;
}

void OZAudioBlock::Resize(uint32_t arg_nFrames)
{
    // The test looks at the end alone: a block whose start moved keeps its buffer too.
    if (_nEnd == arg_nFrames)
        return;
    _Free();
    _nStart = 0;
    // Set before the allocation, so after a failed one Frames() still reports the requested length
    // while Samples() is null. Users must test the pointer, not the length.
    _nEnd = arg_nFrames;
    if (arg_nFrames == 0)
        return;
    const size_t nBytes = static_cast<size_t>(arg_nFrames) * sizeof(float);
    _pfBuffer = static_cast<float*>(g_pfnAllocate.load()(nBytes, kBlockAlignment));
    if (_pfBuffer)
        std::memset(_pfBuffer, 0, nBytes);
}

namespace {

bool HasFourWide()
{
    return (OZSystem::_sCpuFeatures & OZSystem::kSSE) != 0;
}

}   // namespace

float OZAudioBlock::_PeakPlain(const float* arg_pfSamples, uint32_t arg_nFrames)
{
    float fPeak = 0.0f;
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        const float f = std::fabs(arg_pfSamples[i]);
        if (f > fPeak)
            fPeak = f;
    }
    return fPeak;
}

float OZAudioBlock::_PeakFour(const float* arg_pfSamples, uint32_t arg_nFrames)
{
    // Clearing the sign bit gives the magnitude of four floats at once: -0.75 becomes 0.75. The
    // pattern is copied bit for bit, since a cast would convert its value.
    const uint32_t nAbsBits = 0x7FFFFFFF;   // everything but the sign
    float fAbsMask;
    std::memcpy(&fAbsMask, &nAbsBits, sizeof(fAbsMask));
    const __m128 vAbsMask = _mm_set1_ps(fAbsMask);
    __m128 vPeak = _mm_setzero_ps();
    const uint32_t nGroups = arg_nFrames / 4;
    for (uint32_t g = 0; g < nGroups; ++g)
    {
        // The sample is the first operand: a NaN sample then leaves the running maximum as it was,
        // as the plain loop's comparison does.
        const __m128 v = _mm_and_ps(_mm_loadu_ps(arg_pfSamples + 4 * g), vAbsMask);
        vPeak = _mm_max_ps(v, vPeak);
    }
    // Each lane holds the maximum of every fourth sample, so the four are reduced to one here.
    // With 10 frames, two groups cover samples 0 to 7 and the loop below adds 8 and 9.
    float afLanes[4];
    _mm_storeu_ps(afLanes, vPeak);
    float fPeak = 0.0f;
    for (float f : afLanes)
        if (f > fPeak)
            fPeak = f;
    for (uint32_t i = nGroups * 4; i < arg_nFrames; ++i)
    {
        const float f = std::fabs(arg_pfSamples[i]);
        if (f > fPeak)
            fPeak = f;
    }
    return fPeak;
}

void OZAudioBlock::_ScalePlain(float* arg_pfSamples, uint32_t arg_nFrames, float arg_fGain)
{
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        arg_pfSamples[i] *= arg_fGain;
}

void OZAudioBlock::_ScaleFour(float* arg_pfSamples, uint32_t arg_nFrames, float arg_fGain)
{
    // Whole groups of four, then the rest one by one: a buffer holding exactly n samples is never
    // written past its end.
    const __m128 vGain = _mm_set1_ps(arg_fGain);
    const uint32_t nGroups = arg_nFrames / 4;
    for (uint32_t g = 0; g < nGroups; ++g)
    {
        float* pf = arg_pfSamples + 4 * g;
        _mm_storeu_ps(pf, _mm_mul_ps(_mm_loadu_ps(pf), vGain));
    }
    for (uint32_t i = nGroups * 4; i < arg_nFrames; ++i)
        arg_pfSamples[i] *= arg_fGain;
}

void OZAudioBlock::_MixAddPlain(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nFrames, float arg_fGain)
{
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        arg_pfDest[i] += arg_fGain * arg_pfSource[i];
}

// The loads and stores are the unaligned kind because MixAdd passes Samples(): a start of 1 puts
// the pointer 4 bytes past a 16-byte boundary.
void OZAudioBlock::_MixAddFour(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nFrames, float arg_fGain)
{
    const __m128 vGain = _mm_set1_ps(arg_fGain);
    const uint32_t nGroups = arg_nFrames / 4;
    for (uint32_t g = 0; g < nGroups; ++g)
    {
        float* pfDest = arg_pfDest + 4 * g;
        const __m128 vSource = _mm_loadu_ps(arg_pfSource + 4 * g);
        _mm_storeu_ps(pfDest, _mm_add_ps(_mm_loadu_ps(pfDest), _mm_mul_ps(vGain, vSource)));
    }
    for (uint32_t i = nGroups * 4; i < arg_nFrames; ++i)
        arg_pfDest[i] += arg_fGain * arg_pfSource[i];
}

float OZAudioBlock::Peak(uint32_t arg_nFrames) const
{
    if (!_pfBuffer)
        return 0.0f;
    return HasFourWide() ? _PeakFour(_pfBuffer, arg_nFrames) : _PeakPlain(_pfBuffer, arg_nFrames);
}

OZAudioBlock& OZAudioBlock::Scale(float arg_fGain, uint32_t arg_nFrames)
{
    if (arg_fGain == 1.0f || !_pfBuffer)
        return *this;
    if (HasFourWide())
        _ScaleFour(_pfBuffer, arg_nFrames, arg_fGain);
    else
        _ScalePlain(_pfBuffer, arg_nFrames, arg_fGain);
    return *this;
}

OZAudioBlock& OZAudioBlock::MixAdd(const OZAudioBlock& arg_rSource, uint32_t arg_nFrames, float arg_fGain)
{
    // Leaving early also keeps NaN or infinite source samples out of the destination, which a
    // multiplication by 0 would turn into NaN.
    if (arg_fGain == 0.0f)
        return *this;
    float* pfDest = Samples();
    const float* pfSource = arg_rSource.Samples();
    if (!pfDest || !pfSource)
        return *this;
    if (HasFourWide())
        _MixAddFour(pfDest, pfSource, arg_nFrames, arg_fGain);
    else
        _MixAddPlain(pfDest, pfSource, arg_nFrames, arg_fGain);
    return *this;
}

void OZAudioBlocksResize(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nChannels, uint32_t arg_nFrames)
{
    // The first block speaks for all of them; an empty vector counts as 0 frames.
    const uint32_t nFrames = arg_rvBlocks.empty() ? 0 : arg_rvBlocks.front().Frames();
    if (arg_rvBlocks.size() == arg_nChannels && nFrames == arg_nFrames)
        return;
    // Clearing first forces fresh blocks. A plain resize from 2 to 4 channels would keep the first
    // two with their old samples and rates.
    arg_rvBlocks.clear();
    arg_rvBlocks.resize(arg_nChannels);
    if (arg_nFrames == 0)
        return;
    for (OZAudioBlock& rBlock : arg_rvBlocks)
        rBlock.Resize(arg_nFrames);
}

void OZAudioBlocksClear(OZAudioBlocks& arg_rvBlocks)
{
    arg_rvBlocks.clear();
}

void OZAudioBlocksSetCount(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nCount)
{
    arg_rvBlocks.resize(arg_nCount);
}

}   // namespace WINAL

void ConvolveAccumulate(const float* arg_pfInput, uint32_t arg_nInput, const float* arg_pfKernel, uint32_t arg_nTaps,
                        float* arg_pfOutput)
{
    // Each input sample adds a scaled copy of the kernel, shifted by its index. Input {1, 2} with
    // kernel {3, 4} on zeros gives {3, 4, 0} after the first sample and {3, 10, 8} after the
    // second: 2 + 2 - 1 = 3 outputs.
    for (uint32_t i = 0; i < arg_nInput; ++i)
    {
        const float fInput = arg_pfInput[i];
        float* pfOut = arg_pfOutput + i;
        for (uint32_t j = 0; j < arg_nTaps; ++j)
            pfOut[j] = fInput * arg_pfKernel[j] + pfOut[j];
    }
}
