#pragma once
// The undoable deletion of a device from a rack. The deleted device is kept as a device file in the
// temporary folder ("history" + a new braced GUID + ".nxd") for as long as the action lives; undoing
// builds the device again from it at the place it was deleted from, in the rack it was deleted from
// (found by the rack's identifier; nothing happens when no rack answers). It finds the device through
// the history's handle of it (never by an address, which a device built again may reuse), shared with
// the device's add action, and deletes it from whichever rack holds it; a device in no rack (one that
// did not come back with its rack) is left, and the log says so.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"
#include "rack/actions/OZDeviceHandle.h"
#include "rack/device/IDevice.h"

#include <cstdint>

class OZRack;

class OZActDeviceDelete : public Actions::IAction
{
public:
    /** Records the action and performs it. */
    OZActDeviceDelete(OZRack* arg_pRack, IDevice* arg_piDevice);
    /** Deletes the history file. */
    ~OZActDeviceDelete() override;

    /** Adds a device built from the history file at the place the device was deleted from; a redo
        deletes that device. */
    void Undo() override;
    /** Writes the history file, takes the device out of its rack and queues its release. */
    void Redo() override;
    const OZStrW& GetName() override { return _sName; }

    const OZStrW& GetHistoryPath() const { return _sHistoryPath; }
    /** The device that a redo deletes; null while the device is deleted. */
    IDevice* GetDevice() const { return _piHandle->Get(); }

private:
    OZStrW _sRackId;   // the rack the device was last deleted from
    OZStrW _sHistoryPath;
    OZAutoInterface<OZDeviceHandle> _piHandle;
    uint32_t _nIndex = 0;     // the device's place in its rack's list when it was deleted
    uint32_t _bDeleted = 0;   // the last redo deleted the device (a refused delete leaves it 0)
    OZStrW _sName;
};
