/*
 * Computes band-pass coefficients and runs samples through the recursion they define. SetBandPass
 * must come before the first useful Process, since the initial coefficients are all zero and give
 * silence. Process carries the last two inputs and outputs from call to call, so consecutive
 * buffers filter as one stream.
 */
#include "devices/CFxRbjFilter.h"

#include <cmath>

void CFxRbjFilter::SetBandPass(double arg_fCentre, double arg_fSampleRate, double arg_fQ)
{
    // At a quarter of the sample rate with Q = 1, w is pi/2 and alpha 0.5, so a0 = 1.5, b0 = 1/3,
    // b2 = -1/3, a1 is about 0 and a2 = 1/3.
    const double w = 2.0 * M_PI * arg_fCentre / arg_fSampleRate;
    const double fAlpha = std::sin(w) / (2.0 * arg_fQ);
    const double fA0 = 1.0 + fAlpha;
    _fB0 = static_cast<float>(fAlpha / fA0);
    _fB1 = 0.0f;
    _fB2 = static_cast<float>(-fAlpha / fA0);
    _fA1 = static_cast<float>(-2.0 * std::cos(w) / fA0);
    _fA2 = static_cast<float>((1.0 - fAlpha) / fA0);
}

void CFxRbjFilter::Process(float* arg_pfSamples, int arg_nCount)
{
    const float b0 = _fB0;
    const float b1 = _fB1;
    const float b2 = _fB2;
    const float a1 = _fA1;
    const float a2 = _fA2;
    float x1 = _fX1;
    float x2 = _fX2;
    float y1 = _fY1;
    float y2 = _fY2;
    // Each step is y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 in this order; the unrolled steps only
    // rename the memory instead of shifting it.
    int i = 0;
    // Ten samples take two rounds here and two single steps below.
    for (; i + 4 <= arg_nCount; i += 4)
    {
        float* pf = arg_pfSamples + i;
        const float x0 = pf[0];
        const float y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        const float xa = pf[1];
        const float ya = b0 * xa + b1 * x0 + b2 * x1 - a1 * y0 - a2 * y1;
        const float xb = pf[2];
        const float yb = b0 * xb + b1 * xa + b2 * x0 - a1 * ya - a2 * y0;
        const float xc = pf[3];
        const float yc = b0 * xc + b1 * xb + b2 * xa - a1 * yb - a2 * ya;
        pf[0] = y0;
        pf[1] = ya;
        pf[2] = yb;
        pf[3] = yc;
        // The newest two samples become the memory for the next round.
        x2 = xb;
        x1 = xc;
        y2 = yb;
        y1 = yc;
    }
    for (; i < arg_nCount; ++i)
    {
        const float x = arg_pfSamples[i];
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        arg_pfSamples[i] = y;
    }
    if (std::fabs(y1) < 1e-20f)
        y1 = 0.0f;
    if (std::fabs(y2) < 1e-20f)
        y2 = 0.0f;
    _fX1 = x1;
    _fX2 = x2;
    _fY1 = y1;
    _fY2 = y2;
}
