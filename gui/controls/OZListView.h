#pragma once
// A scroll box of items laid out as a plain list, a list with a check box per item, tiles in a grid
// or a tree with indented sub-items. It keeps a current item and a selection, moves the selection
// with the keyboard and the wheel, styles every item from one set of item looks, and relays the
// items' mouse and key events to its own listener lists.
#include "core/objects/OZEvent.h"
#include "core/threads/OZAnimator.h"
#include "gui/IDrawable.h"
#include "gui/OZParaStyle.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZStateStyle.h"

#include <cstdint>
#include <functional>

class OZListView : public OZScrollBox
{
public:
    // View types.
    enum : uint32_t
    {
        kList = 0,
        kCheckList = 1,
        kTiles = 2,
        kTree = 3,
    };

    // One entry of a list: its text, looks, user value, selection, check box, expansion and
    // sub-items.
    class IItem : public IDrawable, public virtual OZInterface
    {
    public:
        // A sub-item with the text made by the owning list (this item where the view has none).
        virtual IItem* AddChild(const OZStrW& arg_sText) = 0;
        virtual const OZStrW& GetText() const = 0;
        // The caption, and the same text as the hint.
        virtual void SetText(const OZStrW& arg_sText) = 0;
        virtual void SetHint(const OZStrW& arg_sText) = 0;
        virtual void SetFont(const OZParaStyle& arg_rStyle) = 0;
        // State 0 def, 1 ovr, 2 the selected picture.
        virtual void SetBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap) = 0;
        virtual OZStateStyle<3>& GetIcon() = 0;
        // States 0 and 1; state 2 is ignored.
        virtual void SetIcon(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap, uint32_t arg_nAlign) = 0;
        virtual uint64_t GetData() const = 0;
        virtual void SetData(uint64_t arg_nData) = 0;
        // Asks the owning list to select (or, with Ctrl in a cumulative list, toggle) the item when
        // the flag differs from its selected flag.
        virtual void Select(uint32_t arg_bSelect) = 0;
        // The check box's value; 0 without one.
        virtual int32_t GetCheck() const = 0;
        virtual void SetCheck(int32_t arg_nValue) = 0;
        virtual void SetExpanded(uint32_t arg_bExpanded) = 0;
        virtual void SetEnabled(uint32_t arg_bEnabled) = 0;
        // Null past the end.
        virtual IItem* GetChild(size_t arg_nIndex) = 0;
        virtual size_t GetChildCount() const = 0;
        // The icon's colour record of its first state.
        virtual WINGL::MATERIAL& GetStateRecord() = 0;
        virtual uint32_t IsSelected() const = 0;
        virtual uint32_t IsEnabled() const = 0;

