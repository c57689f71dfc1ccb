// The main window driven as a user drives it, by posted pointer messages: the rack list's menu, its
// scrolling by the wheel and by its bar, the wheel over whatever lies under the pointer, the mixer's
// switches, the View and Help menus, the selected device's mark, and a panel's drag by its title
// however it ends. Screenshots are saved beside the test program for people to look at.
#include "support/OZTestModal.h"
#include "support/ProductTestFixture.h"

#include "devices/OZGain.h"
#include "gui/OZDockable.h"
#include "gui/OZDragImage.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZMainMenu.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/device/IDevice.h"
#include "rack/device/OZDevice.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZOutput.h"

namespace {

class ProductWindowInput : public ProductFixture
{
protected:
    ProductWindowInput() : ProductFixture(L"NorvaneTest-productshell", L"ProductWindowInput") {}

    // The product in a shown window of 1200 x 800 at the screen's top left, drawn once.
    OZProduct& Shown()
    {
        OZProduct& rProduct = Create();
        const HWND hwnd = rProduct.GetHwnd();
        MoveWindow(hwnd, 0, 0, 1200, 800, FALSE);
        ShowWindow(hwnd, SW_SHOW);
        KeepOnTop(hwnd);
        PumpFor(300, kRunLoop);
        return rProduct;
    }
    OZBattery& Battery() { return *pProduct->GetMixer()->GetBattery(); }
    // Pumps until the control has stood still in the window for a while (the rack row glides to
    // centre the selected rack); answers its centre in the window then.
    OZPoint StillCentre(OZControl* arg_pControl)
    {
        OZPoint pt = CentreInWindow(arg_pControl);
        DWORD nSince = GetTickCount();
        PumpUntil(
            [&] {
                const OZPoint ptNow = CentreInWindow(arg_pControl);
                if (ptNow.x != pt.x || ptNow.y != pt.y)
                    pt = ptNow, nSince = GetTickCount();
                return GetTickCount() - nSince >= 300;
            },
            3000, kRunLoop);
        return pt;
    }
    // The rack of the new project's first channel.
    OZRack* FirstRack() { return pProduct->GetMixer()->GetChannel(0)->GetRack(); }
    // A visible menu among the main window's child forms; null for none.
    OZMenu* OpenPopup()
    {
        for (size_t i = 0; i < pProduct->GetChildFormCount(); ++i)
        {
            auto* pMenu = dynamic_cast<OZMenu*>(pProduct->GetChildForm(i));
            if (pMenu && pMenu->IsVisible())
                return pMenu;
        }
        return nullptr;
    }
};

TEST_F(ProductWindowInput, RackListOpensItsMenuAndScrollsByTheWheelAndItsBar)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZRack* pRack = FirstRack();
    ASSERT_NE(pRack, nullptr);
    // Enough devices that the output module lies below the box.
    const OZGain::OZState gain;
    for (int i = 0; i < 8; ++i)
        pRack->DeviceAdd(&gain, static_cast<uint32_t>(pRack->GetDevices().Size() - 1));
    PumpFor(300, kRunLoop);
    auto* pBox = dynamic_cast<OZScrollBox*>(Battery().GetBox());
    ASSERT_NE(pBox, nullptr);
    ASSERT_GT(pBox->GetExtent().height, pBox->GetBounds()->height);

    // The right button on the rack area beside the racks (they stand centred) opens the rack list's
    // menu.
    const OZPoint ptCentre = CentreInWindow(pBox);
    const OZPoint ptBox(ptCentre.x - pBox->GetBounds()->width / 2 + 10, ptCentre.y);
    ClickAt(hwnd, ptBox, WM_RBUTTONDOWN);
    ASSERT_TRUE(PumpUntil([&] { return OpenPopup() != nullptr; }, 2000, kRunLoop));
    OZMenu* pMenu = OpenPopup();
    EXPECT_EQ(pMenu->GetList().GetItems().size(), 5u);
    pMenu->Close();
    PumpFor(100, kRunLoop);

    // The wheel turned towards the user over the racks scrolls them up, whatever has the keyboard.
    rProduct.SetFocus(&rProduct);
    WheelAt(hwnd, ptBox, -120);
    ASSERT_TRUE(PumpUntil([&] { return pBox->GetOffsetY() < 0; }, 2000, kRunLoop));
    const int32_t nAfterWheel = pBox->GetOffsetY();

    // The vertical bar shows, and a press on its lower end scrolls further down.
    OZScrollBar* pBar = pBox->GetVertBar();
    ASSERT_TRUE(pBar->IsVisible());
    ASSERT_GT(pBar->GetBounds()->width, 0);
    ClickAt(hwnd, CentreInWindow(pBar->GetPart(OZScrollBar::kNext)));
    ASSERT_TRUE(PumpUntil([&] { return pBox->GetOffsetY() < nAfterWheel; }, 2000, kRunLoop));
    PumpFor(400, kRunLoop);
    SaveScreenshot(hwnd, L"productshell-racks-scrolled.png");
}

