/*
 * Turns mouse and key input into caret moves and text changes, and draws the result from prepared
 * surfaces. The handlers work out an index or a new string and hand it to SetCaret or SetText,
 * which update the state, mark it dirty and ask for a redraw. Validate then rebuilds the surfaces
 * the dirty bits name, and Paint lays them over one another. The selection is the span between
 * _nAnchor and _nCaret, in either order, and _rcScroll.left is the sideways offset shared by
 * drawing and hit testing. An edit sets the text first and the caret second, because SetCaret
 * clamps to and measures the stored text.
 */
#include "gui/controls/OZEdit.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSystemClipboard.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZDC.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace {

// Null means that neither slot holds a picture; Validate takes that as the sign to create a
// surface.
WINGL::ISurface* PictureOf(const WINGL::MATERIAL& arg_rMaterial)
{
    WINGL::ISurface* piTexture = arg_rMaterial.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : arg_rMaterial.textures[OZAnimStyle::kAmbient].PObject();
}

// The set bits add up: with kLetters | kDigits (3) both 'a' and '7' pass, but '-' and a space do
// not. OnKeyDown applies this to typed characters, while pasted text goes straight to _Insert.
bool Typable(wchar_t arg_c, uint32_t arg_nCharset)
{
    if (arg_nCharset == 0)
        return true;
    if ((arg_nCharset & OZEdit::kLetters) && std::iswalpha(arg_c))
        return true;
    return (arg_nCharset & OZEdit::kDigits) && std::iswdigit(arg_c);
}

}   // namespace

OZEdit::OZEdit(OZControl* arg_pParent)
    : OZControl(arg_pParent), _timerBlink(500, OZAutoInterface<OZTimer::IOnTimer>(this, 0), 0)
{
    _bCapture = 1;
    _hCursor = OZWinUI::SystemCursor(32513);
}

// The timer and the animators report to OnTimer and OnAnimation of this object, so they are
// stopped while its members still exist.
OZEdit::~OZEdit()
{
    _timerBlink.Stop();
    _animBack.Stop();
    _animFocus.Stop();
}

// ------------------------------------------------------------------ text and caret

int32_t OZEdit::_Width(uint32_t arg_nCount)
{
    // Caret position, hit testing and selection edges all come from such prefix widths. An empty
    // prefix needs no device context.
    if (arg_nCount == 0)
        return 0;
    OZDC dc;
    OZRect rc;
    // One line: the style's word breaks would measure the longest word instead.
    const uint32_t nFormat = (_text._nFormat & ~static_cast<uint32_t>(DT_WORDBREAK)) | DT_SINGLELINE;
    OZFont::MeasureText(rc, _text._sText.substr(0, arg_nCount), _text._oFont.GetHandle(), 0, nFormat, dc);
    return rc.width;
}

void OZEdit::SetText(const OZStrW& arg_sText)
{
    // The cut and the case change come before the comparison, so a text that ends up equal to the
    // stored one fires no event. With a limit of 5, "abcdefg" is stored as "abcde".
    OZStrW sText = arg_sText.substr(0, std::min<size_t>(arg_sText.size(), _nMaxChars));
    OZText::ApplyCase(sText, _text._nFlags);
    if (sText == _text._sText)
        return;
    _text._sText = sText;
    // The width of _rcScroll is the pixel width of the whole text. Caret and anchor are not
    // touched here; the editing methods follow up with SetCaret.
    _rcScroll = OZRect(_rcScroll.left, _rcScroll.top, _Width(static_cast<uint32_t>(sText.size())), _rcScroll.height);
    _nDirty |= kDirtyText;
    Invalidate();
    // Fired last, so a listener that asks the field finds the new text in place.
    _evText.Fire<const OZStrW&>(_text._sText);
}

