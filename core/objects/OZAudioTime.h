#pragma once
// A time position in samples, with the same position as milliseconds, seconds and minutes.
#include <cstdint>

class OZAudioTime
{
public:
    OZAudioTime() = default;
    OZAudioTime(uint64_t arg_nSamples, uint32_t arg_nSampleRate) : nSamples(arg_nSamples), nSampleRate(arg_nSampleRate)
    {
        if (arg_nSampleRate == 0)
            return;
        nMilliseconds = arg_nSamples * 1000ull / arg_nSampleRate;
        const uint32_t nTotalSeconds = static_cast<uint32_t>(nMilliseconds / 1000ull);
        nSeconds = nTotalSeconds % 60;
        nMinutes = nTotalSeconds / 60;
    }

    uint64_t nSamples = 0;
    uint32_t nSampleRate = 0;
    uint64_t nMilliseconds = 0;
    uint32_t nSeconds = 0;
    uint32_t nMinutes = 0;
};
