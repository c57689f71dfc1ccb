// The application window: the back-end choice kept in the settings, the 56-byte placement record,
// "app_exit", and the main window built from skins/default on the CPU and Direct3D 11 back ends
// (opened, drawn, screenshot saved, placement kept, closed; its main menu opened and "app_exit"
// chosen from it; a combo box's drop-down). Also a lint of the default skin: every picture and
// language key it names exists, and the program's accelerator table.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "WinGL/WinGLFirstChoice.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZAppWinUI.h"
#include "gui/OZFrame.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZMainMenu.h"
#include "support/OZTestLog.h"
#include "support/OZTestProbes.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace {

using namespace WindowTest;
using ScreenshotCheck::NearRgb;

// The constructor and the destructor of AppWindow look up the data folder by this same name, so
// the Redirect.txt that one writes is the one the other deletes.
const wchar_t* const kCompany = L"NorvaneTest-window";

// The window under test, with its virtual hooks turned into counters and a switch. A test reads
// nGraphics after _InitGraphics and nDesigns after _LoadSkin, and expects exactly one call of
// each.
class OZTestApp : public OZAppWinUI
{
public:
    using OZAppWinUI::OZAppWinUI;
    // Zero refuses the closing: "app_exit" then leaves the window standing. The default of 1 lets
    // the other tests close without a question.
    uint32_t CanClose() override { return bMayClose; }
    void _OnAppDesign() override { ++nDesigns; }
    void _OnAppGraphics() override { ++nGraphics; }
    uint32_t bMayClose = 1;
    uint32_t nDesigns = 0;
    uint32_t nGraphics = 0;
};

// Gives each test a program that starts as if for the first time. The settings key is deleted on
// both sides of a test, and the program, the renderer and the UI root are taken down in a fixed
// order. Tests run on the desktop's real message queue, so they must pump messages before they
// look at anything a message brings about.
class AppWindow : public ::testing::Test
{
protected:
    AppWindow() : log(kCompany, L"App")
    {
        // A run that was cut short leaves its settings behind. A stored back end or placement
        // would make this start a later one and change what the tests see.
        RegDeleteTreeW(HKEY_CURRENT_USER, OZSettingsStore::GetKey().c_str());
        // The base folder is the checkout, through the per-user data folder's redirection.
        const OZStrW sData = OZFileSystem::GetUserDataFolder(kCompany, L"App");
        OZTestFolder::WriteRedirect(sData, OZTestFolder::Base());
        piRoot = UiTest::NewRoot();
        piRenderer = UiTest::NewRenderer(piRoot);
    }
    ~AppWindow() override
    {
        // The program goes first, while its root and renderer still stand. The quit request that
        // closing may have left in the thread's queue is taken next, so that it cannot end the
        // message loop of the following test.
        piApp = nullptr;
        TakeQuit();
        // Members are destroyed in reverse order, piRenderer before piRoot, so the root is parted
        // from its renderer while both still exist.
        piRoot->SetRenderer(nullptr);
        DeleteFileW((OZFileSystem::GetUserDataFolder(kCompany, L"App") + L"Redirect.txt").c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, OZSettingsStore::GetKey().c_str());
        OZSkin::Clear();
    }

    // The new program is constructed before piApp lets go of the one it held, so for a moment both
    // exist. A test that needs the first one gone beforehand sets piApp to null itself.
    OZTestApp& NewApp()
    {
        OZTestApp* pApp = new OZTestApp(piRenderer, L"518046");
        piApp = OZAutoInterface<OZTestApp>(pApp);
        // piApp has taken a reference of its own, so the one that came with new is given up. From
        // here piApp alone keeps the program, and setting it to null ends it.
        pApp->Release();
        return *pApp;
    }
    // A new program in English at (40, 40), 640 x 400, on the CPU back end with the default skin
    // loaded; null when its graphics did not start.
    OZTestApp* NewSkinnedApp()
    {
        // The language is set before the skin is loaded because the tests compare menu texts with
        // the English words, such as "File" and "Exit".
        OZLoc::SetFolder(OZTestFolder::Root() + L"langs\\");
        OZLoc::SetLanguage(L"en");
        OZTestApp& rApp = NewApp();
        rApp._RestorePlacement(0, OZRect(40, 40, 640, 400));
        if (rApp._InitGraphics(WINGL::eAPI_CPU) != 1u)
            return nullptr;
        rApp._LoadSkin();
        return &rApp;
    }
    OZAppWinUI::PLACEMENT Stored()
    {
        // Read anew from the settings on each call, so a test sees what is stored at that moment.
        // The record starts zeroed, and a failed read marks the test as failed but still returns
        // zeros; an ASSERT cannot be used in a function that returns a value.
        OZAppWinUI::PLACEMENT placement = {};
        EXPECT_TRUE(OZSettingsStore::GetBinary(L"appMainForm", &placement, sizeof(placement)));
        return placement;
    }

