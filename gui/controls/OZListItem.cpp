/*
 * Implements a list's entry as a button with optional check box and sub-items, together with the
 * slot allocator its memory comes from. Selecting and laying out are the list's business: the item
 * fires the two events it was given at construction, and the list answers through _SetSelected and
 * by placing the controls. Sub-items are referenced by their parent item but are child controls of
 * the parent item's own holder, so opening an item shows or hides them and then asks for a new
 * layout. The allocator hands out fixed slots from shared blocks under one lock, and a head before
 * each item leads back to its block.
 */
#include "gui/controls/OZListItem.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>

OZListView::OZListItem::OZListItem(const OZAutoInterface<IEvent>& arg_piSelect,
                                   const OZAutoInterface<IEvent>& arg_piRealign, OZListView* arg_pList,
                                   uint32_t arg_bCheckBox)
    : OZButton(arg_pList), _pList(arg_pList), _piSelect(arg_piSelect), _piRealign(arg_piRealign)
{
    // The list takes the keyboard focus for its items.
    _bCapture = 0;
    if (arg_bCheckBox)
    {
        // The object from new carries a reference of its own, given back on the next line.
        _pCheck = new OZCheckBox(this);
        _pCheck->Release();   // the item's child list holds it
        _pCheck->SetAlign(kAlignLeft);
        _pCheck->Layout();
    }
}

OZListView::OZListItem::~OZListItem()
{
    // The list of sub-items is emptied before the first one is let go, so code run by the removals
    // finds no half-released entries here. A sub-item held elsewhere lives on without a parent
    // item or a holder.
    const OZVector<OZListItem*> vpSubItems = _vpSubItems;
    _vpSubItems.clear();
    for (OZListItem* pSub : vpSubItems)
    {
        pSub->_pParentItem = nullptr;
        if (auto* pHolder = dynamic_cast<OZControl*>(pSub->GetParent()))
            pHolder->ChildRemove(pSub);
        pSub->Release();
    }
}

// ------------------------------------------------------------------ memory

namespace {

struct SLOTBLOCK;

// Stands before the memory of every item.
struct SLOTHEAD
{
    SLOTBLOCK* pBlock;     // null: a piece of the heap's own (a larger item class)
    SLOTHEAD* pNextFree;   // while the slot is free
};

// A block of slots, followed by the slots themselves.
struct SLOTBLOCK
{
    SLOTBLOCK* pPrev;   // the blocks with a free slot
    SLOTBLOCK* pNext;
    SLOTHEAD* pFree;   // slots given back
    size_t nUsed;
    size_t nFresh;   // slots handed out since the block was made or last emptied; the rest follow them
};

// Rounds up to a multiple of 16: 17 gives 32 / 16 * 16 = 32, while 16 stays 16.
constexpr size_t RoundUp16(size_t arg_n)
{
    return (arg_n + 15) / 16 * 16;
}

const size_t kSlotsPerBlock = 32;
// A slot is the head plus one item; rounding the sum keeps the next slot on a 16-byte boundary
// too.
const size_t kSlotBytes = RoundUp16(sizeof(SLOTHEAD) + sizeof(OZListView::OZListItem));
const size_t kBlockHeadBytes = RoundUp16(sizeof(SLOTBLOCK));
// With a head of exactly 16 bytes, the item behind it is aligned whenever the slot is.
static_assert(sizeof(SLOTHEAD) == 16 && alignof(OZListView::OZListItem) <= 16, "items sit on 16-byte boundaries");

// Items die on whichever thread drops their last reference: the blocks are shared under a lock.
SRWLOCK g_lockSlots = SRWLOCK_INIT;
// Blocks with a free slot. A full block is in no list and is found again through the heads of its
// items.
SLOTBLOCK* g_pOpenBlocks = nullptr;
// One emptied block is kept: an item made and dropped over and over makes and frees no block.
SLOTBLOCK* g_pSpareBlock = nullptr;

// Puts the block at the front of the open list. The caller holds g_lockSlots.
void LinkOpen(SLOTBLOCK* arg_pBlock)
{
    arg_pBlock->pPrev = nullptr;
    arg_pBlock->pNext = g_pOpenBlocks;
    if (g_pOpenBlocks)
        g_pOpenBlocks->pPrev = arg_pBlock;
    g_pOpenBlocks = arg_pBlock;
}

// Takes the block out under the caller's lock. Its own links keep their old values, which LinkOpen
// overwrites before they are used again.
void UnlinkOpen(SLOTBLOCK* arg_pBlock)
{
    if (arg_pBlock->pPrev)
        arg_pBlock->pPrev->pNext = arg_pBlock->pNext;
    else
        g_pOpenBlocks = arg_pBlock->pNext;
    if (arg_pBlock->pNext)
        arg_pBlock->pNext->pPrev = arg_pBlock->pPrev;
}

}   // namespace