void OZEdit::SetFont(const OZParaStyle& arg_rStyle)
{
    // The assignment below replaces the whole paragraph style, including its text, so the current
    // text is carried across.
    const OZStrW sText = _text._sText;
    _text = arg_rStyle;
    _text._sText = sText;
    _rcMargins = arg_rStyle._rcMargins;
    // _rcText already leaves the margins out. Kept in the paragraph too, they would inset the text
    // a second time.
    _text._rcMargins = OZRect(0, 0, 0, 0);
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZEdit::SetCaret(uint32_t arg_nIndex, uint32_t arg_bExtend)
{
    // Callers may pass an index past the end, as the right arrow key does.
    const uint32_t nIndex = std::min<uint32_t>(arg_nIndex, static_cast<uint32_t>(_text._sText.size()));
    // Nothing to do when the caret stays and the selection is already as asked. The same index
    // without extending still goes on if there is a selection, because the anchor must then move
    // to the caret.
    if (nIndex == _nCaret && HasSelection() == (arg_bExtend != 0))
        return;
    _nCaret = nIndex;
    // The field may not have been drawn yet (focused as its form opens): the text area follows the
    // bounds and margins as they are now.
    _LayoutTextArea();
    const int32_t nPixel = _Width(nIndex);
    // Scroll so the caret stays inside the text area.
    const int32_t nCaret = _rcScroll.left + nPixel;
    const int32_t nArea = _rcText.right - _rcText.left;
    int32_t nScroll = _rcScroll.left;
    // Past the right edge the caret is pinned to it and the text slides left. With an area 100
    // wide, no scroll and the caret at pixel 130, _nCaretX becomes 100 and the scroll 100 - 130 =
    // -30. Moving back to pixel 20 gives -30 + 20 = -10, so the next branch pins the caret at 0
    // and scrolls to -20.
    if (nCaret > nArea)
    {
        _nCaretX = nArea;
        nScroll = _rcText.width - nPixel;
    }
    else if (nCaret < 0)
    {
        _nCaretX = 0;
        nScroll = -nPixel;
    }
    else
        _nCaretX = nCaret;
    _rcScroll = OZRect(nScroll, _rcScroll.top, _rcScroll.width, _rcScroll.height);
    _nEnd = nIndex, _nEndX = nPixel;
    // When extending, the anchor keeps its index and pixel, and the selection spans from there to
    // the new caret.
    if (!arg_bExtend)
        _nAnchor = nIndex, _nAnchorX = nPixel;
    _nDirty |= kDirtyText;
    // A moved caret shows at once and blinks from now.
    _timerBlink.Stop();
    _timerBlink.Start(0);
    _bCaretPhase = 1;
    Invalidate();
}

// Walks the characters from the left and measures a longer prefix each time. With characters 10
// pixels wide, x = 14 gives 1, because the middle of the second one is at 15; x = 15 gives 2. A
// point beyond the middle of the last character gives the text length.
uint32_t OZEdit::_CharAt(int32_t arg_nX)
{
    const uint32_t nLength = static_cast<uint32_t>(_text._sText.size());
    if (arg_nX < 1 || nLength == 0)
        return 0;
    int32_t nLeft = 0;   // w(i)
    for (uint32_t i = 0; i < nLength; ++i)
    {
        const int32_t nRight = _Width(i + 1);
        // The left half of a character puts the caret before it.
        if (nLeft + (nRight - nLeft) / 2 > arg_nX)
            return i;
        nLeft = nRight;
    }
    return nLength;
}

uint32_t OZEdit::_CharAtPoint(const OZPoint& arg_rPoint)
{
    // Takes the text area's offset and the scroll back out. With a scroll of -30 and a text area
    // starting at 4, x = 50 becomes 50 + 30 - 4 = 76.
    return _CharAt(arg_rPoint.x - _rcScroll.left - _rcText.left);
}

// Removes the selection, or without one the character before the caret; at index 0 there is none
// and nothing happens.
void OZEdit::_Delete()
{
    OZStrW sText = _text._sText;
    if (!HasSelection())
    {
        if (_nCaret == 0)
            return;
        const uint32_t nCaret = _nCaret - 1;
        sText.erase(nCaret, 1);
        SetText(sText);
        SetCaret(nCaret, 0);
        return;
    }
    // A selection dragged leftwards has its anchor after the caret, so the ends are sorted first.
    const uint32_t nFrom = std::min(_nAnchor, _nCaret);
    const uint32_t nTo = std::max(_nAnchor, _nCaret);
    sText.erase(nFrom, nTo - nFrom);
    SetText(sText);
    SetCaret(nFrom, 0);
}

// Replaces the selection if there is one. Characters beyond the maximum fall off the end in
// SetText: with a limit of 5 and the caret at 2, "X" turns "abcde" into "abXcd" and the caret
// moves to 3.
void OZEdit::_Insert(const OZStrW& arg_sText)
{
    if (arg_sText.empty())
        return;
    if (HasSelection())
        _Delete();
    // Copied only now, because _Delete has changed both the text and the caret.
    OZStrW sText = _text._sText;
    sText.insert(std::min<size_t>(_nCaret, sText.size()), arg_sText);
    SetText(sText);
    SetCaret(static_cast<uint32_t>(std::min<size_t>(_nCaret + arg_sText.size(), _text._sText.size())), 0);
}

void OZEdit::_Copy()
{
    // Without a selection the clipboard keeps what it holds.
    if (_text._sText.empty() || !HasSelection())
        return;
    const uint32_t nFrom = std::min(_nAnchor, _nCaret);
    OZSystemClipboard::SetText(_text._sText.substr(nFrom, std::max(_nAnchor, _nCaret) - nFrom));
}

void OZEdit::_Paste()
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return;
    // Read no further than the block reaches: another program wrote it.
    OZStrW sText = OZSystemClipboard::GetText();
    // Listeners get the string by reference before it is used. If one empties it, _Insert returns
    // at once and the selection stays.
    _evPaste.Fire<OZStrW&>(sText);
    _Insert(sText);
}

