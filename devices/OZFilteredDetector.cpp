/*
 * Measures the level of one frequency band: samples run through a cascade of identical band-pass
 * sections, the RMS of each short sub-block is taken, and _fLevel follows it with separate attack
 * and release speeds. Setup must come first, as it builds the cascade and the coefficients that
 * Process relies on; SetTimes can change the speeds later without resetting the level.
 */
#include "devices/OZSpectrumAnalyzerThirdOctave.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using FilteredDetector = OZSpectrumAnalyzerThirdOctave::FilteredDetector;

namespace {

// 0.14999986, by its bit pattern: the constant is not the float nearest to 0.15 (0x3E19999A).
float QualityOffset()
{
    const uint32_t nBits = 0x3E199990;
    float f;
    std::memcpy(&f, &nBits, sizeof(f));
    return f;
}

// The per-sample coefficient of a time constant of half arg_fTime, and the coefficient of
// arg_nSubBlock samples at once.
void Coefficients(float arg_fTime, float arg_fSampleRate, uint32_t arg_nSubBlock, float& arg_rfPerSample,
                  float& arg_rfPerBlock)
{
    // A time of zero or less gives a coefficient of 1, so the level jumps straight to each new RMS
    // value.
    const float fHalf = arg_fTime * 0.5f;
    const double fPerSample =
        fHalf > 0.0f ? 1.0 - std::exp(-1.0 / (static_cast<double>(fHalf) * arg_fSampleRate)) : 1.0;
    arg_rfPerSample = static_cast<float>(fPerSample);
    // What remains of the distance after one sample is raised to the block length: with 0.5 per
    // sample and 3 samples, 1 - 0.5^3 = 0.875.
    arg_rfPerBlock = static_cast<float>(1.0 - std::pow(1.0 - static_cast<double>(arg_rfPerSample), arg_nSubBlock));
}

}   // namespace

FilteredDetector::FilteredDetector() : _vfWork(kMaxBlock, 0.0f)
{
}

void FilteredDetector::Setup(float arg_fAttack, float arg_fRelease, float arg_fSampleRate, float arg_fCentre,
                             uint32_t arg_nSections)
{
    _fAttack = arg_fAttack;
    _fRelease = arg_fRelease;
    _fSampleRate = arg_fSampleRate;
    _fCentre = arg_fCentre;
    _vCascade.assign(arg_nSections, CFxRbjFilter());
    // The bands widen towards the top of the range.
    const float fCos = static_cast<float>(std::cos(M_PI * static_cast<double>(arg_fCentre) / arg_fSampleRate));
    // At 48000 Hz, a centre of 1000 Hz gives a Q of about 2.35 and one of 12000 Hz about 0.15; a
    // lower Q means a wider band.
    const float fQ = 2.2f * fCos + QualityOffset();
    if (!_vCascade.empty())
    {
        _vCascade[0].SetBandPass(arg_fCentre, arg_fSampleRate, fQ);
        for (size_t i = 1; i < _vCascade.size(); ++i)
            _vCascade[i] = _vCascade[0];
    }
    // Needs _fSampleRate, which is why the fields are stored first.
    SetTimes(_fAttack, _fRelease);
    _fLevel = 0.0f;
}

void FilteredDetector::SetTimes(float arg_fAttack, float arg_fRelease)
{
    _fAttack = arg_fAttack;
    _fRelease = arg_fRelease;
    Coefficients(arg_fRelease, _fSampleRate, _nSubBlock, _fReleaseCoef, _fReleaseBlockCoef);
    Coefficients(arg_fAttack, _fSampleRate, _nSubBlock, _fAttackCoef, _fAttackBlockCoef);
}

void FilteredDetector::Process(const float* arg_pfSamples, uint32_t arg_nCount)
{
    const uint32_t nCapacity = static_cast<uint32_t>(_vfWork.size());
    // Either value at zero would keep a loop below from advancing, so it would not end.
    if (nCapacity == 0 || _nSubBlock == 0)
        return;
    float* pfWork = _vfWork.data();
    for (uint32_t nDone = 0; nDone < arg_nCount;)
    {
        const uint32_t n = std::min(arg_nCount - nDone, nCapacity);
        // The sections filter in place, so they work on a copy and the caller's samples stay
        // untouched.
        std::memcpy(pfWork, arg_pfSamples + nDone, n * sizeof(float));
        for (CFxRbjFilter& rSection : _vCascade)
            rSection.Process(pfWork, static_cast<int>(n));
        for (uint32_t nStart = 0; nStart < n; nStart += _nSubBlock)
        {
            const uint32_t nLength = std::min(_nSubBlock, n - nStart);
            float fSum = 0.0f;
            for (uint32_t i = nStart; i < nStart + nLength; ++i)
                fSum += pfWork[i] * pfWork[i];
            // Dividing by the actual length keeps a short last sub-block from reading too low.
            const float fRms = std::sqrt(fSum / static_cast<float>(nLength));
            const float fCoef = fRms > _fLevel ? _fAttackBlockCoef : _fReleaseBlockCoef;
            _fLevel = _fLevel + (fRms - _fLevel) * fCoef;
            // Ends a long decay at exact zero before it reaches denormal floats, which can be slow
            // to compute.
            if (_fLevel < 1e-20f)
                _fLevel = 0.0f;
        }
        nDone += n;
    }
}