// Takes a slot from the first open block, else from the spare block, else from a newly allocated
// one. Throws std::bad_alloc when the heap has no memory.
void* OZListView::OZListItem::operator new(size_t arg_nSize)
{
    // A derived class too large for a slot gets memory of its own; the null block tells operator
    // delete so.
    if (arg_nSize > kSlotBytes - sizeof(SLOTHEAD))
    {
        auto* pHead = static_cast<SLOTHEAD*>(::operator new(sizeof(SLOTHEAD) + arg_nSize));
        pHead->pBlock = nullptr;
        return pHead + 1;
    }
    AcquireSRWLockExclusive(&g_lockSlots);
    SLOTBLOCK* pBlock = g_pOpenBlocks;
    if (!pBlock)
    {
        pBlock = g_pSpareBlock;
        g_pSpareBlock = nullptr;
        if (!pBlock)
            pBlock = static_cast<SLOTBLOCK*>(std::malloc(kBlockHeadBytes + kSlotsPerBlock * kSlotBytes));
        if (!pBlock)
        {
            // The lock has no owner object to release it, so it must be let go before the throw.
            ReleaseSRWLockExclusive(&g_lockSlots);
            throw std::bad_alloc();
        }
        // The spare block still holds the free list and counts of its former use. With them reset,
        // its slots are handed out from the start again.
        pBlock->pFree = nullptr;
        pBlock->nUsed = 0;
        pBlock->nFresh = 0;
        LinkOpen(pBlock);
    }
    // A slot given back is used before a fresh one, and its head still names the block.
    SLOTHEAD* pHead = pBlock->pFree;
    if (pHead)
        pBlock->pFree = pHead->pNextFree;
    else
    {
        // Fresh slots follow the block head in order: the third lies at kBlockHeadBytes + 2 *
        // kSlotBytes.
        pHead = reinterpret_cast<SLOTHEAD*>(reinterpret_cast<char*>(pBlock) + kBlockHeadBytes +
                                            pBlock->nFresh++ * kSlotBytes);
        pHead->pBlock = pBlock;
    }
    // The 32nd slot fills the block, which leaves the open list so that the next request does not
    // land on it.
    if (++pBlock->nUsed == kSlotsPerBlock)
        UnlinkOpen(pBlock);
    ReleaseSRWLockExclusive(&g_lockSlots);
    return pHead + 1;
}

// Returns a slot to its block, from whichever thread drops the item; null is ignored.
void OZListView::OZListItem::operator delete(void* arg_pMemory) noexcept
{
    if (!arg_pMemory)
        return;
    // Steps back from the item to the head that operator new placed before it.
    SLOTHEAD* pHead = static_cast<SLOTHEAD*>(arg_pMemory) - 1;
    SLOTBLOCK* pBlock = pHead->pBlock;
    if (!pBlock)
    {
        ::operator delete(pHead);
        return;
    }
    SLOTBLOCK* pEmptied = nullptr;
    AcquireSRWLockExclusive(&g_lockSlots);
    // A full block was taken off the open list; it goes back before the count drops, as the
    // emptying step below expects to find it linked.
    if (pBlock->nUsed == kSlotsPerBlock)
        LinkOpen(pBlock);
    pHead->pNextFree = pBlock->pFree;
    pBlock->pFree = pHead;
    if (--pBlock->nUsed == 0)
    {
        UnlinkOpen(pBlock);
        // One empty block stays as the spare; a second one is freed after the lock is released,
        // which keeps the heap call outside it. Freeing null does nothing.
        if (g_pSpareBlock)
            pEmptied = pBlock;
        else
            g_pSpareBlock = pBlock;
    }
    ReleaseSRWLockExclusive(&g_lockSlots);
    std::free(pEmptied);
}

// ------------------------------------------------------------------ the item face

void OZListView::OZListItem::Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget,
                                  const OZPoint& arg_ptOffset)
{
    OZControl::Draw(arg_piTarget, arg_ptOffset);
}

// Returns null without a list, and this very item when the list's type takes no sub-items.
OZListView::IItem* OZListView::OZListItem::AddChild(const OZStrW& arg_sText)
{
    return _pList ? _pList->_AddChildItem(this, arg_sText) : nullptr;
}