    OZTestLog log;
    OZAutoInterface<IWinUI> piRoot;
    OZAutoInterface<IRenderer> piRenderer;
    OZAutoInterface<OZTestApp> piApp;
};

// A first start stores the first back end of its list whose device is hardware, and the CPU back end
// where every device is a software rasterizer (Wine's on a machine without a GPU, which costs more
// than a core to draw the window) or none can be used; later starts keep what is stored.
TEST_F(AppWindow, FirstStartStoresTheFirstBackEndOnHardwareOrElseTheCpuOneAndLaterStartsKeepIt)
{
    using KIND = OZTestProbes::KIND;
    // A back end must be in both lists to be chosen. In the third case Direct3D 11 is available
    // but not on hardware, so it is passed over for OpenGL. In the last case two are on hardware
    // but none is available, so the CPU one is stored.
    const struct
    {
        const char* pszCase;
        std::initializer_list<WINGL::eAPI> aeHardware;
        std::initializer_list<WINGL::eAPI> aeAvailable;
        int32_t nStored;
    } aCases[] = {
        {"every device software", {}, {WINGL::eAPI_D3D11FL11, WINGL::eAPI_D3D10, WINGL::eAPI_OGL}, WINGL::eAPI_CPU},
        {"Direct3D 11 on hardware",
         {WINGL::eAPI_D3D11FL11, WINGL::eAPI_OGL},
         {WINGL::eAPI_D3D11FL11},
         WINGL::eAPI_D3D11FL11},
        {"OpenGL alone on hardware", {WINGL::eAPI_OGL}, {WINGL::eAPI_D3D11FL11, WINGL::eAPI_OGL}, WINGL::eAPI_OGL},
        {"no device at all", {WINGL::eAPI_D3D11FL11, WINGL::eAPI_OGL}, {}, WINGL::eAPI_CPU},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        OZTestProbes probes;
        // Each candidate is given its answers in advance, a 0 where the case does not list it, so
        // the result does not hang on the graphics card of the machine running the test.
        for (const WINGL::eAPI eId : WINGL::g_aeFirstChoice)
        {
            const auto Has = [eId](std::initializer_list<WINGL::eAPI> arg_ae) {
                return std::find(arg_ae.begin(), arg_ae.end(), eId) != arg_ae.end();
            };
            // eAPI_D3D09 gets no Hardware answer, only the Available one below, which is 0 in all
            // four cases because none lists it.
            if (eId != WINGL::eAPI_D3D09)
                probes.Answer(KIND::Hardware, {eId}, Has(rCase.aeHardware) ? 1 : 0);
            probes.Answer(KIND::Available, {eId}, Has(rCase.aeAvailable) ? 1 : 0);
        }
        // With -1 stored the next program makes a choice of its own. Without this line the second
        // case would find the back end stored by the first and keep it.
        OZAppWinUI::SetAppGL(-1);
        NewApp();
        EXPECT_EQ(OZAppWinUI::GetAppGL(), rCase.nStored);
    }
    // A stored number survives the start, 0 included, so zero must not be taken for "nothing
    // stored yet".
    for (int32_t nStored : {0, 1, 10})
    {
        OZAppWinUI::SetAppGL(nStored);
        NewApp();
        EXPECT_EQ(OZAppWinUI::GetAppGL(), nStored);
    }
}

TEST_F(AppWindow, SkinPathsLieBelowTheBaseFolder)
{
    // The fixture has just emptied the settings, so the paths read below come from this program's
    // start and not from an earlier run.
    NewApp();
    const OZStrW sBase = OZApplication::GetBaseFolder();
    EXPECT_EQ(sBase, OZTestFolder::Base());
    EXPECT_EQ(OZSettingsStore::GetValue(L"SkinStyles"), sBase + L"skins\\default\\styles.xml");
    EXPECT_EQ(OZSettingsStore::GetValue(L"SkinMainForm"), sBase + L"skins\\default\\forms\\main.xml");
    EXPECT_EQ(OZSettingsStore::GetValue(L"SkinImages"), sBase + L"skins\\default\\images.xml");
    EXPECT_EQ(OZLoc::Text(L"app_title"), L"Norvane");
}

