/*
 * Runs a slider whose handle mirrors a clamped value. Dragging, wheel, keys, double clicks and the
 * skin all end in SetValue, which stores the value atomically, moves the handle and tells the
 * listeners. A call from another thread only stores the value and raises pending flags: the next
 * paint moves the handle, and a posted call on the UI thread notifies. The handle is a child
 * button that takes the capture and reports its input through delegates, connected in the
 * constructor and disconnected in the destructor.
 */
#include "gui/controls/OZTrackBar.h"

#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZClipboard.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZPointer.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZLamp.h"

#include <cmath>

// One state serves all track bars, as there is one pointer and so one drag at a time. It starts
// zeroed, with bHidden off, so _EndDrag does nothing until a drag has begun.
OZTrackBar::DRAGSTATE OZTrackBar::_sDrag = {};

namespace {

using DRAG = OZMethodValue2<OZTrackBar, const OZSize&, uint32_t>;
using DOUBLECLICK = OZMethodValue2<OZTrackBar, const OZPoint&, const OZModifiers&>;
using WHEEL = OZMethodValue1<OZTrackBar, int32_t>;
using KEY = OZMethodValue2<OZTrackBar, const OZKey&, const OZModifiers&>;

}   // namespace

// ------------------------------------------------------------------ handle

OZTrackBar::OZHandle::OZHandle(OZControl* arg_pParent) : OZButton(arg_pParent)
{
}

// While the handle holds the capture, the leave is swallowed: a drag often takes the pointer off
// the handle, which must not count as left before the drag is over.
void OZTrackBar::OZHandle::OnMouseLeave(const OZModifiers& arg_rModifiers)
{
    if (_pCaptured != this)
        OZButton::OnMouseLeave(arg_rModifiers);
}

void OZTrackBar::OZHandle::OnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    OZButton::OnMouseUp(arg_rPoint, arg_rModifiers);
    _EndDrag();
}

// Covers a press that ends without a mouse-up; otherwise the pointer would stay hidden.
void OZTrackBar::OZHandle::OnPressGivenUp()
{
    OZButton::OnPressGivenUp();
    _EndDrag();
}

void OZTrackBar::OZHandle::_EndDrag()
{
    // However the drag ends, its value goes and the pointer shows again beside the handle.
    if (!_sDrag.bHidden)
        return;
    // Cleared first, so a second call returns at once. ShowCursor counts its calls, and the one
    // FALSE from the start of the drag must be matched by exactly one TRUE.
    _sDrag.bHidden = 0;
    HideHint();
    // The pointer returns to where the drag began plus the way the handle went: saved at (500,
    // 300) with a correction of (40, 0), it reappears at (540, 300).
    OZPointer::SetPos(_sDrag.ptSaved.x + _sDrag.ptCorrection.x, _sDrag.ptSaved.y + _sDrag.ptCorrection.y);
    ::ShowCursor(TRUE);
}

// ------------------------------------------------------------------ track bar

OZTrackBar::OZTrackBar(uint32_t arg_bHorizontal, OZControl* arg_pParent)
    : OZImage(arg_pParent), _bHorizontal(arg_bHorizontal)
{
    _pHandle = new OZHandle(this);
    _pHandle->Release();   // the child list holds it
    // Needs the handle to exist already, since SetEnabled passes the state on to it.
    SetEnabled(1);
    // The handle receives the input made on it, so double clicks, wheel turns and keys are passed
    // on to the bar as well as the drag.
    DRAG::Connect(_pHandle->_evDragMove, this, &OZTrackBar::_OnHandleDrag);
    DOUBLECLICK::Connect(_pHandle->_evMouseDouble, this, &OZTrackBar::OnMouseDouble);
    WHEEL::Connect(_pHandle->_evMouseWheel, this, &OZTrackBar::_OnHandleWheel);
    KEY::Connect(_pHandle->_evKeyDown, this, &OZTrackBar::OnKeyDown);
}

