/*
 * Builds a row of menu entries and keeps track of the one menu that is open, in _pOpen. Looks,
 * colours and text settings are stored in the bar as well as passed to the existing entries, so
 * that AddItem can give a later entry the same appearance. Clicks and pointer moves both lead to
 * OpenMenu, which hides the previous menu before it shows the next. _pOpen is cleared before a
 * menu is hidden, because hiding can call back into the bar.
 */
#include "gui/controls/OZMainMenu.h"

#include "core/objects/OZMethod.h"
#include "gui/OZDC.h"
#include "gui/OZFont.h"
#include "gui/OZForm.h"
#include "gui/OZMenu.h"

namespace {

using BARMETHOD = OZMethod<OZMainMenu, OZMainMenu::OZMenuItem*>;

// The entry states a bar state names: 0 def; 1 ovr and pre; any other def.
struct STATES
{
    // Only the first n elements count; the 0 that fills the second place for def is not read.
    uint32_t an[2];
    uint32_t n;
};
STATES StatesOf(uint32_t arg_nState)
{
    if (arg_nState == 1)
        return {{OZButton::kOvr, OZButton::kPre}, 2};
    return {{OZButton::kDef, 0}, 1};
}

}   // namespace

OZMainMenu::OZMainMenu(OZForm* arg_pForm, OZControl* arg_pParent) : OZImage(arg_pParent), _pForm(arg_pForm)
{
    // A picture ignores the pointer; the bar's entries need it.
    SetEnabled(1);
    Invalidate();
    SetAnchors(kAnchorLeft | kAnchorRight);
}

OZMainMenu::~OZMainMenu()
{
    // A menu that outlives the bar must not close its chain into it.
    if (auto* pOpen = dynamic_cast<OZMenu*>(_pOpen); pOpen && pOpen->GetParentMenu() == this)
        pOpen->SetParentMenu(nullptr);
    // The list is copied and emptied first, so that code reached through a Release finds no
    // entries in _vpItems. Each Release gives back the reference AddItem got from new.
    const OZVector<OZMenuItem*> vpItems = _vpItems;
    _vpItems.clear();
    for (OZMenuItem* pItem : vpItems)
        pItem->Release();
    _evMenuOpened.Clear();
}

OZMainMenu::OZMenuItem* OZMainMenu::AddItem(const OZStrW& arg_sText, OZMenu* arg_pMenu, const OZStrW& arg_sIcon)
{
    auto* pItem = new OZMenuItem(arg_pMenu, this);   // the entries' reference
    ChildAdd(pItem);
    _vpItems.push_back(pItem);
    if (arg_pMenu && _pForm)
        _pForm->ChildAdd(arg_pMenu, 1);

    pItem->SetText(arg_sText);
    pItem->SetFont(_para);
    pItem->SetIcon(arg_sIcon, OZAnimStyle::kDiffuse, OZButton::kDef, 4);
    // Copies the stored look into the new entry, 4 states of 6 maps each. Mind the argument order:
    // GetMapName takes the map first, SetBackground the state.
    for (uint32_t s = 0; s < 4; ++s)
    {
        for (uint32_t m = 0; m < 6; ++m)
            pItem->SetBackground(_lookItems.GetMapName(m, s), s, m);
        pItem->SetColors(_aColors[s], s);
    }
    pItem->SetAnim(_animItems);

    // The entry's own address travels as the user value and comes back as the argument of the
    // handler, so one handler serves all entries.
    BARMETHOD::Connect(pItem->_evClick, this, &OZMainMenu::_OnItemClick, reinterpret_cast<uintptr_t>(pItem));
    BARMETHOD::Connect(pItem->_evMouseEnter, this, &OZMainMenu::_OnItemEnter, reinterpret_cast<uintptr_t>(pItem));
    // Comes after the text and font are set, since the width is measured from both.
    LayoutItems();
    return pItem;
}

void OZMainMenu::SetItemsBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    // Only the map needs a range test; StatesOf turns any state number into a valid one.
    if (arg_nMap >= 6)
        return;
    const STATES states = StatesOf(arg_nState);
    for (uint32_t i = 0; i < states.n; ++i)
    {
        _lookItems.SetMapName(arg_sName, arg_nMap, states.an[i]);
        for (OZMenuItem* pItem : _vpItems)
            pItem->SetBackground(arg_sName, states.an[i], arg_nMap);   // marks the entry dirty when it changed
    }
}

