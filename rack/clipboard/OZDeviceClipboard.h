#pragma once
// The records in which devices travel between racks: by the program's clipboard (copy, cut) and by
// dragging (Shift: copy, else move).
//
// A copy carries states that it owns: clones made when it is put together, so the devices they came
// from may change or die meanwhile and the copy can be pasted again and again. A move carries the
// devices by the undo history's handles of them (OZDeviceHandle): a device that an undo or a rack's
// undo built again is moved as the one cut, and a device deleted since the cut is passed over (Live)
// and is not kept alive by the payload.
//
// UI thread only.
#include "core/objects/OZDragDropData.h"
#include "core/system/OZClipboard.h"
#include "rack/actions/OZDeviceHandle.h"
#include "rack/VPDevice.h"
#include "rack/device/IDevice.h"

// The owned clones of states (the base of both copy payloads).
class OZDeviceStates
{
public:
    /** Clones each state (a state the factory cannot clone is left out). */
    explicit OZDeviceStates(const OZVector<const IDevice::IState*>& arg_rvpiStates);
    ~OZDeviceStates();
    OZDeviceStates(const OZDeviceStates&) = delete;
    OZDeviceStates& operator=(const OZDeviceStates&) = delete;

    const OZVector<const IDevice::IState*>& GetStates() const { return _vpiStates; }

private:
    OZVector<const IDevice::IState*> _vpiStates;
};

// The devices of a move (the base of both move payloads).
class OZDeviceMove
{
public:
    /** Takes each device's handle. */
    explicit OZDeviceMove(const VPDevice& arg_rsDevices);
    OZDeviceMove(const OZDeviceMove&) = delete;
    OZDeviceMove& operator=(const OZDeviceMove&) = delete;

    /** The devices as collected, each the object standing for it now; a deleted one is left out. */
    VPDevice GetDevices() const;
    /** The devices still in a rack, in their order. */
    OZVector<IDevice*> Live() const;

private:
    OZVector<OZAutoInterface<OZDeviceHandle>> _vpiHandles;
};

namespace Clipboard {

// Copied device states on the clipboard.
template <> class OZContainer<OZVector<const IDevice::IState*>> : public IData, public OZDeviceStates
{
public:
    explicit OZContainer(const OZVector<const IDevice::IState*>& arg_rvpiStates) : OZDeviceStates(arg_rvpiStates) {}
};

// Cut devices on the clipboard.
template <> class OZContainer<VPDevice> : public IData, public OZDeviceMove
{
public:
    explicit OZContainer(const VPDevice& arg_rsDevices) : OZDeviceMove(arg_rsDevices) {}
};

}   // namespace Clipboard

// Copies of device states being dragged (Shift held).
template <> class OZDragDropData<OZVector<const IDevice::IState*>> : public IDragDropData, public OZDeviceStates
{
public:
    explicit OZDragDropData(const OZVector<const IDevice::IState*>& arg_rvpiStates) : OZDeviceStates(arg_rvpiStates) {}
    const OZVector<const IDevice::IState*>& GetData() const { return GetStates(); }
};

// Devices being dragged to another place.
template <> class OZDragDropData<VPDevice> : public IDragDropData, public OZDeviceMove
{
public:
    explicit OZDragDropData(const VPDevice& arg_rsDevices) : OZDeviceMove(arg_rsDevices) {}
    VPDevice GetData() const { return GetDevices(); }
};
