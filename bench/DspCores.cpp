// Cost of the built-in devices' signal processing at 44.1 kHz: nanoseconds per frame and the share
// of the real-time budget (22.68 us per frame) at the block sizes drivers run with, for
//  - the 63-tap FIR kernel, direct (ConvolveAccumulate with overlap-add, one channel) against an
//    FFT overlap-add through the FFT library, with the block size from which the FFT is cheaper;
//  - one band-pass detector (four sections), and the analyser's bank of 32;
//  - the reverb model (stereo).
// Then the denormal check: each one over 20 s of silence after an impulse against 20 s of noise.
// The processor is left as the process starts (no flush-to-zero mode), so only the code's own
// flushes keep the silent tails fast.
#include "audio/OZAudioBlock.h"
#include "devices/OZFirKernel.h"
#include "devices/OZReverbModel.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"
#include "support/OZBench.h"

#include "fasttransforms.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using FilteredDetector = OZSpectrumAnalyzerThirdOctave::FilteredDetector;

namespace {

const double kRate = 44100.0;
const double kBudgetNs = 1e9 / kRate;
const uint32_t kTaps = 63;

std::vector<float> Noise(size_t arg_n, uint32_t arg_nSeed)
{
    std::mt19937 rng(arg_nSeed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> v(arg_n);
    for (float& f : v)
        f = dist(rng);
    return v;
}

// One channel of a filter device: the block convolved into the accumulator, the first n values out,
// the tail moved to the front for the next block.
class OZDirectFir
{
public:
    explicit OZDirectFir(const OZFirKernel& arg_rKernel) : _rKernel(arg_rKernel), _vfAcc(16384 + kTaps, 0.0f) {}
    void Process(const float* arg_pfIn, float* arg_pfOut, uint32_t arg_n)
    {
        ConvolveAccumulate(arg_pfIn, arg_n, _rKernel.Taps(), kTaps, _vfAcc.data());
        std::memcpy(arg_pfOut, _vfAcc.data(), arg_n * sizeof(float));
        std::memmove(_vfAcc.data(), _vfAcc.data() + arg_n, (kTaps - 1) * sizeof(float));
        std::memset(_vfAcc.data() + kTaps - 1, 0, arg_n * sizeof(float));
    }

private:
    const OZFirKernel& _rKernel;
    std::vector<float> _vfAcc;
};

// The same filter as an FFT overlap-add: transform length the power of two that holds n + 62.
class OZFftFir
{
public:
    OZFftFir(const OZFirKernel& arg_rKernel, uint32_t arg_n) : _n(arg_n), _vfAcc(16384 * 2 + kTaps, 0.0f)
    {
        _nLength = 1;
        while (_nLength < arg_n + kTaps - 1)
            _nLength *= 2;
        alglib::real_1d_array kernel;
        kernel.setlength(_nLength);
        for (uint32_t i = 0; i < _nLength; ++i)
            kernel[i] = i < kTaps ? arg_rKernel.Taps()[i] : 0.0;
        alglib::fftr1d(kernel, _nLength, _H);
        _x.setlength(_nLength);
    }
    void Process(const float* arg_pfIn, float* arg_pfOut)
    {
        for (uint32_t i = 0; i < _nLength; ++i)
            _x[i] = i < _n ? arg_pfIn[i] : 0.0;
        alglib::fftr1d(_x, _nLength, _X);
        for (uint32_t k = 0; k < _nLength; ++k)
            _X[k] = _X[k] * _H[k];
        alglib::fftr1dinv(_X, _nLength, _y);
        for (uint32_t i = 0; i < _n + kTaps - 1; ++i)
            _vfAcc[i] += static_cast<float>(_y[i]);
        std::memcpy(arg_pfOut, _vfAcc.data(), _n * sizeof(float));
        std::memmove(_vfAcc.data(), _vfAcc.data() + _n, (kTaps - 1) * sizeof(float));
        std::memset(_vfAcc.data() + kTaps - 1, 0, _n * sizeof(float));
    }

private:
    uint32_t _n;
    uint32_t _nLength = 0;
    std::vector<float> _vfAcc;
    alglib::complex_1d_array _H;
    alglib::complex_1d_array _X;
    alglib::real_1d_array _x;
    alglib::real_1d_array _y;
};

// The analyser's bank: band b at 10^((b + 12)/10) Hz, four sections, fast response times.
void SetupBank(std::vector<FilteredDetector>& arg_rvBank)
{
    arg_rvBank.resize(32);
    for (int b = 0; b < 32; ++b)
    {
        const float f = std::pow(10.0f, static_cast<float>(b + 12) / 10.0f);
        arg_rvBank[b].Setup(1.0f, 1.0f, 44100.0f, f, 4);
        const float xr = f <= 30.0f ? 0.0f : f >= 1000.0f ? 1.0f : (f - 30.0f) / 970.0f;
        const float xa = f <= 30.0f ? 0.0f : f >= 100.0f ? 1.0f : (f - 30.0f) / 70.0f;
        arg_rvBank[b].SetTimes(std::exp(-0.5f * std::sqrt(std::sqrt(xa))) * 180.0f * 0.0014f,
                               std::exp(-1.5f * std::sqrt(std::sqrt(xr))) * 1000.0f * 0.0014f);
    }
}

void ReportCost(const char* arg_pszName, uint32_t arg_nFrames, double arg_fNsPerBlock)
{
    const double fPerFrame = arg_fNsPerBlock / arg_nFrames;
    std::printf("%-44s %5u frames %10.2f ns/frame %8.3f %% of budget\n", arg_pszName, arg_nFrames, fPerFrame,
                100.0 * fPerFrame / kBudgetNs);
    std::fflush(stdout);
}

// Runs arg_fnBlock (input, output, frames) over 20 s of audio in 512-frame blocks: an impulse then
// silence, or noise. Returns the best of three runs in seconds.
double TwentySeconds(const std::function<void(const float*, float*, uint32_t)>& arg_fnBlock, bool arg_bSignal,
                     const std::function<void()>& arg_fnReset)
{
    const uint32_t nBlock = 512;
    const uint32_t nBlocks = static_cast<uint32_t>(20.0 * kRate / nBlock);
    const std::vector<float> vNoise = Noise(nBlock * 64, 17);
    std::vector<float> vSilence(nBlock, 0.0f);
    std::vector<float> vImpulse(nBlock, 0.0f);
    vImpulse[0] = 1.0f;
    std::vector<float> vOut(nBlock);
    double fBest = 1e300;
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        arg_fnReset();
        const double f0 = OZBench::Now();
        for (uint32_t n = 0; n < nBlocks; ++n)
        {
            const float* pfIn = arg_bSignal ? vNoise.data() + (n % 64) * nBlock
                                : n == 0    ? vImpulse.data()
                                            : vSilence.data();
            arg_fnBlock(pfIn, vOut.data(), nBlock);
        }
        fBest = std::min(fBest, OZBench::Now() - f0);
    }
    return fBest;
}

}   // namespace

