// Popup menus and their entries: measuring, the wrapping keys, hover selection, sub-menus after the
// rest time (called directly and once through the real timer), separators, shortcut texts,
// predicates, choosing an entry, Enter and Escape, the chain of open menus closing to the menu bar,
// context menus, and the main-menu part of the form loader.
#include "forms/FormTestSupport.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZDC.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZMainMenu.h"
#include "gui/controls/OZMenuItem.h"
#include "support/OZTestImportPatch.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormTest;
using IMenuItem = OZMenu::OZMenuList::IItem;
using OZMenuItem = OZMenu::OZMenuList::OZMenuItem;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

// With a parent, ChildAdd takes hold of the menu and the creator's reference is given up here, so
// the returned pointer lives only as long as the parent keeps the menu. Without a parent that
// reference stays with the caller, who must Release it after handing the menu on.
OZMenu* NewMenu(OZForm* arg_pParent, int32_t arg_nItemHeight = 20)
{
    OZMenu* pMenu = new OZMenu(0);
    if (arg_pParent)
    {
        arg_pParent->ChildAdd(pMenu, 1);
        pMenu->Release();
    }
    pMenu->SetItemsHeight(arg_nItemHeight);
    return pMenu;
}

// The index is not checked, so it must be below the number of entries. The cast gives null for an
// item of another type.
OZMenuItem* Entry(OZMenu* arg_pMenu, size_t arg_nIndex)
{
    return dynamic_cast<OZMenuItem*>(arg_pMenu->GetList().GetItems()[arg_nIndex]);
}

// A command that records the ids it is fired with.
struct COMMAND : public IEvent
{
    // Ids are kept in firing order, so a test can check both how often the command ran and which
    // entry ran it.
    void Fire(uint64_t arg_nUserValue) override { vnIds.push_back(arg_nUserValue); }
    std::vector<uint64_t> vnIds;
};

// Answers 0 until a test sets bAnswer, so an entry holding a fresh one is disabled at the menu's
// first opening.
struct PREDICATE : public IMenuItem::IPredicate
{
    uint32_t Answer() override { return bAnswer; }
    uint32_t bAnswer = 0;
};

// A 400 x 300 top form drawn on the fake device, holding a menu of three entries 20 high.
struct MENUTREE
{
    MENUTREE()
    {
        piTop = NewTop(&vsLog, 400, 300);
        piTop->SetRenderer(ui.piRenderer);
        pMenu = NewMenu(piTop.PObject());
        for (const wchar_t* psz : {L"Open", L"Save", L"Exit"})
            pMenu->ItemAdd(psz);
    }
    OZListView::IItem* Current() { return pMenu->GetList().GetCurrent(); }
    // A sub-menu of one entry, "Recent", under the entry at that index (the entry holds it).
    OZMenu* AddRecentSubMenu(size_t arg_nEntry)
    {
        // Created without a parent, so the reference is still ours until the entry has taken its
        // own; the pointer returned is then a borrowed one.
        OZMenu* pSub = NewMenu(nullptr);
        pSub->ItemAdd(L"Recent");
        Entry(pMenu, arg_nEntry)->SetSubMenu(pSub);
        pSub->Release();
        return pSub;
    }

    // Members are destroyed from the last to the first: the top form goes before the log it was
    // given and before the fake device. pMenu is borrowed from piTop.
    CLEAN clean;
    GuiTest::FAKEUI ui;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZMenu* pMenu;
};

TEST(PopupMenu, MeasuresTextAndShortcutWithExpandedTabsBordersMarginsAndMaximumHeight)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    pMenu->SetBorder(2);
    OZParaStyle para;
    // The rectangle's width field holds the right margin here, not an extent: 6 on the left and 4
    // on the right add 10 to the menu's width.
    para._rcMargins.left = 6;
    para._rcMargins.width = 4;
    pMenu->SetItemPara(para);
    Entry(pMenu, 0)->SetAccelText(L"Ctrl+O");
    pMenu->_Measure();
    // Text and shortcut are measured as one string joined by a tab. The strict comparison below
    // makes sure that the tab adds room of its own; otherwise the width check would also pass for
    // a menu that left it out.
    const int32_t nText = TextWidth(L"Open\tCtrl+O", DT_EXPANDTABS);
    EXPECT_GT(nText, TextWidth(L"Open", 0) + TextWidth(L"Ctrl+O", 0));
    EXPECT_EQ(pMenu->GetBounds()->width, 6 + 4 + 2 * 2 + nText);
    // The borders count at the top and the bottom: 60 for the entries plus 4 gives 64.
    EXPECT_EQ(pMenu->GetBounds()->height, 3 * 20 + 2 * 2);

    OZMenu* pLong = NewMenu(tree.piTop.PObject());
    pLong->SetBorder(2);
    for (int i = 0; i < 10; ++i)
        pLong->ItemAdd(L"Entry");
    // Ten entries of 20 and two borders of 2. No _Measure call comes before this, because ItemAdd
    // keeps the bounds up to date by itself.
    EXPECT_EQ(pLong->GetBounds()->height, 204);
    pLong->SetMaxHeight(150);
    pLong->_Measure();
    // The maximum applies to the whole menu with its borders, so 204 is cut to exactly 150.
    EXPECT_EQ(pLong->GetBounds()->height, 150);
    // A minimum width wins over narrow entries.
    pLong->SetMinWidth(300);
    pLong->_Measure();
    EXPECT_EQ(pLong->GetBounds()->width, 300);
}

