// The product's two lists: the plug-in list ("pluginslist"), whose entries carry ready device states,
// and the file browser ("browser"), whose entries carry file paths. Both are rebuilt from folder
// scans, sorted at the top level, and dragged from.
#include "app/product/OZProduct.h"

#include "app/OZSettings.h"
#include "core/files/OZFS.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZDragDropData.h"
#include "core/objects/OZMethod.h"
#include "core/text/OZString.h"
#include "devices/OZFilterHPF.h"
#include "devices/OZFilterLPF.h"
#include "devices/OZGain.h"
#include "devices/OZOscilloscope.h"
#include "devices/OZPanner.h"
#include "devices/OZPeakMeterDevice.h"
#include "devices/OZPhaseCorrelator.h"
#include "devices/OZPhaseInverter.h"
#include "devices/OZRMS.h"
#include "devices/OZReverb.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"
#include "devices/tapedeck/OZMediaFiles.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "plugins/devices/OZReWire.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/mixer/OZMixer.h"

#include <windows.h>

namespace {

// Looks of the entries.
constexpr uint32_t kIconState = 0;   // normal
constexpr uint32_t kIconMap = 1;     // the diffuse texture
constexpr uint32_t kIconAlign = 4;   // centred
// Colours are written as 0xAARRGGBB, the byte order SetIconColor takes apart.
constexpr uint32_t kColorBuiltIn = 0xFFFF4A43;
constexpr uint32_t kColorVst3 = 0xFF53B4EE;
// Tested for equality against the whole button mask, so a press with a second button held as well
// does not count as a left click or a left drag.
constexpr uint32_t kLeftButton = 1;

// The built-in devices the list offers, in the order they are added.
struct BUILTIN
{
    // Asked again at each rescan, not stored, so a row shows the name the device gives at that
    // moment.
    OZStrW (*pfnName)();
    // Makes a new state on each call. The row that receives it owns it until _OnPluginItemRemoved
    // deletes it.
    IDevice::IState* (*pfnState)();
};
// The casts inside the lambdas are needed: without them each lambda would return its own state
// type and would not convert to pfnState. They also make the address the one of the
// IDevice::IState part, which is the type the rows' data is read back as.
const BUILTIN kBuiltIns[] = {
    {&OZOscilloscope::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZOscilloscope::OZState()); }},
    {&OZSpectrumAnalyzerThirdOctave::GetDisplayName,
     [] { return static_cast<IDevice::IState*>(new OZSpectrumAnalyzerThirdOctave::OZState()); }},
    {&OZTapeDeck::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZTapeDeck::OZState(OZStrW())); }},
    {&OZRMS::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZRMS::OZState()); }},
    {&OZFilterLPF::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZFilterLPF::OZState()); }},
    {&OZFilterHPF::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZFilterHPF::OZState()); }},
    {&OZReWire::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZReWire::OZStateEx()); }},
    {&OZPhaseCorrelator::GetDisplayName,
     [] { return static_cast<IDevice::IState*>(new OZPhaseCorrelator::OZState()); }},
    {&OZPhaseInverter::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZPhaseInverter::OZState()); }},
    {&OZPanner::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZPanner::OZState()); }},
    {&OZGain::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZGain::OZState()); }},
    {&OZReverb::GetDisplayName, [] { return static_cast<IDevice::IState*>(new OZReverb::OZState()); }},
    {&OZPeakMeterDevice::GetDisplayName,
     [] { return static_cast<IDevice::IState*>(new OZPeakMeterDevice::OZState()); }},
};

// The browser's kinds of files: icon and hint (a key of the language file, or a fixed text).
struct KIND
{
    const wchar_t* pszIcon;
    const wchar_t* pszHint;
    // True sends pszHint through OZLoc::Text as a key, false shows it as it stands.
    bool bLocalised;
};

