// The rack's drag and drop (device states, dragged devices, device, media and rack files) with the
// insertion marker, its context menu and paste.
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZClipboard.h"
#include "core/undo/OZActions.h"
#include "gui/OZMenu.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZImage.h"
#include "rack/OZRack.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/mixer/OZChannel.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace {

// Extensions stand back to back, each with its dot, as one string for HasExtension.
const wchar_t* const kDeviceFiles = L".nxd.nsd";
const wchar_t* const kRackFiles = L".nxr.nsr";
// The marker fades in over this time.
const uint32_t kGhostShow = 500;

// Whether a device family makes a device of the file (a media file gives a tape deck).
bool IsMediaFile(const OZStrW& arg_sPath)
{
    for (const OZDeviceFactory::ROW& rRow : OZDeviceFactory::Rows())
    {
        // A row counts only with both functions: one that lists extensions but cannot build a
        // device from a file does not make the file acceptable.
        if (rRow.pfnExtensions && rRow.pfnFromFile && OZFileSystem::HasExtension(arg_sPath, rRow.pfnExtensions()))
            return true;
    }
    return false;
}

}   // namespace

void OZRack::_ConnectPanel()
{
    // The handler is made before the panel test, so it exists even for a rack without a panel. The
    // Release gives up the reference from new and leaves the one _piPaste holds.
    _piPaste = OZAutoInterface<IEvent>(new OZOnDevicePaste(this), 1);
    _piPaste->Release();
    if (!_pPanel)
        return;
    OZMethodValue1<OZRack, OZMenu**>::Connect(_pPanel->_evMenu, this, &OZRack::_OnPopupMenu);
    OZMethodValue2<OZRack, const DRAGDROPSTRUCT&, int32_t&>::Connect(_pPanel->_evDragOver, this, &OZRack::_OnDragOver);
    OZMethod<OZRack>::Connect(_pPanel->_evDragLeave, this, &OZRack::_OnDragLeave);
    OZMethodValue2<OZRack, IDragDropData*, const OZPoint&>::Connect(_pPanel->_evDrop, this, &OZRack::_OnDrop);
    OZShortcut paste;
    paste.oKey = OZKey(0x56, 0);   // Ctrl+V alone: not with Shift or Alt
    paste.oModifiers = OZModifiers(0, 1, 0, 0);
    paste.piHandler = _piPaste;
    _pPanel->ShortcutAdd(paste);
}

void OZRack::OZOnDevicePaste::Fire(uint64_t)
{
    // Without an index Paste uses kLast, so the keyboard always inserts before the output module.
    _pRack->Paste();
}

// The clipboard's content picks the DeviceAdd overload: copied states go through undoable adds,
// cut devices through the move that no undo step records. With nothing on the clipboard both casts
// give null and nothing happens.
void OZRack::Paste(uint32_t arg_nIndex)
{
    Clipboard::IData* pData = Clipboard::Get();
    if (auto* pStates = dynamic_cast<Clipboard::OZContainer<OZVector<const IDevice::IState*>>*>(pData))
    {
        if (!pStates->GetStates().empty())
            DeviceAdd(pStates->GetStates(), arg_nIndex);
    }
    else if (auto* pMove = dynamic_cast<Clipboard::OZContainer<VPDevice>*>(pData))
    {
        const OZVector<IDevice*> vpiLive = pMove->Live();
        if (!vpiLive.empty())
            DeviceAdd(vpiLive, arg_nIndex);
    }
}

// ------------------------------------------------------------------ the insertion index and marker

int32_t OZRack::_InsertIndex(const OZPoint& arg_rPoint, const IDevice* arg_piDragged)
{
    // Works on summed heights, not on the panels' current tops, so the gap that _LayoutWithGap
    // opens during a drag does not change the answer for the same point. With heights 100, 50 and
    // 80, y = 120 lies in 100 to 149 and gives index 1.
    const OZVector<IDevice*>& rvpiDevices = _list.Devices();
    const int32_t nCount = static_cast<int32_t>(rvpiDevices.size());
    if (nCount < 2)
        return std::max(nCount, 0);
    int32_t nY = 0;
    int32_t nTarget = nCount - 1;   // below every device: before the output module
    for (int32_t i = 0; i < nCount; ++i)
    {
        const int32_t nHeight = rvpiDevices[static_cast<size_t>(i)]->GetHeight();
        if (arg_rPoint.y >= nY && arg_rPoint.y < nY + nHeight)
        {
            // Only the device passed in is compared; with null no device matches, so callers that
            // pass null never get -1.
            if (rvpiDevices[static_cast<size_t>(i)] == arg_piDragged)
                return -1;
            nTarget = i;
            break;
        }
        nY += nHeight;
    }
    // Keeps the place between the modules: a point over the input module (index 0) becomes 1, and
    // the output module's own index means directly before it.
    return std::min(std::max(nTarget, 1), nCount - 1);
}