TEST_F(ProductWindowInput, WheelTurnsTheKnobUnderThePointerNotTheFocusedOne)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZChannel& rFirst = *rProduct.GetMixer()->GetChannel(0);
    OZChannel& rSecond = *rProduct.GetMixer()->GetChannel(1);
    OZWheel* pFocused = rFirst.GetState().wheelPan.GetControl();
    OZWheel* pUnder = rSecond.GetState().wheelPan.GetControl();
    ASSERT_TRUE(pFocused && pUnder);
    pFocused->SetFocus(pFocused);
    const float fFocused = pFocused->GetValue();
    const float fUnder = pUnder->GetValue();
    WheelAt(hwnd, CentreInWindow(pUnder), 120);
    ASSERT_TRUE(PumpUntil([&] { return pUnder->GetValue() != fUnder; }, 2000, kRunLoop));
    EXPECT_GT(pUnder->GetValue(), fUnder);
    EXPECT_EQ(pFocused->GetValue(), fFocused);
}

// Every switch shows its new state as soon as it is clicked, while it keeps the keyboard (its
// keyboard mark is a frame that lets the state show through): the mixer's M, S and FX, and the
// tape deck's Play.
TEST_F(ProductWindowInput, MixerSwitchesShowTheirStateAtOnceAfterAClick)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZChannel::STRIPSTATE& rState = rProduct.GetMixer()->GetChannel(0)->GetState();
    OZRack* pRack = FirstRack();
    ASSERT_NE(pRack, nullptr);
    ASSERT_EQ(pRack->GetDevices().Size(), 3u);
    auto* pDeck = dynamic_cast<OZDevice*>(pRack->GetDevices().Devices()[1]);
    ASSERT_NE(pDeck, nullptr);
    OZButtonSwitch* pPlay = pDeck->GetControl<OZButtonSwitch>("play");
    for (OZButtonSwitch* pSwitch :
         {rState.switchMute.GetControl(), rState.switchSolo.GetControl(), rState.switchFx.GetControl(), pPlay})
    {
        ASSERT_NE(pSwitch, nullptr);
        const int nBefore = pSwitch->GetValue();
        const OZPoint ptSwitch = CentreInWindow(pSwitch);
        ClickAt(hwnd, ptSwitch);
        ASSERT_TRUE(PumpUntil([&] { return pSwitch->GetValue() != nBefore; }, 2000, kRunLoop));
        PumpFor(200, kRunLoop);
        ASSERT_TRUE(pSwitch->IsFocused() != 0) << "the switch keeps the keyboard after its click";
        // Inside the switch's one-pixel edge, above its caption (which starts three pixels down): the
        // colour of its state.
        int32_t nWidth = 0, nHeight = 0;
        const std::vector<uint32_t> vPixels = Capture(hwnd, nWidth, nHeight);
        const OZRect& rc = *pSwitch->GetBounds();
        const int32_t nX = ptSwitch.x - rc.width / 2 + 2, nY = ptSwitch.y - rc.height / 2 + 2;
        ASSERT_TRUE(nX >= 0 && nX < nWidth && nY >= 0 && nY < nHeight);
        EXPECT_EQ(vPixels[static_cast<size_t>(nY * nWidth + nX)] & 0xFFFFFFu,
                  pSwitch->GetValue() > 0 ? 0xE09A2Au : 0x3A424Cu)
            << "switch value " << pSwitch->GetValue();
        if (pSwitch == pPlay)
            SavePixels(L"productshell-switches-clicked.png", nWidth, nHeight, vPixels);
    }
}