// Counts the texts measured while it is in place.
int g_nMeasured = 0;
// Stands in for DrawTextW during the measuring test. Calls with DT_CALCRECT only compute a size
// and are counted; drawing calls are not. Both kinds are passed on, so the sizes stay real.
int WINAPI CountingDrawText(HDC arg_hdc, LPCWSTR arg_pszText, int arg_nCount, LPRECT arg_pRect, UINT arg_nFormat)
{
    if (arg_nFormat & DT_CALCRECT)
        ++g_nMeasured;
    using PFN = int(WINAPI*)(HDC, LPCWSTR, int, LPRECT, UINT);
    // Looked up among the exports of user32.dll rather than called by name: a plain call could go
    // through the patched import and come back here without end.
    static const auto s_pfnReal =
        reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "DrawTextW")));
    return s_pfnReal(arg_hdc, arg_pszText, arg_nCount, arg_pRect, arg_nFormat);
}

TEST(PopupMenu, AddingAnEntryMeasuresOnlyThatEntry)
{
    // Long menus (plug-ins, presets) are built entry by entry: measuring every entry again on each
    // addition made building them quadratic.
    MENUTREE tree;
    OZMenu* pMenu = NewMenu(tree.piTop.PObject());
    // The counter is global, and the tree's own three entries have been added by now; from here on
    // only the new menu's entries count.
    g_nMeasured = 0;
    {
        OZTestImportPatch patch("user32.dll", "DrawTextW", reinterpret_cast<void*>(&CountingDrawText));
        ASSERT_TRUE(patch.IsSet());
        for (int i = 0; i < 200; ++i)
            pMenu->ItemAdd(i == 120 ? L"The widest entry of them all" : L"Entry " + std::to_wstring(i));
    }
    // One measurement for each addition. Measuring the whole list every time would give 1 + 2 +
    // ... + 200 = 20100.
    EXPECT_EQ(g_nMeasured, 200);
    // The widest entry decides, as a full measuring finds.
    const OZRect rcAdded = *pMenu->GetBounds();
    // This menu was given no border or margins, so its width is that of the text alone.
    EXPECT_EQ(rcAdded.width, TextWidth(L"The widest entry of them all", DT_EXPANDTABS));
    EXPECT_EQ(rcAdded.height, 200 * 20);
    // A full measuring must arrive at the same bounds as the 200 single steps, or a menu would
    // change its size at the next _Measure.
    pMenu->_Measure();
    EXPECT_EQ(*pMenu->GetBounds(), rcAdded);

    // A list emptied and filled again (a combo box's device list) is as wide as its new entries.
    pMenu->GetList().Clear();
    pMenu->ItemAdd(L"Short");
    // The list was cleared directly, not through the menu. A widest width remembered from before
    // would leave this single entry as wide as the old entry 120.
    EXPECT_EQ(pMenu->GetBounds()->width, TextWidth(L"Short", DT_EXPANDTABS));
}

