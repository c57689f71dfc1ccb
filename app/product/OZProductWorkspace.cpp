// The workspace: the layout of the main window's panels and split boxes, the rack list's background
// and lamp, saved to and loaded from workspace files and projects.
#include "app/OZApplicationAsset.h"
#include "app/OZProductForm.h"
#include "app/product/OZProduct.h"
#include "core/files/OZDocumentFolder.h"
#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZDockable.h"
#include "gui/OZLoadProgress.h"
#include "gui/OZSplitBoxGL.h"
#include "rack/OZBattery.h"
#include "rack/mixer/OZMixer.h"

#include <algorithm>

namespace {

// Loading a workspace file as an undoable step: redo loads the new file, undo the previous one.
class OZActWorkSpaceSet : public Actions::IAction
{
public:
    OZActWorkSpaceSet(OZProduct* arg_pProduct, const OZStrW& arg_sPrevious, const OZStrW& arg_sNew)
        : _pProduct(arg_pProduct), _sNew(arg_sNew), _sPrevious(arg_sPrevious)
    {
        Actions::Do(this);
    }
    void Undo() override { _Execute(_sPrevious); }
    void Redo() override { _Execute(_sNew); }
    const OZStrW& GetName() override { return _sName; }

private:
    void _Execute(const OZStrW& arg_sPath) { _pProduct->_WorkSpaceApplyFile(arg_sPath); }

    OZProduct* _pProduct;
    OZStrW _sNew;
    OZStrW _sPrevious;
    OZStrW _sName;
};

void LogInvalid(uint32_t arg_nLine)
{
    OZLog::Write(0, L"iTag -> Invalid Workspace XML", L"OZProduct::_WorkSpaceLoad", arg_nLine, OZLog::kError);
}

// The elements below the element, each a step of the load's progress.
size_t CountElements(const OZXmlElement& arg_rElement)
{
    size_t nCount = 0;
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
        nCount += 1 + CountElements(child);
    return nCount;
}

uint32_t CountSplitBoxes(const OZXmlElement& arg_rElement)
{
    uint32_t nCount = 0;
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
        nCount += (child.GetName() == "splitform" ? 1 : 0) + CountSplitBoxes(child);
    return nCount;
}

}   // namespace

void OZProduct::_WorkSpaceLoad(const OZStrW& arg_sPath, const OZXmlElement* arg_pElement)
{
    if (arg_pElement)
    {
        if (!arg_pElement->IsValid())
        {
            LogInvalid(__LINE__);
            return;
        }
        if (CountSplitBoxes(*arg_pElement) > kMaxSplitBoxes)
        {
            LogInvalid(__LINE__);
            return;
        }
        const OZDockable::RELAYOUT relayout;
        for (OZProductForm* pPanel : _forms)
        {
            if (OZDockable* pForm = pPanel->GetForm())
                pForm->Close();
        }
        // The rack list keeps the background and the lamp; its panel and the MIDI monitor's close too,
        // so that the file alone decides what shows.
        if (OZBattery* pBattery = _pMixer ? _pMixer->GetBattery() : nullptr)
        {
            // The file's picture as it stands: the workspace load is the undoable step, not this.
            // A skin's image by its name, or a file: a relative one is the workspace's or project's.
            pBattery->_ApplyBackground(OZDocumentFolder::WholeName(arg_pElement->GetAttrStrW("background")));
            pBattery->_fLampX = arg_pElement->GetAttrFloat("lampPosX", nullptr, 0.5f);
            pBattery->_fLampY = arg_pElement->GetAttrFloat("lampPosY", nullptr, 0.0f);
            pBattery->LampUpdate();   // a place outside the view (an older or edited file) comes inside
            if (OZDockable* pForm = pBattery->GetForm())
                pForm->Close();
        }
        if (OZForm* pMonitor = OZForm::Find("midimon"))
            pMonitor->Close();
        uint32_t nPosition = 0;
        _WorkspaceXml(*arg_pElement, nPosition, nullptr);
        return;
    }
    OZStrW sPath = arg_sPath;
    if (sPath.empty())
        sPath = OZFileSystem::OpenFileDialog(GetHwnd(), OZStrW(), L"Norvane Workspace?.nxw.nsw");
    // Whole before the history keeps it: an undo or redo reads the file the user meant.
    sPath = OZFileSystem::WholePath(sPath, OZStrW());
    if (sPath.empty())
        return;
    auto* piAction = new OZActWorkSpaceSet(this, _sWorkspacePath, sPath);
    piAction->Release();
}

