// The rack's "rack" element and rack files (.nxr written; .nxr and .nsr read).
#include "app/OZApplicationAsset.h"
#include "core/files/OZDocumentFolder.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "gui/OZForm.h"
#include "gui/OZFormOS.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZMessageBox.h"
#include "rack/OZRack.h"
#include "rack/device/OZSaveAsset.h"

namespace {

OZXmlElement LastChild(const OZXmlElement& arg_rParent)
{
    OZXmlElement last;
    for (OZXmlElement child = arg_rParent.FirstChild(); child.IsValid(); child = child.NextSibling())
        last = child;
    return last;
}

// The module type keys of the "device" elements.
bool IsModuleType(const std::string& arg_sType)
{
    return arg_sType == "input" || arg_sType == "output";
}

}   // namespace

void OZRack::SaveXml(OZXmlElement& arg_rElement)
{
    if (!arg_rElement.IsValid())
    {
        OZLog::Write(0, L"arg_rElement -> Invalid Rack XML", L"OZRack::SaveXml", __LINE__, OZLog::kError);
        return;
    }
    {
        // A new asset's root carries "app" and "ver"; with no target it writes nothing.
        OZApplication::ASSET rack = OZApplication::ASSET::New("rack", OZStrW());
        arg_rElement.AppendChild(rack.Root());
    }
    // The devices write into the element in the document being saved (their embedded files go into
    // the asset of the save in progress).
    OZXmlElement rack = LastChild(arg_rElement);
    for (IDevice* piDevice : OZVector<IDevice*>(_list.Devices()))
        piDevice->Save(&rack);
}

bool OZRack::_WriteFile(const OZStrW& arg_sPath)
{
    OZApplication::ASSET asset = OZApplication::ASSET::New("rack", arg_sPath);
    {
        OZSaveAsset scope(asset);
        for (IDevice* piDevice : OZVector<IDevice*>(_list.Devices()))
            piDevice->Save(&asset.Root());
    }
    return asset.Commit();
}

void OZRack::SaveToFile(OZXmlElement* arg_pElement)
{
    if (arg_pElement)
    {
        SaveXml(*arg_pElement);
        return;
    }
    HWND hwndOwner = nullptr;
    for (OZForm* pForm = _pPanel ? _pPanel->GetForm(1) : nullptr; pForm && !hwndOwner; pForm = pForm->GetParentForm())
    {
        if (auto* pWindow = dynamic_cast<OZFormOS*>(pForm))
            hwndOwner = pWindow->GetHwnd();
    }
    const OZStrW sPath = OZFileSystem::SaveFileDialog(hwndOwner, L"Rack.nxr", L"Norvane Rack?.nxr");
    // The user asked for the file: one that was not written is told, never taken for saved.
    if (!sPath.empty() && !_WriteFile(sPath))
        OZMessageBox(4, OZLoc::Text(L"error_cantsavefile", sPath), OZApplication::_sProductName, 4);
}

OZVector<IDevice::IState*> OZRack::CreateState(const OZXmlElement& arg_riTag)
{
    OZVector<IDevice::IState*> vpiStates;
    if (!arg_riTag.IsValid())
    {
        OZLog::Write(0, L"arg_riTag -> Invalid Rack XML", L"OZRack::CreateState", __LINE__, OZLog::kError);
        return vpiStates;
    }
    for (OZXmlElement device = arg_riTag.FirstChild("device"); device.IsValid(); device = device.NextSibling("device"))
    {
        if (IDevice::IState* piState = IDevice::CreateState(device))
            vpiStates.push_back(piState);
        else
            OZLog::Write(0, L"Unknown device type skipped: \"" + device.GetAttrStrW("type") + L"\"",
                         L"OZRack::CreateState", __LINE__, OZLog::kError);
    }
    return vpiStates;
}

bool OZRack::ReadFile(const OZStrW& arg_sPath, OZVector<IDevice::IState*>& arg_rvpiStates, OZStrW& arg_rsReason)
{
    arg_rvpiStates.clear();
    OZApplication::ASSET asset = OZApplication::ASSET::Read(arg_sPath);
    if (asset.GetReadState() != OZApplication::ASSET::kReadDone)
        arg_rsReason = OZApplication::ASSET::DescribeReadState(asset.GetReadState());
    else if (asset.Root().GetName() != "rack")
        arg_rsReason = L"no rack element";
    else
    {
        // The modules stand at the ends and nowhere else.
        OZVector<std::string> vsTypes;
        for (OZXmlElement device = asset.Root().FirstChild("device"); device.IsValid() && vsTypes.size() <= kMaxDevices;
             device = device.NextSibling("device"))
            vsTypes.push_back(device.GetAttrStr("type"));
        // Counted before anything is built: a project could not hold the rack either.
        if (vsTypes.size() > kMaxDevices)
            arg_rsReason = L"a rack of more than " + std::to_wstring(kMaxDevices) + L" devices";
        else if (vsTypes.size() < 2 || vsTypes.front() != "input" || vsTypes.back() != "output")
            arg_rsReason = L"does not start with an input and end with an output module";
        for (size_t i = 1; arg_rsReason.empty() && i + 1 < vsTypes.size(); ++i)
        {
            if (IsModuleType(vsTypes[i]))
                arg_rsReason = L"a module between the devices";
        }
    }
    // A rack whose takes cannot be brought back is not loaded without them.
    if (arg_rsReason.empty() && !asset.ExtractFiles())
        arg_rsReason = L"its embedded audio could not be extracted";
    if (!arg_rsReason.empty())
    {
        OZLog::Write(0, L"Rack file not loaded: \"" + arg_sPath + L"\": " + arg_rsReason, L"OZRack::ReadFile", __LINE__,
                     OZLog::kError);
        return false;
    }
    // A name inside the file that is not whole is relative to the file.
    const OZDocumentFolder names(arg_sPath);
    arg_rvpiStates = CreateState(asset.Root());
    return true;
}
