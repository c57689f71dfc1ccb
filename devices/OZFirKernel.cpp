/*
 * Owns an array of FIR taps and fills it with windowed-sinc low-pass or high-pass designs. A
 * design writes the raw sinc into the existing array and then has ApplyWindow shape it by the
 * stored window type and form, so a changed setting shows up at the next design. Two static
 * helpers convert between taps and spectra with ALGLIB's transforms: one builds a kernel from
 * sampled magnitudes, the other measures a kernel's magnitude response.
 */
#include "devices/OZFirKernel.h"

#include "fasttransforms.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace {

float* NewTaps(int32_t arg_nTaps)
{
    // A failed allocation ends in the program's out-of-memory stop (operator new's handler).
    return arg_nTaps > 0 ? new float[arg_nTaps]() : nullptr;
}

}   // namespace

// A negative count is treated as 0. The class relies on _pfTaps being null exactly when _nTaps is
// 0.
OZFirKernel::OZFirKernel(int32_t arg_nTaps, uint32_t arg_nWindowType, uint32_t arg_nForm)
    : _nTaps(arg_nTaps > 0 ? arg_nTaps : 0),
      _pfTaps(NewTaps(arg_nTaps)),
      _nWindowType(arg_nWindowType),
      _nForm(arg_nForm)
{
}

OZFirKernel::OZFirKernel(const OZFirKernel& arg_rOther)
    : _nTaps(arg_rOther._nTaps),
      _pfTaps(NewTaps(arg_rOther._nTaps)),
      _nWindowType(arg_rOther._nWindowType),
      _nForm(arg_rOther._nForm)
{
    if (_pfTaps && arg_rOther._pfTaps)
        std::memcpy(_pfTaps, arg_rOther._pfTaps, sizeof(float) * _nTaps);
}

OZFirKernel& OZFirKernel::operator=(const OZFirKernel& arg_rOther)
{
    if (this == &arg_rOther)
        return *this;
    _nWindowType = arg_rOther._nWindowType;
    _nForm = arg_rOther._nForm;
    // With equal counts the array stays where it is, so pointers obtained from Taps() remain
    // valid; otherwise they dangle after this call.
    if (_nTaps != arg_rOther._nTaps)
    {
        delete[] _pfTaps;
        _nTaps = arg_rOther._nTaps;
        _pfTaps = NewTaps(_nTaps);
    }
    if (_pfTaps && arg_rOther._pfTaps)
        std::memcpy(_pfTaps, arg_rOther._pfTaps, sizeof(float) * _nTaps);
    return *this;
}

OZFirKernel::~OZFirKernel()
{
    delete[] _pfTaps;
}

// For Blackman over 3 taps, index 0 gives 0.42 - 0.5 + 0.08 = 0 and index 1 gives 0.42 + 0.5 +
// 0.08 = 1. arg_fCount must not be 1, as the division is by arg_fCount - 1.
float OZFirKernel::WindowSymmetric(float arg_fA0, float arg_fA1, float arg_fA2, float arg_fIndex, float arg_fCount)
{
    const float fLast = arg_fCount - 1.0f;
    return arg_fA0 + arg_fA1 * std::cos(kTwoPi * arg_fIndex / fLast) + arg_fA2 * std::cos(kFourPi * arg_fIndex / fLast);
}

float OZFirKernel::WindowCentred(float arg_fA0, float arg_fA1, float arg_fA2, float arg_fIndex, float arg_fCount)
{
    const float fLast = arg_fCount - 1.0f;
    // Runs from -(N-1) at tap 0 to 0 at the last tap. At tap 0 the cosines are -1 and 1, so the
    // negative fA1 adds to the sum and Blackman gives 1; at the last tap both are 1 and it falls
    // to 0.
    const float fDistance = arg_fIndex - fLast;
    return arg_fA0 + arg_fA1 * std::cos(kPi * fDistance / fLast) + arg_fA2 * std::cos(kTwoPi * fDistance / fLast);
}