bool OZProduct::_WorkSpaceApplyFile(const OZStrW& arg_sPath)
{
    OZLog::Write(0, L"Load Workspace: \"" + arg_sPath + L"\"", L"OZActWorkSpaceSet::_Execute", __LINE__,
                 OZLog::kAction);
    // Read and checked before anything embedded leaves the container.
    OZApplication::ASSET asset = OZApplication::ASSET::Read(arg_sPath);
    if (!asset.Root().IsValid() || asset.GetReadState() != OZApplication::ASSET::kReadDone)
    {
        LogInvalid(__LINE__);
        return false;
    }
    if (CountSplitBoxes(asset.Root()) > kMaxSplitBoxes)
    {
        LogInvalid(__LINE__);
        return false;
    }
    // A workspace places panels and holds no device: the embedded files of the container it is
    // read from (the open project's own file, often) are none of its business, and extracting
    // them again would hand a resave a second, renamed copy of each take.
    const OZLoadProgress::SCOPE progress(arg_sPath, CountElements(asset.Root()));
    const OZDocumentFolder names(arg_sPath);
    _sWorkspacePath = arg_sPath;
    _WorkSpaceLoad(OZStrW(), &asset.Root());
    return true;
}

void OZProduct::_WorkspaceXml(const OZXmlElement& arg_rElement, uint32_t& arg_rnPosition, OZSplitBoxGL* arg_pParent)
{
    // Bounds stay inside the main window's client area, whatever the file says: the corner first, then
    // the size shrinks to what is left, so a smaller window never slides a panel over the transport.
    const OZRect rcMain = *GetFrame().GetClient()->GetBounds();
    auto fnPlace = [&](OZForm* arg_pForm, const OZXmlElement& arg_rChild) {
        OZRect rc = arg_rChild.GetAttrRect("bounds");
        rc.left = std::max(0, std::min(rc.left, rcMain.width));
        rc.top = std::max(0, std::min(rc.top, rcMain.height));
        rc.width = std::max(0, std::min(rc.width, rcMain.width - rc.left));
        rc.height = std::max(0, std::min(rc.height, rcMain.height - rc.top));
        arg_pForm->Place(rc.left, rc.top, rc.width, rc.height);
        if (arg_rChild.GetAttrStr("state") == "max")
            arg_pForm->Maximize();
    };
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
    {
        OZLoadProgress::Step();
        if (child.GetName() == "splitform")
        {
            auto* pBox = new OZDockable::OZSplitBoxGLEx(child.GetAttrBool("horz") ? 1 : 0, nullptr);
            if (arg_pParent)
            {
                arg_pParent->PartAdd(pBox, arg_rnPosition);
                arg_rnPosition = 1;
            }
            else
            {
                ChildAdd(pBox, 0);   // in the client area: over the caption it would hide the menu
                // The outermost box keeps its distance to every edge of the main window as it is resized.
                pBox->SetAnchors(kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
            }
            pBox->StyleSplitter("global");
            // A docking box starts maximised; the file's state decides: a normal one stands at its bounds.
            if (child.GetAttrStr("state") != "max")
                pBox->Restore();
            fnPlace(pBox, child);
            // The outermost box keeps the margins it had in the window the file was saved from (the
            // enclosing element's bounds), so it fills a window of any size the same way.
            const OZRect rcSaved = arg_rElement.GetAttrRect("bounds");
            if (!arg_pParent && child.GetAttrStr("state") != "max" && rcSaved.width > 0 && rcSaved.height > 0)
            {
                const OZRect& rc = *pBox->GetBounds();
                const OZRect rcFile = child.GetAttrRect("bounds");
                const int32_t nRight = std::max(0, rcSaved.width - (rcFile.left + rcFile.width));
                const int32_t nBottom = std::max(0, rcSaved.height - (rcFile.top + rcFile.height));
                pBox->Place(rc.left, rc.top, std::max(0, rcMain.width - rc.left - nRight),
                            std::max(0, rcMain.height - rc.top - nBottom));
            }
            pBox->SetSplit(child.GetAttrFloat("split", nullptr, 0.0f));
            pBox->Release();   // the parent's list holds it
            uint32_t nPosition = 0;
            _WorkspaceXml(child, nPosition, pBox);
            continue;
        }
        OZForm* pForm = OZForm::Find(child.GetAttrStr("id"));
        if (!pForm || pForm == this)
        {
            _WorkspaceXml(child, arg_rnPosition, arg_pParent);
            continue;
        }
        if (arg_pParent)
        {
            arg_pParent->PartAdd(pForm, arg_rnPosition);
            arg_rnPosition = 1;
        }
        else
            ChildAdd(pForm, 0);
        fnPlace(pForm, child);
        pForm->Show(child.GetAttrBool("visible") ? 1 : 0, 0);
    }
}

void OZProduct::_WorkSpaceSave(OZXmlElement* arg_pElement)
{
    if (arg_pElement)
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("workspace", OZStrW());
        _WriteBackground(asset.Root());
        arg_pElement->AppendChild(asset.Root());
        return;
    }
    const OZStrW sPath = OZFileSystem::SaveFileDialog(GetHwnd(), L"Workspace.nxw", L"Norvane Workspace?.nxw");
    if (sPath.empty())
        return;
    OZLog::Write(0, L"Save Workspace: \"" + sPath + L"\"", L"OZProduct::_WorkSpaceSave", __LINE__, OZLog::kAction);
    OZApplication::ASSET asset = OZApplication::ASSET::New("workspace", sPath);
    _WriteBackground(asset.Root());
    asset.Commit();
}

