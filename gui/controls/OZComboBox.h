#pragma once
// A drop-down selector: a button that shows the chosen entry's text and, when pressed, pops up a
// menu of entries below itself, attached to the combo box's form as it opens. Choosing an entry
// closes the drop-down, shows its text and tells the chosen-entry listeners; while the drop-down is
// closed, the arrow keys on the focused combo box choose directly. Skin tag "combo".
#include "gui/OZMenu.h"
#include "gui/controls/OZButton.h"

#include <cstdint>
#include <utility>

class OZComboBox : public OZButton, public IEventValue1<const OZStrW&>
{
public:
    // The pair kind of chosen-entry listener: the entry's text and user value.
    using TEXTID = std::pair<const OZStrW&, uint64_t>;

    // The drop-down: a popup menu whose choice stays the list's current entry and runs no command.
    class OZComboMenu : public OZMenu
    {
    public:
        // An entry of AddItems: its text and id (the entry's user value).
        struct ITEM
        {
            OZStrW sText;
            uint64_t nId;
        };

        OZComboMenu();
        ~OZComboMenu() override;

        void AddItems(const OZVector<ITEM>& arg_rvItems);
        // The open flag follows the visibility as it takes effect.
        void OnVisible(uint32_t arg_bVisible) override { _bOpen = arg_bVisible; }
        using OZMenu::Show;
        // Showing sets the open flag first.
        void Show(uint32_t arg_bVisible, uint32_t arg_bNotify) override;
        // Closes the menus; a new choice re-styles the previous entry and tells the listeners.
        void ItemActivate(OZListView::IItem* arg_pItem) override;

        OZListView::IItem* GetChosen() const { return _pChosen; }
        void _ForgetChosen() { _pChosen = nullptr; }
        uint32_t IsOpen() const { return _bOpen; }

        // Chosen-entry listeners, each called with the richest set its kind takes: (text, id) pair,
        // text, id, the entry, or plain.
        OZEventList _evChosen;

    private:
        // A selection that changes while the drop-down is closed chooses at once.
        void _OnSelect(OZListView::IItem* arg_pItem);

        OZListView::IItem* _pChosen = nullptr;
        uint32_t _bOpen = 0;
    };

    // The base of the combo box's event adapters.
    class OZComboEvent
    {
    public:
        explicit OZComboEvent(OZComboBox* arg_pCombo) : _pCombo(arg_pCombo) {}

    protected:
        OZComboBox* _pCombo;
    };
    // Shows a chosen entry on the button (and in the chosen-entry colour in the drop-down).
    class OZOnItemActivated : public IEventValue1<OZListView::IItem&>, public OZComboEvent
    {
    public:
        explicit OZOnItemActivated(OZComboBox* arg_pCombo) : OZComboEvent(arg_pCombo) {}
        using IEventValue1<OZListView::IItem&>::Fire;
        void Fire(OZListView::IItem& arg_rItem, uint64_t) override;
    };

    explicit OZComboBox(OZControl* arg_pParent = nullptr);
    ~OZComboBox() override;

    // ---- hooks ----
    // A left press opens the drop-down.
    void OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    // The closed drop-down takes the key, then Enter: the arrows choose at once.
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    // The drop-down is never narrower than the combo box.
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    // A text event shows its text on the button.
    using IEventValue1<const OZStrW&>::Fire;
    void Fire(const OZStrW& arg_sText, uint64_t arg_nUserValue) override;

    // ---- entries ----
    void AddListener(const OZAutoInterface<IEvent>& arg_piListener) { _menu._evChosen.Add(arg_piListener, 0); }
    // No chosen entry, no entries, no text.
    void Clear();
    // Selects the entry with that id (closed: chooses it); 0 when no entry has it.
    uint32_t SelectById(uint64_t arg_nId);
    // Opens the drop-down below the combo box, pushed left or up to stay inside the form.
    void Open();

    OZComboMenu& GetMenu() { return _menu; }
    uint32_t GetSelColor() const { return _nSelColor; }

private:
    void _OnItemActivated(OZListView::IItem& arg_rItem);

    OZComboMenu _menu;
    OZAutoInterface<IEvent> _piOnItemActivated;
    uint32_t _nSelColor = 0;
};
