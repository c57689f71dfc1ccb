/*
 * Shows the peak level of two audio channels on a pair of meters and writes to no sample. The
 * device works on its own copy of the state it is given, and the hold wheel in that copy is what
 * Save stores. During construction the stored wheel value goes through the same handler that later
 * receives the wheel's movements, so there is one path from wheel position to hold time. Process
 * does not use the hold time; it only turns samples into levels.
 */
#include "devices/OZPeakMeterDevice.h"

#include "core/system/OZStartupOrder.h"
#include "core/text/OZString.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(PeakMeterDevice)

namespace {

const OZDeviceFactory::OZRow<OZPeakMeterDevice, OZPeakMeterDevice::OZState>
    g_rowPeakMeter OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderPeakMeter, "peakmeter");

const char kPeakHold[] = "peakHold";
const float kDefault = 0.5f;   // 1500 ms

}   // namespace

// ------------------------------------------------------------------ state

OZPeakMeterDevice::OZState::OZState() : wheelPeakHold(kPeakHold, kDefault, kDefault, OZMIDI::LINK(), &_vpBindings)
{
}

OZPeakMeterDevice::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), wheelPeakHold(kPeakHold, arg_rElement, kDefault, &_vpBindings)
{
}

// The copied wheel is given this object's own _vpBindings, not the source's, so the two states do
// not share a list.
OZPeakMeterDevice::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther), wheelPeakHold(arg_rOther.wheelPeakHold, &_vpBindings)
{
}

void OZPeakMeterDevice::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "peakmeter");
    _power.Save(arg_rElement);
    wheelPeakHold.Save(arg_rElement);
}

// ------------------------------------------------------------------ laws

OZStrW OZPeakMeterDevice::OZHintMs::ToText(OZControl* arg_pControl, float arg_fValue)
{
    return OZDeviceFrame::HintText(arg_pControl, OZString::IntToStr(HoldOf(arg_fValue)), L"units_msec");
}

OZStrW OZPeakMeterDevice::GetDisplayName()
{
    return L"OZ Peak Meter";
}

int32_t OZPeakMeterDevice::HoldOf(float arg_fValue)
{
    // The clamp comes before the cast, so a value of 1.2 gives 3000 and not 3600. The cast drops
    // the fraction: 0.3335 gives 1000.5 and returns 1000.
    return static_cast<int32_t>(3000.0f * OZDeviceFrame::Clamp01(arg_fValue));
}

// ------------------------------------------------------------------ device

OZPeakMeterDevice::OZPeakMeterDevice(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                                     const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeAnalysis, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 0}, kSkinId, arg_pParent, kPanelClipLeds | kPanelPowerLed)
{
    OZVCWheel& rHold = GetPeakState().wheelPeakHold;
    OZWheel* pWheel = rHold.GetControl();
    OZDeviceFrame::SetHintLaw<OZHintMs>(pWheel);
    // This direct call gives the meters the stored hold time during construction, without waiting
    // for the wheel to move.
    _OnPeakHold(rHold.GetValue());
    _subscriptions.Value(pWheel, this, &OZPeakMeterDevice::_OnPeakHold);
}

void OZPeakMeterDevice::_OnPeakHold(float arg_fValue)
{
    if (OZWheel* pWheel = GetPeakState().wheelPeakHold.GetControl())
        pWheel->SetValue(arg_fValue, 0);
    const int32_t nHold = HoldOf(arg_fValue);
    for (OZPeakMeter* pMeter : {GetMeterL(), GetMeterR()})
    {
        // Each meter is checked by itself, so a panel with only one of them still gets its hold
        // time.
        if (pMeter)
            pMeter->SetHoldTime(nHold);
    }
}

void OZPeakMeterDevice::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    OZPeakMeter* pMeterL = GetMeterL();
    OZPeakMeter* pMeterR = GetMeterR();
    // The lambda runs once per piece, so a meter receives the peak of each piece separately and
    // not one peak for the whole buffer.
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          if (pMeterL)
                                              pMeterL->SetLevel(OZDeviceFrame::Peak(arg_pfLeft, arg_n));
                                          if (pMeterR)
                                              pMeterR->SetLevel(OZDeviceFrame::Peak(arg_pfRight, arg_n));
                                      });
}
