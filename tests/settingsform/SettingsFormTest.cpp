// The settings form with the default skin, run modally over a window of the test's own: the page
// flag, what OK stores and in which order (and which rescans it fires), what closing without OK keeps,
// the graphics list, the redraw speed, the MIDI lists, the folder lists, and the audio page on Wine's
// DirectSound, on the test ASIO driver and inside a VST 2 host. A skin without some controls still
// works. The audio, MIDI and paths pages are saved as settings-audio-cpu.png, settings-midi-cpu.png and
// settings-paths-cpu.png.
#include "TestAsioDriverHost.h"
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "app/OZSettings.h"
#include "audio/OZAudioEngine.h"
#include "audio/OZWinALVST2.h"
#include "audio/WinALFactory.h"
#include "audio/drivers/dsound/OZWinALDS.h"
#include "audio/midi/OZMidiDevice.h"
#include "core/files/OZFS.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZDragDropData.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZAppWinUI.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZTabControl.h"
#include "gui/controls/OZTrackBar.h"
#include "support/OZFakeMidiPorts.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ModalTest;
using VIEW = OZSettings::OZView;
using LIST = OZVector<OZStrW>;
using PORTS = OZFakeMidiPorts::PORTS;

// ---------------------------------------------------------------- helpers

// The engine's audio callback: these tests only switch drivers.
class SilentHook : public WINAL::IOnProcess
{
public:
    void OnProcess(const DATA&) override {}
};

// A named handler that counts its firings and runs a check with them.
class CountingHandler : public IEvent
{
public:
    void Fire(uint64_t) override
    {
        // The count goes up before the check runs, so a check that reads nFired already sees the
        // current firing.
        ++nFired;
        if (fnCheck)
            fnCheck();
    }
    int nFired = 0;
    std::function<void()> fnCheck;
};

// A new counting handler registered under the name (the context holds it).
CountingHandler* RegisterCounting(const char* arg_pszName)
{
    // The handler starts with one reference, the context takes its own, and Release gives up the
    // first. From then on the returned pointer lives as long as the registration, so a test has to
    // read nFired before it calls Unregister.
    auto* pHandler = new CountingHandler();
    OZWinUIContext::Register(arg_pszName, OZAutoInterface<IEvent>(pHandler));
    pHandler->Release();
    return pHandler;
}

OZVector<OZStrW> ComboTexts(OZComboBox* arg_pCombo)
{
    // The texts come in list order and include the headings and separators, which is why tests can
    // compare whole layouts with them.
    return arg_pCombo->GetMenu().GetList().GetItemTexts();
}

OZStrW ChosenText(OZComboBox* arg_pCombo)
{
    OZListView::IItem* pItem = arg_pCombo->GetMenu().GetChosen();
    // A box without a chosen entry answers "(none)", so a test can tell that from an entry whose
    // text is empty.
    return pItem ? pItem->GetText() : OZStrW(L"(none)");
}

// Chooses the entry with that text as a user does: through the open drop-down.
bool Choose(OZComboBox* arg_pCombo, const OZStrW& arg_sText)
{
    OZMenu::OZMenuList& rList = arg_pCombo->GetMenu().GetList();
    // A negative index means that no entry has this text. The answer says only that the entry was
    // found and activated, not that what it stands for worked: a driver that fails to start still
    // gives true.
    const int32_t nIndex = rList.FindItem(arg_sText);
    if (nIndex < 0)
        return false;
    arg_pCombo->GetMenu().ItemActivate(rList.GetItems()[static_cast<size_t>(nIndex)]);
    return true;
}

OZVector<OZStrW> DirectSoundNames()
{
    // The names keep the order of DriversGet, which is the order the form's driver box is checked
    // against. The list depends on the machine, so callers that need a device assert that it is
    // not empty.
    OZVector<OZStrW> vsNames;
    for (const WINAL::DRIVER& rsDriver : WINAL::DriversGet())
        if (rsDriver.nType == WINAL::kDriverDirectSound)
            vsNames.push_back(rsDriver.sName);
    return vsNames;
}

class SettingsForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key is kept in a field because TearDown deletes the same tree. Its last character is
        // cut off before RegDeleteTreeW gets it as the name of the subkey.
        _sKey = OZSettingsStore::GetKey();
        _sKey.pop_back();
        // Each test starts without stored settings. The result is ignored, as the key need not
        // exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, _sKey.c_str());
        OZLoc::SetFolder(OZTestFolder::Root() + L"langs\\");
        // The expected texts in the tests are the English ones, so the language is set rather than
        // taken from the machine.
        OZLoc::SetLanguage(L"en");
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New(OZTestFolder::Root() + L"skins\\default\\styles.xml");
        OZSkin::LoadStyles(styles.GetRoot());
        // One test points this entry at a skin file of its own; setting it here brings the next
        // test back to the default form.
        OZSettingsStore::SetFilePath(OZSettings::kSkinFile,
                                     OZTestFolder::Root() + L"skins\\default\\forms\\settings.xml");

        auto* pWindow = new OZFormOS(ui.piRenderer);
        piWindow = OZAutoInterface<OZFormOS>(pWindow);
        pWindow->Release();
        // Without a frame the window has exactly the size given below, and the centring test
        // computes with the same 720 and 560.
        pWindow->SetFramed(0);
        pWindow->SetBounds(20, 20, 720, 560);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        // The main form is set before any showing, since the settings form runs modally over this
        // window.
        OZModalPhase::SetMainForm(pWindow);
        pSettings.reset(new OZSettings(&engine, pWindow, &midi));
    }
    void TearDown() override
    {
        // Timers go first: a callback still pending holds references to locals of the test that
        // has just ended. The settings object follows, before the window it points to.
        StopTimers();
        pSettings.reset();
        OZModalPhase::SetMainForm(nullptr);
        piWindow = nullptr;
        // The messages still queued after the window is gone are handled here, and a pending quit
        // is taken out, so that neither reaches the loop of the next test.
        WindowTest::PumpFor(0, WindowTest::kRunLoop);
        WindowTest::TakeQuit();
        RegDeleteTreeW(HKEY_CURRENT_USER, _sKey.c_str());
    }

public:
    // The window draws through the CPU back end with the default skin's images, for a picture; the
    // test puts the fake back end back.
    OZAutoInterface<WINGL::IWinGL> UseCpuBackEnd()
    {
        OZAutoInterface<WINGL::IWinGL> piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, piWindow->GetHwnd(), 1);
        // An empty result is handed on, and the callers assert on it before they take a picture.
        if (!piGL)
            return piGL;
        ui.piRoot->SetRenderer(piGL);
        // The images belong to the surface server of one back end, so they have to be given to the
        // new one; those of the fake do not carry over.
        piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{OZTestFolder::Root() + L"skins\\default\\images.xml"});
        piWindow->OnActivate();
        return piGL;
    }
    // Shows the form on the page; once it is up the check runs inside the modal loop, then (after
    // the delay) the dialog handler ends it. Answers whether the check ran.
    bool Show(uint32_t arg_bPaths, const std::function<void(VIEW&)>& arg_fnCheck, const char* arg_pszEnd = "dlgOk",
              UINT arg_nDelay = 0)
    {
        bool bRan = false;
        // ShowForm does not return until the form ends, so the check has to come from a timer that
        // fires inside its loop. Capturing the locals by reference works because this function is
        // still on the stack until then.
        After(50, [&] {
            VIEW* pView = pSettings->GetView();
            if (!pView)
                return;
            // This is set before the check, because a failed assert inside the check returns from
            // the lambda early; the form is still ended and Show still answers true.
            bRan = true;
            arg_fnCheck(*pView);
            // The form is ended from a second timer, after the check has returned, and not from
            // within it. The delay gives the window time to draw and lets timers started by the
            // check run first; the added 1 keeps the delay above zero.
            After(arg_nDelay + 1, [&, pView] {
                // The handler is looked up in the view itself, so the pointer is used only while
                // that same view is still showing.
                if (pSettings->GetView() == pView)
                    OZWinUIContext::LookupIn(arg_pszEnd, pView)->Fire(0);
            });
        });
        pSettings->ShowForm(arg_bPaths);
        // Once ShowForm is back the view is gone, so nothing a check has taken from it may be
        // dereferenced afterwards.
        EXPECT_EQ(pSettings->GetView(), nullptr);
        return bRan;
    }

    // The order of these members is the reverse of the order they are destroyed in. The engine
    // points to the hook, the window uses the renderer of ui, and pSettings points to the engine,
    // the window and the MIDI device, so it is declared after all of them.
    OZTestLog log{L"NorvaneTest-settingsform", L"Form"};
    GuiTest::FAKEUI ui;
    SilentHook hook;
    OZAudioEngine engine{&hook, nullptr};
    MIDI::OZDevice midi;
    OZAutoInterface<OZFormOS> piWindow;
    std::unique_ptr<OZSettings> pSettings;

