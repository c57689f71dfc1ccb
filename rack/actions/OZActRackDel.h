#pragma once
// The undoable deletion of a rack from the rack list. The deleted rack lives on as a rack file in the
// temporary folder ("history{GUID}.nxr") as long as the action does; the undo rebuilds it from that
// file under the same identifier and gives it back to its channel.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"

class OZBattery;
class OZChannel;

class OZActRackDel : public Actions::IAction
{
public:
    /** Records the action and performs it on the rack registered under the identifier. */
    OZActRackDel(OZBattery* arg_pBattery, const OZStrW& arg_sId);
    /** The history file goes with the action. */
    ~OZActRackDel() override;

    /** Rebuilds the rack from the history file and attaches it to its channel when that has none. */
    void Undo() override;
    /** Writes the rack to the history file and takes it out of the rack list. */
    void Redo() override;
    const OZStrW& GetName() override { return _sName; }

    const OZStrW& GetHistoryPath() const { return _sHistoryPath; }

private:
    OZBattery* _pBattery;
    OZStrW _sHistoryPath;
    OZChannel* _pChannel = nullptr;
    OZStrW _sId;
    OZStrW _sName;
};
