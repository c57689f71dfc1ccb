/*
 * Puts a gain device into the device factory's table, saves its state as XML and scales audio by
 * its knob. The constructor works on its own copy of the given state, which Process then reads for
 * each buffer, so changes to the caller's state don't reach the device.
 */
#include "support/OZTestDevice.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZPeakMeter.h"
#include "rack/actions/OZActDeviceExpand.h"
#include "rack/device/OZDeviceFactory.h"

#include <algorithm>

OZApplication::ASSET* OZTestDevice::OZState::s_pLastAsset = nullptr;

namespace {

// The test device joins the device factory's table after the program's own classes.
const OZDeviceFactory::OZRow<OZTestDevice, OZTestDevice::OZState>
    g_rowTestDevice OZ_STARTUP(OZ_STARTUP_APP + 50)(OZDeviceFactory::kOrderOthers, "testdevice");

}   // namespace

OZTestDevice::OZState::OZState() : _gain("gain", 1.0f, 1.0f, OZMIDI::LINK(), &_vpBindings)
{
}

OZTestDevice::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), _gain("gain", arg_rElement, 1.0f, &_vpBindings)
{
}

// The copied gain is tied to this state's own binding list, not to the other state's.
OZTestDevice::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther), _gain(arg_rOther._gain, &_vpBindings)
{
}

void OZTestDevice::OZState::Save(OZXmlElement& arg_rElement)
{
    s_pLastAsset = OZSaveAsset::Current();
    arg_rElement.SetAttrStr("type", "testdevice");
    _power.Save(arg_rElement);
    _gain.Save(arg_rElement);
    _SaveLook(arg_rElement);
}

OZTestDevice::OZTestDevice(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                           const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeFX, arg_pEngine, new OZState(arg_rState), arg_pEvents, L"Test Device", {2, 2},
                 kSkinId, arg_pParent, kPanelClipLeds | kPanelPowerLed)
{
    // Counted before the refusal below, so a refused device still balances the destructor's
    // decrement.
    ++s_nLiving;
    // Process reads the knob: resolved now, on the UI thread.
    GetTestState().GetGain().GetControl();
    // The hook sees the device's own state copy; while no hook is set, nothing is refused.
    if (s_fnRefuse && s_fnRefuse(GetTestState()))
        _bValid = 0;
}

void OZTestDevice::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    // Read once, so both blocks of a buffer get the same factor.
    const float fGain = GetTestState().GetGain().GetValue();
    OZPeakMeter* apMeters[2] = {GetMeterL(), GetMeterR()};
    for (size_t i = 0; i < std::min<size_t>(2, arg_rvBlocks.size()); ++i)
    {
        // The shorter length wins: 512 frames asked of a 256-frame block touch 256.
        const uint32_t nFrames = std::min(arg_rTime.nFrames, arg_rvBlocks[i].Frames());
        arg_rvBlocks[i].Scale(fGain, nFrames);
        // Measured after scaling, so a peak of 0.5 at gain 0.5 shows as 0.25.
        if (apMeters[i])
            apMeters[i]->SetLevel(arg_rvBlocks[i].Peak(nFrames));
    }
}

void OZTestDevice::Expand()
{
    // Counts the calls, whatever the action then does.
    ++nExpands;
    OZActDeviceExpand* piAction = new OZActDeviceExpand(this);
    piAction->Release();   // the history keeps its own
}
