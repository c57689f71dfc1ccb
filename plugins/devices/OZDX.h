#pragma once
// The device of a DirectX plug-in (a DirectShow audio filter): a reduced plug-in device with volume,
// balance, mix, power, meters and the editor button, but no sub-plugins, presets, channel selectors,
// MIDI-in panel or generic panel. It hands the rack's pair to the plug-in as it is. Its state is a
// plain plug-in state of type "dx".
#include "plugins/devices/OZPlugin.h"

class OZDX : public OZPlugin
{
public:
    /** The state is copied. Called by the device factory. */
    OZDX(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
         const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] The plug-in over the rack's pair, then balance and mix of the outputs it has
        (none: its channel counts stay 0), volume and meters. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
};
