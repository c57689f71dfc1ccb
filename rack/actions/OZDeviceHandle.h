#pragma once
// One device as the undo history knows it. Undo and redo delete a device and build it again from its
// file, so one device of the user's stands for several objects in turn; the actions on it (its add,
// its delete) share one handle, which names the object standing for it now. The handle holds that
// object by a counted reference, so no other object can take its address while an action may look
// for it; it lets go when an action deletes the device.
//
// UI thread only.
#include "core/objects/OZInterface.h"
#include "rack/device/IDevice.h"

class OZDeviceHandle : public OZInterface
{
public:
    /** The handle the history already has for the device, else a new one naming it. */
    static OZAutoInterface<OZDeviceHandle> Of(IDevice* arg_piDevice);
    /** A handle naming nothing yet. */
    static OZAutoInterface<OZDeviceHandle> New();

    ~OZDeviceHandle() override;

    /** The object standing for the device now; null while it is deleted. */
    IDevice* Get() const { return _piDevice.PObject(); }
    /** The object now stands for the device (null: the device is deleted). An object another handle
        named leaves that handle. */
    void Set(IDevice* arg_piDevice);

private:
    OZDeviceHandle() = default;

    OZAutoInterface<IDevice> _piDevice;
};
