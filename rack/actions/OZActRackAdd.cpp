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
    if (_pChannel && !_pChannel->GetRack())
        _pChannel->_OnRackAttached(_pRack);
    _bPerformed = true;
}

void OZActRackAdd::Redo()
{
    // What the rack changes on its channel's strip is put back on undo and made again on redo.
    const Actions::OZOwnChanges own;
    if (!_bPerformed)
    {
        if (_pChannel)
            _marksBefore = _pChannel->GetRackMarks();
        _Execute();
        _bMarks = _pChannel && _pRack && _pChannel->GetRack() == _pRack;
        if (_bMarks)
            _marksAfter = _pChannel->GetRackMarks();
        return;
    }
    if (OZRack::Find(_sId))
        return;   // the undo could not take the rack: it never left
    const OZChannel::RACKMARKS marksWas = _pChannel ? _pChannel->GetRackMarks() : OZChannel::RACKMARKS();
    _pRack = _history.Restore(_pBattery, _pChannel, _sId);
    if (!_pRack)
        _Execute();
    // The rack brings its switches; the colour a joining rack gives its strip is drawn anew each
    // time, and the first one comes back.
    if (_bMarks && _pRack && _pChannel->GetRack() == _pRack)
        _pChannel->PutBackRackMarks(marksWas, _marksBefore, _marksAfter, false);
}

void OZActRackAdd::Undo()
{
    const Actions::OZOwnChanges own;
    _pRack = nullptr;
    OZRack* pRack = OZRack::Find(_sId);
    if (!pRack || !_pBattery)
        return;
    const OZChannel::RACKMARKS marksWas = _pChannel ? _pChannel->GetRackMarks() : OZChannel::RACKMARKS();
    // Without its history file a redo could not put back this rack: it stays.
    if (!_history.Take(_pBattery, pRack))
    {
        OZLog::Write(0, L"History file not written: rack not deleted", L"OZActRackAdd::Undo", __LINE__, OZLog::kError);
        _pRack = pRack;
        return;
    }
    // The strip is as it was before the rack came: the switches and the colour the rack set, where
    // the user left them so.
    if (_bMarks && !_pChannel->GetRack())
        _pChannel->PutBackRackMarks(marksWas, _marksAfter, _marksBefore, true);
    _pBattery->_PlaceRacks();
    _pBattery->_SnapToNearest();
}
