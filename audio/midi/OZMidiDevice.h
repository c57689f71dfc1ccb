#pragma once
// The program's layer over the system's MIDI ports: port names, opening ports by name, and delivery of
// every short message of an open input port to the listeners. The program sends no MIDI: output ports
// are only opened and closed.
//
// Threads: opening, closing and listener registration run on the UI thread; messages arrive on the
// system's MIDI callback thread (possibly one per port), which calls the listeners directly. Owners
// register their listener after opening the ports, so input may already be running: a change of the
// listener list waits for the walks in progress and holds new ones back for the few instructions it
// takes. CloseAll stops input before the port lists change.
#include "core/objects/OZEvent.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <atomic>
#include <cstdint>

namespace MIDI {

/** The product name of input port arg_nPort (arg_bInput non-zero) or output port; empty when the
    system has no such port. */
OZStrW GetMidiName(uint32_t arg_nPort, uint32_t arg_bInput);
/** The names of all input ports (arg_bInput non-zero) or all output ports, in port-index order. */
OZVector<OZStrW> GetMidiNames(uint32_t arg_bInput);

class OZDevice
{
public:
    /** A listener of the short messages of the open input ports. */
    class IOnMIDI : public IEvent
    {
    public:
        /** [MIDI callback thread] arg_rnMessage is the packed short message: status in bits 0-7, first
            data byte in bits 8-15, second in bits 16-23. arg_nPort is the system's input port index,
            0xFFFFFFFF when the system cannot tell it. Must not block. */
        virtual void OnMIDI(uint32_t arg_nPort, const uint32_t& arg_rnMessage, uint64_t arg_nUserValue) = 0;
        // A MIDI listener is only ever called through OnMIDI.
        void Fire(uint64_t) override {}
    };

    OZDevice() = default;
    /** Closes every port, then releases the listeners. */
    ~OZDevice();
    OZDevice(const OZDevice&) = delete;
    OZDevice& operator=(const OZDevice&) = delete;

    /** Opens the first input port named exactly arg_sName; only when no input port has the name, the
        first output port of that name. An empty or unknown name opens nothing. */
    void Open(const OZStrW& arg_sName);
    /** Stops and closes every input port, then closes every output port. */
    void CloseAll();
    /** Adds a listener (user value 0) unless the same object is listed; a reference is held only when
        the smart pointer owns one. */
    void ListenerAdd(const OZAutoInterface<IOnMIDI>& arg_piListener);

    /** The ports open now, in opening order (system port indices). */
    OZVector<uint32_t> OpenInputsGet() const;
    OZVector<uint32_t> OpenOutputsGet() const;

    /** The input callback handed to the system: only short messages (MIM_DATA) with this layer as the
        instance reach the listeners. [MIDI callback thread] */
    static void __stdcall _MidiInProc(void* arg_hMidiIn, uint32_t arg_nMessage, uintptr_t arg_nInstance,
                                      uintptr_t arg_nParam1, uintptr_t arg_nParam2);

private:
    struct PORT
    {
        uint32_t nPort;
        void* hHandle;
    };

    void _OpenIn(uint32_t arg_nPort);
    void _OpenOut(uint32_t arg_nPort);

    /** [UI thread] Brackets a change of the listener list: waits until no callback walks it. */
    void _ListenersChangeBegin();
    void _ListenersChangeEnd();

    OZVector<PORT> _vInputs;
    OZVector<PORT> _vOutputs;
    OZEventList _sListeners;
    std::atomic<uint32_t> _nWalkers{0};    // callbacks walking the listener list now
    std::atomic<uint32_t> _bChanging{0};   // the UI thread is changing it
};

}   // namespace MIDI
