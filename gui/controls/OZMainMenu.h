#pragma once
// The menu bar of a window frame: a picture strip holding a row of entries, each a button that opens
// a popup menu below itself. A click opens an entry's menu; while one is open, moving onto another
// entry switches to that entry's menu. The bar is the root of the menus it opens, so closing their
// chain ends in the bar's Show(0), which forgets the open menu. The menus themselves belong to the
// owning form as its child forms.
#include "core/objects/OZEventList.h"
#include "core/threads/OZAnimator.h"
#include "gui/IMenu.h"
#include "gui/OZParaStyle.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZStateStyle.h"

#include <cstdint>

class OZForm;
class OZMenu;

class OZMainMenu : public OZImage, public IMenu
{
public:
    // One entry of the bar: a button with the menu it opens (none: a plain button).
    class OZMenuItem : public OZButton
    {
    public:
        OZMenuItem(IMenu* arg_pMenu, OZMainMenu* arg_pBar) : OZButton(nullptr), _pBar(arg_pBar), _pMenu(arg_pMenu) {}
        IMenu* GetMenu() const { return _pMenu; }
        void _ForgetMenu() { _pMenu = nullptr; }

    private:
        OZMainMenu* _pBar;
        IMenu* _pMenu;   // a child form of the bar's form
    };

    OZMainMenu(OZForm* arg_pForm, OZControl* arg_pParent);
    ~OZMainMenu() override;

    // A new entry with the text and icon that opens the menu (null: a plain button); the menu
    // becomes a child form of the owning form.
    OZMenuItem* AddItem(const OZStrW& arg_sText, OZMenu* arg_pMenu, const OZStrW& arg_sIcon);
    // State 0: def; 1: ovr and pre; any other: def. In the entry look and every entry.
    void SetItemsBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    void SetItemsColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    // The entries' font and text settings; the entries are laid out again.
    void SetItemsPara(const OZParaStyle& arg_rPara);
    // The bar height (0: the entries are not laid out).
    void SetItemsHeight(int32_t arg_nHeight);
    int32_t GetItemsHeight() const { return _nHeight; }
    // The entries side by side from the left, each as wide as its text and margins.
    void LayoutItems();
    // Hides the open menu and opens this one below the bar at x; nothing when it is open already.
    void OpenMenu(IMenu* arg_pMenu, int32_t arg_nX);

    // ---- IMenu: the bar as the root of its menus ----
    void PopupAt(int32_t, int32_t) override {}
    // With 0 the open menu is hidden and forgotten; other values do nothing.
    void Show(uint32_t arg_bVisible) override;

    // A dying menu leaves the bar.
    void _ForgetMenu(IMenu* arg_pMenu);

    IMenu* GetOpenMenu() const { return _pOpen; }
    size_t GetItemCount() const { return _vpItems.size(); }
    OZMenuItem* GetItem(size_t arg_nIndex) const { return _vpItems[arg_nIndex]; }
    OZStateStyle<4>& GetItemsLook() { return _lookItems; }
    const OZParaStyle& GetItemsPara() const { return _para; }

    // Called with each menu the bar opens (IEventValue1 of OZMenu*, or plain).
    OZEventList _evMenuOpened;

private:
    void _OnItemClick(OZMenuItem* arg_pItem);
    void _OnItemEnter(OZMenuItem* arg_pItem);

    IMenu* _pOpen = nullptr;
    OZVector<OZMenuItem*> _vpItems;   // each holds a reference; they are children of the bar too
    OZStateStyle<4> _lookItems{1.0f};
    OZSkinColors _aColors[4];   // the colour records of the entry look, as given
    OZParaStyle _para;
    int32_t _nHeight = 0;
    OZForm* _pForm;
    OZAnimator _animItems{0, nullptr, 1.0f, OZAnimator::kSine};
};