TEST(PopupMenu, ArrowKeysWrapAroundAndSkipSeparators)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    // The text "-" turns the entry into a separator, which leaves entries 0 and 2 for the keys to
    // reach.
    Entry(pMenu, 1)->SetText(L"-");
    pMenu->PopupAt(10, 10);
    const auto Key = [&](uint32_t arg_nCode) { pMenu->KeyDown(OZKey(arg_nCode, 0), OZModifiers()); };
    const struct
    {
        uint32_t nKey;
        size_t nExpected;
    } aSteps[] = {{VK_DOWN, 0}, {VK_DOWN, 2}, {VK_DOWN, 0}, {VK_UP, 2}, {VK_UP, 0}, {VK_UP, 2}};
    // Nothing is current after opening, so the first Down takes entry 0. The next one passes over
    // 1 to 2, and the third wraps to 0; Up then goes to 2, 0 and 2 again, which is where the part
    // without wrapping starts.
    for (const auto& rStep : aSteps)
    {
        Key(rStep.nKey);
        EXPECT_EQ(tree.Current(), Entry(pMenu, rStep.nExpected)) << rStep.nKey;
    }
    // Without wrapping the ends stay current.
    pMenu->GetList().SetWrap(0);
    Key(VK_DOWN);
    EXPECT_EQ(tree.Current(), Entry(pMenu, 2));
    Key(VK_UP);
    EXPECT_EQ(tree.Current(), Entry(pMenu, 0));
    Key(VK_UP);
    EXPECT_EQ(tree.Current(), Entry(pMenu, 0));
}

TEST(PopupMenu, HoverSelectsTheEntryAndLeavingDeselectsEverything)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    pMenu->PopupAt(10, 10);
    // The entry gets the mouse move directly, so hover selection is tested without the top form
    // having to find the entry under the pointer.
    Entry(pMenu, 1)->MouseMove(OZPoint(3, 3), OZModifiers());
    EXPECT_EQ(tree.Current(), Entry(pMenu, 1));
    EXPECT_EQ(Entry(pMenu, 1)->IsSelected(), 1u);
    Entry(pMenu, 2)->MouseMove(OZPoint(3, 3), OZModifiers());
    EXPECT_EQ(tree.Current(), Entry(pMenu, 2));
    EXPECT_EQ(Entry(pMenu, 1)->IsSelected(), 0u);
    // The pointer leaves the menu for the top form's own area.
    tree.piTop->MouseMove(OZPoint(390, 290), OZModifiers());
    // The menu was opened at (10, 10) and is three entries of 20 high, so it ends near 70, well
    // above the point at 290.
    EXPECT_EQ(tree.Current(), nullptr);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Entry(pMenu, i)->IsSelected(), 0u) << i;
}

TEST(PopupMenu, RestingOnAnEntryOpensItsSubMenuAtItsTopAndAnEntryWithoutOneClosesIt)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    OZMenu* pSub = tree.AddRecentSubMenu(1);
    pMenu->PopupAt(50, 40);
    // A copy, not a reference, so the checks below compare with the place the menu had before its
    // sub-menu opened.
    const OZRect rcMenu = *pMenu->GetBounds();

    // Calling the timer handler directly stands for a finished rest time, so the test need not
    // wait.
    Entry(pMenu, 1)->OnTimer(OZMenuItem::kHoverTime, 0);
    EXPECT_EQ(pSub->IsVisible(), 1u);
    EXPECT_EQ(pMenu->GetSubMenu(), pSub);
    EXPECT_EQ(pSub->GetParentMenu(), pMenu);
    EXPECT_EQ(pSub->GetBounds()->left, rcMenu.right + 1);
    // An entry's bounds are relative to its menu, so the menu's own top has to be added before
    // comparing with the sub-menu, which lies in the top form.
    EXPECT_EQ(pSub->GetBounds()->top, rcMenu.top + Entry(pMenu, 1)->GetBounds()->top);
    EXPECT_EQ(tree.piTop->pFocused, pSub);
    // Losing the focus normally closes the chain of menus. A move into the menu's own sub-menu
    // must be told apart from that, or opening one would close its parent at once.
    EXPECT_EQ(pMenu->IsVisible(), 1u) << "the focus moved into its sub-menu";

    Entry(pMenu, 2)->OnTimer(OZMenuItem::kHoverTime, 0);
    EXPECT_EQ(pSub->IsVisible(), 0u);
    EXPECT_EQ(pMenu->GetSubMenu(), nullptr);
    EXPECT_EQ(pMenu->IsVisible(), 1u);
    EXPECT_EQ(tree.piTop->pFocused, pMenu) << "the menu takes the focus back";

    // No room on the right: the sub-menu opens flush with the menu's left edge.
    pMenu->Show(0);
    // Leaves only 5 between the menu and the right edge of the 400 wide top form, too little for
    // the sub-menu's text.
    pMenu->PopupAt(400 - rcMenu.width - 5, 40);
    Entry(pMenu, 1)->OnTimer(OZMenuItem::kHoverTime, 0);
    // The same step of one as on the right side, mirrored.
    EXPECT_EQ(pSub->GetBounds()->right, pMenu->GetBounds()->left - 1);
}

