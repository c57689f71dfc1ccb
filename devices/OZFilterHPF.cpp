/*
 * Adds the high-pass device to the rack: a static factory row ties the type string to the device
 * and state classes, and the constructor passes a fresh copy of the state to OZFirFilterDevice,
 * which does the filtering.
 */
#include "devices/OZFilterHPF.h"

#include "core/system/OZStartupOrder.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(FilterHPF)

namespace {

const char kType[] = "filterHPF";

const OZDeviceFactory::OZRow<OZFilterHPF, OZFilterHPF::OZState>
    g_rowFilterHPF OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderFilterHPF, kType);

}   // namespace

OZFilterHPF::OZState::OZState() : OZFcState(kType)
{
}

OZFilterHPF::OZState::OZState(const OZXmlElement& arg_rElement) : OZFcState(kType, arg_rElement)
{
}

OZFilterHPF::OZState::OZState(const OZState& arg_rOther) : OZFcState(arg_rOther)
{
}

OZStrW OZFilterHPF::GetDisplayName()
{
    return L"OZ Slim HPF";
}

// The leading 1 makes the base design high-pass taps and invert the pass-area bar.
OZFilterHPF::OZFilterHPF(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                         const IDevice::EVENTS* arg_pEvents)
    : OZFirFilterDevice(1, arg_pEngine, arg_pParent, new OZState(arg_rState), arg_pEvents, GetDisplayName(), kSkinId)
{
}
