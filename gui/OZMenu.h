#pragma once
// The popup menu: the drop-downs of the main menu bar, the context menus controls ask their "onMenu"
// listeners for, and the combo box's drop-down. A popup form whose client control is a list of
// entries; it sizes itself to its entries, opens sub-menus beside itself, closes its whole chain of
// open menus when the focus leaves it, and runs the chosen entry's command.
//
// The menu list lives here with the menu because the menu holds it by value; its entries are in
// gui/controls/OZMenuItem.h. UI thread only.
#include "core/objects/OZEvent.h"
#include "core/threads/OZTimer.h"
#include "gui/IMenu.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZListView.h"

#include <cstdint>

class OZDC;

class OZMenu : public OZFormPopup, public IMenu
{
public:
    // The base of the menu's event adapters: the menu they serve.
    class OZMenuEvent
    {
    public:
        explicit OZMenuEvent(OZMenu* arg_pMenu) : _pMenu(arg_pMenu) {}

    protected:
        OZMenu* _pMenu;
    };

    // Opens the sub-menu the list names beside the menu, at the entry's height (null: closes the
    // open one).
    class OZOnShowSubMenu : public IEventValue2<IMenu*, long>, public OZMenuEvent
    {
    public:
        explicit OZOnShowSubMenu(OZMenu* arg_pMenu) : OZMenuEvent(arg_pMenu) {}
        using IEventValue2<IMenu*, long>::Fire;
        void Fire(IMenu* arg_pSubMenu, long arg_nOffset, uint64_t) override;
    };

    // The entries of a menu: a list in which the pointer selects the entry under it and the arrow
    // keys wrap around.
    class OZMenuList : public OZListView
    {
    public:
        // What callers hold a menu entry through.
        class IItem : public virtual OZInterface
        {
        public:
            // Whether an entry may be chosen; asked each time its menu opens.
            class IPredicate : public OZInterface
            {
            public:
                ~IPredicate() override = default;
                virtual uint32_t Answer() = 0;
            };

            virtual const OZStrW& GetText() const = 0;
            // "-" makes the entry a separator, which can never be enabled.
            virtual void SetText(const OZStrW& arg_sText) = 0;
            // The shortcut text shown at the right of the entry.
            virtual const OZStrW& GetAccelText() const = 0;
            virtual void SetAccelText(const OZStrW& arg_sText) = 0;
            // The menu opened after the pointer rests on the entry (the entry holds a reference).
            virtual void SetSubMenu(OZMenu* arg_pMenu) = 0;
            // The marker picture, shown only while the entry has a sub-menu.
            virtual IItem* SetMarkerIcon(const OZStrW& arg_sName) = 0;
            virtual const OZAutoInterface<IEvent>& GetCommand() const = 0;
            // Fired with the id when the entry is chosen.
            virtual IItem* SetCommand(const OZAutoInterface<IEvent>& arg_piCommand, uint64_t arg_nId) = 0;
            virtual IItem* SetPredicate(IPredicate* arg_piPredicate) = 0;
            virtual void SetEnabled(uint32_t arg_bEnabled) = 0;
            virtual uint64_t GetId() const = 0;
            virtual uint32_t IsEnabled() const = 0;
        };
        class OZMenuItem;

        // The entries it makes fire the show-sub-menu event (an IEventValue2 of IMenu* and long).
        explicit OZMenuList(const OZAutoInterface<IEvent>& arg_piShowSubMenu);

        // The list's own move; with wrapping, past either end to the other.
        uint32_t SelectPrev(const OZVector<OZListView::IItem*>& arg_rvpItems) override;
        uint32_t SelectNext(const OZVector<OZListView::IItem*>& arg_rvpItems) override;
        OZListItem* NewItem() override;
        // Hovering selects the entry; leaving it deselects every entry.
        void OnItemMouseEnter(OZListView::IItem& arg_rItem) override;
        void OnItemMouseLeave(OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers) override;

        // Each entry with a predicate is enabled by its answer.
        void UpdateItems();
        using OZListView::FindItem;
        // The first entry whose user value is the value; null for none.
        IItem* FindItem(uint64_t arg_nData) const;
        // No current entry, none selected.
        void ClearCurrent()
        {
            _pCurrent = nullptr;
            DeselectAll();
        }

