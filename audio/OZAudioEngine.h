#pragma once
// The one audio engine of the program. It holds the current driver layer, switches it when the user
// or a project chooses another driver, tells the devices when the driver or its sample rate
// changed, and keeps the transport readout of the main window. When no driver layer is open (always
// inside a VST 2 host) it answers with its built-in layer, so callers never see a missing layer.
//
// Threads: construction, Switch, BufferSizeSet and destruction run on the UI thread, and so do the
// events (a rate change a driver reports on its own thread reaches the UI thread first). AL() may
// also be called from the audio callback.
#include "audio/IAudioMaxTimes.h"
#include "audio/IOnProcess.h"
#include "audio/IWinAL.h"
#include "audio/OZWinALVST2.h"
#include "audio/WinALRecords.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"
#include "devices/OZTimeReadout.h"

#include <atomic>
#include <cstdint>

class OZAudioEngine
{
public:
    using IMaxTimes = IAudioMaxTimes;

    /** One incoming MIDI event of a block: the packed short message (status in the lowest byte, then
        the two data bytes), the input port and the frame offset within the block. */
    struct MIDIEVENT
    {
        uint32_t nMessage;
        uint32_t nPort;
        uint32_t nFrameOffset;
    };
    struct MIDIEVENTS
    {
        const MIDIEVENT* pEvents = nullptr;
        uint32_t nCount = 0;
    };

    /** The transport record of one block, valid for one audio callback: consumers copy what they keep. */
    struct TIMEINFO
    {
        const MIDIEVENTS* pMidiEvents = nullptr;
        double fTempo = 0.0;            // beats per minute
        double fSampleRate = 0.0;       // Hz
        double fSamplePosition = 0.0;   // the transport's position at the block start, in samples
        double fTime = 0.0;             // seconds
        double fPpqPosition = 0.0;      // quarter notes
        double fTimeSigNumerator = 0.0;
        double fTimeSigDenominator = 0.0;
        uint32_t nFlags = 0;   // OZTimeReadout::kStatus bits at the block start
        uint32_t nFrames = 0;
    };

    /** Opens no driver: the product calls Switch with the stored driver afterwards. */
    OZAudioEngine(WINAL::IOnProcess* arg_piOnProcess, IMaxTimes* arg_piMaxTimes);
    /** Releases the listeners and the current layer (which stops its driver). */
    ~OZAudioEngine();
    OZAudioEngine(const OZAudioEngine&) = delete;
    OZAudioEngine& operator=(const OZAudioEngine&) = delete;

    /** The current layer, or the built-in layer when none is open. Never null; any thread. */
    WINAL::IWinAL& AL() const;

    /** Opens the driver. Nothing happens when the current layer's driver has the same name and type
        (a different rate or buffer is ignored), nor inside a VST 2 host, where the engine stays on its
        built-in layer. Otherwise the old layer is released first (its
        driver closes before the new one opens), the new one is created and hooked up, the switch
        event fires (also after a failure, which leaves the built-in layer) and the layer starts. */
    void Switch(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nAudioBuffer);

    /** Fired after every Switch that did not return early; IEventValue1<const OZAudioEngine&>
        listeners get the engine. Devices resize their blocks here: the new layer has not started. */
    OZEventList& SwitchEvent() { return _eventSwitch; }
    /** Fired whenever the current layer reports a new sample rate, likewise. */
    OZEventList& RateEvent() { return _eventRate; }
    /** Sets the current layer's buffer length; when the layer took a new length, the buffer event
        fires. */
    void BufferSizeSet(uint32_t arg_nFrames);
    /** Fired after the current layer's buffer length changed, likewise. */
    OZEventList& BufferEvent() { return _eventBuffer; }
    /** True inside a VST 2 host: the engine stays on its built-in layer and Switch does nothing. */
    bool IsHosted() const { return _alVST2.IsHosted(); }
    /** True inside a VST 2 host that has suspended processing: no block comes until it resumes. */
    bool HostSuspended() const { return _alVST2.HostSuspended(); }
    /** Fired on the UI thread when the host has suspended processing (plain listeners). */
    OZEventList& SuspendEvent() { return _alVST2.SuspendEvent(); }
    /** The transport block of the main window. */
    OZTimeReadout& Transport() { return _sTransport; }

private:
    void _OnEngineChanged();
    void _ConnectForwarder(WINAL::IWinAL& arg_riWinAL);
    void _DisconnectForwarder();

    mutable OZWinALVST2 _alVST2;
    OZAutoInterface<WINAL::IWinAL> _aiWinAL;
    WINAL::IOnProcess* _piOnProcess;
    OZTimeReadout _sTransport;
    OZEventList _eventSwitch;
    OZEventList _eventRate;
    OZEventList _eventBuffer;
    // The layer AL() answers with; changed only by Switch, read by any thread.
    std::atomic<WINAL::IWinAL*> _piCurrent{nullptr};
};
