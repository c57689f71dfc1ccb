#pragma once
// The undoable addition of a device to a rack, built from a state. The action keeps its own copy of
// the state (the caller's may go at once) and finds its rack by the rack's identifier, so it still
// works after the rack list rebuilt the rack; when no rack answers, it does nothing. It finds the
// device it made through the history's handle of it, shared with the device's delete actions: after a
// delete and its undo, or its rack's delete and undo, the device built again is the one its undo takes
// out, from whichever rack holds it. A redo while the handle's device still stands in a rack makes no
// second one; an undo while it stands in none (its rack came back without it) does nothing and logs it.
// The first device is made before the action exists (Build): one that does not come up leaves the
// history, and with it the project's modified mark, as they were.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"
#include "rack/actions/OZDeviceHandle.h"
#include "rack/device/IDevice.h"

#include <cstdint>

class OZBattery;
class OZRack;

class OZActDeviceAddState : public Actions::IAction
{
public:
    /** Makes a device from the state for the rack, as every performance does; null (and logged) when
        none comes up. */
    static IDevice* Build(OZRack* arg_pRack, const IDevice::IState* arg_piState);
    /** Records the action and performs it with arg_piBuilt, the device Build made from the same state
        (the action takes over that reference); arg_nIndex kLast (0xFFFFFFFF): before the output
        module. */
    OZActDeviceAddState(OZBattery* arg_pOwner, const OZStrW& arg_sRackId, const IDevice::IState* arg_piState,
                        uint32_t arg_nIndex, IDevice* arg_piBuilt);
    ~OZActDeviceAddState() override;

    /** Deletes the device it made through an undoable delete. */
    void Undo() override;
    /** Makes the device from the state and inserts it; nothing after an undo that took nothing out. */
    void Redo() override;
    const OZStrW& GetName() override { return _sName; }

    /** The device the last performance made; null when none came up (or after an undo). */
    IDevice* GetDevice() const { return _piHandle->Get(); }

private:
    void _Execute();

    OZStrW _sRackId;
    OZBattery* _pOwner;   // kept for the rack list; not used here
    uint32_t _nIndex;
    IDevice::IState* _piState;   // owned copy
    IDevice* _piBuilt;           // the first performance's device until it is inserted (one reference)
    OZAutoInterface<OZDeviceHandle> _piHandle = OZDeviceHandle::New();
    OZStrW _sName;
    // A performance made the device and no undo has taken it out since.
    bool _bMade = false;
    // The last undo found the device it made in no rack (in a deleted rack's history, or lost): the
    // redo that follows adds nothing, or the device would be there twice once its rack comes back.
    bool _bUndidNothing = false;
};
