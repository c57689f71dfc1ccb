// The VST 3 device and its row in the device factory.
#include "plugins/devices/OZVST3.h"

#include "audio/OZAudioEngine.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZStartupOrder.h"
#include "plugins/vst3/OZAudioPluginVST3.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(VST3)

namespace {

const OZDeviceFactory::OZRow<OZVST3, OZVST3::OZStateEx>
    g_rowVST3 OZ_STARTUP(OZ_STARTUP_PLUGINS)(OZDeviceFactory::kOrderVST3, "vst3", 1, &OZPlugin::OZState::PathOf);

}   // namespace

OZVST3::OZVST3(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZStateEx& arg_rState,
               const IDevice::EVENTS* arg_pEvents)
    : OZVST(kInterfaceVST3, arg_pEngine, arg_pParent, new OZStateEx(arg_rState), arg_pEvents)
{
    // The cast gives null when the plug-in is no VST 3 host, and then there is nothing to hook up.
    // The callback holds a bare pointer to this device, so it has to be cleared before the device
    // goes.
    if (auto* pHost = dynamic_cast<OZAudioPluginVST3*>(GetPlugin().PObject()))
        pHost->BlocksComeSet([this] { return _BlocksCome(); });
    if (_pEngine)
    {
        // Kept in a member because the destructor has to pass the same event object to Remove.
        _piHostSuspend = OZMethod<OZVST3>::Create(this, &OZVST3::_OnHostSuspend);
        _pEngine->SuspendEvent().Add(_piHostSuspend);
    }
}

OZVST3::~OZVST3()
{
    // The host may outlive the device (a reference held elsewhere): it no longer asks it.
    if (auto* pHost = dynamic_cast<OZAudioPluginVST3*>(GetPlugin().PObject()))
        pHost->BlocksComeSet(nullptr);
    if (_pEngine)
        _pEngine->SuspendEvent().Remove(_piHostSuspend);
}

bool OZVST3::_BlocksCome()
{
    // The engine check comes first because the lines below go through the pointer.
    if (!_pEngine || !IsPowerOn())
        return false;
    // When a host drives the engine its suspend state alone decides, and the driver is not asked.
    if (_pEngine->IsHosted())
        return !_pEngine->HostSuspended();
    return WINAL::DriverIsSet(_pEngine->AL().DriverGet());
}

void OZVST3::_OnHostSuspend()
{
    if (auto* pHost = dynamic_cast<OZAudioPluginVST3*>(GetPlugin().PObject()))
        pHost->PendingApply();
}
