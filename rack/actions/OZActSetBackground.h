#pragma once
// The undoable change of the rack list's background picture.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"

class OZBattery;

class OZActSetBackground : public Actions::IAction
{
public:
    /** Records the action and performs it (an empty new path clears the picture). */
    OZActSetBackground(OZBattery* arg_pBattery, const OZStrW& arg_sPrevious, const OZStrW& arg_sNew);

    void Undo() override { _Action(_sPrevious); }
    void Redo() override { _Action(_sNew); }
    const OZStrW& GetName() override { return _sName; }

private:
    void _Action(const OZStrW& arg_sPath);

    OZBattery* _pBattery;
    OZStrW _sPrevious;
    OZStrW _sNew;
    OZStrW _sName;
};
