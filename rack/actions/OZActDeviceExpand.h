#pragma once
// The undoable expansion or collapse of a device panel: the state's expanded flag flips, the panel's
// height doubles or halves and its "expansion" group shows or hides (the rack re-stacks when the
// panel's size changes). Undo and redo are the same toggle. The action holds the device counted and
// does nothing once the device has left its rack for none.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"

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

    OZAutoInterface<OZDevice> _piDevice;
    OZStrW _sName;
};
