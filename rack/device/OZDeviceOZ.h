#pragma once
// The base of the built-in devices (and of the rack's input and output modules): a device of the
// program's own kind (interface kind 4, vendor Ozmira) with its description record. Its constructor
// builds the panel from the device's skin and marks the device valid.
#include "rack/device/OZDevice.h"

#include <cstdint>

class OZDeviceOZ : public OZDevice
{
public:
    // The device's audio inputs and outputs, as its description tells them.
    struct COUNTS
    {
        uint32_t nInputs;
        uint32_t nOutputs;
    };

    /** arg_nType: the device type (OZDeviceInfo::kType...); arg_nSkinId: the settings-store id of the
        device's skin file; arg_pParent: the control that receives the panel (the rack's container);
        arg_nFlags: the panel flags (kPanelClipLeds, kPanelPowerLed). The state is taken over. */
    OZDeviceOZ(uint32_t arg_nType, OZAudioEngine* arg_pEngine, IDevice::IState* arg_piState,
               const IDevice::EVENTS* arg_pEvents, const OZStrW& arg_sName, const COUNTS& arg_rCounts,
               uint32_t arg_nSkinId, OZControl* arg_pParent, uint32_t arg_nFlags);

    const IDevice::INFO* GetInfo() override { return &_info; }

protected:
    IDevice::INFO _info;
};
