/*
 * Manages the items of a list, check list, tile view or tree: it makes them, keeps their looks,
 * selects, lays them out and passes their events on. Look setters store a value for items made
 * later and then apply it to the existing ones, sub-items included. The items report back through
 * two shared adapters, for selecting and realigning, and through one set of event relays that get
 * the item as user value. In rows and trees the first item's top is the scroll position, so
 * operations that change which item is first carry that value over before RealignItems runs.
 * Top-level items are owned through the reference from their creation, sub-items through their
 * parent item.
 */
#include "gui/controls/OZListView.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/xml/OZXmlElement.h"
#include "gui/controls/OZListItem.h"

#include <algorithm>

namespace {

// Tells whether an item may be selected by key or wheel: null, hidden and disabled ones may not.
bool Shows(OZListView::IItem* arg_pItem)
{
    return arg_pItem && arg_pItem->GetControl()->IsVisible() && arg_pItem->IsEnabled();
}

// Looks for a selected item at any depth below this one; the item itself does not count.
bool HoldsSelected(OZListView::IItem* arg_pItem)
{
    for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
    {
        OZListView::IItem* pSub = arg_pItem->GetChild(i);
        if (pSub->IsSelected() || HoldsSelected(pSub))
            return true;
    }
    return false;
}

// Copies the sub-items into a vector so that SelectNext and SelectPrev can call themselves on a
// branch as they do on the whole list.
OZVector<OZListView::IItem*> SubItems(OZListView::IItem* arg_pItem)
{
    OZVector<OZListView::IItem*> vpSubs;
    vpSubs.reserve(arg_pItem->GetChildCount());
    for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
        vpSubs.push_back(arg_pItem->GetChild(i));
    return vpSubs;
}

// The controls of the item and of its sub-items, depth first, that are children of the holder.
void AddHeldControls(OZListView::IItem* arg_pItem, const OZControl* arg_pHolder, OZVector<OZControl*>& arg_rvpControls)
{
    OZControl* pControl = arg_pItem->GetControl();
    // Items held by another control are passed over, but their sub-items are still looked at.
    if (pControl->GetParent() == arg_pHolder)
        arg_rvpControls.push_back(pControl);
    for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
        AddHeldControls(arg_pItem->GetChild(i), arg_pHolder, arg_rvpControls);
}

// The parameter type matters: an OZListItem has several bases, and converting it to IItem first
// yields the address that relays typed for IItem* turn back into a pointer.
uint64_t UserValueOf(OZListView::IItem* arg_pItem)
{
    return reinterpret_cast<uintptr_t>(arg_pItem);
}

}   // namespace

// ------------------------------------------------------------------ adapters and drag picture

void OZListView::OZOnRealignItems::Fire(uint64_t)
{
    _pList->RealignItems();
}

void OZListView::OZOnItemSelect::Fire(IItem* arg_pItem, uint64_t)
{
    _pList->Select(arg_pItem);
}

void OZListView::OZDDDrawable::Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget,
                                    const OZPoint& arg_ptOffset)
{
    // A copy, moved down by each item's height, so the dragged items appear stacked without the
    // list's spacing.
    OZPoint pt = arg_ptOffset;
    for (IItem* pItem : vpItems)
    {
        pItem->Draw(arg_piTarget, pt);
        pt.y += pItem->GetSize()->height;
    }
}

// ------------------------------------------------------------------ life

OZListView::OZListView(uint32_t arg_nType, OZControl* arg_pParent) : OZScrollBox(arg_pParent), _nType(arg_nType)
{
    // The list takes the focus; its items are made with this flag cleared.
    _bCapture = 1;
    OZOnRealignItems* pRealign = new OZOnRealignItems(this);
    _piRealign = OZAutoInterface<IEvent>(pRealign);
    // The auto pointer holds its own reference, so the one from new is given back; the select
    // adapter below is handled alike.
    pRealign->Release();
    OZOnItemSelect* pSelect = new OZOnItemSelect(this);
    _piSelect = OZAutoInterface<IEvent>(pSelect);
    pSelect->Release();
}

OZListView::~OZListView()
{
    // Clear fires the removed event too, so listeners still registered are called during
    // destruction.
    Clear();
}

// ------------------------------------------------------------------ items

OZListView::OZListItem* OZListView::NewItem()
{
    // The list's type decides about the check box once, when the item is made.
    return new OZListItem(_piSelect, _piRealign, this, _nType == kCheckList ? 1 : 0);
}

// Calls the function for the top-level items and their sub-items, a parent before its children. It
// walks the live vectors, so the function must not add or remove items.
template <class F> void OZListView::_ForEachItem(F&& arg_fnCall)
{
    // A std::function because a lambda cannot name itself, which the recursion needs.
    std::function<void(IItem*)> fnVisit = [&](IItem* arg_pItem) {
        arg_fnCall(arg_pItem);
        for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
            fnVisit(arg_pItem->GetChild(i));
    };
    for (IItem* pItem : _vpItems)
        fnVisit(pItem);
}