// The pointer over the window's close button, then off the window with no move reported to the
// window (another program's window takes the moves): the button's hover look goes and its hint does
// not stay, whether it was still to come or had shown. The hovered button and what is left are
// saved as pictures.
TEST_F(ProductWindowInput, APointerThatLeavesTheWindowLeavesNoHoverLookAndNoHint)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZCaption::OZCapBtn* pClose = rProduct.GetFrame().GetCaption()->GetButton(OZCaption::kClose);
    ASSERT_NE(pClose, nullptr);
    pClose->SetHint(L"Close", 1);
    OZHint& rHint = rProduct.GetHint();
    const OZRect rcClose = RectInWindow(pClose);
    const OZPoint ptOver = Centre(rcClose);
    const OZPoint ptAway(ptOver.x - 120, ptOver.y);   // the caption's plain background
    const POINT ptOutside = {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    POINT ptCorner = {0, 0};
    ClientToScreen(hwnd, &ptCorner);
    RECT rcClient = {};
    GetClientRect(hwnd, &rcClient);
    ASSERT_TRUE(ptOutside.x >= ptCorner.x + rcClient.right || ptOutside.y >= ptCorner.y + rcClient.bottom)
        << "no room beside the window";
    // The button's pixels.
    const auto Button = [&](const OZScreenshot& arg_rShot) {
        std::vector<uint32_t> vPixels;
        for (int32_t y = rcClose.top; y < rcClose.top + rcClose.height; ++y)
            for (int32_t x = rcClose.left; x < rcClose.left + rcClose.width; ++x)
                vPixels.push_back(arg_rShot.Contains(x, y) ? arg_rShot.At(x, y) : 0u);
        return vPixels;
    };

    const struct
    {
        const char* pszCase;
        bool bHintShown;   // the pointer leaves once the hint shows, else at once
        const wchar_t* pszOver;
        const wchar_t* pszLeft;
    } aCases[] = {{"the hint still to come", false, nullptr, L"productshell-hover-left-early.png"},
                  {"the hint shown", true, L"productshell-hover-over.png", L"productshell-hover-left.png"}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        const bool bSteady = GuiTest::WithSteadyPointer([&] {
            if (!PostWithPointer(hwnd, WM_MOUSEMOVE, 0, ptAway))
                return false;
            PumpFor(800, kRunLoop);   // the button's fade back, had it begun
            const std::vector<uint32_t> vPlain = Button(SaveScreenshot(hwnd, L"productshell-hover-away.png"));
            if (!PostWithPointer(hwnd, WM_MOUSEMOVE, 0, ptOver))
                return false;
            EXPECT_EQ(OZControl::_pHovered, pClose);
            if (rCase.bHintShown)
            {
                EXPECT_TRUE(PumpUntil([&] { return rHint.IsVisible() != 0; }, 5000, kRunLoop));
                PumpFor(300, kRunLoop);
                const OZScreenshot over = SaveScreenshot(hwnd, rCase.pszOver);
                EXPECT_NE(Button(over), vPlain) << "the button shows no hover look";
            }
            // Put again until it stays: the display's late report of the warp over the button can
            // bring it back once.
            if (!GuiTest::PlacePointer(ptOutside.x, ptOutside.y))
                return false;
            // Past the hint's delay and the button's fade.
            PumpFor(1500, kRunLoop);
            if (!GuiTest::PointerIs(ptOutside.x, ptOutside.y))
                return false;
            EXPECT_FALSE(rHint.IsVisible());
            EXPECT_NE(OZControl::_pHovered, pClose);
            const OZScreenshot left = SaveScreenshot(hwnd, rCase.pszLeft);
            EXPECT_EQ(Button(left), vPlain) << "the button keeps its hover look";
            return true;
        });
        EXPECT_TRUE(bSteady) << "the pointer never stayed where the test put it";
    }
}

// The menu entry firing the named command; null for none.
OZMenu::OZMenuList::IItem* EntryOf(OZMenu& arg_rMenu, const char* arg_pszCommand)
{
    const OZAutoInterface<IEvent> piCommand = OZWinUIContext::Lookup(arg_pszCommand);
    for (OZListView::IItem* pItem : arg_rMenu.GetList().GetItems())
    {
        auto* pEntry = dynamic_cast<OZMenu::OZMenuList::IItem*>(pItem);
        if (pEntry && piCommand && pEntry->GetCommand() == piCommand)
            return pEntry;
    }
    return nullptr;
}

bool Ticked(OZMenu::OZMenuList::IItem* arg_pEntry)
{
    auto* pButton = dynamic_cast<OZButton*>(arg_pEntry);
    return pButton && pButton->GetIconLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kDef) == L"icon_check";
}

// A panel's place in the window: its rectangle in the window's client area, and whether it is docked.
struct PLACE
{
    OZPoint ptCentre;
    int32_t nWidth, nHeight;
    uint32_t nState;
};
PLACE PlaceOf(OZForm* arg_pPanel)
{
    return {CentreInWindow(&arg_pPanel->GetFrame()), arg_pPanel->GetBounds()->width, arg_pPanel->GetBounds()->height,
            arg_pPanel->GetState()};
}