// The text doubles as the hint, so a caption too long for the row can still be read in full.
void OZListView::OZListItem::SetText(const OZStrW& arg_sText)
{
    OZButton::SetText(arg_sText);
    OZButton::SetHint(arg_sText, _bHintFlag);
}

void OZListView::OZListItem::SetBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    // The list's third state is the item's selected picture, the button's focus look.
    const uint32_t nState = arg_nState == 1 ? kOvr : (arg_nState == 2 ? kFocus : kDef);
    OZButton::SetBackground(arg_sName, nState, arg_nMap);
}

void OZListView::OZListItem::SetIcon(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap,
                                     uint32_t arg_nAlign)
{
    // An item has no separate icon for the selected state, so that request is dropped.
    if (arg_nState == 2)
        return;
    // The button wants the map before the state, the reverse of this method's order.
    OZButton::SetIcon(arg_sName, arg_nMap, arg_nState == 1 ? kOvr : kDef, arg_nAlign);
}

// Changes nothing itself: it fires the select event, and the flag follows when the list calls
// _SetSelected. A request for the state the item already has ends here.
void OZListView::OZListItem::Select(uint32_t arg_bSelect)
{
    if ((arg_bSelect ? 1u : 0u) == _bSelected)
        return;
    if (auto* piSelect = dynamic_cast<IEventValue1<IItem*>*>(_piSelect.PObject()))
        piSelect->Fire(static_cast<IItem*>(this), 0);
}

// Stores the flag and shows it through the button's focus look, without telling the list.
void OZListView::OZListItem::_SetSelected(uint32_t arg_bSelected)
{
    _bSelected = arg_bSelected ? 1 : 0;
    OnFocus(_bSelected);
}

int32_t OZListView::OZListItem::GetCheck() const
{
    return _pCheck ? _pCheck->GetValue() : 0;
}

void OZListView::OZListItem::SetCheck(int32_t arg_nValue)
{
    if (_pCheck)
        _pCheck->SetValue(arg_nValue);
}

// An index past the end gives null.
OZListView::IItem* OZListView::OZListItem::GetChild(size_t arg_nIndex)
{
    return arg_nIndex < _vpSubItems.size() ? _vpSubItems[arg_nIndex] : nullptr;
}

// ------------------------------------------------------------------ sub-items

void OZListView::OZListItem::SetExpanded(uint32_t arg_bExpanded)
{
    // Brought to 0 or 1, since the value is compared with the flag and later indexes the marker's
    // two pictures.
    const uint32_t bExpanded = arg_bExpanded ? 1 : 0;
    // An item without sub-items cannot be opened.
    if (_vpSubItems.empty() || bExpanded == _bExpanded)
        return;
    _bExpanded = bExpanded;
    const uint32_t bAtOnce = _animState.GetDuration() == 0 ? 1 : 0;
    // The marker fades when an animation is set; the redraw is asked for here when there is no
    // duration or the animator does not start.
    if (_lookMarker.Select(bExpanded, bAtOnce) && (bAtOnce || !_animState.Start(0, 0)))
        Invalidate();
    for (OZListItem* pSub : _vpSubItems)
        pSub->SetVisibleTree(bExpanded);
    // Fired after the visibility changed, because the tree layout skips hidden items.
    _piRealign->Fire(0);
}

// Hiding reaches the whole branch but leaves the _bExpanded flags alone, so a sub-item that was
// open shows its own sub-items again when the branch is reopened.
void OZListView::OZListItem::SetVisibleTree(uint32_t arg_bVisible)
{
    SetVisible(arg_bVisible);
    for (OZListItem* pSub : _vpSubItems)
        pSub->SetVisibleTree(arg_bVisible && _bExpanded ? 1 : 0);
}

void OZListView::OZListItem::AddChild(OZListItem* arg_pChild)
{
    // A new sub-item has no parent item yet: the search of a long list of sub-items is left to the
    // rare item that already has one.
    if (!arg_pChild || arg_pChild->_pParentItem == this ||
        (arg_pChild->_pParentItem &&
         std::find(_vpSubItems.begin(), _vpSubItems.end(), arg_pChild) != _vpSubItems.end()))
        return;
    _vpSubItems.push_back(arg_pChild);
    // This reference is the one the destructor releases.
    arg_pChild->AddRef();
    arg_pChild->SetVisibleTree(_bExpanded);
    arg_pChild->_pParentItem = this;
    // Sub-items are children of the list itself, laid out by the tree view. One the list made is its
    // child already: asking again would search the list's every control for it.
    if (auto* pHolder = dynamic_cast<OZControl*>(_pParent))
    {
        if (arg_pChild->GetParent() != pHolder)
            pHolder->ChildAdd(arg_pChild);
    }
    else if (auto* pOld = dynamic_cast<OZControl*>(arg_pChild->GetParent()))
        pOld->ChildRemove(arg_pChild);
    _piRealign->Fire(0);
}

