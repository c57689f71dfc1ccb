#pragma once
// "OZ Slim Panner": one track bar moves the stereo image. Away from the centre the far channel is
// folded into the near one and attenuated, so that at the ends both channels sum on one side. Two
// peak meters of its own show each channel after panning, and two bars grow from the centre towards
// the side the image moves to.
//
// Threads: Process (audio thread) reads the track bar's value for every buffer; the value handler
// (UI thread) only updates the bars.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZPeakMeter;
class OZProgressBar;

class OZPanner : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\panner.xml.
    static constexpr uint32_t kSkinId = 34;

    // "pan" (track bar, 0.5: centre). Written: type "panner", power, pan.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCTrack trackPan;
    };

    static OZStrW GetDisplayName();

    OZPanner(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
             const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Pans the pair by the track bar's value (0.5 leaves it bit for bit), then meters
        it. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetPanState() { return *static_cast<OZState*>(_piState); }

private:
    // A new track value: bars, track bar.
    void _OnPan(float arg_fValue);

    OZControlRef<OZPeakMeter> _peakL;
    OZControlRef<OZPeakMeter> _peakR;
    OZControlRef<OZProgressBar> _barL;
    OZControlRef<OZProgressBar> _barR;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
