/*
 * Splits the audio into 32 frequency bands a third of an octave apart and shows each band's level
 * on a logarithmic bar. Process copies the left channel, the right channel or their sum into
 * _afMonitor, runs every detector over it, then applies the gain and BarOf to the levels. The
 * switch handlers make each group exclusive and store the choice in the state's atomics: Process
 * loads the monitor mode for each block, whereas a new response is pushed into the detectors by
 * _ApplyResponse. _Design sets up the bank at construction and again when the sample rate changes.
 */
#include "devices/OZSpectrumAnalyzerThirdOctave.h"

#include "audio/IWinAL.h"
#include "core/system/OZStartupOrder.h"
#include "core/text/OZString.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <algorithm>
#include <cmath>
#include <string>

OZ_DEVICE_FAMILY(SpectrumAnalyzerThirdOctave)

using ThirdOctave = OZSpectrumAnalyzerThirdOctave;

namespace {

// The string is the same one Save writes as the type, so the two have to change together.
const OZDeviceFactory::OZRow<ThirdOctave, ThirdOctave::OZState> g_rowThirdOctave
    OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderSpectrumAnalyzerThirdOctave, "spectrumanalyzerthirdoctave");

// Entry b names the band whose frequency is CentreOf(b), so the order must follow that formula:
// entry 0 stands for 15.8 Hz, entry 18 for 1000 Hz and entry 31 for about 19953 Hz.
const wchar_t* const kLabels[ThirdOctave::kBands] = {L"16",  L"20",  L"25",  L"31.5", L"40",  L"50",   L"63",  L"80",
                                                     L"100", L"125", L"160", L"200",  L"250", L"315",  L"400", L"500",
                                                     L"630", L"800", L"1k",  L"1k25", L"1k6", L"2k",   L"2k5", L"3k15",
                                                     L"4k",  L"5k",  L"6k3", L"8k",   L"10k", L"12k5", L"16k", L"20k"};

// The rate a bank is designed for while the engine has no driver (rate 0).
const float kFallbackRate = 44100.0f;

// x^(1/4) as the square root of the square root.
float Fourth(float arg_f)
{
    // For inputs from 0 to 1 this rises steeply at first: 0 stays 0, 0.0625 already gives 0.5, and
    // 1 stays 1.
    return std::sqrt(std::sqrt(arg_f));
}

// The monitor mode and the response of a state read from a file: those of its lit switches, the
// first lit in the state's order; none lit gives left plus right and fast.
uint32_t MonitorOf(const ThirdOctave::OZState& arg_rState)
{
    if (arg_rState.switchMonL.GetValue())
        return ThirdOctave::kMonitorLeft;
    if (arg_rState.switchMonLR.GetValue())
        return ThirdOctave::kMonitorBoth;
    if (arg_rState.switchMonR.GetValue())
        return ThirdOctave::kMonitorRight;
    return ThirdOctave::kMonitorBoth;
}

uint32_t ResponseOf(const ThirdOctave::OZState& arg_rState)
{
    if (arg_rState.switchRespFast.GetValue())
        return ThirdOctave::kResponseFast;
    if (arg_rState.switchRespMedium.GetValue())
        return ThirdOctave::kResponseMedium;
    if (arg_rState.switchRespSlow.GetValue())
        return ThirdOctave::kResponseSlow;
    return ThirdOctave::kResponseFast;
}

}   // namespace

// ------------------------------------------------------------------ state