// Splits the packed colour into the four floats of the item's record, in the order red, green,
// blue, alpha. 0xFF53B4EE gives 0x53 = 83, so 83 / 255 = 0.325 for red, then 0.706 for green,
// 0.933 for blue and 1.0 for alpha.
void SetIconColor(OZListView::IItem* arg_pItem, uint32_t arg_nColor)
{
    float* pColor = arg_pItem->GetStateRecord().color;
    pColor[0] = static_cast<float>((arg_nColor >> 16) & 0xFF) / 255.0f;
    pColor[1] = static_cast<float>((arg_nColor >> 8) & 0xFF) / 255.0f;
    pColor[2] = static_cast<float>(arg_nColor & 0xFF) / 255.0f;
    pColor[3] = static_cast<float>((arg_nColor >> 24) & 0xFF) / 255.0f;
}

// A new entry: below the parent, or appended at the top level.
OZListView::IItem* NewEntry(OZListView* arg_pList, OZListView::IItem* arg_pParent, const OZStrW& arg_sText)
{
    return arg_pParent ? arg_pParent->AddChild(arg_sText) : arg_pList->AddItem(arg_sText);
}

// The drag picture of the dragged rows. It keeps the rows alive: a rescan during the drag takes
// them out of the list.
class HeldRows : public OZListView::OZDDDrawable
{
public:
    // To be called once for each picture: a second call would replace the pointers of the first
    // rows without releasing them. Every AddRef here is matched by one Release in the destructor,
    // so vpItems must not change in between.
    void Hold(const OZVector<OZListView::IItem*>& arg_rvpItems)
    {
        vpItems = arg_rvpItems;
        for (OZListView::IItem* pItem : vpItems)
            pItem->AddRef();
    }
    ~HeldRows() override
    {
        for (OZListView::IItem* pItem : vpItems)
            pItem->Release();
    }
};

// Calls the function for the item and every item below it.
template <class F> void ForItemTree(OZListView::IItem& arg_rItem, F&& arg_fnCall)
{
    // The item comes before its children, and its children are read after the call. The function
    // may therefore change an item's data but must not remove or free the item.
    arg_fnCall(arg_rItem);
    for (size_t i = 0; i < arg_rItem.GetChildCount(); ++i)
    {
        // The function is passed on by name, not forwarded, so one and the same object serves the
        // whole tree and keeps its state from item to item.
        if (OZListView::IItem* pChild = arg_rItem.GetChild(i))
            ForItemTree(*pChild, arg_fnCall);
    }
}

// The one scan of every folder of the list, each folder's entries filled in at the top level.
template <class F>
void ScanFolders(const OZVector<OZStrW>& arg_rvsFolders, const OZStrW& arg_sExtensions, F&& arg_fnFill)
{
    // Only what lies inside a scanned folder is handed on. The folder itself gets no row, so the
    // contents of several folders stand side by side at the top level.
    for (const OZStrW& sFolder : arg_rvsFolders)
    {
        OZFileSystem::FOLDERNODE root = OZFileSystem::ScanFolder(sFolder, arg_sExtensions);
        for (const OZFileSystem::FOLDERNODE& rEntry : root.vEntries)
            arg_fnFill(rEntry);
        // The nodes end here, after the last entry was filled in. A fill function must copy what
        // it wants to keep, as both lists do with the path; a reference to the node would dangle.
        OZFileSystem::FreeFolderNodes(root.vEntries);
    }
}

}   // namespace

// ------------------------------------------------------------------------------------------ wiring

