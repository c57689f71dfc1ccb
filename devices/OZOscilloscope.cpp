/*
 * Feeds the samples of up to two blocks to a display and to level meters, and lets six wheels
 * control how the curves are drawn. One handler per kind of wheel serves both channels; the
 * channel number given at subscription tells it which curve to change. Each handler first passes
 * through _Couple, which moves the twin wheel as well while sync is on, and then sets its own
 * curve on the display. The constructor applies the stored wheel values directly, so opening a
 * device with sync on does not level its two channels. Channel numbers differ between the
 * handlers, the wheel arrays and the display calls, so each conversion matters.
 */
#include "devices/OZOscilloscope.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZDisplay.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZWheel.h"
#include "rack/actions/OZActDeviceExpand.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <algorithm>

OZ_DEVICE_FAMILY(Oscilloscope)

namespace {

const OZDeviceFactory::OZRow<OZOscilloscope, OZOscilloscope::OZState>
    g_rowOscilloscope OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderOscilloscope, "oscilloscope");

using Handler = void (OZOscilloscope::*)(float, uint32_t);

}   // namespace

// ------------------------------------------------------------------ state

OZOscilloscope::OZState::OZState()
    : wheelScaleXL("scalex_l", 0.0f, 0.0f, OZMIDI::LINK(), &_vpBindings),
      wheelScaleYL("scaley_l", 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      wheelOffsetYL("offsety_l", 0.75f, 0.75f, OZMIDI::LINK(), &_vpBindings),
      wheelScaleXR("scalex_r", 0.0f, 0.0f, OZMIDI::LINK(), &_vpBindings),
      wheelScaleYR("scaley_r", 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      wheelOffsetYR("offsety_r", 0.25f, 0.25f, OZMIDI::LINK(), &_vpBindings),
      switchSync("btn_sync", 0, 0, OZMIDI::LINK(), &_vpBindings)
{
}

// The defaults repeat those of the default constructor, so a change to one belongs in both. The
// offsets differ on purpose of position: 0.75 for the left curve and 0.25 for the right.
OZOscilloscope::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      wheelScaleXL("scalex_l", arg_rElement, 0.0f, &_vpBindings),
      wheelScaleYL("scaley_l", arg_rElement, 0.5f, &_vpBindings),
      wheelOffsetYL("offsety_l", arg_rElement, 0.75f, &_vpBindings),
      wheelScaleXR("scalex_r", arg_rElement, 0.0f, &_vpBindings),
      wheelScaleYR("scaley_r", arg_rElement, 0.5f, &_vpBindings),
      wheelOffsetYR("offsety_r", arg_rElement, 0.25f, &_vpBindings),
      switchSync("btn_sync", arg_rElement, 0, &_vpBindings)
{
}

// Each binding is copied with this state's own _vpBindings, keeping the two states' lists
// separate.
OZOscilloscope::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      wheelScaleXL(arg_rOther.wheelScaleXL, &_vpBindings),
      wheelScaleYL(arg_rOther.wheelScaleYL, &_vpBindings),
      wheelOffsetYL(arg_rOther.wheelOffsetYL, &_vpBindings),
      wheelScaleXR(arg_rOther.wheelScaleXR, &_vpBindings),
      wheelScaleYR(arg_rOther.wheelScaleYR, &_vpBindings),
      wheelOffsetYR(arg_rOther.wheelOffsetYR, &_vpBindings),
      switchSync(arg_rOther.switchSync, &_vpBindings)
{
}

void OZOscilloscope::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "oscilloscope");
    _power.Save(arg_rElement);
    switchSync.Save(arg_rElement);
    wheelScaleXL.Save(arg_rElement);
    wheelScaleYL.Save(arg_rElement);
    wheelOffsetYL.Save(arg_rElement);
    wheelScaleXR.Save(arg_rElement);
    wheelScaleYR.Save(arg_rElement);
    wheelOffsetYR.Save(arg_rElement);
    // Adds the look of the panel after the controls; the other settings are written by the
    // bindings themselves.
    _SaveLook(arg_rElement);
}

// ------------------------------------------------------------------ laws

OZStrW OZOscilloscope::GetDisplayName()
{
    return L"OZ Oscilloscope";
}

uint32_t OZOscilloscope::BlocksOf(float arg_fValue, uint32_t arg_nMaxBlocks)
{
    // Clamping keeps the float within the range of the cast, even for a value outside the wheel's
    // range.
    const float v = OZDeviceFrame::Clamp01(arg_fValue);
    // At least 1, because nMax - 1 is unsigned and would wrap to a huge number for a maximum of 0.
    const uint32_t nMax = std::max<uint32_t>(arg_nMaxBlocks, 1);
    // The added 1 makes one block the minimum. With a maximum of 9, value 0 gives 1, 0.3 gives 3.4
    // and so 3, and 1 gives 9; the maximum is reached only at the very end of the wheel.
    return static_cast<uint32_t>(static_cast<float>(nMax - 1) * v + 1.0f);
}

// ------------------------------------------------------------------ device