// ------------------------------------------------------------------ input

bool OZEdit::_SelectBack(uint32_t arg_nState)
{
    // A fade of zero duration asks the look to switch at once instead of waiting for animation
    // steps.
    if (!_lookBack.Select(arg_nState, _animBack.GetDuration() == 0 ? 1 : 0))
        return false;
    // A running fade redraws through OnAnimation, so a redraw is requested here only when Start
    // returns false.
    if (!_animBack.Start(0, 0))
        Invalidate();
    return true;
}

void OZEdit::OnMouseEnter(const OZModifiers&)
{
    _SelectBack(1);
}

void OZEdit::OnMouseLeave(const OZModifiers&)
{
    if (_SelectBack(0))
        return;
    // Reached when selecting state 0 returned false; the choice between fading and switching at
    // once is the same as in _SelectBack.
    if (_lookBack.Unselect(_animBack.GetDuration() == 0 ? 1 : 0) && !_animBack.Start(0, 0))
        Invalidate();
}

void OZEdit::OnMouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // Dragging extends from the anchor that the press set. The button state must be exactly 1, so
    // a combination with other buttons does not select.
    if (arg_rModifiers.nButtons == 1)
        SetCaret(_CharAtPoint(arg_rPoint), 1);
}

void OZEdit::OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    SetCaret(_CharAtPoint(arg_rPoint), arg_rModifiers.bShift);
}

void OZEdit::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // The focus a click brings places the caret instead of selecting everything.
    _bPress = 1;
    // OnFocus reads _bPress, so the flag matters only for a focus change that arrives during this
    // call.
    OZControl::MouseDown(arg_rPoint, arg_rModifiers);
    _bPress = 0;
}

// Editing keys and shortcuts are handled in the switch, then the key's character, if it has one,
// is inserted below. A plain 'A' or 'C' therefore passes through its case untouched and is typed.
void OZEdit::OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    const uint32_t nLength = static_cast<uint32_t>(_text._sText.size());
    const uint32_t bShift = arg_rModifiers.bShift;
    switch (arg_rKey.nCode)
    {
    case VK_BACK: _Delete(); break;
    case VK_END: SetCaret(nLength, bShift); break;
    case VK_HOME: SetCaret(0, bShift); break;
    // The index is unsigned: 0 - 1 would wrap to the largest value and SetCaret would clamp it to
    // the end of the text.
    case VK_LEFT: SetCaret(_nCaret == 0 ? 0 : _nCaret - 1, bShift); break;
    case VK_RIGHT: SetCaret(_nCaret + 1, bShift); break;
    // Without a selection the character after the caret goes and the caret stays. The erase works
    // on a copy, because SetText compares with the stored text and would see no change if that had
    // been edited in place.
    case VK_DELETE:
        if (HasSelection())
            _Delete();
        else if (_nCaret < nLength)
            SetText(OZStrW(_text._sText).erase(_nCaret, 1));
        break;
    case 'A':
        if (arg_rModifiers.bCtrl)
        {
            // The first call drops the anchor at 0, the second extends from it to the end.
            SetCaret(0, 0);
            SetCaret(nLength, 1);
        }
        break;
    case 'C':
        if (arg_rModifiers.bCtrl)
            _Copy();
        break;
    case 'V':
        if (arg_rModifiers.bCtrl)
            _Paste();
        break;
    case 'X':
        if (arg_rModifiers.bCtrl)
        {
            _Copy();
            _Delete();
        }
        break;
    default: break;
    }
    // A key held with Ctrl or Alt does not type its character.
    if (arg_rModifiers.bCtrl || arg_rModifiers.bAlt)
        return;
    const wchar_t c = arg_rKey.cChar;
    // Backspace has already deleted in the switch, and its character 8 must not go in as text; 27
    // is Escape and 9 is Tab.
    if (c == 0 || c == 27 || c == 8 || c == 9 || !Typable(c, _nCharset))
        return;
    _Insert(OZStrW(1, c));
}

