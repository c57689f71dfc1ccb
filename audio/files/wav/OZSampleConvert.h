#pragma once
// Sample converters between the interleaved bytes of a WAV file and one float block per channel.
// One function per sample-format code and direction; every function handles at most two channels
// (channel c starts at byte c x sample bytes and steps by the block align), which is all the WAV
// class reads or writes.
//
// [audio thread] The tape deck reads and writes through these: no allocation, no locks.
#include <cstddef>
#include <cstdint>

namespace WINAL {

class OZSampleConvert
{
public:
    // Bytes -> floats. arg_ppDst[c] receives channel c (arg_ppDst[1] is not touched for one channel).
    typedef void (*READ)(const uint8_t* arg_pSrc, float* const* arg_ppDst, uint32_t arg_nChannels, uint32_t arg_nFrames,
                         uint32_t arg_nBlockAlign);
    // Floats -> bytes. arg_ppSrc[c] holds channel c. A sample that is no finite number (NaN, Inf)
    // is stored as silence; the answer is how many were.
    typedef uint32_t (*WRITE)(const float* const* arg_ppSrc, uint8_t* arg_pDst, uint32_t arg_nChannels,
                              uint32_t arg_nFrames, uint32_t arg_nBlockAlign);

    // The converters of a sample-format code (2 float, 3 8-bit, 4 16-bit, 5 24-bit, 6 32-bit);
    // null for any other code, so nothing is converted.
    static READ ReadGet(uint32_t arg_nFormat) noexcept;
    static READ ReadAddGet(uint32_t arg_nFormat) noexcept;   // adds into the blocks (overdub)
    static WRITE WriteGet(uint32_t arg_nFormat) noexcept;

    // Bytes one sample of the code takes in the file (0 for a code without converters).
    static uint32_t SampleBytes(uint32_t arg_nFormat) noexcept;

    // One sample read as a float with the read rule of its code (used by the encoders, which
    // convert sample by sample). arg_pSample points at the sample's first byte.
    static float ReadOne(uint32_t arg_nFormat, const uint8_t* arg_pSample) noexcept;

    // Each sample that is no finite number (NaN, Inf) becomes 0 where it stands, before anything
    // (a resampler's filter, an encoder) can spread it over its neighbours; answers how many were.
    static uint32_t ZeroNonFinite(float* arg_pSamples, size_t arg_nCount) noexcept;
    static bool IsFinite(float arg_f) noexcept;

    OZSampleConvert() = delete;
};

}   // namespace WINAL
