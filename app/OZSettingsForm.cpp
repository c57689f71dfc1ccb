// The settings form: building the view from the skin, filling it from the stored values, the
// language, graphics, redraw speed, folder and MIDI lists, and storing what it shows after OK. The
// audio page is in OZSettingsFormAudio.cpp.
#include "app/OZSettings.h"

#include "app/OZVideoProbe.h"

#include "WinGL/IWinGL.h"
#include "audio/midi/OZMidiDevice.h"
#include "core/files/OZFS.h"
#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZDragDropData.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZSystem.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZAppWinUI.h"
#include "gui/OZFormOS.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZTabControl.h"
#include "gui/controls/OZTrackBar.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The graphics back ends the form offers, in list order. The CPU back end and Direct3D 11 below
// feature level 10.0 are never offered (the one in use is named all the same).
const struct
{
    const wchar_t* pszKey;
    int32_t nApi;
} kVideoApis[] = {
    {L"video_d3d09", WINGL::eAPI_D3D09},         {L"video_d3d10", WINGL::eAPI_D3D10},
    {L"video_d3d11fl10", WINGL::eAPI_D3D11FL10}, {L"video_d3d11fl101", WINGL::eAPI_D3D11FL101},
    {L"video_d3d11fl11", WINGL::eAPI_D3D11FL11}, {L"video_opengl", WINGL::eAPI_OGL},
};

// The sheet of the tab control that holds the folder lists.
const int32_t kPathsSheet = 3;

// A combo box entry with its value.
OZListView::IItem* AddEntry(OZComboBox* arg_pCombo, const OZStrW& arg_sText, uint64_t arg_nValue)
{
    OZListView::IItem* pItem = dynamic_cast<OZListView::IItem*>(arg_pCombo->GetMenu().ItemAdd(arg_sText));
    if (pItem)
        pItem->SetData(arg_nValue);
    return pItem;
}

// The entry the combo box shows as chosen, or null.
OZListView::IItem* Chosen(OZComboBox* arg_pCombo)
{
    // Takes null so that the result of Find can be passed straight in: a box the skin lacks counts
    // as nothing chosen, and _Apply then leaves the stored value alone.
    return arg_pCombo ? arg_pCombo->GetMenu().GetChosen() : nullptr;
}

// Whether the path names an existing folder; a trailing backslash is allowed.
bool IsFolder(OZStrW arg_sPath)
{
    // Trailing separators are cut before the lookup, but not from a text of three characters or
    // fewer, so that a drive root keeps its backslash: "D:\Vst\" becomes "D:\Vst", while "D:\"
    // stays.
    while (arg_sPath.size() > 3 && (arg_sPath.back() == L'\\' || arg_sPath.back() == L'/'))
        arg_sPath.pop_back();
    OZFindFile find(arg_sPath);
    return find.IsValid() && find.IsFolder();
}

// The events passed in are members of the settings object, so the list's pointer to one is good
// only while that object lives.
template <class T> void Listen(OZEventList& arg_rList, T& arg_rEvent, uint64_t arg_nUserValue)
{
    arg_rList.Add(OZAutoInterface<IEvent>(&arg_rEvent), arg_nUserValue);
}

}   // namespace

// ------------------------------------------------------------------ events

void OZSettings::OZOnDirAdd::Fire(uint64_t arg_nUserValue)
{
    _pSettings->_AddFolder(nullptr, arg_nUserValue);
}

uint32_t OZSettings::OZOnDirsDrag::DragMove(IDragDropData* arg_pData, const OZPoint&, uint64_t)
{
    // The cast fails for a payload of another template type. _OnDirsDrop uses the same cast, so
    // what is accepted here can also be dropped.
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_pData);
    return pFiles && OZSettings::_HasFolder(pFiles->GetData()) ? 1 : 0;
}

