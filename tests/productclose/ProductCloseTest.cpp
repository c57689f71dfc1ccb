// A VST 2 host's close ends the program's instance whatever the application shows, and the host never
// waits long for it: every way into a state that the application's own window offers (each entry of
// its main menu and each menu held open, each keyboard command of its table, each button of the new
// project's devices, the menu of each kind of control and each of its entries, a drag of each device,
// and its Open dialog answered with what its own saves become: a file cut short, a project whose
// plug-in has gone, a project of 600 plug-in devices still loading), closed in each way a host ends an
// instance (effClose; effMainsChanged 0 then effClose; effClose from another thread; the host ending
// its process). Each close's time is printed and held to a bound far below the 5 s limit, the
// instance opened next plays, and a project with changes is kept in a file of its own that the next
// start offers and reopens to what the user had.
//
// The host is this test program: its effect is the program's own front end built into it (it
// exports the application's entry as Norvane.dll does, so that the application's controls can be
// found from here), or Norvane.dll itself; the host's ending of its process runs in a child process
// of this program. The program's settings and data folder are set aside while a test runs.
#include "productclose/CloseTestHost.h"

#include "productdll/ProductDllSupport.h"
#include "window/WindowTestSupport.h"

#include "app/product/OZProduct.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"
#include "gui/OZFrame.h"
#include "gui/OZMenu.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZMainMenu.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZRack.h"
#include "rack/device/OZDevice.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZTestChild.h"
#include "support/OZTestFolder.h"
#include "support/OZTestOutside.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <tinyxml.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace CloseTest;
using E2E::kLookMs;
using E2E::WaitFor;
using WindowTest::CentreInWindow;
using WindowTest::ClickAt;
using WindowTest::EntryPoint;
using WindowTest::RectInWindow;

// A host's close must never come near effClose's 5 s limit; the goal is 50 ms, printed for each case.
const double kCloseBoundMs = 2000.0;
// The next instance plays within this time (its start included).
const DWORD kPlaysWithinMs = 30000;

// The keyboard commands of the program's table that the tests post themselves.
const uint32_t kCmdExit = 32771;
const uint32_t kCmdOpen = 32772;
const uint32_t kCmdNew = 32773;
const uint32_t kCmdSettings = 32780;
const uint32_t kCmdSaveAs = 32782;
const uint32_t kCmdInsert = 32813;
const uint32_t kCmdMute = 32817;
const uint32_t kAcceleratorTable = 109;

// The commands of the main menu that leave the program (a web page, a mail, a tool of another's):
// no state of the application lies behind them.
const char* const kLeavesTheProgram[] = {"appGotoWeb", "appGotoDownload", "bugReport", "featureRequest"};

// The exit code of the child host that ended its own process.
const UINT kChildExited = 0x2E5;

// ------------------------------------------------------------------ the application, seen from here

// Runs arg_fn with the live product of this program's face under the UI lock, once its start has
// ended; false when there is none within the time, or its thread keeps the lock (a dialog's loop
// holds it for as long as the dialog is up).
template <class F> bool WithProduct(F&& arg_fn, DWORD arg_nLimitMs = 5000)
{
    // The lock is made on its first use.
    static const bool s_bMade = (OZWinUI::LockUI(), OZWinUI::UnlockUI(), true);
    (void)s_bMade;
    const DWORD nStart = GetTickCount();
    for (;;)
    {
        if (TryEnterCriticalSection(&OZWinUI::_csUI))
        {
            OZProduct* pProduct = OZProduct::GetProduct();
            const bool bReady = pProduct && pProduct->IsStarted() && pProduct->GetHwnd();
            if (bReady)
                arg_fn(*pProduct);
            LeaveCriticalSection(&OZWinUI::_csUI);
            if (bReady)
                return true;
        }
        if (GetTickCount() - nStart >= arg_nLimitMs)
            return false;
        Sleep(5);
    }
}

// The window's title, asked without waiting long for its thread.
OZStrW TitleOf(HWND arg_hwnd)
{
    wchar_t szTitle[256] = {};
    DWORD_PTR nResult = 0;
    SendMessageTimeoutW(arg_hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(szTitle), SMTO_ABORTIFHUNG, 2000, &nResult);
    return szTitle;
}

// The application has handled what was posted to it and what that brought (a dialog opens, a menu
// shows): a while, and its thread answers.
void Settle(HWND arg_hwnd, DWORD arg_nMs = 400)
{
    Sleep(arg_nMs);
    DWORD_PTR nResult = 0;
    SendMessageTimeoutW(arg_hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &nResult);
    Sleep(150);
}

void PostCommand(HWND arg_hwnd, uint32_t arg_nCommand)
{
    // As the accelerator table sends it.
    PostMessageW(arg_hwnd, WM_COMMAND, MAKEWPARAM(arg_nCommand, 1), 0);
}

OZMainMenu* BarOf(OZProduct& arg_rProduct)
{
    return arg_rProduct.GetFrame().GetMainMenu();
}

OZMenu* MenuOf(OZProduct& arg_rProduct, size_t arg_nItem)
{
    OZMainMenu* pBar = BarOf(arg_rProduct);
    return pBar && arg_nItem < pBar->GetItemCount() ? dynamic_cast<OZMenu*>(pBar->GetItem(arg_nItem)->GetMenu())
                                                    : nullptr;
}

// A visible menu among the main window's child forms (a control's menu, a combo box's list).
OZMenu* OpenPopup(OZProduct& arg_rProduct)
{
    for (size_t i = 0; i < arg_rProduct.GetChildFormCount(); ++i)
    {
        auto* pMenu = dynamic_cast<OZMenu*>(arg_rProduct.GetChildForm(i));
        if (pMenu && pMenu->IsVisible())
            return pMenu;
    }
    return nullptr;
}

// The entries of a menu that can be chosen and stay in the program: no separator, nothing that leaves it.
std::vector<OZMenu::OZMenuList::IItem*> EntriesOf(OZMenu& arg_rMenu)
{
    std::vector<OZMenu::OZMenuList::IItem*> vEntries;
    for (OZListView::IItem* pItem : arg_rMenu.GetList().GetItems())
    {
        auto* pEntry = dynamic_cast<OZMenu::OZMenuList::IItem*>(pItem);
        if (!pEntry || pEntry->GetText() == L"-")
            continue;
        bool bLeaves = false;
        for (const char* pszCommand : kLeavesTheProgram)
        {
            const OZAutoInterface<IEvent> piCommand = OZWinUIContext::Lookup(pszCommand);
            bLeaves = bLeaves || (piCommand && pEntry->GetCommand() == piCommand);
        }
        if (!bLeaves)
            vEntries.push_back(pEntry);
    }
    return vEntries;
}

// The devices of the new project's rack (the first channel's).
std::vector<OZDevice*> DevicesOf(OZProduct& arg_rProduct)
{
    std::vector<OZDevice*> vpDevices;
    OZChannel* pChannel = arg_rProduct.GetMixer() ? arg_rProduct.GetMixer()->GetChannel(0) : nullptr;
    OZRack* pRack = pChannel ? pChannel->GetRack() : nullptr;
    for (size_t i = 0; pRack && i < pRack->GetDevices().Size(); ++i)
    {
        if (auto* pDevice = dynamic_cast<OZDevice*>(pRack->GetDevices()[i]))
            vpDevices.push_back(pDevice);
    }
    return vpDevices;
}

