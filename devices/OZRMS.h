#pragma once
// "OZ RMS Meter": leaves the audio untouched, keeps an exponentially smoothed mean square of each
// channel, shows its root on two bars scaled in decibels (0 dB fills a bar, -20 dB half, -40 dB and
// below nothing) and feeds the buffer's peaks to two peak meters of its own. One wheel sets the
// smoothing speed: k = (1 - a) x 0.00018 per sample, so at a = 1 the averages stand still.
//
// Threads: Process (audio thread) reads the wheel for every buffer and owns the averages.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZPeakMeter;
class OZProgressBar;

class OZRMS : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\rmsmeter.xml.
    static constexpr uint32_t kSkinId = 32;

    // "rmsAtt" (wheel, 0.5). Written: type "rmsmeter", power, rmsAtt.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCWheel wheelRmsAtt;
    };

    static OZStrW GetDisplayName();
    /** The smoothing coefficient per sample of a wheel value: (1 - a) x 0.00018. */
    static float CoefficientOf(float arg_fValue);
    /** A bar's position for an RMS value: 1 + 0.5 log10(r) within [0, 1], 0 for r <= 0. */
    static float BarOf(float arg_fRms);

    OZRMS(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
          const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Updates the averages and the bars, feeds the meters; the blocks are not
        changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetRmsState() { return *static_cast<OZState*>(_piState); }
    // The mean squares (audio thread; tests read them between buffers).
    float GetMeanSquareL() const { return _fMeanL; }
    float GetMeanSquareR() const { return _fMeanR; }

private:
    // A new wheel value: back to the wheel (Process reads it there).
    void _OnRmsAtt(float arg_fValue);

    float _fMeanL = 0.0f;
    float _fMeanR = 0.0f;
    OZControlRef<OZProgressBar> _barL;
    OZControlRef<OZProgressBar> _barR;
    OZControlRef<OZPeakMeter> _peakL;
    OZControlRef<OZPeakMeter> _peakR;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