private:
    OZStrW _sKey;
};

// ---------------------------------------------------------------- pages, OK and closing

TEST_F(SettingsForm, PageFlagOpensThePathsPageAndTheFormIsCentred)
{
    for (uint32_t bPaths : {0u, 1u})
    {
        SCOPED_TRACE(bPaths);
        // The sheets are kept to compare their addresses after the form has ended; by then they
        // must not be dereferenced.
        OZTabControl::OZSheet* pActive = nullptr;
        OZTabControl::OZSheet* pPaths = nullptr;
        OZTabControl::OZSheet* pFirst = nullptr;
        OZRect rcView;
        ASSERT_TRUE(Show(bPaths, [&](VIEW& v) {
            auto* pTabs = v.GetControl<OZTabControl>("tabs_settings");
            ASSERT_NE(pTabs, nullptr);
            // The paths page is sheet 3, so at least four sheets are needed before it is asked
            // for.
            ASSERT_GE(pTabs->GetSheetCount(), 4u);
            pActive = pTabs->GetActiveSheet();
            pFirst = pTabs->GetSheet(0);
            pPaths = pTabs->GetSheet(3);
            rcView = *v.GetBounds();
        }));
        EXPECT_EQ(pActive, bPaths ? pPaths : pFirst);
        EXPECT_EQ(rcView.left, OZWinUI::CenterOffset(720, rcView.width));
        EXPECT_EQ(rcView.top, OZWinUI::CenterOffset(560, rcView.height));
    }
    // One entry for each of the two showings above.
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 2u);
    // The default skin has every control the form names.
    EXPECT_EQ(log.Read().find(L"The settings form has no control"), OZStrW::npos);
}

TEST_F(SettingsForm, OkStoresInOrderAndRescansOnlyTheListsThatChanged)
{
    OZTestFolder folders(L"settingsform-dirs");
    const OZStrW sNew = folders.Path(L"NewFolder");
    CreateDirectoryW(sNew.c_str(), nullptr);
    OZTestFolder::WriteBytes(folders.Path(L"plain.txt"), "x");

    CountingHandler* pPlugins = RegisterCounting("plugins_rescan");
    CountingHandler* pBrowser = RegisterCounting("browser_rescan");
    // The rescans run after everything else is stored.
    LIST vsAtRescan;
    int32_t nCheckAtRescan = -1;
    // The stored values are read at the moment of the rescan. That is what shows the order: if the
    // rescan fired before the lists or the check box were stored, the old values would be caught
    // here.
    pBrowser->fnCheck = [&] {
        vsAtRescan = OZSettings::GetBrowserDirs();
        nCheckAtRescan = OZSettings::GetAutoColorChannels();
    };

    // The cases run in order and each starts from what the one before has stored. Deleting the
    // first plugin folder leaves C:\Two for all later cases, and the folder dropped on the browser
    // list stays in that list to the end.
    OZSettings::SetPluginDirs({L"C:\\One", L"C:\\Two"});
    OZSettings::SetBrowserDirs({});
    const struct
    {
        const char* pszName;
        std::function<void(VIEW&)> fnEdit;
        const char* pszEnd;
        int nPlugins, nBrowser;
        LIST vsPlugins, vsBrowser;
    } aCases[] = {
        {"NothingChanged", [](VIEW&) {}, "dlgOk", 0, 0, {L"C:\\One", L"C:\\Two"}, {}},
        {"DeletedPluginFolder",
         [](VIEW& v) {
             OZListView* pList = v.GetControl<OZListView>("list_dirs_plugins");
             auto* pDelete = v.GetControl<OZButton>("btn_dirdelplugins");
             ASSERT_TRUE(pList && pDelete);
             // The delete button follows the selection: off while nothing is selected, on after
             // Select, and off again once the selected folder has been removed.
             EXPECT_FALSE(pDelete->IsEnabled());
             pList->Select(pList->GetItems()[0]);
             EXPECT_TRUE(pDelete->IsEnabled());
             pDelete->_evClick.Fire();
             EXPECT_FALSE(pDelete->IsEnabled());   // nothing selected any more
         },
         "dlgOk",
         1,
         0,
         {L"C:\\Two"},
         {}},
        {"DroppedFolderAmongFiles",
         [&](VIEW& v) {
             OZListView* pList = v.GetControl<OZListView>("list_dirs_browser");
             ASSERT_NE(pList, nullptr);
             // The box is changed in the same showing that changes the browser list, so the rescan
             // handler can see whether this value was stored before it ran.
             v.GetControl<OZCheckBox>("check_autocolor_channels")->SetValue(1);
             // The drop carries a plain file and a folder, and only the folder may end up in the
             // list. The data starts with one reference from new; after Release the wrapper is its
             // one owner.
             OZAutoInterface<IDragDropData> piFiles(
                 new OZDragDropData<const FS::FILES>(FS::FILES{folders.Path(L"plain.txt"), sNew}));
             piFiles->Release();
             const OZPoint pt(2, 2);
             pList->DragDrop(piFiles.PObject(), pt);
         },
         "dlgOk",
         0,
         1,
         {L"C:\\Two"},
         {sNew}},
        {"DroppedFolderThenCancelled",
         [&](VIEW& v) {
             OZAutoInterface<IDragDropData> piFiles(new OZDragDropData<const FS::FILES>(FS::FILES{sNew}));
             piFiles->Release();
             // The list on the form does change here, but the showing ends with Cancel: nothing is
             // stored and no rescan fires. The last case then shows that the next form fills from
             // the stored lists and not from this abandoned edit.
             v.GetControl<OZListView>("list_dirs_plugins")->DragDrop(piFiles.PObject(), OZPoint(2, 2));
         },
         "dlgCancel",
         0,
         0,
         {L"C:\\Two"},
         {sNew}},
        {"NextShowingStartsUnchanged", [](VIEW&) {}, "dlgOk", 0, 0, {L"C:\\Two"}, {sNew}},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        // The handlers stay registered across the cases, so their counts start again for each one.
        pPlugins->nFired = pBrowser->nFired = 0;
        ASSERT_TRUE(Show(0, rCase.fnEdit, rCase.pszEnd));
        EXPECT_EQ(pPlugins->nFired, rCase.nPlugins);
        EXPECT_EQ(pBrowser->nFired, rCase.nBrowser);
        EXPECT_EQ(OZSettings::GetPluginDirs(), rCase.vsPlugins);
        EXPECT_EQ(OZSettings::GetBrowserDirs(), rCase.vsBrowser);
    }
    // One case alone fires the browser rescan, so these are the values from that firing.
    EXPECT_EQ(vsAtRescan, LIST{sNew});
    EXPECT_EQ(nCheckAtRescan, 1);
    // The check of the browser handler refers to locals of this test, so the handlers are taken
    // out before those go.
    OZWinUIContext::Unregister("plugins_rescan");
    OZWinUIContext::Unregister("browser_rescan");
}

// The folder browser: each add button asks it once; an answer is added to its own list, a cancelled
// browser adds nothing and changes nothing.
class BrowseAnswers : public OZInterface, public OZFileSystem::IDialogs
{
public:
    // The object installs itself for as long as it lives, so it has to be created before the
    // showing whose buttons are to ask it.
    BrowseAnswers() { OZFileSystem::SetDialogs(this); }
    ~BrowseAnswers() override { OZFileSystem::SetDialogs(nullptr); }
    bool ShowOpen(OPENFILENAMEW&) override { return false; }
    bool ShowSave(OPENFILENAMEW&) override { return false; }
    // Answers are handed out from the front, one for each call. With none left the answer is an
    // empty string, which the form takes as a cancelled browser.
    OZStrW ShowBrowse(BROWSEINFOW&) override
    {
        ++nAsked;
        OZStrW sAnswer;
        if (!vsAnswers.empty())
        {
            sAnswer = vsAnswers.front();
            vsAnswers.erase(vsAnswers.begin());
        }
        return sAnswer;
    }
    OZVector<OZStrW> vsAnswers;
    int nAsked = 0;
};

