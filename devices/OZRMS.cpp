/*
 * Measures the average loudness and the peaks of two audio channels and shows both on the panel.
 * Process takes the wheel's value from the state, turns it into a smoothing coefficient, and
 * updates one running mean square per channel. The means live in the device between buffers, and
 * their roots are taken only for display, after the last piece. The peak meters are fed alongside
 * from the same samples but share nothing with the averages.
 */
#include "devices/OZRMS.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <cmath>

OZ_DEVICE_FAMILY(RMS)

namespace {

const OZDeviceFactory::OZRow<OZRMS, OZRMS::OZState> g_rowRMS OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderRMS,
                                                                                            "rmsmeter");

const char kRmsAtt[] = "rmsAtt";
const float kDefault = 0.5f;
// A mean square below this shows nothing (its root is 1e-15, far below the bars' -40 dB); held at
// 0, the average of a long silence never decays into denormal arithmetic.
const float kFlush = 1e-30f;

// [audio thread] The smoothed mean square after the samples.
float Smooth(float arg_fMean, const float* arg_pfSamples, uint32_t arg_nCount, float arg_fK)
{
    // The old mean and the new square are weighted to add up to 1, so a steady input settles at
    // its own square. With a coefficient of 0 the mean keeps its value.
    const float fKeep = 1.0f - arg_fK;
    float fMean = arg_fMean;
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        // With a coefficient of 0.00009, a mean of 0 and a sample of 1.0, one step gives 0.00009.
        fMean = arg_fK * arg_pfSamples[i] * arg_pfSamples[i] + fKeep * fMean;
        if (fMean < kFlush)
            fMean = 0.0f;
    }
    // A sample that was not finite would hold the average there for good.
    return std::isfinite(fMean) ? fMean : 0.0f;
}

}   // namespace

// ------------------------------------------------------------------ state

OZRMS::OZState::OZState() : wheelRmsAtt(kRmsAtt, kDefault, kDefault, OZMIDI::LINK(), &_vpBindings)
{
}

OZRMS::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), wheelRmsAtt(kRmsAtt, arg_rElement, kDefault, &_vpBindings)
{
}

// The wheel is copied with a pointer to this object's own _vpBindings, so the source can go away
// without leaving the copy tied to its list.
OZRMS::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther), wheelRmsAtt(arg_rOther.wheelRmsAtt, &_vpBindings)
{
}

void OZRMS::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "rmsmeter");
    _power.Save(arg_rElement);
    wheelRmsAtt.Save(arg_rElement);
}

// ------------------------------------------------------------------ laws

OZStrW OZRMS::GetDisplayName()
{
    return L"OZ RMS Meter";
}

float OZRMS::CoefficientOf(float arg_fValue)
{
    // A wheel at 0 gives 0.00018, a time constant of about 5600 samples; at 0.5 it gives 0.00009,
    // about 11 100 samples. There is no clamp here, so the value must lie within 0 to 1.
    return (1.0f - arg_fValue) * 0.00018f;
}

float OZRMS::BarOf(float arg_fRms)
{
    // An RMS value of 0.5 lands at about 0.85 of the bar, since half its base-10 logarithm is
    // about -0.15.
    return OZPeakMeter::LevelToPosition(arg_fRms, -0.5f);
}

// ------------------------------------------------------------------ device

OZRMS::OZRMS(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
             const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeAnalysis, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 0}, kSkinId, arg_pParent, kPanelPowerLed),
      _barL(this, "barL"),
      _barR(this, "barR"),
      _peakL(this, "peakL"),
      _peakR(this, "peakR")
{
    // The controls are fetched here with Get(), and Process then uses Cached() for them on the
    // audio thread.
    _barL.Get();
    _barR.Get();
    OZPeakMeter* pMeterL = _peakL.Get();
    OZPeakMeter* pMeterR = _peakR.Get();
    OZVCWheel& rRmsAtt = GetRmsState().wheelRmsAtt;
    OZWheel* pWheel = rRmsAtt.GetControl();
    if (pWheel)
        pWheel->SetValue(pWheel->GetValue(), 0);
    // The handler need not run once beforehand, because Process takes the coefficient from the
    // binding and not from a member that a handler sets.
    _subscriptions.Value(pWheel, this, &OZRMS::_OnRmsAtt);
    // The panel flags bind the clip lamps to the base's meters only: these meters take them here.
    if (pMeterL)
        pMeterL->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipL"));
    if (pMeterR)
        pMeterR->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipR"));
}

void OZRMS::_OnRmsAtt(float arg_fValue)
{
    if (OZWheel* pWheel = GetRmsState().wheelRmsAtt.GetControl())
        pWheel->SetValue(arg_fValue, 0);
}

void OZRMS::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // On this exit the means stand still, and they go on from their old values when processing
    // resumes.
    if (!IsPowerOn() || arg_rvBlocks.size() < 2)
        return;
    // Taken once per buffer, so all pieces of a buffer are smoothed at the same speed.
    const float fK = CoefficientOf(GetRmsState().wheelRmsAtt.GetValue());
    OZPeakMeter* pMeterL = _peakL.Cached();
    OZPeakMeter* pMeterR = _peakR.Cached();
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          // The mean goes in and comes back out, which joins the
                                          // pieces into one continuous average; the peaks below
                                          // start afresh with each piece.
                                          _fMeanL = Smooth(_fMeanL, arg_pfLeft, arg_n, fK);
                                          _fMeanR = Smooth(_fMeanR, arg_pfRight, arg_n, fK);
                                          if (pMeterL)
                                              pMeterL->SetLevel(OZDeviceFrame::Peak(arg_pfLeft, arg_n));
                                          if (pMeterR)
                                              pMeterR->SetLevel(OZDeviceFrame::Peak(arg_pfRight, arg_n));
                                      });
    // The root must follow the averaging, as averaging roots would give a different measure. A
    // mean square of 0.01 has the root 0.1, which puts the bar at 0.5.
    OZDeviceFrame::ShowBar(_barL.Cached(), BarOf(std::sqrt(_fMeanL)));
    OZDeviceFrame::ShowBar(_barR.Cached(), BarOf(std::sqrt(_fMeanR)));
}