TEST(PopupMenu, TheRealHoverTimerOpensTheSubMenu)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    OZMenu* pSub = tree.AddRecentSubMenu(0);
    pMenu->PopupAt(50, 40);
    Entry(pMenu, 0)->MouseMove(OZPoint(3, 3), OZModifiers());
    EXPECT_TRUE(Entry(pMenu, 0)->GetHoverTimer().IsRunning());
    const DWORD nStart = GetTickCount();
    // The entry's timer has to fire by itself here, so messages are dispatched while waiting. The
    // limit makes a timer that never fires fail the next check instead of hanging the test.
    OZTestPump::PumpUntil([&] { return pSub->IsVisible() != 0; }, 3000,
                          OZTestPump::PUMP().Handling(OZTestPump::HANDLING::Dispatch));
    EXPECT_EQ(pSub->IsVisible(), 1u);
    // The unsigned difference stays right even when the tick count wraps round to zero between the
    // two readings.
    EXPECT_GE(GetTickCount() - nStart, 400u) << "not before its rest time";
    EXPECT_FALSE(Entry(pMenu, 0)->GetHoverTimer().IsRunning()) << "it fires once";
}

TEST(PopupMenu, SeparatorStaysDisabledAndDrawsOneCentredLine)
{
    MENUTREE tree;
    OZMenuItem* pEntry = Entry(tree.pMenu, 1);
    pEntry->SetText(L"-");
    EXPECT_EQ(pEntry->IsEnabled(), 0u);
    // A separator refuses to be enabled, so code that enables entries in general cannot make it
    // selectable.
    pEntry->SetEnabled(1);
    EXPECT_EQ(pEntry->IsEnabled(), 0u);
    OZParaStyle para;
    para._rcMargins.left = 5;
    para._rcMargins.width = 7;
    para._nColor = 0xFF112233;
    pEntry->SetFont(para);
    // Drops the calls recorded so far, so that only the drawing done by Validate is examined.
    tree.ui.piWinGL->vCalls.clear();
    pEntry->Validate();
    const auto vLines = tree.ui.piWinGL->CallsOf("DrawLines");
    ASSERT_EQ(vLines.size(), 1u);
    const int32_t nWidth = pEntry->GetBounds()->width;
    EXPECT_EQ(vLines[0].anValues[0], 2) << "one segment";
    // The four values are the x and y of the two end points. The line runs from the left margin 5
    // to the width less the right margin 7, at half the entry's height: 20 / 2 = 10.
    EXPECT_FLOAT_EQ(vLines[0].afPoints[0], 5.0f);
    EXPECT_FLOAT_EQ(vLines[0].afPoints[1], 10.0f);
    EXPECT_FLOAT_EQ(vLines[0].afPoints[2], static_cast<float>(nWidth - 7));
    EXPECT_FLOAT_EQ(vLines[0].afPoints[3], 10.0f);
    // Text back: enabled again.
    pEntry->SetText(L"Save");
    // The new text alone brings the entry back; no SetEnabled call follows it.
    EXPECT_EQ(pEntry->IsEnabled(), 1u);
}

TEST(PopupMenu, ShortcutTextIsDrawnRightAlignedOnTheEntrysLine)
{
    MENUTREE tree;
    OZMenuItem* pEntry = Entry(tree.pMenu, 0);
    pEntry->SetAccelText(L"Ctrl+O");
    tree.ui.piWinGL->vCalls.clear();
    pEntry->Validate();
    const auto vTexts = tree.ui.piWinGL->CallsOf("DrawText");
    // The entry's text is drawn first and the shortcut second, as two separate calls.
    ASSERT_EQ(vTexts.size(), 2u);
    EXPECT_EQ(vTexts[0].sSurface, L"Open");
    EXPECT_EQ(vTexts[1].sSurface, L"Ctrl+O");
    // DT_RIGHT is 2, DT_VCENTER 4 and DT_SINGLELINE 32, which add up to 38.
    EXPECT_EQ(vTexts[1].anValues[1], 38) << "right, vertically centred, single line";
    // The shortcut's rectangle spans the whole entry, so the alignment flag alone moves it to the
    // right edge.
    EXPECT_EQ(vTexts[1].oQuad.width, static_cast<float>(pEntry->GetBounds()->width));
    // An entry without one draws its text alone.
    tree.ui.piWinGL->vCalls.clear();
    Entry(tree.pMenu, 1)->SetText(L"Save all");
    Entry(tree.pMenu, 1)->Validate();
    EXPECT_EQ(tree.ui.piWinGL->CallsOf("DrawText").size(), 1u);
}

