/*
 * Turns one track bar value into a linear factor and multiplies a stereo pair by it. The
 * constructor fetches the panel's controls, runs the value handler once by hand and only then
 * subscribes it, so the stored value and later changes take the same path. The handler redraws the
 * bars and the read-out and publishes the factor in an atomic, from which the audio side takes it
 * without touching the track bar. The state class carries the value to and from XML and into
 * copies.
 */
#include "devices/OZGain.h"

#include "core/system/OZStartupOrder.h"
#include "core/text/OZString.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <cmath>

OZ_DEVICE_FAMILY(Gain)

namespace {

const OZDeviceFactory::OZRow<OZGain, OZGain::OZState>
    g_rowGain OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderGain, "gain");

const char kGain[] = "gain";
const float kDefault = 0.5f;   // 0 dB

}   // namespace

// ------------------------------------------------------------------ state

OZGain::OZState::OZState() : trackGain(kGain, kDefault, kDefault, OZMIDI::LINK(), &_vpBindings)
{
}

OZGain::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), trackGain(kGain, arg_rElement, kDefault, &_vpBindings)
{
}

// The copied binding is given this object's own _vpBindings, not the list of the state it is
// copied from.
OZGain::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther), trackGain(arg_rOther.trackGain, &_vpBindings)
{
}

void OZGain::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "gain");
    _power.Save(arg_rElement);
    trackGain.Save(arg_rElement);
}

// ------------------------------------------------------------------ laws

OZStrW OZGain::OZHintGain::ToText(OZControl* arg_pControl, float arg_fValue)
{
    // Only an exact 0 is silence, because GainOf returns 0 there alone. The formula below would
    // show -20.0 for it, while 0.01 correctly reads -19.6.
    if (arg_fValue == 0.0f)
        return OZDeviceFrame::HintText(arg_pControl, L"-\u221E", L"units_db");
    // A negative number carries its own sign.
    const OZStrW sDb = OZString::FloatToStr(40.0f * arg_fValue - 20.0f, 1);
    // 0.75 gives 10.0 and becomes "+10.0"; exactly 0.5 gives 0.0 and gets no sign.
    return OZDeviceFrame::HintText(arg_pControl, arg_fValue > 0.5f ? OZStrW(L"+" + sDb) : sDb, L"units_db");
}

OZStrW OZGain::GetDisplayName()
{
    return L"OZ Slim Gain";
}

float OZGain::GainOf(float arg_fValue)
{
    // 0.5 gives exponent 1 and 10^0 = 1 (unchanged), 0.75 gives 10^0.5 or about 3.16 (+10 dB), 1
    // gives 10 (+20 dB). Without the zero test the bottom would yield 10^-1 = 0.1, which is still
    // audible at -20 dB.
    const float fExponent = 2.0f * arg_fValue;
    return fExponent != 0.0f ? std::pow(10.0f, fExponent - 1.0f) : 0.0f;
}

int32_t OZGain::ReadoutOf(float arg_fValue)
{
    // The cast cuts towards zero, so the half is added with the sign of the value: 0.28 gives
    // -8.8, then -9.3, then -9.
    const float fDb = 40.0f * arg_fValue - 20.0f;
    return static_cast<int32_t>(fDb < 0.0f ? fDb - 0.5f : fDb + 0.5f);
}

// ------------------------------------------------------------------ device

OZGain::OZGain(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
               const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeDynamics, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 2}, kSkinId, arg_pParent, kPanelPowerLed),
      _barPlus(this, "barAreaGainPlus"),
      _barMinus(this, "barAreaGainMinus"),
      _ssegGain(this, "ssegGain"),
      _ledClip(this, "ledClip")
{
    // Fetched here because _OnGain below and Process reach these controls only through Cached().
    _barPlus.Get();
    _barMinus.Get();
    _ssegGain.Get();
    _ledClip.Get();
    OZVCTrack& rGain = GetGainState().trackGain;
    OZTrackBar* pTrack = rGain.GetControl();
    OZDeviceFrame::SetHintLaw<OZHintGain>(pTrack);
    // Without this call the factor would stay at its initial 1.0, whatever value was loaded, until
    // the bar is first moved.
    _OnGain(rGain.GetValue());
    _subscriptions.Value(pTrack, this, &OZGain::_OnGain);
}

void OZGain::_OnGain(float arg_fValue)
{
    // At most one bar is filled: 0.25 shows the minus bar at 0.5 and the plus bar at 0, 0.75 the
    // reverse, and 0.5 leaves both at 0.
    OZDeviceFrame::ShowBar(_barMinus.Cached(),
                           arg_fValue < 0.5f ? OZDeviceFrame::Clamp01(1.0f - 2.0f * arg_fValue) : 0.0f);
    OZDeviceFrame::ShowBar(_barPlus.Cached(),
                           arg_fValue >= 0.5f ? OZDeviceFrame::Clamp01(2.0f * arg_fValue - 1.0f) : 0.0f);
    OZVCTrack& rGain = GetGainState().trackGain;
    if (OZTrackBar* pTrack = rGain.GetControl())
        pTrack->SetValue(arg_fValue, 0);
    // The factor follows the value the track bar took (clamped), not the argument.
    _fGain.store(GainOf(rGain.GetValue()), std::memory_order_relaxed);
    if (OZSSEG* pReadout = _ssegGain.Cached())
    {
        // Blank at the bottom, since ReadoutOf would give -20 for what is silence.
        if (arg_fValue == 0.0f)
            pReadout->Clear();
        else
            pReadout->SetNumber(ReadoutOf(arg_fValue));
    }
}

void OZGain::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    // Loaded once, so the whole buffer is scaled by one factor even if the bar moves meanwhile.
    const float fGain = _fGain.load(std::memory_order_relaxed);
    bool bClip = false;
    OZDeviceFrame::ForEachStereoPiece(
        arg_rvBlocks, arg_rTime, [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
            // Scaling comes before the peak test, so the lamp reports the level leaving the
            // device, not the one entering it.
            OZDeviceFrame::Scale(arg_pfLeft, arg_n, fGain);
            OZDeviceFrame::Scale(arg_pfRight, arg_n, fGain);
            // The right channel is measured only while the left one stays within full scale.
            if (!bClip)
                bClip = OZDeviceFrame::Peak(arg_pfLeft, arg_n) > 1.0f || OZDeviceFrame::Peak(arg_pfRight, arg_n) > 1.0f;
        });
    if (bClip)
    {
        if (OZLED* pLed = _ledClip.Cached())
            pLed->SetState(1);
    }
}