uint32_t OZListView::OZListItem::HasSelectedChild() const
{
    for (const OZListItem* pSub : _vpSubItems)
    {
        if (pSub->_bSelected || pSub->HasSelectedChild())
            return 1;
    }
    return 0;
}

// Collects depth first. Below a selected sub-item the search does not go on.
OZVector<OZListView::IItem*> OZListView::OZListItem::GetSelectedItems() const
{
    OZVector<IItem*> vpSelected;
    for (OZListItem* pSub : _vpSubItems)
    {
        if (pSub->_bSelected)
            vpSelected.push_back(pSub);
        else
        {
            const OZVector<IItem*> vpInner = pSub->GetSelectedItems();
            vpSelected.insert(vpSelected.end(), vpInner.begin(), vpInner.end());
        }
    }
    return vpSelected;
}

void OZListView::OZListItem::SetMarkerIcons(const OZStrW& arg_sCollapsed, const OZStrW& arg_sExpanded)
{
    bool bChanged = _lookMarker.SetMapName(arg_sCollapsed, OZAnimStyle::kDiffuse, 0);
    // The call stands left of the ||, so the second name is set even when the first had already
    // changed.
    bChanged = _lookMarker.SetMapName(arg_sExpanded, OZAnimStyle::kDiffuse, 1) || bChanged;
    if (!bChanged)
        return;
    _nDirty |= kDirtyImage;
    Invalidate();
}

// ------------------------------------------------------------------ button hooks

void OZListView::OZListItem::Click()
{
    SetExpanded(_bExpanded ? 0 : 1);
    OZButton::Click();
}

void OZListView::OZListItem::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    OZButton::OnAnimation(arg_fValue, arg_nUserValue);
    // The animator is told by its address; steps of others leave the marker alone.
    if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animState))
        _lookMarker.Step(arg_fValue);
}

// Places the marker at the left edge and moves the button's icon to its right. Without marker
// pictures the button's layout stands.
void OZListView::OZListItem::LayoutIcon()
{
    OZButton::LayoutIcon();
    if (!_lookMarker.HasPicture(0) && !_lookMarker.HasPicture(1))
        return;
    _lookMarker.Select(_bExpanded, 1);
    const WINGL::MATERIAL& rShown = _lookMarker.aEntries[_bExpanded].material;
    WINGL::ISurface* piMarker = rShown.textures[OZAnimStyle::kDiffuse].PObject();
    if (!piMarker)
        piMarker = rShown.textures[OZAnimStyle::kAmbient].PObject();
    const int32_t nWidth = piMarker ? static_cast<int32_t>(piMarker->GetWidth()) : 0;
    const int32_t nHeight = piMarker ? static_cast<int32_t>(piMarker->GetHeight()) : 0;
    // Centred with rounding: a marker 9 high in an item 20 high starts at 11 * 0.5 + 0.5 = 6.
    _rcMarker =
        OZRect(0, static_cast<int32_t>(static_cast<float>(_rcBounds.height - nHeight) * 0.5f + 0.5f), nWidth, nHeight);
    // The icon begins on the marker's last pixel column: behind a marker 16 wide it starts at 15.
    _rcIcon = OZRect(nWidth - 1, _rcIcon.top, _rcIcon.width, _rcIcon.height);
}

void OZListView::OZListItem::Validate()
{
    // LayoutIcon measures the marker's texture, so the pictures are loaded ahead of the button's
    // own validation.
    if (_nDirty & (kDirtyAll | kDirtyImage))
        _lookMarker.Load(_piRenderer.PObject());
    OZButton::Validate();
}

// Draws from back to front, the caption last. The marker is left out for an item without
// sub-items, though LayoutIcon reserves its room, so the icons of both kinds line up.
void OZListView::OZListItem::Paint(uint32_t)
{
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    const float fOpacity = _Opacity();
    _lookBack.Draw(quad, fOpacity);
    _lookFocus.Draw(quad, fOpacity);
    _lookIcon.Draw(OZQuad(rc.left + _rcIcon.left, rc.top + _rcIcon.top, _rcIcon.width, _rcIcon.height), fOpacity);
    if (!_vpSubItems.empty())
        _lookMarker.Draw(OZQuad(rc.left + _rcMarker.left, rc.top + _rcMarker.top, _rcMarker.width, _rcMarker.height),
                         fOpacity);
    _lookCaption.Draw(quad, fOpacity);
}
