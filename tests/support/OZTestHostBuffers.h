#pragma once
// Buffers as a VST 2 host hands them to the program's process call: 64 channels of one length, each
// filled with a value, and the table of channel pointers (a test may null some of them).
#include <cstddef>
#include <cstdint>
#include <vector>

class OZTestHostBuffers
{
public:
    OZTestHostBuffers(uint32_t arg_nFrames, float arg_fFill)
        : vvfData(kChannels, std::vector<float>(arg_nFrames ? arg_nFrames : 1, arg_fFill)), vpfChannels(kChannels)
    {
        for (size_t c = 0; c < kChannels; ++c)
            vpfChannels[c] = vvfData[c].data();
    }
    float** Channels() { return vpfChannels.data(); }

    static constexpr size_t kChannels = 64;
    std::vector<std::vector<float>> vvfData;
    std::vector<float*> vpfChannels;
};
