#pragma once
// Measures on signals the tests play or record.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OZTestSignal {

// The frequency of a sine, in cycles per frame, from its rising zero crossings (found to a fraction
// of a frame) between the first and the last; 0 for fewer than two.
inline double Frequency(const std::vector<float>& arg_rvf)
{
    double fFirst = -1.0, fLast = -1.0;
    uint32_t nCrossings = 0;
    for (size_t i = 1; i < arg_rvf.size(); ++i)
    {
        if (arg_rvf[i - 1] < 0.0f && arg_rvf[i] >= 0.0f)
        {
            const double fAt = static_cast<double>(i - 1) + arg_rvf[i - 1] / (arg_rvf[i - 1] - arg_rvf[i]);
            if (fFirst < 0.0)
                fFirst = fAt;
            fLast = fAt;
            ++nCrossings;
        }
    }
    return nCrossings < 2 ? 0.0 : (nCrossings - 1) / (fLast - fFirst);
}

}   // namespace OZTestSignal