OZOscilloscope::OZOscilloscope(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                               const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeAnalysis, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 0}, kSkinId, arg_pParent, kPanelClipLeds | kPanelPowerLed),
      _display(this, "display")
{
    OZState& rState = GetScopeState();
    // These point into the device's own state object, so they are valid only as long as that
    // object is. Index 0 is left and 1 is right, the opposite of kLeft and kRight.
    _apScaleX[0] = &rState.wheelScaleXL;
    _apScaleX[1] = &rState.wheelScaleXR;
    _apScaleY[0] = &rState.wheelScaleYL;
    _apScaleY[1] = &rState.wheelScaleYR;
    _apOffsetY[0] = &rState.wheelOffsetYL;
    _apOffsetY[1] = &rState.wheelOffsetYR;
    OZDisplay* pDisplay = _display.Get();
    // One row per wheel: its binding, the handler for its kind and the channel passed along with
    // each value. A row with the wrong channel would make a wheel drive the other curve.
    const struct
    {
        OZVCWheel* pBinding;
        Handler pHandler;
        uint32_t nChannel;
    } aWheels[] = {
        {_apScaleX[0], &OZOscilloscope::OnScaleX, kLeft},   {_apScaleY[0], &OZOscilloscope::OnScaleY, kLeft},
        {_apOffsetY[0], &OZOscilloscope::OnOffsetY, kLeft}, {_apScaleX[1], &OZOscilloscope::OnScaleX, kRight},
        {_apScaleY[1], &OZOscilloscope::OnScaleY, kRight},  {_apOffsetY[1], &OZOscilloscope::OnOffsetY, kRight}};
    for (const auto& rWheel : aWheels)
    {
        OZWheel* pWheel = rWheel.pBinding->GetControl();
        // The channel travels as user data, which is why three handlers are enough for six wheels.
        _subscriptions.Add<OZMethodValue1UD<OZOscilloscope, float, uint32_t>>(pWheel ? &pWheel->_evValue : nullptr,
                                                                              this, rWheel.pHandler, rWheel.nChannel);
    }
    rState.switchSync.GetControl();
    // The wheels' values straight to the display, without the handlers.
    if (pDisplay)
    {
        const uint32_t nMax = pDisplay->GetMaxBlocks();
        // SetHistoryTarget takes 0 for the left curve, whereas SetScale and SetOffset below take 1
        // for it. The handlers use the same numbers.
        pDisplay->SetHistoryTarget(BlocksOf(rState.wheelScaleXL.GetValue(), nMax), 0);
        pDisplay->SetHistoryTarget(BlocksOf(rState.wheelScaleXR.GetValue(), nMax), 1);
        pDisplay->SetScale(rState.wheelScaleYL.GetValue(), 1);
        pDisplay->SetScale(rState.wheelScaleYR.GetValue(), 0);
        pDisplay->SetOffset(rState.wheelOffsetYL.GetValue(), 1);
        pDisplay->SetOffset(rState.wheelOffsetYR.GetValue(), 0);
    }
}

void OZOscilloscope::_Couple(PAIR& arg_rWheels, float arg_fValue, uint32_t arg_nChannel)
{
    // The handlers set only their own channel on the display, so the other curve follows through
    // its wheel's handler, not through a call made here.
    if (GetScopeState().switchSync.GetValue() == 1)
    {
        for (OZVCWheel* pBinding : arg_rWheels)
        {
            if (OZWheel* pWheel = pBinding->GetControl())
                pWheel->SetValue(arg_fValue, 0);
        }
    }
    // The channel must be converted before it is used as an index: kLeft is 1, but the left wheel
    // is at 0. This also runs with sync off, where it is the only wheel set.
    if (OZWheel* pWheel = arg_rWheels[_DisplayChannel(arg_nChannel)]->GetControl())
        pWheel->SetValue(arg_fValue, 0);
}

void OZOscilloscope::OnScaleX(float arg_fValue, uint32_t arg_nChannel)
{
    _Couple(_apScaleX, arg_fValue, arg_nChannel);
    // The block count depends on the display's own maximum, so it is asked for on each change and
    // not stored.
    if (OZDisplay* pDisplay = _display.Cached())
        pDisplay->SetHistoryTarget(BlocksOf(arg_fValue, pDisplay->GetMaxBlocks()), _DisplayChannel(arg_nChannel));
}

void OZOscilloscope::OnScaleY(float arg_fValue, uint32_t arg_nChannel)
{
    _Couple(_apScaleY, arg_fValue, arg_nChannel);
    // Left is passed as 1 here, so _DisplayChannel, which gives 0 for left, must not be used in
    // its place.
    if (OZDisplay* pDisplay = _display.Cached())
        pDisplay->SetScale(arg_fValue, arg_nChannel == kLeft ? 1 : 0);
}

void OZOscilloscope::OnOffsetY(float arg_fValue, uint32_t arg_nChannel)
{
    _Couple(_apOffsetY, arg_fValue, arg_nChannel);
    if (OZDisplay* pDisplay = _display.Cached())
        pDisplay->SetOffset(arg_fValue, arg_nChannel == kLeft ? 1 : 0);
}

void OZOscilloscope::Expand()
{
    // The panel is not touched here; the work is left to the action, and this function gives up
    // its own reference straight after creating it.
    OZActDeviceExpand* piAction = new OZActDeviceExpand(this);
    piAction->Release();   // the history keeps its own
}

void OZOscilloscope::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    OZDisplay* pDisplay = _display.Cached();
    OZPeakMeter* apMeters[2] = {GetMeterL(), GetMeterR()};
    // A single block feeds the left side only, an empty list does nothing, and blocks beyond the
    // second are ignored.
    for (uint32_t c = 0; c < std::min<size_t>(2, arg_rvBlocks.size()); ++c)
    {
        const float* pfSamples = arg_rvBlocks[c].Samples();
        const uint32_t nFrames = OZDeviceFrame::Frames(arg_rTime, arg_rvBlocks[c]);
        // The block index serves as the display channel: 0 is left, the numbering SetHistoryTarget
        // uses and not that of kLeft.
        if (pDisplay && pfSamples)
            pDisplay->PushBlock(pfSamples, nFrames, c);
        if (apMeters[c])
            apMeters[c]->SetLevel(OZDeviceFrame::Peak(pfSamples, nFrames));
    }
}