TEST_F(AppWindow, PlacementRecordIs56BytesAndFollowsMovesButNotMinimising)
{
    OZTestApp& rApp = NewApp();
    rApp._RestorePlacement(0, OZRect(40, 50, 500, 300));
    DWORD nSize = 0;
    const OZStrW sKey = OZSettingsStore::GetKey();
    // Without a data buffer RegGetValueW reports only the size of the value, which is all that is
    // wanted here.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, sKey.substr(0, sKey.size() - 1).c_str(), L"appMainForm", RRF_RT_ANY,
                           nullptr, nullptr, &nSize),
              ERROR_SUCCESS);
    EXPECT_EQ(nSize, 56u);
    // No message has been pumped yet, so _RestorePlacement must have written the record itself.
    OZAppWinUI::PLACEMENT placement = Stored();
    EXPECT_EQ(placement.anNormal[0], 40);
    EXPECT_EQ(placement.anNormal[1], 50);
    // The record holds left, top, right, bottom, width and height, with right and bottom counting
    // the last pixel inside: 40 + 500 - 1 = 539 and 50 + 300 - 1 = 349.
    EXPECT_EQ(placement.anNormal[2], 539);
    EXPECT_EQ(placement.anNormal[3], 349);
    EXPECT_EQ(placement.anNormal[4], 500);
    EXPECT_EQ(placement.anNormal[5], 300);
    EXPECT_EQ(placement.nState, 0u);
    ASSERT_NE(rApp.GetHwnd(), nullptr);
    EXPECT_FALSE(rApp.IsFramed());

    // Moved through the Windows call and not through the form, as a drag by the user would be, so
    // the form learns of it only from its messages.
    MoveWindow(rApp.GetHwnd(), 60, 70, 520, 320, FALSE);
    PumpFor(0, kRunLoop);
    EXPECT_EQ(Stored().anNormal[0], 60);
    EXPECT_EQ(Stored().anNormal[4], 520);

    // Windows moves a minimised window far off the screen. Were that stored, the next start would
    // open out of sight, so both state and position must stay as they were.
    rApp.Minimize();
    PumpFor(0, kRunLoop);
    EXPECT_EQ(Stored().nState, 0u);
    EXPECT_EQ(Stored().anNormal[0], 60);
}

TEST_F(AppWindow, MaximisedStateIsStoredWithTheNormalBoundsAndReopensMaximised)
{
    OZTestApp& rApp = NewApp();
    rApp._RestorePlacement(0, OZRect(40, 50, 500, 300));
    rApp.Maximize();
    PumpFor(0, kRunLoop);
    ASSERT_EQ(rApp.GetState(), OZForm::kMaximized);
    EXPECT_EQ(Stored().nState, 2u);
    // Maximising must leave the normal bounds alone, since they are what Restore goes back to
    // after the next start. The size of the maximised window is kept apart in anMaximized.
    EXPECT_EQ(Stored().anNormal[0], 40);
    EXPECT_EQ(Stored().anNormal[4], 500);
    EXPECT_GT(Stored().anMaximized[4], 500);

    // The first program must be gone before the second is made, and its quit request taken, or the
    // pumping below could meet it.
    piApp = nullptr;
    TakeQuit();
    OZTestApp& rAgain = NewApp();
    // These arguments are only the fallback for a start with nothing stored. The record wins, so
    // the checks expect left 40 and width 500, not 0 and 100, and the maximised state despite the
    // 0.
    rAgain._RestorePlacement(0, OZRect(0, 0, 100, 100));
    PumpFor(0, kRunLoop);
    EXPECT_EQ(rAgain.GetState(), OZForm::kMaximized);
    EXPECT_EQ(rAgain.GetNormalBounds().left, 40);
    EXPECT_EQ(rAgain.GetNormalBounds().width, 500);
    rAgain.Restore();
    PumpFor(0, kRunLoop);
    EXPECT_EQ(rAgain.GetBounds()->width, 500);
}