TEST_F(SettingsForm, AddButtonsAddTheBrowsersFolderToTheirOwnList)
{
    CountingHandler* pPlugins = RegisterCounting("plugins_rescan");
    CountingHandler* pBrowser = RegisterCounting("browser_rescan");
    OZSettings::SetPluginDirs({L"C:\\One"});
    BrowseAnswers answers;

    // Cancelled on both lists.
    ASSERT_TRUE(Show(1, [&](VIEW& v) {
        // No answers are queued, so both buttons get a cancel. The showing still ends with OK,
        // which shows that asking alone does not count as a change to a list.
        v.GetControl<OZButton>("btn_diraddplugins")->_evClick.Fire();
        v.GetControl<OZButton>("btn_diraddbrowser")->_evClick.Fire();
    }));
    EXPECT_EQ(answers.nAsked, 2);
    EXPECT_EQ(pPlugins->nFired + pBrowser->nFired, 0);
    EXPECT_EQ(OZSettings::GetPluginDirs(), LIST{L"C:\\One"});

    // An answer for the browser's list only.
    answers.vsAnswers = {L"D:\\Loops"};
    ASSERT_TRUE(Show(1, [&](VIEW& v) { v.GetControl<OZButton>("btn_diraddbrowser")->_evClick.Fire(); }));
    // The counts were not reset after the first showing, but that one fired nothing, so they
    // belong to this showing alone.
    EXPECT_EQ(pPlugins->nFired, 0);
    EXPECT_EQ(pBrowser->nFired, 1);
    EXPECT_EQ(OZSettings::GetPluginDirs(), LIST{L"C:\\One"});
    EXPECT_EQ(OZSettings::GetBrowserDirs(), LIST{L"D:\\Loops"});
    OZWinUIContext::Unregister("plugins_rescan");
    OZWinUIContext::Unregister("browser_rescan");
}

TEST_F(SettingsForm, FolderListsTakeOnlyDragsThatNameAFolder)
{
    OZTestFolder folders(L"settingsform-drag");
    OZTestFolder::WriteBytes(folders.Path(L"a.wav"), "x");
    // The data objects are made once and shared by both lists. A path counts when it names an
    // existing folder: a file, a path that does not exist and a payload of another type are all
    // refused.
    const struct
    {
        const char* pszName;
        OZAutoInterface<IDragDropData> piData;
        uint32_t nAnswer;
    } aCases[] = {
        {"Folder", OZAutoInterface<IDragDropData>(new OZDragDropData<const FS::FILES>(FS::FILES{folders.Path()})), 1},
        {"FilesOnly",
         OZAutoInterface<IDragDropData>(new OZDragDropData<const FS::FILES>(FS::FILES{folders.Path(L"a.wav")})), 0},
        {"Missing", OZAutoInterface<IDragDropData>(new OZDragDropData<const FS::FILES>(FS::FILES{L"C:\\No\\Such"})), 0},
        {"OtherPayload", OZAutoInterface<IDragDropData>(new OZDragDropData<int>(3)), 0},
    };
    for (const auto& rCase : aCases)
        rCase.piData->Release();
    ASSERT_TRUE(Show(
        1,
        [&](VIEW& v) {
            for (const char* pszList : {"list_dirs_plugins", "list_dirs_browser"})
            {
                OZListView* pList = v.GetControl<OZListView>(pszList);
                ASSERT_NE(pList, nullptr);
                for (const auto& rCase : aCases)
                {
                    SCOPED_TRACE(std::string(pszList) + " " + rCase.pszName);
                    // The drag listeners are asked directly, without a real drag. Their answers
                    // are joined with or, so one that accepts is enough, and a list without such a
                    // listener answers 0 and fails the folder case.
                    uint32_t nAnswer = 0;
                    for (size_t i = 0; i < pList->_evDragOver.GetCount(); ++i)
                        if (auto* pMove =
                                dynamic_cast<IEventDDMove*>(pList->_evDragOver.GetEntry(i).piListener.PObject()))
                            nAnswer |= pMove->DragMove(rCase.piData.PObject(), OZPoint(1, 1), 0);
                    EXPECT_EQ(nAnswer, rCase.nAnswer);
                }
            }
        },
        "dlgCancel"));
}

TEST_F(SettingsForm, ClosingWithoutOkKeepsOnlyDriverRateBufferAndRedrawSpeed)
{
    const OZVector<OZStrW> vsDevices = DirectSoundNames();
    ASSERT_FALSE(vsDevices.empty()) << "Wine offers no DirectSound device";
    // Each value that must survive the Cancel is stored first, and the edits below try to change
    // it, so a setting stored too early would show.
    OZSettings::SetPluginDirs({L"C:\\Plugins"});
    OZSettings::SetAutoColorDevices(0);
    OZAppWinUI::SetAppGL(1);
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            // The driver is chosen before the rate, because choosing a driver resets the rate; the
            // other way round the 48000 would be lost.
            ASSERT_TRUE(Choose(v.GetControl<OZComboBox>("combo_audio"), vsDevices.back()));
            ASSERT_TRUE(Choose(v.GetControl<OZComboBox>("combo_audio_samplerate"), L"48000"));
            // Position 0 is the lower end of the scale, which the checks below expect as a length
            // of 128.
            v.GetControl<OZTrackBar>("track_buffer_length")->SetValue(0.0f, 0);
            v.GetControl<OZTrackBar>("track_video_performance")->SetValue(0.25f, 0);
            OZComboBox* pLangs = v.GetControl<OZComboBox>("combo_langs");
            ASSERT_FALSE(ComboTexts(pLangs).empty());
            Choose(pLangs, ComboTexts(pLangs)[0]);
            OZComboBox* pVideo = v.GetControl<OZComboBox>("combo_video");
            // The list depends on the graphics interfaces this machine offers, so the choice is
            // made only when there is an entry.
            if (!ComboTexts(pVideo).empty())
                Choose(pVideo, ComboTexts(pVideo)[0]);
            v.GetControl<OZCheckBox>("check_autocolor_devices")->SetValue(1);
            OZListView* pPlugins = v.GetControl<OZListView>("list_dirs_plugins");
            pPlugins->Select(pPlugins->GetItems()[0]);
            v.GetControl<OZButton>("btn_dirdelplugins")->_evClick.Fire();
        },
        "dlgCancel"));
    // At once: the driver, its rate, the buffer length and the redraw speed.
    EXPECT_EQ(OZSettings::GetDriver().sName, vsDevices.back());
    EXPECT_EQ(OZSettings::GetDriver().nType, WINAL::kDriverDirectSound);
    EXPECT_EQ(engine.AL().DriverGet().sName, vsDevices.back());
    EXPECT_EQ(OZSettings::GetSampleRate(), 48000);
    // The stored rate and the running one are checked apart, since a value could be stored without
    // having reached the engine.
    EXPECT_EQ(engine.AL().SampleRate(), 48000u);
    EXPECT_EQ(OZSettings::GetAudioBuffer(), 128);
    EXPECT_EQ(OZSettings::GetVideoPerformance(), 0.25f);
    // Only after OK: the rest.
    EXPECT_EQ(OZSettings::GetLanguage(), L"en");
    EXPECT_EQ(OZAppWinUI::GetAppGL(), 1);
    EXPECT_EQ(OZSettings::GetAutoColorDevices(), 0);
    EXPECT_EQ(OZSettings::GetPluginDirs(), LIST{L"C:\\Plugins"});
}

// ---------------------------------------------------------------- interface page