void OZSettings::OZOnDirsSelected::Fire(OZListView::IItem* arg_pItem, uint64_t arg_nUserValue)
{
    // The user value is the address of the delete button as an OZControl pointer, packed by the
    // OZView constructor. It is 0 when the skin has no such button.
    if (auto* pButton = reinterpret_cast<OZControl*>(static_cast<uintptr_t>(arg_nUserValue)))
        pButton->SetEnabled(arg_pItem ? 1 : 0);
}

void OZSettings::OZOnLangSwitch::Fire(uint64_t)
{
    // Selecting the current language while the list is filled is no choice by the user, so it must
    // not announce a restart.
    if (_pSettings->_bFilling || !_pSettings->_pView)
        return;
    if (OZLabel* pLabel = _pSettings->_pView->Find(_pSettings->_pView->lblRestartLang, "lbl_restart_lang"))
        pLabel->SetVisible(1);
}

// ------------------------------------------------------------------ the view

OZSettings::OZView::OZView(OZSettings* arg_pSettings) : OZFormGL(nullptr, "", 0)
{
    OZXmlDocument doc = OZXmlDocument::New();
    const OZStrW sPath = OZSettingsStore::GetFilePath(kSkinFile);
    // A failed load is logged and construction goes on; the lookups below test for null, so an
    // incomplete form is still set up as far as it goes.
    if (!doc.Load(sPath))
        OZLog::Write(0, L"doc.Load(sPath) -> Can't read the settings form \"" + sPath + L"\"",
                     L"OZSettings::OZView::OZView", __LINE__, OZLog::kError);
    // This creates the controls and must come before the first Find; the view passes itself so
    // that their names land in its own registry.
    ReadSkin(doc.GetRoot(), this);
    // Hidden until it runs: showing it then gives it the focus.
    Show(0, 0);

    OZListView* pPlugins = Find(listDirsPlugins, "list_dirs_plugins");
    OZListView* pBrowser = Find(listDirsBrowser, "list_dirs_browser");
    OZButton* pDelPlugins = Find<OZButton>("btn_dirdelplugins");
    OZButton* pDelBrowser = Find<OZButton>("btn_dirdelbrowser");
    const struct
    {
        OZListView* pList;
        OZButton* pDelete;
        uint64_t bPlugins;
    } aFolderLists[] = {{pPlugins, pDelPlugins, 1}, {pBrowser, pDelBrowser, 0}};
    for (const auto& rList : aFolderLists)
    {
        if (!rList.pList)
            continue;
        Listen(rList.pList->_evDragOver, arg_pSettings->_evDirsDrag, rList.bPlugins);
        rList.pList->_evDrop.Add(
            OZMethodValue1UD<OZSettings, IDragDropData*, uint64_t>::Create(arg_pSettings, &OZSettings::_OnDirsDrop),
            rList.bPlugins);
        // The cast to OZControl has to come before the cast to a number: OZOnDirsSelected turns
        // the number straight back into an OZControl pointer, and a pointer of another type might
        // hold a different address.
        Listen(rList.pList->_evSelChange, arg_pSettings->_evDirsSelected,
               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<OZControl*>(rList.pDelete))));
    }
    if (OZComboBox* pRates = Find(comboAudioSampleRate, "combo_audio_samplerate"))
        pRates->AddListener(OZAutoInterface<IEvent>(&arg_pSettings->_evSampleRate));
    if (OZComboBox* pDrivers = Find(comboAudio, "combo_audio"))
        pDrivers->AddListener(OZAutoInterface<IEvent>(&arg_pSettings->_evDriverSwitch));
    const struct
    {
        const char* pszName;
        uint64_t bPlugins;
    } aAddButtons[] = {{"btn_diraddplugins", 1}, {"btn_diraddbrowser", 0}};
    for (const auto& rButton : aAddButtons)
    {
        if (OZButton* pButton = Find<OZButton>(rButton.pszName))
            Listen(pButton->_evClick, arg_pSettings->_evDirAdd, rButton.bPlugins);
    }
    if (pDelPlugins)
        pDelPlugins->_evClick.Add(OZMethod<OZSettings, uint64_t>::Create(arg_pSettings, &OZSettings::_OnDirDelete), 1);
    if (pDelBrowser)
        pDelBrowser->_evClick.Add(OZMethod<OZSettings, uint64_t>::Create(arg_pSettings, &OZSettings::_OnDirDelete), 0);
    if (OZButton* pPanel = Find<OZButton>("btn_audio_cp"))
        pPanel->AddClickListener(OZMethod<OZSettings>::Create(arg_pSettings, &OZSettings::_OnControlPanel));
    if (OZTrackBar* pTrack = Find<OZTrackBar>("track_buffer_length"))
        pTrack->Listen(OZMethodValue1<OZSettings, float>::Create(arg_pSettings, &OZSettings::_OnBufferTrack), 0, 0);

    // The selection event reports changes, so the buttons need their starting state here: nothing
    // is selected yet, so there is nothing to delete.
    if (pDelPlugins)
        pDelPlugins->SetEnabled(0);
    if (pDelBrowser)
        pDelBrowser->SetEnabled(0);
    if (OZComboBox* pResampling = Find(comboAudioResampling, "combo_audio_resampling"))
        pResampling->SetEnabled(0);
}

