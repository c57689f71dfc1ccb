#include "rack/actions/OZActRackAdd.h"

#include "core/log/OZLog.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/mixer/OZChannel.h"

#include <string>

OZActRackAdd::OZActRackAdd(OZBattery* arg_pBattery, OZChannel* arg_pChannel,
                           const OZVector<const IDevice::IState*>* arg_pvpiStates, const OZStrW& arg_sId)
    : _pBattery(arg_pBattery), _pChannel(arg_pChannel), _bHasStates(arg_pvpiStates != nullptr), _sId(arg_sId)
{
    if (arg_pvpiStates)
    {
        for (const IDevice::IState* piState : *arg_pvpiStates)
        {
            if (IDevice::IState* piCopy = OZDeviceFactory::CloneState(piState))
                _vpiStates.push_back(piCopy);
        }
    }
    Actions::Do(this);
}

OZActRackAdd::~OZActRackAdd()
{
    for (const IDevice::IState* piState : _vpiStates)
        delete piState;
}

void OZActRackAdd::_Execute()
{
    OZLog::Write(0, L"Insert Rack", L"OZActRackAdd::_Execute", __LINE__, OZLog::kAction);
    _pRack = nullptr;
    if (!_pBattery)
        return;
    _pRack = new OZRack(_pBattery, _pBattery->GetEngine(), _pBattery->GetHooks(), _pChannel,
                        _bHasStates ? &_vpiStates : nullptr, _sId);
    const uint32_t nNumber = _pChannel ? _pChannel->GetIndex() + 1 : 0;
    OZLog::Write(0, L"Rack [" + std::to_wstring(nNumber) + L"] added", L"OZActRackAdd::_Execute", __LINE__,
                 OZLog::kPlain);
    _pBattery->_RackInsert(_pRack);   // the rack list takes the rack's first reference
    // The first time, whoever asked for the rack gives it to the channel.
    if (_bPerformed && _pChannel && !_pChannel->GetRack())
        _pChannel->_OnRackAttached(_pRack);
    _bPerformed = true;
}

void OZActRackAdd::Redo()
{
    if (!_bPerformed)
    {
        _Execute();
        return;
    }
    if (OZRack::Find(_sId))
        return;   // the undo could not take the rack: it never left
    _pRack = _history.Restore(_pBattery, _pChannel, _sId);
    if (!_pRack)
        _Execute();
}

void OZActRackAdd::Undo()
{
    _pRack = nullptr;
    OZRack* pRack = OZRack::Find(_sId);
    if (!pRack || !_pBattery)
        return;
    // Without its history file a redo could not put back this rack: it stays.
    if (!_history.Take(_pBattery, pRack))
    {
        OZLog::Write(0, L"History file not written: rack not deleted", L"OZActRackAdd::Undo", __LINE__, OZLog::kError);
        _pRack = pRack;
        return;
    }
    _pBattery->_PlaceRacks();
    _pBattery->_SnapToNearest();
}