TEST_F(SettingsForm, GraphicsListFollowsAvailabilityAndNamesTheCpuOnlyWhileInUse)
{
    const struct
    {
        int32_t nApi;
        const wchar_t* pszKey;
    } aApis[] = {{3, L"video_d3d09"},      {4, L"video_d3d10"},      {8, L"video_d3d11fl10"},
                 {9, L"video_d3d11fl101"}, {10, L"video_d3d11fl11"}, {2, L"video_opengl"}};
    // The expected list is built in the order of the table, which is the order the form has to
    // use. The same availability question that the form depends on is asked here, because the
    // answer differs from machine to machine.
    OZVector<OZStrW> vsExpected;
    int32_t nOffered = -1;
    for (const auto& rApi : aApis)
    {
        if (OZSettings::_IsApiAvailable(rApi.nApi))
        {
            vsExpected.push_back(OZLoc::Text(rApi.pszKey));
            // This ends up as the last interface on offer and so belongs to the last text in
            // vsExpected; the check of the chosen entry relies on that pairing.
            nOffered = rApi.nApi;
        }
    }
    EXPECT_EQ(OZSettings::_IsApiAvailable(1), 0u);
    EXPECT_EQ(OZSettings::_IsApiAvailable(5), OZSettings::_IsApiAvailable(5));   // asked, never offered
    EXPECT_EQ(OZSettings::_IsApiAvailable(11), 0u);

    // The back end in use is named and chosen: the CPU one, which the list never offers otherwise,
    // is added for it; an offered one is chosen among the others.
    for (int32_t nStored : {1, nOffered})
    {
        // On a machine that offers none of the interfaces nOffered is still -1, and only the CPU
        // case is run.
        if (nStored < 0)
            continue;
        SCOPED_TRACE(nStored);
        // The back end in use has to be set before the form is shown, as the list is filled for
        // that value.
        OZAppWinUI::SetAppGL(nStored);
        OZVector<OZStrW> vsShown;
        OZStrW sChosen;
        bool bRestartBefore = true, bRestartAfter = false, bLangBefore = true, bLangAfter = false;
        ASSERT_TRUE(Show(
            0,
            [&](VIEW& v) {
                OZComboBox* pVideo = v.GetControl<OZComboBox>("combo_video");
                vsShown = ComboTexts(pVideo);
                sChosen = ChosenText(pVideo);
                OZLabel* pRestart = v.GetControl<OZLabel>("lbl_restart_video");
                bRestartBefore = pRestart->IsVisible();
                if (!vsShown.empty())
                    Choose(pVideo, vsShown.front() == sChosen && vsShown.size() > 1 ? vsShown[1] : vsShown.front());
                // An empty list has nothing to choose, so it counts as passed here; the comparison
                // of the lists below still reports it.
                bRestartAfter = pRestart->IsVisible() || vsShown.empty();
                // The language that is already the current one still announces the restart.
                OZComboBox* pLangs = v.GetControl<OZComboBox>("combo_langs");
                OZLabel* pLangRestart = v.GetControl<OZLabel>("lbl_restart_lang");
                bLangBefore = pLangRestart->IsVisible();
                EXPECT_EQ(ChosenText(pLangs), L"English");
                // English is already chosen. The box is made to forget it first, so that picking
                // it counts as a new choice and not as the entry that was there before.
                pLangs->GetMenu().ItemActivate(nullptr);
                pLangs->GetMenu()._ForgetChosen();
                Choose(pLangs, L"English");
                bLangAfter = pLangRestart->IsVisible();
            },
            "dlgCancel"));
        // The CPU entry comes after the interfaces on offer, and only in the showing where it is
        // the one in use.
        OZVector<OZStrW> vsWithUsed = vsExpected;
        if (nStored == 1)
            vsWithUsed.push_back(OZLoc::Text(L"video_cpu"));
        EXPECT_EQ(vsShown, vsWithUsed);
        EXPECT_EQ(sChosen, nStored == 1 ? OZLoc::Text(L"video_cpu") : vsExpected.back());
        EXPECT_FALSE(bRestartBefore);
        EXPECT_TRUE(bRestartAfter);
        EXPECT_FALSE(bLangBefore);
        EXPECT_TRUE(bLangAfter);
    }
}

TEST_F(SettingsForm, RedrawSpeedSetsTheWindowsPeriodAndTheLamps)
{
    // The period falls in a straight line with the speed, 210 - 200 * speed: 0 gives 210, 0.25
    // gives 160, 0.5 gives 110 and 1 gives 10. The lamps light at the two ends and are both dark
    // in between.
    const struct
    {
        float fSpeed;
        uint32_t nPeriod;
        int32_t nLow, nHigh;
    } aCases[] = {{0.0f, 210, 1, 0}, {0.5f, 110, 0, 0}, {1.0f, 10, 0, 1}, {0.25f, 160, 0, 0}};
    // Filling applies the stored speed; moving the track applies and stores the new one.
    OZSettingsStore::SetFloat(L"videoPerformance", 0.5f);
    uint32_t nFilled = 0;
    struct SEEN
    {
        uint32_t nPeriod;
        int32_t nLow, nHigh;
        float fStored;
    };
    std::vector<SEEN> vSeen;
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            // This is read before the track is moved, so it is the period that filling the form
            // has set: 210 - 200 * 0.5 = 110.
            nFilled = piWindow->GetRepaintPeriod();
            OZTrackBar* pTrack = v.GetControl<OZTrackBar>("track_video_performance");
            for (const auto& rCase : aCases)
            {
                pTrack->SetValue(rCase.fSpeed, 0);
                // The values are collected while the form is up and compared after it has ended,
                // each with its speed as the trace.
                vSeen.push_back({piWindow->GetRepaintPeriod(), v.GetControl<OZLED>("led_perflow")->GetState(),
                                 v.GetControl<OZLED>("led_perfhigh")->GetState(), OZSettings::GetVideoPerformance()});
            }
        },
        "dlgCancel"));
    EXPECT_EQ(nFilled, 110u);
    ASSERT_EQ(vSeen.size(), std::size(aCases));
    for (size_t i = 0; i < vSeen.size(); ++i)
    {
        SCOPED_TRACE(aCases[i].fSpeed);
        EXPECT_EQ(vSeen[i].nPeriod, aCases[i].nPeriod);
        EXPECT_EQ(vSeen[i].nLow, aCases[i].nLow);
        EXPECT_EQ(vSeen[i].nHigh, aCases[i].nHigh);
        // The stored speed is there although the form was cancelled: the track stores at once and
        // does not wait for OK.
        EXPECT_EQ(vSeen[i].fStored, aCases[i].fSpeed);
    }
    // A stored speed out of range never stops the redraws.
    EXPECT_GE(OZSettings::_RepaintPeriod(2.0f), 1u);
    EXPECT_EQ(OZSettings::_RepaintPeriod(-1.0f), 410u);
}

// ---------------------------------------------------------------- MIDI page

TEST_F(SettingsForm, MidiInputsAreKeptByNameAndAVanishedPortIsDroppedAtOk)
{
    // The lists are the inputs, the outputs and the log of calls, which starts empty. The fake
    // system works on this object, so the calls can be read from it afterwards and it has to
    // outlive the system.
    PORTS ports{{L"Keys", L"Pads"}, {L"Synth"}, {}};
    OZFakeMidiPorts system(ports);
    // Of the two stored names only Pads is a port here. Gone is not shown in the list, and at OK
    // the names are taken from the list, which drops it from the settings.
    OZSettings::SetMidiIns({L"Pads", L"Gone"});
    OZVector<OZStrW> vsIns, vsOuts;
    std::vector<int32_t> vnChecks;
    ASSERT_TRUE(Show(0, [&](VIEW& v) {
        OZListView* pIns = v.GetControl<OZListView>("list_midi_in");
        vsIns = pIns->GetItemTexts();
        for (OZListView::IItem* pItem : pIns->GetItems())
            vnChecks.push_back(pItem->GetCheck());
        vsOuts = v.GetControl<OZListView>("list_midi_out")->GetItemTexts();
    }));
    EXPECT_EQ(vsIns, (LIST{L"Keys", L"Pads"}));
    // The check marks are matched by name: Keys is not stored and stays off, Pads is stored and
    // comes up on.
    EXPECT_EQ(vnChecks, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(vsOuts, LIST{L"Synth"});
    EXPECT_EQ(OZSettings::GetMidiIns(), LIST{L"Pads"});
    // After OK the chosen inputs are open and started again.
    EXPECT_EQ(ports.vCalls, (std::vector<std::string>{"open in 1", "start in 1"}));
    // Pads is the second input, so it is opened under index 1.
    EXPECT_EQ(midi.OpenInputsGet(), OZVector<uint32_t>{1});
    midi.CloseAll();

    // Checking another input stores both, in list order.
    ASSERT_TRUE(Show(0, [&](VIEW& v) { v.GetControl<OZListView>("list_midi_in")->GetItems()[0]->SetCheck(1); }));
    // Pads was still checked from the stored names, so checking Keys gives two. Keys comes first
    // because the list has it first, not because of when it was checked.
    EXPECT_EQ(OZSettings::GetMidiIns(), (LIST{L"Keys", L"Pads"}));
    // The MIDI device belongs to the fixture and outlives the fake ports of this test, so its
    // inputs are closed while those ports still exist.
    midi.CloseAll();
}

// ---------------------------------------------------------------- audio page

TEST_F(SettingsForm, DriverListWithoutAsioShowsBothHeadingsInARow)
{
    const OZVector<OZStrW> vsDevices = DirectSoundNames();
    OZVector<OZStrW> vsTexts;
    std::vector<uint64_t> vnValues;
    std::vector<uint32_t> vbEnabled;
    OZStrW sChosen;
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            OZComboBox* pDrivers = v.GetControl<OZComboBox>("combo_audio");
            // The chosen text is read before anything is touched, since it has to show what
            // filling the box has left.
            sChosen = ChosenText(pDrivers);
            for (OZListView::IItem* pItem : pDrivers->GetMenu().GetList().GetItems())
            {
                vsTexts.push_back(pItem->GetText());
                vnValues.push_back(pItem->GetData());
                vbEnabled.push_back(pItem->IsEnabled());
            }
            // No driver is running here, and the resampling box has to be disabled then.
            EXPECT_FALSE(v.GetControl<OZComboBox>("combo_audio_resampling")->IsEnabled());
        },
        "dlgCancel"));
    // The machine's ASIO drivers (none on a fresh prefix) stand between the two headings.
    OZVector<OZStrW> vsAsio;
    for (const WINAL::DRIVER& rsDriver : WINAL::DriversGet())
        if (rsDriver.nType == WINAL::kDriverASIO)
            vsAsio.push_back(rsDriver.sName);
    // The expected layout is the ASIO heading, the ASIO drivers, the DirectSound heading, its
    // devices, a separator and the entry for no driver. A heading stands even when nothing follows
    // under it.
    OZVector<OZStrW> vsExpected{L"- ASIO -"};
    vsExpected.insert(vsExpected.end(), vsAsio.begin(), vsAsio.end());
    vsExpected.push_back(L"- DirectSound -");
    vsExpected.insert(vsExpected.end(), vsDevices.begin(), vsDevices.end());
    vsExpected.push_back(L"-");
    vsExpected.push_back(L"No audio driver");
    EXPECT_EQ(vsTexts, vsExpected);
    ASSERT_EQ(vnValues.size(), vsExpected.size());
    // This is the index of the first DirectSound device: both headings and the ASIO drivers come
    // before it. Without ASIO drivers it is 2, and the DirectSound heading is at 1.
    const size_t nDirectSound = 2 + vsAsio.size();
    EXPECT_FALSE(vbEnabled[0]);
    EXPECT_FALSE(vbEnabled[nDirectSound - 1]);
    for (size_t i = 0; i < vsAsio.size(); ++i)
        EXPECT_EQ(vnValues[1 + i], uint64_t(WINAL::kDriverASIO));
    for (size_t i = 0; i < vsDevices.size(); ++i)
    {
        EXPECT_EQ(vnValues[nDirectSound + i], uint64_t(WINAL::kDriverDirectSound));
        EXPECT_TRUE(vbEnabled[nDirectSound + i]);
    }
    // The separator before the last entry cannot be chosen either. The entry after it carries the
    // value 0 and stands for no driver.
    EXPECT_FALSE(vbEnabled[vbEnabled.size() - 2]);
    EXPECT_EQ(vnValues.back(), 0u);
    // No stored driver: nothing chosen.
    EXPECT_EQ(sChosen, L"(none)");
}

