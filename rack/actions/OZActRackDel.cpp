#include "rack/actions/OZActRackDel.h"

#include "core/log/OZLog.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"

OZActRackDel::OZActRackDel(OZBattery* arg_pBattery, const OZStrW& arg_sId) : _pBattery(arg_pBattery), _sId(arg_sId)
{
    if (OZRack* pRack = OZRack::Find(_sId))
        _pChannel = pRack->GetChannel();
    Actions::Do(this);
}

void OZActRackDel::Redo()
{
    // What the rack's leaving changes on its channel's strip is put back on undo, as with an add.
    const Actions::OZOwnChanges own;
    OZRack* pRack = OZRack::Find(_sId);
    if (!pRack || !_pBattery)
        return;
    const bool bFirst = !_bMarks;
    if (bFirst && _pChannel && _pChannel->GetRack() == pRack)
        _marksBefore = _pChannel->GetRackMarks();
    // Without its history file an undo could not bring the rack back: it stays.
    if (!_history.Take(_pBattery, pRack))
    {
        OZLog::Write(0, L"History file not written: rack not deleted", L"OZActRackDel::Redo", __LINE__, OZLog::kError);
        return;
    }
    if (bFirst && _pChannel && !_pChannel->GetRack())
    {
        _marksAfter = _pChannel->GetRackMarks();
        _bMarks = true;
    }
}

void OZActRackDel::Undo()
{
    const Actions::OZOwnChanges own;
    if (!_pBattery || OZRack::Find(_sId))
        return;   // the rack never left
    const OZChannel::RACKMARKS marksWas = _pChannel ? _pChannel->GetRackMarks() : OZChannel::RACKMARKS();
    OZRack* pRack = _history.Restore(_pBattery, _pChannel, _sId);
    // The rack brings its switches back; the strip's colour comes back as it was with the rack (a
    // joining rack's colour is drawn anew otherwise), unless the user coloured it since.
    if (_bMarks && pRack && _pChannel->GetRack() == pRack)
        _pChannel->PutBackRackMarks(marksWas, _marksAfter, _marksBefore, false);
}