OZSettings::OZView::~OZView() = default;

void OZSettings::OZView::_Missing(const char* arg_pszName)
{
    // The insert reports false for a name already in the set, so repeated lookups of an absent
    // control add no further log lines.
    if (!_setMissing.insert(arg_pszName).second)
        return;
    const std::string sName(arg_pszName);
    OZLog::Write(0, L"The settings form has no control \"" + OZStrW(sName.begin(), sName.end()) + L"\"",
                 L"OZSettings::OZView", __LINE__, OZLog::kWarning);
}

// ------------------------------------------------------------------ showing

void OZSettings::ShowForm(uint32_t arg_bPathsPage)
{
    OZLog::Write(0, L"Show Settings", L"OZSettings::ShowForm", __LINE__, OZLog::kAction);
    // The modal phase opened here is closed by End on the last line. The backdrop may be null; it
    // serves to centre the form and to run its modal loop.
    OZForm* pBackdrop = OZModalPhase::Begin();

    OZView* pView = new (std::nothrow) OZView(this);
    if (!pView)
        OZSystem::OutOfMemory();
    // Set before the filling starts, because the _Fill methods and the event handlers reach the
    // view through this member.
    _pView = pView;
    // Cleared for this showing: a change left over from one that was cancelled would otherwise
    // cause a rescan at the next OK.
    _bPluginDirsChanged = 0;
    _bBrowserDirsChanged = 0;

    // The language items store addresses of elements of this vector, so it must be complete before
    // _FillLanguages and must not grow or shrink until the view is gone.
    _vLanguages = OZLoc::EnumLanguages();
    _FillLanguages();
    _FillForm();
    if (arg_bPathsPage)
    {
        if (auto* pTabs = pView->Find<OZTabControl>("tabs_settings"))
            pTabs->SetActiveIndex(kPathsSheet);
    }

    if (pBackdrop)
    {
        const OZRect& rcBackdrop = *pBackdrop->GetBounds();
        const OZRect& rcView = *pView->GetBounds();
        pView->MoveTo(OZWinUI::CenterOffset(rcBackdrop.width, rcView.width),
                      OZWinUI::CenterOffset(rcBackdrop.height, rcView.height));
    }
    if (pView->ShowModal(pBackdrop) == static_cast<int32_t>(OZForm::kResultOk))
    {
        _Apply();
        if (_pMidi)
        {
            // Runs after _Apply, so GetMidiIns reads the ports just stored. Closing everything
            // first also shuts the inputs the user has unchecked.
            _pMidi->CloseAll();
            for (const OZStrW& sPort : GetMidiIns())
                _pMidi->Open(sPort);
        }
    }

    // The layer's list holds the view since the loop began: the view leaves it and dies here.
    if (OZForm* pParent = pView->GetParentForm())
        pParent->ChildRemove(pView);
    // Cleared before the view is released, so that a handler running during its destruction sees
    // null and returns. The timer is stopped as well: no later tick should refill a list that is
    // gone.
    _pView = nullptr;
    _timerVideoProbed.Stop();
    pView->Release();
    // Emptied after the release, since the language items point into it until then.
    _vLanguages.clear();
    OZModalPhase::End();
}

