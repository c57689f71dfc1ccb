// FIR kernel design: sinc taps in both forms, every window in both forms, the responses of the
// kernels the filter devices use, assignment, and the two spectrum operations.
#include "devices/OZFirKernel.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// The odd count gives the symmetric form a middle tap, 31, with 31 taps on either side. The tests
// below write 31 and 62 out as numbers, and the expected responses hold for this length only, so a
// new count means new numbers there too.
const int32_t kTaps = 63;

// The cutoff is given as a fraction of the sampling rate: 0.25 stands for 11025 Hz at 44100.
OZFirKernel LowPass(float arg_fC, uint32_t arg_nWindow, uint32_t arg_nForm)
{
    OZFirKernel kernel(kTaps, arg_nWindow, arg_nForm);
    kernel.DesignLowPass(arg_fC * 44100.0f, 44100.0f);
    return kernel;
}

// |H| in dB at arg_fHz, in double from the float taps.
double ResponseDb(const OZFirKernel& arg_rKernel, double arg_fHz, double arg_fRate = 44100.0)
{
    // The sum starts at 0 + 0i, the default value of std::complex.
    std::complex<double> h;
    // Each tap is turned by the phase of its delay, counted from tap 0. Taking the magnitude
    // afterwards drops the constant delay of 31 samples in the symmetric form, so both forms can
    // be held against the same frequencies.
    for (int32_t i = 0; i < arg_rKernel.TapCount(); ++i)
        h += static_cast<double>(arg_rKernel.Taps()[i]) * std::polar(1.0, -2.0 * M_PI * arg_fHz / arg_fRate * i);
    return 20.0 * std::log10(std::abs(h));
}

// The cutoff the filter devices derive from their control value x: 20 + 19980 x^4.
float DeviceCutoff(float arg_fX)
{
    // The ends are 20 Hz at x = 0 and 20000 Hz at x = 1. For x = 0.5 the fourth power is 0.0625,
    // which gives 20 + 1248.75 = 1268.75 Hz, the odd frequency that turns up again in the tests
    // below.
    return 20.0f + 19980.0f * arg_fX * arg_fX * arg_fX * arg_fX;
}

}   // namespace

// Unwindowed sinc taps at c = 0.25 in the centred form, and the symmetric form's centre and mirror.
TEST(FirKernel, SincTapsInBothForms)
{
    // Tap i is sin(2 pi c i) / (pi i), and its limit at i = 0 is 2c = 0.5. With c = 0.25 the sine
    // runs through 1, 0, -1, 0, so odd taps are +-1 / (pi i) and even ones vanish.
    OZFirKernel centred = LowPass(0.25f, OZFirKernel::kWindowNone, OZFirKernel::kFormCentred);
    EXPECT_EQ(centred.Taps()[0], 0.5f);
    for (int32_t i = 1; i < kTaps; ++i)
    {
        SCOPED_TRACE(i);
        // i / 2 in whole numbers picks the sign: i = 1 gives 0 and plus, i = 3 gives 1 and minus.
        // The even taps get a tolerance because the sine of a rounded multiple of pi is not
        // exactly 0.
        if (i % 2 != 0)
            EXPECT_NEAR(centred.Taps()[i], ((i / 2) % 2 == 0 ? 1.0 : -1.0) / (M_PI * i), 1e-7);
        else
            EXPECT_NEAR(centred.Taps()[i], 0.0, 1e-7);
    }
    EXPECT_NEAR(centred.Taps()[1], 0.3183099f, 1e-7);
    EXPECT_NEAR(centred.Taps()[3], -0.1061033f, 1e-7);

    // The sinc is mirrored exactly; the window's cosines only to single-precision rounding.
    for (uint32_t nWindow : {OZFirKernel::kWindowNone, OZFirKernel::kWindowBlackman})
        for (float c : {0.25f, 1268.75f / 44100.0f})
        {
            SCOPED_TRACE(testing::Message() << "window " << nWindow << ", c " << c);
            OZFirKernel symmetric = LowPass(c, nWindow, OZFirKernel::kFormSymmetric);
            // Without a window the middle tap must be exactly 2c. The Blackman terms 0.42 + 0.5 +
            // 0.08 add up to 1 only within rounding, hence the tolerance there.
            EXPECT_NEAR(symmetric.Taps()[31], 2.0f * c, nWindow == OZFirKernel::kWindowNone ? 0.0 : 1e-7);
            for (int32_t k = 1; k <= 31; ++k)
            {
                const float fLeft = symmetric.Taps()[31 - k];
                const float fRight = symmetric.Taps()[31 + k];
                if (nWindow == OZFirKernel::kWindowNone)
                {
                    EXPECT_EQ(fLeft, fRight) << k;
                }
                else
                {
                    // The bound scales with the tap, and the small constant keeps it above zero
                    // where the window brings the outer taps down to almost nothing.
                    EXPECT_NEAR(fLeft, fRight, 1e-5 * std::fabs(fRight) + 1e-12) << k;
                }
                EXPECT_LT(fRight, symmetric.Taps()[31]) << k;
            }
        }
}

