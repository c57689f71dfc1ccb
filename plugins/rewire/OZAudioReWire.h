#pragma once
// The ReWire host: makes the program a ReWire mixer. It shares the one open mixer with the other
// ReWire hosts, lists the ReWire devices (the applications that can be rewired) as sub-plugins,
// opens the one the rack's ReWire device chooses, lets it render into the rack's blocks every audio
// block with the block's MIDI and the transport, and launches its panel application.
//
// Threads: Process runs on the audio thread and allocates nothing (both records and both event
// buffers are prepared when the device opens); everything else runs on the UI thread, and the rack
// device holds the audio layer's lock around SubPluginSet.
#include "plugins/OZAudioPlugin.h"

#include "rewire/ReWireAbi.h"

#include <cstdint>

class OZAudioReWire : public OZAudioPlugin
{
public:
    /** Opens (or shares) the mixer at the rate and lists its devices; valid when the mixer is open. */
    explicit OZAudioReWire(uint32_t arg_nSampleRate);
    /** Closes the open device; the last host closes the mixer. */
    ~OZAudioReWire() override;

    void Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rsTime) override;
    PANEL PanelGet() override;
    /** Launches the open device's panel application; answers 1 in every case. */
    uint32_t PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent) override;
    /** Closes the open device and opens the named one. Answers 0 only when another application holds
        the device; 1 otherwise, whether or not a device is open afterwards. */
    uint32_t SubPluginSet(const OZStrW& arg_sName) override;

private:
    uint32_t _RwOpen(uint32_t arg_nSampleRate);
    uint32_t _RwGetDeviceInfos();
    void _RwDeviceClose();
    /** Fills the input event records from the block's events; answers their number. Audio thread. */
    uint32_t _RwEventsFill(const OZAudioEngine::TIMEINFO& arg_rsTime);

    ReWire::ReWireHandle _nRwDeviceHandle = 0;
    uint16_t _nEventBus = 0;   // the MIDI bus every event is sent to
    ReWire::EVENT _asInputEvents[ReWire::kReWireInputEvents] = {};
    OZVector<ReWire::EVENT> _vOutputEvents;
    ReWire::DRIVEAUDIOINPUT _sDriveIn = {};
    ReWire::DRIVEAUDIOOUTPUT _sDriveOut = {};
};
