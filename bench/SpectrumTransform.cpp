// The spectrum analyser's 1024-point complex transform, prepared once, against the library's complex
// FFT called the way a per-block call would be: time per transform, the largest difference between
// the two, and the heap calls each makes on the calling thread (the analyser's must be none: it runs
// on the audio thread).
#include "devices/OZSpectrumAnalyzer.h"
#include "support/OZAllocationCounter.h"
#include "support/OZBench.h"

#include "fasttransforms.h"

#include <complex>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    const uint32_t n = OZSpectrumAnalyzer::kPoints;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> vfInput(n);
    for (double& f : vfInput)
        f = dist(random);

    const OZSpectrumAnalyzer::OZTransform transform;
    std::vector<std::complex<double>> vOwn(n);
    alglib::complex_1d_array library;
    library.setlength(n);
    const auto FillOwn = [&] {
        for (uint32_t i = 0; i < n; ++i)
            vOwn[i] = std::complex<double>(vfInput[i], 0.0);
    };
    const auto FillLibrary = [&] {
        for (uint32_t i = 0; i < n; ++i)
            library[i] = alglib::complex(vfInput[i], 0.0);
    };

    const double fOwnNs = OZBench::Measure([&] {
        FillOwn();
        transform.Forward(vOwn.data());
    });
    const double fLibraryNs = OZBench::Measure([&] {
        FillLibrary();
        alglib::fftc1d(library);
    });

    FillOwn();
    FillLibrary();
    uint64_t nOwnCalls = 0, nLibraryCalls = 0;
    {
        OZTest::OZAllocationCounter counter;
        transform.Forward(vOwn.data());
        counter.Disarm();
        nOwnCalls = counter.Total();
    }
    {
        OZTest::OZAllocationCounter counter;
        alglib::fftc1d(library);
        counter.Disarm();
        nLibraryCalls = counter.Total();
    }
    double fWorst = 0.0;
    for (uint32_t k = 0; k < n; ++k)
        fWorst = std::max(fWorst, std::abs(vOwn[k] - std::complex<double>(library[k].x, library[k].y)));

    std::printf("1024-point complex transform, input filled each time\n");
    std::printf("%-34s %10.0f ns   %3llu heap calls\n", "analyser's transform (prepared)", fOwnNs,
                static_cast<unsigned long long>(nOwnCalls));
    std::printf("%-34s %10.0f ns   %3llu heap calls%s\n", "library fftc1d (plan per call)", fLibraryNs,
                static_cast<unsigned long long>(nLibraryCalls),
                OZTest::OZAllocationCounter::IsMallocCounted() ? "" : " (malloc family not counted)");
    std::printf("largest difference: %.3g (allowed 1e-9)\n", fWorst);
    return nOwnCalls == 0 && fWorst < 1e-9 ? 0 : 1;
}
