// The main menu bar of a frame: entry layout, opening and switching menus, the entries' looks, the
// room the frame leaves for it, and how the tool and status bars follow a resized form.
#include "forms/FormTestSupport.h"

#include "gui/OZDC.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZMainMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormTest;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

// Fixture shared by these tests: a 400 x 300 top form on a fake renderer with a main menu bar and
// no bar height yet. Each test sets the height itself, since entries stay unplaced until then.
struct BAR
{
    BAR()
    {
        piTop = NewTop(&vsLog, 400, 300);
        piTop->SetRenderer(ui.piRenderer);
        pBar = piTop->GetFrame().MakeMainMenu();
        OZParaStyle para;
        // With 6 on the left and 6 on the right, an entry is 12 wider than its text; the layout
        // test counts on that 12.
        para._rcMargins.left = 6;
        para._rcMargins.width = 6;   // the right inset
        pBar->SetItemsPara(para);
    }
    OZMenu* NewMenu(const wchar_t* arg_pszEntry)
    {
        // The reference that comes with new stays with the fixture through vpMenus, so a test can
        // go on using the raw pointer until ~BAR releases it.
        OZMenu* pMenu = new OZMenu(0);
        pMenu->SetItemsHeight(20);
        pMenu->ItemAdd(arg_pszEntry);
        vpMenus.push_back(pMenu);
        return pMenu;
    }
    ~BAR()
    {
        // The form goes first, taking the bar and its entries along, while the menus they point to
        // are still held. Only then are the fixture's own references dropped.
        piTop = nullptr;
        for (OZMenu* pMenu : vpMenus)
            pMenu->Release();
    }
    // Sends the events straight to the entry, so the point is in the entry's own coordinates and
    // no hit test through the form takes part. The move comes first, as with a real pointer, and
    // with a menu open that move alone can already switch menus.
    void Click(size_t arg_nEntry)
    {
        OZControl* pEntry = pBar->GetItem(arg_nEntry);
        pEntry->MouseMove(OZPoint(2, 2), OZModifiers());
        pEntry->MouseDown(OZPoint(2, 2), kLeft);
        pEntry->MouseUp(OZPoint(2, 2), kLeft);
    }

    // Members die in reverse order, so the trackers are cleared last, and vsLog must stay above
    // piTop because the form logs into it.
    CLEAN clean;
    GuiTest::FAKEUI ui;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZMainMenu* pBar;
    std::vector<OZMenu*> vpMenus;
};

TEST(MainMenu, EntriesArePlacedSideBySideOnceTheBarHasAHeight)
{
    BAR bar;
    bar.pBar->AddItem(L"File", nullptr, OZStrW());
    bar.pBar->AddItem(L"View", nullptr, OZStrW());
    EXPECT_EQ(bar.pBar->GetItem(0)->GetBounds()->width, 0) << "no height: nothing is placed";
    EXPECT_EQ(bar.pBar->GetItem(1)->GetBounds()->width, 0);

    OZFrame& rFrame = bar.piTop->GetFrame();
    rFrame.SetMainMenuHeight(20);
    // The left and right insets plus the text: 6 + 6 + the measured width. The second entry starts
    // exactly where this one ends.
    const int32_t nFirst = 12 + TextWidth(L"File");
    EXPECT_EQ(*bar.pBar->GetItem(0)->GetBounds(), OZRect(0, 0, nFirst, 20));
    EXPECT_EQ(*bar.pBar->GetItem(1)->GetBounds(), OZRect(nFirst, 0, 12 + TextWidth(L"View"), 20));
    // Under the caption, above the tool bar and the client.
    rFrame.SetToolBarHeight(10);
    EXPECT_EQ(*bar.pBar->GetBounds(), OZRect(0, 0, 400, 20));
    EXPECT_EQ(*rFrame.GetToolBar()->GetBounds(), OZRect(0, 20, 400, 10));
    // The client gets what is left: 20 of menu and 10 of tool bar put its top at 30, and 300 - 30
    // leaves 270.
    EXPECT_EQ(*rFrame.GetClient()->GetBounds(), OZRect(0, 30, 400, 270));
}