int main()
{
    OZFirKernel kernel(kTaps, OZFirKernel::kWindowBlackman, OZFirKernel::kFormCentred);
    kernel.DesignLowPass(1268.75f, 44100.0f);
    const std::vector<float> vInput = Noise(16384, 1);
    std::vector<float> vOut(16384);
    std::vector<float> vOutR(16384);
    const uint32_t anSizes[] = {64, 512, 2048, 8192};

    std::printf("real-time budget at 44.1 kHz: %.2f ns per frame\n", kBudgetNs);
    std::printf("-- FIR 63 taps, one channel: direct against FFT overlap-add\n");
    uint32_t nCrossover = 0;
    for (uint32_t n = 64; n <= 16384; n *= 2)
    {
        OZDirectFir direct(kernel);
        OZFftFir fft(kernel, n);
        const uint64_t nBatch = std::max<uint64_t>(1, 65536 / n);
        const double fDirect = OZBench::Measure([&] { direct.Process(vInput.data(), vOut.data(), n); }, nBatch, 0.3);
        const double fFft = OZBench::Measure([&] { fft.Process(vInput.data(), vOut.data()); }, nBatch, 0.3);
        ReportCost("FIR direct", n, fDirect);
        ReportCost("FIR FFT overlap-add", n, fFft);
        if (nCrossover == 0 && fFft < fDirect)
            nCrossover = n;
    }
    if (nCrossover)
        std::printf("FFT overlap-add is cheaper from %u frames per block\n", nCrossover);
    else
        std::printf("FFT overlap-add is not cheaper at any block size up to 16384 frames\n");

    std::printf("-- detectors and reverb\n");
    std::vector<FilteredDetector> vBank;
    SetupBank(vBank);
    auto pReverb = std::make_unique<OZReverbModel>();
    for (uint32_t n : anSizes)
    {
        const uint64_t nBatch = std::max<uint64_t>(1, 65536 / n);
        const double fOne = OZBench::Measure([&] { vBank[18].Process(vInput.data(), n); }, nBatch, 0.3);
        ReportCost("one detector (4 sections, 1 kHz)", n, fOne);
        const double fBank = OZBench::Measure(
            [&] {
                for (FilteredDetector& rDetector : vBank)
                    rDetector.Process(vInput.data(), n);
            },
            std::max<uint64_t>(1, nBatch / 32), 0.3);
        ReportCost("32 detectors (the analyser)", n, fBank);
        const double fReverb = OZBench::Measure(
            [&] {
                pReverb->ProcessReplace(vInput.data(), vInput.data(), vOut.data(), vOutR.data(),
                                        static_cast<int32_t>(n));
            },
            nBatch, 0.3);
        ReportCost("reverb model (stereo)", n, fReverb);
    }

    std::printf("-- silent tail after an impulse against signal, 20 s in 512-frame blocks\n");
    const struct
    {
        const char* pszName;
        std::function<void(const float*, float*, uint32_t)> fnBlock;
        std::function<void()> fnReset;
    } asTails[] = {
        {"FIR direct",
         [&](const float* pfIn, float* pfOut, uint32_t n) {
             static OZDirectFir s_direct(kernel);
             s_direct.Process(pfIn, pfOut, n);
         },
         [] {}},
        {"one detector (15.85 Hz band)", [&](const float* pfIn, float*, uint32_t n) { vBank[0].Process(pfIn, n); },
         [&] { SetupBank(vBank); }},
        {"32 detectors",
         [&](const float* pfIn, float*, uint32_t n) {
             for (FilteredDetector& rDetector : vBank)
                 rDetector.Process(pfIn, n);
         },
         [&] { SetupBank(vBank); }},
        {"reverb model",
         [&](const float* pfIn, float* pfOut, uint32_t n) {
             pReverb->ProcessReplace(pfIn, pfIn, pfOut, vOutR.data(), static_cast<int32_t>(n));
         },
         [&] { pReverb->Mute(); }},
    };
    for (const auto& rTail : asTails)
    {
        const double fSignal = TwentySeconds(rTail.fnBlock, true, rTail.fnReset);
        const double fTail = TwentySeconds(rTail.fnBlock, false, rTail.fnReset);
        std::printf("%-44s signal %8.2f ms, silent tail %8.2f ms, tail / signal %5.2f x %s\n", rTail.pszName,
                    fSignal * 1e3, fTail * 1e3, fTail / fSignal,
                    fTail / fSignal <= 1.5 ? "(within 1.5x)" : "(OVER 1.5x)");
        std::fflush(stdout);
    }
    return 0;
}
