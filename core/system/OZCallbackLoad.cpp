/*
 * Turns performance counter readings into a load figure: End adds a callback's ticks and its
 * block's length in ticks to two atomics, and Sample empties both and divides them.
 */
#include "core/system/OZCallbackLoad.h"

#include <windows.h>

#include <cmath>

OZCallbackLoad::OZCallbackLoad()
{
    LARGE_INTEGER nFrequency = {};
    QueryPerformanceFrequency(&nFrequency);
    _nFrequency = nFrequency.QuadPart > 0 ? nFrequency.QuadPart : 1;
}

int64_t OZCallbackLoad::Begin()
{
    LARGE_INTEGER nNow = {};
    QueryPerformanceCounter(&nNow);
    return nNow.QuadPart;
}

void OZCallbackLoad::End(int64_t arg_nBegin, uint32_t arg_nFrames, double arg_fRate)
{
    // The negated comparison also turns away NaN.
    if (!(arg_fRate > 0.0) || !std::isfinite(arg_fRate))
        return;
    const int64_t nInside = Begin() - arg_nBegin;
    _nInside.fetch_add(nInside > 0 ? nInside : 0, std::memory_order_relaxed);
    // With 10,000,000 ticks per second, 480 frames at 48,000 count 100,000 ticks; 25,000 ticks
    // inside then give 25 percent.
    _nAudio.fetch_add(static_cast<int64_t>(arg_nFrames / arg_fRate * static_cast<double>(_nFrequency)),
                      std::memory_order_relaxed);
}

uint32_t OZCallbackLoad::Sample()
{
    const int64_t nInside = _nInside.exchange(0, std::memory_order_relaxed);
    const int64_t nAudio = _nAudio.exchange(0, std::memory_order_relaxed);
    if (nAudio <= 0)
        return 0;
    const double fPercent = static_cast<double>(nInside) * 100.0 / static_cast<double>(nAudio);
    return fPercent >= kMaxPercent ? kMaxPercent : static_cast<uint32_t>(fPercent);
}