// Every window type in both forms, seen on a kernel of ones.
TEST(FirKernel, WindowTable)
{
    struct WINDOW
    {
        // Weights of the constant, the cosine and the cosine of twice the angle.
        double a0, a1, a2;
    };
    const WINDOW sHann{0.5, -0.5, 0.0};
    const WINDOW sHamming{0.54, -0.46, 0.0};
    const WINDOW sBlackman{0.42, -0.5, 0.08};
    const struct
    {
        uint32_t nType;
        uint32_t nForm;
        // A null pointer with bTriangle false expects the ones back unchanged. That covers type 0,
        // type 1 in the symmetric form and the unknown type 5, even with a form value of 7.
        const WINDOW* pWindow;   // null: unchanged, or the triangle
        bool bTriangle;
    } asCases[] = {
        {0, 0, nullptr, false},    {0, 1, nullptr, false},    {1, 1, nullptr, false},   {1, 0, nullptr, true},
        {2, 0, &sHann, false},     {2, 1, &sHann, false},     {3, 0, &sHamming, false}, {3, 1, &sHamming, false},
        {4, 0, &sBlackman, false}, {4, 1, &sBlackman, false}, {5, 0, nullptr, false},   {5, 7, nullptr, false},
    };
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << rCase.nType << ", form " << rCase.nForm);
        OZFirKernel kernel(kTaps, rCase.nType, rCase.nForm);
        // On ones the taps left by ApplyWindow are the window values themselves.
        for (int32_t i = 0; i < kTaps; ++i)
            kernel.Taps()[i] = 1.0f;
        kernel.ApplyWindow();
        for (int32_t i = 0; i < kTaps; ++i)
        {
            double fExpected = 1.0;
            // The span is 62, not 63, so the window reaches its end value on the last tap. The
            // symmetric form runs a full cosine period over it and peaks at tap 31; the centred
            // form runs only the falling half, from the peak at tap 0. Hann, centred: tap 0 has
            // cos(-pi) = -1 and gives 0.5 + 0.5 = 1, tap 62 has cos(0) = 1 and gives 0.
            const double fLast = kTaps - 1;
            if (rCase.bTriangle)
                fExpected = 1.0 - i / fLast;
            else if (rCase.pWindow && rCase.nForm != 0)
                fExpected = rCase.pWindow->a0 + rCase.pWindow->a1 * std::cos(2.0 * M_PI * i / fLast) +
                            rCase.pWindow->a2 * std::cos(4.0 * M_PI * i / fLast);
            else if (rCase.pWindow)
                fExpected = rCase.pWindow->a0 + rCase.pWindow->a1 * std::cos(M_PI * (i - fLast) / fLast) +
                            rCase.pWindow->a2 * std::cos(2.0 * M_PI * (i - fLast) / fLast);
            ASSERT_NEAR(kernel.Taps()[i], fExpected, 1e-6) << "tap " << i;
        }
    }
    // The named end values.
    EXPECT_NEAR(OZFirKernel::WindowCentred(0.42f, -0.5f, 0.08f, 0.0f, 63.0f), 1.0f, 1e-7);
    // The last two arguments are the tap index and the tap count, so 62 of 63 is the last tap:
    // 0.42 - 0.5 + 0.08 = 0. Hamming stops at 0.54 - 0.46 = 0.08 instead.
    EXPECT_NEAR(OZFirKernel::WindowCentred(0.42f, -0.5f, 0.08f, 62.0f, 63.0f), 0.0f, 1e-7);
    EXPECT_NEAR(OZFirKernel::WindowCentred(0.54f, -0.46f, 0.0f, 62.0f, 63.0f), 0.08f, 1e-7);
    EXPECT_NEAR(OZFirKernel::WindowSymmetric(0.42f, -0.5f, 0.08f, 31.0f, 63.0f), 1.0f, 1e-7);

    // One tap is the window's centre: kept, never 0/0.
    OZFirKernel single(1, OZFirKernel::kWindowBlackman, OZFirKernel::kFormCentred);
    // With a single tap the span, count minus one, is zero, and a plain division by it would spoil
    // the tap.
    single.DesignLowPass(1000.0f, 44100.0f);
    EXPECT_EQ(single.Taps()[0], 2.0f * (1000.0f / 44100.0f));
}

