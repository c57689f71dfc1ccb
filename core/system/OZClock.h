#pragma once
// The program's millisecond clock for drawing, animation, double-click and tap times: milliseconds
// since the system started, unsigned 32-bit, wrapping after 49.7 days as the multimedia timer's clock
// does (callers take unsigned differences). Read from the performance counter, so that a start which
// touches no MIDI port loads no multimedia library, nor its drivers, into a host's process.
#include <windows.h>

#include <cstdint>

namespace OZClock {

inline uint32_t Milliseconds()
{
    LARGE_INTEGER nNow = {};
    LARGE_INTEGER nFrequency = {};
    QueryPerformanceCounter(&nNow);
    QueryPerformanceFrequency(&nFrequency);
    // Whole seconds and the rest apart: the product of the count and 1,000 would overflow sooner.
    const uint64_t nSeconds = static_cast<uint64_t>(nNow.QuadPart) / static_cast<uint64_t>(nFrequency.QuadPart);
    const uint64_t nRest = static_cast<uint64_t>(nNow.QuadPart) % static_cast<uint64_t>(nFrequency.QuadPart);
    return static_cast<uint32_t>(nSeconds * 1000 + nRest * 1000 / static_cast<uint64_t>(nFrequency.QuadPart));
}

}   // namespace OZClock
