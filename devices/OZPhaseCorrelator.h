#pragma once
// "OZ Slim Phase Correlator": leaves the audio untouched and tracks the smoothed energies of the sum
// and of the difference of the two channels (a time constant of about 11 111 samples). Their roots
// s and d give the correlation c = (s - d)/(s + d): in-phase material fills the "in" bar towards +1,
// out-of-phase material the "out" bar towards -1, and a correlation below -0.1 lights the warning
// LED, which stays lit until the reset button is clicked.
//
// Threads: Process (audio thread) owns the energies and writes the bars and switches the LED on;
// the reset handler (UI thread) switches it off.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZButton;
class OZLED;
class OZProgressBar;

class OZPhaseCorrelator : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\phasecorrelator.xml.
    static constexpr uint32_t kSkinId = 30;

    // The common part alone. Written: type "correlator", power.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState() = default;
        explicit OZState(const OZXmlElement& arg_rElement) : OZDeviceState(arg_rElement) {}
        OZState(const OZState& arg_rOther) : OZDeviceState(arg_rOther) {}

        void Save(OZXmlElement& arg_rElement) override;
    };

    static OZStrW GetDisplayName();
    /** (s - d)/(s + d) of the energies' roots; 0 when both are 0. */
    static float CorrelationOf(float arg_fSum, float arg_fDifference);

    OZPhaseCorrelator(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                      const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Updates the energies, then the bars and the LED; the blocks are not changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    // The energies (audio thread; tests read them between buffers).
    float GetSumEnergy() const { return _fSum; }
    float GetDifferenceEnergy() const { return _fDifference; }

private:
    // A click on the reset button: the LED goes out.
    void _OnReset();

    OZControlRef<OZProgressBar> _barIn;
    OZControlRef<OZProgressBar> _barOut;
    OZControlRef<OZLED> _ledOut;
    OZControlRef<OZButton> _btnReset;
    float _fSum = 0.0f;
    float _fDifference = 0.0f;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