OZTrackBar::~OZTrackBar()
{
    // The delegates name this track bar without holding it: a handle kept alive elsewhere must not
    // call into it any more.
    DRAG::Disconnect(_pHandle->_evDragMove, this, &OZTrackBar::_OnHandleDrag);
    // _pHandle can still be used here: the base class, with its child list, is destroyed only
    // after this body.
    DOUBLECLICK::Disconnect(_pHandle->_evMouseDouble, this, &OZTrackBar::OnMouseDouble);
    WHEEL::Disconnect(_pHandle->_evMouseWheel, this, &OZTrackBar::_OnHandleWheel);
    KEY::Disconnect(_pHandle->_evKeyDown, this, &OZTrackBar::OnKeyDown);
}

void OZTrackBar::SetValue(float arg_fValue, uint32_t arg_bSilent)
{
    float fValue = arg_fValue;
    // NaN is tested by name because it fails both comparisons and would otherwise be stored; it
    // becomes the minimum.
    if (std::isnan(fValue) || fValue < _fMinimum)
        fValue = _fMinimum;
    else if (fValue > _fMaximum)
        fValue = _fMaximum;
    // An unchanged value moves nothing and tells nobody, which also stops a listener that sets the
    // same value again from looping.
    if (fValue == _fValue.load(std::memory_order_relaxed))
        return;
    _fValue.store(fValue, std::memory_order_relaxed);
    if (!_IsOwnThread())
    {
        // The next paint places the handle; only listeners need the UI thread to be woken (a post
        // costs the audio thread far more than the store).
        _bPlacePending.store(1, std::memory_order_release);
        Invalidate();
        if (!arg_bSilent)
        {
            // Raised before the request, so the posted call cannot run without finding it. Several
            // changes before that call merge into one notification with the latest value.
            _bNotifyPending.store(1, std::memory_order_release);
            _postPending.Request(static_cast<IEditorFLOAT*>(this));
        }
        return;
    }
    // The handle moves before the listeners run, so they find it where the value says.
    PlaceHandle();
    if (!arg_bSilent)
        _Notify(fValue);
}

void OZTrackBar::_Notify(float arg_fValue)
{
    _evValue.Fire<float>(arg_fValue);
}

// The user value matters only when adding; removal goes by the listener alone.
void OZTrackBar::Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove)
{
    if (arg_bRemove)
        _evValue.Remove(arg_piListener);
    else
        _evValue.Add(arg_piListener, arg_nUserValue);
}

// Turns the value into a position, taking it as a fraction of the whole travel whatever _fMinimum
// and _fMaximum are. _ptMargins.x is the gap at the left or top, y the one at the right or bottom.
void OZTrackBar::PlaceHandle()
{
    const OZRect rcHandle = *_pHandle->GetBounds();
    const float fValue = GetValue();
    const int32_t nLead = _ptMargins.x, nTrail = _ptMargins.y;
    if (_bHorizontal)
    {
        // With a width of 200, margins of 10 and 10 and a handle of 20, the travel is 160, and a
        // value of 0.25 puts the handle at x = 50.
        const int32_t nTravel = _rcBounds.width - nTrail - rcHandle.width - nLead;
        _pHandle->MoveTo(static_cast<int32_t>(static_cast<float>(nTravel) * fValue + static_cast<float>(nLead)),
                         static_cast<int32_t>(static_cast<float>(_rcBounds.height - rcHandle.height) * 0.5f + 0.5f));
    }
    else
    {
        // Screen y grows downwards, so the value is turned over to have 1 at the top: with the
        // same numbers, 0.25 gives 0.75 x 160 + 10 = 130.
        const int32_t nTravel = _rcBounds.height - nTrail - rcHandle.height - nLead;
        _pHandle->MoveTo(
            static_cast<int32_t>(static_cast<float>(_rcBounds.width - rcHandle.width) * 0.5f + 0.5f),
            static_cast<int32_t>((1.0f - fValue) * static_cast<float>(nTravel) + static_cast<float>(nLead)));
    }
}