        // ---- what the owning list needs besides ----
        virtual uint32_t IsExpanded() const = 0;
        // The control the item is drawn as.
        virtual OZControl* GetControl() = 0;
        // Sets the selected flag and shows or hides the selected picture; only the list calls it.
        virtual void _SetSelected(uint32_t arg_bSelected) = 0;
    };
    class OZListItem;

    // Re-lays the list out when an item gains a sub-item or opens or closes.
    class OZOnRealignItems : public IEvent
    {
    public:
        explicit OZOnRealignItems(OZListView* arg_pList) : _pList(arg_pList) {}
        void Fire(uint64_t) override;

    private:
        OZListView* _pList;
    };
    // Selects the item it is fired with.
    class OZOnItemSelect : public IEventValue1<IItem*>
    {
    public:
        explicit OZOnItemSelect(OZListView* arg_pList) : _pList(arg_pList) {}
        using IEventValue1<IItem*>::Fire;
        void Fire(IItem* arg_pItem, uint64_t) override;

    private:
        OZListView* _pList;
    };

    // The picture of dragged items: each drawn below the one before.
    class OZDDDrawable : public IDrawable, public OZInterface
    {
    public:
        void Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset) override;
        const OZSize* GetSize() override { return &szSize; }

        OZVector<IItem*> vpItems;
        OZSize szSize;
    };

    // A strict "less" on two items.
    using LESS = std::function<bool(IItem*, IItem*)>;

    OZListView(uint32_t arg_nType, OZControl* arg_pParent = nullptr);
    ~OZListView() override;

    // ---- items ----
    // A new item of the list's item class, owned by the caller until inserted.
    virtual OZListItem* NewItem();
    // A new item with the text and the list's looks, its events bound to the list; not inserted.
    IItem* CreateItem(const OZStrW& arg_sText);
    IItem* AddItem(const OZStrW& arg_sText);
    void AddItems(const OZVector<OZStrW>& arg_rvsTexts);
    // A sub-item of the parent in a list or tree; the parent itself in a checklist or tiles view.
    IItem* _AddChildItem(IItem* arg_pParent, const OZStrW& arg_sText);
    // Destroys the item at the index (nothing past the end); calls no listener.
    void RemoveItem(size_t arg_nIndex);
    // Tells the item-removed listeners of each item, then destroys it.
    void Clear();
    void SortItems(const LESS& arg_fnLess);
    // The index of the first item with exactly that text, -1 for none.
    int32_t FindItem(const OZStrW& arg_sText) const;
    OZVector<IItem*> GetItems() const { return _vpItems; }
    size_t GetItemCount() const { return _vpItems.size(); }
    OZVector<OZStrW> GetItemTexts() const;
    // The selected items in tree order (a selected item stands for its sub-items).
    OZVector<IItem*> GetSelectedItems() const;

    // ---- selection ----
    void Select(IItem* arg_pItem);
    void DeselectAll();
    // Move the selection down or up through the items; 1 when something was selected.
    virtual uint32_t SelectPrev(const OZVector<IItem*>& arg_rvpItems);
    virtual uint32_t SelectNext(const OZVector<IItem*>& arg_rvpItems);
    // The first or last item that can be selected (enabled and shown): a hidden item would only
    // clear the selection.
    void _SelectFirst();
    void _SelectLast();
    IItem* GetCurrent() const { return _pCurrent; }

    // ---- looks of every item ----
    void SetItemsBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    void SetItemsColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    void SetItemsIcon(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap, int32_t arg_nIconWidth,
                      int32_t arg_nIconHeight);
    void SetItemsIconColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    // 0 the "off" picture, 1 the "on" one.
    void SetCheckBackground(const OZStrW& arg_sName, uint32_t arg_nOn, uint32_t arg_nMap);
    void SetCheckColors(const OZSkinColors& arg_rColors, uint32_t arg_nOn);
    void SetCheckWidth(int32_t arg_nWidth);
    void SetMarkerIcons(const OZStrW& arg_sCollapsed, const OZStrW& arg_sExpanded);
    void SetItemsFont(const OZParaStyle& arg_rStyle);
    void SetItemsAnim(const OZAnimator& arg_rAnimation);
    // Tile width and item height; horizontal margin and vertical spacing.
    void SetItemsSize(const OZSize& arg_rSize);
    void SetItemsSpacing(const OZSize& arg_rSpacing);
    const OZSize& GetItemsSize() const { return _szItem; }
    const OZSize& GetItemsSpacing() const { return _szSpacing; }
    void SetCumulative(uint32_t arg_bCumulative) { _bCumulative = arg_bCumulative; }
    uint32_t IsCumulative() const { return _bCumulative; }
    uint32_t GetType() const { return _nType; }

    // ---- layout ----
    void RealignItems();
    // Puts the layout off while many items go in: each addition would lay the whole list out again.
    // The list is laid out once when the last hold ends, if anything asked for it meanwhile.
    class OZLayoutHold
    {
    public:
        explicit OZLayoutHold(OZListView* arg_pList);
        ~OZLayoutHold();
        OZLayoutHold(const OZLayoutHold&) = delete;
        OZLayoutHold& operator=(const OZLayoutHold&) = delete;

    private:
        OZListView* _pList;
    };

    // ---- hooks ----
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void OnKeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void OnMouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    virtual void OnItemClick(IItem& arg_rItem);
    virtual void OnItemDouble(IItem& arg_rItem, const OZModifiers& arg_rModifiers);
    virtual void OnItemMouseEnter(IItem& arg_rItem);
    virtual void OnItemMouseLeave(IItem& arg_rItem, const OZModifiers& arg_rModifiers);
    virtual void OnItemMouseMove(IItem& arg_rItem, const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers);
    virtual void OnItemMouseDown(IItem& arg_rItem, const OZModifiers& arg_rModifiers);
    virtual void OnItemMouseUp(IItem& arg_rItem, const OZModifiers& arg_rModifiers);
    virtual void OnItemKeyUp(IItem& arg_rItem, const OZKey& arg_rKey, const OZModifiers& arg_rModifiers);

    // The listener lists, in this order: item click, selection changed, item double click, item
    // enter, item leave, item move, item mouse up, item removed, item key up. Each listener gets the
    // richest argument set its kind takes.
    OZEventList _evItemClick;
    OZEventList _evSelChange;
    OZEventList _evItemDouble;
    OZEventList _evItemEnter;
    OZEventList _evItemLeave;
    OZEventList _evItemMove;
    OZEventList _evItemMouseUp;
    OZEventList _evItemRemoved;
    OZEventList _evItemKeyUp;