// ------------------------------------------------------------------ filling

void OZSettings::_FillForm()
{
    _FillVideo();
    _FillDrivers();
    _FillFolders();
    _FillMidiIns();
    _FillMidiOuts();
    const struct
    {
        OZControlRef<OZCheckBox>& rRef;
        const char* pszName;
        int32_t nValue;
    } aChecks[] = {
        {_pView->checkAutoCheckForUpdates, "check_autocheckforupdates", GetAutoCheckForUpdates()},
        {_pView->checkAutoColorDevices, "check_autocolor_devices", GetAutoColorDevices()},
        {_pView->checkAutoColorChannels, "check_autocolor_channels", GetAutoColorChannels()},
    };
    for (const auto& rCheck : aChecks)
    {
        if (OZCheckBox* pCheck = _pView->Find(rCheck.rRef, rCheck.pszName))
            pCheck->SetValue(rCheck.nValue);
    }
    _UpdateAudioControls();
}

void OZSettings::_FillLanguages()
{
    OZComboBox* pCombo = _pView->Find(_pView->comboLangs, "combo_langs");
    if (!pCombo)
        return;
    pCombo->Clear();
    const OZStrW sCurrent = GetLanguage();
    OZListView::IItem* pCurrent = nullptr;
    for (LANGUAGE& rLanguage : _vLanguages)
    {
        // The item's value is the address of the pair, which _Apply casts back for SetLanguage;
        // hence the loop takes references to the vector's own elements, not copies.
        OZListView::IItem* pItem =
            AddEntry(pCombo, rLanguage.second, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&rLanguage)));
        // The first match wins. If the stored language is not among those found, nothing is
        // selected, and unless the user picks one _Apply leaves the stored name alone.
        if (!pCurrent && rLanguage.first == sCurrent)
            pCurrent = pItem;
    }
    _bFilling = 1;
    if (pCurrent)
        pCurrent->Select(1);
    _bFilling = 0;
    pCombo->AddListener(OZAutoInterface<IEvent>(&_evLangSwitch));
}

void OZSettings::_FillVideo()
{
    // Asked once and kept; a first start asks on a thread of its own, and the list fills once the
    // answer is there.
    OZVideoProbe::Start();
    _FillVideoList();
    if (!OZVideoProbe::IsDone())
        _timerVideoProbed.Start(0);
    if (OZComboBox* pCombo = _pView->Find(_pView->comboVideo, "combo_video"))
    {
        if (!OZMethod<OZSettings>::Find(pCombo->GetMenu()._evChosen, this, &OZSettings::_OnVideoSwitch))
            pCombo->AddListener(OZMethod<OZSettings>::Create(this, &OZSettings::_OnVideoSwitch));
    }

    // The stored speed takes the same path as a move of the track bar: it sets the lamps, the
    // handle and the redraw period, and is written back unchanged.
    _OnVideoPerformance(GetVideoPerformance());
    if (OZTrackBar* pTrack = _pView->Find<OZTrackBar>("track_video_performance"))
        pTrack->Listen(OZMethodValue1<OZSettings, float>::Create(this, &OZSettings::_OnVideoPerformance), 0, 0);
}

