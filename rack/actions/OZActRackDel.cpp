#include "rack/actions/OZActRackDel.h"

#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "core/log/OZLog.h"
#include "core/text/OZGuid.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"

#include <windows.h>

OZActRackDel::OZActRackDel(OZBattery* arg_pBattery, const OZStrW& arg_sId)
    : _pBattery(arg_pBattery),
      _sHistoryPath(OZApplication::GetTempDir() + L"history" + OZGuid::NewString() + L".nxr"),
      _sId(arg_sId)
{
    if (OZRack* pRack = OZRack::Find(_sId))
        _pChannel = pRack->GetChannel();
    Actions::Do(this);
}

OZActRackDel::~OZActRackDel()
{
    if (!_sHistoryPath.empty())
        DeleteFileW(_sHistoryPath.c_str());
}

void OZActRackDel::Redo()
{
    OZRack* pRack = OZRack::Find(_sId);
    if (!pRack || !_pBattery)
        return;
    if (!_sHistoryPath.empty())
        DeleteFileW(_sHistoryPath.c_str());
    // Without its history file an undo could not bring the rack back: it stays.
    if (!pRack->_WriteFile(_sHistoryPath))
    {
        OZLog::Write(0, L"History file not written: rack not deleted", L"OZActRackDel::Redo", __LINE__, OZLog::kError);
        return;
    }
    _pBattery->_RackRemove(pRack);
}

void OZActRackDel::Undo()
{
    if (!_pBattery || OZRack::Find(_sId))
        return;   // the rack never left
    const OZApplication::ASSET asset = OZApplication::ASSET::Load(_sHistoryPath);
    const OZVector<IDevice::IState*> vpiStates = OZRack::CreateState(asset.Root());
    const OZVector<const IDevice::IState*> vpiConst(vpiStates.begin(), vpiStates.end());
    OZRack* pRack = _pBattery->RackAdd(_pChannel, &vpiConst, _sId);
    for (IDevice::IState* piState : vpiStates)
        delete piState;
    if (pRack && _pChannel && !_pChannel->GetRack())
        _pChannel->_OnRackAttached(pRack);
}
