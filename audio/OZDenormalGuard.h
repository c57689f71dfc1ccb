#pragma once
// Flushes denormals to zero for one scope on the audio thread. The audio thread often belongs to
// someone else (a driver, the host), so the previous control word comes back at the end.
#include <xmmintrin.h>

#include <cstdint>

namespace WINAL {

class OZDenormalGuard
{
public:
    OZDenormalGuard() noexcept : _nSaved(_mm_getcsr()) { _mm_setcsr(_nSaved | kFlushToZero | kDenormalsAreZero); }
    ~OZDenormalGuard() { _mm_setcsr(_nSaved); }
    OZDenormalGuard(const OZDenormalGuard&) = delete;
    OZDenormalGuard& operator=(const OZDenormalGuard&) = delete;

private:
    static constexpr uint32_t kFlushToZero = 0x8000;        // MXCSR FTZ
    static constexpr uint32_t kDenormalsAreZero = 0x0040;   // MXCSR DAZ

    uint32_t _nSaved;
};

}   // namespace WINAL