void OZSettings::_FillVideoList()
{
    OZComboBox* pCombo = _pView ? _pView->Find(_pView->comboVideo, "combo_video") : nullptr;
    if (!pCombo)
        return;
    pCombo->Clear();
    const int32_t nStored = OZAppWinUI::GetAppGL();
    const bool bKnown = OZVideoProbe::IsDone();
    bool bStoredListed = false;
    // The CPU back end has no row in kVideoApis, so its key is set here. For any other stored id
    // outside the table the key stays null, and no entry is added for it.
    const wchar_t* pszStoredKey = nStored == WINGL::eAPI_CPU ? L"video_cpu" : nullptr;
    for (const auto& rApi : kVideoApis)
    {
        // Until the answer is known, the list shows the stored choice alone.
        const bool bListed = bKnown ? OZVideoProbe::IsAvailable(rApi.nApi) != 0 : rApi.nApi == nStored;
        if (bListed)
            AddEntry(pCombo, OZLoc::Text(rApi.pszKey), static_cast<uint64_t>(rApi.nApi));
        // With Direct3D 9 stored but not available, its row adds no entry, bStoredListed stays
        // false and pszStoredKey becomes "video_d3d09", so the entry is added after the loop.
        bStoredListed = bStoredListed || (rApi.nApi == nStored && bListed);
        pszStoredKey = rApi.nApi == nStored ? rApi.pszKey : pszStoredKey;
    }
    // The back end in use is named even where the list would not offer it (the CPU one, or one no
    // longer found), so that the box never shows blank.
    if (!bStoredListed && pszStoredKey)
        AddEntry(pCombo, OZLoc::Text(pszStoredKey), static_cast<uint64_t>(nStored));
    // On the refill from the timer, _OnVideoSwitch is already listening; the flag keeps this
    // selection from showing the restart label.
    _bFilling = 1;
    // A negative id would become a huge unsigned value in the cast, so none is looked up.
    if (nStored >= 0)
        pCombo->SelectById(static_cast<uint64_t>(nStored));
    _bFilling = 0;
}

void OZSettings::OZOnVideoProbed::OnTimer(uint32_t, uint64_t)
{
    if (!OZVideoProbe::IsDone())
        return;
    // Once the answer is in, the timer has done its work; a further tick would rebuild the list
    // and throw away a choice made since.
    _pSettings->_timerVideoProbed.Stop();
    _pSettings->_FillVideoList();
}

uint32_t OZSettings::_IsApiAvailable(int32_t arg_nApi)
{
    OZVideoProbe::Start();
    OZVideoProbe::Stop();
    return OZVideoProbe::IsAvailable(arg_nApi);
}

void OZSettings::_OnVideoSwitch()
{
    // Nothing is stored here: _Apply stores the chosen back end after OK. The label does not
    // depend on whether the choice differs from the back end in use.
    if (_bFilling || !_pView)
        return;
    if (OZLabel* pLabel = _pView->Find(_pView->lblRestartVideo, "lbl_restart_video"))
        pLabel->SetVisible(1);
}

uint32_t OZSettings::_RepaintPeriod(float arg_fPerformance)
{
    // A speed of 0 gives 210 ms, 0.5 gives 110 ms and 1 gives 10 ms. A speed of 2 would give -190,
    // which the test below turns into 1.
    const float fPeriod = (1.0f - arg_fPerformance) * 200.0f + 10.0f;
    // A stored speed beyond the fastest (or no number) must not stop the redraws altogether.
    if (!(fPeriod >= 1.0f))
        return 1;
    // The cap comes before the cast because converting a float too large for the target type is
    // undefined: a speed of -1000 gives 200210 and is cut to 60000.
    return static_cast<uint32_t>(std::min(fPeriod, 60000.0f));
}

void OZSettings::_OnVideoPerformance(float arg_fPerformance)
{
    if (_pView)
    {
        if (OZLED* pLow = _pView->Find<OZLED>("led_perflow"))
            pLow->SetState(arg_fPerformance == 0.0f ? 1 : 0);
        if (OZLED* pHigh = _pView->Find<OZLED>("led_perfhigh"))
            pHigh->SetState(arg_fPerformance == 1.0f ? 1 : 0);
        if (OZTrackBar* pTrack = _pView->Find<OZTrackBar>("track_video_performance"))
        {
            // Only the handle is limited to the track's range; the redraw period and the stored
            // value use the speed as given.
            pTrack->SetValue(std::clamp(arg_fPerformance, pTrack->GetMinimum(), pTrack->GetMaximum()), 1);
            pTrack->PlaceHandle();
        }
    }
    if (_pMainWindow && _pMainWindow->GetHwnd())
        _pMainWindow->SetRepaintPeriod(_RepaintPeriod(arg_fPerformance));
    // Stored while the form is still open, so leaving it without OK does not bring the old speed
    // back.
    _SetVideoPerformance(arg_fPerformance);
}