TEST(PopupMenu, MarkerSitsAtTheRightEdgeAndShowsOnlyWithASubMenu)
{
    MENUTREE tree;
    OZMenuItem* pEntry = Entry(tree.pMenu, 0);
    pEntry->SetMarkerIcon(L"arrow");   // 16 x 16 on the fake device
    pEntry->Validate();
    const int32_t nWidth = pEntry->GetBounds()->width;
    // The 16 high icon is centred in the 20 high entry: (20 - 16) / 2 = 2 from the top.
    EXPECT_EQ(pEntry->GetMarkerRect(), OZRect(nWidth - 16, 2, 16, 16));
    // Paints the entry once and counts the draws of the arrow alone. The log is cleared first, so
    // every call gives its own count and not a running total.
    const auto MarkerDraws = [&] {
        tree.ui.piWinGL->vCalls.clear();
        pEntry->Paint(0);
        size_t n = 0;
        for (const GuiTest::FAKECALL& rCall : tree.ui.piWinGL->CallsOf("Draw"))
            n += rCall.sSurface == L"arrow" ? 1 : 0;
        return n;
    };
    // The icon is already set at this point, yet without a sub-menu it must not be drawn.
    EXPECT_EQ(MarkerDraws(), 0u);
    OZMenu* pSub = NewMenu(nullptr);
    pEntry->SetSubMenu(pSub);
    pSub->Release();
    EXPECT_EQ(MarkerDraws(), 1u);
    // The test has given up its own reference, so pSub must not be used once the entry lets go of
    // it.
    pEntry->SetSubMenu(nullptr);
    EXPECT_EQ(MarkerDraws(), 0u);
}

TEST(PopupMenu, PredicatesAreAskedAgainEachTimeTheMenuOpens)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    PREDICATE* pPredicate = new PREDICATE();
    Entry(pMenu, 1)->SetPredicate(pPredicate);
    pPredicate->Release();   // the entry holds it
    pMenu->PopupAt(10, 10);
    // Opening the menu asks the predicate, which still answers 0.
    EXPECT_EQ(Entry(pMenu, 1)->IsEnabled(), 0u);
    EXPECT_EQ(Entry(pMenu, 0)->IsEnabled(), 1u) << "no predicate: left alone";
    pMenu->Show(0);
    pPredicate->bAnswer = 1;
    EXPECT_EQ(Entry(pMenu, 1)->IsEnabled(), 0u) << "asked only when it opens";
    pMenu->PopupAt(10, 10);
    EXPECT_EQ(Entry(pMenu, 1)->IsEnabled(), 1u);
    pMenu->Show(0);
    pPredicate->bAnswer = 0;
    pMenu->PopupAt(10, 10);
    EXPECT_EQ(Entry(pMenu, 1)->IsEnabled(), 0u);
    // A disabled entry is drawn at half opacity.
    Entry(pMenu, 1)->SetBackground(L"off", 0, OZAnimStyle::kDiffuse);
    Entry(pMenu, 1)->Validate();
    // Validate above fills the log as well; it is cleared so that the first draw found below comes
    // from Paint.
    tree.ui.piWinGL->vCalls.clear();
    Entry(pMenu, 1)->Paint(0);
    const auto vDraws = tree.ui.piWinGL->CallsOf("Draw");
    // Stops the test here when nothing was drawn, since the next line reads the first element.
    ASSERT_FALSE(vDraws.empty());
    EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.5f);
}