// The View menu, opened by a click on its place in the bar, holds an entry per panel, ticked while the
// panel shows; choosing it hides the panel (the others take its room), choosing it again brings the
// panel back docked where it was, and the bar stays in reach. The Help menu's last entry opens the
// About box.
TEST_F(ProductWindowInput, ViewMenuShowsAndHidesEachPanelTickedWhileShownAndHelpHasAbout)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZMainMenu* pBar = rProduct.GetFrame().GetMainMenu();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->GetItemCount(), 4u);
    auto* pView = dynamic_cast<OZMenu*>(pBar->GetItem(2)->GetMenu());
    auto* pHelp = dynamic_cast<OZMenu*>(pBar->GetItem(3)->GetMenu());
    ASSERT_TRUE(pView && pHelp);
    OZMenu::OZMenuList::IItem* pAbout = EntryOf(*pHelp, "about");
    ASSERT_NE(pAbout, nullptr);
    EXPECT_EQ(pAbout->GetText(), L"About Norvane");

    const auto Open = [&](size_t arg_nItem, OZMenu* arg_pMenu) {
        ClickAt(hwnd, CentreInWindow(pBar->GetItem(arg_nItem)));
        return PumpUntil([&] { return arg_pMenu->IsVisible() != 0; }, 2000, kRunLoop);
    };
    const struct
    {
        const char* pszCommand;
        const char* pszPanel;
    } aPanels[] = {{"view_mixer", "mixer"},
                   {"view_battery", "battery"},
                   {"view_plugins", "plugins"},
                   {"view_browser", "browser"},
                   {"view_midimon", "midimon"}};
    std::vector<PLACE> vBefore;
    for (const auto& rPanel : aPanels)
    {
        OZForm* pPanel = OZForm::Find(rPanel.pszPanel);
        ASSERT_NE(pPanel, nullptr) << rPanel.pszPanel;
        vBefore.push_back(PlaceOf(pPanel));
        EXPECT_EQ(vBefore.back().nState, static_cast<uint32_t>(OZForm::kMaximized)) << rPanel.pszPanel;
    }
    ASSERT_TRUE(Open(2, pView));
    for (const auto& rPanel : aPanels)
    {
        OZMenu::OZMenuList::IItem* pEntry = EntryOf(*pView, rPanel.pszCommand);
        ASSERT_NE(pEntry, nullptr) << rPanel.pszCommand;
        EXPECT_TRUE(OZForm::Find(rPanel.pszPanel)->IsVisible()) << rPanel.pszPanel;
        EXPECT_TRUE(Ticked(pEntry)) << rPanel.pszCommand;
    }
    PumpFor(300, kRunLoop);
    const OZScreenshot menu = SaveScreenshot(hwnd, L"productshell-view-menu.png");
    // Each tick stands clear of its entry's text: light pixels in the tick's place, none in the five
    // columns right of it.
    for (const auto& rPanel : aPanels)
    {
        auto* pEntry = dynamic_cast<OZButton*>(EntryOf(*pView, rPanel.pszCommand));
        ASSERT_NE(pEntry, nullptr);
        const OZRect& rcIcon = pEntry->GetIconRect();
        const OZPoint ptCentre = EntryPoint(*pView, EntryOf(*pView, rPanel.pszCommand));
        const int32_t nLeft = ptCentre.x - pEntry->GetBounds()->width / 2;
        const int32_t nTop = ptCentre.y - pEntry->GetBounds()->height / 2;
        const auto Light = [&](int32_t arg_nFrom, int32_t arg_nTo) {
            int nCount = 0;
            for (int32_t y = nTop; y < nTop + pEntry->GetBounds()->height; ++y)
                for (int32_t x = nLeft + arg_nFrom; x < nLeft + arg_nTo; ++x)
                    nCount += menu.Contains(x, y) && (menu.At(x, y) & 0xFFu) > 0xB0u &&
                                      (menu.At(x, y) >> 8 & 0xFFu) > 0xB0u && (menu.At(x, y) >> 16 & 0xFFu) > 0xB0u
                                  ? 1
                                  : 0;
            return nCount;
        };
        EXPECT_GT(Light(rcIcon.left, rcIcon.left + rcIcon.width), 3) << rPanel.pszCommand << ": the tick";
        EXPECT_EQ(Light(rcIcon.left + rcIcon.width, rcIcon.left + rcIcon.width + 5), 0)
            << rPanel.pszCommand << ": the text touches the tick";
    }

    // Each entry closes its shown panel, and brings it back when chosen again.
    for (size_t i = 0; i < std::size(aPanels); ++i)
    {
        OZForm* pPanel = OZForm::Find(aPanels[i].pszPanel);
        for (bool bShownAfter : {false, true})
        {
            ASSERT_TRUE(pView->IsVisible() || Open(2, pView)) << aPanels[i].pszCommand;
            OZMenu::OZMenuList::IItem* pEntry = EntryOf(*pView, aPanels[i].pszCommand);
            EXPECT_EQ(Ticked(pEntry), !bShownAfter) << aPanels[i].pszCommand;
            ClickAt(hwnd, EntryPoint(*pView, pEntry));
            EXPECT_TRUE(PumpUntil([&] { return (pPanel->IsVisible() != 0) == bShownAfter; }, 2000, kRunLoop))
                << aPanels[i].pszCommand;
            EXPECT_FALSE(pView->IsVisible()) << "the menu closes once an entry is chosen";
            if (i == 0 && !bShownAfter)
            {
                PumpFor(300, kRunLoop);
                SaveScreenshot(hwnd, L"productshell-view-mixer-hidden.png");
            }
        }
        PumpFor(100, kRunLoop);
        const PLACE after = PlaceOf(pPanel);
        EXPECT_EQ(after.nState, static_cast<uint32_t>(OZForm::kMaximized)) << aPanels[i].pszPanel << " docked again";
        EXPECT_NEAR(after.ptCentre.x, vBefore[i].ptCentre.x, 1) << aPanels[i].pszPanel;
        EXPECT_NEAR(after.ptCentre.y, vBefore[i].ptCentre.y, 1) << aPanels[i].pszPanel;
        EXPECT_NEAR(after.nWidth, vBefore[i].nWidth, 1) << aPanels[i].pszPanel;
        EXPECT_NEAR(after.nHeight, vBefore[i].nHeight, 1) << aPanels[i].pszPanel;
    }
    PumpFor(300, kRunLoop);
    SaveScreenshot(hwnd, L"productshell-view-panels-back.png");

    // About, from the Help menu: the box opens over the window (its modal loop runs the check) and
    // its OK button closes it.
    ASSERT_TRUE(Open(3, pHelp));
    bool bSeen = false, bOk = false;
    ModalTest::After(500, [&] {
        bSeen = true;
        auto* pOk = OZWinUIContext::_sDefault.GetControl<OZButton>("btn_about_ok");
        bOk = pOk && pOk->IsVisible() && rProduct.GetFocusedForm() == pOk->GetForm(0);
        if (bOk)
        {
            SaveScreenshot(hwnd, L"productshell-about.png");
            ClickAt(hwnd, CentreInWindow(pOk));
        }
    });
    ModalTest::After(5000, [] { PostQuitMessage(1); });   // whatever goes wrong, the box ends
    ClickAt(hwnd, EntryPoint(*pHelp, pAbout));
    PumpUntil([&] { return bSeen; }, 3000, kRunLoop);
    PumpFor(300, kRunLoop);
    ModalTest::StopTimers();
    EXPECT_FALSE(TakeQuit()) << "the About box did not close by its OK button";
    EXPECT_TRUE(bOk) << "the About box was not the focused form with its OK button";
}

