#pragma once
// The lock between the UI thread and an audio thread, shared by every driver layer and by the
// built-in layer of plug-in mode. Two atomic words: the in-process word W, which the audio thread
// holds at 1 while it runs the callback and Lock holds at 1 while the layer is locked, and the
// nesting counter C of Lock.
//
// The audio thread never waits: a buffer that finds W taken skips its callback. Lock waits at most
// for the one callback in progress.
#include <atomic>
#include <cstdint>

namespace WINAL {

class OZProcessLock
{
public:
    OZProcessLock() = default;
    OZProcessLock(const OZProcessLock&) = delete;
    OZProcessLock& operator=(const OZProcessLock&) = delete;

    /** [UI thread] The outermost Lock takes W and spins (pausing, then yielding the processor)
        until the callback in progress, if any, has left; a nested Lock only counts. */
    void Lock() noexcept;
    /** [UI thread] The Unlock that ends the outermost Lock gives W back. */
    void Unlock() noexcept;

    /** [audio thread] Enters one buffer. True when nobody holds W: the caller may run the callback
        and use the blocks. Every Enter is paired with one Leave, whatever it answered. */
    bool Enter() noexcept { return _nInProcess.fetch_add(1, std::memory_order_acq_rel) == 0; }
    /** [audio thread] Leaves the buffer: W is back where Enter found it. */
    void Leave() noexcept { _nInProcess.fetch_sub(1, std::memory_order_acq_rel); }

    uint32_t InProcessGet() const noexcept { return _nInProcess.load(std::memory_order_acquire); }
    uint32_t LockCountGet() const noexcept { return _nLockCount.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> _nInProcess{0};
    std::atomic<uint32_t> _nLockCount{0};
};

}   // namespace WINAL
