/*
 * Runs a FIR filter device whose single track value sets the cutoff. A new value goes through
 * _OnFc to the bar and on to _UpdateCutoff, which redesigns the taps and refreshes the read-out; a
 * new sample rate or a derived class's switch enters at _UpdateCutoff directly. Process convolves
 * each channel with those taps and keeps the unfinished tail in that channel's accumulator for the
 * next piece.
 */
#include "devices/OZFirFilterDevice.h"

#include "core/text/OZString.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"

#include <cstring>

namespace {

const char kFc[] = "Fc";
const float kDefault = 0.5f;   // 1268.75 Hz
// The rate a kernel is designed for while the engine has no driver (rate 0).
const float kFallbackRate = 44100.0f;

float RateOf(OZAudioEngine* arg_pEngine)
{
    const uint32_t nRate = arg_pEngine ? arg_pEngine->AL().SampleRate() : 0;
    return nRate ? static_cast<float>(nRate) : kFallbackRate;
}

}   // namespace

// ------------------------------------------------------------------ state

OZFirFilterDevice::OZFcState::OZFcState(const char* arg_pszType)
    : trackFc(kFc, kDefault, kDefault, OZMIDI::LINK(), &_vpBindings), _pszType(arg_pszType)
{
}

OZFirFilterDevice::OZFcState::OZFcState(const char* arg_pszType, const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement), trackFc(kFc, arg_rElement, kDefault, &_vpBindings), _pszType(arg_pszType)
{
}

// The copied track registers with this object's own _vpBindings, not with those of the source. The
// type name is copied as a pointer, so it must outlive every state; the derived classes pass
// static arrays.
OZFirFilterDevice::OZFcState::OZFcState(const OZFcState& arg_rOther)
    : OZDeviceState(arg_rOther), trackFc(arg_rOther.trackFc, &_vpBindings), _pszType(arg_rOther._pszType)
{
}

void OZFirFilterDevice::OZFcState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", _pszType);
    _power.Save(arg_rElement);
    trackFc.Save(arg_rElement);
}

// ------------------------------------------------------------------ laws

float OZFirFilterDevice::CutoffOf(float arg_fValue)
{
    // The fourth power gives the low frequencies more of the track: a value of 0.25 is only about
    // 98 Hz, and 0.5 is 1268.75 Hz.
    const float fSquare = arg_fValue * arg_fValue;
    return 20.0f + 19980.0f * (fSquare * fSquare);
}

OZStrW OZFirFilterDevice::RulerText(float arg_fPosition)
{
    // Without this case the end of the scale would read "20k0".
    if (arg_fPosition == 1.0f)
        return L"20kHz";
    // At position 0.5 this is 1269.25, which becomes 1.26925 kHz and the label "1k2".
    const float fHz = CutoffOf(arg_fPosition) + 0.5f;
    if (fHz > 1000.0f)
    {
        const float fKHz = fHz / 1000.0f;
        const uint32_t nWhole = static_cast<uint32_t>(fKHz);
        const uint32_t nTenth = static_cast<uint32_t>((fKHz - static_cast<float>(nWhole)) * 10.0f);
        return OZString::UIntToStr(nWhole, 10) + L"k" + OZString::UIntToStr(nTenth, 10);
    }
    return OZString::UIntToStr(static_cast<uint32_t>(fHz), 10);
}

OZStrW OZFirFilterDevice::OZHintKHz::ToText(OZControl* arg_pControl, float arg_fValue)
{
    const uint32_t nHz = static_cast<uint32_t>(CutoffOf(arg_fValue) + 0.5f);
    return OZDeviceFrame::HintText(arg_pControl, OZString::UIntToStr(nHz, 10), L"units_hz");
}

// ------------------------------------------------------------------ device