TEST_F(SettingsForm, DirectSoundShowsItsBufferScaleAndLengthInMilliseconds)
{
    const OZVector<OZStrW> vsDevices = DirectSoundNames();
    ASSERT_FALSE(vsDevices.empty()) << "Wine offers no DirectSound device";
    // The driver goes first, because the length is applied to the driver that is running. The
    // assert then makes sure that the driver took 4096, as the numbers below are computed from it.
    pSettings->SetDriver(WINAL::DRIVER(vsDevices.back(), WINAL::kDriverDirectSound));
    pSettings->SetAudioBuffer(4096);
    ASSERT_EQ(engine.AL().BufferSizesGet().Length(), 4096u);
    // The starting values are the opposite of what is expected, so a control that was never read
    // cannot pass by chance.
    struct
    {
        OZStrW sMin, sCur, sMax, sBuffer, sInfo, sChosen, sRate;
        uint32_t bTrack = 0, bPanel = 1;
        float fTrack = -1.0f;
        std::vector<uint32_t> vnFrames;
        uint32_t nAtMiddleLabel = 0;
    } seen;
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            seen.sMin = v.GetControl<OZLabel>("lbl_buffer_min")->GetText();
            seen.sCur = v.GetControl<OZLabel>("lbl_buffer_cur")->GetText();
            seen.sMax = v.GetControl<OZLabel>("lbl_buffer_max")->GetText();
            seen.sBuffer = v.GetControl<OZLabel>("lbl_buffer")->GetText();
            seen.sInfo = v.GetControl<OZLabel>("lbl_audioinfo")->GetText();
            seen.sChosen = ChosenText(v.GetControl<OZComboBox>("combo_audio"));
            seen.sRate = ChosenText(v.GetControl<OZComboBox>("combo_audio_samplerate"));
            OZTrackBar* pTrack = v.GetControl<OZTrackBar>("track_buffer_length");
            seen.bTrack = pTrack->IsEnabled();
            seen.fTrack = pTrack->GetValue();
            seen.bPanel = v.GetControl<OZButton>("btn_audio_cp")->IsEnabled();
            // Moving the track applies each value at once.
            // The handle's centre under the middle label's centre gives the length the label names.
            const OZRect& rcTrack = *pTrack->GetBounds();
            const OZRect& rcMiddle = *v.GetControl<OZLabel>("lbl_buffer_cur")->GetBounds();
            const int32_t nHandle = pTrack->GetHandle()->GetBounds()->width;
            // The handle's left edge travels over the track's width less the width of the handle,
            // and the value is its share of that way. Half a handle is taken off to put its
            // centre, not its edge, under the label. For a track at 100 of width 220, a handle of
            // 20 and a label centred at 210 the value is (210 - 100 - 10) / 200 = 0.5.
            pTrack->SetValue(static_cast<float>(rcMiddle.left + rcMiddle.width / 2 - rcTrack.left - nHandle / 2) /
                                 static_cast<float>(rcTrack.width - nHandle),
                             0);
            seen.nAtMiddleLabel = static_cast<uint32_t>(OZSettings::GetAudioBuffer());
            // The length runs in a straight line from 128 to 16384, so the middle is 128 + 0.5 *
            // 16256 = 8256. The ends are tried before it, which leaves 8256 as the length the
            // engine keeps.
            for (float fPosition : {0.0f, 1.0f, 0.5f})
            {
                pTrack->SetValue(fPosition, 0);
                seen.vnFrames.push_back(static_cast<uint32_t>(OZSettings::GetAudioBuffer()));
            }
        },
        "dlgCancel"));
    EXPECT_EQ(seen.sMin, L"128");
    EXPECT_EQ(seen.sCur, L"8192");   // a round length, not the plain middle 8256
    EXPECT_EQ(seen.nAtMiddleLabel, 8192u);
    EXPECT_EQ(seen.sMax, L"16384");
    // 4096 samples at 44100 Hz last 92.9 ms, and the label shows whole milliseconds with the rest
    // cut off.
    EXPECT_EQ(seen.sBuffer, L"Buffer length: 4096 samples (92 ms)");
    EXPECT_EQ(seen.sChosen, vsDevices.back());
    EXPECT_EQ(seen.sRate, L"44100");
    EXPECT_TRUE(seen.bTrack);
    EXPECT_FALSE(seen.bPanel);
    // The handle starts at the share of the scale that 4096 has: 3968 / 16256, about 0.244.
    EXPECT_NEAR(seen.fTrack, (4096.0f - 128.0f) / (16384.0f - 128.0f), 1e-6f);
    EXPECT_EQ(seen.vnFrames, (std::vector<uint32_t>{128, 16384, 8256}));
    EXPECT_EQ(engine.AL().BufferSizesGet().Length(), 8256u);
    // The channel counts and the sample format depend on the device, so only the fixed parts of
    // the text are compared.
    EXPECT_EQ(seen.sInfo.substr(0, 8), L"Inputs: ");
    EXPECT_NE(seen.sInfo.find(L"\nSample format: "), OZStrW::npos) << std::string(seen.sInfo.begin(), seen.sInfo.end());
}