// Multiplies in place, so it belongs once after each fresh design; a second call would apply the
// window twice.
void OZFirKernel::ApplyWindow()
{
    // One tap is the window's centre, which every window leaves as it is (the formulas would divide
    // 0 by 0 there).
    if (!_pfTaps || _nTaps < 2)
        return;
    float fA0 = 0.0f;
    float fA1 = 0.0f;
    float fA2 = 0.0f;
    switch (_nWindowType)
    {
    case kWindowTriangle:
        if (_nForm != kFormCentred)
            return;
        // Five taps get the factors 1, 0.75, 0.5, 0.25 and 0.
        for (int32_t i = 0; i < _nTaps; ++i)
            _pfTaps[i] *= 1.0f - static_cast<float>(i) / static_cast<float>(_nTaps - 1);
        return;
    case kWindowHann:
        fA0 = 0.5f;
        fA1 = -0.5f;
        break;
    case kWindowHamming:
        fA0 = 0.54f;
        fA1 = -0.46f;
        break;
    case kWindowBlackman:
        fA0 = 0.42f;
        fA1 = -0.5f;
        fA2 = 0.08f;
        break;
    default: return;
    }
    const float fCount = static_cast<float>(_nTaps);
    for (int32_t i = 0; i < _nTaps; ++i)
    {
        const float fIndex = static_cast<float>(i);
        _pfTaps[i] *= _nForm != kFormCentred ? WindowSymmetric(fA0, fA1, fA2, fIndex, fCount)
                                             : WindowCentred(fA0, fA1, fA2, fIndex, fCount);
    }
}

void OZFirKernel::DesignLowPass(float arg_fCutoff, float arg_fSampleRate)
{
    if (!_pfTaps || _nTaps == 0)
        return;
    // The cutoff as a fraction of the sample rate, which must not be 0: 1268.75 Hz at 44100 Hz is
    // about 0.0288.
    const float c = arg_fCutoff / arg_fSampleRate;
    // With 63 taps the symmetric form centres on tap 31, while the centred form starts at the
    // peak.
    const int32_t nCentre = _nForm != kFormCentred ? _nTaps / 2 : 0;
    for (int32_t i = 0; i < _nTaps; ++i)
    {
        const float fDistance = static_cast<float>(i - nCentre);
        // At the centre the quotient would be 0 divided by 0, so its limit 2c is used, about
        // 0.0575 for the cutoff above.
        _pfTaps[i] = i == nCentre ? 2.0f * c : std::sin(kTwoPi * c * fDistance) / (kPi * fDistance);
    }
    ApplyWindow();
}

void OZFirKernel::DesignHighPass(float arg_fCutoff, float arg_fSampleRate)
{
    if (!_pfTaps || _nTaps == 0)
        return;
    const float c = arg_fCutoff / arg_fSampleRate;
    // Spectral inversion: a unit impulse minus the low-pass. The impulse touches tap 0 alone,
    // giving 1 - 2c, and the remaining taps are just the low-pass values negated.
    _pfTaps[0] = 1.0f - 2.0f * c;
    for (int32_t i = 1; i < _nTaps; ++i)
    {
        const float fIndex = static_cast<float>(i);
        _pfTaps[i] = -std::sin(kTwoPi * c * fIndex) / (kPi * fIndex);
    }
    ApplyWindow();
}

