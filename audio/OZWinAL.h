#pragma once
// The common base of the driver layers (ASIO, DirectSound, WASAPI): the driver record, the block
// vectors, the audio callback hook, the lock that keeps the audio thread out of structural edits,
// and the hand-over of sample-rate changes to the UI thread.
//
// A layer's constructor opens its driver and, as its last step, sets _bIsOpen to 1 when the driver
// is usable; WINAL::CreateWinAL destroys a layer that did not get there. Its destructor stops the
// driver (and its audio thread) before this base tears anything down.
//
// Per driver buffer a streaming layer calls, on its audio thread:
//     _ProcessBuffer(frames, position)                  when the inputs need no filling, or
//     if (_ProcessEnter()) { fill inputs; _ProcessHook(frames, position); }
//     ...; _ProcessLeave();                             in every case, once per buffer.
#include "audio/IWinAL.h"
#include "audio/OZAudioBlock.h"
#include "audio/OZProcessLock.h"
#include "audio/OZWinALObject.h"
#include "core/objects/OZEventList.h"

#include <atomic>
#include <cstdint>

class OZWinAL : public WINAL::IWinAL, public OZWinALObject
{
public:
    OZWinAL(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate);
    ~OZWinAL() override;
    OZWinAL(const OZWinAL&) = delete;
    OZWinAL& operator=(const OZWinAL&) = delete;

    const WINAL::DRIVER& DriverGet() override { return _sDriver; }
    void Lock() override { _lock.Lock(); }
    void Unlock() override { _lock.Unlock(); }
    uint32_t SampleRate() override { return _nSampleRate.load(std::memory_order_acquire); }
    uint32_t SampleRate(uint32_t) override { return 0; }
    uint32_t BufferSizeSet(uint32_t) override { return 0; }
    uint32_t SampleRateSupported(uint32_t) override { return 0; }
    const WINAL::BUFFER& BufferSizesGet() override { return _sBuffer; }
    uint32_t ControlPanelAvailable() override { return 0; }
    void ControlPanelShow() override {}
    void OnProcessSet(WINAL::IOnProcess* arg_piOnProcess) override
    {
        _piOnProcess.store(arg_piOnProcess, std::memory_order_release);
    }
    void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove) override;

    /** 1 once the layer's constructor has opened its driver. */
    uint32_t IsOpen() const { return _bIsOpen; }

protected:
    // ---- Audio thread (no allocation, lock, log or wait) ----

    /** Enters one driver buffer; true when the layer is not locked and the blocks may be used. */
    bool _ProcessEnter() noexcept { return _lock.Enter(); }
    /** Calls the hook with the layer's blocks, denormals flushed. Only after _ProcessEnter said true.
        The hook gets arg_fSampleRate, or the layer's rate when it is 0. */
    void _ProcessHook(uint32_t arg_nFrames, double arg_fSamplePosition, double arg_fSampleRate = 0.0) noexcept;
    /** Leaves the buffer; once per _ProcessEnter, whatever it answered. */
    void _ProcessLeave() noexcept { _lock.Leave(); }
    /** One whole buffer cycle: enter, the hook when not locked, leave. 1 when the hook ran. */
    uint32_t _ProcessBuffer(uint32_t arg_nFrames, double arg_fSamplePosition) noexcept;

    // ---- Any thread ----

    /** Fires the sample-rate event with the new rate. On the layer's UI thread it fires at once;
        from any other thread (a driver reporting a change on its own thread) the firing is posted
        to the UI thread, so listeners always run there. */
    void _SampleRateFire(uint32_t arg_nSampleRate);

    /** True on the thread that created the layer (the UI thread). */
    bool _IsUiThread() const;
    /** Hands (arg_nKind, arg_nValue) to _OnUiPost on the UI thread; false when it could not be posted.
        [any thread: it only posts] */
    bool _PostToUi(uint32_t arg_nKind, uint32_t arg_nValue) noexcept;
    /** [UI thread] Receives what _PostToUi handed over. */
    virtual void _OnUiPost(uint32_t /*arg_nKind*/, uint32_t /*arg_nValue*/) {}
    /** [UI thread] From here on nothing posted reaches this layer (nor its sample-rate event): a
        layer's destructor calls it before it tears its own part down. */
    void _UiPostsStop();

    WINAL::OZProcessLock _lock;
    WINAL::DRIVER _sDriver;
    WINAL::OZAudioBlocks _vInputs;
    WINAL::OZAudioBlocks _vOutputs;
    std::atomic<WINAL::IOnProcess*> _piOnProcess{nullptr};
    uint32_t _bIsOpen = 0;
    WINAL::BUFFER _sBuffer;
    std::atomic<uint32_t> _nSampleRate;
    OZEventList _eventListeners;

private:
    friend class OZWinALRateWindow;

    void _SampleRateFireNow(uint32_t arg_nSampleRate) { SampleRateEvent().Fire<uint32_t>(arg_nSampleRate); }

    uint32_t _nUiThreadId = 0;   // the thread that created the layer
    void* _hwndRate = nullptr;   // message-only window on that thread that receives posted rates
};
