/*
 * Shifts a stereo pair to one side by adding part of one channel to the other and reducing the
 * source by the same part. The audio side reads the track value itself at the start of each
 * buffer, so there is no stored factor to keep in step. The value handler therefore only maintains
 * the panel: it fills one of two bars and sets the track bar. The constructor runs it once before
 * subscribing it, and connects the device's own meters to their clip lamps. The state class saves,
 * loads and copies the single pan value.
 */
#include "devices/OZPanner.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZTrackBar.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(Panner)

namespace {

const OZDeviceFactory::OZRow<OZPanner, OZPanner::OZState>
    g_rowPanner OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderPanner, "panner");

const char kPan[] = "pan";
const float kDefault = 0.5f;   // centre

}   // namespace

// ------------------------------------------------------------------ state

OZPanner::OZState::OZState() : trackPan(kPan, kDefault, kDefault, OZMIDI::LINK(), &_vpBindings)
{
}

OZPanner::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), trackPan(kPan, arg_rElement, kDefault, &_vpBindings)
{
}

// The new state's own _vpBindings is passed, so the copied track is not tied to the source's list.
OZPanner::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther), trackPan(arg_rOther.trackPan, &_vpBindings)
{
}

void OZPanner::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "panner");
    _power.Save(arg_rElement);
    trackPan.Save(arg_rElement);
}

// ------------------------------------------------------------------ device

OZStrW OZPanner::GetDisplayName()
{
    return L"OZ Slim Panner";
}

OZPanner::OZPanner(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                   const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeSpacializer, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 2}, kSkinId, arg_pParent, kPanelPowerLed),
      _peakL(this, "peakL"),
      _peakR(this, "peakR"),
      _barL(this, "barAreaL"),
      _barR(this, "barAreaR")
{
    OZPeakMeter* pMeterL = _peakL.Get();
    OZPeakMeter* pMeterR = _peakR.Get();
    // Fetched before the first _OnPan call, which reads both bars only through Cached().
    _barL.Get();
    _barR.Get();
    OZVCTrack& rPan = GetPanState().trackPan;
    OZTrackBar* pTrack = rPan.GetControl();
    // Gives the bars the loaded position. The sound does not depend on this call, since Process
    // reads the track value directly.
    _OnPan(rPan.GetValue());
    _subscriptions.Value(pTrack, this, &OZPanner::_OnPan);
    // The panel flags bind the clip lamps to the base's meters only: these meters take them here.
    if (pMeterL)
        pMeterL->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipL"));
    if (pMeterR)
        pMeterR->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipR"));
}

void OZPanner::_OnPan(float arg_fValue)
{
    // At 0.25 the left bar shows 1 - 0.5 = 0.5 and the right one 0; at 0.75 it is the other way
    // round, and at 0.5 both are 0.
    OZDeviceFrame::ShowBar(_barL.Cached(), arg_fValue < 0.5f ? OZDeviceFrame::Clamp01(1.0f - 2.0f * arg_fValue) : 0.0f);
    OZDeviceFrame::ShowBar(_barR.Cached(),
                           arg_fValue >= 0.5f ? OZDeviceFrame::Clamp01(2.0f * arg_fValue - 1.0f) : 0.0f);
    if (OZTrackBar* pTrack = GetPanState().trackPan.GetControl())
        pTrack->SetValue(arg_fValue, 0);
}

void OZPanner::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // With the power off the pair passes unpanned and the meters get no new level.
    if (!IsPowerOn())
        return;
    // Read once, before the pieces, so that the fold added to one channel and the cut in the other
    // always match within a buffer.
    const float fPan = GetPanState().trackPan.GetValue();
    OZPeakMeter* pMeterL = _peakL.Cached();
    OZPeakMeter* pMeterR = _peakR.Cached();
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          // Exactly 0.5 enters neither branch: the samples are
                                          // left alone and only metered.
                                          if (fPan < 0.5f)
                                          {
                                              // The far channel joins the near one before it is attenuated.
                                              const float fFold = (0.5f - fPan) * 2.0f;
                                              // At 0.25 the fold is 0.5, so L = 0.4 and R = 0.6
                                              // become 0.4 + 0.3 = 0.7 and 0.3; the sum stays 1.0.
                                              // At 0 the left side holds L + R and the right one
                                              // is silent. Scaling first would add an already
                                              // reduced right channel and lose part of it.
                                              OZDeviceFrame::MixAdd(arg_pfLeft, arg_pfRight, arg_n, fFold);
                                              OZDeviceFrame::Scale(arg_pfRight, arg_n, 1.0f - fFold);
                                          }
                                          else if (fPan > 0.5f)
                                          {
                                              // The mirror case: at 0.9 the fold is 0.8, so the
                                              // right channel gains 0.8 of the left, which keeps
                                              // 0.2.
                                              const float fFold = (fPan - 0.5f) * 2.0f;
                                              OZDeviceFrame::MixAdd(arg_pfRight, arg_pfLeft, arg_n, fFold);
                                              OZDeviceFrame::Scale(arg_pfLeft, arg_n, 1.0f - fFold);
                                          }
                                          // Placed after the branches so the meters show the
                                          // panned signal, including any rise from the added
                                          // channel.
                                          if (pMeterL)
                                              pMeterL->SetLevel(OZDeviceFrame::Peak(arg_pfLeft, arg_n));
                                          if (pMeterR)
                                              pMeterR->SetLevel(OZDeviceFrame::Peak(arg_pfRight, arg_n));
                                      });
}