ThirdOctave::OZState::OZState()
    : switchMonL("monL", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchMonLR("monLR", 1, 1, OZMIDI::LINK(), &_vpBindings),
      switchMonR("monR", 0, 0, OZMIDI::LINK(), &_vpBindings),
      wheelGain("gain", 0.0f, 0.0f, OZMIDI::LINK(), &_vpBindings),
      switchRespFast("respFast", 1, 1, OZMIDI::LINK(), &_vpBindings),
      switchRespMedium("respMedium", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchRespSlow("respSlow", 0, 0, OZMIDI::LINK(), &_vpBindings)
{
}

ThirdOctave::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      switchMonL("monL", arg_rElement, 0, &_vpBindings),
      switchMonLR("monLR", arg_rElement, 1, &_vpBindings),
      switchMonR("monR", arg_rElement, 0, &_vpBindings),
      wheelGain("gain", arg_rElement, 0.0f, &_vpBindings),
      switchRespFast("respFast", arg_rElement, 1, &_vpBindings),
      switchRespMedium("respMedium", arg_rElement, 0, &_vpBindings),
      switchRespSlow("respSlow", arg_rElement, 0, &_vpBindings)
{
    // Save writes only the switches, so the two modes are derived here, once all the switches have
    // been read.
    nMonitor = MonitorOf(*this);
    nResponse = ResponseOf(*this);
}

// Atomics cannot be copied directly, hence the loads. Each control is given this object's own
// _vpBindings, not the list of the state it is copied from.
ThirdOctave::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      nMonitor(arg_rOther.nMonitor.load()),
      nResponse(arg_rOther.nResponse.load()),
      switchMonL(arg_rOther.switchMonL, &_vpBindings),
      switchMonLR(arg_rOther.switchMonLR, &_vpBindings),
      switchMonR(arg_rOther.switchMonR, &_vpBindings),
      wheelGain(arg_rOther.wheelGain, &_vpBindings),
      switchRespFast(arg_rOther.switchRespFast, &_vpBindings),
      switchRespMedium(arg_rOther.switchRespMedium, &_vpBindings),
      switchRespSlow(arg_rOther.switchRespSlow, &_vpBindings)
{
}

void ThirdOctave::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "spectrumanalyzerthirdoctave");
    _power.Save(arg_rElement);
    switchMonL.Save(arg_rElement);
    switchMonLR.Save(arg_rElement);
    switchMonR.Save(arg_rElement);
    wheelGain.Save(arg_rElement);
    switchRespFast.Save(arg_rElement);
    switchRespMedium.Save(arg_rElement);
    switchRespSlow.Save(arg_rElement);
}

// ------------------------------------------------------------------ laws

OZStrW ThirdOctave::GetDisplayName()
{
    return L"OZ Spectrum Analyzer (1/3 Octave)";
}

float ThirdOctave::CentreOf(uint32_t arg_nBand)
{
    // Ten bands make a decade, so neighbours differ by a factor of about 1.259. Band 0 gives
    // 10^1.2, or 15.8 Hz, and band 18 gives 10^3, or 1000 Hz.
    return std::pow(10.0f, static_cast<float>(arg_nBand + 12) / 10.0f);
}

const wchar_t* ThirdOctave::LabelOf(uint32_t arg_nBand)
{
    // An index past the last band yields an empty text, never null, so ToText can build its string
    // from the result.
    return arg_nBand < kBands ? kLabels[arg_nBand] : L"";
}

// Low bands get longer times than high ones. An unknown response returns false and leaves both
// outputs untouched, which lets _ApplyResponse keep a detector's present times.
bool ThirdOctave::TimesOf(uint32_t arg_nResponse, float arg_fCentre, float& arg_rfAttack, float& arg_rfRelease)
{
    const float f = arg_fCentre;
    // Both ramps run from 0 at 30 Hz to 1, xr reaching it at 1000 Hz for the release and xa at 100
    // Hz for the attack. Outside they are held at the ends, so the fourth root never sees a
    // negative number.
    const float xr = f <= 30.0f ? 0.0f : f >= 1000.0f ? 1.0f : (f - 30.0f) / 970.0f;
    const float xa = f <= 30.0f ? 0.0f : f >= 100.0f ? 1.0f : (f - 30.0f) / 70.0f;
    switch (arg_nResponse)
    {
    case kResponseFast:
        // Up to 30 Hz the attack is 0.252 and the release 1.4; from 1000 Hz on they are about
        // 0.153 and 0.312. The fourth root puts much of the drop near the low end: at 90.6 Hz, xr
        // is 0.0625 and the release is already down to about 0.66.
        arg_rfAttack = std::exp(-0.5f * Fourth(xa)) * 180.0f * 0.0014f;
        arg_rfRelease = std::exp(-1.5f * Fourth(xr)) * 1000.0f * 0.0014f;
        return true;
    case kResponseMedium:
        // Here and in the slow case only the release depends on the band. It falls from 1.82 to
        // about 0.56 for medium, and from 4.2 to about 2.24 for slow.
        arg_rfAttack = 0.343f;
        arg_rfRelease = std::exp(-1.18f * Fourth(xr)) * 1300.0f * 0.0014f;
        return true;
    case kResponseSlow:
        arg_rfAttack = 1.4f;
        arg_rfRelease = std::exp(-0.63f * Fourth(xr)) * 3000.0f * 0.0014f;
        return true;
    default: return false;
    }
}

float ThirdOctave::BarOf(float arg_fLevel)
{
    // Written as a negation so that NaN also ends here, along with zero and negative levels,
    // before the logarithm.
    if (!(arg_fLevel > 0.0f))
        return 0.0f;
    // The bar spans 40 dB: level 1 fills it, 0.1 gives half and 0.01 gives 0. Levels beyond either
    // end are clamped.
    return OZDeviceFrame::Clamp01(1.0f + 0.5f * std::log10(arg_fLevel));
}

