#pragma once
// "OZ Spectrum Analyzer (1/3 Octave)": leaves the audio untouched and shows the level of 32
// third-octave bands from 16 Hz to 20 kHz (centre 10^((b + 12)/10) Hz) on 32 bars spanning 40 dB,
// each band measured by a band-pass level detector (below). Three radio switches pick the signal
// (left, right, or their sum), a wheel lifts the display by up to 20 dB, and three more radio
// switches pick how fast the bars rise and fall (fast, medium, slow), with times that depend on the
// band. The bank is designed at the engine's rate, at construction and when the rate changes.
//
// Threads: the switch handlers (UI thread, or the MIDI input thread) write the monitor mode and the
// detectors' time coefficients, each one 32-bit value, while Process (audio thread) reads them. A
// rate change redesigns the bank with the audio layer locked. Process allocates nothing: the
// monitor buffer and the detectors' work buffers are sized at construction for the largest piece.
#include "audio/WinALRecords.h"
#include "core/text/OZStrW.h"
#include "devices/CFxRbjFilter.h"
#include "devices/OZDeviceFrame.h"
#include "gui/controls/OZRuler.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>

class OZProgressBar;

class OZSpectrumAnalyzerThirdOctave : public OZDeviceOZ, public OZRuler::ILaw
{
public:
    // A cascade of equal band-pass sections followed by an RMS detector: the level rises and falls
    // with separate attack and release coefficients, evaluated once per sub-block of 128 samples.
    //
    // Threads: Process runs on the audio thread and allocates nothing: the work buffer is sized
    // once, at construction, for the largest block the rack passes, and longer blocks are taken in
    // pieces of that size (the sub-blocks stay aligned, so the result is that of one pass). Setup
    // is a UI-thread call; SetTimes may run while Process does (each coefficient is one float).
    class FilteredDetector
    {
    public:
        static constexpr uint32_t kMaxBlock = WINAL::kMaxBlockSize;

        /** Attack 0.1 s, release 0.2 s, 44100 Hz, sub-blocks of 128 samples, no sections. */
        FilteredDetector();
        FilteredDetector(const FilteredDetector&) = default;
        FilteredDetector& operator=(const FilteredDetector&) = default;
        virtual ~FilteredDetector() = default;

        /** Stores the times, rate and centre; arg_nSections equal band-pass sections at the centre
            with a Q that narrows from 2.35 at the bottom of the range to 0.48 at 20 kHz; the
            coefficients of SetTimes; level 0. */
        void Setup(float arg_fAttack, float arg_fRelease, float arg_fSampleRate, float arg_fCentre,
                   uint32_t arg_nSections);
        /** Attack and release times in seconds; the time constants are half of them. Times of 0 or
            less make the level jump to each sub-block's RMS. The level is kept. */
        void SetTimes(float arg_fAttack, float arg_fRelease);
        /** Updates the level from arg_nCount samples; the caller's samples are not changed. */
        void Process(const float* arg_pfSamples, uint32_t arg_nCount);

        OZVector<CFxRbjFilter> _vCascade;
        float _fAttack = 0.1f;
        float _fRelease = 0.2f;
        float _fAttackCoef = 0.0f;         // per sample
        float _fReleaseCoef = 0.0f;        // per sample
        float _fAttackBlockCoef = 0.0f;    // per sub-block
        float _fReleaseBlockCoef = 0.0f;   // per sub-block
        /** The detected RMS level of the band: the detector's output, read by the owner. */
        float _fLevel = 0.0f;
        float _fSampleRate = 44100.0f;
        float _fCentre = 0.0f;
        uint32_t _nSubBlock = 128;
        OZVector<float> _vfWork;
    };

    // The settings-store id of skins\default\devices\spectrumanalyzerthirdoctave.xml.
    static constexpr uint32_t kSkinId = 28;
    static constexpr uint32_t kBands = 32;
    static constexpr uint32_t kSections = 4;

    // Monitor modes and responses.
    enum : uint32_t
    {
        kMonitorLeft = 0,
        kMonitorRight = 1,
        kMonitorBoth = 2,
    };
    enum : uint32_t
    {
        kResponseFast = 0,
        kResponseMedium = 1,
        kResponseSlow = 2,
    };

    // The monitor mode and the response, then the switches "monL" (0), "monLR" (1), "monR" (0), the
    // wheel "gain" (0) and the switches "respFast" (1), "respMedium" (0), "respSlow" (0). Written:
    // type "spectrumanalyzerthirdoctave", power, then the seven bindings in this order (not the mode
    // and the response: a state read from a file takes them from its lit switches).
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        std::atomic<uint32_t> nMonitor{kMonitorBoth};
        std::atomic<uint32_t> nResponse{kResponseFast};
        OZVCBtnSwitch switchMonL;
        OZVCBtnSwitch switchMonLR;
        OZVCBtnSwitch switchMonR;
        OZVCWheel wheelGain;
        OZVCBtnSwitch switchRespFast;
        OZVCBtnSwitch switchRespMedium;
        OZVCBtnSwitch switchRespSlow;
    };

    // The hint of the gain wheel: its hint text, then the lift in dB with one decimal and a "+".
    class OZHintGain : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };

    static OZStrW GetDisplayName();
    /** The centre frequency of band b: 10^((b + 12)/10) Hz, in float. */
    static float CentreOf(uint32_t arg_nBand);
    /** The nominal label of band b ("16" to "20k"); empty beyond band 31. */
    static const wchar_t* LabelOf(uint32_t arg_nBand);
    /** Attack and release in seconds of a band at that centre for a response; false for a response
        that is none of the three (the times are then kept). */
    static bool TimesOf(uint32_t arg_nResponse, float arg_fCentre, float& arg_rfAttack, float& arg_rfRelease);
    /** A bar's position for a level lifted by the gain factor: 1 + 0.5 log10(v) within [0, 1], 0 for
        v <= 0. */
    static float BarOf(float arg_fLevel);

    OZSpectrumAnalyzerThirdOctave(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                                  const IDevice::EVENTS* arg_pEvents);
    ~OZSpectrumAnalyzerThirdOctave() override;

    // ---- OZRuler::ILaw ----
    /** The label of band trunc(p x 31). */
    OZStrW ToText(float arg_fPosition) override;

    /** [audio thread] The detectors over the monitored signal, then the bars; the blocks are not
        changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
    /** The bank designed anew at the new rate (a rate of 0, no driver, changes nothing). */
    void SampleRateSet(uint32_t arg_nSampleRate) override;

    OZState& GetAnalyzerState() { return *static_cast<OZState*>(_piState); }
    const FilteredDetector& GetDetector(uint32_t arg_nBand) const { return _vDetectors[arg_nBand]; }
    float GetSampleRate() const { return _fSampleRate; }

    // The switch handlers: each acts only when its switch turns on (value 1).
    void OnMonL(int arg_nValue);
    void OnMonLR(int arg_nValue);
    void OnMonR(int arg_nValue);
    void OnRespFast(int arg_nValue);
    void OnRespMedium(int arg_nValue);
    void OnRespSlow(int arg_nValue);

private:
    // Every band's attack and release from the state's response.
    void _ApplyResponse();
    // Every band set up at the rate, then the response's times.
    void _Design(float arg_fSampleRate);

    float _afMonitor[OZDeviceFrame::kMaxPiece] = {};
    OZProgressBar* _apBars[kBands] = {};
    OZVector<FilteredDetector> _vDetectors;
    float _fSampleRate = 44100.0f;
    OZControlRef<OZRuler> _ruler;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
