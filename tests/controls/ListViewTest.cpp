// List views and their items: layout of the four views, tree expansion, selection with the mouse,
// Ctrl, keys and wheel, scrolling the current item into view, listeners, looks and skin keys.
#include "gui/GuiTestSupport.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZListItem.h"
#include "gui/controls/OZListView.h"
#include "support/OZDeathCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using GuiTest::SKINNED;

namespace {

using IItem = OZListView::IItem;

// A list of the type in the 300 x 200 panel, placed at 0 0 with the size.
template <uint32_t TYPE> class OZTypedList : public OZListView
{
public:
    // The type is a template argument, so the constructor needs only the parent.
    explicit OZTypedList(OZControl* arg_pParent) : OZListView(TYPE, arg_pParent) {}
};

// Logs the pointers passed to the selection listeners, in call order. It doesn't own them, so they
// may be compared only while the items live.
struct SELLOG : public IEventValue1<IItem*>
{
    using IEventValue1<IItem*>::Fire;
    // Overriding one Fire hides the inherited overloads of that name; the using line above keeps
    // them visible.
    void Fire(IItem* arg_pItem, uint64_t) override { vpItems.push_back(arg_pItem); }
    std::vector<IItem*> vpItems;
};
struct ITEMLOG : public IEventValue1<IItem&>
{
    using IEventValue1<IItem&>::Fire;
    // The text is copied, not the item's address, because the log is read after Clear has
    // destroyed the items.
    void Fire(IItem& arg_rItem, uint64_t) override { vsTexts.push_back(arg_rItem.GetText()); }
    std::vector<OZStrW> vsTexts;
};
// Registers a new listener and gives up the creator's reference, so the event list alone keeps it
// alive. The returned pointer is borrowed and good only as long as that list holds the listener.
template <class T> T* Listen(OZEventList& arg_rList)
{
    T* p = new T();
    arg_rList.Add(OZAutoInterface<IEvent>(p));
    p->Release();
    return p;
}

// The value includes scrolling: an item above the visible part has a negative top.
int32_t Top(IItem* arg_pItem)
{
    return arg_pItem->GetControl()->GetBounds()->top;
}

// Holds Ctrl in the thread's key state while alive.
struct CTRLDOWN
{
    // Press sends the same modifiers with or without Ctrl, so the thread's key state is the only
    // thing that tells the list about it.
    CTRLDOWN()
    {
        GetKeyboardState(abKeys);
        // A second copy is changed, so abKeys keeps the state found at the start for the
        // destructor to put back.
        BYTE abDown[256];
        GetKeyboardState(abDown);
        // The high bit of an entry means that the key is down.
        abDown[VK_CONTROL] = 0x80;
        SetKeyboardState(abDown);
    }
    ~CTRLDOWN() { SetKeyboardState(abKeys); }
    BYTE abKeys[256];
};

// Plays a whole left click at a point inside the item. The move comes first because it makes the
// item the hovered control.
void Press(IItem* arg_pItem)
{
    arg_pItem->GetControl()->MouseMove(OZPoint(5, 5), OZModifiers());
    arg_pItem->GetControl()->MouseDown(OZPoint(5, 5), OZModifiers(1, 0, 0, 0));
    arg_pItem->GetControl()->MouseUp(OZPoint(5, 5), OZModifiers(1, 0, 0, 0));
    // The capture pointer is static and shared by all controls, so it is cleared here; otherwise
    // it could carry over into the next press or the next test.
    OZControl::_pCaptured = nullptr;
}

// A plain list 300 x 100 with items 20 high and n items "0", "1", ...
struct LIST
{
    explicit LIST(size_t arg_nItems, const OZSize& arg_szSpacing = OZSize(0, 0))
        : skin("<list rect=\"0 0 300 100\"/>"), pList(skin.pControl)
    {
        // A width of 0 leaves the width to the list; only the height is fixed.
        pList->SetItemsSize(OZSize(0, 20));
        pList->SetItemsSpacing(arg_szSpacing);
        for (size_t i = 0; i < arg_nItems; ++i)
            vpItems.push_back(pList->AddItem(std::to_wstring(i)));
    }
    // Must stay declared before pList: members are initialised in this order, and pList is taken
    // from skin.pControl.
    SKINNED<OZTypedList<OZListView::kList>> skin;
    OZListView* pList;
    std::vector<IItem*> vpItems;
};

TEST(ListView, ListRealignsWithSpacingAndKeepsTheScrollOffset)
{
    LIST list(3, OZSize(0, 2));
    // Two steps of 20 high plus 2 spacing make 44.
    EXPECT_EQ(Top(list.vpItems[2]), Top(list.vpItems[0]) + 44);
    EXPECT_EQ(*list.vpItems[1]->GetControl()->GetBounds(), OZRect(0, 22, 300, 20));
    // Items follow the list's width.
    list.pList->SetBounds(0, 0, 250, 100);
    // The new width reaches the items without any call on them.
    EXPECT_EQ(list.vpItems[1]->GetControl()->GetBounds()->width, 250);

    LIST tall(10);
    // Ten items of 20 make 200 in a view of 100, so the end of the range is an offset of 100 and
    // item 0 stands at -100.
    tall.pList->ScrollVertTo(1.0f);
    EXPECT_EQ(Top(tall.vpItems[0]), -100);
    IItem* pNew = tall.pList->AddItem(L"10");
    EXPECT_EQ(Top(tall.vpItems[0]), -100);
    // The eleventh item belongs at 10 * 20 = 200, less the offset of 100. It lies just below the
    // view: adding an item doesn't scroll to it.
    EXPECT_EQ(Top(pNew), 100);

    // Without an item height nothing is laid out.
    SKINNED<OZTypedList<OZListView::kList>> loose("<list rect=\"0 0 300 100\"/>");
    IItem* pA = loose.pControl->AddItem(L"a");
    // Bounds set by hand show whether a layout ran: adding the second item would otherwise
    // overwrite them.
    pA->GetControl()->SetBounds(7, 9, 30, 10);
    loose.pControl->AddItem(L"b");
    EXPECT_EQ(*pA->GetControl()->GetBounds(), OZRect(7, 9, 30, 10));
}

TEST(ListView, TilesFillColumnsOfEqualWidth)
{
    // Three tiles fit in a width of 250: 3 * (64 + 8) is 216, while a fourth would need 288.
    SKINNED<OZTypedList<OZListView::kTiles>> tiles("<list rect=\"0 0 250 200\"/>");
    tiles.pControl->SetItemsSize(OZSize(64, 30));
    tiles.pControl->SetItemsSpacing(OZSize(8, 4));
    std::vector<IItem*> vp;
    for (int i = 0; i < 4; ++i)
        vp.push_back(tiles.pControl->AddItem(L"t"));
    EXPECT_EQ(*vp[0]->GetControl()->GetBounds(), OZRect(10, 4, 64, 30));
    // The columns are 83 apart, which is 250 / 3 rounded down, so the lefts run 10, 93, 176.
    EXPECT_EQ(vp[1]->GetControl()->GetBounds()->left, 93);
    EXPECT_EQ(vp[2]->GetControl()->GetBounds()->left, 176);
    // The fourth tile starts the second row: 4 + 30 + 4 = 38, back at the first column's left.
    EXPECT_EQ(*vp[3]->GetControl()->GetBounds(), OZRect(10, 38, 64, 30));
    // In a tiles view an item takes no sub-items.
    EXPECT_EQ(vp[0]->AddChild(L"sub"), vp[0]);
    // The refused call hands back the item itself, not null, and leaves its child list empty.
    EXPECT_EQ(vp[0]->GetChildCount(), 0u);
}

// A tree: a (a1, a2 (a21)), b; items 20 high, indented by 10.
struct TREE
{
    // Nothing is opened here, so a tree starts with just a and b showing. The pointers are
    // borrowed from the list that skin holds.
    TREE() : skin("<list rect=\"0 0 300 200\"/>"), pList(skin.pControl)
    {
        pList->SetItemsSize(OZSize(0, 20));
        pList->SetItemsSpacing(OZSize(10, 0));
        pA = pList->AddItem(L"a");
        pA1 = pA->AddChild(L"a1");
        pA2 = pA->AddChild(L"a2");
        pA21 = pA2->AddChild(L"a21");
        pB = pList->AddItem(L"b");
    }
    SKINNED<OZTypedList<OZListView::kTree>> skin;
    OZListView* pList;
    IItem *pA, *pA1, *pA2, *pA21, *pB;
};

TEST(ListView, TreeCollapseAndExpand)
{
    TREE tree;
    EXPECT_EQ(tree.pA1->GetControl()->IsVisible(), 0u);
    EXPECT_EQ(Top(tree.pB), 20);   // collapsed sub-items take no room
    tree.pA->SetExpanded(1);
    // The sub-item is indented by the spacing's width of 10 and takes the row right below its
    // parent.
    EXPECT_EQ(*tree.pA1->GetControl()->GetBounds(), OZRect(10, 20, 280, 20));
    EXPECT_EQ(Top(tree.pA2), 40);
    EXPECT_EQ(tree.pA21->GetControl()->IsVisible(), 0u);   // its own parent is still closed
    // Rows a, a1 and a2 come before b, so its top is 3 * 20 = 60.
    EXPECT_EQ(Top(tree.pB), 60);
    tree.pA2->SetExpanded(1);
    // The second level moves the left to 20 but keeps the width of 280: the width is 300 less
    // twice the indent, whatever the depth.
    EXPECT_EQ(*tree.pA21->GetControl()->GetBounds(), OZRect(20, 60, 280, 20));
    EXPECT_EQ(Top(tree.pB), 80);
    tree.pA->SetExpanded(0);   // hides every descendant
    EXPECT_EQ(tree.pA21->GetControl()->IsVisible(), 0u);
    EXPECT_EQ(tree.pA2->GetControl()->IsVisible(), 0u);
    EXPECT_EQ(Top(tree.pB), 20);
    tree.pA->SetExpanded(1);   // a2 was left open: a21 shows again
    EXPECT_EQ(tree.pA21->GetControl()->IsVisible(), 1u);
    EXPECT_EQ(Top(tree.pB), 80);
    // The markers are the tree's own pictures, drawn only for items with sub-items.
    auto* pA = dynamic_cast<OZListView::OZListItem*>(tree.pA);
    // State 0 names the picture of a closed node and state 1 that of an open one.
    EXPECT_EQ(pA->GetMarkerLook().GetMapName(1, 0), L"icon_submenu");
    EXPECT_EQ(pA->GetMarkerLook().GetMapName(1, 1), L"icon_expanded");
    tree.pList->Validate();
    size_t nMarkers = 0;
    // Either picture counts. Both a and a2 are open at this point, while a1, a21 and b have no
    // sub-items and must draw no marker.
    for (const auto& rCall : tree.skin.Paint())
        nMarkers += rCall.sSurface == L"icon_expanded" || rCall.sSurface == L"icon_submenu" ? 1 : 0;
    EXPECT_EQ(nMarkers, 2u);   // a and a2
}

// Three folders of four files, the second folder open, filled into a tree of 300 x 100 (so it
// scrolls); each list control is counted once among the list's children.
void FillFolders(OZListView* arg_pList, std::vector<IItem*>& arg_rvpItems)
{
    // The items land in arg_rvpItems in tree order, five to a folder: folder n at 5 * n and its
    // files right after it. Index 5 is the open folder, 6 to 9 its files.
    arg_pList->SetItemsSize(OZSize(0, 20));
    arg_pList->SetItemsSpacing(OZSize(10, 0));
    for (int nFolder = 0; nFolder < 3; ++nFolder)
    {
        IItem* pFolder = arg_pList->AddItem(L"folder " + std::to_wstring(nFolder));
        arg_rvpItems.push_back(pFolder);
        for (int nFile = 0; nFile < 4; ++nFile)
            arg_rvpItems.push_back(pFolder->AddChild(L"file " + std::to_wstring(nFile)));
        // The folder is opened after its files are in, so opening it has to lay them out.
        if (nFolder == 1)
            pFolder->SetExpanded(1);
    }
}

TEST(ListView, TreeFilledUnderALayoutHoldEndsLikeOneLaidOutAtEveryItem)
{
    // The reference list has no hold and is laid out as the items come in; the held list must end
    // with the same bounds, visibility and extent.
    SKINNED<OZTypedList<OZListView::kTree>> plain("<list rect=\"0 0 300 100\"/>");
    std::vector<IItem*> vpPlain;
    FillFolders(plain.pControl, vpPlain);

    SKINNED<OZTypedList<OZListView::kTree>> held("<list rect=\"0 0 300 100\"/>");
    std::vector<IItem*> vpHeld;
    {
        // The scopes matter: the inner hold ends first and must not release the layout, which runs
        // only when this outer one ends.
        OZListView::OZLayoutHold hold(held.pControl);
        {
            OZListView::OZLayoutHold inner(held.pControl);   // holds nest
            FillFolders(held.pControl, vpHeld);
        }
        // Still held: nothing laid out yet, the open folder's files all at the top.
        EXPECT_EQ(Top(vpHeld[6]), Top(vpHeld[7]));
    }
    // The loop below indexes both vectors by the first one's size, so unequal sizes must stop the
    // test here.
    ASSERT_EQ(vpHeld.size(), vpPlain.size());
    for (size_t i = 0; i < vpPlain.size(); ++i)
    {
        EXPECT_EQ(*vpHeld[i]->GetControl()->GetBounds(), *vpPlain[i]->GetControl()->GetBounds()) << i;
        EXPECT_EQ(vpHeld[i]->GetControl()->IsVisible(), vpPlain[i]->GetControl()->IsVisible()) << i;
    }
    EXPECT_EQ(held.pControl->GetExtent(), plain.pControl->GetExtent());
    EXPECT_EQ(held.pControl->GetExtent().height, 140);   // three folders and the open one's four files
    EXPECT_EQ(held.pControl->GetChildCount(), plain.pControl->GetChildCount());

    // A sub-item given again to its folder, or to the list again, stays one entry and one control.
    auto* pFolder = dynamic_cast<OZListView::OZListItem*>(vpHeld[0]);
    // Index 1 is the first file of folder 0, so it already has that folder as its parent and the
    // list as its control's parent.
    auto* pFile = dynamic_cast<OZListView::OZListItem*>(vpHeld[1]);
    ASSERT_TRUE(pFolder && pFile);
    // Taken before the repeated adds; the count must be the same after them.
    const size_t nControls = held.pControl->GetChildCount();
    pFolder->AddChild(pFile);
    held.pControl->ChildAdd(pFile);
    EXPECT_EQ(pFolder->GetChildCount(), 4u);
    EXPECT_EQ(held.pControl->GetChildCount(), nControls);
}

TEST(ListView, ItemClickTogglesANodeThenFiresTheClickListeners)
{
    TREE tree;
    ITEMLOG* pClicks = Listen<ITEMLOG>(tree.pList->_evItemClick);
    Press(tree.pA);
    EXPECT_EQ(tree.pA->IsExpanded(), 1u);
    Press(tree.pB);
    // The listeners hear of both clicks, whether or not the item has sub-items to toggle.
    EXPECT_EQ(pClicks->vsTexts, (std::vector<OZStrW>{L"a", L"b"}));
    // b has no sub-items, so a click selects it but leaves it unexpanded.
    EXPECT_EQ(tree.pB->IsExpanded(), 0u);
    EXPECT_EQ(tree.pList->GetCurrent(), tree.pB);
    // Keys on the current item: Left closes, Right and Enter open and close.
    tree.pList->Select(tree.pA);
    // The keys go to the list, not to the item: it passes them on to its current item, so a must
    // be selected first.
    tree.pList->KeyDown(OZKey(VK_LEFT, 0), OZModifiers());
    EXPECT_EQ(tree.pA->IsExpanded(), 0u);
    tree.pList->KeyDown(OZKey(VK_RIGHT, 0), OZModifiers());
    EXPECT_EQ(tree.pA->IsExpanded(), 1u);
    tree.pList->KeyDown(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(tree.pA->IsExpanded(), 0u);
}

TEST(ListView, CumulativeSelectionWithCtrl)
{
    LIST list(4);
    list.pList->SetCumulative(1);
    SELLOG* pChanges = Listen<SELLOG>(list.pList->_evSelChange);
    // A plain press makes item 0 the current one and fires the selection listeners once.
    Press(list.vpItems[0]);
    {
        // Ctrl is held only for this block; the destructor releases it before the plain click
        // further down.
        CTRLDOWN ctrl;
        Press(list.vpItems[2]);
        Press(list.vpItems[3]);
        Press(list.vpItems[2]);   // already selected: it asks its list nothing
    }
    // Presses with Ctrl add to the selection but neither move the current item nor fire the change
    // listeners, so the log still holds just item 0.
    EXPECT_EQ(list.pList->GetCurrent(), list.vpItems[0]);
    EXPECT_EQ(pChanges->vpItems, (std::vector<IItem*>{list.vpItems[0]}));
    // Pressing item 2 again with Ctrl didn't take it out: there is no toggle. The result follows
    // the list's order.
    EXPECT_EQ(list.pList->GetSelectedItems(), (OZVector<IItem*>{list.vpItems[0], list.vpItems[2], list.vpItems[3]}));
    Press(list.vpItems[1]);   // a plain click starts again
    EXPECT_EQ(list.pList->GetSelectedItems(), (OZVector<IItem*>{list.vpItems[1]}));
    // Just the two plain presses count, on items 0 and 1.
    EXPECT_EQ(pChanges->vpItems.size(), 2u);

    // Without "cumulative" Ctrl changes nothing.
    LIST single(3);
    single.pList->Select(single.vpItems[0]);
    CTRLDOWN ctrl;
    Press(single.vpItems[1]);
    EXPECT_EQ(single.pList->GetSelectedItems(), (OZVector<IItem*>{single.vpItems[1]}));
}

TEST(ListView, KeysAndWheelMoveTheSelection)
{
    struct CASE
    {
        const char* pszName;
        int nStart;   // -1: nothing selected
        uint32_t nKey;
        int32_t nWheel;
        int nExpected;   // -1: nothing selected
    };
    // A key of 0 sends the wheel value instead. Item 3 is disabled in each case, so "Down" from 2
    // must land on 4. With nothing selected, Down takes the first item and Up the last.
    const CASE aCases[] = {
        {"Down with nothing selected", -1, VK_DOWN, 0, 0},
        {"Up with nothing selected", -1, VK_UP, 0, 4},
        {"Down", 1, VK_DOWN, 0, 2},
        {"Page Up", 2, VK_PRIOR, 0, 1},
        {"Down on the last item", 4, VK_DOWN, 0, 4},
        {"Up on the first item", 0, VK_UP, 0, 0},
        {"Down skips a disabled item", 2, VK_DOWN, 0, 4},
        {"End", 1, VK_END, 0, 4},
        {"Home", 3, VK_HOME, 0, 0},
        {"wheel toward the user", 1, 0, -120, 2},
        {"wheel away from the user", 1, 0, 120, 0},
    };
    for (const CASE& c : aCases)
    {
        // A fresh list for each case, so neither selection nor scrolling carries over to the next.
        LIST list(5);
        list.vpItems[3]->SetEnabled(0);
        if (c.nStart >= 0)
            list.pList->Select(list.vpItems[static_cast<size_t>(c.nStart)]);
        if (c.nKey)
            list.pList->KeyDown(OZKey(c.nKey, 0), OZModifiers());
        else
            list.pList->MouseWheel(c.nWheel, OZModifiers());
        IItem* pExpected = c.nExpected < 0 ? nullptr : list.vpItems[static_cast<size_t>(c.nExpected)];
        EXPECT_EQ(list.pList->GetCurrent(), pExpected) << c.pszName;
        // The current item and the selection must agree: one selected item when there is a current
        // one, otherwise none.
        EXPECT_EQ(list.pList->GetSelectedItems().size(), pExpected ? 1u : 0u) << c.pszName;
    }
    // End and Home reach the last and first items that can be selected.
    LIST list(5);
    // A hidden item is skipped like a disabled one: with 4 hidden and 0 disabled, End must stop at
    // 3 and Home at 1.
    list.vpItems[4]->GetControl()->SetVisible(0);
    list.vpItems[0]->SetEnabled(0);
    list.pList->Select(list.vpItems[2]);
    list.pList->KeyDown(OZKey(VK_END, 0), OZModifiers());
    EXPECT_EQ(list.pList->GetCurrent(), list.vpItems[3]);
    list.pList->KeyDown(OZKey(VK_HOME, 0), OZModifiers());
    EXPECT_EQ(list.pList->GetCurrent(), list.vpItems[1]);
}

TEST(ListView, TreeSelectionWalksIntoOpenNodes)
{
    TREE tree;
    tree.pA->SetExpanded(1);
    tree.pA2->SetExpanded(1);
    std::vector<IItem*> vpSeen;
    tree.pList->Select(tree.pA);
    // One press more than there are items below a, so the last Down shows that b, the end of the
    // tree, is kept.
    for (int i = 0; i < 5; ++i)
    {
        tree.pList->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
        vpSeen.push_back(tree.pList->GetCurrent());
    }
    EXPECT_EQ(vpSeen, (std::vector<IItem*>{tree.pA1, tree.pA2, tree.pA21, tree.pB, tree.pB}));
    vpSeen.clear();
    // From b the first Up goes to a2 and passes over a21, although a2 is open. The way up is
    // therefore not the reverse of the way down.
    for (int i = 0; i < 5; ++i)
    {
        tree.pList->KeyDown(OZKey(VK_UP, 0), OZModifiers());
        vpSeen.push_back(tree.pList->GetCurrent());
    }
    // Up enters an open node at its last sub-item only (not deeper), and stops at the first item.
    EXPECT_EQ(vpSeen, (std::vector<IItem*>{tree.pA2, tree.pA1, tree.pA, tree.pA, tree.pA}));

    // The selection in tree order: a selected node stands for its sub-items.
    tree.pList->SetCumulative(1);
    // Selected before Ctrl is held, so b starts a new selection and the next two calls add to it.
    tree.pList->Select(tree.pB);
    CTRLDOWN ctrl;
    tree.pList->Select(tree.pA21);
    tree.pList->Select(tree.pA1);
    // The items were selected as b, a21, a1, but the result comes in tree order.
    EXPECT_EQ(tree.pList->GetSelectedItems(), (OZVector<IItem*>{tree.pA1, tree.pA21, tree.pB}));
}

TEST(ListView, SelectingScrollsTheItemIntoView)
{
    // Fifty items of 20 make 1000 in a view of 100, so only five show at a time.
    LIST list(50);
    list.pList->Select(list.vpItems[10]);
    // An item below the view is moved just far enough to show at the lower edge, not to the top or
    // the middle.
    EXPECT_EQ(list.vpItems[10]->GetControl()->GetBounds()->bottom, 99);
    list.pList->Select(list.vpItems[12]);
    EXPECT_EQ(list.vpItems[12]->GetControl()->GetBounds()->bottom, 99);
    list.pList->Select(list.vpItems[2]);
    // An item above the view is aligned with the upper edge instead.
    EXPECT_EQ(Top(list.vpItems[2]), 0);
    list.pList->Select(list.vpItems[3]);   // already in view: nothing moves
    EXPECT_EQ(Top(list.vpItems[2]), 0);
}

TEST(ListView, ClearTellsTheRemovedListenersRemoveItemDoesNot)
{
    LIST list(4);
    ITEMLOG* pRemoved = Listen<ITEMLOG>(list.pList->_evItemRemoved);
    list.pList->Select(list.vpItems[1]);
    // This removes the selected item, so the list must also forget it as the current one.
    list.pList->RemoveItem(1);
    // Only three items are left, so index 7 is out of range and the call changes nothing.
    list.pList->RemoveItem(7);
    EXPECT_TRUE(pRemoved->vsTexts.empty());
    EXPECT_EQ(list.pList->GetCurrent(), nullptr);
    EXPECT_EQ(list.pList->GetItemTexts(), (OZVector<OZStrW>{L"0", L"2", L"3"}));
    // Item "2" has moved up from 40 to 20 to close the gap.
    EXPECT_EQ(Top(list.pList->GetItems()[1]), 20);
    // Indices follow the present order: after the removal "3" is at 2, no longer at 3.
    EXPECT_EQ(list.pList->FindItem(L"3"), 2);
    EXPECT_EQ(list.pList->FindItem(L"1"), -1);
    list.pList->SortItems([](IItem* a, IItem* b) { return a->GetText() > b->GetText(); });
    EXPECT_EQ(list.pList->GetItemTexts(), (OZVector<OZStrW>{L"3", L"2", L"0"}));
    // Sorting also lays the items out again, so the new first item stands at the top.
    EXPECT_EQ(Top(list.pList->GetItems()[0]), 0);
    list.pList->Clear();
    // The listeners hear the items in the order they have at the time of the clear, here the
    // sorted one.
    EXPECT_EQ(pRemoved->vsTexts, (std::vector<OZStrW>{L"3", L"2", L"0"}));
    EXPECT_TRUE(list.pList->GetItems().empty());
}

// A cleared list lets go of every item, sub-items and check boxes included, and nothing that named
// one (the current item, the pointer trackers, the frame's focus) still does; the item-removed and
// item-leave listeners hear what they heard one item at a time; the list fills and clears again.
TEST(ListView, ClearingLetsGoOfEveryItemAndOfEveryReferenceToOne)
{
    // The two types differ in what hangs on an item: a check box inside its control, or sub-items
    // with controls of their own.
    const uint32_t anTypes[] = {OZListView::kCheckList, OZListView::kTree};
    for (uint32_t nType : anTypes)
    {
        SCOPED_TRACE(nType);
        OZFrame* pFrame = new OZFrame(nullptr);
        OZAutoInterface<OZFrame> piFrame(pFrame);
        pFrame->Release();
        pFrame->SetBounds(0, 0, 300, 400);
        OZListView* pList = new OZListView(nType, pFrame);
        // The frame now holds the only reference to the list.
        pList->Release();
        pList->SetBounds(0, 0, 300, 400);
        pList->SetItemsSize(OZSize(0, 20));
        // Needed for two items to be selected at once further down.
        pList->SetCumulative(1);
        OZVector<IItem*> vpItems;
        for (int i = 0; i < 6; ++i)
        {
            IItem* pItem = pList->AddItem(std::to_wstring(i));
            vpItems.push_back(pItem);
            if (nType == OZListView::kTree)
            {
                // In a tree AddChild returns the new sub-item, so the chained call goes one level
                // deeper. With the ".1" item below, each top-level item stands for 4 items.
                pItem->AddChild(std::to_wstring(i) + L".0")->AddChild(std::to_wstring(i) + L".0.0");
                pItem->AddChild(std::to_wstring(i) + L".1");
            }
        }
        vpItems[0]->SetExpanded(1);
        // The control that has the keys lies inside an item: its check box, or a button on it.
        OZControl* pKeys = dynamic_cast<OZListView::OZListItem*>(vpItems[2])->GetCheckBox();
        // A tree item has no check box, so a button is placed on it to have a control inside the
        // item that can take the focus.
        if (!pKeys)
            pKeys = GuiTest::NewChild<OZButton>(vpItems[2]->GetControl());

        OZDeathCounter* pDeaths = new OZDeathCounter();
        OZAutoInterface<IEvent> piDeaths(pDeaths);
        pDeaths->Release();
        uint32_t nControls = 0;
        // Hangs the one death counter on a control and on the controls inside it, counting as it
        // goes. It is a std::function because the lambda has to call itself.
        std::function<void(OZControl*)> fnWatch = [&](OZControl* arg_pControl) {
            arg_pControl->_evDestroy.Add(piDeaths);
            ++nControls;
            for (size_t i = 0; i < arg_pControl->GetChildCount(); ++i)
                fnWatch(dynamic_cast<OZControl*>(arg_pControl->GetChild(i)));
        };
        // Sub-items need a walk of their own: their controls are children of the list and not of
        // the parent item's control, so fnWatch doesn't reach them.
        std::function<void(IItem*)> fnWatchItem = [&](IItem* arg_pItem) {
            fnWatch(arg_pItem->GetControl());
            for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
                fnWatchItem(arg_pItem->GetChild(i));
        };
        for (IItem* pItem : vpItems)
            fnWatchItem(pItem);
        // In the tree 6 * 4 item controls plus the button on item 2 make 25; in the check list 6
        // items with a box each make 12.
        EXPECT_EQ(nControls, nType == OZListView::kTree ? 6u * 4u + 1u : 6u * 2u);

        ITEMLOG* pRemoved = Listen<ITEMLOG>(pList->_evItemRemoved);
        ITEMLOG* pLeft = Listen<ITEMLOG>(pList->_evItemLeave);
        pList->Select(vpItems[1]);
        {
            CTRLDOWN ctrl;
            pList->Select(vpItems[4]);
        }
        // Moving over item 3 makes it the hovered control; Clear must later send it the one leave
        // event.
        vpItems[3]->GetControl()->MouseMove(OZPoint(5, 5), OZModifiers());
        ASSERT_EQ(OZControl::_pHovered, vpItems[3]->GetControl());
        OZControl::_pCaptured = vpItems[4]->GetControl();
        // In a tree, a sub-item: a control of the list that is no top-level item.
        IItem* pTarget = vpItems[0]->GetChildCount() != 0 ? vpItems[0]->GetChild(0) : vpItems[0];
        OZControl::_pDragTarget = pTarget->GetControl();
        pFrame->SetFocus(pKeys);
        // These checks make sure that the references are set before the clear; without them the
        // null checks afterwards could pass for nothing.
        ASSERT_EQ(pFrame->GetFocused(), pKeys);
        ASSERT_EQ(pList->GetSelectedItems().size(), 2u);

        pList->Clear();
        // Each watched control must be gone as soon as Clear returns, with none kept for later.
        EXPECT_EQ(pDeaths->nDied.load(), nControls);
        // Only the top-level items are reported, in list order; sub-items go without a call.
        EXPECT_EQ(pRemoved->vsTexts, (std::vector<OZStrW>{L"0", L"1", L"2", L"3", L"4", L"5"}));
        EXPECT_EQ(pLeft->vsTexts, std::vector<OZStrW>{L"3"});
        EXPECT_EQ(OZControl::_pHovered, nullptr);
        EXPECT_EQ(OZControl::_pCaptured, nullptr);
        EXPECT_EQ(OZControl::_pDragTarget, nullptr);
        EXPECT_EQ(pFrame->GetFocused(), nullptr);
        EXPECT_EQ(pList->GetCurrent(), nullptr);
        EXPECT_TRUE(pList->GetItems().empty());
        EXPECT_TRUE(pList->GetSelectedItems().empty());
        // Only the scroll bars are left, still in front.
        ASSERT_EQ(pList->GetChildCount(), 2u);
        // The order matters for what follows: items added later must go in before both bars, so
        // that these stay in front.
        EXPECT_EQ(pList->GetChild(0), pList->GetHorzBar());
        EXPECT_EQ(pList->GetChild(1), pList->GetVertBar());

        pList->AddItems({L"a", L"b", L"c"});
        const OZVector<IItem*> vpNew = pList->GetItems();
        ASSERT_EQ(vpNew.size(), 3u);
        EXPECT_EQ(Top(vpNew[2]), 40);
        // The vertical bar is still the last child, so the new items went in behind it.
        EXPECT_EQ(pList->GetChild(pList->GetChildCount() - 1), pList->GetVertBar());
        pList->Select(vpNew[1]);
        EXPECT_EQ(pList->GetCurrent(), vpNew[1]);
        vpNew[1]->GetControl()->_evDestroy.Add(piDeaths);
        pList->Clear();
        // One of the new items was given the same counter, so exactly one more death is due.
        EXPECT_EQ(pDeaths->nDied.load(), nControls + 1);
        // Six from the first clear and three from the second.
        EXPECT_EQ(pRemoved->vsTexts.size(), 9u);
        EXPECT_EQ(pList->GetChildCount(), 2u);
    }
}

// An item held elsewhere outlives the clear of its list, and the list itself, whole: the items made
// after it, in its list or another, take other memory, however many were removed singly or cleared
// around it.
TEST(ListView, AnItemHeldElsewhereOutlivesItsListUntouchedByTheItemsMadeAfterIt)
{
    OZFrame* pFrame = new OZFrame(nullptr);
    OZAutoInterface<OZFrame> piFrame(pFrame);
    pFrame->Release();
    pFrame->SetBounds(0, 0, 300, 400);
    OZListView* pList = new OZListView(OZListView::kList, pFrame);
    pList->Release();
    pList->SetBounds(0, 0, 300, 400);
    pList->SetItemsSize(OZSize(0, 20));
    OZVector<OZStrW> vsTexts;
    for (int i = 0; i < 300; ++i)
        vsTexts.push_back(L"item " + std::to_wstring(i));
    pList->AddItems(vsTexts);

    OZDeathCounter* pDeaths = new OZDeathCounter();
    OZAutoInterface<IEvent> piDeaths(pDeaths);
    pDeaths->Release();
    // The first and last items and some between. None lies in 10 to 49, the part that is removed
    // singly below.
    const size_t anHeld[] = {0, 5, 77, 150, 299};
    std::vector<IItem*> vpHeld;
    for (size_t nIndex : anHeld)
    {
        IItem* pItem = pList->GetItems()[nIndex];
        // This reference alone keeps the item alive once its list has let go of it; it is given
        // back at the end of the test.
        pItem->GetControl()->AddRef();
        // A value made from the index marks the item: if another item were built in its memory,
        // text and data would no longer match.
        pItem->SetData(1000 + nIndex);
        pItem->GetControl()->_evDestroy.Add(piDeaths);
        vpHeld.push_back(pItem);
    }
    // Run after each stage. A null parent shows that the item has really left its list and isn't
    // just still in it.
    const auto ExpectHeldWhole = [&] {
        for (size_t i = 0; i < vpHeld.size(); ++i)
        {
            EXPECT_EQ(vpHeld[i]->GetText(), L"item " + std::to_wstring(anHeld[i]));
            EXPECT_EQ(vpHeld[i]->GetData(), 1000 + anHeld[i]);
            EXPECT_EQ(vpHeld[i]->GetControl()->GetParent(), nullptr);
        }
    };
    // Each removal moves the next item to index 10, so the original items 10 to 49 go, one at a
    // time.
    for (int i = 0; i < 40; ++i)
        pList->RemoveItem(10);
    pList->Clear();
    ExpectHeldWhole();

    OZListView* pOther = new OZListView(OZListView::kCheckList, pFrame);
    pOther->Release();
    pOther->AddItems(vsTexts);
    // Filled twice, so with the check list 900 new items are made, three times as many as were
    // freed, and would use up any memory wrongly given back.
    pList->AddItems(vsTexts);
    pList->AddItems(vsTexts);
    std::vector<IItem*> vpMade = pList->GetItems();
    const OZVector<IItem*> vpOthers = pOther->GetItems();
    vpMade.insert(vpMade.end(), vpOthers.begin(), vpOthers.end());
    // Comparing addresses is meaningful because the held items are still alive: a match would mean
    // that two live items share one place.
    for (IItem* pHeld : vpHeld)
        EXPECT_EQ(std::count(vpMade.begin(), vpMade.end(), pHeld), 0);
    ExpectHeldWhole();

    // The frame held the only references to the two lists, so removing them destroys them, and the
    // held items must do without any list.
    pFrame->ChildRemove(pList);
    pFrame->ChildRemove(pOther);
    ExpectHeldWhole();
    vpHeld[2]->SetText(L"kept");
    EXPECT_EQ(vpHeld[2]->GetText(), L"kept");
    // No held item has died so far, neither by the clear nor with its list.
    EXPECT_EQ(pDeaths->nDied.load(), 0u);
    for (IItem* pHeld : vpHeld)
        pHeld->GetControl()->Release();
    EXPECT_EQ(pDeaths->nDied.load(), vpHeld.size());
}

TEST(ListView, ItemLooksAndCheckBoxes)
{
    LIST list(2);
    IItem* pItem = list.vpItems[0];
    list.pList->SetItemsBackground(L"sel", 2, 1);
    auto* pButton = dynamic_cast<OZButton*>(pItem->GetControl());
    EXPECT_EQ(pButton->GetFocusLook().asNames[1], L"sel");   // the selected picture
    // State 2 has no icon of its own: the call leaves the picture for it empty, whereas state 1
    // below is stored.
    pItem->SetIcon(L"ic", 2, 1, 4);
    EXPECT_TRUE(pButton->GetIconLook().GetMapName(1, 2).empty());
    pItem->SetIcon(L"ic", 1, 1, 4);
    EXPECT_EQ(pButton->GetIconLook().GetMapName(1, 1), L"ic");
    // A plain list has no check boxes, and asking for the check gives 0.
    EXPECT_EQ(pItem->GetCheck(), 0);
    pItem->SetText(L"hello");
    // The item's text also serves as the button's hint.
    EXPECT_EQ(pButton->GetHint(), L"hello");
    // Disabled: half opacity and never selected.
    list.vpItems[1]->SetEnabled(0);
    list.pList->Select(list.vpItems[1]);
    EXPECT_EQ(list.pList->GetCurrent(), nullptr);
    list.pList->SetItemsBackground(L"off", 0, 1);
    // Counts the disabled item's draws, so that the test can't pass when the loop below finds no
    // "off" picture at all.
    size_t nDisabled = 0;
    for (const auto& rCall : list.skin.Paint())
    {
        if (rCall.sSurface != L"off")
            continue;
        // The draw's top tells the items apart: the disabled item 1 stands at 20 and must be drawn
        // at half opacity, item 0 at full.
        EXPECT_FLOAT_EQ(rCall.fOpacity, rCall.oQuad.topLeft.y == 20 ? 0.5f : 1.0f);
        nDisabled += rCall.oQuad.topLeft.y == 20 ? 1 : 0;
    }
    EXPECT_EQ(nDisabled, 1u);

    SKINNED<OZTypedList<OZListView::kCheckList>> checks("<list rect=\"0 0 300 100\"/>");
    checks.pControl->SetItemsSize(OZSize(0, 20));
    checks.pControl->SetCheckWidth(16);
    checks.pControl->SetCheckBackground(L"on", 1, 1);
    IItem* pCheckItem = checks.pControl->AddItem(L"c");
    OZCheckBox* pBox = dynamic_cast<OZListView::OZListItem*>(pCheckItem)->GetCheckBox();
    ASSERT_NE(pBox, nullptr);
    // The box takes its width of 16 from the list and its height of 20 from the item.
    EXPECT_EQ(*pBox->GetBounds(), OZRect(0, 0, 16, 20));
    EXPECT_EQ(pBox->GetBackgroundLook().GetMapName(1, OZButton::kPre), L"on");
    pCheckItem->SetCheck(1);
    EXPECT_EQ(pCheckItem->GetCheck(), 1);
    // A check list refuses sub-items as the tiles view does, by returning the item itself.
    EXPECT_EQ(pCheckItem->AddChild(L"x"), pCheckItem);
}

TEST(ListView, SkinKeys)
{
    const char* const kStyles = R"(<styles>
      <list name="files" itemssize="0 18" itemsspacing="4 2" itemsbackdef="off" itemsbackact="on" scroll="bars"/>
      <scroll name="bars" thickness="10" iconPrevVert="tall:diff wide:ambi"/>
    </styles>)";
    SKINNED<OZTypedList<OZListView::kList>> skin(
        R"(<list style="files" rect="0 0 200 50" cumulative="true" bkgnd="wide">
             <item text="one"/><item text="two"/><item text="three"/><item text="four"/></list>)",
        kStyles);
    OZListView* pList = skin.pControl;
    EXPECT_EQ(pList->GetItemsSize(), OZSize(0, 18));
    EXPECT_EQ(pList->IsCumulative(), 1u);
    // No skin key sets the fit, so this is what a list uses by itself.
    EXPECT_EQ(pList->GetFit(), OZImage::kCrop);
    ASSERT_EQ(pList->GetItems().size(), 4u);
    // Three steps of 18 high plus 2 spacing.
    EXPECT_EQ(Top(pList->GetItems()[3]), 60);
    // Four items of 18 and three gaps of 2: no spacing is added after the last one.
    EXPECT_EQ(pList->GetExtent().height, 78);
    // 78 doesn't fit in the height of 50, so the bar shows. Its thickness below comes from the
    // scroll style that the list's style names.
    EXPECT_EQ(pList->GetVertBar()->IsVisible(), 1u);
    EXPECT_EQ(pList->GetVertBar()->GetBounds()->width, 10);
    OZButton* pPrev = pList->GetVertBar()->GetPart(OZScrollBar::kPrev);
    EXPECT_EQ(pPrev->GetIconLook().GetMapName(1, 0), L"tall");
    EXPECT_TRUE(pPrev->GetIconLook().GetMapName(0, 0).empty());   // only the diffuse map
    auto* pFirst = dynamic_cast<OZButton*>(pList->GetItems()[0]->GetControl());
    // The default background goes into the background look and the active one into the focus look,
    // where index 1 is the selected state.
    EXPECT_EQ(pFirst->GetBackgroundLook().GetMapName(1, 0), L"off");
    EXPECT_EQ(pFirst->GetFocusLook().asNames[1], L"on");
}