TEST_F(AppWindow, AppExitAsksCanClose)
{
    OZTestApp& rApp = NewApp();
    rApp._RestorePlacement(0, OZRect(40, 50, 300, 200));
    const HWND hwnd = rApp.GetHwnd();
    const OZAutoInterface<IEvent> piExit = OZWinUIContext::Lookup("app_exit");
    ASSERT_TRUE(piExit.IsValid());
    rApp.bMayClose = 0;
    // Fire acts at once, so the window can be checked on the next line without pumping.
    piExit->Fire(0);
    EXPECT_TRUE(IsWindow(hwnd));
    rApp.bMayClose = 1;
    piExit->Fire(0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(TakeQuit());
    // piExit still holds the handler here, so the lookup below comes back empty only if the name
    // itself was withdrawn with the window.
    piApp = nullptr;
    EXPECT_FALSE(OZWinUIContext::Lookup("app_exit").IsValid()) << "a dead window leaves no handler behind";
}

// The colours of skins/generate_default_skin.py.
const uint32_t kFrame = 0xFF262A30;
const uint32_t kCaptionDef = 0xFF323840;
const uint32_t kCaptionAct = 0xFF2C4A6E;

// How far a pixel copied from the screen may stray from the colour painted, in each of red, green, blue.
constexpr int kTolerance = 2;

struct BACKENDCASE
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* pszName;
    int32_t nApi;
    const wchar_t* pszDescription;   // of the back end the window draws with
    const wchar_t* pszScreenshot;
};

// AppWindow already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SkinnedMainWindow : public AppWindow, public ::testing::WithParamInterface<BACKENDCASE>
{
};

