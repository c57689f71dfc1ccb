#pragma once
// "OZ Slim HPF": the high-pass twin of the FIR filter family (see OZFirFilterDevice.h). Its kernel is
// the centred windowed-sinc high-pass; its bar shows the pass area above the cutoff (1 - x).
#include "devices/OZFirFilterDevice.h"

class OZFilterHPF : public OZFirFilterDevice
{
public:
    // The settings-store id of skins\default\devices\filterHPF.xml.
    static constexpr uint32_t kSkinId = 26;

    // Written: type "filterHPF", power, Fc.
    class OZState : public OZFcState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);
    };

    static OZStrW GetDisplayName();

    OZFilterHPF(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                const IDevice::EVENTS* arg_pEvents);
};