// The visible controls of a device's panel that match, in the order the panel holds them.
template <class C> std::vector<C*> ControlsOf(OZDevice& arg_rDevice)
{
    std::vector<C*> vFound;
    std::function<void(OZWinUIObject*)> fnWalk = [&](OZWinUIObject* arg_pObject) {
        for (size_t i = 0; i < arg_pObject->GetChildCount(); ++i)
        {
            OZWinUIObject* pChild = arg_pObject->GetChild(i);
            if (!pChild->IsVisible())
                continue;
            if (auto* pFound = dynamic_cast<C*>(pChild))
                vFound.push_back(pFound);
            fnWalk(pChild);
        }
    };
    if (OZContainer* pPanel = arg_rDevice.GetPanel())
        fnWalk(pPanel);
    return vFound;
}

// A point of the device's panel in the window that no control of it covers: where a press drags the
// device.
bool FreePointOf(OZDevice& arg_rDevice, OZPoint& arg_rPoint)
{
    OZContainer* pPanel = arg_rDevice.GetPanel();
    if (!pPanel)
        return false;
    const OZRect rcPanel = RectInWindow(pPanel);
    std::vector<OZRect> vrcTaken;
    for (OZControl* pControl : ControlsOf<OZControl>(arg_rDevice))
        vrcTaken.push_back(RectInWindow(pControl));
    for (int32_t y = rcPanel.top + 3; y < rcPanel.top + rcPanel.height - 3; y += 3)
    {
        for (int32_t x = rcPanel.left + 3; x < rcPanel.left + rcPanel.width - 3; x += 3)
        {
            const bool bTaken = std::any_of(vrcTaken.begin(), vrcTaken.end(), [&](const OZRect& arg_rc) {
                return x >= arg_rc.left && x < arg_rc.left + arg_rc.width && y >= arg_rc.top &&
                       y < arg_rc.top + arg_rc.height;
            });
            if (!bTaken)
            {
                arg_rPoint = OZPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

// The first control of the kind in the new project's rack (the kinds a control's menu is made for).
OZControl* FirstOfKind(OZProduct& arg_rProduct, size_t arg_nKind)
{
    for (OZDevice* pDevice : DevicesOf(arg_rProduct))
    {
        std::vector<OZControl*> vFound;
        if (arg_nKind == 0)
            for (OZWheel* p : ControlsOf<OZWheel>(*pDevice))
                vFound.push_back(p);
        else if (arg_nKind == 1)
            for (OZTrackBar* p : ControlsOf<OZTrackBar>(*pDevice))
                vFound.push_back(p);
        else
            for (OZButtonSwitch* p : ControlsOf<OZButtonSwitch>(*pDevice))
                vFound.push_back(p);
        if (!vFound.empty())
            return vFound.front();
    }
    return nullptr;
}
const size_t kControlKinds = 3;
const char* const kControlKindNames[kControlKinds] = {"wheel", "track bar", "switch"};

// ------------------------------------------------------------------ states and the ways into them

// One way into a state the application can show, found in a running instance and found again in any
// instance started the same way (the new project's window is the same each time).
struct ROUTE
{
    enum KIND
    {
        kIdle,
        kMenu,               // a menu of the main menu held open: nFirst
        kMenuEntry,          // its entry nSecond chosen
        kCommand,            // a keyboard command of the table: nCommand
        kButton,             // button nSecond of device nFirst clicked
        kControlMenu,        // the menu of the first control of kind nFirst held open
        kControlMenuEntry,   // its entry nSecond chosen
        kDrag,               // device nFirst pressed and dragged, not let go
        kOpen,               // the Open dialog answered with sFile, closed nAfterMs later
    } eKind = kIdle;
    size_t nFirst = 0;
    size_t nSecond = 0;
    uint32_t nCommand = 0;
    OZStrW sFile;
    DWORD nAfterMs = 0;
    std::string sName;
    // The user changes the project first (mutes the active channel); a project opened is left as it
    // opens.
    bool bChange = true;
};

// The files the Open dialog is answered with, made from the program's own saves.
struct FILES
{
    OZStrW sCut;                 // a save cut in half
    OZStrW sGone;                // a project whose plug-in file has gone
    OZStrW sLarge;               // 600 plug-in devices in three channels
    OZStrW sEditor;              // a project whose rack holds the editor plug-in
    size_t nEditorButtons = 0;   // the buttons of the editor plug-in's device
};

// Answers the Open dialog of this process with the file; false when no dialog came.
bool AnswerOpen(HWND arg_hwnd, const OZStrW& arg_sFile)
{
    PostCommand(arg_hwnd, kCmdOpen);
    return OZTestOutside::AnswerFileDialog(GetCurrentProcessId(), arg_sFile);
}

// The point arg_fnFind finds in the window (under the application's lock), once it stays where it is
// for a moment: after a start or a change of layout the rack list glides its selected rack to the
// middle. False when it finds none.
bool StillPoint(const std::function<bool(OZProduct&, OZPoint&)>& arg_fnFind, OZPoint& arg_rPoint)
{
    bool bHave = false;
    for (int nLook = 0; nLook < 40; ++nLook)
    {
        OZPoint pt;
        bool bFound = false;
        if (!WithProduct([&](OZProduct& rProduct) { bFound = arg_fnFind(rProduct, pt); }) || !bFound)
            return false;
        if (bHave && pt.x == arg_rPoint.x && pt.y == arg_rPoint.y)
            return true;
        arg_rPoint = pt;
        bHave = true;
        Sleep(100);
    }
    return bHave;
}

// Clicks where arg_fnFind finds its point once it stays put, and lets the application handle it;
// false when it finds none.
bool ClickWhere(HWND arg_hwnd, const std::function<bool(OZProduct&, OZPoint&)>& arg_fnFind,
                UINT arg_nDown = WM_LBUTTONDOWN)
{
    OZPoint pt;
    if (!StillPoint(arg_fnFind, pt))
        return false;
    ClickAt(arg_hwnd, pt, arg_nDown);
    Settle(arg_hwnd);
    return true;
}

// Whether the application shows the menu, or (null) any menu over its window.
bool MenuShows(size_t arg_nBarItem, bool arg_bOfBar)
{
    bool bShows = false;
    WithProduct([&](OZProduct& rProduct) {
        OZMenu* pMenu = arg_bOfBar ? MenuOf(rProduct, arg_nBarItem) : OpenPopup(rProduct);
        bShows = pMenu && pMenu->IsVisible();
    });
    return bShows;
}

// Every way into a state that the running instance's window offers (its start has ended).
std::vector<ROUTE> Survey(const FILES& arg_rFiles)
{
    std::vector<ROUTE> vRoutes;
    vRoutes.push_back({ROUTE::kIdle, 0, 0, 0, OZStrW(), 0, "nothing open"});
    WithProduct([&](OZProduct& rProduct) {
        if (OZMainMenu* pBar = BarOf(rProduct))
        {
            for (size_t i = 0; i < pBar->GetItemCount(); ++i)
            {
                OZMenu* pMenu = MenuOf(rProduct, i);
                if (!pMenu)
                    continue;
                const std::string sMenu = "menu " + std::to_string(i);
                vRoutes.push_back({ROUTE::kMenu, i, 0, 0, OZStrW(), 0, sMenu + " held open"});
                const std::vector<OZMenu::OZMenuList::IItem*> vEntries = EntriesOf(*pMenu);
                for (size_t j = 0; j < vEntries.size(); ++j)
                {
                    const OZStrW sText = vEntries[j]->GetText();
                    vRoutes.push_back(
                        {ROUTE::kMenuEntry, i, j, 0, OZStrW(), 0,
                         sMenu + " entry \"" + OZString::WideToMultiByte(sText, OZString::kEncodingUtf8) + "\""});
                }
            }
        }
        const std::vector<OZDevice*> vpDevices = DevicesOf(rProduct);
        for (size_t d = 0; d < vpDevices.size(); ++d)
        {
            const size_t nButtons = ControlsOf<OZButton>(*vpDevices[d]).size();
            for (size_t b = 0; b < nButtons; ++b)
                vRoutes.push_back({ROUTE::kButton, d, b, 0, OZStrW(), 0,
                                   "device " + std::to_string(d) + " button " + std::to_string(b)});
            OZPoint pt;
            if (FreePointOf(*vpDevices[d], pt))
                vRoutes.push_back({ROUTE::kDrag, d, 0, 0, OZStrW(), 0, "device " + std::to_string(d) + " dragged"});
        }
    });
    // The control menus, opened to count their entries.
    for (size_t k = 0; k < kControlKinds; ++k)
    {
        const HWND hwnd = ProductMainWindow();
        if (!ClickWhere(
                hwnd,
                [&](OZProduct& rProduct, OZPoint& rPoint) {
                    OZControl* pControl = FirstOfKind(rProduct, k);
                    if (!pControl)
                        return false;
                    rPoint = CentreInWindow(pControl);
                    return true;
                },
                WM_RBUTTONDOWN))
            continue;
        size_t nEntries = 0;
        bool bOpen = false;
        WithProduct([&](OZProduct& rProduct) {
            if (OZMenu* pMenu = OpenPopup(rProduct))
            {
                bOpen = true;
                nEntries = EntriesOf(*pMenu).size();
                pMenu->Close();
            }
        });
        if (!bOpen)
            continue;
        const std::string sKind = std::string("menu of a ") + kControlKindNames[k];
        vRoutes.push_back({ROUTE::kControlMenu, k, 0, 0, OZStrW(), 0, sKind + " held open"});
        for (size_t j = 0; j < nEntries; ++j)
            vRoutes.push_back({ROUTE::kControlMenuEntry, k, j, 0, OZStrW(), 0, sKind + " entry " + std::to_string(j)});
    }
    // The keyboard commands of the program's own table.
    if (HACCEL hTable = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorTable)))
    {
        std::vector<ACCEL> vKeys(static_cast<size_t>(CopyAcceleratorTableW(hTable, nullptr, 0)));
        CopyAcceleratorTableW(hTable, vKeys.data(), static_cast<int>(vKeys.size()));
        std::vector<uint32_t> vnSeen;
        for (const ACCEL& rKey : vKeys)
        {
            if (std::find(vnSeen.begin(), vnSeen.end(), rKey.cmd) != vnSeen.end())
                continue;
            vnSeen.push_back(rKey.cmd);
            vRoutes.push_back(
                {ROUTE::kCommand, 0, 0, rKey.cmd, OZStrW(), 0, "keyboard command " + std::to_string(rKey.cmd)});
        }
    }
    // The Open dialog answered with what the program's saves become.
    if (!arg_rFiles.sCut.empty())
    {
        vRoutes.push_back({ROUTE::kOpen, 0, 0, 0, arg_rFiles.sCut, 0, "a damaged project's error", false});
        vRoutes.push_back({ROUTE::kOpen, 0, 0, 0, arg_rFiles.sGone, 0, "a project with a plug-in gone", false});
        vRoutes.push_back({ROUTE::kOpen, 0, 0, 0, arg_rFiles.sLarge, 300, "600 plug-in devices loading", false});
        for (size_t b = 0; b < arg_rFiles.nEditorButtons; ++b)
            vRoutes.push_back({ROUTE::kOpen, 1, b, 0, arg_rFiles.sEditor, 0,
                               "a plug-in device's button " + std::to_string(b), false});
    }
    return vRoutes;
}

// Drives the instance of this program's face into the route's state; false when a step found nothing.
bool Reach(const ROUTE& arg_rRoute)
{
    const HWND hwnd = ProductMainWindow();
    if (!hwnd)
        return false;
    // The route's entry of the menu that shows (the bar's, or the one over the window).
    const auto Entry = [&](bool arg_bOfBar) {
        return [&, arg_bOfBar](OZProduct& rProduct, OZPoint& rPoint) {
            OZMenu* pMenu = arg_bOfBar ? MenuOf(rProduct, arg_rRoute.nFirst) : OpenPopup(rProduct);
            if (!pMenu || !pMenu->IsVisible())
                return false;
            const std::vector<OZMenu::OZMenuList::IItem*> vEntries = EntriesOf(*pMenu);
            if (arg_rRoute.nSecond >= vEntries.size())
                return false;
            rPoint = EntryPoint(*pMenu, vEntries[arg_rRoute.nSecond]);
            return true;
        };
    };
    // The route's button of the route's device in the rack.
    const auto Button = [&](OZProduct& rProduct, OZPoint& rPoint) {
        const std::vector<OZDevice*> vpDevices = DevicesOf(rProduct);
        if (arg_rRoute.nFirst >= vpDevices.size())
            return false;
        const std::vector<OZButton*> vpButtons = ControlsOf<OZButton>(*vpDevices[arg_rRoute.nFirst]);
        if (arg_rRoute.nSecond >= vpButtons.size())
            return false;
        rPoint = CentreInWindow(vpButtons[arg_rRoute.nSecond]);
        return true;
    };
    switch (arg_rRoute.eKind)
    {
    case ROUTE::kIdle: return true;
    case ROUTE::kMenu:
    case ROUTE::kMenuEntry:
        if (!ClickWhere(hwnd, [&](OZProduct& rProduct, OZPoint& rPoint) {
                OZMainMenu* pBar = BarOf(rProduct);
                if (!pBar || arg_rRoute.nFirst >= pBar->GetItemCount())
                    return false;
                rPoint = CentreInWindow(pBar->GetItem(arg_rRoute.nFirst));
                return true;
            }))
            return false;
        if (arg_rRoute.eKind == ROUTE::kMenu)
            return MenuShows(arg_rRoute.nFirst, true);
        return ClickWhere(hwnd, Entry(true));
    case ROUTE::kCommand:
        PostCommand(hwnd, arg_rRoute.nCommand);
        Settle(hwnd);
        return true;
    case ROUTE::kButton: return ClickWhere(hwnd, Button);
    case ROUTE::kControlMenu:
    case ROUTE::kControlMenuEntry:
        if (!ClickWhere(
                hwnd,
                [&](OZProduct& rProduct, OZPoint& rPoint) {
                    OZControl* pControl = FirstOfKind(rProduct, arg_rRoute.nFirst);
                    if (!pControl)
                        return false;
                    rPoint = CentreInWindow(pControl);
                    return true;
                },
                WM_RBUTTONDOWN))
            return false;
        if (arg_rRoute.eKind == ROUTE::kControlMenu)
            return MenuShows(0, false);
        return ClickWhere(hwnd, Entry(false));
    case ROUTE::kDrag:
    {
        OZPoint pt;
        if (!StillPoint(
                [&](OZProduct& rProduct, OZPoint& rPoint) {
                    const std::vector<OZDevice*> vpDevices = DevicesOf(rProduct);
                    return arg_rRoute.nFirst < vpDevices.size() && FreePointOf(*vpDevices[arg_rRoute.nFirst], rPoint);
                },
                pt))
            return false;
        // Pressed, then moved with the button held, as far as a drag needs; never let go.
        POINT ptScreen = {pt.x, pt.y};
        ClientToScreen(hwnd, &ptScreen);
        GuiTest::PlacePointer(ptScreen.x, ptScreen.y);
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        for (int i = 1; i <= 6; ++i)
        {
            GuiTest::PlacePointer(ptScreen.x + 8 * i, ptScreen.y + 6 * i, 2);
            PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x + 8 * i, pt.y + 6 * i));
            Sleep(30);
        }
        Settle(hwnd);
        return true;
    }
    case ROUTE::kOpen:
        if (!AnswerOpen(hwnd, arg_rRoute.sFile))
            return false;
        if (arg_rRoute.nAfterMs)
        {
            Sleep(arg_rRoute.nAfterMs);
            return true;
        }
        Settle(hwnd);
        // Then, where the route names one, a button of the opened project's plug-in device.
        return arg_rRoute.nFirst == 0 || ClickWhere(hwnd, Button);
    }
    return false;
}