// Gives a new item the looks collected by the setters, so it matches items that were there when
// those were called.
void OZListView::_ApplyLooks(OZListItem* arg_pItem)
{
    for (uint32_t s = 0; s < 3; ++s)
    {
        for (uint32_t m = 0; m < 6; ++m)
            arg_pItem->SetBackground(_asBackNames[s][m], s, m);
        // State 2 is the selected look, which the button keeps under kFocus; 0 and 1 pass
        // unchanged.
        arg_pItem->SetColors(_aBackColors[s], s == 2 ? OZButton::kFocus : s);
    }
    arg_pItem->SetIconSize(_nIconWidth, _nIconHeight);
    // Two states suffice, as the item ignores an icon for the third.
    for (uint32_t s = 0; s < 2; ++s)
    {
        for (uint32_t m = 0; m < 6; ++m)
        {
            // An empty name is passed on only to clear a name the item already has, which saves up
            // to twelve calls for an item without icons.
            if (!_asIconNames[s][m].empty() || !arg_pItem->GetIcon().GetMapName(m, s).empty())
                arg_pItem->SetIcon(_asIconNames[s][m], s, m, _nIconAlign);
        }
        arg_pItem->GetIcon().SetColors(_aIconColors[s], s);
    }
    if (OZCheckBox* pCheck = arg_pItem->GetCheckBox())
    {
        // The box shows "on" with the button's pressed look and "off" with its default look.
        for (uint32_t nOn = 0; nOn < 2; ++nOn)
        {
            for (uint32_t m = 0; m < 6; ++m)
                pCheck->SetBackground(_asCheckNames[nOn][m], nOn ? OZButton::kPre : OZButton::kDef, m);
            pCheck->SetColors(_aCheckColors[nOn], nOn ? OZButton::kPre : OZButton::kDef);
        }
        const OZRect& rc = *pCheck->GetBounds();
        // The width is the list's setting, the height that of the item at this moment.
        pCheck->Place(rc.left, rc.top, _nCheckWidth, arg_pItem->GetBounds()->height);
    }
}

// Makes an item with the list's font, animation, markers and looks and connects its events. It is
// not yet in _vpItems, and the caller owns the reference from its creation.
OZListView::IItem* OZListView::CreateItem(const OZStrW& arg_sText)
{
    OZListItem* pItem = NewItem();
    pItem->SetText(arg_sText);
    pItem->SetFont(_paraItems);
    pItem->SetAnim(_animItems);
    pItem->SetMarkerIcons(_asMarkers[0], _asMarkers[1]);
    _ApplyLooks(pItem);
    _BindItem(pItem);
    return pItem;
}

// Connects the item's eight events to relays that the whole list shares. They are made with the
// first item, and the user value tells them which item fired.
void OZListView::_BindItem(OZListItem* arg_pItem)
{
    // A relay per item and event would make every item eight objects more to make and to free.
    if (!_apiItemRelays[0].IsValid())
    {
        // The relays are made together, so the first one being valid stands for the whole set.
        _apiItemRelays[0] = OZMethod<OZListView, IItem*>::Create(this, &OZListView::_ItemClick);
        _apiItemRelays[1] =
            OZMethodValue1UD<OZListView, const OZModifiers&, IItem*>::Create(this, &OZListView::_ItemDown);
        _apiItemRelays[2] =
            OZMethodValue1UD<OZListView, const OZModifiers&, IItem*>::Create(this, &OZListView::_ItemDouble);
        _apiItemRelays[3] = OZMethod<OZListView, IItem*>::Create(this, &OZListView::_ItemEnter);
        _apiItemRelays[4] =
            OZMethodValue1UD<OZListView, const OZModifiers&, IItem*>::Create(this, &OZListView::_ItemLeave);
        _apiItemRelays[5] = OZMethodValue2UD<OZListView, const OZPoint&, const OZModifiers&, IItem*>::Create(
            this, &OZListView::_ItemMove);
        _apiItemRelays[6] = OZMethodValue2UD<OZListView, const OZPoint&, const OZModifiers&, IItem*>::Create(
            this, &OZListView::_ItemUp);
        _apiItemRelays[7] = OZMethodValue2UD<OZListView, const OZKey&, const OZModifiers&, IItem*>::Create(
            this, &OZListView::_ItemKeyUp);
    }
    const uint64_t nItem = UserValueOf(arg_pItem);
    // The order must match the relays above: entry i is connected to relay i, and a swap would
    // send an event to the wrong method with a wrong signature.
    OZEventList* const apEvents[8] = {&arg_pItem->_evClick,      &arg_pItem->_evMouseDown,  &arg_pItem->_evMouseDouble,
                                      &arg_pItem->_evMouseEnter, &arg_pItem->_evMouseLeave, &arg_pItem->_evMouseMove,
                                      &arg_pItem->_evMouseUp,    &arg_pItem->_evKeyUp};
    for (size_t i = 0; i < 8; ++i)
        apEvents[i]->Add(_apiItemRelays[i], nItem);
}

// The list keeps the reference from the creation, so the returned pointer is borrowed. The layout
// runs with each call; AddItems or a layout hold avoids that for many items.
OZListView::IItem* OZListView::AddItem(const OZStrW& arg_sText)
{
    IItem* pItem = CreateItem(arg_sText);
    _vpItems.push_back(pItem);
    RealignItems();
    return pItem;
}

void OZListView::AddItems(const OZVector<OZStrW>& arg_rvsTexts)
{
    _vpItems.reserve(_vpItems.size() + arg_rvsTexts.size());
    for (const OZStrW& sText : arg_rvsTexts)
    {
        IItem* pItem = CreateItem(sText);
        pItem->SetData(0);
        _vpItems.push_back(pItem);
    }
    // One layout serves the whole batch.
    RealignItems();
}

