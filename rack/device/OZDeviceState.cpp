/*
 * Carries a device's power switch, colour and expansion through reading, copying and saving, with
 * a binding list that SetContext walks to reach the controls.
 */
#include "rack/device/OZDeviceState.h"

namespace {

const char kPower[] = "power";

}   // namespace

OZDevice::OZDeviceState::OZDeviceState() : _power(kPower, 1, 1, OZMIDI::LINK(), &_vpBindings)
{
}

OZDevice::OZDeviceState::OZDeviceState(const OZXmlElement& arg_rElement)
    : _power(kPower, arg_rElement, 1, &_vpBindings),
      _bExpanded(static_cast<uint32_t>(OZVBinding::ReadValue(arg_rElement, "expanded", 0)))
{
    // The text decides, not the number: "0" is a user colour of value 0, while an empty text
    // leaves the flag off.
    const std::string sColor = arg_rElement.GetAttrStr("color");
    if (!sColor.empty())
        SetColor(arg_rElement.GetAttrHex("color"), 1);
}

// The list is not copied: it starts empty and takes this state's own switch, as copied pointers
// would name the other state's bindings.
OZDevice::OZDeviceState::OZDeviceState(const OZDeviceState& arg_rOther)
    : IDevice::IState(arg_rOther),
      _power(arg_rOther._power, &_vpBindings),
      _nColor(arg_rOther._nColor),
      _bHasColor(arg_rOther._bHasColor),
      _bExpanded(arg_rOther._bExpanded),
      _nHistoryPlace(arg_rOther._nHistoryPlace)
{
}

void OZDevice::OZDeviceState::SetContext(OZWinUIContext* arg_pContext)
{
    for (OZVProtoControl* piBinding : _vpBindings)
        piBinding->SetContext(arg_pContext);
}

void OZDevice::OZDeviceState::_SaveLook(OZXmlElement& arg_rElement) const
{
    arg_rElement.SetAttrBool("expanded", _bExpanded != 0);
    if (_bHasColor)
        arg_rElement.SetAttrHex("color", _nColor);
}
