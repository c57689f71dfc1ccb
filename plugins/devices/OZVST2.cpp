// The VST 2 device and its row in the device factory.
#include "plugins/devices/OZVST2.h"

#include "core/system/OZStartupOrder.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(VST2)

namespace {

const OZDeviceFactory::OZRow<OZVST2, OZVST2::OZStateEx>
    g_rowVST2 OZ_STARTUP(OZ_STARTUP_PLUGINS)(OZDeviceFactory::kOrderVST2, "vst2", 1, &OZPlugin::OZState::PathOf);

}   // namespace

// The copy is made as an OZStateEx rather than as the plain plug-in state, so the state handed to
// the base still has the class by which the factory picks this device.
OZVST2::OZVST2(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZStateEx& arg_rState,
               const IDevice::EVENTS* arg_pEvents)
    : OZVST(kInterfaceVST2, arg_pEngine, arg_pParent, new OZStateEx(arg_rState), arg_pEvents)
{
}
