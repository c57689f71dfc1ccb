/*
 * Flips a device panel between collapsed and expanded through one toggle that serves undo and redo
 * alike, working from the device's current flag and height rather than from saved values.
 */
#include "rack/actions/OZActDeviceExpand.h"

#include "core/log/OZLog.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "rack/device/OZDevice.h"
#include "rack/device/OZDeviceState.h"

OZActDeviceExpand::OZActDeviceExpand(OZDevice* arg_pDevice) : _piHandle(OZDeviceHandle::Of(arg_pDevice))
{
    Actions::Do(this);
}

void OZActDeviceExpand::_Toggle()
{
    auto* pDevice = dynamic_cast<OZDevice*>(_piHandle->Get());
    if (!pDevice || pDevice->IsRetired())
    {
        OZLog::Write(0, L"The device is in no rack: its panel is left", L"OZActDeviceExpand::_Toggle", __LINE__,
                     OZLog::kWarning);
        return;
    }
    OZDevice::OZDeviceState& rState = pDevice->GetDeviceState();
    rState.SetExpanded(rState.GetExpanded() ? 0 : 1);
    if (OZContainer* pPanel = pDevice->GetPanel())
    {
        const OZRect rc = *pPanel->GetBounds();
        // The flag is already flipped here, so it tells the new state: a panel 120 high grows to
        // 240, and the next toggle halves it to 120.
        const double fFactor = rState.GetExpanded() ? 2.0 : 0.5;
        pPanel->SetBounds(rc.left, rc.top, rc.width, static_cast<int32_t>(rc.height * fFactor));
    }
    if (OZGroup* pGroup = pDevice->GetControl<OZGroup>("expansion"))
        pGroup->SetVisible(rState.GetExpanded());
}
