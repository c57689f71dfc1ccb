#pragma once
// The built-in layer the audio engine answers with when no driver layer is open, which is always the
// case inside a VST 2 host. It opens nothing and answers every question with 0, an empty list or its
// fixed channel names; it lives inside the engine and is not reference counted.
//
// Its Lock is real: inside a host the VST 2 front end hands the layer the lock word that its process
// call honours, so rack edits keep the host's audio thread out exactly as with a driver layer.
#include "audio/IWinAL.h"
#include "audio/OZProcessLock.h"

#include <cstdint>

class OZWinALVST2 : public WINAL::IWinAL
{
public:
    OZWinALVST2();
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
    uint32_t SampleRate() override { return 0; }
    uint32_t SampleRate(uint32_t) override { return 0; }
    uint32_t BufferSizeSet(uint32_t) override { return 0; }
    uint32_t SampleRateSupported(uint32_t) override { return 0; }
    const WINAL::BUFFER& BufferSizesGet() override { return _sBuffer; }
    uint32_t ControlPanelAvailable() override { return 0; }
    void ControlPanelShow() override {}
    uint32_t SampleFormatGet() override { return WINAL::kSampleFormatNone; }
    void OnProcessSet(WINAL::IOnProcess*) override {}
    void Listen(const OZAutoInterface<IEvent>&, uint64_t, uint32_t) override {}
    OZChannelNameLists ChannelNamesGet() override;

    /** The lock word this layer's Lock and Unlock work on. */
    WINAL::OZProcessLock& LockWordGet() { return *_pLock; }

    /** Names the lock word that built-in layers constructed afterwards on the calling thread use
        (null: each uses its own). The VST 2 front end sets it on its application thread before the
        product, and with it the engine, is built there. */
    static void HostLockSet(WINAL::OZProcessLock* arg_pLock);

private:
    WINAL::BUFFER _sBuffer;
    WINAL::DRIVER _sDriver;
    WINAL::OZProcessLock _lockOwn;
    WINAL::OZProcessLock* _pLock;
};
