#include "rack/clipboard/OZDeviceClipboard.h"

#include "rack/device/OZDevice.h"
#include "rack/device/OZDeviceFactory.h"

OZDeviceStates::OZDeviceStates(const OZVector<const IDevice::IState*>& arg_rvpiStates)
{
    for (const IDevice::IState* piState : arg_rvpiStates)
    {
        if (IDevice::IState* piCopy = OZDeviceFactory::CloneState(piState))
            _vpiStates.push_back(piCopy);
    }
}

OZDeviceStates::~OZDeviceStates()
{
    for (const IDevice::IState* piState : _vpiStates)
        delete piState;
}

OZDeviceMove::OZDeviceMove(const VPDevice& arg_rsDevices) : _sDevices(arg_rsDevices)
{
    for (IDevice* piDevice : _sDevices.vpiDevices)
        piDevice->AddRef();
}

OZDeviceMove::~OZDeviceMove()
{
    for (IDevice* piDevice : _sDevices.vpiDevices)
        piDevice->Release();
}

OZVector<IDevice*> OZDeviceMove::Live() const
{
    OZVector<IDevice*> vpiLive;
    for (IDevice* piDevice : _sDevices.vpiDevices)
    {
        // A device leaves its rack when it is deleted or its rack dies.
        const auto* pDevice = dynamic_cast<const OZDevice*>(piDevice);
        if (pDevice && pDevice->GetRack())
            vpiLive.push_back(piDevice);
    }
    return vpiLive;
}