void OZMainMenu::SetItemsColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    const STATES states = StatesOf(arg_nState);
    for (uint32_t i = 0; i < states.n; ++i)
    {
        // Kept for AddItem, which reads _aColors when it sets up a later entry.
        _aColors[states.an[i]] = arg_rColors;
        _lookItems.SetColors(arg_rColors, states.an[i]);
        for (OZMenuItem* pItem : _vpItems)
            pItem->SetColors(arg_rColors, states.an[i]);
    }
}

void OZMainMenu::SetItemsPara(const OZParaStyle& arg_rPara)
{
    _para = arg_rPara;
    for (OZMenuItem* pItem : _vpItems)
        pItem->SetFont(_para);
    LayoutItems();
}

void OZMainMenu::SetItemsHeight(int32_t arg_nHeight)
{
    _nHeight = arg_nHeight;
    LayoutItems();
}

void OZMainMenu::LayoutItems()
{
    if (_nHeight == 0)
        return;
    OZDC dc;
    const HFONT hFont = _para._oFont.GetHandle();
    int32_t nX = 0;
    for (OZMenuItem* pItem : _vpItems)
    {
        OZRect rcText;
        OZFont::MeasureText(rcText, pItem->GetText(), hFont, 0, 0, dc);
        // The width field of the margins serves as the right margin. With margins of 8 and 8 and a
        // text 40 wide, the entry is 56 wide and the next one starts at x = 56.
        const int32_t nWidth = _para._rcMargins.left + rcText.width + _para._rcMargins.width;
        pItem->Place(nX, 0, nWidth, _nHeight);
        nX += nWidth;
    }
}

void OZMainMenu::OpenMenu(IMenu* arg_pMenu, int32_t arg_nX)
{
    // Also covers a click on, or a move onto, the entry whose menu is already open: the menu stays
    // as it is.
    if (arg_pMenu == _pOpen)
        return;
    if (IMenu* pOpen = _pOpen)
    {
        _pOpen = nullptr;
        pOpen->Show(0);
    }
    _pOpen = arg_pMenu;
    if (!arg_pMenu)
        return;
    auto* pMenu = dynamic_cast<OZMenu*>(arg_pMenu);
    // Fired before PopupAt, so listeners can still adjust the menu before it is placed. A menu
    // that is not an OZMenu reaches them as null.
    _evMenuOpened.Fire<OZMenu*>(pMenu);
    if (pMenu)
        pMenu->SetParentMenu(this);
    arg_pMenu->PopupAt(arg_nX, GetAbsoluteRect().bottom + 1);
}

void OZMainMenu::Show(uint32_t arg_bVisible)
{
    if (arg_bVisible || !_pOpen)
        return;
    IMenu* pOpen = _pOpen;
    _pOpen = nullptr;   // forgotten first: hiding may come back here through the chain
    pOpen->Show(0);
}

void OZMainMenu::_ForgetMenu(IMenu* arg_pMenu)
{
    // The menu is dropped without Show(0), as it is going away. Entries that opened it stay in the
    // row as plain buttons.
    if (_pOpen == arg_pMenu)
        _pOpen = nullptr;
    for (OZMenuItem* pItem : _vpItems)
    {
        if (pItem->GetMenu() == arg_pMenu)
            pItem->_ForgetMenu();
    }
}

void OZMainMenu::_OnItemClick(OZMenuItem* arg_pItem)
{
    if (arg_pItem->GetMenu())
        OpenMenu(arg_pItem->GetMenu(), arg_pItem->GetAbsoluteRect().left);
}

void OZMainMenu::_OnItemEnter(OZMenuItem* arg_pItem)
{
    // Moving over the bar opens nothing by itself; a click has to open the first menu. Plain
    // buttons leave the open menu alone.
    if (arg_pItem->GetMenu() && _pOpen)
        OpenMenu(arg_pItem->GetMenu(), arg_pItem->GetAbsoluteRect().left);
}
