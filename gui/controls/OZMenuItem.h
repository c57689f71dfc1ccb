#pragma once
// One entry of a popup menu: a list item with a shortcut text drawn at its right, an optional
// sub-menu that opens after the pointer has rested on it for 500 ms (with a marker picture at its
// right edge), a command fired with an id when it is chosen, and an optional predicate that enables
// or disables it each time its menu opens. The text "-" makes it a separator: one line, never
// enabled.
#include "core/threads/OZTimer.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZListItem.h"

#include <cstdint>

class OZMenu::OZMenuList::OZMenuItem : public OZListView::OZListItem,
                                       public OZMenu::OZMenuList::IItem,
                                       public OZTimer::IOnTimer
{
public:
    // How long the pointer rests on an entry before its sub-menu opens.
    static const uint32_t kHoverTime = 500;

    OZMenuItem(const OZAutoInterface<IEvent>& arg_piShowSubMenu, const OZAutoInterface<IEvent>& arg_piSelect,
               const OZAutoInterface<IEvent>& arg_piRealign, OZMenuList* arg_pList);
    ~OZMenuItem() override;

    // ---- the menu entry ----
    const OZStrW& GetText() const override { return OZButton::GetText(); }
    void SetText(const OZStrW& arg_sText) override;
    const OZStrW& GetAccelText() const override { return _sAccel; }
    void SetAccelText(const OZStrW& arg_sText) override;
    void SetSubMenu(OZMenu* arg_pMenu) override;
    OZMenu::OZMenuList::IItem* SetMarkerIcon(const OZStrW& arg_sName) override;
    const OZAutoInterface<IEvent>& GetCommand() const override { return _piCommand; }
    OZMenu::OZMenuList::IItem* SetCommand(const OZAutoInterface<IEvent>& arg_piCommand, uint64_t arg_nId) override;
    OZMenu::OZMenuList::IItem* SetPredicate(IPredicate* arg_piPredicate) override;
    // A separator stays disabled; an entry that becomes disabled gives up the keyboard.
    void SetEnabled(uint32_t arg_bEnabled) override;
    uint64_t GetId() const override { return _nId; }
    uint32_t IsEnabled() const override { return _bEnabled; }

    // ---- hooks of the button ----
    // Reloads the marker, renders the caption, then draws the separator line or the shortcut.
    void Validate() override;
    // The hover timer runs while the pointer is on the entry; the list shows it by selecting it.
    void OnMouseEnter(const OZModifiers& arg_rModifiers) override;
    void OnMouseLeave(const OZModifiers& arg_rModifiers) override;
    // The icon, then the marker at the right edge, vertically centred.
    void LayoutIcon() override;
    void Paint(uint32_t arg_nTime) override;

    // The pointer rested long enough: the list opens the sub-menu (or closes the open one).
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;

    // The caption's text, font and text settings.
    const OZParaStyle& GetCaptionPara() const { return _caption; }
    OZMenu* GetSubMenu() const { return _pSubMenu; }
    IPredicate* GetPredicate() const { return _piPredicate; }
    OZTimer& GetHoverTimer() { return _timerHover; }
    const OZRect& GetMarkerRect() const { return _rcMarker; }
    bool IsSeparator() const { return GetText() == L"-"; }

private:
    OZStrW _sAccel;
    OZMenu* _pSubMenu = nullptr;   // holds a reference
    OZTimer _timerHover;
    OZMenuList* _pOwner;
    IPredicate* _piPredicate = nullptr;   // holds a reference
    OZAutoInterface<IEvent> _piCommand;
    uint64_t _nId = 0;
    OZAutoInterface<IEvent> _piShowSubMenu;
    OZRect _rcMarker;
};
