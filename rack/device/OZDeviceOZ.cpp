/*
 * Fills the description record that GetInfo hands out, then builds the panel and marks the device
 * valid.
 */
#include "rack/device/OZDeviceOZ.h"

#include "app/OZApplication.h"

OZDeviceOZ::OZDeviceOZ(uint32_t arg_nType, OZAudioEngine* arg_pEngine, IDevice::IState* arg_piState,
                       const IDevice::EVENTS* arg_pEvents, const OZStrW& arg_sName, const COUNTS& arg_rCounts,
                       uint32_t arg_nSkinId, OZControl* arg_pParent, uint32_t arg_nFlags)
    : OZDevice(kInterfaceOZ, arg_pEngine, arg_piState, arg_pEvents)
{
    _info.sName = arg_sName;
    _info.sVendor = L"Ozmira";
    // A site address set at run time wins over the built-in constant.
    _info.sUrl = OZApplication::_sSiteUrl.empty() ? OZStrW(OZApplication::kSiteUrl) : OZApplication::_sSiteUrl;
    _info.nType = arg_nType;
    _info.nInputs = arg_rCounts.nInputs;
    _info.nOutputs = arg_rCounts.nOutputs;
    // Runs before any derived constructor body, so a loaded expansion waits for OnCreated.
    _BuildPanel(arg_nSkinId, arg_pParent, arg_nFlags);
    _bValid = 1;
}