OZFirFilterDevice::OZFirFilterDevice(uint32_t arg_bHighPass, OZAudioEngine* arg_pEngine, OZControl* arg_pParent,
                                     OZFcState* arg_pState, const IDevice::EVENTS* arg_pEvents, const OZStrW& arg_sName,
                                     uint32_t arg_nSkinId)
    : OZDeviceOZ(OZDeviceInfo::kTypeFilter, arg_pEngine, arg_pState, arg_pEvents, arg_sName, {2, 2}, arg_nSkinId,
                 arg_pParent, kPanelPowerLed),
      _kernel(kTaps, OZFirKernel::kWindowBlackman, OZFirKernel::kFormCentred),
      _bHighPass(arg_bHighPass),
      _fSampleRate(RateOf(arg_pEngine)),
      _barPassArea(this, "barPassArea"),
      _ssegFc(this, "ssegFc"),
      _ruler(this, "ruler")
{
    // Fetched before _OnFc runs, because the handlers ask for these controls with Cached().
    _barPassArea.Get();
    _ssegFc.Get();
    OZVCTrack& rFc = GetFcState().trackFc;
    OZTrackBar* pTrack = rFc.GetControl();
    OZDeviceFrame::SetHintLaw<OZHintKHz>(pTrack);
    // The kernel starts with all taps at zero, which would silence the sound, so the stored value
    // is applied once here to design it and to fill the displays.
    _OnFc(rFc.GetValue());
    _subscriptions.Value(pTrack, this, &OZFirFilterDevice::_OnFc);
    if (OZRuler* pRuler = _ruler.Get())
        pRuler->SetLaw(this);
}

OZFirFilterDevice::~OZFirFilterDevice()
{
    // The ruler lives on in the panel until the base goes: it must not ask a law that is gone.
    if (OZRuler* pRuler = _ruler.Cached())
        pRuler->SetLaw(nullptr);
}

void OZFirFilterDevice::_OnFc(float arg_fValue)
{
    if (OZTrackBar* pTrack = GetFcState().trackFc.GetControl())
        pTrack->SetValue(arg_fValue, 0);
    // Read back from the track instead of using the argument, so the bar shows the same value that
    // _UpdateCutoff designs for.
    const float fValue = GetFcState().trackFc.GetValue();
    // For a value of 0.25 a high-pass shows 0.75 and a low-pass 0.25.
    OZDeviceFrame::ShowBar(_barPassArea.Cached(), OZDeviceFrame::Clamp01(_bHighPass ? 1.0f - fValue : fValue));
    _UpdateCutoff();
}

void OZFirFilterDevice::_UpdateCutoff()
{
    // Takes the value from the state because SampleRateSet and the switches of a derived class
    // call this without one.
    _fCutoff = CutoffOf(GetFcState().trackFc.GetValue());
    if (_bHighPass)
        _kernel.DesignHighPass(_fCutoff, _fSampleRate);
    else
        _kernel.DesignLowPass(_fCutoff, _fSampleRate);
    if (OZSSEG* pReadout = _ssegFc.Cached())
        pReadout->SetNumber(static_cast<int32_t>(_fCutoff + 0.5f));
}

void OZFirFilterDevice::SampleRateSet(uint32_t arg_nSampleRate)
{
    // The design divides by the rate, so the last usable one is kept.
    if (!arg_nSampleRate)
        return;
    _fSampleRate = static_cast<float>(arg_nSampleRate);
    _UpdateCutoff();
}

// arg_nCount must not exceed OZDeviceFrame::kMaxPiece, or the accumulator would overflow. With 256
// samples and 63 taps the result spans 318 values: the first 256 are finished and go out, the
// other 62 are the tail for the next piece.
void OZFirFilterDevice::_Convolve(float* arg_pfSamples, uint32_t arg_nCount, float* arg_pfAccumulator)
{
    ConvolveAccumulate(arg_pfSamples, arg_nCount, _kernel.Taps(), kTaps, arg_pfAccumulator);
    std::memcpy(arg_pfSamples, arg_pfAccumulator, arg_nCount * sizeof(float));
    // The tail moves to the front (the ranges may overlap) and the room behind it is cleared.
    std::memmove(arg_pfAccumulator, arg_pfAccumulator + arg_nCount, (kTaps - 1) * sizeof(float));
    // The next piece is added onto this room, so old output left here would be heard again.
    std::memset(arg_pfAccumulator + kTaps - 1, 0, arg_nCount * sizeof(float));
}

void OZFirFilterDevice::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    // Each channel has its own accumulator, since a tail belongs to the signal that produced it.
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          _Convolve(arg_pfLeft, arg_n, _afAccumulatorL);
                                          _Convolve(arg_pfRight, arg_n, _afAccumulatorR);
                                      });
}
