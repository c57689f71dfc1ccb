#pragma once
// What "OZ Slim HPF" and "OZ Slim LPF" share: one track bar "Fc" sets the cutoff (20 Hz to 20 kHz
// along f = 20 + 19980 x^4), a 63-tap kernel is designed from it at the engine's rate, and each
// channel of the rack's pair is convolved with it directly, the tail of every block carried into
// the next (overlap-add), so the centred kernel adds no latency. A bar shows the pass area, a
// read-out the cutoff in whole hertz, and the ruler's ticks are labelled with frequencies.
//
// Threads: the value handler and SampleRateSet (UI thread, or the MIDI input thread) redesign the
// taps in place while Process (audio thread) may be convolving with them: the tap array never moves
// or changes length, so a block may at worst be filtered with a kernel partly old and partly new.
// The accumulators belong to the audio thread.
#include "devices/OZDeviceFrame.h"
#include "devices/OZFirKernel.h"
#include "gui/controls/OZRuler.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZProgressBar;
class OZSSEG;

class OZFirFilterDevice : public OZDeviceOZ, public OZRuler::ILaw
{
public:
    static constexpr int32_t kTaps = 63;
    // A piece of the largest block plus the tail of the kernel.
    static constexpr uint32_t kAccumulator = OZDeviceFrame::kMaxPiece + kTaps;

    // "Fc" (track bar, 0.5: 1268.75 Hz). Written: type, power, Fc. Each filter derives its own class
    // (the factory tells the devices apart by the state's class) naming its type.
    class OZFcState : public OZDevice::OZDeviceState
    {
    public:
        void Save(OZXmlElement& arg_rElement) override;

        OZVCTrack trackFc;

    protected:
        explicit OZFcState(const char* arg_pszType);
        OZFcState(const char* arg_pszType, const OZXmlElement& arg_rElement);
        OZFcState(const OZFcState& arg_rOther);

    private:
        const char* _pszType;
    };

    // The hint of the cutoff track bar: its hint text, then the cutoff in whole hertz and the unit.
    class OZHintKHz : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };

    /** The cutoff in Hz of a track value: 20 + 19980 x^4 (x squared twice). */
    static float CutoffOf(float arg_fValue);
    /** A ruler label: "20kHz" at exactly 1; else the cutoff + 0.5 Hz as whole hertz up to 1000, above
        as whole kilohertz, "k" and the first decimal ("1k2"), both truncated. */
    static OZStrW RulerText(float arg_fPosition);

    // ---- OZRuler::ILaw ----
    OZStrW ToText(float arg_fPosition) override { return RulerText(arg_fPosition); }

    /** [audio thread] Convolves both channels with the kernel in place. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
    /** The new rate; the kernel is redesigned for it (a rate of 0, no driver, changes nothing). */
    void SampleRateSet(uint32_t arg_nSampleRate) override;

    OZFcState& GetFcState() { return *static_cast<OZFcState*>(_piState); }
    const OZFirKernel& GetKernel() const { return _kernel; }
    float GetSampleRate() const { return _fSampleRate; }
    /** The cutoff the kernel was last designed for. */
    float GetCutoff() const { return _fCutoff; }

protected:
    /** arg_bHighPass: a high-pass (its bar shows 1 - x), else a low-pass. */
    OZFirFilterDevice(uint32_t arg_bHighPass, OZAudioEngine* arg_pEngine, OZControl* arg_pParent, OZFcState* arg_pState,
                      const IDevice::EVENTS* arg_pEvents, const OZStrW& arg_sName, uint32_t arg_nSkinId);
    ~OZFirFilterDevice() override;

    /** Reads the track bar's value back, redesigns the kernel in place at the cutoff and shows the
        cutoff on the read-out. */
    void _UpdateCutoff();

    OZDeviceFrame::OZSubscriptions _subscriptions;
    OZFirKernel _kernel;

private:
    // A new track value: track bar, pass-area bar, kernel and read-out.
    void _OnFc(float arg_fValue);
    // [audio thread] One channel's piece through its accumulator.
    void _Convolve(float* arg_pfSamples, uint32_t arg_nCount, float* arg_pfAccumulator);

    uint32_t _bHighPass;
    float _fSampleRate;
    float _fCutoff = 0.0f;
    OZControlRef<OZProgressBar> _barPassArea;
    OZControlRef<OZSSEG> _ssegFc;
    OZControlRef<OZRuler> _ruler;
    float _afAccumulatorL[kAccumulator] = {};
    float _afAccumulatorR[kAccumulator] = {};
};
