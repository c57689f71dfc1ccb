#include "rack/actions/OZActDeviceDelete.h"

#include "app/OZApplication.h"
#include "core/text/OZGuid.h"
#include "rack/OZRack.h"
#include "rack/device/OZDevice.h"

#include <windows.h>

#include <memory>

OZActDeviceDelete::OZActDeviceDelete(OZRack* arg_pRack, IDevice* arg_piDevice)
    : _sRackId(arg_pRack ? arg_pRack->GetUniqueId() : OZStrW()),
      _sHistoryPath(OZApplication::GetTempDir() + L"history" + OZGuid::NewString() + L".nxd"),
      _piDevice(arg_piDevice)
{
    Actions::Do(this);
}

OZActDeviceDelete::~OZActDeviceDelete()
{
    if (!_sHistoryPath.empty())
        DeleteFileW(_sHistoryPath.c_str());
}

void OZActDeviceDelete::Redo()
{
    OZRack* pRack = OZRack::Find(_sRackId);
    if (!pRack || !_piDevice || pRack->GetDevices().Find(_piDevice) >= pRack->GetDevices().Size())
        return;
    if (!_sHistoryPath.empty())
        DeleteFileW(_sHistoryPath.c_str());
    _piDevice->SaveToFile(_sHistoryPath);
    pRack->_Detach(_piDevice);
    _piDevice->Destroy();   // the list's reference goes to the release queue
}

void OZActDeviceDelete::Undo()
{
    OZRack* pRack = OZRack::Find(_sRackId);
    if (!pRack)
        return;
    const std::unique_ptr<IDevice::IState> piState(IDevice::CreateStateFromFile(_sHistoryPath));
    _piDevice = piState ? pRack->DeviceAdd(piState.get(), OZRack::kLast) : nullptr;
}
