#pragma once
// The device of a VST 2 plug-in: the VST device over the VST 2 host. Its state differs from the plain
// plug-in state only by its class, which tells the device factory to build this device.
#include "plugins/devices/OZPluginState.h"
#include "plugins/devices/OZVST.h"

class OZVST2 : public OZVST
{
public:
    class OZStateEx;

    /** The state is copied. Called by the device factory. */
    OZVST2(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZStateEx& arg_rState,
           const IDevice::EVENTS* arg_pEvents);
};

class OZVST2::OZStateEx : public OZPlugin::OZState
{
public:
    /** A new state for the plug-in file. */
    explicit OZStateEx(const OZStrW& arg_sPath) : OZState(arg_sPath) { sType = "vst2"; }
    explicit OZStateEx(const OZXmlElement& arg_rElement) : OZState(arg_rElement) { sType = "vst2"; }
    /** A VST 2 state copied from any plug-in state. */
    explicit OZStateEx(const OZPlugin::OZState& arg_rOther) : OZState(arg_rOther) { sType = "vst2"; }
    OZStateEx(const OZStateEx& arg_rOther) : OZState(arg_rOther) {}
};
