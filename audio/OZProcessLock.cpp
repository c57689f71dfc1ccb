#include "audio/OZProcessLock.h"

#include <windows.h>

#include <immintrin.h>

namespace WINAL {

void OZProcessLock::Lock() noexcept
{
    if (_nLockCount.fetch_add(1, std::memory_order_acq_rel) + 1 != 1)
        return;
    // A callback in progress ends within one buffer. Spin briefly with the pause hint, then hand the
    // processor over on every try, so that on a one-core machine the audio thread gets to finish.
    for (uint32_t nTries = 0;; ++nTries)
    {
        uint32_t nFree = 0;
        if (_nInProcess.compare_exchange_weak(nFree, 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
        if (nTries < 64)
            _mm_pause();
        else
            SwitchToThread();
    }
}

void OZProcessLock::Unlock() noexcept
{
    // An Unlock without its Lock is ignored: a counter wrapped below 0 would turn every later Lock
    // into a no-op.
    uint32_t nCount = _nLockCount.load(std::memory_order_acquire);
    do
    {
        if (nCount == 0)
            return;
    } while (!_nLockCount.compare_exchange_weak(nCount, nCount - 1, std::memory_order_acq_rel,
                                                std::memory_order_acquire));
    if (nCount == 1)
        _nInProcess.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace WINAL
