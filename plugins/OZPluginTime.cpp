#include "plugins/OZPluginTime.h"

#include <cmath>

namespace {

// A signature term as the whole number a plug-in takes (the transport's value truncated); 0 when
// that is below 1, beyond the largest or no number at all.
int32_t SignatureTerm(double arg_fValue)
{
    if (!std::isfinite(arg_fValue) || arg_fValue < 1.0 || arg_fValue >= OZPluginTime::kMaxSignatureTerm + 1.0)
        return 0;
    return static_cast<int32_t>(arg_fValue);
}

// Within the 64-bit integer range (VST 3 takes the sample position as one), with room to add a piece.
bool SamplePositionFits(double arg_fValue)
{
    return std::isfinite(arg_fValue) && std::fabs(arg_fValue) < 4.0e18;
}

}   // namespace

namespace OZPluginTime {

TRANSPORT Of(const OZAudioEngine::TIMEINFO& arg_rsTime, uint32_t arg_nOffset, double arg_fRate)
{
    TRANSPORT sTransport;
    const bool bRate = std::isfinite(arg_rsTime.fSampleRate) && arg_rsTime.fSampleRate > 0.0;
    sTransport.fSampleRate = bRate ? arg_rsTime.fSampleRate : (arg_fRate > 0.0 ? arg_fRate : 44100.0);

    const double fPosition = arg_rsTime.fSamplePosition + arg_nOffset;
    sTransport.fSamplePosition = SamplePositionFits(fPosition) ? fPosition : 0.0;

    sTransport.bTempoValid = std::isfinite(arg_rsTime.fTempo) && arg_rsTime.fTempo > 0.0;
    if (sTransport.bTempoValid)
        sTransport.fTempo = arg_rsTime.fTempo;

    // A piece after the first starts later in quarter notes too, as far as the tempo tells.
    double fPpq = arg_rsTime.fPpqPosition;
    if (arg_nOffset && bRate && sTransport.bTempoValid)
        fPpq += arg_nOffset / arg_rsTime.fSampleRate * arg_rsTime.fTempo / 60.0;
    sTransport.bPpqValid = std::isfinite(fPpq);
    sTransport.fPpqPosition = sTransport.bPpqValid ? fPpq : 0.0;

    const int32_t nNumerator = SignatureTerm(arg_rsTime.fTimeSigNumerator);
    const int32_t nDenominator = SignatureTerm(arg_rsTime.fTimeSigDenominator);
    sTransport.bSignatureValid = nNumerator && nDenominator;
    if (sTransport.bSignatureValid)
    {
        sTransport.nNumerator = nNumerator;
        sTransport.nDenominator = nDenominator;
    }
    return sTransport;
}

TRANSPORT Resting(double arg_fRate)
{
    OZAudioEngine::TIMEINFO sTime;
    sTime.fSampleRate = arg_fRate;
    sTime.fTempo = kFallbackTempo;
    sTime.fTimeSigNumerator = kFallbackSignature;
    sTime.fTimeSigDenominator = kFallbackSignature;
    return Of(sTime, 0, arg_fRate);
}

}   // namespace OZPluginTime