void OZProduct::_ConnectLists()
{
    using LEAVE = OZMethodValue2UD<OZProduct, OZListView::IItem&, const OZModifiers&, eList>;
    using REMOVED = OZMethodValue1<OZProduct, OZListView::IItem&>;
    // One key object serves both lists; each list registers it with its own rescan method.
    const OZKey keyF5(VK_F5, 0);

    if (OZListView* pBrowser = _listBrowser.Get())
    {
        // The list's identity travels as the extra value, so _OnItemLeave can serve both lists and
        // still know what type the row's data has.
        LEAVE::Connect(pBrowser->_evItemLeave, this, &OZProduct::_OnItemLeave, kListBrowser);
        pBrowser->ShortcutAdd(
            OZShortcut{keyF5, OZModifiers(), OZMethod<OZProduct>::Create(this, &OZProduct::_RescanBrowser)});
        // The rows hold their data as plain integers, which nobody frees by themselves. This
        // listener has to be connected before the list is first cleared, or the path copies would
        // leak; the same goes for the plug-in list's states below.
        REMOVED::Connect(pBrowser->_evItemRemoved, this, &OZProduct::_OnBrowserItemRemoved);
    }
    if (OZListView* pPlugins = _listPlugins.Get())
    {
        REMOVED::Connect(pPlugins->_evItemRemoved, this, &OZProduct::_OnPluginItemRemoved);
        OZMethodValue2<OZProduct, OZListView::IItem&, const OZModifiers&>::Connect(pPlugins->_evItemDouble, this,
                                                                                   &OZProduct::_OnPluginDouble);
        OZMethodValue2<OZProduct, OZListView::IItem&, const OZKey&>::Connect(pPlugins->_evItemKeyUp, this,
                                                                             &OZProduct::_OnPluginKey);
        LEAVE::Connect(pPlugins->_evItemLeave, this, &OZProduct::_OnItemLeave, kListPlugins);
        pPlugins->ShortcutAdd(
            OZShortcut{keyF5, OZModifiers(), OZMethod<OZProduct>::Create(this, &OZProduct::_RescanPlugins)});
    }
    // The tap-tempo button is wired with the other transport controls (_ConnectControls).
}

// A row without data counts as a folder, and folders come first. Names are compared in lower case,
// so a folder "Zeta" and the files "Beta" and "alpha" sort as Zeta, alpha, Beta. Names that differ
// only in case compare as equal, with false both ways, which keeps the order a valid one for
// sorting.
bool OZProduct::_ListLess(OZListView::IItem* arg_pA, OZListView::IItem* arg_pB)
{
    const bool bFolderA = arg_pA->GetData() == 0;
    const bool bFolderB = arg_pB->GetData() == 0;
    if (bFolderA != bFolderB)
        return bFolderA;
    return OZString::ToLower(arg_pA->GetText()) < OZString::ToLower(arg_pB->GetText());
}

// ------------------------------------------------------------------------------------ plug-in list

void OZProduct::_RescanPlugins()
{
    OZLog::Write(0, L"Rescan Plugins", L"OZProduct::_RescanPlugins", __LINE__, OZLog::kAction);
    OZListView* pList = _listPlugins.Get();
    if (!pList)
        return;
    // The item-removed listener deletes every old state here.
    pList->Clear();

    // Counts the modules found in the folders, over all folders together. The built-in devices are
    // not part of the number in the log.
    uint32_t nCount = 0;
    {
        // Laid out once, when every entry is in.
        OZListView::OZLayoutHold hold(pList);
        ScanFolders(OZSettings::GetPluginDirs(), L".dll.vst3", [&](const OZFileSystem::FOLDERNODE& arg_rEntry) {
            _FillPluginList(pList, nullptr, arg_rEntry, nCount);
        });

        for (const BUILTIN& rBuiltIn : kBuiltIns)
        {
            OZListView::IItem* pItem = pList->AddItem(rBuiltIn.pfnName());
            pItem->SetIcon(L"icon_plugin", kIconState, kIconMap, kIconAlign);
            // The row takes ownership of the new state. The data also marks the row as a device,
            // not a folder, for _ListLess.
            pItem->SetData(reinterpret_cast<uintptr_t>(rBuiltIn.pfnState()));
            SetIconColor(pItem, kColorBuiltIn);
            pItem->SetHint(L"Ozmira");
        }
    }

    // Has to come after the data is set, since _ListLess reads it to tell folders from devices.
    // The built-in devices end up among the top-level modules by name.
    pList->SortItems(&OZProduct::_ListLess);
    OZLog::Write(0, L"Plugins Rescan: " + std::to_wstring(nCount) + L" plugin(s) found", L"OZProduct::_RescanPlugins",
                 __LINE__, OZLog::kInformation);
}