// ------------------------------------------------------------------ what is kept

// The project as a save would write it now, and whether it has changes; false when the application's
// lock is not free within the time (a dialog is up).
bool Capture(std::string& arg_rsBytes, bool& arg_rbModified, DWORD arg_nLimitMs = 5000)
{
    const OZStrW sPath = OZTestFolder::ProgramFolder() + L"productclose-capture.nxp";
    bool bWritten = false;
    if (!WithProduct(
            [&](OZProduct& rProduct) {
                arg_rbModified = rProduct.IsModified() != 0;
                bWritten = rProduct.AppProjWrite(sPath);
            },
            arg_nLimitMs) ||
        !bWritten)
        return false;
    arg_rsBytes = OZTestFolder::ReadBytes(sPath);
    DeleteFileW(sPath.c_str());
    return true;
}

// A project's text without its workspace element (the layout of the panels).
std::string WithoutLayout(std::string arg_sProject)
{
    const size_t nStart = arg_sProject.find("<workspace ");
    const size_t nEnd = arg_sProject.find("</workspace>");
    if (nStart != std::string::npos && nEnd != std::string::npos && nEnd > nStart)
        arg_sProject.erase(nStart, nEnd + std::strlen("</workspace>") - nStart);
    return arg_sProject;
}

// What the child host that ends its own process is told, in its environment.
const wchar_t kChildRoute[] = L"NORVANE_CLOSE_ROUTE";         // the route's index; "c<id>" a command
const wchar_t kChildFace[] = L"NORVANE_CLOSE_FACE";           // "module" for Norvane.dll
const wchar_t kChildFiles[] = L"NORVANE_CLOSE_FILES";         // the folder of the files made
const wchar_t kChildExpected[] = L"NORVANE_CLOSE_EXPECTED";   // where it leaves the copy it saw last