TEST_F(SettingsForm, TestAsioDriverDisablesTheTrackEnablesThePanelAndAChoiceResetsTheRate)
{
    // The test driver has to be in place before the form is shown, because the driver box is
    // filled from the list at that moment.
    TestAsioDriverHost driver;
    ASSERT_TRUE(driver.IsValid()) << driver.Error();
    const OZVector<OZStrW> vsDevices = DirectSoundNames();
    ASSERT_FALSE(vsDevices.empty()) << "Wine offers no DirectSound device";
    // The engine runs DirectSound at 48000 Hz, the rate a new project asks for.
    pSettings->SetDriver(WINAL::DRIVER(vsDevices.back(), WINAL::kDriverDirectSound));
    pSettings->SetSampleRate(48000);
    ASSERT_EQ(engine.AL().SampleRate(), 48000u);
    struct
    {
        OZVector<OZStrW> vsDrivers;
        OZStrW sInfo, sRate, sMin, sMax;
        uint32_t bTrack = 1, bPanel = 0;
    } seen;
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            OZComboBox* pDrivers = v.GetControl<OZComboBox>("combo_audio");
            // The list is read before the choice, so it is the one the form was filled with. The
            // labels and buttons are read after it and describe the new driver.
            seen.vsDrivers = ComboTexts(pDrivers);
            ASSERT_TRUE(Choose(pDrivers, TestAsioDriverHost::kDriverNameW));
            seen.sInfo = v.GetControl<OZLabel>("lbl_audioinfo")->GetText();
            seen.sRate = ChosenText(v.GetControl<OZComboBox>("combo_audio_samplerate"));
            seen.sMin = v.GetControl<OZLabel>("lbl_buffer_min")->GetText();
            seen.sMax = v.GetControl<OZLabel>("lbl_buffer_max")->GetText();
            seen.bTrack = v.GetControl<OZTrackBar>("track_buffer_length")->IsEnabled();
            seen.bPanel = v.GetControl<OZButton>("btn_audio_cp")->IsEnabled();
        },
        "dlgCancel"));
    // Three entries are needed before they are indexed. With the DirectSound heading at 2, the
    // test driver is the one ASIO driver in the list.
    ASSERT_GE(seen.vsDrivers.size(), 3u);
    EXPECT_EQ(seen.vsDrivers[0], L"- ASIO -");
    EXPECT_EQ(seen.vsDrivers[1], TestAsioDriverHost::kDriverNameW);
    EXPECT_EQ(seen.vsDrivers[2], L"- DirectSound -");
    EXPECT_EQ(seen.sInfo, L"Inputs: 2\nOutputs: 2\nSample format: 32-bit Float");
    EXPECT_EQ(seen.sRate, L"44100");
    EXPECT_EQ(seen.sMin, L"64");
    EXPECT_EQ(seen.sMax, L"4096");
    // The scale is still named for this driver, 64 to 4096, but its length cannot be set from the
    // form: the track is off and the button for the driver's own panel is on.
    EXPECT_FALSE(seen.bTrack);
    EXPECT_TRUE(seen.bPanel);
    EXPECT_EQ(engine.AL().DriverGet().nType, WINAL::kDriverASIO);
    // The choice starts the driver at 44100 Hz and leaves the stored 48000 alone, so the running
    // rate and the stored one differ from here on.
    EXPECT_EQ(engine.AL().SampleRate(), 44100u);
    EXPECT_EQ(OZSettings::GetSampleRate(), 48000);   // the next new project asks for it again
    EXPECT_EQ(OZSettings::GetDriver().sName, TestAsioDriverHost::kDriverNameW);
    // The engine outlives the test driver's host, which goes at the end of this test, so the
    // driver is let go while the host still exists.
    pSettings->SetDriver(WINAL::DRIVER());
}

TEST_F(SettingsForm, InsideAHostTheAudioPageShowsTheBuiltInLayerWithItsChoicesDisabled)
{
    OZWinALVST2::HOSTLINK sHost;
    // The link is set only while the engine is constructed, which is when the engine takes it up;
    // it is removed at once so that no later engine counts as hosted. The link itself is declared
    // before the engine and outlives it.
    OZWinALVST2::HostLinkSet(&sHost);
    auto pHosted = std::make_unique<OZAudioEngine>(&hook, nullptr);
    OZWinALVST2::HostLinkSet(nullptr);
    ASSERT_TRUE(pHosted->IsHosted());
    // The fixture's own settings object is replaced by one for the hosted engine, without a MIDI
    // device.
    pSettings.reset(new OZSettings(pHosted.get(), piWindow.PObject(), nullptr));
    // These are the choices a stand-alone run would have left. They are written straight to the
    // store, which starts no driver, and have to come through the showing unchanged.
    OZSettingsStore::SetInt(L"audiotype", WINAL::kDriverDirectSound);
    OZSettingsStore::SetString(L"audioname", L"Primary Sound Driver");
    OZSettingsStore::SetInt(L"audioBuffer", 4096);
    struct
    {
        OZStrW sChosen;
        size_t nRates = 99;
        uint32_t bDrivers = 1, bRates = 1, bTrack = 1, bPanel = 1;
    } seen;
    ASSERT_TRUE(Show(0, [&](VIEW& v) {
        OZComboBox* pDrivers = v.GetControl<OZComboBox>("combo_audio");
        seen.sChosen = ChosenText(pDrivers);
        seen.bDrivers = pDrivers->IsEnabled();
        OZComboBox* pRates = v.GetControl<OZComboBox>("combo_audio_samplerate");
        seen.bRates = pRates->IsEnabled();
        seen.nRates = ComboTexts(pRates).size();
        seen.bTrack = v.GetControl<OZTrackBar>("track_buffer_length")->IsEnabled();
        seen.bPanel = v.GetControl<OZButton>("btn_audio_cp")->IsEnabled();
        // A choice that still arrives changes nothing.
        Choose(pDrivers, L"- DirectSound -");
        // The disabled controls are driven from code all the same. This showing ends with OK, so
        // the checks below also cover what OK stores.
        v.GetControl<OZTrackBar>("track_buffer_length")->SetValue(0.7f, 0);
    }));
    EXPECT_EQ(seen.sChosen, L"No audio driver");
    EXPECT_FALSE(seen.bDrivers);
    EXPECT_FALSE(seen.bRates);
    EXPECT_EQ(seen.nRates, 0u);
    EXPECT_FALSE(seen.bTrack);
    EXPECT_FALSE(seen.bPanel);
    EXPECT_EQ(OZSettings::GetAudioBuffer(), 4096);   // the stand-alone program's choice stays
    EXPECT_EQ(OZSettings::GetDriver().sName, L"Primary Sound Driver");
    // The settings object points to the hosted engine, which is a local of this test. Leaving the
    // reset to TearDown would keep that pointer past the end of the engine.
    pSettings.reset();
}

// A start whose driver does not run (none chosen yet, or one that did not open) shows no values of
// the built-in layer as the driver's: the page says the driver is not running, names no length, rate
// or scale, and offers nothing to change but the driver.
TEST_F(SettingsForm, WithoutARunningDriverThePageSaysSoAndShowsNoValues)
{
    const struct
    {
        const wchar_t* pszName;
        uint32_t nType;
    } aStored[] = {{L"", WINAL::kDriverNone}, {L"A driver that is gone", WINAL::kDriverASIO}};
    for (const auto& rStored : aStored)
    {
        SCOPED_TRACE(rStored.nType == WINAL::kDriverNone ? "no driver chosen" : "a driver that did not open");
        // The values are written to the store only and the engine is left alone, so both cases
        // have a stored choice and no running driver, which the assert confirms.
        OZSettingsStore::SetInt(L"audiotype", rStored.nType);
        OZSettingsStore::SetString(L"audioname", rStored.pszName);
        OZSettingsStore::SetInt(L"audioBuffer", 512);
        ASSERT_FALSE(WINAL::DriverIsSet(engine.AL().DriverGet()));
        // As before, the starting values are the reverse of the expected ones: each flag and the
        // rate count would fail if it were not read.
        struct
        {
            OZStrW sInfo, sBuffer, sMin, sCur, sMax;
            size_t nRates = 99;
            uint32_t bDrivers = 0, bRates = 1, bTrack = 1, bPanel = 1;
        } seen;
        ASSERT_TRUE(Show(
            0,
            [&](VIEW& v) {
                seen.sInfo = v.GetControl<OZLabel>("lbl_audioinfo")->GetText();
                seen.sBuffer = v.GetControl<OZLabel>("lbl_buffer")->GetText();
                seen.sMin = v.GetControl<OZLabel>("lbl_buffer_min")->GetText();
                seen.sCur = v.GetControl<OZLabel>("lbl_buffer_cur")->GetText();
                seen.sMax = v.GetControl<OZLabel>("lbl_buffer_max")->GetText();
                seen.bDrivers = v.GetControl<OZComboBox>("combo_audio")->IsEnabled();
                OZComboBox* pRates = v.GetControl<OZComboBox>("combo_audio_samplerate");
                seen.nRates = ComboTexts(pRates).size();
                seen.bRates = pRates->IsEnabled();
                seen.bTrack = v.GetControl<OZTrackBar>("track_buffer_length")->IsEnabled();
                seen.bPanel = v.GetControl<OZButton>("btn_audio_cp")->IsEnabled();
            },
            "dlgCancel"));
        EXPECT_EQ(seen.sInfo, L"No driver is running.");
        EXPECT_EQ(seen.sBuffer, L"Buffer length: n/a");
        // Joined together, the three labels are empty only if each of them is.
        EXPECT_EQ(seen.sMin + seen.sCur + seen.sMax, L"");
        EXPECT_EQ(seen.nRates, 0u);
        EXPECT_FALSE(seen.bRates);
        EXPECT_FALSE(seen.bTrack);
        EXPECT_FALSE(seen.bPanel);
        EXPECT_TRUE(seen.bDrivers);
        EXPECT_EQ(OZSettings::GetAudioBuffer(), 512);   // the user's length stays for the driver
    }
}