// Adds one node and, by recursion, everything below it. A node with entries becomes a folder row;
// one without is judged by its extension and adds nothing unless it is a dll or a vst3. The count
// is passed by reference so that all levels add to one total.
void OZProduct::_FillPluginList(OZListView* arg_pList, OZListView::IItem* arg_pParent,
                                const OZFileSystem::FOLDERNODE& arg_rNode, uint32_t& arg_rnCount)
{
    const OZStrW sName = OZFileSystem::GetFileName(arg_rNode.sPath, 0);
    if (!arg_rNode.vEntries.empty())
    {
        // The folder row gets no data. That is how sorting, double clicks and drags recognise it
        // and pass it over as a device.
        OZListView::IItem* pFolder = NewEntry(arg_pList, arg_pParent, sName);
        pFolder->SetIcon(L"icon_folder_2", kIconState, kIconMap, kIconAlign);
        for (const OZFileSystem::FOLDERNODE& rEntry : arg_rNode.vEntries)
            _FillPluginList(arg_pList, pFolder, rEntry, arg_rnCount);
        return;
    }
    const OZStrW sExtension = OZFileSystem::GetExtension(arg_rNode.sPath, 0);
    const bool bVst3 = sExtension == L"vst3";
    if (!bVst3 && sExtension != L"dll")
        return;
    // A module inside a sub-folder stays under its folder, whatever its kind.
    OZListView::IItem* pItem = NewEntry(arg_pList, arg_pParent, sName);
    pItem->SetIcon(L"icon_plugin", kIconState, kIconMap, kIconAlign);
    if (bVst3)
    {
        SetIconColor(pItem, kColorVst3);
        pItem->SetHint(L"VST3");
        // The cast to IDevice::IState* must come before the one to an integer. The readers cast
        // the number straight back to that base type, and the base part need not lie at the same
        // address as the whole object.
        pItem->SetData(
            reinterpret_cast<uintptr_t>(static_cast<IDevice::IState*>(new OZVST3::OZStateEx(arg_rNode.sPath))));
    }
    else
    {
        pItem->SetHint(L"VST2");
        pItem->SetData(
            reinterpret_cast<uintptr_t>(static_cast<IDevice::IState*>(new OZVST2::OZStateEx(arg_rNode.sPath))));
    }
    ++arg_rnCount;
}

// Walks the whole branch, because the children of a folder own states too. Folder rows hold 0, and
// deleting null does nothing. Setting the data to 0 afterwards makes a second visit to the same
// row harmless.
void OZProduct::_OnPluginItemRemoved(OZListView::IItem& arg_rItem)
{
    ForItemTree(arg_rItem, [](OZListView::IItem& arg_rEntry) {
        delete reinterpret_cast<IDevice::IState*>(static_cast<uintptr_t>(arg_rEntry.GetData()));
        arg_rEntry.SetData(0);
    });
}

// Adds the row's device at the end of the selected rack. A folder row, or a moment without mixer,
// battery or selected rack, makes it do nothing.
void OZProduct::_OnPluginDouble(OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons != kLeftButton)
        return;
    const auto* piState = reinterpret_cast<const IDevice::IState*>(static_cast<uintptr_t>(arg_rItem.GetData()));
    OZRack* pRack = _pMixer && _pMixer->GetBattery() ? _pMixer->GetBattery()->GetSelectedRack() : nullptr;
    // The state is passed as const and stays in the row, so the same entry can be added any number
    // of times.
    if (piState && pRack)
        pRack->DeviceAdd(piState, OZRack::kLast);
}

// Enter takes the path of a double click by passing a made-up left button with no other modifiers.
// It is connected to the key's release, so holding Enter down does not add a device again and
// again.
void OZProduct::_OnPluginKey(OZListView::IItem& arg_rItem, const OZKey& arg_rKey)
{
    if (arg_rKey.nCode == VK_RETURN)
        _OnPluginDouble(arg_rItem, OZModifiers(kLeftButton, 0, 0, 0));
}