// The files the Open dialog is answered with (made from the program's own saves) in the folder.
FILES MadeFilesIn(const OZStrW& arg_sFolder)
{
    FILES files;
    if (!OZTestFolder::Exists(arg_sFolder + L"Cut.nxp"))
        return files;
    files.sCut = arg_sFolder + L"Cut.nxp";
    files.sGone = arg_sFolder + L"Gone.nxp";
    files.sLarge = arg_sFolder + L"Large.nxp";
    files.sEditor = arg_sFolder + L"Editor.nxp";
    files.nEditorButtons = static_cast<size_t>(std::atoi(OZTestFolder::ReadBytes(arg_sFolder + L"Editor.txt").c_str()));
    return files;
}

// The running instance's copy of its changed project (the one a host's end leaves), or empty.
OZStrW CopyIn(const OZStrW& arg_sUnseen)
{
    for (const OZStrW& sName : OZTestFolder::FileNames(arg_sUnseen, L"*}.nxp"))
        return arg_sUnseen + sName;
    return OZStrW();
}

// The device element of the first plug-in device in a project's XML, repeated so that each of the
// first arg_nChannels channels' racks holds arg_nEach of it (between its input and output modules).
bool Multiply(TiXmlDocument& arg_rDoc, size_t arg_nChannels, size_t arg_nEach)
{
    TiXmlElement* pMixer = arg_rDoc.RootElement() ? arg_rDoc.RootElement()->FirstChildElement("mixer") : nullptr;
    TiXmlElement* pFirst = pMixer ? pMixer->FirstChildElement("channel") : nullptr;
    TiXmlElement* pRack = pFirst ? pFirst->FirstChildElement("rack") : nullptr;
    TiXmlElement* pDevice = pRack ? pRack->FirstChildElement("device") : nullptr;
    while (pDevice && std::string(pDevice->Attribute("type") ? pDevice->Attribute("type") : "") != "vst2")
        pDevice = pDevice->NextSiblingElement("device");
    if (!pDevice)
        return false;
    for (size_t i = 1; i < arg_nEach; ++i)
        pRack->InsertAfterChild(pDevice, *pDevice);
    TiXmlElement* pChannel = pFirst->NextSiblingElement("channel");
    for (size_t c = 1; c < arg_nChannels && pChannel; ++c, pChannel = pChannel->NextSiblingElement("channel"))
    {
        if (TiXmlElement* pOld = pChannel->FirstChildElement("rack"))
            pChannel->RemoveChild(pOld);
        pChannel->InsertEndChild(*pRack);
    }
    return true;
}

