/*
 * Ties a button to a pop-up list so that the button shows the entry last chosen. A choice reaches
 * ItemActivate from the open menu or, while that is closed, through _OnSelect when the list's
 * selection changes; _bOpen tells the two cases apart. ItemActivate records the entry and fires
 * _evChosen, where the combo box has registered its own adapter, which colours the entry and
 * copies its text to the button. _pChosen is a plain pointer to a list entry and has to be
 * forgotten before the list is emptied.
 */
#include "gui/controls/OZComboBox.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZForm.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZMenuItem.h"

#include <algorithm>

// ------------------------------------------------------------------ drop-down

OZComboBox::OZComboMenu::OZComboMenu() : OZMenu(0)
{
    OZMethodValue1<OZComboMenu, OZListView::IItem*>::Connect(_list._evSelChange, this, &OZComboMenu::_OnSelect);
}

OZComboBox::OZComboMenu::~OZComboMenu()
{
    _evChosen.Clear();
}

void OZComboBox::OZComboMenu::AddItems(const OZVector<ITEM>& arg_rvItems)
{
    for (const ITEM& rItem : arg_rvItems)
    {
        OZListView::IItem* pItem = _list.AddItem(rItem.sText);
        if (auto* pMenuItem = dynamic_cast<OZMenuList::IItem*>(pItem))
            pMenuItem->SetMarkerIcon(_list.GetMarkerIcon());
        // The id becomes the entry's user value: SelectById searches for it and ItemActivate hands
        // it to the listeners.
        pItem->SetData(rItem.nId);
    }
    _Measure();
}

void OZComboBox::OZComboMenu::Show(uint32_t arg_bVisible, uint32_t arg_bNotify)
{
    // The flag is raised before the base shows the menu, so that _OnSelect does not take a
    // selection change made during showing for a choice. Hiding leaves it alone here; OnVisible
    // lowers it.
    if (arg_bVisible)
        _bOpen = 1;
    OZMenu::Show(arg_bVisible, arg_bNotify);
}

void OZComboBox::OZComboMenu::ItemActivate(OZListView::IItem* arg_pItem)
{
    // Closing comes before the test, so picking the entry already chosen still closes the menu but
    // tells no listener.
    OnDeactivate();
    if (!arg_pItem || arg_pItem == _pChosen)
        return;
    if (_pChosen)
        _pChosen->SetFont(_list.GetItemPara());   // back to the normal colour
    _pChosen = arg_pItem;
    OZListView::IItem& rItem = *arg_pItem;
    // Text and id are read once, before any listener runs. The pair refers to this local text, so
    // a listener that wants to keep the text must copy it.
    const OZStrW sText = rItem.GetText();
    const uint64_t nId = rItem.GetData();
    // The first matching kind wins: a listener that takes both the pair and the id is called with
    // the pair alone.
    _evChosen.FireEach([&](IEvent* arg_pListener, uint64_t arg_nUserValue) {
        if (auto* pPair = dynamic_cast<IEventValue1<const TEXTID&>*>(arg_pListener))
            pPair->Fire(TEXTID(sText, nId), arg_nUserValue);
        else if (auto* pText = dynamic_cast<IEventValue1<const OZStrW&>*>(arg_pListener))
            pText->Fire(sText, arg_nUserValue);
        else if (auto* pId = dynamic_cast<IEventValue1<uint64_t>*>(arg_pListener))
            pId->Fire(nId, arg_nUserValue);
        else if (auto* pEntry = dynamic_cast<IEventValue1<OZListView::IItem&>*>(arg_pListener))
            pEntry->Fire(rItem, arg_nUserValue);
        else
            arg_pListener->Fire(arg_nUserValue);
    });
}

void OZComboBox::OZComboMenu::_OnSelect(OZListView::IItem* arg_pItem)
{
    if (arg_pItem && !_bOpen)
        ItemActivate(arg_pItem);
}

// ------------------------------------------------------------------ combo box

void OZComboBox::OZOnItemActivated::Fire(OZListView::IItem& arg_rItem, uint64_t)
{
    _pCombo->_OnItemActivated(arg_rItem);
}

OZComboBox::OZComboBox(OZControl* arg_pParent) : OZButton(arg_pParent)
{
    _sStyleTag = "combo";
    auto* pAdapter = new OZOnItemActivated(this);
    _piOnItemActivated = OZAutoInterface<IEvent>(pAdapter);
    pAdapter->Release();
    _menu._evChosen.Add(_piOnItemActivated, 0);
    if (OZForm* pForm = GetForm(0))
        pForm->ChildAdd(&_menu, 1);
}

OZComboBox::~OZComboBox()
{
    // The adapter holds a plain pointer to this combo box, so it leaves the listener list before
    // the box goes away.
    _menu._evChosen.Remove(_piOnItemActivated);
    _piOnItemActivated = OZAutoInterface<IEvent>();
}

void OZComboBox::_OnItemActivated(OZListView::IItem& arg_rItem)
{
    // Colour 0 leaves the entry's look alone. Otherwise a copy of its caption style gets the new
    // colour, and ItemActivate puts the list's style back once another entry is chosen.
    if (_nSelColor != 0)
    {
        if (auto* pItem = dynamic_cast<OZMenu::OZMenuList::OZMenuItem*>(&arg_rItem))
        {
            OZParaStyle caption = pItem->GetCaptionPara();
            caption._nColor = _nSelColor;
            pItem->SetFont(caption);
        }
    }
    SetText(arg_rItem.GetText());
}

