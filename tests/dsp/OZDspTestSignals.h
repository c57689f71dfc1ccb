#pragma once
// Signals and bit views the DSP tests share.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace OZDspTest {

// arg_n samples, uniform in [-1, 1), the same for the same seed.
inline std::vector<float> Noise(size_t arg_n, uint32_t arg_nSeed)
{
    std::mt19937 rng(arg_nSeed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(arg_n);
    for (float& f : v)
        f = dist(rng);
    return v;
}

// The bit pattern of a float: exact comparisons that tell -0 from 0 and see every NaN.
inline uint32_t Bits(float arg_f)
{
    uint32_t n;
    std::memcpy(&n, &arg_f, sizeof(n));
    return n;
}

}   // namespace OZDspTest
