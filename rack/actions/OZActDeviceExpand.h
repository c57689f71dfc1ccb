#pragma once
// The undoable expansion or collapse of a device panel: the state's expanded flag flips, the panel's
// height doubles or halves and its "expansion" group shows or hides (the rack re-stacks when the
// panel's size changes). Undo and redo are the same toggle. The action finds the device through the
// undo history's handle of it, so it toggles the device built again when an undo of its delete, or of
// its rack's delete, rebuilt it, and does nothing while the device is deleted.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"
#include "rack/actions/OZDeviceHandle.h"

class OZDevice;

class OZActDeviceExpand : public Actions::IAction
{
public:
    /** Records the action and performs it. */
    explicit OZActDeviceExpand(OZDevice* arg_pDevice);

    void Undo() override { _Toggle(); }
    void Redo() override { _Toggle(); }
    const OZStrW& GetName() override { return _sName; }

private:
    void _Toggle();

    OZAutoInterface<OZDeviceHandle> _piHandle;
    OZStrW _sName;
};
