#include "devices/OZReverbModel.h"

#include <cstring>

namespace {

constexpr float kInputGain = 0.015f;
constexpr float kAllPassFeedback = 0.5f;

// 0 when the exponent bits are all 0 (zero or a denormal), else the value.
inline float Flush(float arg_f)
{
    uint32_t nBits;
    std::memcpy(&nBits, &arg_f, sizeof(nBits));
    return (nBits & 0x7F800000u) == 0 ? 0.0f : arg_f;
}

// Whether the value is a number within range: not infinite, not NaN (exponent bits not all 1).
inline bool IsFinite(float arg_f)
{
    uint32_t nBits;
    std::memcpy(&nBits, &arg_f, sizeof(nBits));
    return (nBits & 0x7F800000u) != 0x7F800000u;
}

inline float CombStep(OZReverbModel::Comb& arg_rComb, float arg_fInput)
{
    const float fOutput = Flush(arg_rComb.pfLine[arg_rComb.nPosition]);
    arg_rComb.fFilterStore = Flush(fOutput * arg_rComb.fDamp2 + arg_rComb.fFilterStore * arg_rComb.fDamp1);
    arg_rComb.pfLine[arg_rComb.nPosition] = arg_fInput + arg_rComb.fFilterStore * arg_rComb.fFeedback;
    if (++arg_rComb.nPosition >= arg_rComb.nLength)
        arg_rComb.nPosition = 0;
    return fOutput;
}

inline float AllPassStep(OZReverbModel::AllPass& arg_rAllPass, float arg_fInput)
{
    const float fBuffered = Flush(arg_rAllPass.pfLine[arg_rAllPass.nPosition]);
    const float fOutput = fBuffered - arg_fInput;
    arg_rAllPass.pfLine[arg_rAllPass.nPosition] = arg_fInput + fBuffered * arg_rAllPass.fFeedback;
    if (++arg_rAllPass.nPosition >= arg_rAllPass.nLength)
        arg_rAllPass.nPosition = 0;
    return fOutput;
}

}   // namespace

OZReverbModel::OZReverbModel()
    : _fGain(kInputGain),
      _fRoomSize(0.0f),
      _fRoomSize1(0.0f),
      _fDamp(0.0f),
      _fDamp1(0.0f),
      _fWet(0.0f),
      _fWet1(0.0f),
      _fWet2(0.0f),
      _fDry(0.0f),
      _fWidth(0.0f)
{
    float* pfLine = _afLines;
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        Comb* asCombs = nChannel == 0 ? _asCombL : _asCombR;
        for (int i = 0; i < kCombs; ++i)
        {
            const int32_t nLength = kCombLengths[i] + nChannel * kStereoSpread;
            asCombs[i] = Comb{0.0f, 0.0f, 0.0f, 0.0f, pfLine, nLength, 0};
            pfLine += nLength;
        }
        AllPass* asAllPasses = nChannel == 0 ? _asAllPassL : _asAllPassR;
        for (int i = 0; i < kAllPasses; ++i)
        {
            const int32_t nLength = kAllPassLengths[i] + nChannel * kStereoSpread;
            asAllPasses[i] = AllPass{kAllPassFeedback, pfLine, nLength, 0};
            pfLine += nLength;
        }
    }
    // The device's defaults, each step followed by an update.
    _fWet = (1.0f / 3.0f) * 3.0f;
    Update();
    _fRoomSize = 0.5f * 0.28f + 0.7f;
    Update();
    _fDamp = 0.5f * 0.4f;
    _fDry = 0.0f;
    Update();
    _fWidth = 1.0f;
    Update();
    Update();
    Mute();
}

void OZReverbModel::Update()
{
    _fWet1 = _fWet * (_fWidth / 2.0f + 0.5f);
    _fWet2 = _fWet * ((1.0f - _fWidth) / 2.0f);
    _fRoomSize1 = _fRoomSize;
    _fDamp1 = _fDamp;
    _fGain = kInputGain;
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        Comb* asCombs = nChannel == 0 ? _asCombL : _asCombR;
        for (int i = 0; i < kCombs; ++i)
        {
            asCombs[i].fFeedback = _fRoomSize1;
            asCombs[i].fDamp1 = _fDamp1;
            asCombs[i].fDamp2 = 1.0f - _fDamp1;
        }
    }
}

void OZReverbModel::Mute()
{
    std::memset(_afLines, 0, sizeof(_afLines));
    // The low-pass memory would write itself back into the silent lines and sound again a line
    // length later.
    for (int i = 0; i < kCombs; ++i)
    {
        _asCombL[i].fFilterStore = 0.0f;
        _asCombR[i].fFilterStore = 0.0f;
    }
}

void OZReverbModel::ProcessReplace(const float* arg_pfInL, const float* arg_pfInR, float* arg_pfOutL, float* arg_pfOutR,
                                   int32_t arg_nFrames)
{
    for (int32_t n = 0; n < arg_nFrames; ++n)
    {
        // A NaN or infinity fed back through the combs would sound for good: a sample that is none
        // counts as silence, and a network that overflowed anyway starts again from silence.
        const float fInL = IsFinite(arg_pfInL[n]) ? arg_pfInL[n] : 0.0f;
        const float fInR = IsFinite(arg_pfInR[n]) ? arg_pfInR[n] : 0.0f;
        float fInput = (fInL + fInR) * _fGain;
        if (!IsFinite(fInput))
            fInput = 0.0f;
        float fOutL = 0.0f;
        float fOutR = 0.0f;
        for (int i = 0; i < kCombs; ++i)
        {
            fOutL += CombStep(_asCombL[i], fInput);
            fOutR += CombStep(_asCombR[i], fInput);
        }
        for (int i = 0; i < kAllPasses; ++i)
        {
            fOutL = AllPassStep(_asAllPassL[i], fOutL);
            fOutR = AllPassStep(_asAllPassR[i], fOutR);
        }
        if (!IsFinite(fOutL) || !IsFinite(fOutR))
        {
            // The lines' outputs stay 0 for the shortest comb length after this, so it is rare.
            Mute();
            fOutL = 0.0f;
            fOutR = 0.0f;
        }
        arg_pfOutL[n] = fOutL * _fWet1 + fOutR * _fWet2 + fInL * _fDry;
        arg_pfOutR[n] = fOutR * _fWet1 + fOutL * _fWet2 + fInR * _fDry;
    }
}
