/*
 * Mutes quiet samples of a stereo pair against a threshold derived from one track bar. The value
 * handler converts the bar's position to a linear threshold and stores it once per channel in
 * atomics; the audio side loads both at the start of a buffer, meters each piece and then gates it
 * in place. The constructor runs the handler once before subscribing it, so the loaded position is
 * in force from the start. The state class keeps only the track value, and the threshold is
 * recomputed from it.
 */
#include "devices/OZNoiseGate.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZTrackBar.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <cmath>

OZ_DEVICE_FAMILY(NoiseGate)

namespace {

const OZDeviceFactory::OZRow<OZNoiseGate, OZNoiseGate::OZState>
    g_rowNoiseGate OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderNoiseGate, "noisegate");

const char kGate[] = "gate";
const float kDefault = 0.0f;   // -40 dB

// [audio thread] Sets every sample of magnitude at or below the threshold to 0.
void Gate(float* arg_pfSamples, uint32_t arg_nCount, float arg_fThreshold)
{
    // Each sample is judged alone, with no memory of its neighbours. With a threshold of 0.01,
    // -0.008 becomes 0 while 0.02 passes at its full value, not reduced by the threshold. The
    // comparison includes equality, so at a threshold of 1.0 a sample of exactly 1.0 or -1.0 is
    // muted too.
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        if (std::fabs(arg_pfSamples[i]) <= arg_fThreshold)
            arg_pfSamples[i] = 0.0f;
    }
}

}   // namespace

// ------------------------------------------------------------------ state

OZNoiseGate::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), trackGate(kGate, arg_rElement, kDefault, &_vpBindings)
{
}

// The track is bound to the new state's own _vpBindings, so the copy does not share the source's
// list.
OZNoiseGate::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther), trackGate(arg_rOther.trackGate, &_vpBindings)
{
}

void OZNoiseGate::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "noisegate");
    _power.Save(arg_rElement);
    trackGate.Save(arg_rElement);
}

// ------------------------------------------------------------------ device

OZStrW OZNoiseGate::GetDisplayName()
{
    return L"OZ Noise Gate";
}

float OZNoiseGate::ThresholdOf(float arg_fValue)
{
    // Position 0.5 gives -20 dB and 10^-1 = 0.1; 0 gives 0.01 and 1 gives 1.0. The result is never
    // 0 within the bar's range, so the lowest position still gates at -40 dB and only switching
    // the power off bypasses the gate. The value is not clamped here.
    return std::pow(10.0f, (1.0f - arg_fValue) * -40.0f / 20.0f);
}

OZNoiseGate::OZNoiseGate(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                         const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeDynamics, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 2}, kSkinId, arg_pParent, kPanelPowerLed),
      _peakL(this, "peakL"),
      _peakR(this, "peakR"),
      _barGate(this, "barGateArea")
{
    // The meter pointers are kept for the clip lamps at the end, which are connected only where a
    // meter was found.
    OZPeakMeter* pMeterL = _peakL.Get();
    OZPeakMeter* pMeterR = _peakR.Get();
    _barGate.Get();
    OZVCTrack& rGate = GetGateState().trackGate;
    OZTrackBar* pTrack = rGate.GetControl();
    // The thresholds start at 0, which would mute nothing audible; this call puts the loaded
    // position in force before the first change arrives.
    _OnGate(rGate.GetValue());
    _subscriptions.Value(pTrack, this, &OZNoiseGate::_OnGate);
    // The panel flags bind the clip lamps to the base's meters only: these meters take them here.
    if (pMeterL)
        pMeterL->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipL"));
    if (pMeterR)
        pMeterR->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipR"));
}

void OZNoiseGate::_OnGate(float arg_fValue)
{
    // Both channels get the same threshold, as there is only one bar; the separate fields let
    // Process treat each side on its own.
    const float fThreshold = ThresholdOf(arg_fValue);
    _fThresholdL.store(fThreshold, std::memory_order_relaxed);
    _fThresholdR.store(fThreshold, std::memory_order_relaxed);
    OZDeviceFrame::ShowBar(_barGate.Cached(), OZDeviceFrame::Clamp01(arg_fValue));
    if (OZTrackBar* pTrack = GetGateState().trackGate.GetControl())
        pTrack->SetValue(arg_fValue, 0);
}

void OZNoiseGate::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // With the power off the blocks keep their samples, and the meters get no new levels either.
    if (!IsPowerOn())
        return;
    // Read outside the lambda so that every piece of this buffer is gated with the same pair of
    // thresholds.
    const float fThresholdL = _fThresholdL.load(std::memory_order_relaxed);
    const float fThresholdR = _fThresholdR.load(std::memory_order_relaxed);
    OZPeakMeter* pMeterL = _peakL.Cached();
    OZPeakMeter* pMeterR = _peakR.Cached();
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          // The meters see the signal before the gate.
                                          if (pMeterL)
                                              pMeterL->SetLevel(OZDeviceFrame::Peak(arg_pfLeft, arg_n));
                                          if (pMeterR)
                                              pMeterR->SetLevel(OZDeviceFrame::Peak(arg_pfRight, arg_n));
                                          // Must follow the Peak calls, because Gate overwrites
                                          // the samples in place and the meters would otherwise
                                          // miss what was muted.
                                          Gate(arg_pfLeft, arg_n, fThresholdL);
                                          Gate(arg_pfRight, arg_n, fThresholdR);
                                      });
}