// Listeners of every kind the lists know, each writing its name when called.
std::vector<std::string> g_vsCalled;
// The type argument decides which event the listener takes, and the label says which one was
// called. The arguments themselves are ignored.
template <class T> struct KIND1 : public IEventValue1<T>
{
    explicit KIND1(const char* arg_psz) : psz(arg_psz) {}
    using IEventValue1<T>::Fire;
    void Fire(T, uint64_t) override { g_vsCalled.push_back(psz); }
    // The pointer is kept and not copied, so the label must outlive the listener; string literals
    // do.
    const char* psz;
};
// The order of the types counts: modifiers before item is another event than item before
// modifiers, and the test registers both.
template <class T1, class T2> struct KIND2 : public IEventValue2<T1, T2>
{
    explicit KIND2(const char* arg_psz) : psz(arg_psz) {}
    using IEventValue2<T1, T2>::Fire;
    void Fire(T1, T2, uint64_t) override { g_vsCalled.push_back(psz); }
    const char* psz;
};
template <class T1, class T2, class T3> struct KIND3 : public IEventValue3<T1, T2, T3>
{
    explicit KIND3(const char* arg_psz) : psz(arg_psz) {}
    using IEventValue3<T1, T2, T3>::Fire;
    void Fire(T1, T2, T3, uint64_t) override { g_vsCalled.push_back(psz); }
    const char* psz;
};
// Takes no arguments at all; it stands for the listeners that know only the basic event.
struct PLAIN : public IEvent
{
    void Fire(uint64_t) override { g_vsCalled.push_back("plain"); }
};
// Like Listen, but for an object the caller has made: the list keeps the only reference, and arg_p
// is not to be used afterwards.
template <class T> void Add(OZEventList& arg_rList, T* arg_p)
{
    arg_rList.Add(OZAutoInterface<IEvent>(arg_p));
    arg_p->Release();
}