        // The picture menus give to the entries they add; empty unless an owner sets one.
        const OZStrW& GetMarkerIcon() const { return _sMarkerIcon; }
        void SetMarkerIcon(const OZStrW& arg_sName) { _sMarkerIcon = arg_sName; }
        OZParaStyle& GetItemPara() { return _paraItems; }
        // The bars' looks from a "scroll" style element.
        void ReadScrollStyle(const OZXmlElement& arg_rScroll) { _ReadScrollStyle(arg_rScroll, arg_rScroll, 1); }
        void SetWrap(uint32_t arg_bWrap) { _bWrap = arg_bWrap; }

    protected:
        OZAutoInterface<IEvent> _piShowSubMenu;
        OZStrW _sMarkerIcon;
        uint32_t _bWrap = 1;
    };

    // The argument is not used: a menu has no parent form until its owner attaches it.
    explicit OZMenu(int32_t arg_nUnused = 0);
    ~OZMenu() override;

    // ---- operations of the form ----
    using OZFormPopup::Show;
    // Closes the chain of open menus, unless the focus only moved into this menu's sub-menu.
    void OnDeactivate() override;
    // The "menu" keys: "bkgnd", "itemsbackdef", "itemsbackovr", "itemsheight", "para", "show",
    // "lamp", "altitude", "shadow".
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    // Closes the menus and fires the entry's command with its id.
    virtual void ItemActivate(OZListView::IItem* arg_pItem);

    // ---- IMenu ----
    // Refreshes the entries' enabled states, then places the menu inside its parent and shows it.
    void PopupAt(int32_t arg_nX, int32_t arg_nY) override;
    // Hiding also hides the open sub-menu and forgets both links of the chain.
    void Show(uint32_t arg_bVisible) override;

    // ---- entries and look ----
    OZMenuList::IItem* ItemAdd(const OZStrW& arg_sText);
    void SetItemsHeight(int32_t arg_nHeight);
    void SetBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors)
    {
        OZFormPopup::SetBackground(arg_sName, arg_rColors);
    }
    void SetItemPara(const OZParaStyle& arg_rStyle);
    void SetMinWidth(int32_t arg_nWidth) { _nMinWidth = arg_nWidth; }
    void SetMaxHeight(int32_t arg_nHeight) { _nMaxHeight = arg_nHeight; }
    // The menu that opened this one (a menu or the menu bar); null for none.
    void SetParentMenu(IMenu* arg_pMenu) { _pParentMenu = arg_pMenu; }
    IMenu* GetParentMenu() const { return _pParentMenu; }
    IMenu* GetSubMenu() const { return _pSubMenu; }
    OZMenuList& GetList() { return _list; }
    int32_t GetItemsHeight() const { return _nItemHeight; }
    int32_t GetMinWidth() const { return _nMinWidth; }
    int32_t GetMaxHeight() const { return _nMaxHeight; }

    // Measures every entry again and sizes the menu to them at its current top-left corner.
    void _Measure();
    // Sizes the menu to the widest entry measured and the number of entries.
    void _Size();
    // Opens the sub-menu beside the menu at the entry's offset, or closes the open one for null.
    void _ShowSubMenu(IMenu* arg_pSubMenu, long arg_nOffset);

protected:
    void _OnKeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers);
    void _OnItemClick(OZListView::IItem& arg_rItem);

    IMenu* _pParentMenu = nullptr;
    IMenu* _pSubMenu = nullptr;
    // The adapter comes first: the list is built with it.
    OZAutoInterface<IEvent> _piShowSubMenu;
    OZMenuList _list;
    int32_t _nItemHeight = 0;
    int32_t _nMinWidth = 0;
    int32_t _nMaxHeight = 0;
    int32_t _nWidest = 0;   // the widest entry's text (with its shortcut) as last measured

private:
    // The width of an entry's text and shortcut text.
    int32_t _EntryWidth(OZListView::IItem& arg_rItem, HFONT arg_hFont, OZDC& arg_rDC);
};
