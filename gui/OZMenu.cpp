/*
 * Builds, sizes, opens and closes popup menus and runs the chosen entry's command. The list
 * reports keys and clicks to the menu and asks for sub-menus through an adapter that calls back
 * into _ShowSubMenu. Open menus form a chain through _pSubMenu and _pParentMenu: Show(0) runs down
 * it, OnDeactivate climbs it to the root, and the destructor unhooks both neighbours. Adding an
 * entry or changing the entries' height or font ends in _Size, which relies on the widest text
 * kept in _nWidest.
 */
#include "gui/OZMenu.h"

#include "core/objects/OZMethod.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZDC.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZMainMenu.h"
#include "gui/controls/OZMenuItem.h"

#include <algorithm>

namespace {

OZAutoInterface<IEvent> NewShowSubMenu(OZMenu* arg_pMenu)
{
    auto* pAdapter = new OZMenu::OZOnShowSubMenu(arg_pMenu);
    OZAutoInterface<IEvent> piAdapter(pAdapter);
    // piAdapter holds its own count by now; this gives up the one the adapter was created with, so
    // the returned pointer is what keeps it alive.
    pAdapter->Release();
    return piAdapter;
}

}   // namespace

void OZMenu::OZOnShowSubMenu::Fire(IMenu* arg_pSubMenu, long arg_nOffset, uint64_t)
{
    _pMenu->_ShowSubMenu(arg_pSubMenu, arg_nOffset);
}

// ------------------------------------------------------------------ life

OZMenu::OZMenu(int32_t) : OZFormPopup(nullptr), _piShowSubMenu(NewShowSubMenu(this)), _list(_piShowSubMenu)
{
    OZFormPopup::Show(0, 0);
    _frame.GetClient()->ChildAdd(&_list);
    OZMethodValue2<OZMenu, const OZKey&, const OZModifiers&>::Connect(_list._evKeyUp, this, &OZMenu::_OnKeyUp);
    OZMethodValue1<OZMenu, OZListView::IItem&>::Connect(_list._evItemClick, this, &OZMenu::_OnItemClick);
    _list.Capture(1);
}

OZMenu::~OZMenu()
{
    // Neither end of the chain may keep naming a dead menu.
    if (auto* pSub = dynamic_cast<OZMenu*>(_pSubMenu))
    {
        // The sub-menu's link may name another menu by now, so it is cleared only if it still
        // points here.
        if (pSub->_pParentMenu == this)
            pSub->_pParentMenu = nullptr;
    }
    if (auto* pParent = dynamic_cast<OZMenu*>(_pParentMenu))
    {
        if (pParent->_pSubMenu == this)
            pParent->_pSubMenu = nullptr;
    }
    else if (auto* pBar = dynamic_cast<OZMainMenu*>(_pParentMenu))
        pBar->_ForgetMenu(this);
    // The list is a member: it leaves the client before it dies, with its entries.
    _frame.GetClient()->ChildRemove(&_list);
}

// ------------------------------------------------------------------ entries and look

OZMenu::OZMenuList::IItem* OZMenu::ItemAdd(const OZStrW& arg_sText)
{
    OZListView::IItem* pItem = _list.AddItem(arg_sText);
    auto* pMenuItem = dynamic_cast<OZMenuList::IItem*>(pItem);
    if (pMenuItem)
        pMenuItem->SetMarkerIcon(_list.GetMarkerIcon());
    // Only the new entry is measured: measuring them all on every addition makes long menus
    // (plug-ins, presets) quadratic to build.
    if (pItem)
    {
        // The first entry of an emptied list starts the widest over.
        if (_list.GetItemCount() == 1)
            _nWidest = 0;
        OZDC dc;
        _nWidest = std::max(_nWidest, _EntryWidth(*pItem, _list.GetItemPara()._oFont.GetHandle(), dc));
    }
    _Size();
    return pMenuItem;
}

void OZMenu::SetItemsHeight(int32_t arg_nHeight)
{
    if (arg_nHeight == _nItemHeight)
        return;
    _nItemHeight = arg_nHeight;
    _list.SetItemsSize(OZSize(0, arg_nHeight));
    _Measure();
}

void OZMenu::SetItemPara(const OZParaStyle& arg_rStyle)
{
    // A new font changes the width of each entry, so all of them are measured again.
    _list.SetItemsFont(arg_rStyle);
    _Measure();
}