// Makes a sub-item in lists and trees. For other types, or a parent that is not an OZListItem,
// nothing is made and the parent itself comes back, so the result need not be a new item.
OZListView::IItem* OZListView::_AddChildItem(IItem* arg_pParent, const OZStrW& arg_sText)
{
    auto* pParent = dynamic_cast<OZListItem*>(arg_pParent);
    if (!pParent || (_nType != kList && _nType != kTree))
        return arg_pParent;
    auto* pItem = static_cast<OZListItem*>(CreateItem(arg_sText));
    pParent->AddChild(pItem);
    pItem->Release();   // the parent item holds it now
    return pItem;
}

// Takes the control out of its holder and drops the list's reference. An item referenced elsewhere
// survives; otherwise its destructor lets the sub-items go.
void OZListView::_DestroyItem(IItem* arg_pItem)
{
    OZControl* pControl = arg_pItem->GetControl();
    if (auto* pHolder = dynamic_cast<OZControl*>(pControl->GetParent()))
        pHolder->ChildRemove(pControl);
    arg_pItem->Release();
}

// Removes one top-level item and clears the selection without firing the selection event. An index
// past the end is ignored.
void OZListView::RemoveItem(size_t arg_nIndex)
{
    if (arg_nIndex >= _vpItems.size())
        return;
    // Kept so that the scroll position survives: with the first item at -40, removing it moves its
    // successor from -20 to -40, and the layout starts there.
    const int32_t nTop = _vpItems.front()->GetControl()->GetBounds()->top;
    IItem* pItem = _vpItems[arg_nIndex];
    _vpItems.erase(_vpItems.begin() + static_cast<ptrdiff_t>(arg_nIndex));
    // Cleared before the item may be freed, so _pCurrent does not point at it during the removal.
    if (_pCurrent == pItem)
        _pCurrent = nullptr;
    _DestroyItem(pItem);
    if (!_vpItems.empty())
    {
        OZControl* pFirst = _vpItems.front()->GetControl();
        pFirst->MoveTo(pFirst->GetBounds()->left, nTop);
    }
    RealignItems();
    _pCurrent = nullptr;
    DeselectAll();
}

// Removes the items in three steps: the listeners are told, the controls leave the list, the
// references are dropped. Sub-items are not reported, and the selection event does not fire.
void OZListView::Clear()
{
    _pCurrent = nullptr;
    OZVector<IItem*> vpItems;
    // The list is already empty when the listeners run, while the items they receive are still
    // alive.
    vpItems.swap(_vpItems);
    for (IItem* pItem : vpItems)
    {
        _evItemRemoved.FireEach([pItem](IEvent* arg_pListener, uint64_t arg_nUser) {
            if (auto* p = dynamic_cast<IEventValue1<IItem&>*>(arg_pListener))
                p->Fire(*pItem, arg_nUser);
            else
                arg_pListener->Fire(arg_nUser);
        });
    }
    // Every item's control, sub-items' too, leaves the list in one pass; an item held elsewhere
    // leaves its holder as it goes.
    OZVector<OZControl*> vpControls;
    vpControls.reserve(vpItems.size());
    for (IItem* pItem : vpItems)
        AddHeldControls(pItem, this, vpControls);
    ChildrenRemove(vpControls);
    // In the order they were made: the heap takes the blocks back at a fraction of the cost of newest
    // first, which hands memory back to the system at nearly every step.
    for (IItem* pItem : vpItems)
        _DestroyItem(pItem);
    RealignItems();
}

// Sorts the top-level items and keeps the scroll position. The sort is not stable: items that
// compare equal may change places. The function must be a strict ordering, false for an item
// compared with itself.
void OZListView::SortItems(const LESS& arg_fnLess)
{
    if (_vpItems.empty())
        return;
    const int32_t nTop = _vpItems.front()->GetControl()->GetBounds()->top;
    std::sort(_vpItems.begin(), _vpItems.end(), arg_fnLess);
    // Another item may be first now; it inherits the old top, from which the layout starts.
    OZControl* pFirst = _vpItems.front()->GetControl();
    pFirst->MoveTo(pFirst->GetBounds()->left, nTop);
    RealignItems();
}

// Searches the top-level items for the exact text. The first of several duplicates wins, and -1
// means none.
int32_t OZListView::FindItem(const OZStrW& arg_sText) const
{
    for (size_t i = 0; i < _vpItems.size(); ++i)
    {
        if (_vpItems[i]->GetText() == arg_sText)
            return static_cast<int32_t>(i);
    }
    return -1;
}

OZVector<OZStrW> OZListView::GetItemTexts() const
{
    OZVector<OZStrW> vsTexts;
    vsTexts.reserve(_vpItems.size());
    for (IItem* pItem : _vpItems)
        vsTexts.push_back(pItem->GetText());
    return vsTexts;
}

// Lists the selection in display order. Below a selected item the search does not go on.
OZVector<OZListView::IItem*> OZListView::GetSelectedItems() const
{
    OZVector<IItem*> vpSelected;
    for (IItem* pItem : _vpItems)
    {
        if (pItem->IsSelected())
            vpSelected.push_back(pItem);
        else if (auto* pListItem = dynamic_cast<OZListItem*>(pItem))
        {
            const OZVector<IItem*> vpInner = pListItem->GetSelectedItems();
            vpSelected.insert(vpSelected.end(), vpInner.begin(), vpInner.end());
        }
    }
    return vpSelected;
}

// ------------------------------------------------------------------ selection