// ------------------------------------------------------------------------------------ file browser

void OZProduct::_RescanBrowser()
{
    OZLog::Write(0, L"Rescan Browser", L"OZProduct::_RescanBrowser", __LINE__, OZLog::kAction);
    OZListView* pList = _listBrowser.Get();
    if (!pList)
        return;
    // The item-removed listener frees every old path copy here.
    pList->Clear();

    uint32_t nCount = 0;
    // This filter alone decides which files become rows. A new kind of file needs its extension
    // here and a branch in _FillBrowserList that gives it icon and hint.
    const OZStrW sExtensions =
        L".nxp.nxb.nxr.nxd.nxw" + GetMediaFileExts() + L".bmp.jpg.jpeg.tif.png" + L".nsp.nsb.nsr.nsd.nsw";
    {
        // Laid out once, when every entry is in.
        OZListView::OZLayoutHold hold(pList);
        ScanFolders(OZSettings::GetBrowserDirs(), sExtensions, [&](const OZFileSystem::FOLDERNODE& arg_rEntry) {
            _FillBrowserList(pList, nullptr, arg_rEntry, nCount);
        });
    }

    pList->SortItems(&OZProduct::_ListLess);
    OZLog::Write(0, L"Browser Rescan: " + std::to_wstring(nCount) + L" asset(s) found", L"OZProduct::_RescanBrowser",
                 __LINE__, OZLog::kInformation);
}

// Works like _FillPluginList, with one difference: each node without entries becomes a row,
// whatever its extension, since the scan has already filtered the files.
void OZProduct::_FillBrowserList(OZListView* arg_pList, OZListView::IItem* arg_pParent,
                                 const OZFileSystem::FOLDERNODE& arg_rNode, uint32_t& arg_rnCount)
{
    if (!arg_rNode.vEntries.empty())
    {
        OZListView::IItem* pFolder = NewEntry(arg_pList, arg_pParent, OZFileSystem::GetFileName(arg_rNode.sPath, 0));
        pFolder->SetIcon(L"icon_folder_2", kIconState, kIconMap, kIconAlign);
        for (const OZFileSystem::FOLDERNODE& rEntry : arg_rNode.vEntries)
            _FillBrowserList(arg_pList, pFolder, rEntry, arg_rnCount);
        return;
    }
    const OZStrW& sPath = arg_rNode.sPath;
    OZListView::IItem* pItem = NewEntry(arg_pList, arg_pParent, OZFileSystem::GetFileName(sPath, 1));

    // Static, so the records are built once and shared by all rows; pKind only points at one of
    // them.
    static const KIND kAudio{L"icon_file_audio", L"audio", true};
    static const KIND kVideo{L"icon_file_video", L"video", true};
    static const KIND kImage{L"icon_file", L"image", true};
    static const KIND kDevice{L"icon_file_device", L"device", true};
    static const KIND kWorkspace{L"icon_file_workspace", L"workspace", true};
    static const KIND kRack{L"icon_file_rack", L"Rack", false};
    static const KIND kProject{L"icon_file_project", L"project", true};
    const KIND* pKind = nullptr;
    const OZStrW sExtension = OZFileSystem::GetExtension(sPath, 0);
    // The first match wins: an extension that stood in both the audio and the video list would
    // show as audio.
    if (OZFileSystem::HasExtension(sPath, GetAudioFileExts()))
        pKind = &kAudio;
    else if (OZFileSystem::HasExtension(sPath, GetVideoFileExts()))
        pKind = &kVideo;
    else if (OZFileSystem::HasExtension(sPath, L".bmp.jpg.jpeg.tif.png"))
        pKind = &kImage;
    else if (sExtension == L"nxd" || sExtension == L"nsd")
        pKind = &kDevice;
    else if (sExtension == L"nxw" || sExtension == L"nsw")
        pKind = &kWorkspace;
    else if (sExtension == L"nxr" || sExtension == L"nsr")
        pKind = &kRack;
    else if (sExtension == L"nxp" || sExtension == L"nsp")
        pKind = &kProject;
    // A file that no branch matched still gets its row and its path, only without icon and hint.
    if (pKind)
    {
        pItem->SetIcon(pKind->pszIcon, kIconState, kIconMap, kIconAlign);
        // The text is looked up while the list is filled, so a row keeps the hint of the language
        // in use at that scan until the next one.
        pItem->SetHint(pKind->bLocalised ? OZLoc::Text(pKind->pszHint) : OZStrW(pKind->pszHint));
    }
    // A copy of its own for the row, because sPath refers to a node that ScanFolders frees as soon
    // as the folder is filled in.
    pItem->SetData(reinterpret_cast<uintptr_t>(new OZStrW(sPath)));
    ++arg_rnCount;
}

