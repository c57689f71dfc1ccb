#pragma once
// "OZ Slim Phase Inverter": two switches invert the polarity of the left and of the right channel
// independently (the sign bit of every sample flips, so 0.0 becomes -0.0 and a second inversion
// gives the input back bit for bit); an LED beside each switch follows it.
//
// Threads: Process (audio thread) reads both switches for every buffer.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZPhaseInverter : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\phaseinverter.xml.
    static constexpr uint32_t kSkinId = 31;

    // "invert_l", "invert_r" (switches, off). Written: type "phaseinverter", power, invert_l, invert_r.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCBtnSwitch switchInvertL;
        OZVCBtnSwitch switchInvertR;
    };

    static OZStrW GetDisplayName();

    OZPhaseInverter(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                    const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Flips the sign bit of every sample of each channel whose switch is on. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetInverterState() { return *static_cast<OZState*>(_piState); }

private:
    // A switch changed: the value back to its switch.
    void _OnInvertL(int arg_nValue);
    void _OnInvertR(int arg_nValue);

    OZDeviceFrame::OZSubscriptions _subscriptions;
};