// Four panels hidden together by the View menu leave the last one in the layout's place below the
// transport bar, which stays in sight; shown again, in the reverse order or in the order they were
// hidden, each comes back docked below the transport bar, never smaller than it stood, and once all
// are back each stands where it stood.
TEST_F(ProductWindowInput, ViewMenuBringsBackPanelsHiddenTogetherDockedBelowTheTransportBar)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZMainMenu* pBar = rProduct.GetFrame().GetMainMenu();
    ASSERT_NE(pBar, nullptr);
    auto* pView = dynamic_cast<OZMenu*>(pBar->GetItem(2)->GetMenu());
    ASSERT_NE(pView, nullptr);
    auto* pTransport = OZWinUIContext::_sDefault.GetControl<OZControl>("transportbar");
    ASSERT_NE(pTransport, nullptr);
    const struct
    {
        const char* pszCommand;
        const char* pszPanel;
    } aPanels[] = {
        {"view_plugins", "plugins"}, {"view_browser", "browser"}, {"view_mixer", "mixer"}, {"view_battery", "battery"}};
    const auto Choose = [&](const char* arg_pszCommand, OZForm* arg_pPanel, bool arg_bShown) {
        ClickAt(hwnd, CentreInWindow(pBar->GetItem(2)));
        if (!PumpUntil([&] { return pView->IsVisible() != 0; }, 2000, kRunLoop))
            return false;
        ClickAt(hwnd, EntryPoint(*pView, EntryOf(*pView, arg_pszCommand)));
        return PumpUntil([&] { return (arg_pPanel->IsVisible() != 0) == arg_bShown; }, 2000, kRunLoop) &&
               PumpUntil([&] { return pView->IsVisible() == 0; }, 2000, kRunLoop);
    };
    // The rectangle of a form in the window's client area.
    const auto RectOf = [](OZForm* arg_pForm) {
        const OZPoint pt = CentreInWindow(&arg_pForm->GetFrame());
        const OZRect& rc = *arg_pForm->GetBounds();
        return OZRect(pt.x - rc.width / 2, pt.y - rc.height / 2, rc.width, rc.height);
    };
    const OZRect rcTransport(CentreInWindow(pTransport).x - pTransport->GetBounds()->width / 2,
                             CentreInWindow(pTransport).y - pTransport->GetBounds()->height / 2,
                             pTransport->GetBounds()->width, pTransport->GetBounds()->height);
    const int32_t nBelowTransport = rcTransport.top + rcTransport.height;
    std::vector<PLACE> vBefore;
    for (const auto& rPanel : aPanels)
        vBefore.push_back(PlaceOf(OZForm::Find(rPanel.pszPanel)));
    const OZScreenshot before = SaveScreenshot(hwnd, L"productshell-view-all-panels.png");
    // Points of the transport bar: its tempo read-out, its play switch, its master knob.
    std::vector<OZPoint> vptTransport;
    for (const char* pszControl : {"ssegTempo", "transplay", "wheel_master_gain"})
    {
        auto* pControl = OZWinUIContext::_sDefault.GetControl<OZControl>(pszControl);
        ASSERT_NE(pControl, nullptr) << pszControl;
        vptTransport.push_back(CentreInWindow(pControl));
    }

    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound == 0 ? "shown in the reverse order" : "shown in the order hidden");
        for (const auto& rPanel : aPanels)
            ASSERT_TRUE(Choose(rPanel.pszCommand, OZForm::Find(rPanel.pszPanel), false)) << rPanel.pszPanel;
        PumpFor(300, kRunLoop);
        const OZScreenshot hidden = SaveScreenshot(hwnd, L"productshell-view-four-hidden.png");
        OZForm* pMonitor = OZForm::Find("midimon");
        ASSERT_TRUE(pMonitor && pMonitor->IsVisible());
        const OZRect rcMonitor = RectOf(pMonitor);
        EXPECT_GE(rcMonitor.top, nBelowTransport) << "the MIDI monitor covers the transport bar";
        EXPECT_GT(rcMonitor.height, 200);
        for (const OZPoint& pt : vptTransport)
        {
            ASSERT_TRUE(hidden.Contains(pt.x, pt.y) && before.Contains(pt.x, pt.y));
            EXPECT_EQ(hidden.At(pt.x, pt.y), before.At(pt.x, pt.y)) << pt.x << ", " << pt.y;
        }

        for (size_t n = 0; n < std::size(aPanels); ++n)
        {
            const size_t i = nRound == 0 ? std::size(aPanels) - 1 - n : n;
            OZForm* pPanel = OZForm::Find(aPanels[i].pszPanel);
            ASSERT_TRUE(Choose(aPanels[i].pszCommand, pPanel, true)) << aPanels[i].pszPanel;
            PumpFor(100, kRunLoop);
            EXPECT_EQ(pPanel->GetState(), static_cast<uint32_t>(OZForm::kMaximized))
                << aPanels[i].pszPanel << " docked again";
            const OZRect rc = RectOf(pPanel);
            EXPECT_GE(rc.top, nBelowTransport) << aPanels[i].pszPanel;
            EXPECT_GE(rc.left, -4) << aPanels[i].pszPanel;
            // Beside panels still hidden it takes their room too, never less than its own.
            EXPECT_GE(rc.width, vBefore[i].nWidth - 2) << aPanels[i].pszPanel;
            EXPECT_GE(rc.height, vBefore[i].nHeight - 2) << aPanels[i].pszPanel;
        }
        PumpFor(300, kRunLoop);
        const OZScreenshot back = SaveScreenshot(hwnd, nRound == 0 ? L"productshell-view-four-back.png"
                                                                   : L"productshell-view-four-back-2.png");
        for (size_t i = 0; i < std::size(aPanels); ++i)
        {
            OZForm* pPanel = OZForm::Find(aPanels[i].pszPanel);
            const PLACE after = PlaceOf(pPanel);
            EXPECT_EQ(after.nState, static_cast<uint32_t>(OZForm::kMaximized)) << aPanels[i].pszPanel;
            // Where it was.
            EXPECT_NEAR(after.ptCentre.x, vBefore[i].ptCentre.x, 2) << aPanels[i].pszPanel;
            EXPECT_NEAR(after.ptCentre.y, vBefore[i].ptCentre.y, 2) << aPanels[i].pszPanel;
            EXPECT_NEAR(after.nWidth, vBefore[i].nWidth, 2) << aPanels[i].pszPanel;
            EXPECT_NEAR(after.nHeight, vBefore[i].nHeight, 2) << aPanels[i].pszPanel;
        }
        for (const OZPoint& pt : vptTransport)
            EXPECT_EQ(back.At(pt.x, pt.y), before.At(pt.x, pt.y)) << pt.x << ", " << pt.y;
    }
}