void OZComboBox::Fire(const OZStrW& arg_sText, uint64_t)
{
    // Only the caption changes; the drop-down's chosen entry stays as it was, so the two can
    // differ.
    SetText(arg_sText);
}

void OZComboBox::Clear()
{
    // Forgotten first, since the next ItemActivate would otherwise restyle an entry the list has
    // already dropped.
    _menu._ForgetChosen();
    _menu.GetList().Clear();
    if (!GetText().empty())
        SetText(OZStrW());
}

uint32_t OZComboBox::SelectById(uint64_t arg_nId)
{
    auto* pItem = dynamic_cast<OZListView::IItem*>(_menu.GetList().FindItem(arg_nId));
    if (!pItem)
        return 0;
    // While the drop-down is closed, the selection change passes through _OnSelect and becomes a
    // choice; while it is open, _OnSelect ignores it. The result 1 means the id was found, even if
    // that entry was already the chosen one.
    pItem->Select(1);
    return 1;
}

void OZComboBox::Open()
{
    // Attached as it opens: a combo box built before its panel joined a form has none yet.
    OZForm* pForm = GetForm(0);
    if (!pForm)
        return;
    if (_menu.GetParentForm() != pForm)
        pForm->ChildAdd(&_menu, 1);
    const OZRect r = GetAbsoluteRect();
    const OZRect& rcForm = *pForm->GetBounds();
    const OZRect& rcMenu = *_menu.GetBounds();
    // In a form 800 wide, a drop-down 200 wide under a box at 700 opens at min(700, 800 - 200) =
    // 600. The vertical position is held the same way, starting from the box's bottom edge.
    const int32_t nX = std::min(std::max(r.left, 0), rcForm.width - rcMenu.width);
    const int32_t nY = std::min(std::max(r.bottom, 0), rcForm.height - rcMenu.height);
    _menu.PopupAt(nX, nY);
}

// ------------------------------------------------------------------ hooks

void OZComboBox::OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons != 1)
        return;
    OZButton::OnMouseDown(arg_rPoint, arg_rModifiers);
    Open();
}

void OZComboBox::OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    _menu.KeyDown(arg_rKey, arg_rModifiers);
    _menu.KeyDown(OZKey(VK_RETURN, 0), arg_rModifiers);
}

void OZComboBox::OnSize(int32_t arg_nWidth, int32_t)
{
    if (arg_nWidth == _menu.GetMinWidth())
        return;
    _menu.SetMinWidth(arg_nWidth);
    _menu._Measure();
}

// ------------------------------------------------------------------ skin

void OZComboBox::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZButton::ReadSkin(arg_rElement, arg_pContext);
    // The icon is the drop-down's arrow: at the box's right end, the text beside it.
    _nIconAlign = 7;
    LayoutIcon();
    OZXmlElement style;
    OZSkin::FindStyle(style, "combo", arg_rElement.GetAttrStr("style"), arg_rElement);
    OZMenu::OZMenuList& rList = _menu.GetList();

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
        for (uint32_t m = 0; m < 6; ++m)
            rList.SetItemsBackground(asNames[m], rItems.nState, m);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, rItems.pszKey, &style);
        rList.SetItemsColors(colors, rItems.nState);
    }
    const int32_t nItemsHeight = OZSkin::ReadInt(style, "itemsheight", nullptr, 0);
    if (nItemsHeight != _menu.GetItemsHeight())
        _menu.SetItemsHeight(nItemsHeight);
    uint32_t bNull = 0;
    const OZParaStyle& rItemsPara = OZSkin::FindPara(style.GetAttrStr("itemspara"), &bNull);
    _menu.SetItemPara(bNull ? OZSkin::FindPara(style.GetAttrStr("para")) : rItemsPara);
    // 0 when neither the element nor the style gives a colour, which _OnItemActivated takes as no
    // recolouring.
    _nSelColor = arg_rElement.GetAttrColor("itemsselcolor", &style, 0).nValue;
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, "dropdownbkgnd", &style);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, "dropdownbkgnd", &style);
        // Stretched over the whole drop-down, as every popup menu's background: the picture is a
        // small tile, and cropped it would leave the entries floating without a background.
        _menu.SetBackground(asNames[OZAnimStyle::kDiffuse], colors);
    }
    const std::string sShow = style.GetAttrStr("show");
    if (!sShow.empty())
        _menu.SetShow(OZSkin::FindShow(sShow));
    const int32_t nMaxHeight = OZSkin::ReadInt(style, "maxheight", nullptr, 0);
    if (nMaxHeight != _menu.GetMaxHeight())
    {
        _menu.SetMaxHeight(nMaxHeight);
        _menu._Measure();
    }
    OZStrW asShadow[6];
    OZSkin::ReadMaterial(style, asShadow, "dropdownshadow", nullptr);
    _menu.SetShadow(asShadow[OZAnimStyle::kDiffuse], OZSkin::ReadInt(style, "dropdownaltitude", nullptr, 0),
                    OZLamp::_Find(style.GetAttrStr("dropdownlamp")));
    OZXmlElement scroll;
    OZSkin::FindStyle(scroll, "scroll", style.GetAttrStr("scroll"), OZXmlElement());
    if (scroll.IsValid())
        rList.ReadScrollStyle(scroll);
    for (OZXmlElement item = arg_rElement.FirstChild("item"); item.IsValid(); item = item.NextSibling("item"))
    {
        const OZStrW sKey = item.GetAttrStrW("text");
        // The attribute is a localisation key, not the shown text; an item without it still adds
        // an entry, with empty text.
        _menu.ItemAdd(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
    }
}
