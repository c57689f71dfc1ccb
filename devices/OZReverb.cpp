/*
 * Runs stereo audio through a reverb model whose five settings come from wheels on the panel. Each
 * wheel has a handler that scales its position to the model's range, passes it to the model and
 * refreshes a numeric readout. The constructor fetches the readouts, then runs all handlers once
 * with the stored values, and only then subscribes them, so the model is fully set up before the
 * first wheel movement arrives. Process does not look at the wheels: the model carries the
 * settings from the handlers to the audio.
 */
#include "devices/OZReverb.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <cmath>
#include <cstring>

OZ_DEVICE_FAMILY(Reverb)

namespace {

const OZDeviceFactory::OZRow<OZReverb, OZReverb::OZState>
    g_rowReverb OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderReverb, "reverb");

// OnWet multiplies by 3, so this default sends a wet level of 1.0 to the model.
const float kWetDefault = 1.0f / 3.0f;

// The wheel's value handed back to the wheel (nothing happens when it holds it already).
void GiveBack(OZVCWheel& arg_rBinding, float arg_fValue)
{
    if (OZWheel* pWheel = arg_rBinding.GetControl())
        pWheel->SetValue(arg_fValue, 0);
}

void ShowNumber(OZSSEG* arg_pReadout, int32_t arg_nNumber)
{
    if (arg_pReadout)
        arg_pReadout->SetNumber(arg_nNumber);
}

// A level in decibels, blank at silence.
void ShowLevel(OZSSEG* arg_pReadout, float arg_fLevel)
{
    if (!arg_pReadout)
        return;
    // The logarithm of 0 is minus infinity, which has no integer value, so a level of 0 must not
    // reach DecibelsOf.
    if (arg_fLevel > 0.0f)
        arg_pReadout->SetNumber(OZReverb::DecibelsOf(arg_fLevel));
    else
        arg_pReadout->Clear();
}

}   // namespace

// ------------------------------------------------------------------ state