class ProductClose : public ProductDll
{
protected:
    OZStrW Kept() const { return _state.DataFolder() + L"\\Kept projects\\"; }
    OZStrW Unseen() const { return Kept() + L"Unseen\\"; }
    // After a close: the closed instance's log is let go (this program's face keeps its log open
    // until its next start; the module's goes with the module) and forgotten.
    // The log of an instance a case failed in is kept beside this program for people to read.
    void AfterClose(FACE arg_eFace)
    {
        if (arg_eFace == FACE::kThisProgram)
        {
            OZLog::Close();
        }
        else
        {
            EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 10000, kLookMs))
                << "a thread of the closed instance still holds the module";
        }
        if (HasFailure() && !_bLogKept)
        {
            _bLogKept = true;
            const OZStrW sKept =
                OZTestFolder::ProgramFolder() + L"productclose-failed-" +
                OZString::MultiByteToWide(testing::UnitTest::GetInstance()->current_test_info()->name(),
                                          OZString::kEncodingUtf8) +
                L".html";
            CopyFileW((_state.DataFolder() + L"\\ErrorLog.html").c_str(), sKept.c_str(), FALSE);
            std::printf("the failed instance's log is kept in %ls\n", sKept.c_str());
        }
        ForgetLog();
        // Each instance starts with the default layout, as a first start does: what a state changed
        // of the panels (a panel hidden) is not the next one's.
        DeleteFileW((OZTestFolder::Base() + L"user.nxw").c_str());
    }
    bool _bLogKept = false;
    // The files a close kept and no start has offered yet (the running instances' copies left out).
    std::vector<OZStrW> KeptUnseen() const
    {
        std::vector<OZStrW> vsKept;
        for (const OZStrW& sName : OZTestFolder::FileNames(Unseen(), L"*.nxp"))
        {
            if (sName.size() < 5 || sName[sName.size() - 5] != L'}')
                vsKept.push_back(Unseen() + sName);
        }
        return vsKept;
    }

    // The instance that just opened plays and its start ends; when a file was kept it is offered and
    // opens: its bytes are the expected ones (when given), and reopened, this program's face writes
    // it as the file holds it. The file offered, or empty.
    OZStrW ExpectPlaysAndReopens(OZInstance& arg_rInstance, FACE arg_eFace, bool arg_bKept,
                                 const std::string& arg_sExpected = std::string())
    {
        DWORD nMs = 0;
        EXPECT_TRUE(arg_rInstance.Plays(kPlaysWithinMs, &nMs)) << "the next instance passed silence";
        const bool bStarted = StartEnds();
        EXPECT_TRUE(bStarted) << "the next instance's start did not end";
        if (!arg_bKept || !bStarted)
            return OZStrW();
        const OZStrW kOffered = L"Kept Project Offered: &quot;";
        OZStrW sOffered;
        EXPECT_TRUE(WaitFor(
            [&] {
                const OZStrW sLog = Log();
                const size_t nAt = sLog.find(kOffered);
                const size_t nEnd = nAt == OZStrW::npos ? nAt : sLog.find(L"&quot;", nAt + kOffered.size());
                if (nEnd != OZStrW::npos)
                    sOffered = sLog.substr(nAt + kOffered.size(), nEnd - nAt - kOffered.size());
                return !sOffered.empty();
            },
            20000, kLookMs))
            << "the kept file was not offered";
        if (sOffered.empty())
            return OZStrW();
        EXPECT_EQ(lstrcmpiW(OZFileSystem::GetFolder(sOffered).c_str(), Kept().c_str()), 0)
            << "offered from where it is not kept";
        const std::string sKept = OZTestFolder::ReadBytes(sOffered);
        if (!arg_sExpected.empty())
        {
            EXPECT_EQ(sKept, arg_sExpected) << "the kept file is not what the user had";
        }
        // Yes is the box's default: Enter opens the kept project.
        const HWND hwnd = ProductMainWindow();
        Sleep(300);
        PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(hwnd, WM_KEYUP, VK_RETURN, 0xC01C0001);
        const OZStrW sTitle = OZFileSystem::GetFileName(sOffered, 0) + L" - Norvane";
        EXPECT_TRUE(WaitFor([&] { return TitleOf(hwnd) == sTitle; }, 20000, kLookMs))
            << "the kept project did not open: " << testing::PrintToString(std::wstring(TitleOf(hwnd)));
        EXPECT_EQ(Log().find(L"Invalid Asset"), OZStrW::npos);
        if (arg_eFace == FACE::kThisProgram)
        {
            std::string sReopened;
            bool bModified = true;
            EXPECT_TRUE(Capture(sReopened, bModified));
            EXPECT_FALSE(bModified);
            // The layout is left out: a panel hidden when a project is saved is not written, and
            // once the project is opened it is written as a hidden panel (the same layout, in other
            // words).
            EXPECT_EQ(WithoutLayout(sReopened), WithoutLayout(sKept))
                << "the kept project does not reopen as it was kept";
        }
        return sOffered;
    }

    // The program's own saves made into what the Open dialog is answered with, by the instance of this
    // program's face that runs: the new project's save cut in half; a project of one plug-in device
    // (opened from the plainest project that names it, then saved by the program) whose file then
    // goes; that project's device 600 times over three racks; and the editor plug-in's project, with
    // the number of its device's buttons. The gone plug-in's file goes once the instance has closed
    // (GoneAway).
    void MakeFiles()
    {
        const OZStrW sFolder = _files.Path(L"");
        std::string sBytes;
        bool bModified = false;
        ASSERT_TRUE(Capture(sBytes, bModified));
        OZTestFolder::WriteBytes(sFolder + L"Cut.nxp", sBytes.substr(0, sBytes.size() / 2));
        const OZStrW sGoneModule = sFolder + L"GoneGain.dll";
        ASSERT_TRUE(CopyFileW(Vst2Test::PluginPath(L"Gain").c_str(), sGoneModule.c_str(), FALSE));
        const struct
        {
            OZStrW sModule;
            const wchar_t* pszSave;
        } aPlugins[] = {{sGoneModule, L"Gone.nxp"},
                        {Vst2Test::PluginPath(L"Gain"), L"Gain.nxp"},
                        {Vst2Test::PluginPath(L"Editor"), L"Editor.nxp"}};
        const HWND hwnd = ProductMainWindow();
        for (const auto& rPlugin : aPlugins)
        {
            const std::string sModule = OZString::WideToMultiByte(rPlugin.sModule, OZString::kEncodingUtf8);
            const OZStrW sPlain = sFolder + L"Plain " + rPlugin.pszSave;
            OZTestFolder::WriteBytes(sPlain, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<project app=\"518046\" "
                                             "ver=\"1.0.0.0\"><mixer app=\"518046\" active=\"0\"><channel><rack "
                                             "app=\"518046\"><device type=\"input\"/><device type=\"vst2\" path=\"" +
                                                 sModule +
                                                 "\"/><device type=\"output\"/></rack></channel></mixer></project>");
            ASSERT_TRUE(AnswerOpen(hwnd, sPlain));
            const OZStrW sTitle = OZFileSystem::GetFileName(sPlain, 0) + L" - Norvane";
            ASSERT_TRUE(WaitFor([&] { return TitleOf(hwnd) == sTitle; }, 20000, kLookMs))
                << "the plug-in's project did not open";
            ASSERT_TRUE(Capture(sBytes, bModified));
            OZTestFolder::WriteBytes(sFolder + rPlugin.pszSave, sBytes);
            DeleteFileW(sPlain.c_str());
        }
        WithProduct([&](OZProduct& rProduct) {
            const std::vector<OZDevice*> vpDevices = DevicesOf(rProduct);
            OZTestFolder::WriteBytes(
                sFolder + L"Editor.txt",
                std::to_string(vpDevices.size() > 1 ? ControlsOf<OZButton>(*vpDevices[1]).size() : 0));
        });
        TiXmlDocument doc;
        doc.Parse(OZTestFolder::ReadBytes(sFolder + L"Gain.nxp").c_str());
        ASSERT_TRUE(Multiply(doc, 3, 200));
        TiXmlPrinter printer;
        doc.Accept(&printer);
        OZTestFolder::WriteBytes(sFolder + L"Large.nxp", printer.CStr());
        // Back to a new project, as every case begins.
        PostCommand(hwnd, kCmdNew);
        Settle(hwnd);
    }
    void GoneAway() { DeleteFileW(_files.Path(L"GoneGain.dll").c_str()); }

    OZTestFolder _files{L"productclose-files"};
};

}   // namespace

