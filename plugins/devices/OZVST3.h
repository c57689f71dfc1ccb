#pragma once
// The device of a VST 3 plug-in: the VST device over the VST 3 host. Its state differs from the plain
// plug-in state only by its class, which tells the device factory to build this device. It tells its
// host whether blocks can come (its engine runs its callback, inside a VST 2 host one that has not
// suspended processing, and the device is on): a state taken while blocks come (the host has seen one
// lately) waits for the block that carries the last edits. When a VST 2 host suspends, edits still
// waiting reach the plug-in at once.
#include "plugins/devices/OZPluginState.h"
#include "plugins/devices/OZVST.h"

class OZVST3 : public OZVST
{
public:
    class OZStateEx;

    /** The state is copied. Called by the device factory. */
    OZVST3(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZStateEx& arg_rState,
           const IDevice::EVENTS* arg_pEvents);
    ~OZVST3() override;

private:
    // [UI thread] Whether the engine runs its callback (a driver is open, or a host drives it and
    // has not suspended processing) and the device is on, so that its plug-in gets blocks.
    bool _BlocksCome();
    // [UI thread] The VST 2 host suspended processing: edits waiting for a block go without one.
    void _OnHostSuspend();

    OZAutoInterface<IEvent> _piHostSuspend;
};

class OZVST3::OZStateEx : public OZPlugin::OZState
{
public:
    /** A new state for the plug-in file. */
    explicit OZStateEx(const OZStrW& arg_sPath) : OZState(arg_sPath) { sType = "vst3"; }
    explicit OZStateEx(const OZXmlElement& arg_rElement) : OZState(arg_rElement) { sType = "vst3"; }
    /** A VST 3 state copied from any plug-in state. */
    explicit OZStateEx(const OZPlugin::OZState& arg_rOther) : OZState(arg_rOther) { sType = "vst3"; }
    OZStateEx(const OZStateEx& arg_rOther) : OZState(arg_rOther) {}
};
