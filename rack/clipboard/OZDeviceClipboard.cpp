/*
 * Fills the payloads in which devices change racks: owned clones of states for a copy,
 * undo-history handles for a move. Clones are made once and die with the payload, while handles
 * are asked again on each call, so a move's answer can change.
 */
#include "rack/clipboard/OZDeviceClipboard.h"

#include "rack/device/OZDeviceFactory.h"

OZDeviceStates::OZDeviceStates(const OZVector<const IDevice::IState*>& arg_rvpiStates)
{
    for (const IDevice::IState* piState : arg_rvpiStates)
    {
        // Skipping a null clone shifts the later ones: positions here need not match the source
        // list.
        if (IDevice::IState* piCopy = OZDeviceFactory::CloneState(piState))
            _vpiStates.push_back(piCopy);
    }
}

OZDeviceStates::~OZDeviceStates()
{
    for (const IDevice::IState* piState : _vpiStates)
        delete piState;
}

OZDeviceMove::OZDeviceMove(const VPDevice& arg_rsDevices)
{
    for (IDevice* piDevice : arg_rsDevices.vpiDevices)
        _vpiHandles.push_back(OZDeviceHandle::Of(piDevice));
}

VPDevice OZDeviceMove::GetDevices() const
{
    VPDevice sDevices;
    for (const OZAutoInterface<OZDeviceHandle>& rpiHandle : _vpiHandles)
    {
        if (IDevice* piDevice = rpiHandle->Get())
            sDevices.vpiDevices.push_back(piDevice);
    }
    return sDevices;
}

OZVector<IDevice*> OZDeviceMove::Live() const
{
    OZVector<IDevice*> vpiLive;
    // Tests the rack, not just the device, so this list can be shorter than GetDevices.
    for (const OZAutoInterface<OZDeviceHandle>& rpiHandle : _vpiHandles)
    {
        // A device leaves its rack when it is deleted or its rack dies.
        if (rpiHandle->GetRack())
            vpiLive.push_back(rpiHandle->Get());
    }
    return vpiLive;
}