// The first file of a known kind decides, and later ones are not looked at: a device file followed
// by a rack file leaves the flag false, the reverse order sets it.
bool OZRack::_AcceptsFiles(const FS::FILES& arg_rvsFiles, bool& arg_rbRackFile)
{
    arg_rbRackFile = false;
    for (const OZStrW& rsPath : arg_rvsFiles)
    {
        if (OZFileSystem::HasExtension(rsPath, kDeviceFiles))
            return true;
        if (OZFileSystem::HasExtension(rsPath, kRackFiles))
        {
            arg_rbRackFile = true;
            return true;
        }
        if (IsMediaFile(rsPath))
            return true;
    }
    return false;
}

void OZRack::_OnDragOver(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept)
{
    IDragDropData* pData = arg_rsDrag.pData;
    const auto* pStates = dynamic_cast<const OZDragDropData<OZVector<const IDevice::IState*>>*>(pData);
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(pData);
    const auto* pMove = dynamic_cast<const OZDragDropData<VPDevice>*>(pData);
    bool bRackFile = false;
    const bool bAccept = pStates || pMove || (pFiles && _AcceptsFiles(pFiles->GetData(), bRackFile));
    // The accept value is left as the caller set it when the data is of no known kind.
    if (!bAccept)
        return;
    arg_rnAccept = 1;
    if (bRackFile || !arg_rsDrag.pPoint || !_pPanel)
        return;   // a rack file replaces the whole rack: no place to mark

    const OZVector<IDevice*> vpiMoved = pMove ? pMove->Live() : OZVector<IDevice*>();
    const IDevice* piFirst = vpiMoved.empty() ? nullptr : vpiMoved.front();
    const int32_t nIndex = _InsertIndex(*arg_rsDrag.pPoint, piFirst);
    // Over the dragged device itself the stack and any marker stay as they are.
    if (nIndex < 0)
        return;
    const OZVector<IDevice*>& rvpiDevices = _list.Devices();
    IDevice* piAt =
        static_cast<size_t>(nIndex) < rvpiDevices.size() ? rvpiDevices[static_cast<size_t>(nIndex)] : nullptr;
    // The gap takes the height of the first dragged device. For states and files no panel exists
    // yet, so the device at the target lends its height, doubled when the first state is expanded.
    int32_t nHeight = 0;
    if (piFirst)
        nHeight = const_cast<IDevice*>(piFirst)->GetHeight();
    else if (piAt)
    {
        nHeight = piAt->GetHeight();
        if (pStates && !pStates->GetStates().empty() && pStates->GetStates().front()->IsExpanded())
            nHeight *= 2;
    }
    if (!_pGhost)
    {
        _pGhost = new OZImage(_pPanel);
        _pGhost->Release();   // the panel holds it
        _pGhost->SetImage(L"device_ghost", OZImage::kStretch, 1);
        _pPanel->ChildToBack(_pGhost);   // drawn behind the device panels
        _pGhost->SetVisible(0);
        _pGhost->SetAnimShow(
            OZAnimator(kGhostShow, OZAutoInterface<OZAnimator::IOnAnimation>(), 1.0f, OZAnimator::kSine));
        // A top of -1 matches no place _LayoutWithGap computes, since its positions start at 0, so
        // the first pass always positions the marker and shows it.
        _pGhost->SetBounds(0, -1, piAt ? piAt->GetWidth() : _pPanel->GetBounds()->width, nHeight);
    }
    _LayoutWithGap(static_cast<uint32_t>(nIndex), nHeight);
}

// Needs an existing marker. With heights 100, 50 and 80, index 1 and a marker of 50, the marker
// goes to 100 and the panels to 0, 150 and 200. Layout closes the gap again.
void OZRack::_LayoutWithGap(uint32_t arg_nIndex, int32_t arg_nHeight)
{
    int32_t nY = 0;
    int32_t nGhostY = 0;
    int32_t nWidth = _pGhost->GetBounds()->width;
    const OZVector<IDevice*>& rvpiDevices = _list.Devices();
    for (size_t i = 0; i < rvpiDevices.size(); ++i)
    {
        if (i == arg_nIndex)
        {
            nGhostY = nY;
            nWidth = rvpiDevices[i]->GetWidth();
            nY += arg_nHeight;
        }
        rvpiDevices[i]->SetTop(nY);
        nY += rvpiDevices[i]->GetHeight();
    }
    const OZRect rc = *_pGhost->GetBounds();
    // Drag-over events repeat while the pointer moves; the fade restarts only when the marker
    // changes place or was hidden, otherwise it would flicker.
    if (rc.top != nGhostY || !_pGhost->IsVisible())
    {
        _pGhost->SetBounds(0, nGhostY, nWidth, arg_nHeight);
        // Faded in again at its new place.
        OZAnimator hide(0, OZAutoInterface<OZAnimator::IOnAnimation>(), 1.0f, OZAnimator::kSine);
        OZAnimator show(kGhostShow, OZAutoInterface<OZAnimator::IOnAnimation>(), 1.0f, OZAnimator::kSine);
        // The order matters: the zero-time animator is set for the hide and the timed one for the
        // show that follows.
        _pGhost->SetAnimShow(hide);
        _pGhost->SetVisible(0);
        _pGhost->SetAnimShow(show);
        _pGhost->SetVisible(1);
    }
    else if (rc.height != arg_nHeight || rc.width != nWidth)
        _pGhost->SetBounds(0, nGhostY, nWidth, arg_nHeight);
}