OZReverb::OZState::OZState()
    : wheelDry("dry", 0.0f, 0.0f, OZMIDI::LINK(), &_vpBindings),
      wheelWet("wet", kWetDefault, kWetDefault, OZMIDI::LINK(), &_vpBindings),
      wheelRoomSize("roomSize", 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      wheelDamp("damp", 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      wheelWidth("width", 1.0f, 1.0f, OZMIDI::LINK(), &_vpBindings)
{
}

OZReverb::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      wheelDry("dry", arg_rElement, 0.0f, &_vpBindings),
      wheelWet("wet", arg_rElement, kWetDefault, &_vpBindings),
      wheelRoomSize("roomSize", arg_rElement, 0.5f, &_vpBindings),
      wheelDamp("damp", arg_rElement, 0.5f, &_vpBindings),
      wheelWidth("width", arg_rElement, 1.0f, &_vpBindings)
{
}

// Each wheel takes its value from the source but is given this object's own _vpBindings, so moving
// a wheel of the copy does not go through the source's list.
OZReverb::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      wheelDry(arg_rOther.wheelDry, &_vpBindings),
      wheelWet(arg_rOther.wheelWet, &_vpBindings),
      wheelRoomSize(arg_rOther.wheelRoomSize, &_vpBindings),
      wheelDamp(arg_rOther.wheelDamp, &_vpBindings),
      wheelWidth(arg_rOther.wheelWidth, &_vpBindings)
{
}

void OZReverb::OZState::Save(OZXmlElement& arg_rElement)
{
    // The factory row above is registered under the same text, so a change must be made in both
    // places.
    arg_rElement.SetAttrStr("type", "reverb");
    _power.Save(arg_rElement);
    wheelDry.Save(arg_rElement);
    wheelWet.Save(arg_rElement);
    wheelRoomSize.Save(arg_rElement);
    wheelDamp.Save(arg_rElement);
    wheelWidth.Save(arg_rElement);
}

// ------------------------------------------------------------------ laws

OZStrW OZReverb::GetDisplayName()
{
    return L"OZ Slim Reverb";
}

int32_t OZReverb::DecibelsOf(float arg_fLevel)
{
    // The level must be above 0, which ShowLevel checks before it calls. A level of 2.0 gives
    // 6.02, plus 0.5 is 6.52, and the cast cuts that to 6; a level of 1.0 gives 0.
    return static_cast<int32_t>(20.0 * std::log10(static_cast<double>(arg_fLevel)) + 0.5);
}

// ------------------------------------------------------------------ device

OZReverb::OZReverb(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                   const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeReverb, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(), {2, 2},
                 kSkinId, arg_pParent, kPanelPowerLed),
      _ssegWet(this, "ssegWet"),
      _ssegDry(this, "ssegDry"),
      _ssegDamp(this, "ssegDamp"),
      _ssegRoomSize(this, "ssegRoomSize"),
      _ssegWidth(this, "ssegWidth")
{
    // The readouts are fetched before the handlers run below, because the handlers reach them
    // through Cached().
    _ssegWet.Get();
    _ssegDry.Get();
    _ssegDamp.Get();
    _ssegRoomSize.Get();
    _ssegWidth.Get();
    OZState& rState = GetReverbState();
    // The table pairs each wheel with its handler so that both loops below walk the same list; a
    // new wheel needs one more row here. The bindings are held by reference and belong to the
    // device's own state, not to the constructor's argument.
    const struct
    {
        OZVCWheel& rBinding;
        void (OZReverb::*pHandler)(float);
    } aWheels[] = {{rState.wheelDry, &OZReverb::OnDry},
                   {rState.wheelWet, &OZReverb::OnWet},
                   {rState.wheelRoomSize, &OZReverb::OnRoomSize},
                   {rState.wheelDamp, &OZReverb::OnDamp},
                   {rState.wheelWidth, &OZReverb::OnWidth}};
    // Every handler runs once before any is subscribed.
    for (const auto& rWheel : aWheels)
    {
        rWheel.rBinding.GetControl();
        (this->*rWheel.pHandler)(rWheel.rBinding.GetValue());
    }
    // As the subscriptions come in a second loop, a value handed back to a wheel during the first
    // one cannot call a handler a second time.
    for (const auto& rWheel : aWheels)
        _subscriptions.Value(rWheel.rBinding.GetControl(), this, rWheel.pHandler);
}

void OZReverb::OnDry(float arg_fValue)
{
    GiveBack(GetReverbState().wheelDry, arg_fValue);
    // The wheel's 0 to 1 becomes 0 to 2, so the middle position is a level of 1.0 and reads 0 dB,
    // and the zero position blanks the readout.
    const float fDry = 2.0f * arg_fValue;
    _model.SetDry(fDry);
    ShowLevel(_ssegDry.Cached(), fDry);
}

void OZReverb::OnWet(float arg_fValue)
{
    GiveBack(GetReverbState().wheelWet, arg_fValue);
    _model.SetWet(3.0f * arg_fValue);
    // Update() follows the setter and comes before the readout, so the number shown is taken from
    // the model after it has accepted the change.
    _model.Update();
    ShowLevel(_ssegWet.Cached(), _model.GetWet() / 3.0f * 3.0f);
}

void OZReverb::OnRoomSize(float arg_fValue)
{
    GiveBack(GetReverbState().wheelRoomSize, arg_fValue);
    // The wheel's 0 to 1 becomes 0.7 to 0.98, so the room size stays below 1 even at the top. The
    // middle position gives 0.84.
    _model.SetRoomSize(0.28f * arg_fValue + 0.7f);
    _model.Update();
    const float fRoomSize = _model.GetRoomSize();
    ShowNumber(_ssegRoomSize.Cached(),
               static_cast<int32_t>(((fRoomSize - 0.7f) / 0.28f * 0.28f + 0.7f) * 100.0f + 0.5f));
}

void OZReverb::OnDamp(float arg_fValue)
{
    GiveBack(GetReverbState().wheelDamp, arg_fValue);
    // The model gets 0 to 0.4, while the readout divides by 0.4 again to show a percentage: a damp
    // of 0.2 reads 50.
    _model.SetDamp(0.4f * arg_fValue);
    _model.Update();
    ShowNumber(_ssegDamp.Cached(), static_cast<int32_t>(_model.GetDamp() / 0.4f * 100.0f + 0.5f));
}

void OZReverb::OnWidth(float arg_fValue)
{
    GiveBack(GetReverbState().wheelWidth, arg_fValue);
    _model.SetWidth(arg_fValue);
    _model.Update();
    // Adding 0.5 before the cast rounds to the nearest whole percent: 0.666 gives 66.6, then 67.1,
    // and shows 67.
    ShowNumber(_ssegWidth.Cached(), static_cast<int32_t>(100.0f * _model.GetWidth() + 0.5f));
}

void OZReverb::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // With the power off the model is not run and the input stays in the blocks as it came.
    if (!IsPowerOn())
        return;
    OZDeviceFrame::ForEachStereoPiece(
        arg_rvBlocks, arg_rTime, [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
            // The model writes to the work arrays and the result is then copied over the input,
            // since the blocks serve as both input and output. A piece must not be longer than
            // these arrays.
            _model.ProcessReplace(arg_pfLeft, arg_pfRight, _afWorkL, _afWorkR, static_cast<int32_t>(arg_n));
            std::memcpy(arg_pfLeft, _afWorkL, arg_n * sizeof(float));
            std::memcpy(arg_pfRight, _afWorkR, arg_n * sizeof(float));
        });
}