int32_t OZMenu::_EntryWidth(OZListView::IItem& arg_rItem, HFONT arg_hFont, OZDC& arg_rDC)
{
    OZStrW sText = arg_rItem.GetText();
    if (auto* pMenuItem = dynamic_cast<OZMenuList::IItem*>(&arg_rItem); pMenuItem && !pMenuItem->GetAccelText().empty())
        sText += L'\t' + pMenuItem->GetAccelText();
    // Text and shortcut are measured as one string, and DT_EXPANDTABS makes the tab between them
    // count with its expanded width.
    OZRect rc;
    OZFont::MeasureText(rc, sText, arg_hFont, 0, DT_EXPANDTABS, arg_rDC);
    return rc.width;
}

void OZMenu::_Measure()
{
    OZDC dc;
    const HFONT hFont = _list.GetItemPara()._oFont.GetHandle();
    // Starting from 0 lets the menu become narrower again; additions to a filled list only ever
    // raise the value.
    _nWidest = 0;
    for (OZListView::IItem* pItem : _list.GetItems())
        _nWidest = std::max(_nWidest, _EntryWidth(*pItem, hFont, dc));
    _Size();
}

void OZMenu::_Size()
{
    const OZParaStyle& rPara = _list.GetItemPara();
    const int32_t nBorder = _frame.GetBorder();
    // The margins' width field holds the right inset. With insets of 10 and 20, a border of 1 and
    // a widest text of 100, the menu is 132 wide, unless the minimum is larger.
    const int32_t nWidth =
        std::max(_nMinWidth, rPara._rcMargins.left + rPara._rcMargins.width + 2 * nBorder + _nWidest);
    // Three entries of 20 with a border of 1 give 62; a maximum of 50 would cut that to 50, and a
    // maximum of 0 sets no limit.
    int32_t nHeight = static_cast<int32_t>(_list.GetItemCount()) * _nItemHeight + 2 * nBorder;
    if (_nMaxHeight != 0 && nHeight >= _nMaxHeight)
        nHeight = _nMaxHeight;
    const OZRect& rc = *GetBounds();
    Place(rc.left, rc.top, nWidth, nHeight);
}

// ------------------------------------------------------------------ opening and closing

void OZMenu::PopupAt(int32_t arg_nX, int32_t arg_nY)
{
    _list.UpdateItems();
    OZFormPopup::PopupAt(arg_nX, arg_nY);
}

void OZMenu::Show(uint32_t arg_bVisible)
{
    if (!arg_bVisible)
    {
        if (IMenu* pSub = _pSubMenu)
        {
            // The link is cleared before the call, so code that re-enters this menu while the
            // sub-menu hides finds none open.
            _pSubMenu = nullptr;
            pSub->Show(0);
        }
        // A hidden menu belongs to no chain; _ShowSubMenu sets this link again at the next
        // opening.
        _pParentMenu = nullptr;
    }
    // The overload with two arguments is the form's own, so this does not recurse.
    Show(arg_bVisible, 0);
}

void OZMenu::_ShowSubMenu(IMenu* arg_pSubMenu, long arg_nOffset)
{
    // Asking again for the open sub-menu leaves it as it is, and so does null when none is open.
    if (arg_pSubMenu == _pSubMenu)
        return;
    if (IMenu* pOpen = _pSubMenu)
    {
        _pSubMenu = nullptr;
        pOpen->Show(0);
    }
    // Set before PopupAt: if the focus then leaves this menu, OnDeactivate sees a sub-menu and
    // does not close the chain.
    _pSubMenu = arg_pSubMenu;
    OZForm* pParent = GetParentForm();
    auto* pSub = dynamic_cast<OZMenu*>(arg_pSubMenu);
    if (pSub && pParent)
    {
        // The sub-menu is placed in this menu's parent: it lies there too.
        if (pSub->GetParentForm() != pParent)
            pParent->ChildAdd(pSub, 1);
        const OZRect& rcParent = *pParent->GetBounds();
        const OZRect& rcSub = *pSub->GetBounds();
        const OZRect& rc = *GetBounds();
        // In a parent 800 wide, a menu from 600 to 700 with a sub-menu 150 wide gives min(701,
        // 650) = 650. That would overlap this menu, so the test below moves the sub-menu to 600 -
        // 150 = 450. Vertically it just slides up: top 300 plus offset 150 in a parent 600 high,
        // with a sub-menu 200 high, gives 400.
        int32_t nX = std::min(rc.right + 1, rcParent.width - rcSub.width);
        int32_t nY = std::min(rc.top + static_cast<int32_t>(arg_nOffset), rcParent.height - rcSub.height);
        nX = std::max(nX, 0);
        nY = std::max(nY, 0);
        if (nX < rc.right + 1)
            nX = rc.left - rcSub.width;   // no room on the right: flush with this menu's left edge
        pSub->_pParentMenu = this;
        pSub->PopupAt(nX, nY);
        return;
    }
    // After the sub-menu has closed, a menu still on screen takes the focus back; a hidden one
    // must not.
    if (!arg_pSubMenu && _bVisible)
        SetFocus(this);
}