TEST(MainMenu, ClicksOpenMenusAndThePointerSwitchesThemOnlyWhileOneIsOpen)
{
    BAR bar;
    bar.piTop->GetFrame().SetMainMenuHeight(20);
    OZMenu* pFile = bar.NewMenu(L"New");
    OZMenu* pView = bar.NewMenu(L"Zoom");
    bar.pBar->AddItem(L"File", pFile, OZStrW());
    bar.pBar->AddItem(L"View", pView, OZStrW());
    bar.pBar->AddItem(L"Help", nullptr, OZStrW());   // a plain button
    EXPECT_EQ(pFile->GetParentForm(), bar.piTop.PObject()) << "the menus belong to the owning form";
    auto piOpened = NewListener<OZValueListener<OZMenu*>>();
    bar.pBar->_evMenuOpened.Add(OZAutoInterface<IEvent>(piOpened.PObject()));
    // Taken before anything opens, to check later that the second menu drops down at the left edge
    // of its own entry.
    const int32_t xView = bar.pBar->GetItem(1)->GetBounds()->left;

    // Nothing open: moving over an entry opens nothing.
    bar.pBar->GetItem(1)->MouseMove(OZPoint(2, 2), OZModifiers());
    EXPECT_EQ(pView->IsVisible(), 0u);

    bar.Click(0);
    EXPECT_EQ(pFile->IsVisible(), 1u);
    EXPECT_EQ(pFile->GetBounds()->left, 0);
    EXPECT_EQ(pFile->GetBounds()->top, 20) << "just below the bar";
    EXPECT_EQ(bar.pBar->GetOpenMenu(), pFile);

    // A move without a click is enough now that a menu is open: the first closes and the second
    // takes its place.
    bar.pBar->GetItem(1)->MouseMove(OZPoint(2, 2), OZModifiers());
    EXPECT_EQ(pFile->IsVisible(), 0u);
    EXPECT_EQ(pView->IsVisible(), 1u);
    EXPECT_EQ(pView->GetBounds()->left, xView);
    EXPECT_EQ(pView->GetParentMenu(), bar.pBar);
    // One value for each opening, in order; the earlier move with nothing open added none.
    EXPECT_EQ(piOpened->vValues, (std::vector<OZMenu*>{pFile, pView}));

    // The plain button leaves the open menu alone and opens nothing.
    bar.Click(2);
    EXPECT_EQ(pView->IsVisible(), 1u);
    EXPECT_EQ(piOpened->vValues.size(), 2u);

    // Hiding the bar's menus also ends the switching mode, so the move that follows opens nothing,
    // just as at the start.
    bar.pBar->Show(0);
    EXPECT_EQ(pView->IsVisible(), 0u);
    EXPECT_EQ(bar.pBar->GetOpenMenu(), nullptr);
    bar.pBar->GetItem(0)->MouseMove(OZPoint(2, 2), OZModifiers());
    EXPECT_EQ(pFile->IsVisible(), 0u);
}

TEST(MainMenu, OvrPictureAlsoSetsPreAndAnyOtherStateTheDefPicture)
{
    BAR bar;
    bar.pBar->AddItem(L"File", nullptr, OZStrW());
    OZButton* pEntry = bar.pBar->GetItem(0);
    const auto Name = [&](uint32_t arg_nState) {
        return pEntry->GetBackgroundLook().GetMapName(OZAnimStyle::kDiffuse, arg_nState);
    };
    bar.pBar->SetItemsBackground(L"hover", 1, OZAnimStyle::kDiffuse);
    EXPECT_EQ(Name(OZButton::kOvr), L"hover");
    EXPECT_EQ(Name(OZButton::kPre), L"hover");
    bar.pBar->SetItemsBackground(L"plain", 0, OZAnimStyle::kDiffuse);
    EXPECT_EQ(Name(OZButton::kDef), L"plain");
    // State 2 is neither 0 nor 1 and lands on the default picture: "pressed" replaces "plain"
    // there, while kPre keeps the "hover" it got from state 1.
    bar.pBar->SetItemsBackground(L"pressed", 2, OZAnimStyle::kDiffuse);
    EXPECT_EQ(Name(OZButton::kDef), L"pressed");
    EXPECT_EQ(Name(OZButton::kPre), L"hover");
    // Entries added later take the look too.
    bar.pBar->AddItem(L"View", nullptr, OZStrW());
    EXPECT_EQ(bar.pBar->GetItem(1)->GetBackgroundLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kPre), L"hover");
}

TEST(MainMenu, StatusBarKeepsToTheBottomOnResizeAndTheToolBarToTheTop)
{
    BAR bar;
    OZFrame& rFrame = bar.piTop->GetFrame();
    rFrame.SetMainMenuHeight(20);
    rFrame.SetToolBarHeight(10);
    rFrame.SetStatusBarHeight(16);
    EXPECT_EQ(*rFrame.GetStatusBar()->GetBounds(), OZRect(0, 284, 400, 16));
    bar.piTop->SetBounds(0, 0, 500, 360);
    EXPECT_EQ(*rFrame.GetStatusBar()->GetBounds(), OZRect(0, 344, 500, 16));
    EXPECT_EQ(*rFrame.GetToolBar()->GetBounds(), OZRect(0, 20, 500, 10));
    EXPECT_EQ(*bar.pBar->GetBounds(), OZRect(0, 0, 500, 20));
    // The status bar moves to 360 - 16 = 344, and the client fills the gap from 30 down to it: 344
    // - 30 = 314.
    EXPECT_EQ(*rFrame.GetClient()->GetBounds(), OZRect(0, 30, 500, 314));
}

}   // namespace
