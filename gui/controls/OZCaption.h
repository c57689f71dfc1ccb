#pragma once
// The caption bar of a form's frame: a group whose background switches between an inactive and an
// active picture, with up to three buttons that close, maximise or restore, and minimise the owning
// form; double-clicking the bar maximises or restores it too. It is laid out in form coordinates.
#include "gui/controls/OZButton.h"
#include "gui/controls/OZGroup.h"
#include "gui/OZSkin.h"

#include <cstdint>

class OZForm;

class OZCaption : public OZGroup
{
public:
    // Button kinds.
    enum : uint32_t
    {
        kClose = 0,
        kMaximize = 1,
        kMinimize = 2,
    };

    // A caption button: never takes the focus, anchored right and centred vertically.
    class OZCapBtn : public OZButton
    {
    public:
        explicit OZCapBtn(OZCaption* arg_pCaption);
    };

    // Anchored left and right: it follows its parent's width.
    OZCaption(OZControl* arg_pParent, OZForm* arg_pForm);

    // Makes the button of the kind when it is missing and binds its click once.
    OZCapBtn* CreateButton(uint32_t arg_nKind);
    OZCapBtn* GetButton(uint32_t arg_nKind) const { return arg_nKind < 3 ? _apButtons[arg_nKind] : nullptr; }
    void SetBackgrounds(const OZStrW& arg_sInactive, const OZSkinColors& arg_rInactive, const OZStrW& arg_sActive,
                        const OZSkinColors& arg_rActive);
    // Takes the active (1) or the inactive background and redraws.
    void ShowActive(uint32_t arg_bActive);
    void SetButtonColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nKind);
    void SetButtonIcon(const OZStrW& arg_sName, uint32_t arg_nKind);

    const OZStrW& GetBackgroundName(uint32_t arg_bActive) const { return arg_bActive ? _sActive : _sInactive; }
    const OZSkinColors& GetBackgroundColors(uint32_t arg_bActive) const
    {
        return arg_bActive ? _colorsActive : _colorsInactive;
    }

    // The title as wide as its text needs, but ending before the left-most shown button: a longer
    // title is cut there (its style ends it in an ellipsis) rather than drawn under the buttons.
    void FitTitle();
    // Fits the title again to the new width.
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;

    void Paint(uint32_t arg_nTime) override;
    // The caption's own bounds: it lies in form coordinates.
    OZRect GetAbsoluteRect() override;

private:
    void _Close();
    void _MaximizeOrRestore();
    void _Minimize();

    OZCapBtn* _apButtons[3] = {};   // children of the caption
    OZForm* _pForm;
    OZStrW _sInactive;
    OZStrW _sActive;
    OZSkinColors _colorsInactive;
    OZSkinColors _colorsActive;
};
