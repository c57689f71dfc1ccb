#pragma once
// The push button, and the base of every control that is pressed. Four layered pictures: a
// background with three states (def, ovr, pre), a focus picture, an icon with the same three states
// placed by an alignment code, and a caption rendered from text into a texture of its own. The click
// listeners fire when the left button is released over it, or when Enter is released while it has
// the keyboard and it saw the key go down (a dialog that ends on Enter's press leaves the release to
// whoever has the keyboard next).
#include "core/objects/OZEventList.h"
#include "core/threads/OZAnimator.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZParaStyle.h"
#include "gui/OZShowStyle.h"
#include "gui/controls/OZShadowCast.h"
#include "gui/controls/OZStateStyle.h"

#include <cstdint>
#include <string>

class OZSkinColors;

class OZButton : public OZShadowCast
{
public:
    // Pointer states of the background and icon.
    enum : uint32_t
    {
        kDef = 0,
        kOvr = 1,
        kPre = 2,
        kFocus = 3,   // the focus picture, in the setters that take a state
    };

    explicit OZButton(OZControl* arg_pParent = nullptr);

    // ---- hooks of the control ----
    void Validate() override;
    void OnMouseEnter(const OZModifiers& arg_rModifiers) override;
    void OnMouseLeave(const OZModifiers& arg_rModifiers) override;
    void OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void OnKeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    // The pressed look goes back to that of the pointer's place.
    void OnPressGivenUp() override;
    void Paint(uint32_t arg_nTime) override;
    void OnFocus(uint32_t arg_bOn) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    // Places the icon rectangle by the alignment code.
    virtual void LayoutIcon();
    // Fires the click listeners.
    virtual void Click();
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    // ---- settings ----
    void SetText(const OZStrW& arg_sText);
    const OZStrW& GetText() const { return _caption._sText; }
    // The style's font and settings; the caption keeps its text.
    void SetFont(const OZParaStyle& arg_rStyle);
    // State 0..2 of the background, or 3 the focus picture.
    void SetBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    void SetColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    void SetIcon(const OZStrW& arg_sName, uint32_t arg_nMap, uint32_t arg_nState, uint32_t arg_nAlign);
    void SetIconSize(int32_t arg_nWidth, int32_t arg_nHeight);
    // An animated look's on and off targets into one state of the background and icon (3: focus).
    void SetShow(const OZShowStyle& arg_rShow, uint32_t arg_nState);
    // Both animators take the animation's settings.
    void SetAnim(const OZAnimator& arg_rAnimation);
    void AddClickListener(const OZAutoInterface<IEvent>& arg_piListener) { _evClick.Add(arg_piListener, 0); }

    const OZRect& GetIconRect() const { return _rcIcon; }
    OZStateStyle<3>& GetBackgroundLook() { return _lookBack; }
    OZStateStyle<3>& GetIconLook() { return _lookIcon; }
    OZStateStyle<2>& GetCaptionLook() { return _lookCaption; }
    OZAnimStyle& GetFocusLook() { return _lookFocus; }
    OZAnimator& GetStateAnimator() { return _animState; }

    OZEventList _evClick;

protected:
    // Selects the state of a look (at once without an animation) and starts the fade.
    template <uint32_t N> bool _Switch(OZStateStyle<N>& arg_rLook, uint32_t arg_nState);
    // To def; a look without a def picture turns its ovr state off instead.
    template <uint32_t N> void _SwitchOff(OZStateStyle<N>& arg_rLook);
    float _Opacity() const { return GetTotalAlpha() * (_bEnabled ? 1.0f : _fDisabled); }

    OZParaStyle _caption;
    OZStateStyle<3> _lookBack{1.0f};
    OZAnimStyle _lookFocus{0.0f};
    OZStateStyle<3> _lookIcon{1.0f};
    OZStateStyle<2> _lookCaption{1.0f};
    OZRect _rcIcon;
    uint32_t _nIconAlign = 4;
    int32_t _nIconWidth = -1;
    int32_t _nIconHeight = -1;
    OZAnimator _animState{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator _animFocus{0, nullptr, 1.0f, OZAnimator::kSine};
    float _fDisabled = 0.5f;
    std::string _sStyleTag = "btn";
    uint32_t _bKeyRelease = 0;   // the Enter key's release clicks once by itself
    uint32_t _bReturnDown = 0;   // Enter went down while this control had the keyboard
};