void OZEdit::OnFocus(uint32_t arg_bOn)
{
    if (_lookFocus.Switch(arg_bOn, _animFocus.GetDuration() == 0 ? 1 : 0) && !_animFocus.Start(0, 0))
        Invalidate();
    _timerBlink.Stop();
    if (arg_bOn)
    {
        _timerBlink.Start(0);
        _bCaretPhase = 1;
        // Focus that comes without a press selects the whole text, so typing replaces it.
        if (!_bPress)
        {
            SetCaret(0, 0);
            SetCaret(static_cast<uint32_t>(_text._sText.size()), 1);
        }
        // Needed for the caret and the focus look, since SetCaret may be skipped or return early.
        Invalidate();
        return;
    }
    // Moves the anchor to the caret, which drops the selection.
    SetCaret(_nCaret, 0);
    // Dropping the selection restarted the blink; an unfocused field shows no caret to blink.
    _timerBlink.Stop();
}

void OZEdit::OnTimer(uint32_t, uint64_t)
{
    // No dirty bit is set: the phase only decides whether Paint draws the finished caret surface.
    _bCaretPhase ^= 1;
    Invalidate();
}

void OZEdit::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    OZControl::OnAnimation(arg_fValue, arg_nUserValue);
    // The user value is the address of the animator that reports, which tells the two fades apart.
    if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animBack))
        _lookBack.Step(arg_fValue);
    else if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animFocus))
        _lookFocus.Step(arg_fValue);
    else
        return;
    Invalidate();
}

// ------------------------------------------------------------------ layout and drawing

void OZEdit::_LayoutTextArea()
{
    // In _rcMargins the width and height fields hold the right and bottom margins. Bounds of 200 x
    // 24 with margins 4, 2, 6, 2 give an area at 4, 2 that is 190 x 20.
    _rcText = OZRect(_rcMargins.left, _rcMargins.top, _rcBounds.width - _rcMargins.width - _rcMargins.left,
                     _rcBounds.height - _rcMargins.height - _rcMargins.top);
}

void OZEdit::Validate()
{
    const uint32_t nDirty = _nDirty;
    const IRenderer* piRenderer = _piRenderer.PObject();
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        _lookBack.Load(piRenderer);
        OZMaterial::Load(_lookFocus, piRenderer);
    }
    // Must come before the drawing below, which takes its sizes from _rcText.
    if (nDirty & (kDirtyAll | kDirtySize))
        _LayoutTextArea();
    if ((nDirty & (kDirtyAll | kDirtySize | kDirtyText)) && _piRenderer)
    {
        WINGL::MATERIAL& rMaterial = _lookText.material;
        if (!PictureOf(rMaterial))
        {
            OZAutoInterface<WINGL::ISurface> piSurface;
            _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(std::max(_rcBounds.width, 0)),
                                       static_cast<uint32_t>(std::max(_rcBounds.height, 0)));
            rMaterial.textures[OZAnimStyle::kDiffuse] = piSurface;
        }
        if (WINGL::ISurface* piSurface = PictureOf(rMaterial))
        {
            // The surface is created once and afterwards follows the text area by resizing.
            piSurface->Resize(_rcText.width, _rcText.height, 1);
            piSurface->Clear();
            const int32_t nHeight = static_cast<int32_t>(piSurface->GetHeight());
            // Drawn before the text so that it lies beneath. With a scroll of -30 and ends at 40
            // and 90, the bar starts at 10 and is 50 wide, whichever end is the anchor.
            if (HasSelection())
                piSurface->FillRect(_rcScroll.left + std::min(_nAnchorX, _nEndX), 0, std::abs(_nEndX - _nAnchorX),
                                    nHeight, &_nSelColor);
            // The paragraph is as wide as the whole text and starts at the scroll offset, so the
            // surface shows just the part that fits.
            _text._rcText = OZRect(_rcScroll.left, 0, _rcScroll.width, nHeight);
            piSurface->DrawText(_text);
        }
    }
    // A text change leaves this surface alone, because moving or blinking the caret only changes
    // where and whether Paint draws it.
    if ((nDirty & (kDirtyAll | kDirtySize)) && _piRenderer)
    {
        WINGL::MATERIAL& rMaterial = _lookCaret.material;
        if (!PictureOf(rMaterial))
        {
            OZAutoInterface<WINGL::ISurface> piSurface;
            _piRenderer->CreateSurface(piSurface, 2, static_cast<uint32_t>(std::max(_rcBounds.height, 0)));
            rMaterial.textures[OZAnimStyle::kDiffuse] = piSurface;
        }
        if (WINGL::ISurface* piSurface = PictureOf(rMaterial))
        {
            piSurface->Resize(2, _rcBounds.height, 1);
            const float afLine[4] = {0.0f, static_cast<float>(_rcText.top), 0.0f, static_cast<float>(_rcText.bottom)};
            const uint32_t nWhite = 0xFFFFFFFFu;
            piSurface->DrawLines(afLine, 2, &nWhite, WINGL::kLines);
        }
    }
    _nDirty = 0;
}

