#pragma once
// A driver layer: the program's whole view of one audio driver. It opens the driver, owns the
// float blocks the driver's samples pass through, calls the audio callback once per driver buffer
// on the driver's audio thread, and answers what the settings and the status line ask.
//
// Threads: every operation below is called on the UI thread. The audio thread only runs the
// layer's buffer callback, which honours Lock/Unlock without ever waiting.
#include "audio/IOnProcess.h"
#include "audio/WinALRecords.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>

namespace WINAL {

class IWinAL : public virtual IInterface
{
public:
    virtual const DRIVER& DriverGet() = 0;
    /** The name of the device that plays: the driver's own, unless its device was not found and the
        layer plays on another (DirectSound's default device). */
    virtual OZStrW DevicePlayingGet() { return DriverGet().sName; }
    virtual void Start() = 0;
    virtual void Stop() = 0;
    /** Keeps the audio callback out: returns once no callback runs, and from then on buffers skip
        the hook until the matching Unlock. Nestable on the UI thread; no per-thread ownership. */
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    /** Names of the devices of this technology. */
    virtual OZVector<OZStrW> DevicesGet() = 0;
    /** Current sample rate in Hz (0: no rate). */
    virtual uint32_t SampleRate() = 0;
    /** Switches to the rate: 1 when switched, else 0. */
    virtual uint32_t SampleRate(uint32_t arg_nSampleRate) = 0;
    /** 1 when the buffer length changed, else 0. */
    virtual uint32_t BufferSizeSet(uint32_t arg_nFrames) = 0;
    virtual uint32_t SampleRateSupported(uint32_t arg_nSampleRate) = 0;
    virtual const BUFFER& BufferSizesGet() = 0;
    virtual uint32_t ControlPanelAvailable() = 0;
    virtual void ControlPanelShow() = 0;
    /** One of the kSampleFormat codes. */
    virtual uint32_t SampleFormatGet() = 0;
    /** The audio callback; takes effect with the next buffer. The layer holds no reference. */
    virtual void OnProcessSet(IOnProcess* arg_piOnProcess) = 0;
    /** Adds (arg_bRemove 0) or removes a listener of the layer's own listener list; null is ignored. */
    virtual void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue,
                        uint32_t arg_bRemove) = 0;
    virtual OZChannelNameLists ChannelNamesGet() = 0;

    /** The sample-rate event, fired after a successful switch of the rate: IEventValue1<uint32_t>
        listeners get the new rate in Hz, any other listener its plain Fire. Listeners are called on
        the UI thread. */
    OZEventList& SampleRateEvent() { return _eventSampleRate; }

protected:
    ~IWinAL() = default;

    OZEventList _eventSampleRate;
};

}   // namespace WINAL
