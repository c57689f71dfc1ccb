// Cost of the built-in devices on the audio thread, each made by the device factory from the default
// skin as a rack would make it:
//  - Process per stereo block of 256 frames at 48 kHz, in ns, beside a memcpy of the same block
//    and as a share of the block's 5.33 ms;
//  - 60 s of silence after signal against 60 s of signal, with the processor's flush-to-zero and
//    denormals-are-zero modes off, so that only the devices' own flushes keep a silent tail fast:
//    within 1.5x.
// A device family adds its rows to kDevices (and its skins to kSkins).
#include "audio/OZAudioEngine.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "WinGL/IWinGL.h"
#include "devices/OZGain.h"
#include "devices/OZNoiseGate.h"
#include "devices/OZPanner.h"
#include "devices/OZPeakMeterDevice.h"
#include "devices/OZPhaseInverter.h"
#include "devices/OZRMS.h"
#include "devices/OZVintageMeter.h"
#include "devices/OZFilterHPF.h"
#include "devices/OZFilterLPF.h"
#include "devices/OZOscilloscope.h"
#include "devices/OZPhaseCorrelator.h"
#include "devices/OZReverb.h"
#include "devices/OZSpectrumAnalyzer.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"
#include "gui/IRenderer.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"
#include "support/OZTestUiRoot.h"

#include <xmmintrin.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

const uint32_t kFrames = 256;
const double kRate = 48000.0;
const double kBlockNs = 1e9 * kFrames / kRate;   // 5.33 ms
const uint32_t kMinuteBlocks = static_cast<uint32_t>(60.0 * kRate / kFrames);

// The skins the devices below are built from.
const struct
{
    uint32_t nId;
    const wchar_t* pszFile;
} kSkins[] = {
    {OZGain::kSkinId, L"gain.xml"},
    {OZNoiseGate::kSkinId, L"noisegate.xml"},
    {OZPanner::kSkinId, L"panner.xml"},
    {OZPeakMeterDevice::kSkinId, L"peakmeter.xml"},
    {OZPhaseInverter::kSkinId, L"phaseinverter.xml"},
    {OZRMS::kSkinId, L"rmsmeter.xml"},
    {OZVintageMeter::kSkinId, L"oscilloscope.xml"},
    {OZFilterHPF::kSkinId, L"filterHPF.xml"},
    {OZFilterLPF::kSkinId, L"filterLPF.xml"},
    {OZPhaseCorrelator::kSkinId, L"phasecorrelator.xml"},
    {OZReverb::kSkinId, L"reverb.xml"},
    {OZSpectrumAnalyzer::kSkinId, L"spectrumanalyzer.xml"},
    {OZSpectrumAnalyzerThirdOctave::kSkinId, L"spectrumanalyzerthirdoctave.xml"},
};

// The state of a "device" element given as text.
IDevice::IState* FromXml(const char* arg_pszXml)
{
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Parse(arg_pszXml);
    return IDevice::CreateState(doc.GetRoot());
}

// One row per device set-up: its name and its state.
const struct
{
    const char* pszName;
    std::function<IDevice::IState*()> fnState;
} kDevices[] = {
    {"gain +10 dB", [] { return FromXml("<device type=\"gain\" gain=\"0.75\"/>"); }},
    {"gain 0 dB (unity: nothing multiplied)", [] { return FromXml("<device type=\"gain\"/>"); }},
    {"noise gate -20 dB", [] { return FromXml("<device type=\"noisegate\" gate=\"0.5\"/>"); }},
    {"panner 0.25", [] { return FromXml("<device type=\"panner\" pan=\"0.25\"/>"); }},
    {"peak meter", [] { return FromXml("<device type=\"peakmeter\"/>"); }},
    {"phase inverter, both channels",
     [] { return FromXml("<device type=\"phaseinverter\" invert_l=\"true\" invert_r=\"true\"/>"); }},
    {"RMS meter", [] { return FromXml("<device type=\"rmsmeter\"/>"); }},
    {"vintage meter", [] { return new OZVintageMeter::OZState(); }},
    {"high-pass 63 taps, 1269 Hz", [] { return FromXml("<device type=\"filterHPF\"/>"); }},
    {"low-pass 63 taps, 1269 Hz", [] { return FromXml("<device type=\"filterLPF\"/>"); }},
    {"reverb, dry 0.5, wet 1/3", [] { return FromXml("<device type=\"reverb\" dry=\"0.25\"/>"); }},
    {"phase correlator", [] { return FromXml("<device type=\"correlator\"/>"); }},
    {"spectrum analyser (1024-point transform)", [] { return FromXml("<device type=\"spectrumanalyzer\"/>"); }},
    {"third-octave analyser, 32 bands, L+R", [] { return FromXml("<device type=\"spectrumanalyzerthirdoctave\"/>"); }},
    {"oscilloscope", [] { return FromXml("<device type=\"oscilloscope\"/>"); }},
};

// Noise within +-0.5 on both channels, 64 different blocks.
std::vector<float> Noise(size_t arg_nSamples)
{
    std::mt19937 random(43);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> vfNoise(arg_nSamples);
    for (float& f : vfNoise)
        f = dist(random);
    return vfNoise;
}