// The high-pass is designed in the centred form whatever the flag.
TEST(FirKernel, HighPassAlwaysCentred)
{
    const float c = 0.1f;
    for (uint32_t nForm : {0u, 1u})
    {
        OZFirKernel kernel(kTaps, OZFirKernel::kWindowNone, nForm);
        kernel.DesignHighPass(c * 48000.0f, 48000.0f);
        // Multiplying by the rate and dividing again need not give back 0.1f in single precision.
        // The comparisons below are exact, so the expected taps start from the same rounded
        // quotient.
        const float fC = (c * 48000.0f) / 48000.0f;
        // The high-pass is a unit impulse minus the low-pass: tap 0 is 1 - 2c, about 0.8 here, and
        // the other taps are the low-pass taps negated.
        EXPECT_EQ(kernel.Taps()[0], 1.0f - 2.0f * fC);
        for (int32_t i = 1; i < kTaps; ++i)
            EXPECT_EQ(kernel.Taps()[i], -std::sin(OZFirKernel::kTwoPi * fC * i) / (OZFirKernel::kPi * i)) << i;
    }
}

// The kernels of the filter devices (63 taps, Blackman): first taps and the magnitude response.
TEST(FirKernel, DeviceKernelsAndTheirResponses)
{
    // Frequencies in Hz, in the column order of afDb; both arrays must keep the same length.
    // 1268.75 is the cutoff for x = 0.5, where the symmetric low-pass stands at -6.02 dB, half the
    // amplitude.
    const double kHz[] = {0.0, 1000.0, 1268.75, 2000.0, 5000.0, 10000.0, 20000.0};
    const struct
    {
        const char* pszName;
        bool bHighPass;
        uint32_t nForm;
        float fX;
        // The window is 1 at this tap, so the value is 2c for a low-pass and 1 - 2c for a
        // high-pass: 2 * 1268.75 / 44100 = 0.057540, and 0.942460 for its counterpart.
        float fTap0;   // of tap 0 (tap 31 in the symmetric form)
        float fTap1;   // NaN: not checked
        double afDb[7];
    } asCases[] = {
        {"LP centred x=0.5",
         false,
         0,
         0.5f,
         0.057540f,
         0.057167f,
         {-5.53, -5.10, -5.92, -11.67, -21.46, -27.09, -30.73}},
        {"LP symmetric x=0.5", false, 1, 0.5f, 0.057540f, NAN, {-0.40, -3.68, -6.02, -17.40, -84.2, -110.6, -132.7}},
        {"HP centred x=0.5", true, 0, 0.5f, 0.942460f, -0.057167f, {-6.54, -3.35, -1.56, 0.01, -0.22, -0.25, -0.25}},
        {"LP centred x=1", false, 0, 1.0f, 0.907029f, 0.091558f, {-0.41, -0.41, -0.41, -0.41, -0.41, -0.41, -1.29}},
        {"LP centred x=0",
         false,
         0,
         0.0f,
         0.000907f,
         0.000906f,
         {-32.37, -42.61, -45.30, -49.66, -57.68, -63.17, -66.78}},
        {"HP centred x=0", true, 0, 0.0f, 0.999093f, -0.000906f, {-0.21, -0.00, -0.00, -0.00, -0.00, -0.00, -0.00}},
    };
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        OZFirKernel kernel(kTaps, OZFirKernel::kWindowBlackman, rCase.nForm);
        if (rCase.bHighPass)
            kernel.DesignHighPass(DeviceCutoff(rCase.fX), 44100.0f);
        else
            kernel.DesignLowPass(DeviceCutoff(rCase.fX), 44100.0f);
        const int32_t nFirst = rCase.nForm != 0 ? 31 : 0;
        EXPECT_NEAR(kernel.Taps()[nFirst], rCase.fTap0, 1e-6);
        // NaN equals nothing, itself included, so the marker needs isnan; passed on to EXPECT_NEAR
        // it would fail.
        if (!std::isnan(rCase.fTap1))
        {
            EXPECT_NEAR(kernel.Taps()[1], rCase.fTap1, 1e-6);
        }
        for (size_t f = 0; f < sizeof(kHz) / sizeof(kHz[0]); ++f)
        {
            // Deep stop-band values are known to a tenth of a dB.
            const double fTolerance = rCase.afDb[f] < -80.0 ? 0.15 : 0.05;
            EXPECT_NEAR(ResponseDb(kernel, kHz[f]), rCase.afDb[f], fTolerance) << kHz[f] << " Hz";
        }
    }
}