TEST(PopupMenu, ChoosingClosesTheMenusAndFiresTheCommandWithItsId)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    COMMAND* pCommand = new COMMAND();
    // Takes a reference of its own, so pCommand stays readable after the Release below. Both
    // entries share this one command and are told apart by the ids 7 and 9.
    OZAutoInterface<IEvent> piCommand(pCommand);
    pCommand->Release();
    Entry(pMenu, 0)->SetCommand(piCommand, 7);
    Entry(pMenu, 2)->SetCommand(piCommand, 9);

    // Enter without a current entry does nothing.
    pMenu->PopupAt(10, 10);
    // PopupAt opens the menu with no entry current, so there is nothing for Enter to choose. The
    // menu acts on Enter at key up, whereas the arrows act at key down.
    pMenu->KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(pMenu->IsVisible(), 1u);
    EXPECT_TRUE(pCommand->vnIds.empty());

    // A click on an entry.
    Entry(pMenu, 2)->MouseMove(OZPoint(3, 3), OZModifiers());
    Entry(pMenu, 2)->MouseDown(OZPoint(3, 3), kLeft);
    Entry(pMenu, 2)->MouseUp(OZPoint(3, 3), kLeft);
    EXPECT_EQ(pCommand->vnIds, std::vector<uint64_t>{9});
    EXPECT_EQ(pMenu->IsVisible(), 0u);
    EXPECT_EQ(tree.Current(), nullptr);

    // Enter on the current entry: one firing.
    pMenu->PopupAt(10, 10);
    // Closing has cleared the current entry, so Down takes entry 0, whose id is 7.
    pMenu->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
    pMenu->KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(pCommand->vnIds, (std::vector<uint64_t>{9, 7}));
    EXPECT_EQ(pMenu->IsVisible(), 0u);

    // An entry without a command only closes.
    pMenu->PopupAt(10, 10);
    // Goes straight to the step that a click and Enter have in common: close the menus, then fire
    // a command if there is one.
    pMenu->ItemActivate(Entry(pMenu, 1));
    EXPECT_EQ(pMenu->IsVisible(), 0u);
    EXPECT_EQ(pCommand->vnIds.size(), 2u);
}

TEST(PopupMenu, EscapeOrLosingTheFocusClosesTheWholeChainDownToTheMenuBar)
{
    MENUTREE tree;
    OZMenu* pMenu = tree.pMenu;
    OZMenu* pSub = tree.AddRecentSubMenu(0);
    OZMainMenu* pBar = tree.piTop->GetFrame().MakeMainMenu();
    tree.piTop->GetFrame().SetMainMenuHeight(20);
    pBar->AddItem(L"File", pMenu, OZStrW());

    // Both rounds use the same menus, so the second also shows that a closed chain can be opened
    // again.
    for (const char* pszHow : {"escape", "focus"})
    {
        pBar->OpenMenu(pMenu, 0);
        EXPECT_EQ(pMenu->GetParentMenu(), pBar);
        Entry(pMenu, 0)->OnTimer(OZMenuItem::kHoverTime, 0);
        // Without an open sub-menu the checks below could pass although nothing was closed, so the
        // test stops here.
        ASSERT_EQ(pSub->IsVisible(), 1u);
        // Escape goes to the innermost menu and still closes every level. In the other round the
        // focus moves to the top form, which is outside the chain.
        if (std::string(pszHow) == "escape")
            pSub->KeyUp(OZKey(VK_ESCAPE, 0), OZModifiers());
        else
            tree.piTop->SetFocus(tree.piTop.PObject());
        EXPECT_EQ(pSub->IsVisible(), 0u) << pszHow;
        EXPECT_EQ(pMenu->IsVisible(), 0u) << pszHow;
        // The links must be undone together with the hiding, from the bar to the menu and between
        // the menu and its sub-menu, or the next opening would start from a stale chain.
        EXPECT_EQ(pBar->GetOpenMenu(), nullptr) << pszHow;
        EXPECT_EQ(pMenu->GetSubMenu(), nullptr) << pszHow;
        EXPECT_EQ(pMenu->GetParentMenu(), nullptr) << pszHow;
    }
}

// A control whose "onMenu" listener hands over a new menu.
struct DESTROYED : public IEvent
{
    // Hooked to a menu's destroy event, so the count tells when a menu has really died without
    // touching its pointer.
    void Fire(uint64_t) override { ++n; }
    uint32_t n = 0;
};

// Hands each new menu to the caller together with the creator's reference, which is why there is
// no Release here. The using declaration keeps the base's other Fire overloads visible, which the
// override would hide.
struct MENUMAKER : public IEventValue1<OZMenu**>
{
    MENUMAKER() : piDestroyed(NewListener<DESTROYED>()) {}
    using IEventValue1<OZMenu**>::Fire;
    void Fire(OZMenu** arg_ppMenu, uint64_t) override
    {
        OZMenu* pMenu = new OZMenu(0);
        pMenu->SetItemsHeight(20);
        pMenu->ItemAdd(L"Copy");
        pMenu->_evDestroy.Add(OZAutoInterface<IEvent>(piDestroyed.PObject()));
        *arg_ppMenu = pMenu;
        pMade = pMenu;
    }
    // Borrowed and not reset when the menu dies; piDestroyed tells whether it may still be used.
    OZMenu* pMade = nullptr;
    OZAutoInterface<DESTROYED> piDestroyed;   // counts the made menus that died
};