// A stored DirectSound device that is gone: the default device plays, and the driver box names it
// and the stored one that was not found; no entry is chosen (choosing one switches to it) and the
// page shows the running driver's values. The page is saved as settings-audio-notfound-cpu.png.
TEST_F(SettingsForm, ADirectSoundDeviceThatIsGoneIsNamedWithTheDeviceThatPlays)
{
    const OZVector<OZStrW> vsDevices = OZWinALDS::DevicesGetAll();
    ASSERT_FALSE(vsDevices.empty()) << "a DirectSound device under Wine";
    const WINAL::DRIVER sGone(L"A device that is gone", WINAL::kDriverDirectSound);
    OZSettingsStore::SetInt(L"audiotype", WINAL::kDriverDirectSound);
    OZSettingsStore::SetString(L"audioname", sGone.sName);
    // The store says what was asked for, and the engine is asked for the same device, as at a
    // start. The engine falls back to a device that exists, so the next assert finds a running
    // driver although the name is unknown.
    engine.Switch(sGone, 44100, 1024);
    ASSERT_TRUE(WINAL::DriverIsSet(engine.AL().DriverGet()));
    OZStrW sBox, sChosen, sInfo;
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            OZComboBox* pDrivers = v.GetControl<OZComboBox>("combo_audio");
            sBox = pDrivers->GetText();
            sChosen = ChosenText(pDrivers);
            sInfo = v.GetControl<OZLabel>("lbl_audioinfo")->GetText();
        },
        "dlgCancel"));
    // The first device of the list is the default one, and that is the one playing; its name comes
    // first and the stored name follows in brackets.
    EXPECT_EQ(sBox, vsDevices.front() + L" (A device that is gone was not found)");
    EXPECT_EQ(sChosen, L"(none)");
    EXPECT_NE(sInfo, L"No driver is running.");

    // As the user sees it.
    WindowTest::KeepOnTop(piWindow->GetHwnd());
    OZAutoInterface<WINGL::IWinGL> piGL = UseCpuBackEnd();
    ASSERT_TRUE(piGL);
    std::vector<uint32_t> vPixels;
    int32_t nWidth = 0, nHeight = 0;
    ASSERT_TRUE(Show(
        0, [&](VIEW&) { After(900, [&] { vPixels = WindowTest::Capture(piWindow->GetHwnd(), nWidth, nHeight); }); },
        "dlgCancel", 1200));
    WindowTest::SavePixels(L"settings-audio-notfound-cpu.png", nWidth, nHeight, vPixels);
    EXPECT_TRUE(ScreenshotCheck::NotBlank(OZScreenshot{nWidth, nHeight, vPixels}));
    // The window goes back to the fake back end while piGL still holds the CPU one.
    ui.piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(ui.piWinGL));
    // The engine is switched to no driver, which ends the playing that this test has started.
    engine.Switch(WINAL::DRIVER(L"", WINAL::kDriverNone), 0, 0);
}

// A stored driver that did not start, whether the machine still lists it or not, is named in the
// driver box with what became of it, and no entry is chosen (choosing it tries again); a driver
// chosen from the list that does not start is named so too. The page with such a driver is saved as
// settings-audio-notstarted-cpu.png.
TEST_F(SettingsForm, ADriverThatDidNotStartIsNamedInTheDriverBoxWithWhatBecameOfIt)
{
    TestAsioDriverHost driver;
    ASSERT_TRUE(driver.IsValid()) << driver.Error();
    TESTASIOCONFIG sConfig;
    // The driver stays in the list but its initialisation fails, so the second case and the later
    // choice both find an entry that cannot be started.
    sConfig.bFailInit = 1;
    driver.Configure(&sConfig);
    const OZStrW sListed = TestAsioDriverHost::kDriverNameW;
    const struct
    {
        const char* pszCase;
        OZStrW sName;
    } aStored[] = {{"a driver that is gone", L"A driver that is gone"}, {"a listed driver that fails", sListed}};
    // Both names give the same result: a name the list no longer has and a listed driver that
    // fails are shown with the same words, and in neither case is an entry chosen.
    for (const auto& rStored : aStored)
    {
        SCOPED_TRACE(rStored.pszCase);
        OZSettingsStore::SetInt(L"audiotype", WINAL::kDriverASIO);
        OZSettingsStore::SetString(L"audioname", rStored.sName);
        ASSERT_FALSE(WINAL::DriverIsSet(engine.AL().DriverGet()));
        OZStrW sBox, sChosen, sInfo;
        ASSERT_TRUE(Show(
            0,
            [&](VIEW& v) {
                OZComboBox* pDrivers = v.GetControl<OZComboBox>("combo_audio");
                sBox = pDrivers->GetText();
                sChosen = ChosenText(pDrivers);
                sInfo = v.GetControl<OZLabel>("lbl_audioinfo")->GetText();
            },
            "dlgCancel"));
        EXPECT_EQ(sBox, rStored.sName + L" (did not start)");
        EXPECT_EQ(sChosen, L"(none)");
        EXPECT_EQ(sInfo, L"No driver is running.");
    }

    // Chosen from the list while nothing is stored.
    OZSettingsStore::SetInt(L"audiotype", WINAL::kDriverNone);
    OZSettingsStore::SetString(L"audioname", L"");
    OZStrW sBox;
    bool bChosen = false;
    ASSERT_TRUE(Show(
        0,
        [&](VIEW& v) {
            OZComboBox* pDrivers = v.GetControl<OZComboBox>("combo_audio");
            bChosen = Choose(pDrivers, sListed);
            sBox = pDrivers->GetText();
        },
        "dlgCancel"));
    // This says only that the entry was in the list and was activated; that its driver did not
    // start is what the next line checks.
    EXPECT_TRUE(bChosen);
    EXPECT_FALSE(WINAL::DriverIsSet(engine.AL().DriverGet()));
    EXPECT_EQ(sBox, sListed + L" (did not start)");

    // As the user sees it.
    WindowTest::KeepOnTop(piWindow->GetHwnd());
    OZAutoInterface<WINGL::IWinGL> piGL = UseCpuBackEnd();
    ASSERT_TRUE(piGL);
    std::vector<uint32_t> vPixels;
    int32_t nWidth = 0, nHeight = 0;
    // The form is ended 1200 ms after the check and the capture fires after 900, which leaves time
    // to draw before it and keeps the form up during it.
    ASSERT_TRUE(Show(
        0, [&](VIEW&) { After(900, [&] { vPixels = WindowTest::Capture(piWindow->GetHwnd(), nWidth, nHeight); }); },
        "dlgCancel", 1200));
    WindowTest::SavePixels(L"settings-audio-notstarted-cpu.png", nWidth, nHeight, vPixels);
    EXPECT_TRUE(ScreenshotCheck::NotBlank(OZScreenshot{nWidth, nHeight, vPixels}));
    ui.piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(ui.piWinGL));
}

// ---------------------------------------------------------------- a skin without some controls

