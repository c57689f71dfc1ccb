#pragma once
// One device as the undo history knows it. Undo and redo delete a device and build it again from its
// file, and a rack's delete and add rebuild all of its devices from the rack's file, so one device of
// the user's stands for several objects in turn; the actions on it (its add, its delete) share one
// handle, which names the object standing for it now. Whatever rebuilds a device sets the handle to
// the new object. The handle holds that object by a counted reference, so no other object can take
// its address while an action may look for it; it lets go when the device is deleted (by an action,
// with its rack, or by a rack's clear), so no deleted device lives on for the history's sake.
//
// UI thread only.
#include "core/objects/OZInterface.h"
#include "rack/device/IDevice.h"

class OZRack;

class OZDeviceHandle : public OZInterface
{
public:
    /** The handle the history already has for the device, else a new one naming it. */
    static OZAutoInterface<OZDeviceHandle> Of(IDevice* arg_piDevice);
    /** A handle naming nothing yet. */
    static OZAutoInterface<OZDeviceHandle> New();
    /** The handle naming the device, or null when none does (none is made). */
    static OZDeviceHandle* Find(const IDevice* arg_piDevice);
    /** The device is gone for good, outside the actions: the handle naming it names nothing. */
    static void Forget(const IDevice* arg_piDevice);

    ~OZDeviceHandle() override;

    /** The object standing for the device now; null while it is deleted. */
    IDevice* Get() const { return _piDevice.PObject(); }
    /** The rack whose list holds that object (a move may have taken it to another rack); null for
        none. */
    OZRack* GetRack() const;
    /** The object now stands for the device (null: the device is deleted). An object another handle
        named leaves that handle. */
    void Set(IDevice* arg_piDevice);

private:
    OZDeviceHandle() = default;

    OZAutoInterface<IDevice> _piDevice;
};