struct RESULT
{
    double fCopyNs = 0.0;
    double fProcessNs = 0.0;
    double fSignalMs = 0.0;
    double fTailMs = 0.0;
};

// [the bench's audio thread] Everything measured for one device.
RESULT Measure(IDevice& arg_riDevice)
{
    // The processor as a driver thread finds it: no flush-to-zero, no denormals-are-zero.
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
    const std::vector<float> vfNoise = Noise(64 * 2 * kFrames);
    WINAL::OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, 2, kFrames);
    OZAudioEngine::TIMEINFO time;
    time.nFrames = kFrames;
    time.fSampleRate = kRate;
    uint32_t nBlock = 0;
    const auto Fill = [&] {
        const float* pfSource = vfNoise.data() + (nBlock++ % 64) * 2 * kFrames;
        std::memcpy(vBlocks[0].Samples(), pfSource, kFrames * sizeof(float));
        std::memcpy(vBlocks[1].Samples(), pfSource + kFrames, kFrames * sizeof(float));
    };
    const auto Silence = [&] {
        std::memset(vBlocks[0].Samples(), 0, kFrames * sizeof(float));
        std::memset(vBlocks[1].Samples(), 0, kFrames * sizeof(float));
    };

    RESULT result;
    result.fCopyNs = OZBench::Measure(Fill, 2000, 0.3);
    // Every block starts from fresh samples, so no device feeds on its own output.
    result.fProcessNs = OZBench::Measure(
                            [&] {
                                Fill();
                                arg_riDevice.Process(vBlocks, time);
                            },
                            2000, 0.5) -
                        result.fCopyNs;

    // The best of several runs each: the least disturbed by the machine's other work.
    double fSignal = 1e300, fTail = 1e300;
    for (int nRun = 0; nRun < 9; ++nRun)
    {
        double f0 = OZBench::Now();
        for (uint32_t n = 0; n < kMinuteBlocks; ++n)
        {
            Fill();
            arg_riDevice.Process(vBlocks, time);
        }
        fSignal = std::min(fSignal, OZBench::Now() - f0);
        f0 = OZBench::Now();
        for (uint32_t n = 0; n < kMinuteBlocks; ++n)
        {
            Silence();
            arg_riDevice.Process(vBlocks, time);
        }
        fTail = std::min(fTail, OZBench::Now() - f0);
    }
    result.fSignalMs = fSignal * 1e3;
    result.fTailMs = fTail * 1e3;
    return result;
}

}   // namespace

int main()
{
    // The panels need the UI root, a renderer and the default skin's styles and texts.
    OZAutoInterface<WINGL::IWinGL> piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, nullptr, 1);
    OZAutoInterface<OZWinUI> piRoot = UiTest::NewRoot();
    piRoot->SetRenderer(piGL);
    OZAutoInterface<IRenderer> piRenderer = UiTest::NewRenderer(piRoot);
    OZControl* pParent = new OZControl(nullptr);
    OZAutoInterface<OZControl> piParent(pParent);
    pParent->Release();
    pParent->SetBounds(0, 0, 400, 4000);
    pParent->SetRenderer(piRenderer);

    const OZStrW sRoot = OZTestFolder::Root();
    OZXmlDocument styles = OZXmlDocument::New(sRoot + L"skins\\default\\styles.xml");
    OZSkin::LoadStyles(styles.GetRoot());
    OZLoc::SetFolder(sRoot + L"langs");
    OZLoc::SetLanguage(L"en");
    for (const auto& rSkin : kSkins)
        OZSettingsStore::SetFilePath(rSkin.nId, sRoot + L"skins\\default\\devices\\" + rSkin.pszFile);
    OZAudioEngine engine(nullptr, nullptr);

    std::printf("stereo blocks of %u frames at %.0f Hz: %.0f ns of real time each\n", kFrames, kRate, kBlockNs);
    std::printf("%-40s %12s %12s %10s   %s\n", "device", "ns/block", "memcpy ns", "% of block",
                "60 s signal / 60 s silent tail");
    int nFailures = 0;
    for (const auto& rDevice : kDevices)
    {
        const std::unique_ptr<IDevice::IState> piState(rDevice.fnState());
        IDevice* piDevice = piState ? IDevice::Create(&engine, piState.get(), pParent, nullptr) : nullptr;
        if (!piDevice)
        {
            std::printf("%-40s not made (is the skin at %ls?)\n", rDevice.pszName, sRoot.c_str());
            ++nFailures;
            continue;
        }
        RESULT result;
        std::thread audio([&] { result = Measure(*piDevice); });
        audio.join();
        const double fRatio = result.fTailMs / result.fSignalMs;
        const bool bWithin = fRatio <= 1.5;
        nFailures += bWithin ? 0 : 1;
        std::printf("%-40s %12.1f %12.1f %10.4f   %8.2f ms / %8.2f ms = %5.2f x %s\n", rDevice.pszName,
                    result.fProcessNs, result.fCopyNs, 100.0 * result.fProcessNs / kBlockNs, result.fSignalMs,
                    result.fTailMs, fRatio, bWithin ? "(within 1.5x)" : "(OVER 1.5x)");
        std::fflush(stdout);
        piDevice->Release();
    }
    OZSkin::Clear();
    return nFailures ? 1 : 0;
}