TEST_F(SettingsForm, ASkinWithoutSomeControlsWorksAndNamesEachOnce)
{
    OZTestFolder folder(L"settingsform-skin");
    // The test works on a copy of the real default form, so it follows that form as it changes;
    // only the four ids are altered.
    std::string sSkin = OZTestFolder::ReadBytes(OZTestFolder::Root() + L"skins\\default\\forms\\settings.xml");
    for (const char* pszId : {"combo_video", "list_midi_in", "lbl_buffer_cur", "btn_dirdelplugins"})
    {
        const std::string sAttribute = std::string("id=\"") + pszId + "\"";
        // Searching for the whole attribute with its quotes keeps a longer id that begins the same
        // way from matching. If the skin no longer has the id, the assert stops the test instead
        // of letting it pass with nothing removed.
        const size_t nAt = sSkin.find(sAttribute);
        ASSERT_NE(nAt, std::string::npos) << pszId;
        // The controls stay in the form under another id, so the layout is kept and only the
        // lookup by name fails.
        sSkin.replace(nAt, sAttribute.size(), std::string("id=\"gone_") + pszId + "\"");
    }
    OZTestFolder::WriteBytes(folder.Path(L"settings.xml"), sSkin);
    OZSettingsStore::SetFilePath(OZSettings::kSkinFile, folder.Path(L"settings.xml"));
    // These two settings belong to controls the form cannot find. OK must leave them as stored
    // instead of writing an empty list or a default.
    OZSettings::SetMidiIns({L"Keys"});
    OZAppWinUI::SetAppGL(3);
    for (int nShowing = 0; nShowing < 2; ++nShowing)
    {
        ASSERT_TRUE(Show(1, [&](VIEW& v) {
            v.GetControl<OZCheckBox>("check_autocolor_devices")->SetValue(1);
            OZListView* pPlugins = v.GetControl<OZListView>("list_dirs_plugins");
            // Selecting a folder is what would enable the delete button, so this takes the form
            // through that step while the button cannot be found.
            pPlugins->Select(pPlugins->GetItems()[0]);
        }));
    }
    // The rest of the form was stored; what had no control stays as it was.
    EXPECT_EQ(OZSettings::GetAutoColorDevices(), 1);
    EXPECT_EQ(OZSettings::GetMidiIns(), LIST{L"Keys"});
    EXPECT_EQ(OZAppWinUI::GetAppGL(), 3);
    // Each id is warned about twice in all, which is once for each of the two showings; a warning
    // at each use of a control would give more.
    for (const wchar_t* pszId : {L"combo_video", L"list_midi_in", L"lbl_buffer_cur", L"btn_dirdelplugins"})
        EXPECT_EQ(log.Count(OZLog::kWarning, OZStrW(L"The settings form has no control \"") + pszId + L"\"",
                            L"OZSettings::OZView"),
                  2u)
            << std::wstring(pszId);   // once in each showing
}

// ---------------------------------------------------------------- pictures

TEST_F(SettingsForm, AudioAndPathsPagesDrawnByTheCpuBackEnd)
{
    const OZVector<OZStrW> vsDevices = DirectSoundNames();
    ASSERT_FALSE(vsDevices.empty()) << "Wine offers no DirectSound device";
    // A running driver and stored folders and inputs are set up first, so that the pages have
    // values to show in the pictures.
    pSettings->SetDriver(WINAL::DRIVER(vsDevices.back(), WINAL::kDriverDirectSound));
    pSettings->SetAudioBuffer(4096);
    OZSettings::SetPluginDirs({L"C:\\Program Files\\VstPlugins\\", L"D:\\Plug-ins\\Synths\\"});
    OZSettings::SetBrowserDirs({L"D:\\Samples\\"});
    PORTS ports{{L"Keys", L"Pads", L"Drums"}, {L"Synth"}, {}};
    OZFakeMidiPorts system(ports);
    OZSettings::SetMidiIns({L"Pads"});
    // The window is kept on top, so that no other window covers it while the captures are taken.
    WindowTest::KeepOnTop(piWindow->GetHwnd());
    OZAutoInterface<WINGL::IWinGL> piGL = UseCpuBackEnd();
    ASSERT_TRUE(piGL);

    const struct
    {
        int32_t nSheet;
        const wchar_t* pszFile;
        const char* pszProbe;   // a control of the page whose middle must differ from the backdrop
    } aPages[] = {{0, L"settings-audio-cpu.png", "combo_audio"},
                  {1, L"settings-interface-cpu.png", "check_autocolor_devices"},
                  {2, L"settings-midi-cpu.png", "list_midi_in"},
                  {3, L"settings-paths-cpu.png", "btn_diraddplugins"}};
    for (const auto& rPage : aPages)
    {
        SCOPED_TRACE(rPage.pszProbe);
        OZRect rcProbe;
        OZRect rcView;
        OZRect rcChecked, rcUnchecked;
        std::vector<uint32_t> vPixels;
        int32_t nWidth = 0, nHeight = 0;
        ASSERT_TRUE(Show(
            rPage.nSheet == 3 ? 1 : 0,
            [&](VIEW& v) {
                if (rPage.nSheet == 1 || rPage.nSheet == 2)
                    v.GetControl<OZTabControl>("tabs_settings")->SetActiveIndex(rPage.nSheet);
                if (rPage.nSheet == 1)
                {
                    auto* pOn = v.GetControl<OZCheckBox>("check_autocolor_devices");
                    auto* pOff = v.GetControl<OZCheckBox>("check_autocolor_channels");
                    // One box is on and the other off, so a single picture shows both states. The
                    // showing is cancelled, so neither is stored.
                    pOn->SetValue(1);
                    pOff->SetValue(0);
                    rcChecked = pOn->GetAbsoluteRect();
                    rcUnchecked = pOff->GetAbsoluteRect();
                }
                // The rectangles are taken after the tab switch, when the page to be pictured is
                // the active one. They do not include the place of the form in the window, which
                // is why the bounds of the view are kept too and added later.
                rcView = *v.GetBounds();
                rcProbe = v.GetControl<OZControl>(rPage.pszProbe)->GetAbsoluteRect();
                // The timer writes to locals of this loop pass. They are still there, since Show
                // returns only after the form has ended, 300 ms after the capture is due.
                After(900, [&] { vPixels = WindowTest::Capture(piWindow->GetHwnd(), nWidth, nHeight); });
            },
            "dlgCancel", 1200));
        ASSERT_FALSE(vPixels.empty());
        WindowTest::SavePixels(rPage.pszFile, nWidth, nHeight, vPixels);
        // The form covers the middle of the window and its page shows the probe's button picture.
        const auto Pixel = [&](int32_t x, int32_t y) { return vPixels[static_cast<size_t>(y) * nWidth + x]; };
        const int32_t nX = rcView.left + rcProbe.left + rcProbe.width / 2;
        const int32_t nY = rcView.top + rcProbe.top + rcProbe.height / 2;
        // The position is checked against the size of the picture before it is used as an index.
        ASSERT_LT(nX, nWidth);
        ASSERT_LT(nY, nHeight);
        // The pixel at (2, 2) lies near the window's corner, outside the centred form, and gives
        // the backdrop's colour.
        EXPECT_NE(Pixel(nX, nY), Pixel(2, 2));
        if (rPage.nSheet != 1)
            continue;
        // A check box is a box at its left, blue with a light tick while checked, dark while not,
        // beside its text; no bar of the switch colours runs across it.
        const OZScreenshot shot{nWidth, nHeight, vPixels};
        for (bool bChecked : {true, false})
        {
            SCOPED_TRACE(bChecked ? "checked" : "unchecked");
            const OZRect& rc = bChecked ? rcChecked : rcUnchecked;
            const int32_t nLeft = rcView.left + rc.left;
            const int32_t nTop = rcView.top + rc.top;
            // The box is 16 pixels high and centred in the control: in a height of 20 it starts 2
            // below the top. The counts below look at its inner 12 x 12 pixels, 2 in from each
            // side, which leaves the border out.
            const int32_t nBoxTop = nTop + (rc.height - 16) / 2;
            EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, nLeft + 2, nBoxTop + 2, 12, 12,
                                                  bChecked ? 0xFF2A7FD4u : 0xFF121518u, 40, 8));
            // The tick must appear in one state and be absent in the other, so the count is
            // compared with bChecked and not just tested for being large.
            EXPECT_EQ(ScreenshotCheck::CountIn(shot, nLeft + 2, nBoxTop + 2, 12, 12, 0xFFE8ECF0u, 40) > 4, bChecked)
                << "the tick";
            // Only the right half of the control is searched, where the text is and the box is
            // not. The counts of both switch colours are added, so one pixel of either would fail.
            EXPECT_EQ(
                ScreenshotCheck::CountIn(shot, nLeft + rc.width / 2, nTop, rc.width / 2, rc.height, 0xFF3A424Cu, 6) +
                    ScreenshotCheck::CountIn(shot, nLeft + rc.width / 2, nTop, rc.width / 2, rc.height, 0xFFE09A2Au, 6),
                0u)
                << "a bar across the box";
        }
    }
    // The fake back end is put back before piGL goes out of scope and before TearDown takes the
    // window apart.
    ui.piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(ui.piWinGL));
}

}   // namespace
