#pragma once
// The undoable deletion of a rack from the rack list. The deleted rack lives on as a rack file in the
// temporary folder ("history{GUID}.nxr") as long as the action does; the undo rebuilds it from that
// file under the same identifier and gives it back to its channel, and the devices built again stand
// for the deleted ones in the device actions recorded before (OZRackHistory). The channel's strip (its
// switches and colour) is put back as the rack left it, so an undo back to a save leaves what the
// save wrote.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"
#include "rack/actions/OZRackHistory.h"
#include "rack/mixer/OZChannel.h"

class OZBattery;

class OZActRackDel : public Actions::IAction
{
public:
    /** Records the action and performs it on the rack registered under the identifier. */
    OZActRackDel(OZBattery* arg_pBattery, const OZStrW& arg_sId);

    /** Rebuilds the rack from the history file and attaches it to its channel when that has none. */
    void Undo() override;
    /** Writes the rack to the history file and takes it out of the rack list. */
    void Redo() override;
    const OZStrW& GetName() override { return _sName; }

    const OZStrW& GetHistoryPath() const { return _history.GetPath(); }

private:
    OZBattery* _pBattery;
    OZRackHistory _history;   // the file goes with the action
    OZChannel* _pChannel = nullptr;
    OZStrW _sId;
    OZStrW _sName;
    // The channel's strip with the rack and right after it left (set by the first performance): the
    // undo puts its colour back.
    bool _bMarks = false;
    OZChannel::RACKMARKS _marksBefore;
    OZChannel::RACKMARKS _marksAfter;
};