// A press on a device's panel selects it, and the selected device shows its frame.
TEST_F(ProductWindowInput, SelectedDeviceShowsItsFrame)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    OZRack* pRack = FirstRack();
    ASSERT_NE(pRack, nullptr);
    ASSERT_EQ(pRack->GetDevices().Size(), 3u);
    auto* pDeck = dynamic_cast<OZDevice*>(pRack->GetDevices().Devices()[1]);
    ASSERT_NE(pDeck, nullptr);
    OZContainer* pPanel = pDeck->GetPanel();
    ASSERT_NE(pPanel, nullptr);
    // A press on the deck's panel, where no control of its own lies (its top left corner), once the
    // rack row has come to rest.
    const OZRect rc = pPanel->GetAbsoluteRect();
    OZPoint ptCentre = StillCentre(pPanel);
    ClickAt(hwnd, OZPoint(ptCentre.x - rc.width / 2 + 3, ptCentre.y - rc.height / 2 + 3));
    ASSERT_TRUE(PumpUntil([&] { return pDeck->IsSelected() != 0; }, 2000, kRunLoop));
    EXPECT_EQ(pPanel->GetFrame().asNames[OZAnimStyle::kDiffuse], L"rack_frame");
    ptCentre = StillCentre(pPanel);
    PumpFor(300, kRunLoop);
    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = Capture(hwnd, nWidth, nHeight);
    SavePixels(L"productshell-device-selected.png", nWidth, nHeight, vPixels);
    // The frame's colour lies on all four edges of the panel, half way along each; the next device's
    // panel, not selected, shows its own plain edge.
    const int32_t nLeft = ptCentre.x - rc.width / 2, nTop = ptCentre.y - rc.height / 2;
    const struct
    {
        int32_t x, y;
        uint32_t nColour;
    } aPoints[] = {{nLeft, ptCentre.y, 0x2A7FD4u},
                   {nLeft + rc.width - 1, ptCentre.y, 0x2A7FD4u},
                   {ptCentre.x, nTop, 0x2A7FD4u},
                   {ptCentre.x, nTop + rc.height - 1, 0x2A7FD4u},
                   {nLeft, nTop + rc.height + 20, 0x565E68u}};
    for (const auto& rPoint : aPoints)
    {
        ASSERT_TRUE(rPoint.x >= 0 && rPoint.x < nWidth && rPoint.y >= 0 && rPoint.y < nHeight);
        EXPECT_EQ(vPixels[static_cast<size_t>(rPoint.y * nWidth + rPoint.x)] & 0xFFFFFFu, rPoint.nColour)
            << rPoint.x << "," << rPoint.y;
    }
}