void OZRack::_OnDragLeave()
{
    if (_pGhost && _pPanel)
    {
        OZImage* pGhost = _pGhost;
        // The member is cleared before the removal, because the panel holds the marker's reference
        // and the pointer may dangle once the child is gone.
        _pGhost = nullptr;
        _pPanel->ChildRemove(pGhost);
    }
    Layout();
}

// ------------------------------------------------------------------ the drop

void OZRack::_OnDrop(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    if (const auto* pStates = dynamic_cast<const OZDragDropData<OZVector<const IDevice::IState*>>*>(arg_pData))
    {
        const int32_t nIndex = _InsertIndex(arg_rPoint, nullptr);
        // The lower bound matters only for a list of fewer than two devices, where _InsertIndex
        // can answer 0.
        if (!pStates->GetStates().empty())
            DeviceAdd(pStates->GetStates(), static_cast<uint32_t>(std::max(nIndex, 1)));
        return;
    }
    if (const auto* pMove = dynamic_cast<const OZDragDropData<VPDevice>*>(arg_pData))
    {
        const OZVector<IDevice*> vpiMoved = pMove->Live();
        if (vpiMoved.empty())
            return;
        int32_t nIndex = _InsertIndex(arg_rPoint, vpiMoved.front());
        if (nIndex < 0)
            return;   // dropped on the first dragged device itself: nothing moves
        const size_t nFrom = _list.Find(vpiMoved.front());
        // Example: in input, A, B, C, output, A (1) dropped on C (3) gets index 2; once A is out,
        // that is the place before C. A device from another rack is not found here and keeps the
        // index.
        if (nFrom < _list.Size() && static_cast<int32_t>(nFrom) < nIndex)
            --nIndex;   // it leaves its old place first
        DeviceAdd(vpiMoved, static_cast<uint32_t>(nIndex));
        return;
    }
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_pData);
    if (!pFiles)
        return;
    // The devices of the files dropped together are one undo step.
    const Actions::OZStep step;
    for (const OZStrW& rsPath : pFiles->GetData())
    {
        // A rack file ends the loop: files after it are ignored, while devices already added from
        // earlier files stay until the load runs.
        if (OZFileSystem::HasExtension(rsPath, kRackFiles))
        {
            // The rack is replaced after the drop has returned (a question may come first).
            if (_pChannel)
                _pChannel->_PostRackLoad(rsPath);
            return;
        }
        if (!OZFileSystem::HasExtension(rsPath, kDeviceFiles) && !IsMediaFile(rsPath))
            continue;
        // The state is owned here and freed after the add; a file that yields none is skipped and
        // the others still load.
        const std::unique_ptr<IDevice::IState> piState(IDevice::CreateStateFromFile(rsPath));
        if (piState)
            DeviceAdd(piState.get(), static_cast<uint32_t>(_InsertIndex(arg_rPoint, nullptr)));
    }
}

// ------------------------------------------------------------------ the menu

void OZRack::_OnPopupMenu(OZMenu** arg_ppMenu)
{
    if (!arg_ppMenu)
        return;
    // The reference from new is not released here: it passes to the caller through arg_ppMenu.
    OZMenu* pMenu = new OZMenu();
    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", "popupmenu", OZXmlElement());
    pMenu->ReadSkin(style, nullptr);
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"rack_clr")))
    {
        piItem->SetCommand(OZWinUIContext::Lookup("rack_clr"), 0);
        // Two entries are the input and output modules, so there is something to clear only above
        // that.
        piItem->SetEnabled(_list.Size() > 2 ? 1 : 0);
    }
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"rack_del")))
        piItem->SetCommand(OZWinUIContext::Lookup("rack_del"), 0);
    pMenu->ItemAdd(L"-");
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"rack_load")))
    {
        // After _DetachChannel there is no channel to run the load, so the item is shown disabled.
        if (_pChannel)
            piItem->SetCommand(OZMethod<OZChannel>::Create(_pChannel, &OZChannel::_OnRackLoadCommand), 0);
        else
            piItem->SetEnabled(0);
    }
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"rack_save")))
        piItem->SetCommand(OZMethod<OZRack>::Create(this, &OZRack::_OnSaveCommand), 0);
    *arg_ppMenu = pMenu;
}

void OZRack::_OnSaveCommand()
{
    // Null makes SaveToFile ask for a path instead of writing into an element.
    SaveToFile(nullptr);
}
