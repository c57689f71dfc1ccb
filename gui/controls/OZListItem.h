#pragma once
// The standard list entry: a button that belongs to one list, with an optional check box on its
// left (check lists) and sub-items (trees) behind an expand marker.
#include "gui/controls/OZButton.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZListView.h"

#include <cstddef>
#include <cstdint>

class OZListView::OZListItem : public OZListView::IItem, public OZButton
{
public:
    // Made as a child of the list; with the flag it carries a check box docked on its left.
    OZListItem(const OZAutoInterface<IEvent>& arg_piSelect, const OZAutoInterface<IEvent>& arg_piRealign,
               OZListView* arg_pList, uint32_t arg_bCheckBox);
    ~OZListItem() override;
    // Items are made and dropped by the thousand (a folder listed, a list cleared): their memory
    // comes in blocks of many items, which the heap makes and takes back far faster than a piece per
    // item. A block goes back to the heap when its last item dies, wherever that item was held.
    static void* operator new(size_t arg_nSize);
    static void operator delete(void* arg_pMemory) noexcept;

    // ---- the item face ----
    void Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset) override;
    const OZSize* GetSize() override { return OZButton::GetSize(); }
    IItem* AddChild(const OZStrW& arg_sText) override;
    const OZStrW& GetText() const override { return OZButton::GetText(); }
    void SetText(const OZStrW& arg_sText) override;
    using OZButton::SetHint;
    void SetHint(const OZStrW& arg_sText) override { OZButton::SetHint(arg_sText, _bHintFlag); }
    void SetFont(const OZParaStyle& arg_rStyle) override { OZButton::SetFont(arg_rStyle); }
    void SetBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap) override;
    OZStateStyle<3>& GetIcon() override { return _lookIcon; }
    void SetIcon(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap, uint32_t arg_nAlign) override;
    uint64_t GetData() const override { return _nData; }
    void SetData(uint64_t arg_nData) override { _nData = arg_nData; }
    void Select(uint32_t arg_bSelect) override;
    int32_t GetCheck() const override;
    void SetCheck(int32_t arg_nValue) override;
    void SetExpanded(uint32_t arg_bExpanded) override;
    void SetEnabled(uint32_t arg_bEnabled) override { OZButton::SetEnabled(arg_bEnabled); }
    IItem* GetChild(size_t arg_nIndex) override;
    size_t GetChildCount() const override { return _vpSubItems.size(); }
    WINGL::MATERIAL& GetStateRecord() override { return _lookIcon.aEntries[0].material; }
    uint32_t IsSelected() const override { return _bSelected; }
    uint32_t IsEnabled() const override { return _bEnabled; }
    uint32_t IsExpanded() const override { return _bExpanded; }
    OZControl* GetControl() override { return this; }
    void _SetSelected(uint32_t arg_bSelected) override;

    // ---- the item's own ----
    // Attaches a sub-item (ignored when null or already attached); the item takes a reference.
    void AddChild(OZListItem* arg_pChild);
    void SetMarkerIcons(const OZStrW& arg_sCollapsed, const OZStrW& arg_sExpanded);
    // Shows or hides the item, and each sub-item as far as this item is expanded.
    void SetVisibleTree(uint32_t arg_bVisible);
    uint32_t HasSelectedChild() const;
    OZVector<IItem*> GetSelectedItems() const;
    OZListItem* GetParentItem() const { return _pParentItem; }
    OZCheckBox* GetCheckBox() const { return _pCheck; }
    const OZRect& GetMarkerRect() const { return _rcMarker; }
    OZStateStyle<2>& GetMarkerLook() { return _lookMarker; }

    // ---- hooks of the button ----
    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void LayoutIcon() override;
    // Opens or closes the item, then fires the click listeners.
    void Click() override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

private:
    uint32_t _bExpanded = 0;
    uint64_t _nData = 0;
    uint32_t _bSelected = 0;
    OZListView* _pList;
    OZListItem* _pParentItem = nullptr;
    OZStateStyle<2> _lookMarker{0.0f};
    OZRect _rcMarker;
    OZVector<OZListItem*> _vpSubItems;   // the sub-items, each holding a reference
    OZAutoInterface<IEvent> _piSelect;
    OZAutoInterface<IEvent> _piRealign;
    OZCheckBox* _pCheck = nullptr;   // a child of the item's button
};
