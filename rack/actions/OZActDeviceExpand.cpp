#include "rack/actions/OZActDeviceExpand.h"

#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "rack/device/OZDevice.h"
#include "rack/device/OZDeviceState.h"

OZActDeviceExpand::OZActDeviceExpand(OZDevice* arg_pDevice) : _piDevice(arg_pDevice)
{
    Actions::Do(this);
}

void OZActDeviceExpand::_Toggle()
{
    if (!_piDevice || _piDevice->IsRetired())
        return;
    OZDevice::OZDeviceState& rState = _piDevice->GetDeviceState();
    rState.SetExpanded(rState.GetExpanded() ? 0 : 1);
    if (OZContainer* pPanel = _piDevice->GetPanel())
    {
        const OZRect rc = *pPanel->GetBounds();
        const double fFactor = rState.GetExpanded() ? 2.0 : 0.5;
        pPanel->SetBounds(rc.left, rc.top, rc.width, static_cast<int32_t>(rc.height * fFactor));
    }
    if (OZGroup* pGroup = _piDevice->GetControl<OZGroup>("expansion"))
        pGroup->SetVisible(rState.GetExpanded());
}