void OZMenu::OnDeactivate()
{
    if (_pSubMenu)
        return;   // the focus moved into the sub-menu
    IMenu* pRoot = this;
    // Climbs until a menu has no parent or the parent is not an OZMenu. From a sub-menu of a
    // drop-down under the menu bar, pRoot becomes the drop-down, then the bar, where the cast
    // yields null and ends the loop.
    for (auto* pMenu = this; pMenu && pMenu->_pParentMenu;)
    {
        pRoot = pMenu->_pParentMenu;
        pMenu = dynamic_cast<OZMenu*>(pRoot);
    }
    pRoot->Show(0);
}

void OZMenu::ItemActivate(OZListView::IItem* arg_pItem)
{
    auto* pMenuItem = dynamic_cast<OZMenuList::IItem*>(arg_pItem);
    // Kept before the menus close: closing may release the menu and its entries.
    const OZAutoInterface<IEvent> piCommand = pMenuItem ? pMenuItem->GetCommand() : OZAutoInterface<IEvent>();
    const uint64_t nId = pMenuItem ? pMenuItem->GetId() : 0;
    _list.ClearCurrent();
    OnDeactivate();
    // Only the local copies are used here, since the entry may be gone. An entry without a command
    // just closes the menus.
    if (piCommand)
        piCommand->Fire(nId);
}

void OZMenu::_OnKeyUp(const OZKey& arg_rKey, const OZModifiers&)
{
    // Return without a current entry does nothing. Escape goes through OnDeactivate, so it closes
    // the chain from its root and not just this menu.
    if (arg_rKey.nCode == VK_RETURN)
    {
        if (OZListView::IItem* pCurrent = _list.GetCurrent())
            ItemActivate(pCurrent);
    }
    else if (arg_rKey.nCode == VK_ESCAPE)
        OnDeactivate();
}

void OZMenu::_OnItemClick(OZListView::IItem& arg_rItem)
{
    ItemActivate(&arg_rItem);
}

// ------------------------------------------------------------------ skin

void OZMenu::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext*)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", arg_rElement.GetAttrStr("style"), arg_rElement);
    if (!style.IsValid())
        return;
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, "bkgnd", &style);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, "bkgnd", &style);
        SetBackground(asNames[OZAnimStyle::kDiffuse], colors);
    }
    // The list's state 2 is the hovered, selected entry.
    const struct
    {
        const char* pszKey;
        uint32_t nState;
    } aItems[] = {{"itemsbackdef", 0}, {"itemsbackovr", 2}};
    for (const auto& rItems : aItems)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, rItems.pszKey, &style);
        // A material has six names, and each goes to its own slot of the entry state.
        for (uint32_t m = 0; m < 6; ++m)
            _list.SetItemsBackground(asNames[m], rItems.nState, m);
    }
    for (const auto& rItems : aItems)
    {
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, rItems.pszKey, &style);
        _list.SetItemsColors(colors, rItems.nState);
    }
    // From here on the keys are read from the style alone, no longer from the element as well.
    SetItemsHeight(OZSkin::ReadInt(style, "itemsheight", nullptr, 0));
    SetItemPara(OZSkin::FindPara(style.GetAttrStr("para")));
    SetShow(OZSkin::FindShow(style.GetAttrStr("show")));
    OZStrW asShadow[6];
    OZSkin::ReadMaterial(style, asShadow, "shadow", nullptr);
    SetShadow(asShadow[OZAnimStyle::kDiffuse], OZSkin::ReadInt(style, "altitude", nullptr, 0),
              OZLamp::_Find(style.GetAttrStr("lamp")));
}
