#pragma once
// The built-in layer the audio engine answers with when no driver layer is open, which is always the
// case inside a VST 2 host. It opens nothing and answers every question with 0, an empty list or its
// fixed channel names (inside a host, the rate with the host's); it lives inside the engine and is
// not reference counted.
//
// Its Lock is real: inside a host the VST 2 front end links the layer to the lock word that its
// process call honours, so rack edits keep the host's audio thread out exactly as with a driver layer.
// Through the same link the front end learns the audio callback the engine was built with, and hands
// over the rates the host sets, which the layer announces with its sample-rate event as a driver
// layer announces its own, and the host's suspends, which it announces with its suspend event.
#include "audio/IOnProcess.h"
#include "audio/IWinAL.h"
#include "audio/OZProcessLock.h"

#include <atomic>
#include <cstdint>

class OZWinALVST2 : public WINAL::IWinAL
{
public:
    /** What the VST 2 front end shares with the built-in layer of the engine that its application
        thread builds: the lock word its process call honours, and the callback it calls. */
    struct HOSTLINK
    {
        WINAL::OZProcessLock lock;
        std::atomic<WINAL::IOnProcess*> piOnProcess{nullptr};
        std::atomic<uint32_t> bCloseAsked{0};   // the host closes the effect: a start under way stops
        std::atomic<uint32_t> bCloseTaken{0};   // the one close of the main window has been posted
        // The application has ended for the host's close as far as the host is concerned: what it
        // keeps is kept, and the rest of its end (the project dropped, the windows and the engine
        // taken down) needs nothing of the host's. The close waits no longer.
        std::atomic<uint32_t> bLetGo{0};
        // The engine's rate: what devices, hosted plug-ins and the deck's takes run at. A host that
        // has not told it yet runs at the protocol's default.
        std::atomic<uint32_t> nSampleRate{44100};
        // The rate the host set last (0: none yet). It becomes the engine's rate on the application's
        // thread, as a driver's rate change does; until then the product gets no block.
        std::atomic<uint32_t> nRateAsked{0};
        // The host has suspended processing (effMainsChanged off) and not resumed: it sends no block.
        std::atomic<uint32_t> bSuspended{0};
        // The hosted layer's window on the application's thread that takes the host's rate and
        // suspends over.
        std::atomic<void*> hwndHost{nullptr};
    };

    /** Links itself to the host link set on this thread, if any, and publishes the engine's
        callback there. */
    explicit OZWinALVST2(WINAL::IOnProcess* arg_piOnProcess = nullptr);
    /** Withdraws the callback from the host link, waiting for a process call in progress. */
    ~OZWinALVST2();
    OZWinALVST2(const OZWinALVST2&) = delete;
    OZWinALVST2& operator=(const OZWinALVST2&) = delete;

    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

    const WINAL::DRIVER& DriverGet() override { return _sDriver; }
    void Start() override {}
    void Stop() override {}
    void Lock() override { _pLock->Lock(); }
    void Unlock() override { _pLock->Unlock(); }
    OZVector<OZStrW> DevicesGet() override { return OZVector<OZStrW>(); }
    uint32_t SampleRate() override { return _psHost ? _psHost->nSampleRate.load(std::memory_order_acquire) : 0; }
    uint32_t SampleRate(uint32_t) override { return SampleRate(); }
    uint32_t BufferSizeSet(uint32_t) override { return 0; }
    uint32_t SampleRateSupported(uint32_t) override { return 0; }
    const WINAL::BUFFER& BufferSizesGet() override { return _sBuffer; }
    uint32_t ControlPanelAvailable() override { return 0; }
    void ControlPanelShow() override {}
    uint32_t SampleFormatGet() override { return WINAL::kSampleFormatNone; }
    void OnProcessSet(WINAL::IOnProcess*) override {}
    void Listen(const OZAutoInterface<IEvent>&, uint64_t, uint32_t) override {}
    OZChannelNameLists ChannelNamesGet() override;

    /** [any thread but the audio thread] The host sets its rate: the link notes it and asks the
        hosted layer, if there is one yet, to take it over on its thread. There, with no process call
        in flight (under the lock), the rate becomes the engine's and the sample-rate event fires, so
        that devices and plug-ins follow before the next block. A layer made later starts at it. */
    static void RateAsk(HOSTLINK& arg_rsHost, uint32_t arg_nSampleRate);
    /** [any thread but the audio thread] The host suspends processing (effMainsChanged off) or
        resumes it. A suspend is announced on the hosted layer's thread with the suspend event, if the
        host has not resumed meanwhile: what waits for a block there goes without one. */
    static void SuspendSet(HOSTLINK& arg_rsHost, bool arg_bSuspended);
    /** [audio thread] True once the rate the host set last is the engine's: only then may the
        product process a block. */
    static bool RateSettled(const HOSTLINK& arg_rsHost)
    {
        const uint32_t nAsked = arg_rsHost.nRateAsked.load(std::memory_order_acquire);
        return nAsked == 0 || nAsked == arg_rsHost.nSampleRate.load(std::memory_order_acquire);
    }

    /** True inside a VST 2 host: the layer joined a host link, and the host's audio thread drives the
        callback. */
    bool IsHosted() const { return _psHost != nullptr; }
    /** True inside a VST 2 host that has suspended processing: no block comes until it resumes. */
    bool HostSuspended() const { return _psHost && _psHost->bSuspended.load(std::memory_order_acquire); }
    /** Fired on the layer's thread when the host has suspended processing (no listener data). */
    OZEventList& SuspendEvent() { return _eventSuspend; }

    /** The lock word this layer's Lock and Unlock work on. */
    WINAL::OZProcessLock& LockWordGet() { return *_pLock; }

    /** Names the host link that built-in layers constructed afterwards on the calling thread join
        (null: none; each layer then locks a word of its own that nobody processes under). The VST 2
        front end sets it on its application thread before the product, and with it the engine, is
        built there. */
    static void HostLinkSet(HOSTLINK* arg_psHost);

    /** True when the host link of the calling thread asks the application to close: its start ends
        at its next step and the application closes as its user would close it. */
    static bool CloseAsked();
    /** Claims the one close that the host asked for (true once per host link), so that the main
        window is asked to close once, by whoever sees it ready first. */
    static bool CloseTake(HOSTLINK& arg_rsHost);
    static bool CloseTake();
    /** Tells the host's close, through the calling thread's host link, that the application has let
        the host go (HOSTLINK::bLetGo); nothing without a host link. */
    static void LetGo();

private:
    friend class OZWinALVST2HostWindow;

    // [the layer's thread] Makes the rate the host set last the engine's, under the lock, firing
    // the sample-rate event for each rate it takes.
    void _RateTake();
    // [the layer's thread] Fires the suspend event while the host stays suspended.
    void _SuspendTake();

    WINAL::BUFFER _sBuffer;
    WINAL::DRIVER _sDriver;
    WINAL::OZProcessLock _lockOwn;
    HOSTLINK* _psHost;
    WINAL::OZProcessLock* _pLock;
    void* _hwndHost = nullptr;   // hosted only: the window RateAsk and SuspendSet post to
    OZEventList _eventSuspend;
};