// ------------------------------------------------------------------ folders

void OZSettings::_FillFolders()
{
    const struct
    {
        OZControlRef<OZListView>& rRef;
        const char* pszName;
        OZVector<OZStrW> vsDirs;
    } aLists[] = {
        {_pView->listDirsPlugins, "list_dirs_plugins", GetPluginDirs()},
        {_pView->listDirsBrowser, "list_dirs_browser", GetBrowserDirs()},
    };
    for (const auto& rList : aLists)
    {
        if (OZListView* pList = _pView->Find(rList.rRef, rList.pszName))
        {
            pList->Clear();
            for (const OZStrW& sDir : rList.vsDirs)
                pList->AddItem(sDir);
        }
    }
}

uint32_t OZSettings::_HasFolder(const OZVector<OZStrW>& arg_rvsPaths)
{
    for (const OZStrW& sPath : arg_rvsPaths)
    {
        if (IsFolder(sPath))
            return 1;
    }
    return 0;
}

void OZSettings::_AddFolder(const OZVector<OZStrW>* arg_pvsPaths, uint64_t arg_bPlugins)
{
    if (!_pView)
        return;
    OZListView* pList = arg_bPlugins ? _pView->Find(_pView->listDirsPlugins, "list_dirs_plugins")
                                     : _pView->Find(_pView->listDirsBrowser, "list_dirs_browser");
    if (!pList)
        return;
    // Counts what is really added, since the changed flag is meant for a list that has gained
    // something.
    uint32_t nAdded = 0;
    if (!arg_pvsPaths)
    {
        const OZStrW sFolder = OZFileSystem::BrowseForFolder(OZLoc::Text(L"settings_choose_folder"));
        if (!sFolder.empty())
        {
            pList->AddItem(sFolder);
            ++nAdded;
        }
    }
    else
    {
        for (const OZStrW& sPath : *arg_pvsPaths)
        {
            // A mixed drop is filtered here: from a folder "D:\Vst" and a file "D:\Vst.txt" the
            // folder alone is added.
            if (IsFolder(sPath))
            {
                pList->AddItem(sPath);
                ++nAdded;
            }
        }
    }
    // A cancelled browser or a drop without folders leaves the list as it was.
    if (nAdded == 0)
        return;
    // The flag changes nothing at once: _Apply reads it after OK and fires the matching rescan,
    // and the next ShowForm clears it.
    if (arg_bPlugins)
        _bPluginDirsChanged = 1;
    else
        _bBrowserDirsChanged = 1;
}

void OZSettings::_OnDirsDrop(IDragDropData* arg_pData, uint64_t arg_bPlugins)
{
    if (const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_pData))
    {
        const OZVector<OZStrW> vsPaths = pFiles->GetData();
        _AddFolder(&vsPaths, arg_bPlugins);
    }
}

void OZSettings::_OnDirDelete(uint64_t arg_bPlugins)
{
    if (!_pView)
        return;
    OZListView* pList = arg_bPlugins ? _pView->Find(_pView->listDirsPlugins, "list_dirs_plugins")
                                     : _pView->Find(_pView->listDirsBrowser, "list_dirs_browser");
    OZListView::IItem* pSelected = pList ? pList->GetCurrent() : nullptr;
    if (!pSelected)
        return;
    const OZVector<OZListView::IItem*> vpItems = pList->GetItems();
    for (size_t i = 0; i < vpItems.size(); ++i)
    {
        if (vpItems[i] != pSelected)
            continue;
        // The selection goes before the item does, so that the list is not left with a removed
        // item as its current one.
        pList->Select(nullptr);   // the delete button follows: nothing is selected any more
        pList->RemoveItem(i);
        // The copied vector still counts the removed item, so its positions no longer fit the list
        // and the loop must end.
        break;
    }
    if (arg_bPlugins)
        _bPluginDirsChanged = 1;
    else
        _bBrowserDirsChanged = 1;
}