// Separate from _OnPluginItemRemoved because the data is a bare number: only the list it came from
// tells that it is an OZStrW here and a device state there. Deleting it as the wrong type would be
// undefined behaviour.
void OZProduct::_OnBrowserItemRemoved(OZListView::IItem& arg_rItem)
{
    ForItemTree(arg_rItem, [](OZListView::IItem& arg_rEntry) {
        delete reinterpret_cast<OZStrW*>(static_cast<uintptr_t>(arg_rEntry.GetData()));
        arg_rEntry.SetData(0);
    });
}

// ----------------------------------------------------------------------------------------- drags

void OZProduct::_OnItemLeave(OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers, eList arg_eList)
{
    // A drag begins when the pointer leaves a row with just the left button down. Leaving further
    // rows during the drag must not start another, and a folder row, without data, starts none.
    if (arg_rModifiers.nButtons != kLeftButton || IsDragging() || !arg_rItem.GetData())
        return;
    if (arg_eList == kListBrowser)
    {
        // Copies the path, so a rescan during the drag can delete the row's string. Only the row
        // that was left is dragged here, while the plug-in list drags its whole selection.
        const FS::FILES vsFiles{*reinterpret_cast<const OZStrW*>(static_cast<uintptr_t>(arg_rItem.GetData()))};
        auto* pData = new OZDragDropData<const FS::FILES>(vsFiles);
        DragStart(pData, nullptr);
        // Gives back the reference that came with new, after DragStart has had its chance to take
        // its own. Released before the call, the payload could be gone when the drag wants it.
        pData->Release();
        return;
    }
    if (arg_eList != kListPlugins)
        return;
    OZListView* pList = _listPlugins.Get();
    if (!pList)
        return;
    // The drag carries the selection, not just the row the pointer left.
    const OZVector<OZListView::IItem*> vpItems = pList->GetSelectedItems();
    if (vpItems.empty())
        return;
    OZVector<const IDevice::IState*> vpiStates;
    vpiStates.reserve(vpItems.size());
    for (OZListView::IItem* pItem : vpItems)
    {
        // Selected folders are passed over, so the payload can hold fewer states than the picture
        // has rows.
        if (pItem->GetData())
            vpiStates.push_back(reinterpret_cast<const IDevice::IState*>(static_cast<uintptr_t>(pItem->GetData())));
    }
    // The payload clones the states: a rescan during the drag deletes the entries' own states.
    auto* pData = new OZDragDropData<OZVector<const IDevice::IState*>>(vpiStates);
    auto* pImage = new HeldRows();
    // The rows must be held before DragStart, while the list still has them.
    pImage->Hold(vpItems);
    // The picture takes the first row's size for all rows: three selected rows of height 20 give a
    // height of 60, with folder rows counted in.
    const OZSize& szFirst = *vpItems.front()->GetSize();
    pImage->szSize = OZSize(szFirst.width, szFirst.height * static_cast<int32_t>(vpItems.size()));
    DragStart(pData, pImage);
    pData->Release();
    pImage->Release();
}