void OZEdit::Paint(uint32_t)
{
    // A disabled field is dimmed on top of its inherited opacity: 0.8 with the default factor 0.5
    // gives 0.4.
    const float fOpacity = GetTotalAlpha() * (_bEnabled ? 1.0f : _fDisabled);
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    _lookBack.Draw(quad, fOpacity);
    _lookFocus.Draw(quad, fOpacity);
    if (WINGL::ISurface* piText = PictureOf(_lookText.material))
        _lookText.Draw(OZQuad(rc.left + _rcText.left, rc.top + _rcText.top, static_cast<int32_t>(piText->GetWidth()),
                              static_cast<int32_t>(piText->GetHeight())),
                       fOpacity);
    if (_bCaretPhase && _bFocused)
    {
        // The surface is as high as the control and its line already starts at the text area's
        // top, so only x gets the text area's offset.
        if (WINGL::ISurface* piCaret = PictureOf(_lookCaret.material))
            _lookCaret.Draw(OZQuad(rc.left + _rcText.left + _nCaretX, rc.top, static_cast<int32_t>(piCaret->GetWidth()),
                                   static_cast<int32_t>(piCaret->GetHeight())),
                            fOpacity);
    }
}

// ------------------------------------------------------------------ skin

void OZEdit::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "edit", arg_rElement.GetAttrStr("style"), arg_rElement);
    bool bChanged = false;
    const char* const apszBacks[] = {"backDef", "backOvr"};
    for (uint32_t s = 0; s < 2; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszBacks[s], &style);
        // The call stands before the || so that it runs for every map; the other way round, the
        // first change would skip the remaining names.
        for (uint32_t i = 0; i < 6; ++i)
            bChanged = _lookBack.SetMapName(asNames[i], i, s) || bChanged;
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszBacks[s], &style);
        _lookBack.SetColors(colors, s);
    }
    bChanged = _lookFocus.ReadMaps(arg_rElement, "backFoc", &style) || bChanged;
    if (bChanged)
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rElement, &style);
    // Font, case flags and length limit must be in place before SetText below, which uses them to
    // cut, convert and measure.
    SetFont(para);
    const OZAnimator& rAnim = OZSkin::FindAnim(style.GetAttrStr("anim"));
    _TakeAnimator(_animBack, rAnim, nullptr);
    _TakeAnimator(_animFocus, rAnim, nullptr);
    // The default is the current limit. The unlimited 0xFFFFFFFF passes through the signed integer
    // as -1 and comes back unchanged.
    _nMaxChars = static_cast<uint32_t>(arg_rElement.GetAttrInt("maxChars", nullptr, static_cast<int32_t>(_nMaxChars)));
    SetText(OZLoc::Text(arg_rElement.GetAttrStrW("text")));
    // Added after the text is set, so this handler does not hear the skin's initial text.
    const std::string sEvent = arg_rElement.GetAttrStr("event");
    if (!sEvent.empty())
    {
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sEvent, arg_pContext))
            _evText.Add(piHandler, 0);
    }
    ReadAttributes(style, arg_rElement, arg_pContext);
    _nSelColor = style.GetAttrHex("selColor", nullptr, _nSelColor);
    _timerBlink.SetInterval(
        static_cast<uint32_t>(style.GetAttrInt("blinkTime", nullptr, static_cast<int32_t>(_timerBlink.GetInterval()))));
    const std::string sCharset = arg_rElement.GetAttrStr("charset");
    // "alphanum" contains both words and gives 1 | 2 = 3. A value with neither gives 0, which
    // allows any character, and a missing attribute keeps the current set.
    if (!sCharset.empty())
        _nCharset = (sCharset.find("alpha") != std::string::npos ? kLetters : 0u) |
                    (sCharset.find("num") != std::string::npos ? kDigits : 0u);
}