OZStrW ThirdOctave::ToText(float arg_fPosition)
{
    // Positions 0 to 1 cover the 31 steps between the first and last band, and the fraction is cut
    // off: 0.5 gives 15.5, hence band 15, "500". Negative positions take band 0, because
    // converting a negative float to unsigned is undefined.
    const float fIndex = arg_fPosition * 31.0f;
    return LabelOf(fIndex > 0.0f ? static_cast<uint32_t>(fIndex) : 0);
}

OZStrW ThirdOctave::OZHintGain::ToText(OZControl* arg_pControl, float arg_fValue)
{
    // Uses the same 9 v + 1 as the factor in Process, so the hint matches what the bars show: 0
    // gives 0 dB, 0.5 about 14.8 dB and 1 gives 20 dB.
    const double fDb = 20.0 * std::log10(9.0 * static_cast<double>(arg_fValue) + 1.0);
    return OZDeviceFrame::HintText(arg_pControl, L"+" + OZString::DoubleToStr(fDb, 1), L"units_db");
}

// ------------------------------------------------------------------ device

ThirdOctave::OZSpectrumAnalyzerThirdOctave(OZAudioEngine* arg_pEngine, OZControl* arg_pParent,
                                           const OZState& arg_rState, const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeAnalysis, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 0}, kSkinId, arg_pParent, kPanelPowerLed),
      _vDetectors(kBands),
      _ruler(this, "ruler")
{
    for (uint32_t b = 0; b < kBands; ++b)
        _apBars[b] = GetControl<OZProgressBar>("band" + std::to_string(b));
    // The rate is 0 without an engine too. The bank then starts at the fallback rate, and
    // SampleRateSet redesigns it if a different rate arrives.
    const uint32_t nRate = arg_pEngine ? arg_pEngine->AL().SampleRate() : 0;
    _Design(nRate ? static_cast<float>(nRate) : kFallbackRate);
    if (OZRuler* pRuler = _ruler.Get())
        pRuler->SetLaw(this);
    // The handlers are subscribed after _Design, so a response handler finds detectors that are
    // already set up. The gain wheel needs no handler because Process reads its value for every
    // block.
    OZState& rState = GetAnalyzerState();
    OZDeviceFrame::SetHintLaw<OZHintGain>(rState.wheelGain.GetControl());
    _subscriptions.Value(rState.switchMonL.GetControl(), this, &ThirdOctave::OnMonL);
    _subscriptions.Value(rState.switchMonLR.GetControl(), this, &ThirdOctave::OnMonLR);
    _subscriptions.Value(rState.switchMonR.GetControl(), this, &ThirdOctave::OnMonR);
    _subscriptions.Value(rState.switchRespFast.GetControl(), this, &ThirdOctave::OnRespFast);
    _subscriptions.Value(rState.switchRespMedium.GetControl(), this, &ThirdOctave::OnRespMedium);
    _subscriptions.Value(rState.switchRespSlow.GetControl(), this, &ThirdOctave::OnRespSlow);
}

ThirdOctave::~OZSpectrumAnalyzerThirdOctave()
{
    // The ruler lives on in the panel until the base goes: it must not ask a law that is gone.
    if (OZRuler* pRuler = _ruler.Cached())
        pRuler->SetLaw(nullptr);
}

void ThirdOctave::_Design(float arg_fSampleRate)
{
    _fSampleRate = arg_fSampleRate;
    for (uint32_t b = 0; b < kBands; ++b)
        _vDetectors[b].Setup(1.0f, 1.0f, arg_fSampleRate, CentreOf(b), kSections);
    // Has to follow the Setup calls: it reads each detector's centre and gives it the times of the
    // chosen response.
    _ApplyResponse();
}

void ThirdOctave::SampleRateSet(uint32_t arg_nSampleRate)
{
    // An unchanged rate returns early, so the detectors are not set up anew for nothing. A bank
    // designed at the 44100 fallback therefore stays as it is when the driver reports 44100.
    if (!arg_nSampleRate || static_cast<float>(arg_nSampleRate) == _fSampleRate)
        return;
    // The sections are rewritten whole: the audio thread stays out meanwhile.
    WINAL::IWinAL& rLayer = _pEngine->AL();
    rLayer.Lock();
    _Design(static_cast<float>(arg_nSampleRate));
    rLayer.Unlock();
}

void ThirdOctave::_ApplyResponse()
{
    const uint32_t nResponse = GetAnalyzerState().nResponse.load(std::memory_order_relaxed);
    // The times depend on the centre frequency, so each detector gets its own pair.
    for (FilteredDetector& rDetector : _vDetectors)
    {
        float fAttack = 0.0f, fRelease = 0.0f;
        if (TimesOf(nResponse, rDetector._fCentre, fAttack, fRelease))
            rDetector.SetTimes(fAttack, fRelease);
    }
}

