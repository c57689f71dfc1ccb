#pragma once
// "OZ Slim Gain": one track bar sets a gain from -20 dB to +20 dB (40x - 20 dB), with silence at the
// very bottom; the device scales both channels of the rack's pair by it and lights its clip LED when
// a scaled channel goes above full scale. Two bars grow outward from 0 dB (the minus bar below, the
// plus bar above) and a read-out shows the whole decibels.
//
// Threads: the value handler (UI thread) writes the gain factor; Process (audio thread) reads it and
// switches the LED on, never off (the skin's auto-reset does).
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>

class OZLED;
class OZProgressBar;
class OZSSEG;

class OZGain : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\gain.xml.
    static constexpr uint32_t kSkinId = 35;

    // "gain" (track bar, 0.5: 0 dB). Written: type "gain", power, gain.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCTrack trackGain;
    };

    // The hint of the gain track bar: its hint text, then the gain in dB with one decimal and a
    // sign, or minus infinity at the bottom.
    class OZHintGain : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };

    static OZStrW GetDisplayName();
    /** The linear factor of a track value: 10^(2v - 1), 0 at v = 0. */
    static float GainOf(float arg_fValue);
    /** The read-out's whole decibels of a track value: 40x - 20 rounded half away from zero. */
    static int32_t ReadoutOf(float arg_fValue);

    OZGain(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
           const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Scales the pair by the gain factor; a channel above full scale lights the clip
        LED. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetGainState() { return *static_cast<OZState*>(_piState); }
    float GetGainFactor() const { return _fGain.load(std::memory_order_relaxed); }

private:
    // A new track value: bars, track bar, gain factor (from the value the track bar took), read-out.
    void _OnGain(float arg_fValue);

    OZControlRef<OZProgressBar> _barPlus;
    OZControlRef<OZProgressBar> _barMinus;
    std::atomic<float> _fGain{1.0f};
    OZControlRef<OZSSEG> _ssegGain;
    OZControlRef<OZLED> _ledClip;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
