/*
 * Hands one of two stored picture paths to the rack list; undo and redo differ only in which path
 * they pass.
 */
#include "rack/actions/OZActSetBackground.h"

#include "core/log/OZLog.h"
#include "rack/OZBattery.h"

OZActSetBackground::OZActSetBackground(OZBattery* arg_pBattery, const OZStrW& arg_sPrevious, const OZStrW& arg_sNew)
    : _pBattery(arg_pBattery), _sPrevious(arg_sPrevious), _sNew(arg_sNew)
{
    Actions::Do(this);
}

void OZActSetBackground::_Action(const OZStrW& arg_sPath)
{
    OZLog::Write(0, L"Set Background: \"" + arg_sPath + L"\"", L"OZActSetBackground::_Action", __LINE__,
                 OZLog::kAction);
    // With no rack list the request is logged but nothing changes.
    if (_pBattery)
        _pBattery->_ApplyBackground(arg_sPath);
}
