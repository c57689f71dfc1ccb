#include "rack/actions/OZDeviceHandle.h"

#include "rack/OZRack.h"
#include "rack/device/OZDevice.h"

#include <unordered_map>
#include <utility>

namespace {

// Each object a handle holds, with that handle. The handle's reference keeps the key's address from
// being reused while the entry lives. Never destroyed: the history may let its actions go after
// the program's statics.
std::unordered_map<const IDevice*, OZDeviceHandle*>& Named()
{
    static auto* s_pMap = new std::unordered_map<const IDevice*, OZDeviceHandle*>();
    return *s_pMap;
}

}   // namespace

OZAutoInterface<OZDeviceHandle> OZDeviceHandle::Of(IDevice* arg_piDevice)
{
    if (arg_piDevice)
    {
        const auto it = Named().find(arg_piDevice);
        if (it != Named().end())
            return OZAutoInterface<OZDeviceHandle>(it->second);
    }
    OZAutoInterface<OZDeviceHandle> piHandle = New();
    piHandle->Set(arg_piDevice);
    return piHandle;
}

OZDeviceHandle* OZDeviceHandle::Find(const IDevice* arg_piDevice)
{
    const auto it = arg_piDevice ? Named().find(arg_piDevice) : Named().end();
    return it != Named().end() ? it->second : nullptr;
}

void OZDeviceHandle::Forget(const IDevice* arg_piDevice)
{
    if (OZDeviceHandle* pHandle = Find(arg_piDevice))
        pHandle->Set(nullptr);
}

OZAutoInterface<OZDeviceHandle> OZDeviceHandle::New()
{
    auto* pHandle = new OZDeviceHandle();
    OZAutoInterface<OZDeviceHandle> piHandle(pHandle);
    pHandle->Release();
    return piHandle;
}

OZRack* OZDeviceHandle::GetRack() const
{
    const auto* pDevice = dynamic_cast<const OZDevice*>(_piDevice.PObject());
    OZRack* pRack = pDevice ? pDevice->GetRack() : nullptr;
    return pRack && pRack->GetDevices().Find(_piDevice.PObject()) < pRack->GetDevices().Size() ? pRack : nullptr;
}

OZDeviceHandle::~OZDeviceHandle()
{
    Set(nullptr);
}

void OZDeviceHandle::Set(IDevice* arg_piDevice)
{
    if (arg_piDevice == _piDevice.PObject())
        return;
    OZAutoInterface<IDevice> piNew(arg_piDevice);   // held before any other reference goes
    if (IDevice* piOld = _piDevice.PObject())
    {
        const auto it = Named().find(piOld);
        if (it != Named().end() && it->second == this)
            Named().erase(it);
    }
    if (arg_piDevice)
    {
        OZDeviceHandle*& rpNamer = Named()[arg_piDevice];
        if (rpNamer && rpNamer != this)
            rpNamer->_piDevice = nullptr;   // its entry is this one's now
        rpNamer = this;
    }
    _piDevice = std::move(piNew);
}
