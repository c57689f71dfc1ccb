#pragma once
// A rack kept by the undo history while it is out of the rack list: its rack file in the temporary
// folder ("history" + a new braced GUID + ".nxr", removed with this object) and, for each device in
// the file's order, the handle that named it. The rack's delete and the undo of its add take the rack
// out through it; the undo of the delete and the redo of the add build the rack again from the file,
// and each handle then names the device built from its own place in the file, so the device actions
// recorded before still find their devices. A device that could not be built again (a plug-in whose
// file went away) leaves its handle naming nothing, and no other device takes its place in the
// actions. While the rack is out no handle holds its old devices.
//
// UI thread only.
#include "core/text/OZStrW.h"
#include "rack/actions/OZDeviceHandle.h"

class OZBattery;
class OZChannel;
class OZRack;

class OZRackHistory
{
public:
    OZRackHistory();
    /** The rack file goes. */
    ~OZRackHistory();
    OZRackHistory(const OZRackHistory&) = delete;
    OZRackHistory& operator=(const OZRackHistory&) = delete;

    /** Writes the rack file, notes the devices' handles (which let their objects go) and takes the
        rack out of the rack list; false, with the rack left where it is, when the file could not be
        written. */
    bool Take(OZBattery* arg_pBattery, OZRack* arg_pRack);
    /** Builds the rack again from the file under the identifier, gives it to the channel when that
        has none, and sets the noted handles to the devices built from their places in the file (a
        device not built again is logged); null when no file was taken or no rack came up. */
    OZRack* Restore(OZBattery* arg_pBattery, OZChannel* arg_pChannel, const OZStrW& arg_sId);

    const OZStrW& GetPath() const { return _sPath; }

private:
    OZStrW _sPath;
    bool _bTaken = false;
    // By place in the file: the handle that named the device there (null: none did).
    OZVector<OZAutoInterface<OZDeviceHandle>> _vpiHandles;
};