// Copying takes everything; assigning reallocates only for another length; designing in place never
// allocates.
TEST(FirKernel, AssignmentAndRedesign)
{
    OZFirKernel source = LowPass(0.1f, OZFirKernel::kWindowHamming, OZFirKernel::kFormSymmetric);
    OZFirKernel copy(source);
    EXPECT_EQ(copy.TapCount(), kTaps);
    EXPECT_EQ(copy.WindowType(), OZFirKernel::kWindowHamming);
    EXPECT_EQ(copy.Form(), OZFirKernel::kFormSymmetric);
    // The copy must own a tap array of its own.
    EXPECT_NE(copy.Taps(), source.Taps());
    EXPECT_EQ(std::vector<float>(copy.Taps(), copy.Taps() + kTaps),
              std::vector<float>(source.Taps(), source.Taps() + kTaps));

    OZFirKernel same(kTaps, OZFirKernel::kWindowNone, OZFirKernel::kFormCentred);
    float* pfBefore = same.Taps();
    {
        OZTest::OZAllocationCounter counter;
        same = source;
        // Disarming comes before the expectations, so that memory gtest may take for its messages
        // stays out of the count.
        counter.Disarm();
        EXPECT_EQ(counter.Total(), 0u) << counter.Describe();
    }
    EXPECT_EQ(same.Taps(), pfBefore);
    EXPECT_EQ(same.WindowType(), OZFirKernel::kWindowHamming);
    EXPECT_EQ(same.Form(), OZFirKernel::kFormSymmetric);
    EXPECT_EQ(same.Taps()[31], source.Taps()[31]);

    OZFirKernel other(31, OZFirKernel::kWindowNone, OZFirKernel::kFormCentred);
    {
        OZTest::OZAllocationCounter counter;
        other = source;
        counter.Disarm();
        // The array of 31 taps is released and one of 63 taken.
        EXPECT_EQ(counter.Counts().nNew, 1u);
        EXPECT_EQ(counter.Counts().nDelete, 1u);
    }
    EXPECT_EQ(other.TapCount(), kTaps);
    // Tap 62 lies beyond the old length of 31, so it shows that the whole new length was filled.
    EXPECT_EQ(other.Taps()[62], source.Taps()[62]);

    // To and from a kernel without taps.
    OZFirKernel empty(0, OZFirKernel::kWindowNone, OZFirKernel::kFormCentred);
    EXPECT_EQ(empty.Taps(), nullptr);
    // Without taps the designs and the window must return before they write even tap 0.
    empty.DesignLowPass(1000.0f, 44100.0f);
    empty.DesignHighPass(1000.0f, 44100.0f);
    empty.ApplyWindow();
    other = empty;
    EXPECT_EQ(other.TapCount(), 0);
    EXPECT_EQ(other.Taps(), nullptr);

    EXPECT_NO_ALLOCATION(same.DesignLowPass(2000.0f, 44100.0f));
    EXPECT_NO_ALLOCATION(same.DesignHighPass(2000.0f, 44100.0f));
}

