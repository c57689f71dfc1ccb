#pragma once
// The transport as a hosted plug-in is told it. The program's own transport may hold values no plug-in
// format allows (a signature of 0/0 or 7/0.5, which truncates to 7/0, read from a damaged project, a tempo wheel at 0,
// a position that went non-finite): plug-ins divide by what they are told is valid, on the audio thread. Every host
// fills its plug-in's time record from this, never from the transport directly.
//
// Threads: any; allocates nothing.
#include "audio/OZAudioEngine.h"

#include <cstdint>

namespace OZPluginTime {

/** The largest signature numerator or denominator told as valid: far beyond any notation, and small
    enough that a plug-in's integer bar arithmetic on it cannot overflow. */
constexpr int32_t kMaxSignatureTerm = 256;
/** The tempo and signature that stand in the fields when the transport's are not valid. */
constexpr double kFallbackTempo = 120.0;
constexpr int32_t kFallbackSignature = 4;

/** The transport of one piece, each field finite and each flag set only where the field keeps its
    format's promise. */
struct TRANSPORT
{
    double fSampleRate = 44100.0;   // above 0
    double fSamplePosition = 0.0;   // finite, within the 64-bit integer range
    double fPpqPosition = 0.0;      // finite (0 when not valid)
    double fTempo = kFallbackTempo;
    int32_t nNumerator = kFallbackSignature;
    int32_t nDenominator = kFallbackSignature;
    bool bPpqValid = false;
    bool bTempoValid = false;       // the transport's tempo is finite and above 0
    bool bSignatureValid = false;   // both terms, truncated, lie from 1 to kMaxSignatureTerm
};

/** The transport of the piece that starts arg_nOffset frames into the record's block. A rate that is
    not above 0 (or not finite) is replaced by arg_fRate. */
TRANSPORT Of(const OZAudioEngine::TIMEINFO& arg_rsTime, uint32_t arg_nOffset, double arg_fRate);

/** A stopped transport at its start: 120 beats per minute in 4/4 at the rate. What a plug-in is told
    before its first block. */
TRANSPORT Resting(double arg_fRate);

}   // namespace OZPluginTime
