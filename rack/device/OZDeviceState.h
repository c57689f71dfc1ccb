#pragma once
// The common part of every device state: the list of the state's value bindings, the "power"
// switch, the user's panel colour and the expanded flag. Each device class nests a state derived
// from it (OZGain::OZState, OZInput::OZState, ...) that adds its own bindings and keys and writes
// the "device" element in its Save:
//
//     <device app="518046" ver="..." type="gain" power="true" [powermidi="d c n 0"] ...own keys.../>
//
// A derived state appends each of its bindings to the list (the binding constructors take it), also
// in its copy constructor, so the list always names the state's own bindings:
//
//     OZState(const OZState& o) : OZDeviceState(o), _wheelGain(o._wheelGain, &_vpBindings) {}
//
// Reading: a missing "power" is on; "expanded" and the switches are on for "true" in any case and
// for "1"; a non-empty "color" is a user colour in hexadecimal ARGB.
#include "core/xml/OZXmlElement.h"
#include "rack/bindings/OZVControl.h"
#include "rack/device/OZDevice.h"

#include <cstdint>

class OZDevice::OZDeviceState : public IDevice::IState
{
public:
    /** Power on (value and default 1, not linked), no colour, not expanded. */
    OZDeviceState();
    /** From a "device" element. */
    explicit OZDeviceState(const OZXmlElement& arg_rElement);
    /** A copy whose list names its own bindings (the power switch; derived states add theirs). */
    OZDeviceState(const OZDeviceState& arg_rOther);
    OZDeviceState& operator=(const OZDeviceState&) = delete;
    ~OZDeviceState() override = default;

    const OZVProtoControl::LIST& GetBindings() const { return _vpBindings; }
    OZVCBtnSwitch& GetPower() { return _power; }
    /** Hands every binding the registry in which it finds its control. */
    void SetContext(OZWinUIContext* arg_pContext);

    uint32_t GetColor() const { return _nColor; }
    uint32_t HasColor() const { return _bHasColor; }
    void SetColor(uint32_t arg_nColor, uint32_t arg_bHasColor)
    {
        _nColor = arg_nColor;
        _bHasColor = arg_bHasColor;
    }
    uint32_t GetExpanded() const { return _bExpanded; }
    void SetExpanded(uint32_t arg_bExpanded) { _bExpanded = arg_bExpanded; }

    /** The place of the "device" element this state was read from in a rack file the undo history
        builds a rack from again (1: the file's first device), 0 for any other state. Copied with the
        state, so the device built from it carries it, and never saved: the history tells by it which
        of the file's devices came back when some could not be built. */
    uint32_t GetHistoryPlace() const { return _nHistoryPlace; }
    void SetHistoryPlace(uint32_t arg_nPlace) { _nHistoryPlace = arg_nPlace; }

    // Save stays pure: the concrete state writes "type", then calls _power.Save, then its own keys.

protected:
    // For derived states: writes "expanded" and, with a user colour, "color" (the states that keep
    // their colour and expansion across saves).
    void _SaveLook(OZXmlElement& arg_rElement) const;

    OZVProtoControl::LIST _vpBindings;
    OZVCBtnSwitch _power;
    uint32_t _nColor = 0;
    uint32_t _bHasColor = 0;
    uint32_t _bExpanded = 0;
    uint32_t _nHistoryPlace = 0;
};
