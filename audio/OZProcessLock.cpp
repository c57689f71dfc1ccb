#include "audio/OZProcessLock.h"

#include <windows.h>

#include <immintrin.h>

namespace WINAL {

void OZProcessLock::Lock() noexcept
{
    if (_nLockCount.fetch_add(1, std::memory_order_acq_rel) + 1 != 1)
        return;
    // Take the word at once: every buffer that starts from now on finds it taken and skips. Then
    // wait for the one callback that may be running to leave (the word falls back to our 1). Waiting
    // for a free word instead would race every new buffer and could lose to a busy audio thread.
    _nInProcess.fetch_add(1, std::memory_order_acq_rel);
    // Spin briefly with the pause hint, then hand the processor over on every try, so that on a
    // one-core machine the audio thread gets to finish.
    for (uint32_t nTries = 0; _nInProcess.load(std::memory_order_acquire) != 1; ++nTries)
    {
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
    } while (
        !_nLockCount.compare_exchange_weak(nCount, nCount - 1, std::memory_order_acq_rel, std::memory_order_acquire));
    if (nCount == 1)
        _nInProcess.fetch_sub(1, std::memory_order_acq_rel);
}

}   // namespace WINAL