void OZTrackBar::_TakeOverPending()
{
    // The exchange reads and clears in one step, so a change arriving later raises the flag anew
    // and is not lost. Its acquire pairs with the release in SetValue, which makes the stored
    // value visible here.
    if (_bPlacePending.exchange(0, std::memory_order_acquire))
        PlaceHandle();
    // A retired control's listeners belong to an owner that may be gone.
    if (_bNotifyPending.exchange(0, std::memory_order_acquire) && !IsRetired())
        _Notify(GetValue());
}

void OZTrackBar::_OnPosted(IInterface* arg_piSelf)
{
    // The posted call hands back a plain interface, so the cast finds the track bar behind it.
    if (auto* pSelf = dynamic_cast<OZTrackBar*>(arg_piSelf))
        pSelf->_TakeOverPending();
}

// Takes only the placing flag. The notify flag stays up for the posted call, which then has no
// handle left to move but still tells the listeners.
void OZTrackBar::Paint(uint32_t arg_nTime)
{
    // Listeners never run inside a paint: they may change the tree being drawn.
    if (_bPlacePending.exchange(0, std::memory_order_acquire))
        PlaceHandle();
    OZImage::Paint(arg_nTime);
}

void OZTrackBar::OnSize(int32_t, int32_t)
{
    // The travel depends on the bounds, so the same value needs a new position after a resize.
    PlaceHandle();
}

// ------------------------------------------------------------------ input

void OZTrackBar::_OnHandleDrag(const OZSize& arg_rOffset, uint32_t arg_bStart)
{
    const OZRect rcHandle = *_pHandle->GetBounds();
    if (arg_bStart)
    {
        _sDrag.ptSaved = OZPointer::GetPos();
        ::ShowCursor(FALSE);
        _sDrag.ptCorrection = OZPoint(0, 0);
        _sDrag.bHidden = 1;
        // Later moves add their whole offset to this starting position, not to the current one, so
        // rounding does not build up during a drag.
        _sDrag.ptStart = OZPoint(rcHandle.left, rcHandle.top);
    }
    const int32_t nLead = _ptMargins.x, nTrail = _ptMargins.y;
    const int32_t nDelta = _bHorizontal ? arg_rOffset.width : arg_rOffset.height;
    // _fSense scales the way of the pointer: 30 pixels at 0.5 move the handle by 15. A negative
    // sense reverses the direction.
    const int32_t nOffset = static_cast<int32_t>(static_cast<float>(nDelta) * _fSense);
    const int32_t nTravel = _bHorizontal ? _rcBounds.width - nTrail - rcHandle.width - nLead
                                         : _rcBounds.height - nTrail - rcHandle.height - nLead;
    // Without room to travel the handle cannot say anything about the value.
    if (nTravel <= 0)
        return;
    int32_t nPos = (_bHorizontal ? _sDrag.ptStart.x : _sDrag.ptStart.y) + nOffset;
    nPos = nPos < nLead ? nLead : (nPos > nLead + nTravel ? nLead + nTravel : nPos);
    // Recorded only strictly between the ends. Once the handle stops at an end, the last
    // correction stays, so the pointer does not reappear far beyond the handle.
    if (nPos > nLead && nPos < nLead + nTravel)
        (_bHorizontal ? _sDrag.ptCorrection.x : _sDrag.ptCorrection.y) = nOffset;
    // The inverse of PlaceHandle: with a lead of 10 and a travel of 160, position 50 gives 0.25
    // horizontally and 0.75 vertically.
    const float fRatio = static_cast<float>(nPos - nLead) / static_cast<float>(nTravel);
    SetValue(_bHorizontal ? fRatio : 1.0f - fRatio, 0);
    _ShowValueHint();
}

void OZTrackBar::_OnHandleWheel(int32_t arg_nDelta)
{
    // Windows reports 120 per wheel notch, so one notch is one _fStep: with a step of 0.05, a
    // delta of -240 lowers the value by 0.1.
    SetValue(GetValue() + static_cast<float>(arg_nDelta) * _fStep / 120.0f, 0);
}

