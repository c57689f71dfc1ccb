/*
 * Compares two audio channels and shows how far they agree or oppose each other. Process feeds the
 * samples into two running energies, one for the sum and one for the difference, and turns them
 * into a single value once per buffer. The sign of that value picks the bar that is filled, and a
 * clearly negative one also latches the LED. The energies carry over from piece to piece and from
 * buffer to buffer, while the LED is the one thing that Process and the reset handler both change.
 */
#include "devices/OZPhaseCorrelator.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZProgressBar.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <cmath>

OZ_DEVICE_FAMILY(PhaseCorrelator)

namespace {

const OZDeviceFactory::OZRow<OZPhaseCorrelator, OZPhaseCorrelator::OZState>
    g_rowPhaseCorrelator OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderPhaseCorrelator, "correlator");

// The two weights add up to 1, so a constant input of 0.5 settles at an energy of 0.25 whatever
// the starting value.
const float kNew = 0.00009f;
const float kKeep = 0.99991f;
// An energy below this is taken as silence: held at 0, a long silence never decays into denormal
// arithmetic (its root, 1e-15, is far below anything the bars tell apart).
const float kFlush = 1e-30f;
// The warning needs a difference root more than about 1.22 times the sum root: with s = 1 and d =
// 1.3 the result is -0.3/2.3, about -0.13.
const float kWarning = -0.1f;

// [audio thread] The smoothed energy after the samples of a + sign x b.
float Smooth(float arg_fEnergy, const float* arg_pfA, const float* arg_pfB, float arg_fSign, uint32_t arg_nCount)
{
    float fEnergy = arg_fEnergy;
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        // With both channels at 0.5 the sum is 1.0 and the difference 0; with opposite signs it is
        // the other way round.
        const float f = arg_pfA[i] + arg_fSign * arg_pfB[i];
        fEnergy = kNew * (f * f) + kKeep * fEnergy;
        // This comparison is false for a NaN, which therefore passes on to the test after the
        // loop.
        if (fEnergy < kFlush)
            fEnergy = 0.0f;
    }
    // A sample that was not finite would hold the energy there for good.
    return std::isfinite(fEnergy) ? fEnergy : 0.0f;
}

}   // namespace

void OZPhaseCorrelator::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "correlator");
    _power.Save(arg_rElement);
}

OZStrW OZPhaseCorrelator::GetDisplayName()
{
    return L"OZ Slim Phase Correlator";
}

float OZPhaseCorrelator::CorrelationOf(float arg_fSum, float arg_fDifference)
{
    // Both energies must not be negative, which holds for averages of squares. Energies of 0.09
    // and 0.01 give roots of 0.3 and 0.1, hence 0.2/0.4 = 0.5.
    const float s = std::sqrt(arg_fSum);
    const float d = std::sqrt(arg_fDifference);
    return s + d != 0.0f ? (s - d) / (s + d) : 0.0f;
}

OZPhaseCorrelator::OZPhaseCorrelator(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                                     const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeAnalysis, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 0}, kSkinId, arg_pParent, kPanelPowerLed),
      _barIn(this, "bar_phase_in"),
      _barOut(this, "bar_phase_out"),
      _ledOut(this, "led_phase_out"),
      _btnReset(this, "btn_phase_reset")
{
    _barIn.Get();
    _barOut.Get();
    _ledOut.Get();
    if (OZButton* pButton = _btnReset.Get())
        _subscriptions.Add<OZMethod<OZPhaseCorrelator>>(&pButton->_evClick, this, &OZPhaseCorrelator::_OnReset);
}

void OZPhaseCorrelator::_OnReset()
{
    OZLED* pLed = _ledOut.Cached();
    if (pLed && pLed->GetState())
        pLed->SetState(0);
}

void OZPhaseCorrelator::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // On this early exit the energies, the bars and the LED all keep their last values.
    if (!IsPowerOn() || arg_rvBlocks.size() < 2)
        return;
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          _fSum = Smooth(_fSum, arg_pfLeft, arg_pfRight, 1.0f, arg_n);
                                          _fDifference = Smooth(_fDifference, arg_pfLeft, arg_pfRight, -1.0f, arg_n);
                                      });
    const float c = CorrelationOf(_fSum, _fDifference);
    // Each branch also sets the other bar to 0, so the two are never filled together. A value of
    // -0.05 fills the out bar to 0.05 and leaves the LED as it is.
    if (c < 0.0f)
    {
        if (c < kWarning)
        {
            OZLED* pLed = _ledOut.Cached();
            if (pLed && !pLed->GetState())
                pLed->SetState(1);
        }
        OZDeviceFrame::ShowBar(_barIn.Cached(), 0.0f);
        OZDeviceFrame::ShowBar(_barOut.Cached(), OZDeviceFrame::Clamp01(-c));
    }
    else
    {
        OZDeviceFrame::ShowBar(_barIn.Cached(), OZDeviceFrame::Clamp01(c));
        OZDeviceFrame::ShowBar(_barOut.Cached(), 0.0f);
    }
}
