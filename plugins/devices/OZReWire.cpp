// The ReWire device and its row in the device factory.
#include "plugins/devices/OZReWire.h"

#include "app/OZApplication.h"
#include "core/localisation/OZLoc.h"
#include "core/system/OZStartupOrder.h"
#include "gui/OZForm.h"
#include "gui/controls/OZMessageBox.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(ReWire)

namespace {

const OZDeviceFactory::OZRow<OZReWire, OZReWire::OZStateEx>
    g_rowReWire OZ_STARTUP(OZ_STARTUP_PLUGINS)(OZDeviceFactory::kOrderReWire, "rewire", 1, &OZPlugin::OZState::PathOf);

}   // namespace

OZReWire::OZReWire(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZStateEx& arg_rState,
                   const IDevice::EVENTS* arg_pEvents)
    : OZPlugin(kInterfaceReWire, arg_pEngine, arg_pParent, new OZStateEx(arg_rState), arg_pEvents)
{
}

uint32_t OZReWire::SubPluginSet(const OZStrW& arg_sName)
{
    if (OZPlugin::SubPluginSet(arg_sName))
        return 1;
    // The one failure the host reports: another application holds the device, whose name the host
    // has just taken as its selection.
    const OZStrW sDevice = _aiAudioPlugin ? _aiAudioPlugin->NameGet() : arg_sName;
    const OZStrW sTitle = OZApplication::_sProductName.empty() ? OZStrW(L"Norvane") : OZApplication::_sProductName;
    OZMessageBox(OZForm::kResultOk, OZLoc::Text(L"rewire_alreadyopened", sDevice, OZStrW()), sTitle, OZForm::kResultOk);
    return 0;
}