const OZStrW& OZProduct::GetBackground() const
{
    static const OZStrW s_sNone;
    const OZBattery* pBattery = _pMixer ? _pMixer->GetBattery() : nullptr;
    return pBattery ? pBattery->GetBackground() : s_sNone;
}

float OZProduct::GetLampPosX() const
{
    const OZBattery* pBattery = _pMixer ? _pMixer->GetBattery() : nullptr;
    return pBattery ? pBattery->_fLampX : 0.5f;
}

float OZProduct::GetLampPosY() const
{
    const OZBattery* pBattery = _pMixer ? _pMixer->GetBattery() : nullptr;
    return pBattery ? pBattery->_fLampY : 0.0f;
}

void OZProduct::_WriteBackground(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStrW("background", GetBackground());
    arg_rElement.SetAttrFloat("lampPosX", GetLampPosX());
    arg_rElement.SetAttrFloat("lampPosY", GetLampPosY());
    SaveState(arg_rElement);
    // The main window's element carries the size of its client area: the outer split box's margins are
    // measured in it when the layout is loaded again, and the window's frame is no part of it (with the
    // whole window's size every save and load would shrink the panels by the frame).
    OZXmlElement main = arg_rElement.FirstChild("form");
    if (main.IsValid())
    {
        OZRect rc = main.GetAttrRect("bounds");
        const OZRect& rcClient = *GetFrame().GetClient()->GetBounds();
        rc.width = rcClient.width;
        rc.height = rcClient.height;
        main.SetAttrRect("bounds", rc);
    }
}

void OZProduct::_WorkSpaceReset()
{
    OZLog::Write(0, L"Reset Workspace", L"OZProduct::_WorkSpaceReset", __LINE__, OZLog::kAction);
    _WorkSpaceLoad(OZSettingsStore::GetValue(L"DefaultWorkspace"));
    if (OZBattery* pBattery = _pMixer ? _pMixer->GetBattery() : nullptr)
        pBattery->LampUpdate();
}

void OZProduct::_WorkSpaceUserRestore()
{
    OZLog::Write(0, L"Reset Workspace", L"OZProduct::_WorkSpaceUserRestore", __LINE__, OZLog::kAction);
    const OZStrW sUser = GetBaseFolder() + L"user.nxw";
    if (GetFileAttributesW(OZFileSystem::SystemPath(sUser).c_str()) != INVALID_FILE_ATTRIBUTES)
        _WorkSpaceLoad(sUser);
    else
        _WorkSpaceLoad(OZSettingsStore::GetValue(L"DefaultWorkspace"));
}

std::string OZProduct::_UserLayoutText()
{
    OZApplication::ASSET layout = OZApplication::ASSET::New("workspace", OZStrW());
    _WriteBackground(layout.Root());
    OZXmlDocument doc = OZXmlDocument::New();
    doc.AppendRoot(layout.Root());
    return doc.ToString();
}

void OZProduct::_WorkSpaceUserSave()
{
    const OZStrW sPath = GetBaseFolder() + L"user.nxw";
    // A layout that did not change is not written again, so that a close waits for no disk: neither
    // one the file holds already, nor the default one a first start showed and the user left alone.
    const std::string sText = _UserLayoutText();
    OZFile file;
    if (file.Open(sPath))
    {
        if (file.GetSize() == sText.size())
        {
            std::string sHeld(sText.size(), '\0');
            if (file.Read(sHeld.data(), static_cast<uint32_t>(sHeld.size())) == sHeld.size() && sHeld == sText)
                return;
        }
        file.Close();   // the save replaces the file
    }
    else if (sText == _sLayoutAtStart)
    {
        return;
    }
    OZLog::Write(0, L"Save Workspace: \"" + sPath + L"\"", L"OZProduct::_WorkSpaceUserSave", __LINE__, OZLog::kAction);
    OZApplication::ASSET asset = OZApplication::ASSET::New("workspace", sPath);
    _WriteBackground(asset.Root());
    asset.Commit();
}