protected:
    // Binds the item's button events to the list's item hooks.
    void _BindItem(OZListItem* arg_pItem);
    void _DestroyItem(IItem* arg_pItem);
    void _LayoutTreeItem(IItem* arg_pItem, int32_t arg_nDepth, int32_t& arg_rnY);
    // Scrolls so that the item is inside the list.
    void _ScrollIntoView(IItem* arg_pItem);
    // Every item, sub-items included, depth first.
    template <class F> void _ForEachItem(F&& arg_fnCall);
    // The item's background, icon and check looks from the stored settings.
    void _ApplyLooks(OZListItem* arg_pItem);

    // Relays from the items' own events.
    void _ItemClick(IItem* arg_pItem) { OnItemClick(*arg_pItem); }
    void _ItemEnter(IItem* arg_pItem) { OnItemMouseEnter(*arg_pItem); }
    void _ItemDown(const OZModifiers& arg_rModifiers, IItem* arg_pItem) { OnItemMouseDown(*arg_pItem, arg_rModifiers); }
    void _ItemDouble(const OZModifiers& arg_rModifiers, IItem* arg_pItem) { OnItemDouble(*arg_pItem, arg_rModifiers); }
    void _ItemLeave(const OZModifiers& arg_rModifiers, IItem* arg_pItem)
    {
        OnItemMouseLeave(*arg_pItem, arg_rModifiers);
    }
    void _ItemMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers, IItem* arg_pItem)
    {
        OnItemMouseMove(*arg_pItem, arg_rPoint, arg_rModifiers);
    }
    void _ItemUp(const OZPoint&, const OZModifiers& arg_rModifiers, IItem* arg_pItem)
    {
        OnItemMouseUp(*arg_pItem, arg_rModifiers);
    }
    void _ItemKeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers, IItem* arg_pItem)
    {
        OnItemKeyUp(*arg_pItem, arg_rKey, arg_rModifiers);
    }

    OZVector<IItem*> _vpItems;   // each holds the reference the list made it with
    uint32_t _nType;
    OZSize _szItem;
    OZSize _szSpacing;
    OZStrW _asBackNames[3][6];
    OZSkinColors _aBackColors[3];
    OZStrW _asIconNames[3][6];
    OZSkinColors _aIconColors[3];
    OZStrW _asCheckNames[2][6];
    OZSkinColors _aCheckColors[2];
    OZParaStyle _paraItems;
    OZAnimator _animItems{0, nullptr, 1.0f, OZAnimator::kSine};
    OZStrW _asMarkers[2];
    uint32_t _nIconAlign = 1;
    int32_t _nIconWidth = -1;
    int32_t _nIconHeight = -1;
    IItem* _pCurrent = nullptr;
    uint32_t _bCumulative = 0;
    int32_t _nCheckWidth = 0;
    uint32_t _nLayoutHolds = 0;
    uint32_t _bLayoutPending = 0;
    OZAutoInterface<IEvent> _piRealign;
    OZAutoInterface<IEvent> _piSelect;
    // The relays of the items' events to the list, made with the first item: one of each serves
    // every item, which it tells by the user value it is bound with.
    OZAutoInterface<IEvent> _apiItemRelays[8];
};
