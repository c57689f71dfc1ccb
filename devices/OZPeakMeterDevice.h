#pragma once
// "OZ Peak Meter": leaves the audio untouched and feeds the peak of each channel to the two level
// meters that every device panel has ("peakl", "peakr", with the clip lamps the panel flags bind).
// One wheel sets how long the meters hold their peak tick: the integer part of 3000x milliseconds.
//
// Threads: the value handler (UI thread) sets the hold time; Process (audio thread) feeds the meters.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZPeakMeterDevice : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\peakmeter.xml.
    static constexpr uint32_t kSkinId = 37;

    // "peakHold" (wheel, 0.5: 1500 ms). Written: type "peakmeter", power, peakHold.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCWheel wheelPeakHold;
    };

    // The hint of the hold wheel: its hint text, then the hold time in milliseconds.
    class OZHintMs : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };

    static OZStrW GetDisplayName();
    /** The hold time of a wheel value in milliseconds: the integer part of 3000x (0 to 3000). */
    static int32_t HoldOf(float arg_fValue);

    OZPeakMeterDevice(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                      const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Feeds each channel's peak to its meter; the blocks are not changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetPeakState() { return *static_cast<OZState*>(_piState); }

private:
    // A new wheel value: wheel, the meters' hold time.
    void _OnPeakHold(float arg_fValue);

    OZDeviceFrame::OZSubscriptions _subscriptions;
};
