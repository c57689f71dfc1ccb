#include "rack/actions/OZActRackDel.h"

#include "core/log/OZLog.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"

OZActRackDel::OZActRackDel(OZBattery* arg_pBattery, const OZStrW& arg_sId) : _pBattery(arg_pBattery), _sId(arg_sId)
{
    if (OZRack* pRack = OZRack::Find(_sId))
        _pChannel = pRack->GetChannel();
    Actions::Do(this);
}

void OZActRackDel::Redo()
{
    OZRack* pRack = OZRack::Find(_sId);
    if (!pRack || !_pBattery)
        return;
    // Without its history file an undo could not bring the rack back: it stays.
    if (!_history.Take(_pBattery, pRack))
        OZLog::Write(0, L"History file not written: rack not deleted", L"OZActRackDel::Redo", __LINE__, OZLog::kError);
}

void OZActRackDel::Undo()
{
    if (!_pBattery || OZRack::Find(_sId))
        return;   // the rack never left
    _history.Restore(_pBattery, _pChannel, _sId);
}
