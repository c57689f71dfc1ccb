#pragma once
// "OZ Spectrum Analyzer": leaves the audio untouched and shows the magnitude spectrum of the left
// channel on 32 bars: a 1024-point complex transform over a sliding window of the most recent 1024
// left samples, bar b showing bin 16 b (b fs / 64 Hz) as the raw magnitude, clamped to 1 (a sine of
// amplitude A on a shown bin gives 512 A). No window function, normalisation or smoothing.
//
// It is built on OZDevice directly and fills its description record itself. Blocks longer than the
// window are taken in pieces of 1024 frames, so the window then holds the block's last 1024 samples.
//
// Threads: Process runs on the audio thread and allocates nothing: the window, the spectrum and the
// transform's tables are made at construction. The bars are written there through their atomic
// setters.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDevice.h"
#include "rack/device/OZDeviceState.h"

#include <complex>
#include <cstdint>

class OZProgressBar;

class OZSpectrumAnalyzer : public OZDevice
{
public:
    // The settings-store id of skins\default\devices\spectrumanalyzer.xml.
    static constexpr uint32_t kSkinId = 27;
    static constexpr uint32_t kPoints = 1024;
    static constexpr uint32_t kBars = 32;

    // The common part alone. Written: type "spectrumanalyzer", power.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState() = default;
        explicit OZState(const OZXmlElement& arg_rElement) : OZDeviceState(arg_rElement) {}
        OZState(const OZState& arg_rOther) : OZDeviceState(arg_rOther) {}

        void Save(OZXmlElement& arg_rElement) override;
    };

    // The forward complex transform of 1024 points in place, X[k] = sum x[n] e^(-2 pi i nk/1024),
    // unscaled: radix 2 over tables made once, so a call allocates nothing.
    class OZTransform
    {
    public:
        OZTransform();
        void Forward(std::complex<double>* arg_pData) const;

    private:
        uint16_t _anReversed[kPoints];
        std::complex<double> _aTwiddles[kPoints / 2];
    };

    static OZStrW GetDisplayName();

    OZSpectrumAnalyzer(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                       const IDevice::EVENTS* arg_pEvents);

    const IDevice::INFO* GetInfo() override { return &_info; }
    /** [audio thread] Window, spectrum and bars; the blocks are not changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    // The window, oldest sample first, and the last spectrum (audio thread; tests read them between
    // buffers).
    const double* GetWindow() const { return _afWindow; }
    const std::complex<double>* GetSpectrum() const { return _aSpectrum; }

private:
    // [audio thread] Puts up to 1024 samples at the window's end.
    void _Slide(const float* arg_pfSamples, uint32_t arg_nCount);

    IDevice::INFO _info;
    // "bin0" to "bin31", resolved once the panel is built (null where the skin lacks one).
    OZProgressBar* _apBars[kBars] = {};
    double _afWindow[kPoints] = {};
    std::complex<double> _aSpectrum[kPoints];
    OZTransform _transform;
};