void OZTrackBar::OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    const float fValue = GetValue();
    // The arrow keys work only along the bar's own direction, while page and plus or minus keys
    // work for both. SetValue clamps every result, so a step past an end stops there.
    switch (arg_rKey.nCode)
    {
    case VK_PRIOR:
    case VK_ADD: SetValue(fValue + _fStep, 0); break;
    case VK_NEXT:
    case VK_SUBTRACT: SetValue(fValue - _fStep, 0); break;
    case VK_RIGHT:
        if (_bHorizontal)
            SetValue(fValue + _fStep, 0);
        break;
    case VK_LEFT:
        if (_bHorizontal)
            SetValue(fValue - _fStep, 0);
        break;
    case VK_UP:
        if (!_bHorizontal)
            SetValue(fValue + _fStep, 0);
        break;
    case VK_DOWN:
        if (!_bHorizontal)
            SetValue(fValue - _fStep, 0);
        break;
    // End and Home ask for 1 and 0; a narrower range pulls them to _fMaximum and _fMinimum.
    case VK_END: SetValue(1.0f, 0); break;
    case VK_HOME: SetValue(0.0f, 0); break;
    // The program's value clipboard, which knobs share: the user's text clipboard stays as it was.
    case 'C':
        if (arg_rModifiers.bCtrl)
            Clipboard::SetFloat(fValue);
        break;
    case 'V':
        if (arg_rModifiers.bCtrl)
        {
            // Null means there is no value to paste. A pasted value is clamped like any other.
            if (const float* pfValue = Clipboard::GetFloat())
                SetValue(*pfValue, 0);
        }
        break;
    default: break;
    }
}

void OZTrackBar::OnMouseDouble(const OZPoint&, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons != 1)
        return;
    // Listeners hear of this only if the value changes, but the hint appears even when the default
    // was already set.
    SetValue(_fDefault, 0);
    _ShowValueHint();
}

void OZTrackBar::_ShowValueHint()
{
    // The text can stay empty because ShowHint makes its own from the value whenever there is a
    // law.
    if (_HasLaw())
        ShowHint(OZStrW(), _bHintFlag, 1, nullptr);
}

void OZTrackBar::ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                          const OZPoint* arg_pPoint)
{
    OZControl* pParent = _ParentControl();
    if (!pParent)
        return;
    // Without a law, or without a form to place the hint in, the request goes to the parent
    // unchanged.
    if (!_HasLaw() || !GetForm(1))
    {
        pParent->ShowHint(arg_sText, arg_bFlag, arg_bImmediate, arg_pPoint);
        return;
    }
    // Below a horizontal bar's handle, above a vertical one's, in the coordinates of the outermost
    // form (as the knob's).
    const OZRect rcHandle = _pHandle->GetAbsoluteRect();
    // A horizontal handle from x = 100 to 120 with its bottom at 60 gives the point (110, 70); a
    // vertical one with its top at 40 gives (110, 30), before the conversion.
    const OZPoint ptHint =
        _InOutermostForm(_bHorizontal ? OZPoint(rcHandle.right - rcHandle.width / 2, rcHandle.bottom + 10)
                                      : OZPoint(rcHandle.left + rcHandle.width / 2, rcHandle.top - 10));
    // From here on the caller's text, flag and point are not used. A law that yields no text falls
    // back to the control's fixed hint.
    const OZStrW sText = _piHintLaw->ToText(this, GetValue());
    if (sText.empty())
        pParent->ShowHint(_sHint, _bHintFlag, arg_bImmediate, &ptHint);
    else
        pParent->ShowHint(sText, _bHorizontal ? 3 : 2, arg_bImmediate, &ptHint);
}

void OZTrackBar::SetEnabled(uint32_t arg_bEnabled)
{
    if (arg_bEnabled == _bEnabled)
        return;
    _bEnabled = arg_bEnabled;
    // A disabled bar must not go on holding the mouse, so the capture is dropped before the handle
    // is disabled too.
    if (!arg_bEnabled)
        Capture(0);
    Invalidate();
    _pHandle->SetEnabled(arg_bEnabled);
}

void OZTrackBar::Capture(uint32_t arg_bOn)
{
    // The capture belongs to the handle, since the drag events come from it.
    _pHandle->Capture(arg_bOn);
}