// A panel dragged by its title over another panel's edge shows the docking overlay there and follows the
// pointer as a picture. However the drag ends (released outside the window, Escape, the pointer's
// capture taken by another window, the window deactivated), the overlay and the picture go, no panel
// moves, and the button still held down drags nothing more. A press on the title that ends before
// the drag begins (the capture taken, the window deactivated) lets go of the title the same way.
// Each end is saved as a picture.
TEST_F(ProductWindowInput, APanelDragLeavesNothingItDrewHoweverItEnds)
{
    OZProduct& rProduct = Shown();
    const HWND hwnd = rProduct.GetHwnd();
    const char* const apszPanels[] = {"mixer", "battery", "plugins", "browser", "midimon"};
    std::vector<OZDockable*> vpPanels;
    std::vector<PLACE> vBefore;
    for (const char* pszPanel : apszPanels)
    {
        vpPanels.push_back(dynamic_cast<OZDockable*>(OZForm::Find(pszPanel)));
        ASSERT_NE(vpPanels.back(), nullptr) << pszPanel;
        vBefore.push_back(PlaceOf(vpPanels.back()));
        ASSERT_EQ(vBefore.back().nState, static_cast<uint32_t>(OZForm::kMaximized)) << pszPanel;
    }
    OZDockable* pDragged = vpPanels[1];   // the rack list, by its title
    OZDockable* pTarget = vpPanels[0];    // over the mixer
    const OZRect rcTitle = RectInWindow(pDragged->GetFrame().GetCaption());
    const OZPoint ptPress(rcTitle.left + rcTitle.width * 3 / 5, rcTitle.top + rcTitle.height / 2);
    const OZRect rcTarget = RectInWindow(&pTarget->GetFrame());
    // In the mixer's left edge band, where letting go docks: only there does the overlay show.
    const OZRect rcLayer = RectInWindow(pTarget->GetDockLayer());
    const OZPoint ptOver(rcLayer.left + pTarget->GetDockLayer()->GetEdge() / 2, rcLayer.top + rcLayer.height / 2);
    RECT rcClient = {};
    GetClientRect(hwnd, &rcClient);
    // Below the window, on the screen.
    const OZPoint ptOutside(rcClient.right / 2, rcClient.bottom + 40);
    POINT ptScreen = {ptOutside.x, ptOutside.y};
    ClientToScreen(hwnd, &ptScreen);
    ASSERT_LT(ptScreen.y, GetSystemMetrics(SM_CYSCREEN)) << "no room below the window";

    // How much of the target shows the overlay's blue tint.
    const auto Overlaid = [&](const OZScreenshot& arg_rShot) {
        size_t nBlue = 0;
        for (int32_t y = rcTarget.top; y < rcTarget.top + rcTarget.height; ++y)
            for (int32_t x = rcTarget.left; x < rcTarget.left + rcTarget.width; ++x)
            {
                if (!arg_rShot.Contains(x, y))
                    continue;
                const uint32_t n = arg_rShot.At(x, y);
                const uint32_t r = n >> 16 & 0xFFu, g = n >> 8 & 0xFFu, b = n & 0xFFu;
                nBlue += b >= 0x80 && b > r + 0x50 && g > r + 0x20 ? 1 : 0;
            }
        return static_cast<double>(nBlue) / (static_cast<double>(rcTarget.width) * rcTarget.height);
    };
    const auto NothingShows = [&]() -> ::testing::AssertionResult {
        if (rProduct.IsDragging())
            return ::testing::AssertionFailure() << "still dragging";
        if (OZDragImage::GetCurrent())
            return ::testing::AssertionFailure() << "the drag's picture stays";
        for (size_t i = 0; i < vpPanels.size(); ++i)
            if (vpPanels[i]->GetDockLayer()->IsVisible())
                return ::testing::AssertionFailure() << "the overlay stays over " << apszPanels[i];
        return ::testing::AssertionSuccess();
    };

    // Another window of this thread, to take the pointer's capture and the activation.
    const HWND hwndOther =
        CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, GetSystemMetrics(SM_CXSCREEN) - 2, 0,
                        2, 2, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwndOther, nullptr);
    enum END
    {
        kOutside,
        kEscape,
        kCaptureLost,
        kDeactivated,
    };
    const struct
    {
        const char* pszEnd;
        END eEnd;
        bool bPressOnly;   // ended while the title is pressed, before the pointer moves
        const wchar_t* pszPicture;
    } aEnds[] = {
        {"released outside the window", kOutside, false, L"productshell-panel-drag-outside.png"},
        {"Escape", kEscape, false, L"productshell-panel-drag-escape.png"},
        {"the capture lost", kCaptureLost, false, L"productshell-panel-drag-capture-lost.png"},
        {"the window deactivated", kDeactivated, false, L"productshell-panel-drag-deactivated.png"},
        {"the capture lost before the drag began", kCaptureLost, true, L"productshell-panel-press-capture-lost.png"},
        {"the window deactivated before the drag began", kDeactivated, true,
         L"productshell-panel-press-deactivated.png"}};
    bool bOverSaved = false;
    for (const auto& rEnd : aEnds)
    {
        SCOPED_TRACE(rEnd.pszEnd);
        // A case is made again when the pointer did not stay, or when another program's window came
        // up and took the activation or the pointer, which gives the drag up before the test does.
        const bool bSteady = GuiTest::WithSteadyPointer([&] {
            const auto GiveUp = [&] {
                PostWithPointer(hwnd, WM_LBUTTONUP, 0, ptOutside);   // where nothing takes the drop
                return false;
            };
            if (rEnd.eEnd == kDeactivated)
                SetActiveWindow(hwnd);
            // Press on the title, move it a little, then over the mixer's left edge.
            if (!PostWithPointer(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ptPress))
                return GiveUp();
            if (rEnd.bPressOnly && GetCapture() != hwnd)
                return GiveUp();
            if (!rEnd.bPressOnly &&
                (!PostWithPointer(hwnd, WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptPress.x + 30, ptPress.y + 30)) ||
                 !PostWithPointer(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ptOver) || DragTakenAway(rProduct)))
                return GiveUp();
            EXPECT_EQ(rProduct.IsDragging(), rEnd.bPressOnly ? 0u : 1u);
            if (!rEnd.bPressOnly)
            {
                EXPECT_EQ(rProduct.GetDropForm(), pTarget);
                EXPECT_TRUE(pTarget->GetDockLayer()->IsVisible());
                EXPECT_NE(OZDragImage::GetCurrent(), nullptr);
            }
            if (!bOverSaved && !rEnd.bPressOnly)
            {
                PumpFor(500, kRunLoop);
                const OZScreenshot over = SaveScreenshot(hwnd, L"productshell-panel-drag-over.png");
                if (DragTakenAway(rProduct))
                    return GiveUp();
                bOverSaved = true;
                EXPECT_GT(Overlaid(over), 0.5) << "the overlay does not show over the mixer";
            }

            switch (rEnd.eEnd)
            {
            case kOutside:
                if (!PostWithPointer(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ptOutside) || DragTakenAway(rProduct))
                    return GiveUp();
                // Nothing out there takes the drag: the overlay goes at once.
                EXPECT_TRUE(rProduct.IsDragging());
                EXPECT_FALSE(pTarget->GetDockLayer()->IsVisible());
                if (!PostWithPointer(hwnd, WM_LBUTTONUP, 0, ptOutside))
                    return false;
                break;
            case kEscape:
                PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
                PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0xC0000001);
                break;
            case kCaptureLost:
                SetCapture(hwndOther);
                ReleaseCapture();
                break;
            case kDeactivated:
                if (GetActiveWindow() != hwnd)
                    return GiveUp();
                SetActiveWindow(hwndOther);
                break;
            }
            PumpFor(50, kRunLoop);
            EXPECT_TRUE(NothingShows());
            EXPECT_EQ(OZControl::_pCaptured, nullptr) << "the title stays pressed";
            if (rEnd.eEnd != kOutside)
            {
                // The button still down, over another point of the mixer, then let go there: nothing
                // starts again, nothing docks.
                const bool bThere = PostWithPointer(hwnd, WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptOver.x + 20, ptOver.y));
                EXPECT_TRUE(NothingShows());
                if (!PostWithPointer(hwnd, WM_LBUTTONUP, 0, OZPoint(ptOver.x + 20, ptOver.y)) || !bThere)
                    return false;
            }
            return true;
        });
        EXPECT_TRUE(bSteady) << "the pointer never stayed where the test put it";
        GuiTest::PlacePointer(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        PumpFor(500, kRunLoop);   // the overlay's fade, had it begun
        EXPECT_TRUE(NothingShows());
        const OZScreenshot after = SaveScreenshot(hwnd, rEnd.pszPicture);
        EXPECT_LT(Overlaid(after), 0.02);
        for (size_t i = 0; i < vpPanels.size(); ++i)
        {
            const PLACE place = PlaceOf(vpPanels[i]);
            EXPECT_EQ(place.nState, static_cast<uint32_t>(OZForm::kMaximized)) << apszPanels[i];
            EXPECT_EQ(place.ptCentre.x, vBefore[i].ptCentre.x) << apszPanels[i];
            EXPECT_EQ(place.ptCentre.y, vBefore[i].ptCentre.y) << apszPanels[i];
            EXPECT_EQ(place.nWidth, vBefore[i].nWidth) << apszPanels[i];
            EXPECT_EQ(place.nHeight, vBefore[i].nHeight) << apszPanels[i];
        }
    }
    DestroyWindow(hwndOther);
}

}   // namespace
