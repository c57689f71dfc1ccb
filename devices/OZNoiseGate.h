#pragma once
// "OZ Noise Gate": a hard gate. One track bar sets a threshold from -40 dB to 0 dB; every sample
// whose magnitude is at or below it becomes 0, sample by sample, with no attack, hold or release.
// Two peak meters of its own show the level of each channel before the gate. It is not offered in
// the plug-in list: it comes from device, rack and project files (and as a copy of another).
//
// Threads: the value handler (UI thread) writes the thresholds; Process (audio thread) reads them.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>

class OZPeakMeter;
class OZProgressBar;

class OZNoiseGate : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\noisegate.xml.
    static constexpr uint32_t kSkinId = 33;

    // "gate" (track bar, 0.0: -40 dB). Written: type "noisegate", power, gate. No default state: the
    // plug-in list offers none.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCTrack trackGate;
    };

    static OZStrW GetDisplayName();
    /** The linear threshold of a track value: 10^((1 - x)(-40)/20), -40 dB at 0, 0 dB at 1. */
    static float ThresholdOf(float arg_fValue);

    OZNoiseGate(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Meters the pair, then silences every sample at or below the threshold. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetGateState() { return *static_cast<OZState*>(_piState); }
    float GetThresholdL() const { return _fThresholdL.load(std::memory_order_relaxed); }
    float GetThresholdR() const { return _fThresholdR.load(std::memory_order_relaxed); }

private:
    // A new track value: thresholds, bar, track bar.
    void _OnGate(float arg_fValue);

    OZControlRef<OZPeakMeter> _peakL;
    OZControlRef<OZPeakMeter> _peakR;
    OZControlRef<OZProgressBar> _barGate;
    std::atomic<float> _fThresholdL{0.0f};
    std::atomic<float> _fThresholdR{0.0f};
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