TEST(PopupMenu, ContextMenuOpensOnTheTopmostFormAndIsReleasedOnceHidden)
{
    CLEAN clean;
    GuiTest::FAKEUI ui;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 400, 300);
    piTop->SetRenderer(ui.piRenderer);
    OZForm* pPanel = NewForm(piTop.PObject(), "panel", 0, &vsLog);
    pPanel->SetBounds(20, 20, 200, 200);
    // The outer control lies in the panel's client area and the inner one in the outer, so the
    // request has to climb from control to control, and the menu then has to pass over the panel
    // to reach the top form.
    auto* pOuter = GuiTest::NewChild<OZControl>(pPanel->GetFrame().GetClient());
    pOuter->SetBounds(0, 0, 100, 100);
    auto* pInner = GuiTest::NewChild<OZControl>(pOuter);
    pInner->SetBounds(10, 10, 50, 50);
    auto piMaker = NewListener<MENUMAKER>();
    pOuter->_evMenu.Add(OZAutoInterface<IEvent>(piMaker.PObject()), reinterpret_cast<uintptr_t>(pOuter));

    // The inner control has no listener: its request goes to its parent.
    pInner->KeyUp(OZKey(93, 0), OZModifiers());
    OZMenu* pMenu = piMaker->pMade;
    ASSERT_NE(pMenu, nullptr);
    // The parent is the top form and not the panel the controls lie in, so the menu is not
    // confined to the panel's area.
    EXPECT_EQ(pMenu->GetParentForm(), piTop.PObject());
    EXPECT_EQ(pMenu->IsChildForm(), 1u);
    EXPECT_EQ(pMenu->IsVisible(), 1u);
    EXPECT_EQ(pMenu->IsReleaseHidden(), 1u);
    EXPECT_EQ(pMenu->GetRendererHolder().PObject(), ui.piRenderer.PObject());
    // The maker owns this counter, so it can still be read after the menu is gone.
    DESTROYED* pDestroyed = piMaker->piDestroyed.PObject();

    pMenu->KeyUp(OZKey(VK_ESCAPE, 0), OZModifiers());
    EXPECT_EQ(pMenu->IsVisible(), 0u);
    // KeyUp runs on the menu itself, so destroying it there would pull the object away from under
    // its own method.
    EXPECT_EQ(pDestroyed->n, 0u) << "released after the message, not inside it";
    MSG msg = {};
    msg.message = WM_NULL;
    // An empty message is enough: the pending release is carried out as part of handling a
    // message. The menu then also leaves the top form's list.
    OZWinUI::HandleMessage(msg, nullptr);
    EXPECT_EQ(pDestroyed->n, 1u);
    EXPECT_EQ(piTop->GetChildFormCount(), 0u);

    // Two listeners store a menu: the last one opens, the one it replaced is given back at once.
    auto piSecond = NewListener<MENUMAKER>();
    pOuter->_evMenu.Add(OZAutoInterface<IEvent>(piSecond.PObject()), reinterpret_cast<uintptr_t>(pOuter));
    pOuter->KeyUp(OZKey(93, 0), OZModifiers());
    // The listeners run in the order they were added. The first one made another menu, which the
    // second replaced, so the first maker's count goes from 1 to 2 without a message being
    // handled.
    EXPECT_EQ(pDestroyed->n, 2u);
    EXPECT_EQ(piSecond->pMade->IsVisible(), 1u);
    EXPECT_EQ(piTop->GetChildFormCount(), 1u);
}

TEST(PopupMenu, ContextMenuWithoutAFormIsGivenBackUnopened)
{
    CLEAN clean;
    auto piRoot = GuiTest::NewRoot<OZControl>();
    auto piMaker = NewListener<MENUMAKER>();
    piRoot->_evMenu.Add(OZAutoInterface<IEvent>(piMaker.PObject()), 0);
    piRoot->KeyUp(OZKey(93, 0), OZModifiers());
    ASSERT_NE(piMaker->pMade, nullptr);
    // A root control without a form offers no place to open a menu. The reference handed over must
    // still be given up, and at once, or the menu would leak.
    EXPECT_EQ(piMaker->piDestroyed->n, 1u);
}

// ---- the form loader's main menu ----

