#include "rack/actions/OZRackHistory.h"

#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/text/OZGuid.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/device/OZDeviceState.h"
#include "rack/mixer/OZChannel.h"

#include <windows.h>

#include <string>

OZRackHistory::OZRackHistory() : _sPath(OZApplication::GetTempDir() + L"history" + OZGuid::NewString() + L".nxr")
{
}

OZRackHistory::~OZRackHistory()
{
    if (!_sPath.empty())
        DeleteFileW(OZFileSystem::SystemPath(_sPath).c_str());
}

bool OZRackHistory::Take(OZBattery* arg_pBattery, OZRack* arg_pRack)
{
    if (!arg_pBattery || !arg_pRack)
        return false;
    DeleteFileW(OZFileSystem::SystemPath(_sPath).c_str());
    _bTaken = false;
    if (!arg_pRack->_WriteFile(_sPath))
        return false;
    // The file holds the devices in list order: a device's place in the list is its place there.
    _vpiHandles.clear();
    for (IDevice* piDevice : arg_pRack->GetDevices().Devices())
        _vpiHandles.push_back(OZAutoInterface<OZDeviceHandle>(OZDeviceHandle::Find(piDevice)));
    // The devices go with the rack; their handles wait for the devices built again.
    for (const OZAutoInterface<OZDeviceHandle>& rpiHandle : _vpiHandles)
    {
        if (rpiHandle)
            rpiHandle->Set(nullptr);
    }
    arg_pBattery->_RackRemove(arg_pRack);
    _bTaken = true;
    return true;
}

OZRack* OZRackHistory::Restore(OZBattery* arg_pBattery, OZChannel* arg_pChannel, const OZStrW& arg_sId)
{
    if (!arg_pBattery || !_bTaken)
        return nullptr;
    const OZApplication::ASSET asset = OZApplication::ASSET::Load(_sPath);
    const OZVector<IDevice::IState*> vpiStates = OZRack::CreateState(asset.Root());
    // The file is this history's own, written by the factory that reads it: each of its devices
    // gives a state, in the file's order. The devices built from the states carry their places.
    for (size_t i = 0; i < vpiStates.size(); ++i)
    {
        if (auto* pState = dynamic_cast<OZDevice::OZDeviceState*>(vpiStates[i]))
            pState->SetHistoryPlace(static_cast<uint32_t>(i + 1));
    }
    const OZVector<const IDevice::IState*> vpiConst(vpiStates.begin(), vpiStates.end());
    OZRack* pRack = arg_pBattery->RackAdd(arg_pChannel, &vpiConst, arg_sId);
    for (IDevice::IState* piState : vpiStates)
        delete piState;
    if (!pRack)
        return nullptr;
    _bTaken = false;
    if (arg_pChannel && !arg_pChannel->GetRack())
        arg_pChannel->_OnRackAttached(pRack);
    // Each noted handle names the device built from its place; a device left out (it could not be
    // made again) leaves its handle naming nothing, whatever else was built.
    for (IDevice* piDevice : pRack->GetDevices().Devices())
    {
        auto* pDevice = dynamic_cast<OZDevice*>(piDevice);
        if (!pDevice)
            continue;
        const uint32_t nPlace = pDevice->GetDeviceState().GetHistoryPlace();
        pDevice->GetDeviceState().SetHistoryPlace(0);
        if (nPlace >= 1 && nPlace <= _vpiHandles.size() && _vpiHandles[nPlace - 1])
            _vpiHandles[nPlace - 1]->Set(piDevice);
    }
    for (size_t i = 0; i < _vpiHandles.size(); ++i)
    {
        if (_vpiHandles[i] && !_vpiHandles[i]->Get())
            OZLog::Write(0,
                         L"The rack's device at place " + std::to_wstring(i) +
                             L" could not be built again: the actions on it do nothing",
                         L"OZRackHistory::Restore", __LINE__, OZLog::kWarning);
    }
    _vpiHandles.clear();
    return pRack;
}
