#pragma once
// The undoable addition of a rack to the rack list for a channel. The action keeps its own copies of
// the device states (the caller's may go at once) and the rack's identifier, so every performance
// builds the same rack under the same identifier and later actions still find it.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"
#include "rack/device/IDevice.h"

class OZBattery;
class OZChannel;
class OZRack;

class OZActRackAdd : public Actions::IAction
{
public:
    /** Records the action and performs it. Null states: a rack of the two modules alone. */
    OZActRackAdd(OZBattery* arg_pBattery, OZChannel* arg_pChannel,
                 const OZVector<const IDevice::IState*>* arg_pvpiStates, const OZStrW& arg_sId);
    ~OZActRackAdd() override;

    /** Deletes the rack it made, without asking. */
    void Undo() override;
    /** Builds the rack and puts it into the rack list; performed again, it also gives the rack to
        the channel when the channel has none. */
    void Redo() override { _Execute(); }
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
    OZStrW _sName;
};