// Every state the application's window offers, entered (with a changed project, unless the way in
// opens a project) and closed: the ways a host ends an instance take turns, so that each meets states
// of every kind. The instance opened next plays, and what a close kept opens in it as the user had it.
// It takes minutes: one instance for each of about a hundred states, each started as a host starts it.
TEST_F(ProductClose, EveryStateTheWindowOffersEndsWithinTheBoundAndTheNextInstancePlays)
{
    SeedInteger(L"appGL", 1);
    const ENDING aEndings[] = {ENDING::kEffClose, ENDING::kSuspendThenClose, ENDING::kCloseFromAnotherThread};
    auto pInstance = std::make_unique<OZInstance>(FACE::kThisProgram);
    ASSERT_TRUE(pInstance->IsOpen());
    ExpectPlaysAndReopens(*pInstance, FACE::kThisProgram, false);
    MakeFiles();
    const std::vector<ROUTE> vRoutes = Survey(MadeFilesIn(_files.Path(L"")));
    std::printf("%zu states\n", vRoutes.size());
    std::fflush(stdout);
    double fLongest = 0.0;
    for (size_t r = 0; r < vRoutes.size(); ++r)
    {
        const ROUTE& rRoute = vRoutes[r];
        const ENDING eEnding = aEndings[r % 3];
        SCOPED_TRACE(rRoute.sName + ", " + NameOf(eEnding));
        std::string sExpected;
        bool bModified = false;
        if (rRoute.bChange)
        {
            // The active channel's mute: a change that moves nothing in the window.
            PostCommand(ProductMainWindow(), kCmdMute);
            ASSERT_TRUE(WaitFor([&] { return Capture(sExpected, bModified) && bModified; }, 10000, kLookMs));
        }
        else
            ASSERT_TRUE(Capture(sExpected, bModified));
        EXPECT_TRUE(Reach(rRoute)) << "the state was not reached";
        // What the state did may have changed the project: looked at again while no dialog holds the
        // application; a project that keeps moving (a deck plays) is checked by its reopening alone.
        std::string sNow, sAgain;
        bool bNowModified = false;
        if (Capture(sNow, bNowModified, 300) && Capture(sAgain, bNowModified, 300))
        {
            sExpected = sNow == sAgain ? sNow : std::string();
            bModified = bNowModified;
        }
        const double fClose = pInstance->Close(eEnding);
        fLongest = std::max(fLongest, fClose);
        std::printf("%-56s %-28s %8.1f ms\n", rRoute.sName.c_str(), NameOf(eEnding), fClose);
        std::fflush(stdout);
        EXPECT_LT(fClose, kCloseBoundMs);
        EXPECT_EQ(Log().find(L"did not end within"), OZStrW::npos);
        EXPECT_NE(Log().find(L"Application is closed, Session Time: "), OZStrW::npos);
        const std::vector<OZStrW> vsKept = KeptUnseen();
        EXPECT_EQ(vsKept.size(), bModified ? 1u : 0u) << "a project with changes is kept, one without is not";
        EXPECT_TRUE(CopyIn(Unseen()).empty()) << "the closed instance's copy stayed";
        if (vsKept.size() == 1 && !sExpected.empty())
        {
            EXPECT_EQ(OZTestFolder::ReadBytes(vsKept[0]), sExpected) << "the kept file is not what the user had";
        }
        // The kept file is offered and reopened after the first state of each kind of way in, and
        // every eighth; otherwise it goes before the next instance starts.
        const bool bReopen = vsKept.size() == 1 && (r == 0 || rRoute.eKind != vRoutes[r - 1].eKind || r % 8 == 0);
        if (vsKept.size() == 1 && !bReopen)
            DeleteFileW(vsKept[0].c_str());
        AfterClose(FACE::kThisProgram);
        GoneAway();
        pInstance = std::make_unique<OZInstance>(FACE::kThisProgram);
        ASSERT_TRUE(pInstance->IsOpen());
        ExpectPlaysAndReopens(*pInstance, FACE::kThisProgram, bReopen);
        EXPECT_FALSE(HasDump());
        // The next case begins with a new project.
        if (bReopen)
        {
            const HWND hwnd = ProductMainWindow();
            PostCommand(hwnd, kCmdNew);
            EXPECT_TRUE(WaitFor([&] { return TitleOf(hwnd) == L"Untitled - Norvane"; }, 10000, kLookMs));
        }
    }
    pInstance->Close(ENDING::kEffClose);
    AfterClose(FACE::kThisProgram);
    std::printf("longest close: %.1f ms\n", fLongest);
}

// Norvane.dll itself, closed in each way a host ends an instance while its keyboard commands show
// their dialogs (the save question of New and of Exit, the Open and Save As dialogs, the settings)
// over a changed project: each close ends within the bound, the module goes with its instance, the
// change is kept and the next instance offers it and opens it.
TEST_F(ProductClose, NorvaneDllClosedInItsDialogsKeepsTheChangeAndTheNextInstancePlaysAndOffersIt)
{
    SeedInteger(L"appGL", 1);
    const ENDING aEndings[] = {ENDING::kEffClose, ENDING::kSuspendThenClose, ENDING::kCloseFromAnotherThread};
    const struct
    {
        uint32_t nCommand;
        const char* pszState;
    } aStates[] = {{0, "nothing open"},
                   {kCmdNew, "New's save question"},
                   {kCmdOpen, "the Open dialog"},
                   {kCmdSaveAs, "the Save As dialog"},
                   {kCmdSettings, "the settings"},
                   {kCmdExit, "Exit's save question"}};
    ForgetLog();
    auto pInstance = std::make_unique<OZInstance>(FACE::kModule);
    ASSERT_TRUE(pInstance->IsOpen());
    ExpectPlaysAndReopens(*pInstance, FACE::kModule, false);
    for (size_t i = 0; i < sizeof(aStates) / sizeof(aStates[0]); ++i)
    {
        // Taking turns keeps it short: the first state meets every way, each other state one.
        for (size_t e = 0; e < 3; ++e)
        {
            if (i > 0 && e != i % 3)
                continue;
            const ENDING eEnding = aEndings[e];
            SCOPED_TRACE(std::string(aStates[i].pszState) + ", " + NameOf(eEnding));
            HWND hwnd = ProductMainWindow();
            ASSERT_NE(hwnd, nullptr);
            PostCommand(hwnd, kCmdInsert);
            ASSERT_TRUE(WaitFor([&] { return TitleOf(hwnd).find(L"* - Norvane") != OZStrW::npos; }, 10000, kLookMs));
            if (aStates[i].nCommand)
            {
                PostCommand(hwnd, aStates[i].nCommand);
                Settle(hwnd);
            }
            const double fClose = pInstance->Close(eEnding);
            std::printf("Norvane.dll: %-28s %-28s %8.1f ms\n", aStates[i].pszState, NameOf(eEnding), fClose);
            std::fflush(stdout);
            EXPECT_LT(fClose, kCloseBoundMs);
            // The module goes once the application's end has run on alone (a driver probe the settings
            // started may hold it a while longer under load).
            EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, kLookMs));
            EXPECT_EQ(Log().find(L"did not end within"), OZStrW::npos);
            EXPECT_NE(Log().find(L"Application is closed, Session Time: "), OZStrW::npos);
            EXPECT_EQ(KeptUnseen().size(), 1u);
            AfterClose(FACE::kModule);
            pInstance = std::make_unique<OZInstance>(FACE::kModule);
            ASSERT_TRUE(pInstance->IsOpen());
            ExpectPlaysAndReopens(*pInstance, FACE::kModule, true);
            EXPECT_FALSE(HasDump());
            if (HasFailure())
                break;
        }
    }
    pInstance->Close(ENDING::kEffClose);
    AfterClose(FACE::kModule);
}

