/*
 * Reverses the polarity of either channel of a stereo signal in place, each under its own switch.
 * A click reaches the device through the handler of that side, which stores the value in the
 * state's switch binding. Process picks the setting up from there, so the bindings are the only
 * link between the panel and the audio, and they are also what Save writes. No history of the
 * samples is kept, so a change needs no reset.
 */
#include "devices/OZPhaseInverter.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <cstring>

OZ_DEVICE_FAMILY(PhaseInverter)

namespace {

const OZDeviceFactory::OZRow<OZPhaseInverter, OZPhaseInverter::OZState>
    g_rowPhaseInverter OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderPhaseInverter, "phaseinverter");

const char kInvertL[] = "invert_l";
const char kInvertR[] = "invert_r";

// [audio thread] Flips the sign bit of every sample: exact for every value, zeros and NaNs included.
void Invert(float* arg_pfSamples, uint32_t arg_nCount)
{
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        uint32_t nBits;
        // The bits go through an integer by memcpy because reading a float through an integer
        // pointer would break the language's aliasing rules. As an example, 0.5 is 0x3F000000 and
        // becomes 0xBF000000, which is -0.5.
        std::memcpy(&nBits, &arg_pfSamples[i], sizeof(nBits));
        nBits ^= 0x80000000u;
        std::memcpy(&arg_pfSamples[i], &nBits, sizeof(nBits));
    }
}

}   // namespace

// ------------------------------------------------------------------ state

OZPhaseInverter::OZState::OZState()
    : switchInvertL(kInvertL, 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchInvertR(kInvertR, 0, 0, OZMIDI::LINK(), &_vpBindings)
{
}

OZPhaseInverter::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      switchInvertL(kInvertL, arg_rElement, 0, &_vpBindings),
      switchInvertR(kInvertR, arg_rElement, 0, &_vpBindings)
{
}

// Both switches take their values from the source but are given this object's own _vpBindings, so
// the copy does not depend on the source's list.
OZPhaseInverter::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      switchInvertL(arg_rOther.switchInvertL, &_vpBindings),
      switchInvertR(arg_rOther.switchInvertR, &_vpBindings)
{
}

void OZPhaseInverter::OZState::Save(OZXmlElement& arg_rElement)
{
    // This is the same text that the factory row above is registered with; the two must stay
    // equal.
    arg_rElement.SetAttrStr("type", "phaseinverter");
    _power.Save(arg_rElement);
    switchInvertL.Save(arg_rElement);
    switchInvertR.Save(arg_rElement);
}

// ------------------------------------------------------------------ device

OZStrW OZPhaseInverter::GetDisplayName()
{
    return L"OZ Slim Phase Inverter";
}

OZPhaseInverter::OZPhaseInverter(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                                 const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeFX, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(), {2, 2},
                 kSkinId, arg_pParent, kPanelPowerLed)
{
    OZState& rState = GetInverterState();
    // Each LED follows its switch from the switch's first resolution on.
    OZButtonSwitch* pLeft = rState.switchInvertL.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("led_invert_l")));
    // Each side has a handler of its own because a handler receives only the value, with nothing
    // to tell which switch it came from.
    _subscriptions.Value(pLeft, this, &OZPhaseInverter::_OnInvertL);
    OZButtonSwitch* pRight =
        rState.switchInvertR.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("led_invert_r")));
    _subscriptions.Value(pRight, this, &OZPhaseInverter::_OnInvertR);
}

void OZPhaseInverter::_OnInvertL(int arg_nValue)
{
    GetInverterState().switchInvertL.SetValue(arg_nValue);
}

void OZPhaseInverter::_OnInvertR(int arg_nValue)
{
    GetInverterState().switchInvertR.SetValue(arg_nValue);
}

void OZPhaseInverter::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    OZState& rState = GetInverterState();
    // Both switches are read once, before the pieces are walked, so a click during a buffer cannot
    // invert one part of it and leave the rest. Values above 0 count as on.
    const bool bLeft = rState.switchInvertL.GetValue() > 0;
    const bool bRight = rState.switchInvertR.GetValue() > 0;
    // With both switches off the samples are not visited at all.
    if (!bLeft && !bRight)
        return;
    OZDeviceFrame::ForEachStereoPiece(arg_rvBlocks, arg_rTime,
                                      [&](float* arg_pfLeft, float* arg_pfRight, uint32_t arg_n) {
                                          // Inverting one side alone turns equal channels into
                                          // opposite ones: 0.5 and 0.5 become -0.5 and 0.5, which
                                          // cancel when mixed to mono.
                                          if (bLeft)
                                              Invert(arg_pfLeft, arg_n);
                                          if (bRight)
                                              Invert(arg_pfRight, arg_n);
                                      });
}