// ------------------------------------------------------------------ MIDI

void OZSettings::_FillMidiIns()
{
    OZListView* pList = _pView->Find(_pView->listMidiIn, "list_midi_in");
    if (!pList)
        return;
    pList->Clear();
    const OZVector<OZStrW> vsChosen = GetMidiIns();
    for (const OZStrW& sName : MIDI::GetMidiNames(1))
    {
        OZListView::IItem* pItem = pList->AddItem(sName);
        // Ports are matched by exact name. A stored port that the system does not report now gets
        // no row, and since _Apply stores the checked rows alone, OK leaves it out of the stored
        // list.
        if (pItem && std::find(vsChosen.begin(), vsChosen.end(), sName) != vsChosen.end())
            pItem->SetCheck(1);
    }
}

void OZSettings::_FillMidiOuts()
{
    OZListView* pList = _pView->Find(_pView->listMidiOut, "list_midi_out");
    if (!pList)
        return;
    pList->Clear();
    pList->AddItems(MIDI::GetMidiNames(0));
}

// ------------------------------------------------------------------ applying

void OZSettings::_Apply()
{
    if (OZListView::IItem* pVideo = Chosen(_pView->Find(_pView->comboVideo, "combo_video")))
        OZAppWinUI::SetAppGL(static_cast<int32_t>(pVideo->GetData()));
    // The address points into _vLanguages, which ShowForm clears only after this call.
    if (OZListView::IItem* pLanguage = Chosen(_pView->Find(_pView->comboLangs, "combo_langs")))
        SetLanguage(reinterpret_cast<const LANGUAGE*>(static_cast<uintptr_t>(pLanguage->GetData())));

    // A list the skin lacks stores nothing: its folders stay as they were.
    if (OZListView* pPlugins = _pView->Find(_pView->listDirsPlugins, "list_dirs_plugins"))
        SetPluginDirs(pPlugins->GetItemTexts());
    if (OZListView* pBrowser = _pView->Find(_pView->listDirsBrowser, "list_dirs_browser"))
        SetBrowserDirs(pBrowser->GetItemTexts());
    if (OZListView* pMidiIn = _pView->Find(_pView->listMidiIn, "list_midi_in"))
    {
        // With no port checked, an empty list is stored, and ShowForm then closes the ports and
        // opens none.
        OZVector<OZStrW> vsChecked;
        for (OZListView::IItem* pItem : pMidiIn->GetItems())
        {
            if (pItem->GetCheck())
                vsChecked.push_back(pItem->GetText());
        }
        SetMidiIns(vsChecked);
    }

    if (OZCheckBox* pCheck = _pView->Find(_pView->checkAutoCheckForUpdates, "check_autocheckforupdates"))
        SetAutoCheckForUpdates(pCheck->GetValue());
    if (OZCheckBox* pCheck = _pView->Find(_pView->checkAutoColorDevices, "check_autocolor_devices"))
        SetAutoColorDevices(pCheck->GetValue());
    if (OZCheckBox* pCheck = _pView->Find(_pView->checkAutoColorChannels, "check_autocolor_channels"))
        SetAutoColorChannels(pCheck->GetValue());

    // Fired after the folder lists are stored, so that a handler reading them gets the new ones.
    // The flags record edits, not differences: a folder added and deleted again still causes a
    // rescan.
    const struct
    {
        uint32_t bChanged;
        const char* pszHandler;
    } aRescans[] = {{_bPluginDirsChanged, "plugins_rescan"}, {_bBrowserDirsChanged, "browser_rescan"}};
    for (const auto& rRescan : aRescans)
    {
        if (!rRescan.bChanged)
            continue;
        // A name without a registered handler gives null, and that rescan is skipped.
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::Lookup(rRescan.pszHandler))
            piHandler->Fire(0);
    }
}
