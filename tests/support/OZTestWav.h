#pragma once
// WAV files that tests write as input material: 32-bit float samples, interleaved.
#include <cstdint>
#include <string>
#include <vector>

namespace OZTestWav {

// The bytes of a WAV file holding the samples (channels interleaved) at the rate.
inline std::string Float(const std::vector<float>& arg_vfSamples, uint32_t arg_nChannels, uint32_t arg_nRate)
{
    std::string s;
    const auto Put = [&](uint32_t arg_nValue, int arg_nBytes) {
        for (int i = 0; i < arg_nBytes; ++i)
            s.push_back(static_cast<char>(arg_nValue >> (8 * i)));
    };
    const uint32_t nData = static_cast<uint32_t>(arg_vfSamples.size() * 4);
    s += "RIFF";
    Put(36 + nData, 4);
    s += "WAVEfmt ";
    Put(16, 4);
    Put(3, 2);   // IEEE float
    Put(arg_nChannels, 2);
    Put(arg_nRate, 4);
    Put(arg_nRate * arg_nChannels * 4, 4);
    Put(arg_nChannels * 4, 2);
    Put(32, 2);
    s += "data";
    Put(nData, 4);
    s.append(reinterpret_cast<const char*>(arg_vfSamples.data()), nData);
    return s;
}

}   // namespace OZTestWav