// A project whose end is slow (a hosted plug-in that takes seconds to close) does not hold the host:
// its close returns once the change is kept, and the rest of the application's end runs on alone until
// the module goes; the closing line is logged and the next instance plays and offers the change.
TEST_F(ProductClose, NorvaneDllClosedOverAProjectSlowToEndReturnsOnceTheChangeIsKept)
{
    SeedInteger(L"appGL", 1);
    const DWORD kPluginCloseMs = 4000;
    Vst2Test::OZTestModule gain(L"Gain");
    ASSERT_TRUE(gain.IsLoaded());
    // The plainest project that names the plug-in, waiting to be offered as a close would have kept it.
    const std::string sModule = OZString::WideToMultiByte(Vst2Test::PluginPath(L"Gain"), OZString::kEncodingUtf8);
    CreateDirectoryW(Kept().c_str(), nullptr);
    CreateDirectoryW(Unseen().c_str(), nullptr);
    OZTestFolder::WriteBytes(Unseen() + L"Slow.nxp",
                             "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<project app=\"518046\" "
                             "ver=\"1.0.0.0\"><mixer app=\"518046\" active=\"0\"><channel><rack "
                             "app=\"518046\"><device type=\"input\"/><device type=\"vst2\" path=\"" +
                                 sModule + "\"/><device type=\"output\"/></rack></channel></mixer></project>");
    ForgetLog();
    auto pInstance = std::make_unique<OZInstance>(FACE::kModule);
    ASSERT_TRUE(pInstance->IsOpen());
    ASSERT_FALSE(ExpectPlaysAndReopens(*pInstance, FACE::kModule, true).empty());
    ASSERT_GE(gain.Log().nCalls, 1u) << "the plug-in of the project was not opened";
    gain.pfnOption(kTestVst2OptionCloseStall, kPluginCloseMs);
    const HWND hwnd = ProductMainWindow();
    ASSERT_NE(hwnd, nullptr);
    PostCommand(hwnd, kCmdInsert);
    ASSERT_TRUE(WaitFor([&] { return TitleOf(hwnd).find(L"* - Norvane") != OZStrW::npos; }, 10000, kLookMs));
    const double fClose = pInstance->Close(ENDING::kEffClose);
    std::printf("Norvane.dll: a plug-in slow to close          effClose %8.1f ms\n", fClose);
    std::fflush(stdout);
    EXPECT_LT(fClose, static_cast<double>(kPluginCloseMs) / 2);
    EXPECT_EQ(KeptUnseen().size(), 1u) << "the close returned before the change was kept";
    EXPECT_FALSE(IsWindowVisible(hwnd)) << "the window stayed on the screen after the close";
    EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, kLookMs))
        << "the application's end did not run on to its end";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_NE(Log().find(L"Application is closed, Session Time: "), OZStrW::npos);
    EXPECT_EQ(Log().find(L"did not end within"), OZStrW::npos);
    gain.pfnOption(kTestVst2OptionCloseStall, 0);
    AfterClose(FACE::kModule);
    pInstance = std::make_unique<OZInstance>(FACE::kModule);
    ASSERT_TRUE(pInstance->IsOpen());
    ExpectPlaysAndReopens(*pInstance, FACE::kModule, true);
    EXPECT_FALSE(HasDump());
    pInstance->Close(ENDING::kEffClose);
    AfterClose(FACE::kModule);
}

// A second instance opened while the first one's application runs passes silence and shows its
// notice; once the host closes the first (its save question up over a changed project), the second
// starts and plays. One refused and closed while it waits ends at once, and the first plays on.
TEST_F(ProductClose, AnInstanceRefusedWhileAnotherRunsStartsOnceThatOneHasGoneAndPlays)
{
    SeedInteger(L"appGL", 1);
    const auto Notices = [] {
        return OZTestOutside::WindowsOf(GetCurrentProcessId(), OZStrW(), L"Norvane.RefusedInstance").size();
    };
    auto pFirst = std::make_unique<OZInstance>(FACE::kThisProgram);
    ASSERT_TRUE(pFirst->IsOpen());
    ExpectPlaysAndReopens(*pFirst, FACE::kThisProgram, false);
    {
        OZInstance refused(FACE::kModule);
        ASSERT_TRUE(refused.IsOpen());
        EXPECT_TRUE(WaitFor([&] { return Notices() == 1; }, 10000, kLookMs));
        EXPECT_FALSE(refused.Plays(1000));
        const double fClose = refused.Close(ENDING::kEffClose);
        std::printf("refused instance, closed while it waits: %.1f ms\n", fClose);
        EXPECT_LT(fClose, kCloseBoundMs);
        EXPECT_TRUE(WaitFor([&] { return Notices() == 0; }, 10000, kLookMs));
    }
    EXPECT_TRUE(pFirst->Plays(5000)) << "the running instance stopped";

    OZInstance second(FACE::kModule);
    ASSERT_TRUE(second.IsOpen());
    EXPECT_TRUE(WaitFor([&] { return Notices() == 1; }, 10000, kLookMs));
    const uint32_t nSilentBefore = second.SilentBlocks();
    EXPECT_FALSE(second.Plays(1000));
    EXPECT_GT(second.SilentBlocks(), nSilentBefore) << "the refused instance did not pass silence";
    const HWND hwnd = ProductMainWindow();
    PostCommand(hwnd, kCmdInsert);
    ASSERT_TRUE(WaitFor([&] { return TitleOf(hwnd).find(L"* - Norvane") != OZStrW::npos; }, 10000, kLookMs));
    PostCommand(hwnd, kCmdNew);   // the save question
    Settle(hwnd);
    const double fClose = pFirst->Close(ENDING::kEffClose);
    std::printf("first instance, its save question up: %.1f ms\n", fClose);
    EXPECT_LT(fClose, kCloseBoundMs);
    pFirst.reset();
    OZLog::Close();
    DWORD nMs = 0;
    EXPECT_TRUE(second.Plays(kPlaysWithinMs, &nMs)) << "the instance that waited never played";
    std::printf("the instance that waited played %lu ms after the first closed\n", static_cast<unsigned long>(nMs));
    EXPECT_EQ(Notices(), 0u);
    // The first one's change is kept: still unseen, or offered by the second already.
    EXPECT_EQ(KeptUnseen().size() + OZTestFolder::FileNames(Kept(), L"*.nxp").size(), 1u);
    second.Close(ENDING::kEffClose);
    AfterClose(FACE::kModule);
    EXPECT_FALSE(HasDump());
}

// What a host's close kept is offered by the next start of the program alone as well: Norvane.exe
// names the file once its start has ended (after a first start's settings), and opens it on yes.
TEST_F(ProductClose, NorvaneExeStartedNextOffersWhatAHostsCloseKeptAndOpensIt)
{
    SeedInteger(L"appGL", 1);
    {
        OZInstance instance(FACE::kModule);
        ASSERT_TRUE(instance.IsOpen());
        ExpectPlaysAndReopens(instance, FACE::kModule, false);
        const HWND hwnd = ProductMainWindow();
        PostCommand(hwnd, kCmdInsert);
        ASSERT_TRUE(WaitFor([&] { return TitleOf(hwnd).find(L"* - Norvane") != OZStrW::npos; }, 10000, kLookMs));
        EXPECT_LT(instance.Close(ENDING::kEffClose), kCloseBoundMs);
    }
    AfterClose(FACE::kModule);
    const std::vector<OZStrW> vsKept = KeptUnseen();
    ASSERT_EQ(vsKept.size(), 1u);
    const OZStrW sName = OZFileSystem::GetFileName(vsKept[0], 0);
    PROCESS_INFORMATION sProcess = {};
    ASSERT_TRUE(Start(sProcess));
    const HWND hwnd = OZTestOutside::WaitForWindow(sProcess.dwProcessId, L"Untitled - Norvane", 60000);
    EXPECT_NE(hwnd, nullptr);
    // A first start without a driver opens its settings first: Escape closes them.
    if (hwnd && WaitFor([&] { return Log().find(L"Show Settings") != OZStrW::npos; }, 30000, kLookMs))
    {
        Sleep(500);
        PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    }
    EXPECT_TRUE(WaitFor(
        [&] {
            const OZStrW sLog = Log();
            const size_t nOffered = sLog.find(L"Kept Project Offered: ");
            return nOffered != OZStrW::npos && sLog.find(sName, nOffered) != OZStrW::npos;
        },
        30000, kLookMs))
        << "the kept file was not offered";
    Sleep(500);
    PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(hwnd, WM_KEYUP, VK_RETURN, 0xC01C0001);
    EXPECT_TRUE(WaitFor([&] { return TitleOf(hwnd) == sName + L" - Norvane"; }, 20000, kLookMs))
        << "the kept project did not open";
    PostCommand(hwnd, kCmdExit);
    EXPECT_EQ(Finish(sProcess, 30000), 0u);
    EXPECT_EQ(OZTestFolder::ReadBytes(Kept() + sName + L".nxp").substr(0, 5), "<?xml");
    EXPECT_FALSE(HasDump());
}

