#pragma once
// "OZ Slim LPF": the low-pass twin of the FIR filter family (see OZFirFilterDevice.h). Its kernel is
// the centred Blackman-windowed sinc low-pass; its bar shows the pass area below the cutoff (x).
// Two switches that are not part of the state try the kernel's other forms: "dbgBtnPhase" the
// symmetric (linear-phase) form, "dbgBtnWindow" off no window at all. Whatever they show, a new
// device starts with the centred Blackman kernel.
#include "devices/OZFirFilterDevice.h"

class OZFilterLPF : public OZFirFilterDevice
{
public:
    // The settings-store id of skins\default\devices\filterLPF.xml.
    static constexpr uint32_t kSkinId = 25;

    // Written: type "filterLPF", power, Fc.
    class OZState : public OZFcState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);
    };

    static OZStrW GetDisplayName();

    OZFilterLPF(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                const IDevice::EVENTS* arg_pEvents);

private:
    // The kernel's form: 1 symmetric, 0 centred; then a new design.
    void _OnPhase(int arg_nValue);
    // The kernel's window: Blackman when on, none when off; then a new design.
    void _OnWindow(int arg_nValue);
};
