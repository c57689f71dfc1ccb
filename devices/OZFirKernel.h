#pragma once
// The taps of an FIR filter kernel and their design: windowed-sinc low-pass and high-pass kernels
// with a generalised cosine window, in one of two forms. The symmetric form holds the whole impulse
// response centred on tap N/2 (linear phase); the centred form keeps only the half from the centre
// outward, tap i lying i samples from the centre (no added latency, a gentler filter).
//
// All arithmetic is single precision with the single-precision constants of pi below, so kernels
// come out the same on every machine. The filter devices redesign in place on every cutoff change:
// designing allocates nothing; only construction and assignment to another length do.
#include <cstdint>

class OZFirKernel
{
public:
    // Window types.
    enum : uint32_t
    {
        kWindowNone = 0,
        kWindowTriangle = 1,   // centred form only: 1 - i/(N-1); nothing in the symmetric form
        kWindowHann = 2,
        kWindowHamming = 3,
        kWindowBlackman = 4,
    };
    // Form flags: 0 the centred form, anything else the symmetric form.
    enum : uint32_t
    {
        kFormCentred = 0,
        kFormSymmetric = 1,
    };

    static constexpr float kPi = 3.1415927f;
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kFourPi = 12.566371f;

    /** arg_nTaps taps set to 0 (none for 0 taps). */
    OZFirKernel(int32_t arg_nTaps, uint32_t arg_nWindowType, uint32_t arg_nForm);
    OZFirKernel(const OZFirKernel& arg_rOther);
    /** Takes window type and form; reallocates only when the tap counts differ, then copies the taps. */
    OZFirKernel& operator=(const OZFirKernel& arg_rOther);
    ~OZFirKernel();

    int32_t TapCount() const { return _nTaps; }
    /** Null for a kernel without taps. */
    float* Taps() const { return _pfTaps; }
    uint32_t WindowType() const { return _nWindowType; }
    uint32_t Form() const { return _nForm; }
    /** The window and form that the next design uses; the taps stay as they are until then. */
    void SetWindowType(uint32_t arg_nWindowType) { _nWindowType = arg_nWindowType; }
    void SetForm(uint32_t arg_nForm) { _nForm = arg_nForm; }

    /** Windowed-sinc low-pass at arg_fCutoff Hz for arg_fSampleRate Hz, in the kernel's form. */
    void DesignLowPass(float arg_fCutoff, float arg_fSampleRate);
    /** Windowed-sinc high-pass by spectral inversion; always in the centred form, whatever the flag. */
    void DesignHighPass(float arg_fCutoff, float arg_fSampleRate);
    /** Multiplies every tap by the kernel's window (type and form). */
    void ApplyWindow();

    /** a0 + a1 cos(2 pi i/(N-1)) + a2 cos(4 pi i/(N-1)). */
    static float WindowSymmetric(float arg_fA0, float arg_fA1, float arg_fA2, float arg_fIndex, float arg_fCount);
    /** The half of a symmetric window of 2N-1 points from its middle outward: 1.0 at tap 0 for Hann,
        Hamming and Blackman, a0 + a1 + a2 at tap N-1. */
    static float WindowCentred(float arg_fA0, float arg_fA1, float arg_fA2, float arg_fIndex, float arg_fCount);

    /** A kernel from a sampled zero-phase spectrum: the source's N taps are the real spectrum at
        k fs/(2N), k = 0 .. N-1 (0 at the Nyquist frequency); an inverse real FFT of 2N points gives
        the impulse response, whose first N samples become the taps (centred form): multiplied by
        1 - i/(N-1) for window type 1, unchanged for type 0, and left 0 for every other type. */
    static OZFirKernel GetResponseFFT(const OZFirKernel& arg_rSource, uint32_t arg_nWindowType, uint32_t arg_nForm);
    /** The magnitude response of arg_nTaps taps: arg_nTaps/2 + 1 values into arg_pfOutput, one per
        frequency k fs/N for k = 0 .. N/2, each scaled by 1/N. */
    static void GetResponse(const float* arg_pfTaps, float* arg_pfOutput, int32_t arg_nTaps);

private:
    int32_t _nTaps;
    float* _pfTaps;
    uint32_t _nWindowType;
    uint32_t _nForm;
};