TEST(PopupMenu, FormLoaderBuildsTheMenuBarAndItsDropDownMenus)
{
    CLEAN clean;
    GuiTest::FAKEUI ui;
    // Styles are shared by the whole process, so leftovers of other tests are cleared before
    // loading and these two again at the end.
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse("<styles><menu name=\"pop\" itemsheight=\"18\" bkgnd=\"wide\"/>"
                             "<menu name=\"bar\" itemsheight=\"22\"/></styles>"));
    OZSkin::LoadStyles(styles.GetRoot());
    auto piExit = NewListener<COMMAND>();
    // The event and onMenu attributes below refer to handlers by these names, so the handlers are
    // registered before the form is read.
    OZWinUIContext::Register("test_exit", OZAutoInterface<IEvent>(piExit.PObject()));
    auto piOpened = NewListener<OZValueListener<OZMenu*>>();
    OZWinUIContext::Register("test_menu", OZAutoInterface<IEvent>(piOpened.PObject()));

    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 400, 300);
    piTop->SetRenderer(ui.piRenderer);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<form capheight=\"0\"><nonclient>"
                          "<mainmenu style=\"bar\" onMenu=\"test_menu\" bkgnd=\"tall\">"
                          "<submenu text=\"mnu_file\" style=\"pop\">"
                          "<subitem text=\"mnu_exit\" event=\"test_exit\" accel=\"Alt+X\"/>"
                          "<subitem text=\"mnu_off\" enabled=\"false\"/>"
                          "<subitem text=\"mnu_none\" event=\"no_such_handler\"/>"
                          "</submenu><submenu text=\"mnu_help\" style=\"pop\"/>"
                          "</mainmenu></nonclient></form>"));
    piTop->ReadSkin(doc.GetRoot(), nullptr);

    OZMainMenu* pBar = piTop->GetFrame().GetMainMenu();
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(pBar->GetItemCount(), 2u);
    // The attribute is a key into the localised texts, so the expected value is looked up the same
    // way instead of being written out.
    EXPECT_EQ(pBar->GetItem(0)->GetText(), OZLoc::Text(L"mnu_file", OZStrW(), OZStrW()));
    EXPECT_EQ(pBar->GetItemsHeight(), 22);
    EXPECT_EQ(pBar->GetLook().asNames[OZAnimStyle::kDiffuse], L"tall") << "the bar's background, its first key";
    EXPECT_EQ(pBar->GetBounds()->height, 22);
    // The caption height is 0 in the form, so the client area starts right below the bar, at 22.
    EXPECT_EQ(piTop->GetFrame().GetClient()->GetBounds()->top, 22) << "the frame leaves the bar its room";
    // Each submenu element becomes a child form of the top, including the help menu, which has no
    // entries.
    ASSERT_EQ(piTop->GetChildFormCount(), 2u);
    auto* pFile = dynamic_cast<OZMenu*>(piTop->GetChildForm(0));
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->GetItemsHeight(), 18);
    ASSERT_EQ(pFile->GetList().GetItems().size(), 3u);
    EXPECT_EQ(Entry(pFile, 0)->GetAccelText(), L"Alt+X");
    EXPECT_EQ(Entry(pFile, 0)->IsEnabled(), 1u) << "enabled unless it says otherwise";
    EXPECT_EQ(Entry(pFile, 1)->IsEnabled(), 0u);
    // An unknown handler name does not stop the loading: the entry is made and simply has no
    // command.
    EXPECT_FALSE(Entry(pFile, 2)->GetCommand().IsValid());

    // Clicking the entry opens its menu below the bar; choosing runs the command.
    pBar->GetItem(0)->MouseMove(OZPoint(2, 2), OZModifiers());
    pBar->GetItem(0)->MouseDown(OZPoint(2, 2), kLeft);
    pBar->GetItem(0)->MouseUp(OZPoint(2, 2), kLeft);
    EXPECT_EQ(pFile->IsVisible(), 1u);
    EXPECT_EQ(pFile->GetBounds()->top, 22);
    // The listener named in onMenu is told which menu opens, once.
    EXPECT_EQ(piOpened->vValues, std::vector<OZMenu*>{pFile});
    pFile->ItemActivate(Entry(pFile, 0));
    // The subitem gives no id, so the command is fired with 0.
    EXPECT_EQ(piExit->vnIds, std::vector<uint64_t>{0});
    EXPECT_EQ(pFile->IsVisible(), 0u);
    EXPECT_EQ(pBar->GetOpenMenu(), nullptr);

    // The form and its menus go first, while the handlers and styles they were built from are
    // still there. The registrations are removed by name, so that later tests do not find them.
    piTop = nullptr;
    OZWinUIContext::Unregister("test_exit");
    OZWinUIContext::Unregister("test_menu");
    OZSkin::Clear();
}

}   // namespace
