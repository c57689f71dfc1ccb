#pragma once
// The undoable addition of a rack to the rack list for a channel. The action keeps its own copies of
// the device states (the caller's may go at once) and the rack's identifier, so every performance
// builds the rack under the same identifier and later actions still find it. The undo keeps the rack
// as it then is in a history file (OZRackHistory) and the redo puts back that rack, whose devices
// stand for the ones the undo took away in the device actions recorded before. What the rack changes on
// its channel's strip (the switches it brings, a colour) is the action's own: the undo puts the strip
// back as it was, the redo as the first performance left it, so an undo back to a save leaves what the
// save wrote.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"
#include "rack/actions/OZRackHistory.h"
#include "rack/device/IDevice.h"
#include "rack/mixer/OZChannel.h"

class OZBattery;
class OZRack;

class OZActRackAdd : public Actions::IAction
{
public:
    /** Records the action and performs it. Null states: a rack of the two modules alone. */
    OZActRackAdd(OZBattery* arg_pBattery, OZChannel* arg_pChannel,
                 const OZVector<const IDevice::IState*>* arg_pvpiStates, const OZStrW& arg_sId);
    ~OZActRackAdd() override;

    /** Deletes the rack it made, without asking, keeping it in the history file. */
    void Undo() override;
    /** Builds the rack from the states and puts it into the rack list; performed again, it puts back
        the rack the undo took (from the states when that could not be kept) and gives it to the
        channel when the channel has none. */
    void Redo() override;
    const OZStrW& GetName() override { return _sName; }

    /** The rack the last performance made; null after an undo. */
    OZRack* GetRack() const { return _pRack; }

private:
    void _Execute();

    OZBattery* _pBattery;
    OZChannel* _pChannel;
    OZVector<const IDevice::IState*> _vpiStates;   // owned copies
    bool _bHasStates;
    OZStrW _sId;
    OZRack* _pRack = nullptr;   // not counted: looked up by the identifier before use
    bool _bPerformed = false;
    OZRackHistory _history;   // the rack the last undo took
    OZStrW _sName;
    // The channel's strip before the rack joined it and right after (set when it joined).
    bool _bMarks = false;
    OZChannel::RACKMARKS _marksBefore;
    OZChannel::RACKMARKS _marksAfter;
};