// ------------------------------------------------------------------ looks and skin

void OZTrackBar::SetHandleBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    _pHandle->SetBackground(arg_sName, arg_nState, arg_nMap);
}

void OZTrackBar::SetHandleColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    _pHandle->SetColors(arg_rColors, arg_nState);
}

void OZTrackBar::SetHandleShadow(const OZStrW& arg_sPicture, int32_t arg_nAltitude, OZLamp* arg_pLamp)
{
    _pHandle->SetShadow(arg_sPicture, arg_nAltitude, arg_pLamp);
}

void OZTrackBar::SetHandleAnim(const OZAnimator& arg_rAnimation)
{
    _pHandle->SetAnim(arg_rAnimation);
}

void OZTrackBar::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "track", arg_rElement.GetAttrStr("style"), arg_rElement);
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, "bkgnd", &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetImage(asNames[i], kStretch, i);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, "bkgnd", &style);
        colors.CopyTo(_look.material);
    }
    // The position in this list is the button state passed on, so the order of the keys matters.
    // The icon list below works the same way with three states.
    const char* const apszBacks[] = {"handleBkgndDef", "handleBkgndOvr", "handleBkgndPre", "handleBkgndFoc"};
    for (uint32_t s = 0; s < 4; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszBacks[s], &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetHandleBackground(asNames[i], s, i);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszBacks[s], &style);
        SetHandleColors(colors, s);
    }
    const char* const apszIcons[] = {"handleIcon", "handleIconOvr", "handleIconPre"};
    for (uint32_t s = 0; s < 3; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszIcons[s], &style);
        for (uint32_t i = 0; i < 6; ++i)
            _pHandle->SetIcon(asNames[i], i, s, 4);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszIcons[s], &style);
        _pHandle->GetIconLook().SetColors(colors, s);
    }
    // Margins and handle size both enter the travel, so they are read before PlaceHandle. The (0,
    // 0) given to Place is provisional: only the size counts there.
    _ptMargins = style.GetAttrPoint("handleConstraints", nullptr, OZPoint(0, 0));
    const OZSize szHandle = style.GetAttrSize("handleSize", nullptr, OZSize(0, 0));
    _pHandle->Place(0, 0, szHandle.width, szHandle.height);
    PlaceHandle();
    const int32_t nAltitude = OZSkin::ReadInt(arg_rElement, "handleAltitude", nullptr, 0);
    SetHandleShadow(arg_rElement.GetAttrStrW("handleShadow"), nAltitude,
                    OZLamp::_Find(arg_rElement.GetAttrStr("handleLamp")));
    SetHandleAnim(OZSkin::FindAnim(style.GetAttrStr("animFoc")));
    // Connected before the value is set below, so the handler also hears the starting value if it
    // differs from the present one. A name that is not found adds no listener.
    const std::string sEvent = arg_rElement.GetAttrStr("event");
    if (!sEvent.empty())
    {
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sEvent, arg_pContext))
            _evValue.Add(piHandler, 0);
    }
    _piHintLaw = OZHint::LawFind(arg_rElement.GetAttrStr("hintLaw", &style));
    // The present value is the fallback, so a skin without the attribute leaves it alone.
    SetValue(arg_rElement.GetAttrFloat("value", &style, GetValue()), 0);
    const float fDefault = arg_rElement.GetAttrFloat("valueDef", &style, GetValue());
    // Limited to 0 to 1, with NaN becoming 0; the bar's own range is applied when a double click
    // passes the default to SetValue.
    _fDefault = std::isnan(fDefault) || fDefault < 0.0f ? 0.0f : (fDefault > 1.0f ? 1.0f : fDefault);
    _fSense =
        OZSkin::ReadFloatWithin(arg_rElement, "sense", &style, _fSense, -kMaxSense, kMaxSense, L"OZTrackBar::ReadSkin");
    if (arg_rElement.GetAttrBool("altCursor", &style))
        _pHandle->SetCursorShape(OZWinUI::SystemCursor(32644));
    ReadAttributes(style, arg_rElement, arg_pContext);
}
