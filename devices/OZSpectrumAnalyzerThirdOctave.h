#pragma once
// The third-octave analyser: 32 bands from 16 Hz to 20 kHz, each measured by a band-pass level
// detector. This header holds the detector; the analyser device itself joins it with the built-in
// devices.
#include "audio/WinALRecords.h"
#include "core/text/OZStrW.h"
#include "devices/CFxRbjFilter.h"

#include <cstdint>

class OZSpectrumAnalyzerThirdOctave
{
public:
    // A cascade of equal band-pass sections followed by an RMS detector: the level rises and falls
    // with separate attack and release coefficients, evaluated once per sub-block of 128 samples.
    //
    // Threads: Process runs on the audio thread and allocates nothing: the work buffer is sized
    // once, at construction, for the largest block the rack passes, and longer blocks are taken in
    // pieces of that size (the sub-blocks stay aligned, so the result is that of one pass). Setup
    // is a UI-thread call; SetTimes may run while Process does (each coefficient is one float).
    class FilteredDetector
    {
    public:
        static constexpr uint32_t kMaxBlock = WINAL::kMaxBlockSize;

        /** Attack 0.1 s, release 0.2 s, 44100 Hz, sub-blocks of 128 samples, no sections. */
        FilteredDetector();
        FilteredDetector(const FilteredDetector&) = default;
        FilteredDetector& operator=(const FilteredDetector&) = default;
        virtual ~FilteredDetector() = default;

        /** Stores the times, rate and centre; arg_nSections equal band-pass sections at the centre
            with a Q that narrows from 2.35 at the bottom of the range to 0.48 at 20 kHz; the
            coefficients of SetTimes; level 0. */
        void Setup(float arg_fAttack, float arg_fRelease, float arg_fSampleRate, float arg_fCentre,
                   uint32_t arg_nSections);
        /** Attack and release times in seconds; the time constants are half of them. Times of 0 or
            less make the level jump to each sub-block's RMS. The level is kept. */
        void SetTimes(float arg_fAttack, float arg_fRelease);
        /** Updates the level from arg_nCount samples; the caller's samples are not changed. */
        void Process(const float* arg_pfSamples, uint32_t arg_nCount);

        OZVector<CFxRbjFilter> _vCascade;
        float _fAttack = 0.1f;
        float _fRelease = 0.2f;
        float _fAttackCoef = 0.0f;         // per sample
        float _fReleaseCoef = 0.0f;        // per sample
        float _fAttackBlockCoef = 0.0f;    // per sub-block
        float _fReleaseBlockCoef = 0.0f;   // per sub-block
        /** The detected RMS level of the band: the detector's output, read by the owner. */
        float _fLevel = 0.0f;
        float _fSampleRate = 44100.0f;
        float _fCentre = 0.0f;
        uint32_t _nSubBlock = 128;
        OZVector<float> _vfWork;
    };
};
