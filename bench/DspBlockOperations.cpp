// Throughput of the block operations at the rack's largest block (16384 frames), plain and
// four-wide, against memcpy of the same bytes (the block's samples), in GB/s of block samples.
#include "audio/OZAudioBlock.h"
#include "support/OZBench.h"

#include <cstdio>
#include <cstring>
#include <vector>

using WINAL::OZAudioBlock;

int main()
{
    const uint32_t nFrames = 16384;
    // One block is 16384 * 4 = 65536 bytes. All GB/s figures for the block operations count these
    // bytes once, even for MixAdd, which handles two blocks.
    const double fBytes = nFrames * sizeof(float);
    std::vector<float> vA(nFrames);
    std::vector<float> vB(nFrames);
    for (uint32_t i = 0; i < nFrames; ++i)
    {
        // Repeating ramps: vA runs from -1.0 to 0.99, with its largest magnitude in the first
        // sample, and vB from -0.5 to about 0.49.
        vA[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
        vB[i] = static_cast<float>(i % 77) / 77.0f - 0.5f;
    }
    // Bytes per nanosecond equal GB per second, as both factors of 1e9 cancel: 65536 bytes in 8192
    // ns give 8 GB/s.
    auto GBs = [&](double arg_fNs) { return fBytes / arg_fNs; };

    const double fCopy = OZBench::Measure([&] {
        std::memcpy(vB.data(), vA.data(), nFrames * sizeof(float));
        OZBench::Keep(vB[0]);
    });
    OZBench::Report("memcpy of 16384 samples", GBs(fCopy), "GB/s");

    // The index is also nPath below, so the order must match the branches: 0 plain, 1 four-wide.
    const char* const apszPaths[] = {"plain", "four-wide"};
    for (int nPath = 0; nPath < 2; ++nPath)
    {
        char szName[96];
        float fPeak = 0.0f;
        const double fPeakNs = OZBench::Measure([&] {
            fPeak =
                nPath == 0 ? OZAudioBlock::_PeakPlain(vA.data(), nFrames) : OZAudioBlock::_PeakFour(vA.data(), nFrames);
            OZBench::Keep(fPeak);
        });
        // A gain of -1 keeps the samples' size across the repetitions.
        const double fScaleNs = OZBench::Measure([&] {
            if (nPath == 0)
                OZAudioBlock::_ScalePlain(vA.data(), nFrames, -1.0f);
            else
                OZAudioBlock::_ScaleFour(vA.data(), nFrames, -1.0f);
            OZBench::Keep(vA[0]);
        });
        const double fMixNs = OZBench::Measure([&] {
            // vB is not reset between repetitions, so it keeps growing by a quarter of vA. Float
            // rounding swallows the addend at a few million, far from overflow.
            if (nPath == 0)
                OZAudioBlock::_MixAddPlain(vB.data(), vA.data(), nFrames, 0.25f);
            else
                OZAudioBlock::_MixAddFour(vB.data(), vA.data(), nFrames, 0.25f);
            OZBench::Keep(vB[0]);
        });
        std::snprintf(szName, sizeof(szName), "Peak 16384, %s", apszPaths[nPath]);
        OZBench::Report(szName, GBs(fPeakNs), "GB/s");
        std::snprintf(szName, sizeof(szName), "Scale 16384, %s", apszPaths[nPath]);
        OZBench::Report(szName, GBs(fScaleNs), "GB/s");
        std::snprintf(szName, sizeof(szName), "MixAdd 16384, %s", apszPaths[nPath]);
        OZBench::Report(szName, GBs(fMixNs), "GB/s");
        std::snprintf(szName, sizeof(szName), "%s: Peak, Scale, MixAdd time / memcpy time", apszPaths[nPath]);
        // These are times, not rates: 2.00 x means twice as long as the memcpy.
        std::printf("%-60s %7.2f x %6.2f x %6.2f x\n", szName, fPeakNs / fCopy, fScaleNs / fCopy, fMixNs / fCopy);
    }

    // The convolution's cost is n times m multiply-adds.
    std::vector<float> vKernel(255, 0.001f);
    // A full convolution yields 512 + 255 - 1 = 766 values, so this accumulator has one to spare.
    std::vector<float> vAcc(512 + 255);
    const double fConvolve = OZBench::Measure([&] {
        ConvolveAccumulate(vA.data(), 512, vKernel.data(), 255, vAcc.data());
        OZBench::Keep(vAcc[0]);
    });
    // One call makes 512 * 255 = 130560 multiply-adds, so 65280 ns would be reported as 0.5 ns.
    OZBench::Report("ConvolveAccumulate n 512, m 255: per multiply-add", fConvolve / (512.0 * 255.0), "ns");
    return 0;
}