// The spectrum operations against direct sums.
TEST(FirKernel, SpectrumOperations)
{
    for (int32_t n : {64, 63, 2, 1})
    {
        SCOPED_TRACE(n);
        std::vector<float> vTaps(n);
        for (int32_t i = 0; i < n; ++i)
            vTaps[i] = std::sin(0.37f * i) * (1.0f - 0.01f * i);
        // The n / 2 + 1 magnitudes are followed by one guard element. No magnitude is negative, so
        // a -1 that survives shows that nothing was written past the last bin; for n = 63 the bins
        // are 0 to 31 and the guard is element 32.
        std::vector<float> vOut(n / 2 + 2, -1.0f);
        OZFirKernel::GetResponse(vTaps.data(), vOut.data(), n);
        for (int32_t k = 0; k <= n / 2; ++k)
        {
            std::complex<double> x;
            for (int32_t i = 0; i < n; ++i)
                x += static_cast<double>(vTaps[i]) * std::polar(1.0, -2.0 * M_PI * k * i / n);
            // The magnitudes are divided by n, so n taps of 1 would give 1 at bin 0.
            EXPECT_NEAR(vOut[k], std::abs(x) / n, 1e-6) << k;
        }
        EXPECT_EQ(vOut[n / 2 + 1], -1.0f);
    }

    OZFirKernel empty(0, OZFirKernel::kWindowNone, OZFirKernel::kFormSymmetric);
    OZFirKernel fromEmpty = OZFirKernel::GetResponseFFT(empty, OZFirKernel::kWindowTriangle, 0);
    EXPECT_EQ(fromEmpty.TapCount(), 0);
    EXPECT_EQ(fromEmpty.Taps(), nullptr);

    // A spectrum of N values, 0 at the Nyquist frequency: tap t is (F0 + 2 sum F[k] cos(pi k t / N)) / 2N.
    const int32_t n = 16;
    OZFirKernel spectrum(n, OZFirKernel::kWindowNone, 0);
    for (int32_t k = 0; k < n; ++k)
        spectrum.Taps()[k] = 1.0f / (1.0f + k);
    for (uint32_t nType : {0u, 1u, 4u})
    {
        SCOPED_TRACE(nType);
        // The type and form passed here go to the result; the spectrum's own are both 0.
        OZFirKernel response = OZFirKernel::GetResponseFFT(spectrum, nType, 1);
        EXPECT_EQ(response.TapCount(), n);
        EXPECT_EQ(response.WindowType(), nType);
        EXPECT_EQ(response.Form(), 1u);
        for (int32_t t = 0; t < n; ++t)
        {
            // The N values are one half of a real, even spectrum of length 2N. F[0] occurs once,
            // while each other value stands for itself and its mirror image and so counts twice.
            double f = spectrum.Taps()[0];
            for (int32_t k = 1; k < n; ++k)
                f += 2.0 * spectrum.Taps()[k] * std::cos(M_PI * k * t / n);
            f /= 2.0 * n;
            // The triangle applies here although the form is 1, unlike in ApplyWindow, which
            // leaves type 1 alone in that form. With 16 taps it falls from 1 at tap 0 to 0 at tap
            // 15.
            if (nType == 1)
                f *= 1.0 - t / (n - 1.0);
            // For types above 1, of which 4 is tried, the expected taps are all zero.
            if (nType > 1)
                f = 0.0;
            EXPECT_NEAR(response.Taps()[t], f, 1e-6) << t;
        }
    }
}
