#pragma once
// The rotary knob of device panels and of the main window. It shows a value from 0 to 1 as one frame
// of a knob strip, with a pointer-mark strip over it and a focus picture that fades in while it has
// the keyboard. The user turns it by dragging vertically (the cursor hides during the drag and comes
// back where it was), by the mouse wheel, by keys, by a double-click (back to the default value), and
// copies and pastes values through the program's clipboard. Owners use its float editor face.
//
// Threads: input, drawing and skin reading run on the UI thread; the audio thread reads the value
// without a lock; MIDI learn sets it from the MIDI input thread. Off the UI thread a set stores the
// value and asks for a redraw; the value listeners are called later on the UI thread, with the value
// as it is then.
#include "core/threads/OZAnimator.h"
#include "gui/IEditor.h"
#include "gui/OZHint.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZMIP.h"

#include <cstdint>
#include <string>

class OZWheel : public OZMIP, public virtual IEditorFLOAT
{
public:
    // The largest drag sensitivity a skin may give, either way ("sense"; 1 covers the range in 200
    // pixels).
    static constexpr float kMaxSense = 100.0f;

    explicit OZWheel(OZControl* arg_pParent = nullptr);
    ~OZWheel() override;

    // Clamps to [0, 1] (NaN counts as 0); an unchanged value does nothing. Otherwise stores it, asks
    // for a redraw and, unless silent, calls the value listeners in order.
    void SetValue(float arg_fValue, int32_t arg_bSilent);
    // The value that a double-click restores, clamped to [0, 1].
    void SetDefault(float arg_fValue);
    float GetDefault() const { return _fDefault; }
    float GetSense() const { return _fSense; }
    void SetHintLaw(const OZAutoInterface<OZHint::OZLaw>& arg_piLaw) { _piHintLaw = arg_piLaw; }
    const OZAutoInterface<OZHint::OZLaw>& GetHintLaw() const { return _piHintLaw; }

    // ---- float editor ----
    float GetValue() const override { return _fValue.load(); }
    void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove) override;
    using IEventValue1<float>::Fire;
    void Fire(float arg_fValue, uint64_t) override { SetValue(arg_fValue, 0); }

    // ---- hooks of the control ----
    void Validate() override;
    void OnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnPressGivenUp() override;
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;
    void Paint(uint32_t arg_nTime) override;
    void OnFocus(uint32_t arg_bOn) override;
    void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                  const OZPoint* arg_pPoint) override;
    void OnDrag(const OZSize& arg_rOffset, uint32_t arg_bFirst, const OZModifiers& arg_rModifiers) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    OZAnimStyle& GetMarkLook() { return _lookMark; }
    OZAnimStyle& GetFocusLook() { return _lookFocus; }
    OZAnimator& GetFocusAnimator() { return _animFocus; }
    const OZRect& GetFocusRect() const { return _rcFocus; }

    OZEventList _evValue;

private:
    static void _Notify(IInterface* arg_piSelf);
    // Shows the value hint at once below the knob, when a law is set.
    void _ShowValueHint();

    float _fDefault = 0.0f;
    float _fStep = 0.1f;
    float _fSense = 1.0f;
    OZAnimStyle _lookMark{1.0f};
    OZAnimStyle _lookFocus{0.0f};
    OZRect _rcFocus;
    float _fDisabled = 0.5f;
    OZAnimator _animFocus{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAutoInterface<OZHint::OZLaw> _piHintLaw;
    OZUIPost _postNotify{&OZWheel::_Notify};
};
