#pragma once
// The device that connects the rack to a ReWire application through the ReWire host: a plug-in device
// whose sub-plugins are the ReWire devices the mixer offers; choosing one opens it. The host reports
// itself as an instrument, so the device adds the application's output to the rack at full level.
// The plug-in list offers it once, as "OZ ReWire", with the pseudo path "ReWire".
#include "plugins/devices/OZPluginState.h"

class OZReWire : public OZPlugin
{
public:
    class OZStateEx;

    /** The state is copied. Called by the device factory. */
    OZReWire(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZStateEx& arg_rState,
             const IDevice::EVENTS* arg_pEvents);

    /** Opens the chosen ReWire device; when another client holds it, says so in a message box and
        answers 0 (the name stays stored). */
    uint32_t SubPluginSet(const OZStrW& arg_sName) override;

    /** The text of the plug-in list's entry. */
    static OZStrW GetDisplayName() { return L"OZ ReWire"; }
};

class OZReWire::OZStateEx : public OZPlugin::OZState
{
public:
    /** The plug-in list's entry: a new state of the pseudo path "ReWire". */
    OZStateEx() : OZState(OZStrW(L"ReWire")) { sType = "rewire"; }
    explicit OZStateEx(const OZXmlElement& arg_rElement) : OZState(arg_rElement) { sType = "rewire"; }
    /** A ReWire state copied from any plug-in state. */
    explicit OZStateEx(const OZPlugin::OZState& arg_rOther) : OZState(arg_rOther) { sType = "rewire"; }
    OZStateEx(const OZStateEx& arg_rOther) : OZState(arg_rOther) {}
};
