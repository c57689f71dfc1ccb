#pragma once
// A group box with a row of tabs along its top and one page per tab below them; exactly one sheet
// (a tab with its page) is active: its tab on and its page shown. Pages are scroll boxes, so each
// scrolls its own controls; the tab control styles every page's bars alike.
#include "core/threads/OZAnimator.h"
#include "gui/OZParaStyle.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZStateStyle.h"

#include <cstdint>

class OZTabControl : public OZGroup
{
public:
    // What a sheet is handed out as.
    class ITab : public virtual OZInterface
    {
    public:
        virtual void Reserved() {}
        // A control onto the sheet's page, or off it.
        virtual void AddControl(OZControl* arg_pControl) = 0;
        virtual void RemoveControl(OZControl* arg_pControl) = 0;
        // The element's child controls onto the page.
        virtual ITab* ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) = 0;
        virtual ITab* SetScrollMargins(const OZSize& arg_rMargins) = 0;
    };

    // A tab that only its tab control switches: hovering, keys and clicks change nothing.
    class OZTab : public OZButtonSwitch
    {
    public:
        explicit OZTab(OZControl* arg_pParent) : OZButtonSwitch(arg_pParent) {}
        void OnMouseEnter(const OZModifiers&) override {}
        void OnMouseLeave(const OZModifiers&) override {}
        void OnMouseMove(const OZPoint&, const OZModifiers&) override {}
        void OnMouseDown(const OZPoint&, const OZModifiers&) override {}
        void OnMouseUp(const OZPoint&, const OZModifiers&) override {}
        void OnPressGivenUp() override {}
        void OnKeyDown(const OZKey&, const OZModifiers&) override {}
        void OnKeyUp(const OZKey&, const OZModifiers&) override {}
        void Click() override {}
    };

    // A scroll box that follows the tab control's size; its skin element holds only child controls.
    class OZPage : public OZScrollBox
    {
    public:
        explicit OZPage(OZControl* arg_pParent);
        void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    };

    class OZSheet : public ITab, public virtual OZInterface
    {
    public:
        // The tab (off) and the page (hidden), both children of the tab control.
        explicit OZSheet(OZTabControl* arg_pOwner);
        ~OZSheet() override;

        void AddControl(OZControl* arg_pControl) override { _pPage->ChildAdd(arg_pControl); }
        void RemoveControl(OZControl* arg_pControl) override { _pPage->ChildRemove(arg_pControl); }
        ITab* ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
        ITab* SetScrollMargins(const OZSize& arg_rMargins) override;

        OZTab* GetTab() const { return _pTab; }
        OZPage* GetPage() const { return _pPage; }
        const OZSize& GetScrollMargins() const { return _szMargins; }

    private:
        OZTabControl* _pOwner;
        OZTab* _pTab;
        OZPage* _pPage;
        OZSize _szMargins;
    };

    explicit OZTabControl(OZControl* arg_pParent = nullptr);
    ~OZTabControl() override;

    // A new sheet with the caption, styled from the stored settings; it becomes the active one.
    ITab* AddSheet(const OZStrW& arg_sCaption);
    // The given sheet's tab on and page shown, every other off and hidden; null: none active.
    void SetActiveSheet(OZSheet* arg_pSheet);
    // The sheet at the index; none for an index past the end (or negative).
    void SetActiveIndex(int32_t arg_nIndex);
    OZSheet* GetActiveSheet() const;

    // ---- settings applied to every sheet and kept for new ones ----
    void SetTabSize(const OZSize& arg_rSize);
    // State 0 off, 2 on.
    void SetTabBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    void SetTabColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    void SetTabAnim(const OZAnimator& arg_rAnimation);
    void SetPageAnim(const OZAnimator& arg_rAnimation);
    void SetBarsThickness(uint32_t arg_nThickness);
    void SetBarsBackground(const OZStrW& arg_sName);
    // State 0 def, 1 ovr; part 0 previous, 1 next, 2 handle.
    void SetPartBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nPart);
    // Part 0 previous, 1 next; bar 0 horizontal, 1 vertical.
    void SetPartIcon(const OZStrW& arg_sName, uint32_t arg_nPart, uint32_t arg_nBar);
    void SetScrollAnim(const OZAnimator& arg_rAnimation);
    void SetBarsShowAnim(const OZAnimator& arg_rAnimation);
    void SetPartsAnim(const OZAnimator& arg_rAnimation);
    void SetCaptionStyle(const OZParaStyle& arg_rStyle);

    size_t GetSheetCount() const { return _vpSheets.size(); }
    OZSheet* GetSheet(size_t arg_nIndex) const { return _vpSheets[arg_nIndex]; }
    const OZSize& GetTabSize() const { return _szTab; }

    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

private:
    void _OnTabPressed(OZSheet* arg_pSheet) { SetActiveSheet(arg_pSheet); }
    void _PlaceSheet(size_t arg_nIndex);
    void _StyleBars(OZPage* arg_pPage);

    OZVector<OZSheet*> _vpSheets;   // each holds one reference
    OZStateStyle<3> _lookTabs{1.0f};
    OZStrW _asPartNames[3][4];   // [part][state]
    OZStrW _asBarIcons[2][3];    // [bar][part]
    OZStrW _sBarPicture;
    uint32_t _nBarThickness = 0;
    OZParaStyle _paraCaption;
    OZSize _szTab;
    OZAnimator _animPages{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator _animTabs{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator _animScroll{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator _animBarsShow{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator _animParts{0, nullptr, 1.0f, OZAnimator::kSine};
};