void OZListView::Select(IItem* arg_pItem)
{
    // The high bit of GetKeyState means that the key is down now. This branch fires no selection
    // event.
    if (_bCumulative && arg_pItem && (GetKeyState(VK_CONTROL) & 0x8000))
    {
        // Ctrl adds to or takes from the selection; the current item stays.
        if (arg_pItem->IsEnabled())
            arg_pItem->_SetSelected(arg_pItem->IsSelected() ? 0 : 1);
        return;
    }
    // Selecting the current item again neither fires the event nor scrolls.
    if (arg_pItem == _pCurrent)
        return;
    _pCurrent = nullptr;
    DeselectAll();
    IItem* pItem = arg_pItem;
    // A disabled or hidden target counts as none: the old selection is dropped and the listeners
    // receive null.
    if (pItem && (!pItem->IsEnabled() || !pItem->GetControl()->IsVisible()))
        pItem = nullptr;
    // Set before the listeners run, so that a question about the current item gets the new one.
    _pCurrent = pItem;
    if (pItem && !pItem->IsSelected())
    {
        pItem->_SetSelected(1);
        _ScrollIntoView(pItem);
    }
    _evSelChange.FireEach([pItem](IEvent* arg_pListener, uint64_t arg_nUser) {
        if (auto* p = dynamic_cast<IEventValue1<IItem*>*>(arg_pListener))
            p->Fire(pItem, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

// Walks the sub-items too. A disabled item keeps its selected state.
void OZListView::DeselectAll()
{
    _ForEachItem([](IItem* arg_pItem) {
        if (arg_pItem->IsSelected() && arg_pItem->IsEnabled())
            arg_pItem->_SetSelected(0);
    });
}

void OZListView::_ScrollIntoView(IItem* arg_pItem)
{
    if (_vpItems.empty())
        return;
    const OZRect& rc = *arg_pItem->GetControl()->GetBounds();
    const int32_t nHeight = _rcBounds.height;
    const int32_t nFirstTop = _vpItems.front()->GetControl()->GetBounds()->top;
    // Bounds are relative to the visible area, so an item lying wholly between 0 and the list's
    // height needs no scrolling.
    if (rc.top >= 0 && rc.bottom <= nHeight)
        return;
    // Subtracting the first item's top turns the position into a distance from the content's
    // start. With height 100, content 300 and first top -40, an item from 120 to 140 gives 140 +
    // 40 - 100 + 1 = 81, and 81 / 200 = 0.405. An item above the view, at -20, gives 20, which
    // brings its top to the upper edge.
    const int32_t nDistance = rc.top >= 0 ? rc.bottom - nFirstTop - nHeight + 1 : rc.top - nFirstTop;
    const int32_t nRange = _szContent.height - nHeight;
    // Content that fits has no scroll range; this also keeps the division below from a zero.
    if (nRange <= 0)
        return;
    ScrollVertTo(static_cast<float>(nDistance) / static_cast<float>(nRange));
}

// Selects the item shown after the selected one and answers 1, or 0 when this level has none. From
// an open item it goes to the first sub-item; from the last sub-item the inner call answers 0 and
// the outer loop takes the parent's next sibling.
uint32_t OZListView::SelectNext(const OZVector<IItem*>& arg_rvpItems)
{
    bool bFound = false;
    for (IItem* pItem : arg_rvpItems)
    {
        if (!Shows(pItem))
            continue;
        if (pItem->IsSelected() || HoldsSelected(pItem))
        {
            bFound = true;
            // Sub-items come first. Those of a closed item are hidden, so the inner call answers 0
            // and the walk stays on this level.
            if (pItem->GetChildCount() != 0 && SelectNext(SubItems(pItem)))
                return 1;
            continue;
        }
        if (bFound)
        {
            Select(pItem);
            // Returns at once: Select runs listeners, which may change the vector being walked.
            return 1;
        }
    }
    // With the selection at the end there is no wrap to the start. With no selection on this level
    // its first item is tried.
    if (bFound || arg_rvpItems.empty())
        return 0;
    IItem* pFirst = arg_rvpItems.front();
    if (!Shows(pFirst))
        return 0;
    Select(pFirst);
    return 1;
}

// The mirror of SelectNext, walking from the end. Before an open item's first sub-item comes the
// item itself, and before an item whose predecessor is open comes the predecessor's last sub-item.
uint32_t OZListView::SelectPrev(const OZVector<IItem*>& arg_rvpItems)
{
    bool bFound = false;
    for (size_t i = arg_rvpItems.size(); i-- > 0;)
    {
        IItem* pItem = arg_rvpItems[i];
        if (!Shows(pItem) || pItem->IsSelected())
        {
            // Remembers a shown selected item; the next one that can be shown, going up, is then
            // the target.
            bFound = bFound || (pItem && pItem->IsSelected() && Shows(pItem));
            continue;
        }
        const bool bHolds = HoldsSelected(pItem);
        // Items behind the selection are passed over until the selected one, or the branch holding
        // it, is reached.
        if (!bFound && !bHolds)
            continue;
        // The target: the item before the selected one, or the one holding the selection.
        if (pItem->GetChildCount() == 0 || !SelectPrev(SubItems(pItem)))
            Select(pItem);
        return 1;
    }
    // Zero tells an outer call that the selection was first in its branch, so the parent item gets
    // selected.
    if (bFound || arg_rvpItems.empty())
        return 0;
    IItem* pLast = arg_rvpItems.back();
    if (!Shows(pLast))
        return 0;
    Select(pLast);
    return 1;
}

// Takes the first top-level item that is visible and enabled; with none the selection stays as it
// is.
void OZListView::_SelectFirst()
{
    for (IItem* pItem : _vpItems)
    {
        if (Shows(pItem))
        {
            Select(pItem);
            return;
        }
    }
}

// Looks at top-level items only, so the sub-items of an open last item are not reached.
void OZListView::_SelectLast()
{
    for (size_t i = _vpItems.size(); i-- > 0;)
    {
        if (Shows(_vpItems[i]))
        {
            Select(_vpItems[i]);
            return;
        }
    }
}

// ------------------------------------------------------------------ looks

void OZListView::SetItemsBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    // The names are stored for three states of six maps each; anything outside is ignored before
    // it can index the array.
    if (arg_nState > 2 || arg_nMap >= 6)
        return;
    _asBackNames[arg_nState][arg_nMap] = arg_sName;
    _ForEachItem([&](IItem* arg_pItem) { arg_pItem->SetBackground(arg_sName, arg_nState, arg_nMap); });
}

void OZListView::SetItemsColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    if (arg_nState > 2)
        return;
    _aBackColors[arg_nState] = arg_rColors;
    _ForEachItem([&](IItem* arg_pItem) {
        // Colours are set on the button behind the item, so an item whose control is no button is
        // skipped.
        if (auto* pButton = dynamic_cast<OZButton*>(arg_pItem->GetControl()))
            pButton->SetColors(arg_rColors, arg_nState == 2 ? OZButton::kFocus : arg_nState);
    });
}

void OZListView::SetItemsIcon(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap, int32_t arg_nIconWidth,
                              int32_t arg_nIconHeight)
{
    if (arg_nState > 2 || arg_nMap >= 6)
        return;
    // A name for state 2 is stored as well, but the items ignore it.
    _asIconNames[arg_nState][arg_nMap] = arg_sName;
    _nIconAlign = 1;
    _nIconWidth = arg_nIconWidth;
    _nIconHeight = arg_nIconHeight;
    _ForEachItem([&](IItem* arg_pItem) {
        // The size is set with each call and holds for the whole icon, whatever state or map is
        // named.
        if (auto* pButton = dynamic_cast<OZButton*>(arg_pItem->GetControl()))
            pButton->SetIconSize(arg_nIconWidth, arg_nIconHeight);
        arg_pItem->SetIcon(arg_sName, arg_nState, arg_nMap, 1);
    });
}

void OZListView::SetItemsIconColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    if (arg_nState > 2)
        return;
    _aIconColors[arg_nState] = arg_rColors;
    // The third state's colours are kept but not handed on, in line with the icon names.
    if (arg_nState == 2)
        return;
    _ForEachItem([&](IItem* arg_pItem) { arg_pItem->GetIcon().SetColors(arg_rColors, arg_nState); });
}

// Stores the box's picture for off (0) or on (1) and gives it to the items that carry a box.
void OZListView::SetCheckBackground(const OZStrW& arg_sName, uint32_t arg_nOn, uint32_t arg_nMap)
{
    if (arg_nOn > 1 || arg_nMap >= 6)
        return;
    _asCheckNames[arg_nOn][arg_nMap] = arg_sName;
    _ForEachItem([&](IItem* arg_pItem) {
        auto* pItem = dynamic_cast<OZListItem*>(arg_pItem);
        if (OZCheckBox* pCheck = pItem ? pItem->GetCheckBox() : nullptr)
            pCheck->SetBackground(arg_sName, arg_nOn ? OZButton::kPre : OZButton::kDef, arg_nMap);
    });
}

void OZListView::SetCheckColors(const OZSkinColors& arg_rColors, uint32_t arg_nOn)
{
    if (arg_nOn > 1)
        return;
    _aCheckColors[arg_nOn] = arg_rColors;
    _ForEachItem([&](IItem* arg_pItem) {
        auto* pItem = dynamic_cast<OZListItem*>(arg_pItem);
        if (OZCheckBox* pCheck = pItem ? pItem->GetCheckBox() : nullptr)
            pCheck->SetColors(arg_rColors, arg_nOn ? OZButton::kPre : OZButton::kDef);
    });
}

// Keeps the width for later items and changes existing boxes at once, leaving their position and
// height.
void OZListView::SetCheckWidth(int32_t arg_nWidth)
{
    _nCheckWidth = arg_nWidth;
    _ForEachItem([&](IItem* arg_pItem) {
        auto* pItem = dynamic_cast<OZListItem*>(arg_pItem);
        if (OZCheckBox* pCheck = pItem ? pItem->GetCheckBox() : nullptr)
        {
            const OZRect& rc = *pCheck->GetBounds();
            pCheck->Place(rc.left, rc.top, arg_nWidth, rc.height);
        }
    });
}

// The first name marks a closed item, the second an open one, in the order of the marker's two
// states.
void OZListView::SetMarkerIcons(const OZStrW& arg_sCollapsed, const OZStrW& arg_sExpanded)
{
    _asMarkers[0] = arg_sCollapsed;
    _asMarkers[1] = arg_sExpanded;
    _ForEachItem([&](IItem* arg_pItem) {
        if (auto* pItem = dynamic_cast<OZListItem*>(arg_pItem))
            pItem->SetMarkerIcons(arg_sCollapsed, arg_sExpanded);
    });
}

void OZListView::SetItemsFont(const OZParaStyle& arg_rStyle)
{
    _paraItems = arg_rStyle;
    _ForEachItem([&](IItem* arg_pItem) { arg_pItem->SetFont(arg_rStyle); });
}

void OZListView::SetItemsAnim(const OZAnimator& arg_rAnimation)
{
    _animItems = arg_rAnimation;
    _ForEachItem([&](IItem* arg_pItem) {
        if (auto* pButton = dynamic_cast<OZButton*>(arg_pItem->GetControl()))
            pButton->SetAnim(arg_rAnimation);
    });
}

void OZListView::SetItemsSize(const OZSize& arg_rSize)
{
    // A height of 0 means no size yet: RealignItems then leaves the items where they are.
    _szItem = arg_rSize;
    RealignItems();
}

void OZListView::SetItemsSpacing(const OZSize& arg_rSpacing)
{
    // In a tree the width is also the indent of one level.
    _szSpacing = arg_rSpacing;
    RealignItems();
}

// ------------------------------------------------------------------ layout

OZListView::OZLayoutHold::OZLayoutHold(OZListView* arg_pList) : _pList(arg_pList)
{
    // Holds may nest. While one lives, RealignItems only notes that a layout is due.
    ++_pList->_nLayoutHolds;
}

OZListView::OZLayoutHold::~OZLayoutHold()
{
    // The last hold to go runs the layout if one was asked for: a thousand AddItem calls under a
    // hold cost one layout instead of a thousand.
    if (--_pList->_nLayoutHolds != 0 || !_pList->_bLayoutPending)
        return;
    // Cleared first, so that a request made during the layout is not lost under a new hold.
    _pList->_bLayoutPending = 0;
    _pList->RealignItems();
}

// Places the items according to the list's type, or puts that off while a layout hold lives. Rows
// and trees start from the first item's present top and so keep the scroll position.
void OZListView::RealignItems()
{
    if (_nLayoutHolds != 0)
    {
        _bLayoutPending = 1;
        return;
    }
    const int32_t nWidth = _rcBounds.width;
    const auto PlaceItem = [](OZControl* arg_pControl, int32_t arg_nX, int32_t arg_nY, int32_t arg_nW, int32_t arg_nH) {
        // Anchored left and right, the item follows the list's width.
        const bool bAnchored = arg_pControl->GetAnchors() == (kAnchorLeft | kAnchorRight);
        // The anchors are set before placing; Layout is needed just the first time, when they were
        // different.
        arg_pControl->SetAnchors(kAnchorLeft | kAnchorRight);
        arg_pControl->Place(arg_nX, arg_nY, arg_nW, arg_nH);
        if (!bAnchored)
            arg_pControl->Layout();
    };
    switch (_nType)
    {
    case kTiles:
    {
        if (_szItem.width == 0 || _szItem.height == 0)
            return;
        // With width 310, items 90 wide and spacing 5, a cell is 100 and three columns fit. Each
        // column is then 310 / 3 = 103 wide, and the item starts (103 - 90) * 0.5 + 0.5 = 7 into
        // it.
        const int32_t nCell = _szItem.width + 2 * _szSpacing.width;
        const int32_t nColumns = nCell > 0 ? nWidth / nCell : 0;
        // A list narrower than one cell keeps its items where they are, and the division below is
        // spared a zero.
        if (nColumns <= 0)
            return;
        const int32_t nColumn = nWidth / nColumns;
        const int32_t nX0 = static_cast<int32_t>(static_cast<float>(nColumn - _szItem.width) * 0.5f + 0.5f);
        for (size_t i = 0; i < _vpItems.size(); ++i)
        {
            // Filled row by row: with three columns, index 4 lands in column 1 of row 1.
            const int32_t nCol = static_cast<int32_t>(i % static_cast<size_t>(nColumns));
            const int32_t nRow = static_cast<int32_t>(i / static_cast<size_t>(nColumns));
            _vpItems[i]->GetControl()->Place(nCol * nColumn + nX0,
                                             nRow * (_szItem.height + _szSpacing.height) + _szSpacing.height,
                                             _szItem.width, _szItem.height);
        }
        return;
    }
    case kTree:
    {
        if (_szItem.height == 0)
            return;
        // Read before the loop moves the first item.
        int32_t nY = _vpItems.empty() ? 0 : _vpItems.front()->GetControl()->GetBounds()->top;
        for (IItem* pItem : _vpItems)
            _LayoutTreeItem(pItem, 0, nY);
        SetExtent(nullptr);
        return;
    }
    default:
    {
        if (_szItem.height == 0)
            return;
        int32_t nY = _vpItems.empty() ? 0 : _vpItems.front()->GetControl()->GetBounds()->top;
        for (IItem* pItem : _vpItems)
        {
            PlaceItem(pItem->GetControl(), 0, nY, nWidth, _szItem.height);
            // Here a hidden item keeps its row, unlike in a tree, where the rows close up.
            nY += _szItem.height + _szSpacing.height;
        }
        SetExtent(nullptr);
        return;
    }
    }
}

// Places an item and then its visible sub-items one level deeper, moving the shared row position
// on. A hidden item takes no room and its branch is not visited.
void OZListView::_LayoutTreeItem(IItem* arg_pItem, int32_t arg_nDepth, int32_t& arg_rnY)
{
    if (!arg_pItem || !arg_pItem->GetControl()->IsVisible())
        return;
    OZControl* pControl = arg_pItem->GetControl();
    const bool bAnchored = pControl->GetAnchors() == (kAnchorLeft | kAnchorRight);
    pControl->SetAnchors(kAnchorLeft | kAnchorRight);
    // Indented by its depth: with a spacing width of 10, a sub-item of a sub-item starts at 20.
    pControl->Place(arg_nDepth * _szSpacing.width, arg_rnY, _rcBounds.width - 2 * _szSpacing.width, _szItem.height);
    if (!bAnchored)
        pControl->Layout();
    arg_rnY += _szItem.height + _szSpacing.height;
    for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
        _LayoutTreeItem(arg_pItem->GetChild(i), arg_nDepth + 1, arg_rnY);
}

// ------------------------------------------------------------------ keys, wheel, size

void OZListView::OnKeyDown(const OZKey& arg_rKey, const OZModifiers&)
{
    // Page keys move by one item like the arrows. Enter, left and right act on the current item's
    // branch and do nothing without a current item.
    switch (arg_rKey.nCode)
    {
    case VK_RETURN:
        if (_pCurrent)
            _pCurrent->SetExpanded(_pCurrent->IsExpanded() ? 0 : 1);
        break;
    case VK_PRIOR:
    case VK_UP: SelectPrev(_vpItems); break;
    case VK_NEXT:
    case VK_DOWN: SelectNext(_vpItems); break;
    case VK_END: _SelectLast(); break;
    case VK_HOME: _SelectFirst(); break;
    case VK_LEFT:
        if (_pCurrent)
            _pCurrent->SetExpanded(0);
        break;
    case VK_RIGHT:
        if (_pCurrent)
            _pCurrent->SetExpanded(1);
        break;
    default: break;
    }
}

void OZListView::OnKeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    // The key goes to the current item, whose own key event then reaches the list's listeners
    // through the shared relay.
    if (_pCurrent)
        _pCurrent->GetControl()->KeyUp(arg_rKey, arg_rModifiers);
}

