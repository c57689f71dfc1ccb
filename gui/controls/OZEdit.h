#pragma once
// The one-line text field. It keeps a text, a caret and a selection, scrolls the text sideways to keep
// the caret inside, blinks the caret, filters typed characters by a character set, limits the length,
// and copies, cuts and pastes plain Unicode text through the Windows clipboard. The text is rendered
// into a texture the size of the text area with the selection beneath it; the caret is a two-pixel
// line of its own texture.
//
// A press makes the field the focused control of its form's frame, which then sends it the keys; the
// caret shows only while the frame has given it the focus. UI thread only.
#include "core/threads/OZAnimator.h"
#include "core/threads/OZTimer.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"
#include "gui/OZParaStyle.h"
#include "gui/controls/OZStateStyle.h"

#include <cstdint>

class OZEdit : public OZControl, public OZTimer::IOnTimer
{
public:
    // Character sets of typed text (0: any character).
    enum : uint32_t
    {
        kLetters = 1,
        kDigits = 2,
    };

    explicit OZEdit(OZControl* arg_pParent = nullptr);
    ~OZEdit() override;

    // Cut to the maximum length; an unchanged text does nothing. Otherwise stores it (with the case
    // flags), measures it again (the scroll offset stays), redraws and tells the text listeners.
    void SetText(const OZStrW& arg_sText);
    const OZStrW& GetText() const { return _text._sText; }
    // The style's font and settings; its margins become the field's.
    void SetFont(const OZParaStyle& arg_rStyle);
    // Moves the caret to the index (clamped to the text), extending the selection from its anchor or
    // dropping it, and scrolls the text so the caret stays inside the text area.
    void SetCaret(uint32_t arg_nIndex, uint32_t arg_bExtend);
    void AddTextListener(const OZAutoInterface<IEvent>& arg_piListener) { _evText.Add(arg_piListener, 0); }
    void SetMaxChars(uint32_t arg_nMax) { _nMaxChars = arg_nMax; }
    uint32_t GetMaxChars() const { return _nMaxChars; }
    void SetCharset(uint32_t arg_nCharset) { _nCharset = arg_nCharset; }
    uint32_t GetCharset() const { return _nCharset; }

    uint32_t GetCaret() const { return _nCaret; }
    int32_t GetCaretX() const { return _nCaretX; }
    uint32_t GetAnchor() const { return _nAnchor; }
    bool HasSelection() const { return _nAnchor != _nCaret; }
    int32_t GetScroll() const { return _rcScroll.left; }
    const OZRect& GetTextArea() const { return _rcText; }
    uint32_t GetCaretPhase() const { return _bCaretPhase; }
    uint32_t GetSelectionColor() const { return _nSelColor; }
    OZTimer& GetBlinkTimer() { return _timerBlink; }
    OZStateStyle<2>& GetBackgroundLook() { return _lookBack; }
    OZAnimStyle& GetFocusLook() { return _lookFocus; }
    OZAnimStyle& GetTextLook() { return _lookText; }

    // ---- hooks of the control ----
    void Validate() override;
    void OnMouseEnter(const OZModifiers& arg_rModifiers) override;
    void OnMouseLeave(const OZModifiers& arg_rModifiers) override;
    void OnMouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void Paint(uint32_t arg_nTime) override;
    void OnFocus(uint32_t arg_bOn) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    // Text listeners hear every new text (const OZStrW&); paste listeners see a pasted text before it
    // is inserted and may change it (OZStrW&).
    OZEventList _evText;
    OZEventList _evPaste;

private:
    // The pixel width of the text's first characters.
    int32_t _Width(uint32_t arg_nCount);
    // The caret index for a point x measured from the start of the text.
    uint32_t _CharAt(int32_t arg_nX);
    uint32_t _CharAtPoint(const OZPoint& arg_rPoint);
    void _Delete();
    void _Insert(const OZStrW& arg_sText);
    void _Copy();
    void _Paste();
    // The text area: the bounds less the margins.
    void _LayoutTextArea();
    // A background state at once, or faded by the background animator.
    bool _SelectBack(uint32_t arg_nState);

    OZParaStyle _text;
    OZStateStyle<2> _lookBack{1.0f};
    OZAnimStyle _lookFocus{0.0f};
    OZAnimStyle _lookText{1.0f};
    OZAnimStyle _lookCaret{1.0f};
    OZRect _rcText;
    OZRect _rcScroll;
    uint32_t _nMaxChars = 0xFFFFFFFFu;
    uint32_t _nCaret = 0;
    int32_t _nCaretX = 0;
    uint32_t _nAnchor = 0;
    int32_t _nAnchorX = 0;
    uint32_t _nEnd = 0;
    int32_t _nEndX = 0;
    OZRect _rcMargins;
    uint32_t _nSelColor = 0x80FFFFFFu;
    OZAnimator _animBack{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator _animFocus{0, nullptr, 1.0f, OZAnimator::kSine};
    float _fDisabled = 0.5f;
    OZTimer _timerBlink;
    uint32_t _bCaretPhase = 1;
    uint32_t _nCharset = 0;
    uint32_t _bPress = 0;
};
