/*
 * Drives a menu's list of items: hovering selects, leaving clears the selection, and keyboard
 * steps may wrap round at either end. Items are made with the list's own event interfaces, and
 * their enabled state is refreshed from their predicates by UpdateItems.
 */
#include "core/xml/OZXmlElement.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZMenuItem.h"

OZMenu::OZMenuList::OZMenuList(const OZAutoInterface<IEvent>& arg_piShowSubMenu)
    : OZListView(kList, nullptr), _piShowSubMenu(arg_piShowSubMenu)
{
    SetAlign(kAlignFill);
    Layout();
}

OZListView::OZListItem* OZMenu::OZMenuList::NewItem()
{
    return new OZMenuItem(_piShowSubMenu, _piSelect, _piRealign, this);
}

uint32_t OZMenu::OZMenuList::SelectPrev(const OZVector<OZListView::IItem*>& arg_rvpItems)
{
    // The base answers false when it could not step; wrapping starts from there, and the answer is
    // 1 either way.
    if (!OZListView::SelectPrev(arg_rvpItems) && _bWrap)
        _SelectLast();
    return 1;
}

uint32_t OZMenu::OZMenuList::SelectNext(const OZVector<OZListView::IItem*>& arg_rvpItems)
{
    if (!OZListView::SelectNext(arg_rvpItems) && _bWrap)
        _SelectFirst();
    return 1;
}

void OZMenu::OZMenuList::OnItemMouseEnter(OZListView::IItem& arg_rItem)
{
    Select(&arg_rItem);
    OZListView::OnItemMouseEnter(arg_rItem);
}

void OZMenu::OZMenuList::OnItemMouseLeave(OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers)
{
    ClearCurrent();
    OZListView::OnItemMouseLeave(arg_rItem, arg_rModifiers);
}

void OZMenu::OZMenuList::UpdateItems()
{
    for (OZListView::IItem* pItem : _vpItems)
    {
        auto* pMenuItem = dynamic_cast<OZMenuItem*>(pItem);
        // Items without a predicate keep the enabled state they have.
        if (pMenuItem && pMenuItem->GetPredicate())
            pMenuItem->SetEnabled(pMenuItem->GetPredicate()->Answer());
    }
}

OZMenu::OZMenuList::IItem* OZMenu::OZMenuList::FindItem(uint64_t arg_nData) const
{
    for (OZListView::IItem* pItem : _vpItems)
    {
        // The first match ends the search, even when the cast then gives null.
        if (pItem->GetData() == arg_nData)
            return dynamic_cast<IItem*>(pItem);
    }
    return nullptr;
}