void OZListView::OnMouseWheel(int32_t arg_nDelta, const OZModifiers&)
{
    // The wheel moves the selection, and the view follows through Select. A delta of 0 counts as
    // upward.
    if (arg_nDelta < 0)
        SelectNext(_vpItems);
    else
        SelectPrev(_vpItems);
}

void OZListView::OnSize(int32_t, int32_t)
{
    // Row widths and the number of tile columns depend on the list's width.
    RealignItems();
}

// ------------------------------------------------------------------ item events

void OZListView::OnItemClick(IItem& arg_rItem)
{
    // A listener that takes an item gets it with its own user value; one without that interface
    // gets the plain call.
    _evItemClick.FireEach([&arg_rItem](IEvent* arg_pListener, uint64_t arg_nUser) {
        if (auto* p = dynamic_cast<IEventValue1<IItem&>*>(arg_pListener))
            p->Fire(arg_rItem, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

void OZListView::OnItemMouseEnter(IItem& arg_rItem)
{
    _evItemEnter.FireEach([&arg_rItem](IEvent* arg_pListener, uint64_t arg_nUser) {
        if (auto* p = dynamic_cast<IEventValue1<IItem&>*>(arg_pListener))
            p->Fire(arg_rItem, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

namespace {

// The item with its modifiers, the item alone, else the plain call.
void FireItemModifiers(OZEventList& arg_rList, OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers)
{
    arg_rList.FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
        if (auto* p2 = dynamic_cast<IEventValue2<OZListView::IItem&, const OZModifiers&>*>(arg_pListener))
            p2->Fire(arg_rItem, arg_rModifiers, arg_nUser);
        else if (auto* p1 = dynamic_cast<IEventValue1<OZListView::IItem&>*>(arg_pListener))
            p1->Fire(arg_rItem, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

}   // namespace

void OZListView::OnItemDouble(IItem& arg_rItem, const OZModifiers& arg_rModifiers)
{
    FireItemModifiers(_evItemDouble, arg_rItem, arg_rModifiers);
}

void OZListView::OnItemMouseLeave(IItem& arg_rItem, const OZModifiers& arg_rModifiers)
{
    FireItemModifiers(_evItemLeave, arg_rItem, arg_rModifiers);
}

void OZListView::OnItemMouseMove(IItem& arg_rItem, const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // A listener for the item with its modifiers alone matches neither interface here and gets the
    // plain call.
    _evItemMove.FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
        if (auto* p3 = dynamic_cast<IEventValue3<IItem&, const OZPoint&, const OZModifiers&>*>(arg_pListener))
            p3->Fire(arg_rItem, arg_rPoint, arg_rModifiers, arg_nUser);
        else if (auto* p1 = dynamic_cast<IEventValue1<IItem&>*>(arg_pListener))
            p1->Fire(arg_rItem, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

void OZListView::OnItemMouseDown(IItem& arg_rItem, const OZModifiers&)
{
    // The list captures for its items, which do not do so themselves, and then has the item ask to
    // be selected.
    Capture(1);
    arg_rItem.Select(1);
}

void OZListView::OnItemMouseUp(IItem& arg_rItem, const OZModifiers& arg_rModifiers)
{
    _evItemMouseUp.FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
        // The modifiers stand before the item here, the reverse of the double-click and leave
        // events. A listener must declare that order to receive both.
        if (auto* p2 = dynamic_cast<IEventValue2<const OZModifiers&, IItem&>*>(arg_pListener))
            p2->Fire(arg_rModifiers, arg_rItem, arg_nUser);
        else if (auto* p1 = dynamic_cast<IEventValue1<IItem&>*>(arg_pListener))
            p1->Fire(arg_rItem, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

void OZListView::OnItemKeyUp(IItem& arg_rItem, const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    // Tried from the most detailed interface to the plainest, and the first match ends the search.
    // A listener with several of them is therefore called once, so the order of the tests decides
    // what it receives.
    _evItemKeyUp.FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
        if (auto* p3 = dynamic_cast<IEventValue3<IItem&, const OZKey&, const OZModifiers&>*>(arg_pListener))
            p3->Fire(arg_rItem, arg_rKey, arg_rModifiers, arg_nUser);
        else if (auto* pIM = dynamic_cast<IEventValue2<IItem&, const OZModifiers&>*>(arg_pListener))
            pIM->Fire(arg_rItem, arg_rModifiers, arg_nUser);
        else if (auto* pIK = dynamic_cast<IEventValue2<IItem&, const OZKey&>*>(arg_pListener))
            pIK->Fire(arg_rItem, arg_rKey, arg_nUser);
        else if (auto* pI = dynamic_cast<IEventValue1<IItem&>*>(arg_pListener))
            pI->Fire(arg_rItem, arg_nUser);
        else if (auto* pM = dynamic_cast<IEventValue1<const OZModifiers&>*>(arg_pListener))
            pM->Fire(arg_rModifiers, arg_nUser);
        else if (auto* pK = dynamic_cast<IEventValue1<const OZKey&>*>(arg_pListener))
            pK->Fire(arg_rKey, arg_nUser);
        else
            arg_pListener->Fire(arg_nUser);
    });
}

// ------------------------------------------------------------------ skin

void OZListView::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext*)
{
    // An invalid element leaves the list as it was.
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "list", arg_rElement.GetAttrStr("style"), arg_rElement);
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, "bkgnd", &style);
        for (uint32_t m = 0; m < 6; ++m)
            SetImage(asNames[m], kCrop, m);
    }
    // The order of the names is the order of the states: default, mouse over, selected.
    const char* const apszBacks[] = {"itemsbackdef", "itemsbackovr", "itemsbackact"};
    const char* const apszIcons[] = {"itemsicon", "itemsiconovr", "itemsiconact"};
    for (uint32_t s = 0; s < 3; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszBacks[s], &style);
        for (uint32_t m = 0; m < 6; ++m)
            SetItemsBackground(asNames[m], s, m);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszBacks[s], &style);
        SetItemsColors(colors, s);
    }
    for (uint32_t s = 0; s < 3; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszIcons[s], &style);
        for (uint32_t m = 0; m < 6; ++m)
            SetItemsIcon(asNames[m], s, m, -1, -1);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszIcons[s], &style);
        SetItemsIconColors(colors, s);
    }
    // Off stands before on, matching the index that SetCheckBackground takes.
    const char* const apszChecks[] = {"itemscheckbackoff", "itemscheckbackon"};
    for (uint32_t nOn = 0; nOn < 2; ++nOn)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszChecks[nOn], &style);
        for (uint32_t m = 0; m < 6; ++m)
            SetCheckBackground(asNames[m], nOn, m);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszChecks[nOn], &style);
        SetCheckColors(colors, nOn);
    }
    // Without the setting in the style the present width stays.
    SetCheckWidth(OZSkin::ReadInt(style, "itemscheckwidth", nullptr, _nCheckWidth));
    // Without a size in the style this becomes 0 by 0, and the items are not laid out until
    // SetItemsSize is called.
    SetItemsSize(style.GetAttrSize("itemssize", nullptr, OZSize(0, 0)));
    SetItemsSpacing(style.GetAttrSize("itemsspacing", nullptr, OZSize(0, 0)));
    SetItemsFont(OZSkin::FindPara(style.GetAttrStr("para")));
    SetItemsAnim(OZSkin::FindAnim(style.GetAttrStr("animitems")));
    _bCumulative = arg_rElement.GetAttrBool("cumulative", nullptr, false) ? 1 : 0;

    const uint32_t nAnchors = OZSkin::ReadAnchors(arg_rElement, nullptr);
    const uint32_t nAlign = OZSkin::ReadAlign(arg_rElement, nullptr);
    // Settled before the rectangle is read and applied below; unchanged values skip the extra
    // layout.
    if (nAnchors != _nAnchors || nAlign != _nAlign)
    {
        _nAnchors = nAnchors;
        _nAlign = nAlign;
        _TakeAnchors();
        Layout();
    }
    // Without a parent there is no rectangle to relate the position to, so null is passed on.
    const OZRect rcParent = _pParent ? *_pParent->GetBounds() : OZRect();
    const OZRect rc = OZSkin::ReadRect(arg_rElement, _rcBounds, _pParent ? &rcParent : nullptr);
    Place(rc.left, rc.top, rc.width, rc.height);
    SetAnimMove(OZSkin::FindAnim(style.GetAttrStr("animmove")));
    SetAnimSize(OZSkin::FindAnim(style.GetAttrStr("animsize")));
    SetAnimShow(OZSkin::FindAnim(style.GetAttrStr("animShow")));

    OZXmlElement scroll;
    OZSkin::FindStyle(scroll, "scroll", style.GetAttrStr("scroll"), OZXmlElement());
    if (scroll.IsValid())
        _ReadScrollStyle(scroll, scroll, 1);

    // The items come after the looks, sizes and font above, so CreateItem can give them everything
    // at once.
    for (OZXmlElement item = arg_rElement.FirstChild("item"); item.IsValid(); item = item.NextSibling("item"))
        AddItem(OZLoc::Text(item.GetAttrStrW("text")));
    // Reaches the items just added as well, since SetMarkerIcons walks the existing ones.
    if (_nType == kTree)
        SetMarkerIcons(L"icon_submenu", L"icon_expanded");
}