TEST_P(SkinnedMainWindow, OpensDrawsItsCaptionAndFrameAndClosesThroughAppExit)
{
    OZTestApp& rApp = NewApp();
    rApp._RestorePlacement(0, OZRect(40, 40, 640, 400));
    ASSERT_EQ(rApp._InitGraphics(GetParam().nApi), 1u);
    EXPECT_EQ(rApp.nGraphics, 1u);
    ASSERT_TRUE(piRoot->GetRenderer()->IsValid());
    EXPECT_EQ((*piRoot->GetRenderer())->GetDescription(), GetParam().pszDescription);
    rApp._LoadSkin();
    EXPECT_EQ(rApp.nDesigns, 1u);
    EXPECT_EQ(rApp.GetBorder(), 4);
    EXPECT_EQ(rApp.GetFrame().GetCaption()->GetTitle()->GetText(), L"Norvane");
    // The pixels are copied from the screen, so a window lying over this one would be captured in
    // its place.
    KeepOnTop(rApp.GetHwnd());
    ASSERT_TRUE(PumpUntil([&] { return !rApp.NeedsRedraw(); }, 5000, kRunLoop));
    // NeedsRedraw tells only that the form has finished drawing. The extra pumping gives the
    // picture time to reach the screen.
    PumpFor(100, kRunLoop);

    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = Capture(rApp.GetHwnd(), nWidth, nHeight);
    SaveScreenshot(rApp.GetHwnd(), GetParam().pszScreenshot);
    // These must stop the test on failure, because Pixel computes its index from the width and
    // does not check it: (320, 250) is 250 * 640 + 320 = 160320 of 256000 pixels.
    ASSERT_EQ(nWidth, 640);
    ASSERT_EQ(nHeight, 400);
    const auto Pixel = [&](int32_t x, int32_t y) { return vPixels[static_cast<size_t>(y) * nWidth + x]; };
    EXPECT_TRUE(NearRgb(Pixel(320, 250), kFrame, kTolerance)) << std::hex << Pixel(320, 250);
    // In the caption, right of the title and left of the buttons.
    const uint32_t nCaption = Pixel(640 - 4 - 130, 4 + 13);
    // The point is (506, 17). Either colour passes, because whether the window is the active one
    // depends on the desktop the test runs on.
    EXPECT_TRUE(NearRgb(nCaption, kCaptionDef, kTolerance) || NearRgb(nCaption, kCaptionAct, kTolerance))
        << std::hex << nCaption;

    // A panel's effect, as the mixer registers its own: made by this window's back end.
    OZSkin::RegisterFx("test_fx", (*piRoot->GetRenderer())->CreateEffect(WINGL::eFX_Phong, L"fxPhongBump.cgfx"));

    const HWND hwnd = rApp.GetHwnd();
    OZWinUIContext::Lookup("app_exit")->Fire(0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(TakeQuit());
    // Closing must not overwrite the record with the bounds of a window being torn down.
    EXPECT_EQ(Stored().anNormal[0], 40);
    EXPECT_EQ(Stored().anNormal[4], 640);
    // The window gone, nothing keeps its back end: the registry held it until the module unloaded.
    piApp = nullptr;
    EXPECT_FALSE(OZSkin::FindFx("test_fx")) << "an effect outlived the window whose back end made it";
}

const BACKENDCASE kBackEnds[] = {
    {"Cpu", WINGL::eAPI_CPU, L"CPU", L"window-main-cpu.png"},
    {"D3D11", WINGL::eAPI_D3D11FL11, L"Direct3D 11, SM5.0", L"window-main-d3d11.png"},
};

INSTANTIATE_TEST_SUITE_P(BackEnds, SkinnedMainWindow, ::testing::ValuesIn(kBackEnds),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

TEST_F(AppWindow, MainMenuOfTheDefaultSkinOpensSwitchesAndRunsAppExit)
{
    OZTestApp* pApp = NewSkinnedApp();
    ASSERT_NE(pApp, nullptr);
    OZTestApp& rApp = *pApp;
    const HWND hwnd = rApp.GetHwnd();
    OZMainMenu* pBar = rApp.GetFrame().GetMainMenu();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->GetItemCount(), 4u);
    EXPECT_EQ(pBar->GetItem(0)->GetText(), L"File");
    // The layout is settled once the first drawing is done, and the rectangles used for the clicks
    // are read after that.
    ASSERT_TRUE(PumpUntil([&] { return !rApp.NeedsRedraw(); }, 5000, kRunLoop));

    // A click on "File" opens its menu below the bar; moving onto "Edit" switches to Edit's.
    auto* pFile = dynamic_cast<OZMenu*>(pBar->GetItem(0)->GetMenu());
    auto* pEdit = dynamic_cast<OZMenu*>(pBar->GetItem(1)->GetMenu());
    ASSERT_TRUE(pFile && pEdit);
    ClickAt(hwnd, Centre(pBar->GetItem(0)->GetAbsoluteRect()));
    ASSERT_TRUE(PumpUntil([&] { return pFile->IsVisible() != 0; }, 5000, kRunLoop));
    EXPECT_EQ(pFile->GetBounds()->top, pBar->GetAbsoluteRect().bottom + 1);
    const OZPoint ptEdit = Centre(pBar->GetItem(1)->GetAbsoluteRect());
    // The message is posted to the window with client coordinates, so the real pointer stays where
    // it is.
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(ptEdit.x, ptEdit.y));
    // Both halves matter: Edit's menu must open and File's must close, or two menus would stand
    // open together.
    ASSERT_TRUE(PumpUntil([&] { return pEdit->IsVisible() && !pFile->IsVisible(); }, 5000, kRunLoop));
    const OZPoint ptFile = Centre(pBar->GetItem(0)->GetAbsoluteRect());
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(ptFile.x, ptFile.y));
    ASSERT_TRUE(PumpUntil([&] { return pFile->IsVisible() != 0; }, 5000, kRunLoop));

    // The pointer on "Exit" selects it; the open menu is saved for people to look at.
    const OZVector<OZListView::IItem*> vpEntries = pFile->GetList().GetItems();
    OZListView::IItem* pExit = vpEntries.back();
    ASSERT_EQ(pExit->GetText(), L"Exit");
    OZRect rcExit = pExit->GetControl()->GetAbsoluteRect();
    OZRect rcInForm;
    // The entry's rectangle is relative to the menu, so it is mapped to the menu's form and the
    // menu's own position is added to reach the main window's coordinates. With a menu at left 10
    // and an entry at 4 that is 100 wide, x is 10 + 4 + 50 = 64.
    pFile->MapToForm(rcInForm, rcExit, 1);
    const OZPoint ptExit(pFile->GetBounds()->left + rcInForm.left + rcInForm.width / 2,
                         pFile->GetBounds()->top + rcInForm.top + rcInForm.height / 2);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(ptExit.x, ptExit.y));
    // The entry has to be current before the picture is taken, so that the screenshot shows it
    // highlighted.
    ASSERT_TRUE(PumpUntil([&] { return pFile->GetList().GetCurrent() == pExit; }, 5000, kRunLoop));
    PumpFor(300, kRunLoop);
    SaveScreenshot(hwnd, L"window-menu-cpu.png");

    ClickAt(hwnd, ptExit);
    // Unlike a direct Fire, the click travels through the message queue, so the window's end has
    // to be waited for.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, 5000, kRunLoop));
    EXPECT_TRUE(TakeQuit());
}