void ThirdOctave::OnMonL(int arg_nValue)
{
    // Only lighting a switch selects a mode. A 0 is ignored, so when a sibling's handler clears
    // this switch, the mode that handler stores is not disturbed.
    if (!arg_nValue)
        return;
    OZState& rState = GetAnalyzerState();
    rState.switchMonLR.SetValue(0);
    rState.switchMonR.SetValue(0);
    rState.nMonitor = kMonitorLeft;
}

void ThirdOctave::OnMonLR(int arg_nValue)
{
    if (!arg_nValue)
        return;
    OZState& rState = GetAnalyzerState();
    rState.switchMonL.SetValue(0);
    rState.switchMonR.SetValue(0);
    rState.nMonitor = kMonitorBoth;
}

void ThirdOctave::OnMonR(int arg_nValue)
{
    if (!arg_nValue)
        return;
    OZState& rState = GetAnalyzerState();
    rState.switchMonL.SetValue(0);
    rState.switchMonLR.SetValue(0);
    rState.nMonitor = kMonitorRight;
}

void ThirdOctave::OnRespFast(int arg_nValue)
{
    if (!arg_nValue)
        return;
    OZState& rState = GetAnalyzerState();
    rState.switchRespMedium.SetValue(0);
    rState.switchRespSlow.SetValue(0);
    rState.nResponse = kResponseFast;
    // Must come after nResponse is stored, since _ApplyResponse reads the choice from there.
    _ApplyResponse();
}

void ThirdOctave::OnRespMedium(int arg_nValue)
{
    if (!arg_nValue)
        return;
    OZState& rState = GetAnalyzerState();
    rState.switchRespFast.SetValue(0);
    rState.switchRespSlow.SetValue(0);
    rState.nResponse = kResponseMedium;
    _ApplyResponse();
}

void ThirdOctave::OnRespSlow(int arg_nValue)
{
    if (!arg_nValue)
        return;
    OZState& rState = GetAnalyzerState();
    rState.switchRespMedium.SetValue(0);
    rState.switchRespFast.SetValue(0);
    rState.nResponse = kResponseSlow;
    _ApplyResponse();
}

void ThirdOctave::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // Both channels are needed, whatever the monitor mode. On this return the detectors and the
    // bars keep their last values.
    if (!IsPowerOn() || arg_rvBlocks.size() < 2)
        return;
    OZState& rState = GetAnalyzerState();
    // Loaded once, so a switch pressed meanwhile takes effect at the next block and one block
    // never mixes two modes.
    const uint32_t nMonitor = rState.nMonitor.load(std::memory_order_relaxed);
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          switch (nMonitor)
                                          {
                                          case kMonitorLeft:
                                              // The detectors work on a copy, so the audio passing
                                              // through the rack stays unchanged.
                                              std::copy(arg_pfLeft, arg_pfLeft + arg_n, _afMonitor);
                                              break;
                                          case kMonitorRight:
                                              std::copy(arg_pfRight, arg_pfRight + arg_n, _afMonitor);
                                              break;
                                          case kMonitorBoth:
                                              // The sum is not halved: identical channels read
                                              // twice the level of one alone, 6 dB more, which
                                              // raises a bar by about 0.15.
                                              for (uint32_t i = 0; i < arg_n; ++i)
                                                  _afMonitor[i] = arg_pfLeft[i] + arg_pfRight[i];
                                              break;
                                          default: break;
                                          }
                                          for (FilteredDetector& rDetector : _vDetectors)
                                              rDetector.Process(_afMonitor, arg_n);
                                      });
    // The factor runs from 1 to 10 and scales only the displayed level, not what the detectors
    // hold. Fully up, it lifts a bar by half its length.
    const float k = 9.0f * rState.wheelGain.GetValue() + 1.0f;
    for (uint32_t b = 0; b < kBands; ++b)
    {
        // A band that stopped being finite (a sample that was no number) is cleared, memories and
        // level, so it recovers.
        FilteredDetector& rDetector = _vDetectors[b];
        if (!std::isfinite(rDetector._fLevel))
        {
            // Clearing the level alone would not be enough: a NaN left in the sections' past
            // outputs would feed back into the next block. The bar shows 0 for this block.
            rDetector._fLevel = 0.0f;
            for (CFxRbjFilter& rSection : rDetector._vCascade)
                rSection._fX1 = rSection._fX2 = rSection._fY1 = rSection._fY2 = 0.0f;
        }
        OZDeviceFrame::ShowBar(_apBars[b], BarOf(k * rDetector._fLevel));
    }
}
