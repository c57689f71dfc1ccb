// The FFT library is linked and correct: its 1024-point complex transform against a direct DFT, and
// back.
#include "fasttransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

TEST(AlglibFft, Complex1024AgainstDirectTransform)
{
    const int n = 1024;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<std::complex<double>> vInput(n);
    alglib::complex_1d_array a;
    a.setlength(n);
    for (int i = 0; i < n; ++i)
    {
        vInput[i] = {dist(rng), dist(rng)};
        a[i] = alglib::complex(vInput[i].real(), vInput[i].imag());
    }
    alglib::fftc1d(a, n);
    double fWorst = 0.0;
    for (int k = 0; k < n; ++k)
    {
        std::complex<double> x;
        for (int i = 0; i < n; ++i)
            x += vInput[i] * std::polar(1.0, -2.0 * M_PI * ((static_cast<long long>(k) * i) % n) / n);
        fWorst = std::max(fWorst, std::abs(x - std::complex<double>(a[k].x, a[k].y)));
    }
    EXPECT_LT(fWorst, 1e-9);

    // A sine of amplitude A at bin 16 is A n / 2 there and at bin n - 16, about 0 elsewhere.
    for (int i = 0; i < n; ++i)
        a[i] = alglib::complex(0.25 * std::sin(2.0 * M_PI * 16 * i / n), 0.0);
    alglib::fftc1d(a, n);
    EXPECT_NEAR(alglib::abscomplex(a[16]), 0.25 * n / 2, 1e-9);
    EXPECT_NEAR(alglib::abscomplex(a[n - 16]), 0.25 * n / 2, 1e-9);
    EXPECT_NEAR(alglib::abscomplex(a[17]), 0.0, 1e-9);

    alglib::fftc1dinv(a, n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(a[i].x, 0.25 * std::sin(2.0 * M_PI * 16 * i / n), 1e-12) << i;
}