TEST_F(AppWindow, ComboBoxDropDownOpensInTheMainWindow)
{
    OZTestApp* pApp = NewSkinnedApp();
    ASSERT_NE(pApp, nullptr);
    OZTestApp& rApp = *pApp;
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<client><combo id=\"testcombo\" rect=\"40 40 160 24\" backDef=\"capbtn_ovr\""
                          " itemsbackovr=\"menu_item_ovr\" dropdownbkgnd=\"menu_bkgnd\" itemsheight=\"22\""
                          " itemspara=\"menu\" para=\"menu\" itemsselcolor=\"ffffd24a\">"
                          "<item text=\"menu_file_new\"/><item text=\"menu_file_open\"/>"
                          "<item text=\"menu_file_save\"/></combo></client>"));
    // The control is built from the XML straight into the client area, and is found again below
    // through the context by its id, "testcombo".
    OZControl::CreateControls(doc.GetRoot(), rApp.GetFrame().GetClient(), nullptr);
    auto* pCombo = OZWinUIContext::_sDefault.GetControl<OZComboBox>("testcombo");
    ASSERT_NE(pCombo, nullptr);
    const HWND hwnd = rApp.GetHwnd();
    ASSERT_TRUE(PumpUntil([&] { return !rApp.NeedsRedraw(); }, 5000, kRunLoop));
    pCombo->SelectById(0);
    ClickAt(hwnd, Centre(pCombo->GetAbsoluteRect()));
    ASSERT_TRUE(PumpUntil([&] { return pCombo->GetMenu().IsVisible() != 0; }, 5000, kRunLoop));
    // The drop-down belongs to the main window's form, which is why a click posted to that
    // window's handle can open it.
    EXPECT_EQ(pCombo->GetMenu().GetParentForm(), static_cast<OZForm*>(&rApp));
    PumpFor(300, kRunLoop);
    SaveScreenshot(hwnd, L"window-combo-cpu.png");
    // Nothing has closed the drop-down, so this also covers leaving the program while one is open.
    OZWinUIContext::Lookup("app_exit")->Fire(0);
    EXPECT_TRUE(TakeQuit());
}

TEST(Resources, AcceleratorTable109HoldsTheMainWindowsKeysInOrder)
{
    HACCEL hAccel = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    ASSERT_NE(hAccel, nullptr);
    // There is room for more entries than expected, so a table that has grown shows up as a wrong
    // count instead of being cut to fit.
    ACCEL aEntries[64] = {};
    const int nCount = CopyAcceleratorTableW(hAccel, aEntries, 64);
    ASSERT_EQ(nCount, 36);
    // The first 20 entries are pairs, the digit key and then its twin on the number pad, both with
    // one command. For d = 3 they are entries 6 and 7 with command 32786.
    for (int d = 0; d < 10; ++d)
    {
        EXPECT_EQ(aEntries[2 * d].key, '0' + d);
        EXPECT_EQ(aEntries[2 * d + 1].key, VK_NUMPAD0 + d);
        EXPECT_EQ(aEntries[2 * d].cmd, 32783 + d);
        EXPECT_EQ(aEntries[2 * d + 1].cmd, 32783 + d);
    }
    const struct
    {
        WORD nKey;
        BYTE nFlags;
        WORD nCommand;
    } aRest[] = {{'X', FALT, 32771},
                 {'F', 0, 32823},
                 {VK_F1, 0, 32778},
                 {'L', 0, 32819},
                 {'R', 0, 32820},
                 {'M', 0, 32817},
                 {'N', FCONTROL, 32773},
                 {'O', FCONTROL, 32772},
                 {VK_INSERT, 0, 32813},
                 {'Y', FCONTROL, 32811},
                 {'S', FCONTROL, 32781},
                 {'S', FCONTROL | FSHIFT, 32782},
                 {'P', FCONTROL | FSHIFT, 32780},
                 {'S', 0, 32818},
                 {'Z', FCONTROL, 32809},
                 {VK_SPACE, 0, 32825}};
    // The 16 remaining entries follow the 20 digit ones, which makes the 36 asserted above; i = 0
    // is entry 20.
    for (size_t i = 0; i < sizeof(aRest) / sizeof(aRest[0]); ++i)
    {
        const ACCEL& rEntry = aEntries[20 + i];
        EXPECT_EQ(rEntry.key, aRest[i].nKey) << i;
        EXPECT_EQ(rEntry.cmd, aRest[i].nCommand) << i;
        // The table above lists only the modifiers, and FVIRTKEY is expected on every entry.
        // Masking leaves out other bits, such as FNOINVERT.
        EXPECT_EQ(rEntry.fVirt & (FVIRTKEY | FALT | FCONTROL | FSHIFT), FVIRTKEY | aRest[i].nFlags) << i;
    }
    DestroyAcceleratorTable(hAccel);
}

