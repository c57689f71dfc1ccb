#include "audio/OZAudioBlock.h"

#include <malloc.h>

#include <atomic>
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

std::atomic<OZAudioBlock::PFNALLOCATE> g_pfnAllocate{&DefaultAllocate};
std::atomic<OZAudioBlock::PFNFREE> g_pfnFree{&DefaultFree};

}   // namespace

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

void OZAudioBlock::_Free()
{
    if (_pfBuffer)
        g_pfnFree.load()(_pfBuffer);
    _pfBuffer = nullptr;
}

void OZAudioBlock::Resize(uint32_t arg_nFrames)
{
    // The test looks at the end alone: a block whose start moved keeps its buffer too.
    if (_nEnd == arg_nFrames)
        return;
    _Free();
    _nStart = 0;
    _nEnd = arg_nFrames;
    if (arg_nFrames == 0)
        return;
    const size_t nBytes = static_cast<size_t>(arg_nFrames) * sizeof(float);
    _pfBuffer = static_cast<float*>(g_pfnAllocate.load()(nBytes, kBlockAlignment));
    if (_pfBuffer)
        std::memset(_pfBuffer, 0, nBytes);
}

void OZAudioBlocksResize(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nChannels, uint32_t arg_nFrames)
{
    const uint32_t nFrames = arg_rvBlocks.empty() ? 0 : arg_rvBlocks.front().Frames();
    if (arg_rvBlocks.size() == arg_nChannels && nFrames == arg_nFrames)
        return;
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
