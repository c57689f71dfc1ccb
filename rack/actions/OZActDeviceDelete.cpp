#include "rack/actions/OZActDeviceDelete.h"

#include "app/OZApplication.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/text/OZGuid.h"
#include "rack/OZRack.h"
#include "rack/device/OZDevice.h"

#include <windows.h>

#include <memory>

OZActDeviceDelete::OZActDeviceDelete(OZRack* arg_pRack, IDevice* arg_piDevice)
    : _sRackId(arg_pRack ? arg_pRack->GetUniqueId() : OZStrW()),
      _sHistoryPath(OZApplication::GetTempDir() + L"history" + OZGuid::NewString() + L".nxd"),
      _piHandle(OZDeviceHandle::Of(arg_piDevice))
{
    Actions::Do(this);
}

OZActDeviceDelete::~OZActDeviceDelete()
{
    if (!_sHistoryPath.empty())
        DeleteFileW(OZFileSystem::SystemPath(_sHistoryPath).c_str());
}

void OZActDeviceDelete::Redo()
{
    // The device goes from whichever rack holds it now (a move may have taken it elsewhere), and
    // the undo brings it back there.
    IDevice* piDevice = _piHandle->Get();
    OZRack* pRack = _piHandle->GetRack();
    if (!pRack)
    {
        OZLog::Write(0, L"The device to delete is in no rack: nothing deleted", L"OZActDeviceDelete::Redo", __LINE__,
                     OZLog::kWarning);
        return;
    }
    _sRackId = pRack->GetUniqueId();
    if (!_sHistoryPath.empty())
        DeleteFileW(OZFileSystem::SystemPath(_sHistoryPath).c_str());
    piDevice->SaveToFile(_sHistoryPath);
    // Without its history file an undo could not bring the device back: it stays in its rack.
    if (GetFileAttributesW(OZFileSystem::SystemPath(_sHistoryPath).c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        OZLog::Write(0, L"History file not written: device not deleted", L"OZActDeviceDelete::Redo", __LINE__,
                     OZLog::kError);
        return;
    }
    _nIndex = static_cast<uint32_t>(pRack->GetDevices().Find(piDevice));
    pRack->_Detach(piDevice);
    piDevice->Destroy();   // the list's reference goes to the release queue
    _piHandle->Set(nullptr);
    _bDeleted = 1;
}

void OZActDeviceDelete::Undo()
{
    if (!_bDeleted)
        return;   // the delete was refused: the device never left
    OZRack* pRack = OZRack::Find(_sRackId);
    if (!pRack)
        return;
    const std::unique_ptr<IDevice::IState> piState(IDevice::CreateStateFromFile(_sHistoryPath));
    IDevice* piDevice = piState ? pRack->DeviceAdd(piState.get(), _nIndex) : nullptr;
    if (!piDevice)
    {
        OZLog::Write(0, L"The device deleted could not be built again: nothing undone", L"OZActDeviceDelete::Undo",
                     __LINE__, OZLog::kWarning);
        return;
    }
    // The device built again stands for the deleted one, for this action and its add action alike.
    _piHandle->Set(piDevice);
    _bDeleted = 0;
}