// ---- the default skin ----

// Attribute values of every element below the element (the element's own included).
void CollectAttributes(const TiXmlElement* arg_pElement, std::vector<std::pair<std::string, std::string>>& arg_rOut)
{
    for (const TiXmlAttribute* p = arg_pElement->FirstAttribute(); p; p = p->Next())
        arg_rOut.emplace_back(p->Name(), p->Value());
    // Goes down depth first and appends to the same list, so duplicates stay and the element a
    // value came from is not recorded. The element passed in must not be null.
    for (const TiXmlElement* pChild = arg_pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        CollectAttributes(pChild, arg_rOut);
}

TEST(DefaultSkin, EveryPictureAndTextItNamesExists)
{
    const OZStrW sSkin = OZTestFolder::Root() + L"skins\\default\\";
    OZLoc::SetFolder(OZTestFolder::Root() + L"langs\\");
    OZLoc::SetLanguage(L"en");

    OZXmlDocument images = OZXmlDocument::New();
    ASSERT_TRUE(images.Load(sSkin + L"images.xml"));
    std::set<std::string> vsPictures;
    for (const TiXmlElement* p = images.GetRoot().PElement()->FirstChildElement(); p; p = p->NextSiblingElement())
    {
        // In images.xml the element's name is the picture's name and its text is the file name
        // without ".png".
        vsPictures.insert(p->Value());
        // An element without text gives a null pointer here. It becomes the path
        // "skins/default/images/.png", so the entry is reported as a missing file and does not
        // crash the test.
        const std::string sFile = std::string("skins/default/images/") + (p->GetText() ? p->GetText() : "") + ".png";
        // This path is relative to the working directory, so the test has to run two folders below
        // the checkout's root.
        EXPECT_TRUE(std::ifstream("../../" + sFile).good()) << sFile;
    }

    // Keys whose values name pictures (a material: names with an optional ":map" suffix).
    static const std::set<std::string> kPictureKeys = {
        "frame",  "capbackdef",   "capbackact",   "backDef",      "backOvr", "backPre", "backFoc", "icon",   "bkgnd",
        "shadow", "itemsbackdef", "itemsbackovr", "itemsbackpre", "dock_l",  "dock_t",  "dock_r",  "dock_b", "dock_c"};
    for (const wchar_t* pszFile : {L"styles.xml", L"forms\\main.xml"})
    {
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Load(sSkin + pszFile));
        std::vector<std::pair<std::string, std::string>> vAttributes;
        CollectAttributes(doc.GetRoot().PElement(), vAttributes);
        for (const auto& [sKey, sValue] : vAttributes)
        {
            if (kPictureKeys.count(sKey))
            {
                std::istringstream words(sValue);
                for (std::string sWord; words >> sWord;)
                {
                    // Without a colon find returns npos and substr keeps the whole word;
                    // "menu_bkgnd:map" is cut to "menu_bkgnd".
                    const std::string sName = sWord.substr(0, sWord.find(':'));
                    // Words that start with '*' or contain ":color" or ":K" are not looked up
                    // among the pictures.
                    if (!sName.empty() && sName[0] != '*' && sWord.find(":color") == std::string::npos &&
                        sWord.find(":K") == std::string::npos)
                    {
                        EXPECT_TRUE(vsPictures.count(sName)) << sKey << "=\"" << sValue << "\"";
                    }
                }
            }
            if (sKey == "text" || sKey == "hint")
            {
                // Each byte is widened to one character, which is right for keys in plain ASCII.
                const OZStrW sText = OZLoc::Text(OZStrW(sValue.begin(), sValue.end()));
                // A key without a translation comes back with "NL->" in front. Searching backwards
                // from position 0 tests the start of the text alone.
                EXPECT_NE(sText.rfind(L"NL->", 0), 0u) << sKey << "=\"" << sValue << "\"";
            }
        }
    }
}

}   // namespace