// A host that ends its process (ExitProcess) without closing the effect: nothing of the program may
// run then (its module's detach happens with every other thread gone), so what is kept is the last
// copy the application wrote of its changed project while the user paused. The host ends by its own
// exit, never hanging or faulting in the module, and the next start offers the copy and reopens it.
// One state of each kind, the program's face and Norvane.dll's.
TEST_F(ProductClose, AHostThatEndsItsProcessLeavesTheLastCopyWhichTheNextStartOffers)
{
    SeedInteger(L"appGL", 1);
    std::vector<ROUTE> vRoutes;
    std::string sNew;
    {
        OZInstance instance(FACE::kThisProgram);
        ASSERT_TRUE(instance.IsOpen());
        ExpectPlaysAndReopens(instance, FACE::kThisProgram, false);
        MakeFiles();
        bool bModified = false;
        ASSERT_TRUE(Capture(sNew, bModified));
        vRoutes = Survey(MadeFilesIn(_files.Path(L"")));
    }
    AfterClose(FACE::kThisProgram);
    GoneAway();
    struct CHILD
    {
        FACE eFace;
        OZStrW sRoute;
        std::string sName;
    };
    std::vector<CHILD> vChildren;
    std::vector<ROUTE::KIND> veSeen;
    for (size_t r = 0; r < vRoutes.size(); ++r)
    {
        if (std::find(veSeen.begin(), veSeen.end(), vRoutes[r].eKind) != veSeen.end() || !vRoutes[r].bChange)
            continue;
        veSeen.push_back(vRoutes[r].eKind);
        vChildren.push_back({FACE::kThisProgram, std::to_wstring(r), vRoutes[r].sName});
    }
    for (const uint32_t nCommand : {0u, kCmdNew})
        vChildren.push_back({FACE::kModule, L"c" + std::to_wstring(nCommand),
                             "Norvane.dll, keyboard command " + std::to_string(nCommand)});
    const OZStrW sExpected = _files.Path(L"Expected.nxp");
    for (const CHILD& rChild : vChildren)
    {
        SCOPED_TRACE(rChild.sName);
        SetEnvironmentVariableW(kChildRoute, rChild.sRoute.c_str());
        SetEnvironmentVariableW(kChildFace, rChild.eFace == FACE::kModule ? L"module" : L"program");
        SetEnvironmentVariableW(kChildFiles, _files.Path(L"").c_str());
        SetEnvironmentVariableW(kChildExpected, sExpected.c_str());
        DeleteFileW(sExpected.c_str());
        ForgetLog();
        OZTestChild child(L"tests\\test_productclose.exe");
        ASSERT_TRUE(child.Start(L"--gtest_filter=ProductCloseChild.DISABLED_HostEndsItsProcess "
                                L"--gtest_also_run_disabled_tests"));
        ASSERT_TRUE(child.Wait(180000)) << "the host did not end";
        EXPECT_EQ(child.ExitCode(), kChildExited) << "the host did not end by its own exit";
        const std::string sCopy = OZTestFolder::ReadBytes(sExpected);
        EXPECT_FALSE(sCopy.empty()) << "the host saw no copy";
        EXPECT_NE(sCopy, sNew) << "the copy does not hold the change";
        EXPECT_TRUE(OZTestFolder::FileNames(Unseen(), L"*.lock").empty()) << "the ended process's lock stayed";
        ForgetLog();
        OZInstance next(FACE::kThisProgram);
        ASSERT_TRUE(next.IsOpen());
        ExpectPlaysAndReopens(next, FACE::kThisProgram, true, sCopy);
        next.Close(ENDING::kEffClose);
        AfterClose(FACE::kThisProgram);
        EXPECT_FALSE(HasDump());
        if (HasFailure())
            break;
    }
    for (const wchar_t* pszName : {kChildRoute, kChildFace, kChildFiles, kChildExpected})
        SetEnvironmentVariableW(pszName, nullptr);
}

// The child host of the test above: opens the effect, changes the project, waits for the copy, goes
// into the state, and ends its process without closing the effect, once the application has had
// time to write the copy of whatever the state changed. Runs only when the test above starts it.
TEST(ProductCloseChild, DISABLED_HostEndsItsProcess)
{
    wchar_t szValue[2048] = {};
    const auto Env = [&](const wchar_t* arg_pszName) {
        szValue[0] = 0;
        GetEnvironmentVariableW(arg_pszName, szValue, 2048);
        return OZStrW(szValue);
    };
    const OZStrW sRoute = Env(kChildRoute);
    const FACE eFace = Env(kChildFace) == L"module" ? FACE::kModule : FACE::kThisProgram;
    const OZStrW sFiles = Env(kChildFiles);
    const OZStrW sExpected = Env(kChildExpected);
    ASSERT_FALSE(sRoute.empty());
    const OZStrW sUnseen = OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira\\Norvane\\Kept projects\\Unseen\\";
    OZInstance instance(eFace);
    ASSERT_TRUE(instance.IsOpen());
    ASSERT_TRUE(instance.Plays(kPlaysWithinMs));
    ASSERT_TRUE(WaitFor([] { return ProductMainWindow() != nullptr; }, 60000, kLookMs));
    const HWND hwnd = ProductMainWindow();
    const OZStrW sLog = OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira\\Norvane\\ErrorLog.html";
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string sBytes = OZTestFolder::ReadBytes(sLog);
            return OZStrW(reinterpret_cast<const wchar_t*>(sBytes.data()), sBytes.size() / 2).find(L"Rescan Plugins") !=
                   OZStrW::npos;
        },
        60000, kLookMs));
    // The ways in are found as the parent found them, in the new project's window.
    const std::vector<ROUTE> vRoutes = eFace == FACE::kThisProgram ? Survey(MadeFilesIn(sFiles)) : std::vector<ROUTE>();
    PostCommand(hwnd, eFace == FACE::kThisProgram ? kCmdMute : kCmdInsert);
    ASSERT_TRUE(WaitFor([&] { return !CopyIn(sUnseen).empty(); }, 30000, kLookMs)) << "no copy was written";
    if (sRoute[0] == L'c')
    {
        if (const uint32_t nCommand = static_cast<uint32_t>(std::wcstoul(sRoute.c_str() + 1, nullptr, 10)))
        {
            PostCommand(hwnd, nCommand);
            Settle(hwnd);
        }
    }
    else
    {
        const size_t nRoute = static_cast<size_t>(std::wcstoul(sRoute.c_str(), nullptr, 10));
        ASSERT_LT(nRoute, vRoutes.size());
        EXPECT_TRUE(Reach(vRoutes[nRoute]));
    }
    // A copy of what the state changed comes once the user pauses, and only between the user's steps.
    Sleep(static_cast<DWORD>(OZProduct::kKeepQuiet) + 1500);
    std::string sCopy, sAgain;
    do
    {
        sCopy = OZTestFolder::ReadBytes(CopyIn(sUnseen));
        Sleep(200);
        sAgain = OZTestFolder::ReadBytes(CopyIn(sUnseen));
    } while (sCopy != sAgain);
    OZTestFolder::WriteBytes(sExpected, sCopy);
    ExitProcess(kChildExited);
}
