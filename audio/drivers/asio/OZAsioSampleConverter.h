#pragma once
// Conversion between an ASIO driver's buffer half and the program's float samples, for the five
// little-endian sample types the ASIO layer passes (16-, 24- and 32-bit integers, 32- and 64-bit
// floats). Pure functions without system calls: testable and measurable on their own.
//
// [audio thread] No allocation, no locks; each call converts one channel of one buffer.
#include "asio/AsioAbi.h"

#include <cstdint>

class OZAsioSampleConverter
{
public:
    /** Whether a sample type is one of the five converted types. */
    static bool IsConverted(ASIOSampleType arg_nType) noexcept;

    /** Converts arg_nFrames samples of arg_nType from the driver's half into floats: integers are scaled
        by 1/32768, 1/8388608 or 1/2147483648 (so the most negative value becomes -1.0), floats are
        copied (64-bit ones narrowed). Answers false and writes nothing for a type that is not converted. */
    static bool ToFloat(ASIOSampleType arg_nType, const void* arg_pSource, float* arg_pfDestination,
                        uint32_t arg_nFrames) noexcept;

    /** Converts arg_nFrames floats into the driver's half: integers are clamped to [-1, 1] (NaN gives 0),
        scaled by 32767, 8388607 or 2147483648 and truncated toward zero (+1.0 in 32 bits gives
        2147483647); floats pass unclamped. Answers false and writes nothing for a type that is not
        converted. */
    static bool FromFloat(ASIOSampleType arg_nType, void* arg_pDestination, const float* arg_pfSource,
                          uint32_t arg_nFrames) noexcept;

    /** The instruction sets the loops come in, all with the same results; ToFloat and FromFloat use
        the best one the processor has (LevelGet), chosen at start-up. */
    enum : uint32_t
    {
        kLevelPlain = 0,   // one sample at a time
        kLevelSse2 = 1,
        kLevelAvx2 = 2,
    };
    static uint32_t LevelGet() noexcept;
    /** ToFloat and FromFloat at a given level; a level above LevelGet() runs at LevelGet(). Tests and
        benchmarks compare the levels. */
    static bool ToFloatAt(uint32_t arg_nLevel, ASIOSampleType arg_nType, const void* arg_pSource,
                          float* arg_pfDestination, uint32_t arg_nFrames) noexcept;
    static bool FromFloatAt(uint32_t arg_nLevel, ASIOSampleType arg_nType, void* arg_pDestination,
                            const float* arg_pfSource, uint32_t arg_nFrames) noexcept;
};