TEST(ListView, ItemEventsReachEachListenerWithItsRichestArguments)
{
    LIST list(2);
    OZListView* pList = list.pList;
    // Seven listeners for one event, from all three arguments down to none. Each must be called
    // once, in the order added, with the arguments it can take.
    Add(pList->_evItemKeyUp, new KIND3<IItem&, const OZKey&, const OZModifiers&>("item key mods"));
    Add(pList->_evItemKeyUp, new KIND2<IItem&, const OZModifiers&>("item mods"));
    Add(pList->_evItemKeyUp, new KIND2<IItem&, const OZKey&>("item key"));
    Add(pList->_evItemKeyUp, new KIND1<IItem&>("item"));
    Add(pList->_evItemKeyUp, new KIND1<const OZModifiers&>("mods"));
    Add(pList->_evItemKeyUp, new KIND1<const OZKey&>("key"));
    Add(pList->_evItemKeyUp, new PLAIN());
    Add(pList->_evItemMouseUp, new KIND2<const OZModifiers&, IItem&>("mods item"));
    Add(pList->_evItemMouseUp, new KIND1<IItem&>("item"));
    Add(pList->_evItemMove, new KIND3<IItem&, const OZPoint&, const OZModifiers&>("item point mods"));
    Add(pList->_evItemDouble, new KIND2<IItem&, const OZModifiers&>("item mods"));
    Add(pList->_evItemEnter, new KIND1<IItem&>("item"));
    Add(pList->_evItemLeave, new KIND1<IItem&>("item"));

    // The log is global, so it is emptied before each part to keep earlier calls out of the
    // comparison.
    g_vsCalled.clear();
    pList->KeyUp(OZKey('A', 0), OZModifiers());   // no current item: nothing
    pList->Select(list.vpItems[1]);
    pList->KeyUp(OZKey('A', 0), OZModifiers());
    EXPECT_EQ(g_vsCalled,
              (std::vector<std::string>{"item key mods", "item mods", "item key", "item", "mods", "key", "plain"}));

    g_vsCalled.clear();
    OZControl* pItem = list.vpItems[0]->GetControl();
    // The calls expected in order: entering and moving over item 0, then two listeners for the
    // release and one for the double click; then leaving item 0, entering item 1 and moving over
    // it. The press has no listener here and adds nothing.
    pItem->MouseMove(OZPoint(4, 4), OZModifiers());
    pItem->MouseDown(OZPoint(4, 4), OZModifiers(1, 0, 0, 0));
    pItem->MouseUp(OZPoint(4, 4), OZModifiers(1, 0, 0, 0));
    pItem->MouseDouble(OZPoint(4, 4), OZModifiers(1, 0, 0, 0));
    list.vpItems[1]->GetControl()->MouseMove(OZPoint(4, 4), OZModifiers());
    // Clears the shared capture that the press may have left, so it can't reach the next test.
    OZControl::_pCaptured = nullptr;
    EXPECT_EQ(g_vsCalled, (std::vector<std::string>{"item", "item point mods", "mods item", "item", "item mods", "item",
                                                    "item", "item point mods"}));
    EXPECT_EQ(pList->GetCurrent(), list.vpItems[0]);   // pressed
}

}   // namespace
