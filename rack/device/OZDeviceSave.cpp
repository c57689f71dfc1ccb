// The device's "device" element and device file (.nxd).
#include "app/OZApplicationAsset.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "gui/OZForm.h"
#include "gui/OZFormOS.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZMessageBox.h"
#include "rack/device/OZDevice.h"
#include "rack/device/OZSaveAsset.h"

namespace {

OZXmlElement LastChild(const OZXmlElement& arg_rParent)
{
    OZXmlElement last;
    for (OZXmlElement child = arg_rParent.FirstChild(); child.IsValid(); child = child.NextSibling())
        last = child;
    return last;
}

}   // namespace

void OZDevice::SaveXml(OZXmlElement& arg_rElement)
{
    if (!arg_rElement.IsValid())
    {
        OZLog::Write(0, L"arg_rElement -> Invalid Device XML", L"OZDevice::SaveXml", __LINE__, OZLog::kError);
        return;
    }
    StateUpdate();
    {
        // A new asset's root carries "app" and "ver"; with no target it writes nothing.
        OZApplication::ASSET device = OZApplication::ASSET::New("device", OZStrW());
        arg_rElement.AppendChild(device.Root());
    }
    // The state writes into the element in the document being saved.
    OZXmlElement element = LastChild(arg_rElement);
    _piState->Save(element);
}

bool OZDevice::SaveToFile(const OZStrW& arg_sPath)
{
    StateUpdate();
    OZApplication::ASSET asset = OZApplication::ASSET::New("device", arg_sPath);
    {
        OZSaveAsset scope(asset);
        _piState->Save(asset.Root());
    }
    // A failed write is logged by the asset and leaves the old file as it was.
    return asset.Commit();
}

void OZDevice::Save(OZXmlElement* arg_pElement)
{
    if (arg_pElement)
    {
        SaveXml(*arg_pElement);
        return;
    }
    HWND hwndOwner = nullptr;
    if (OZForm* pForm = _pPanel ? _pPanel->GetForm(1) : nullptr)
    {
        if (auto* pWindow = dynamic_cast<OZFormOS*>(pForm))
            hwndOwner = pWindow->GetHwnd();
    }
    const OZStrW sPath = OZFileSystem::SaveFileDialog(hwndOwner, L"Device.nxd", L"Norvane Device?.nxd");
    // The user asked for the file: one that was not written is told, never taken for saved.
    if (!sPath.empty() && !SaveToFile(sPath))
        OZMessageBox(4, OZLoc::Text(L"error_cantsavefile", sPath), OZApplication::_sProductName, 4);
}