OZFirKernel OZFirKernel::GetResponseFFT(const OZFirKernel& arg_rSource, uint32_t arg_nWindowType, uint32_t arg_nForm)
{
    if (!arg_rSource._pfTaps || arg_rSource._nTaps == 0)
        return OZFirKernel(0, arg_nWindowType, arg_nForm);
    const int32_t n = arg_rSource._nTaps;
    OZFirKernel result(n, arg_nWindowType, arg_nForm);
    // The other window types get the zeroed taps that the constructor made.
    if (arg_nWindowType != kWindowNone && arg_nWindowType != kWindowTriangle)
        return result;
    try
    {
        alglib::complex_1d_array spectrum;
        // A real signal of 2n points is described by bins 0 to n. For 63 taps that is 64 bins and
        // 126 output samples, of which the first 63 are kept.
        spectrum.setlength(n + 1);
        for (int32_t k = 0; k < n; ++k)
            spectrum[k] = alglib::complex(arg_rSource._pfTaps[k], 0.0);
        spectrum[n] = alglib::complex(0.0, 0.0);
        alglib::real_1d_array response;
        alglib::fftr1dinv(spectrum, 2 * n, response);
        for (int32_t i = 0; i < n; ++i)
        {
            float f = static_cast<float>(response[i]);
            // A single tap skips the triangle, which would divide 0 by 0.
            if (arg_nWindowType == kWindowTriangle && n > 1)
                f *= 1.0f - static_cast<float>(i) / static_cast<float>(n - 1);
            result._pfTaps[i] = f;
        }
    }
    catch (const alglib::ap_error&)
    {
        // Only on allocation failure inside the library: the taps stay as far as they were filled.
    }
    return result;
}

// arg_pfOutput must have room for arg_nTaps / 2 + 1 values, rounded down before adding: 32 for 63
// taps. Invalid arguments leave it untouched.
void OZFirKernel::GetResponse(const float* arg_pfTaps, float* arg_pfOutput, int32_t arg_nTaps)
{
    if (!arg_pfTaps || !arg_pfOutput || arg_nTaps <= 0)
        return;
    const int32_t nHalf = arg_nTaps / 2;
    const double fScale = 1.0 / arg_nTaps;
    try
    {
        if (arg_nTaps % 2 != 0)
        {
            // No even/odd split for an odd length: the library's real transform.
            alglib::real_1d_array taps;
            taps.setlength(arg_nTaps);
            for (int32_t i = 0; i < arg_nTaps; ++i)
                taps[i] = arg_pfTaps[i];
            alglib::complex_1d_array spectrum;
            alglib::fftr1d(taps, arg_nTaps, spectrum);
            for (int32_t k = 0; k <= nHalf; ++k)
                arg_pfOutput[k] = static_cast<float>(alglib::abscomplex(spectrum[k]) * fScale);
            return;
        }
        // The even taps as real parts and the odd ones as imaginary parts, one complex transform of
        // half the length, then the split into the transforms of the two halves.
        alglib::complex_1d_array z;
        z.setlength(nHalf);
        for (int32_t k = 0; k < nHalf; ++k)
            z[k] = alglib::complex(arg_pfTaps[2 * k], arg_pfTaps[2 * k + 1]);
        alglib::fftc1d(z, nHalf);
        for (int32_t k = 0; k <= nHalf; ++k)
        {
            // The half-length transform repeats after nHalf bins, so the index wraps: k = 0 and k
            // = nHalf both pair bin 0 with itself.
            const alglib::complex& rZk = z[k % nHalf];
            const alglib::complex& rZm = z[(nHalf - k) % nHalf];
            const std::complex<double> zk(rZk.x, rZk.y);
            const std::complex<double> zm(rZm.x, -rZm.y);   // conjugate
            const std::complex<double> even = (zk + zm) * 0.5;
            // Multiplying by -0.5i is dividing by 2i, which recovers the spectrum of the odd taps
            // from the imaginary parts.
            const std::complex<double> odd = (zk - zm) * std::complex<double>(0.0, -0.5);
            const double fAngle = -2.0 * M_PI * k / arg_nTaps;
            // For the taps 1 and 2, even is 1 and odd is 2: k = 0 gives 3 and k = 1 gives -1,
            // stored as 1.5 and 0.5 after scaling by 1/2.
            const std::complex<double> x = even + std::polar(1.0, fAngle) * odd;
            arg_pfOutput[k] = static_cast<float>(std::abs(x) * fScale);
        }
    }
    catch (const alglib::ap_error&)
    {
        // Only on allocation failure inside the library: the output stays as far as it was filled.
    }
}
