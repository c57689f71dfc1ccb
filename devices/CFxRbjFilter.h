#pragma once
// One biquad section with band-pass coefficients after the RBJ audio-EQ cookbook (constant 0 dB
// peak gain), in direct form I. The third-octave analyser runs cascades of equal sections.
//
// Threads: Process runs on the audio thread and allocates nothing; SetBandPass is a UI-thread call.

class CFxRbjFilter
{
public:
    CFxRbjFilter() = default;
    CFxRbjFilter(const CFxRbjFilter&) = default;
    CFxRbjFilter& operator=(const CFxRbjFilter&) = default;
    virtual ~CFxRbjFilter() = default;

    /** Band-pass at arg_fCentre Hz for arg_fSampleRate Hz with quality arg_fQ, computed in double and
        stored as floats; the filter's memory is kept. */
    void SetBandPass(double arg_fCentre, double arg_fSampleRate, double arg_fQ);

    /** Filters arg_nCount samples in place. Four samples per step, with the same result as one at a
        time; afterwards output memory below 1e-20 in magnitude is set to 0, so that a decaying band
        never reaches denormal arithmetic. */
    void Process(float* arg_pfSamples, int arg_nCount);

    // Coefficients (already divided by a0) and memory, in this order.
    float _fB0 = 0.0f;
    float _fB1 = 0.0f;
    float _fB2 = 0.0f;
    float _fA1 = 0.0f;
    float _fA2 = 0.0f;
    float _fY1 = 0.0f;
    float _fY2 = 0.0f;
    float _fX1 = 0.0f;
    float _fX2 = 0.0f;
};
