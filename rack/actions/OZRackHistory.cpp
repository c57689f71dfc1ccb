#include "rack/actions/OZRackHistory.h"

#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "core/text/OZGuid.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"

#include <windows.h>

OZRackHistory::OZRackHistory() : _sPath(OZApplication::GetTempDir() + L"history" + OZGuid::NewString() + L".nxr")
{
}

OZRackHistory::~OZRackHistory()
{
    if (!_sPath.empty())
        DeleteFileW(_sPath.c_str());
}

OZRackHistory::KIND OZRackHistory::_KindOf(IDevice* arg_piDevice)
{
    const OZDeviceFactory::ROW* pRow = OZDeviceFactory::FindByState(arg_piDevice->GetState());
    return pRow ? pRow->pfnCreate : nullptr;
}

bool OZRackHistory::Take(OZBattery* arg_pBattery, OZRack* arg_pRack)
{
    if (!arg_pBattery || !arg_pRack)
        return false;
    DeleteFileW(_sPath.c_str());
    _bTaken = false;
    if (!arg_pRack->_WriteFile(_sPath))
        return false;
    _vEntries.clear();
    for (IDevice* piDevice : arg_pRack->GetDevices().Devices())
        _vEntries.push_back({_KindOf(piDevice), OZAutoInterface<OZDeviceHandle>(OZDeviceHandle::Find(piDevice))});
    // The devices go with the rack; their handles wait for the devices built again.
    for (const ENTRY& rEntry : _vEntries)
    {
        if (rEntry.piHandle)
            rEntry.piHandle->Set(nullptr);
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
    const OZVector<const IDevice::IState*> vpiConst(vpiStates.begin(), vpiStates.end());
    OZRack* pRack = arg_pBattery->RackAdd(arg_pChannel, &vpiConst, arg_sId);
    for (IDevice::IState* piState : vpiStates)
        delete piState;
    if (!pRack)
        return nullptr;
    _bTaken = false;
    if (arg_pChannel && !arg_pChannel->GetRack())
        arg_pChannel->_OnRackAttached(pRack);
    // The rack is built in the file's order, leaving out only devices that could not be made again:
    // each noted device is the next built one of its kind, or was left out.
    const OZVector<IDevice*> vpiBuilt = pRack->GetDevices().Devices();
    size_t nBuilt = 0;
    for (const ENTRY& rEntry : _vEntries)
    {
        if (nBuilt >= vpiBuilt.size() || _KindOf(vpiBuilt[nBuilt]) != rEntry.pfnKind)
            continue;
        if (rEntry.piHandle)
            rEntry.piHandle->Set(vpiBuilt[nBuilt]);
        ++nBuilt;
    }
    _vEntries.clear();
    return pRack;
}
