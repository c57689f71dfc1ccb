/*
 * Turns drags, keys, wheel turns, double-clicks and skin attributes into one clamped value, and
 * draws that value as a frame of the knob and mark strips. These inputs all end in SetValue, which
 * stores the value first, then asks for a redraw and tells the listeners, directly or through a
 * post when called off the control's own thread. A drag keeps its start in the shared g_drag until
 * OnPressGivenUp ends it. ReadSkin only records picture names and sets a dirty flag; Validate
 * later loads the pictures and lays out the focus picture that Paint draws.
 */
#include "gui/controls/OZWheel.h"

#include "core/objects/OZWinUIContext.h"
#include "core/system/OZClipboard.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZForm.h"
#include "gui/OZPointer.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <cmath>
#include <initializer_list>

namespace {

// One drag at a time exists on the UI thread: where the cursor was hidden, and the value the drag
// started from.
struct DRAG
{
    POINT ptCursor = {};
    // Set while a ShowCursor(FALSE) is still to be undone. Windows counts these calls, so each
    // hide needs exactly one show.
    uint32_t bHidden = 0;
    float fStart = 0.0f;
} g_drag;

float Clamp01(float arg_f)
{
    // NaN needs its own test: it compares false with everything, so it would pass both range
    // checks and reach the frame calculation.
    if (std::isnan(arg_f) || arg_f < 0.0f)
        return 0.0f;
    return arg_f > 1.0f ? 1.0f : arg_f;
}

// The diffuse picture, else the ambient one, else null. Callers take null to mean that there is
// nothing to draw or measure.
WINGL::ISurface* PictureOf(const WINGL::MATERIAL& arg_rMaterial)
{
    WINGL::ISurface* piTexture = arg_rMaterial.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : arg_rMaterial.textures[OZAnimStyle::kAmbient].PObject();
}

// The strip's frame for a value: trunc((count - 1) x value), so the last frame shows only at 1.
uint32_t FrameOf(WINGL::ISurface* arg_piStrip, float arg_fValue)
{
    const uint32_t nCount = arg_piStrip->GetFrameCount();
    // With 64 frames a value of 0.5 gives 63 x 0.5 = 31.5, so frame 31. The test also covers a
    // count of 0, where count - 1 would wrap around. The value must already lie within 0 to 1.
    return nCount > 1 ? static_cast<uint32_t>(static_cast<float>(nCount - 1) * arg_fValue) : 0;
}

}   // namespace

OZWheel::OZWheel(OZControl* arg_pParent) : OZMIP(arg_pParent)
{
    _hCursor = OZWinUI::SystemCursor(32649);
    _bCapture = 1;
    SetPerspective(1);
    SetEnabled(1);
}

OZWheel::~OZWheel()
{
    // The listeners, the law and the animation go while the members still exist, so no animation
    // step can meet a focus look that is already destroyed.
    _evValue.Clear();
    _piHintLaw = nullptr;
    _animFocus.Stop();
}

// ------------------------------------------------------------------ value

void OZWheel::SetValue(float arg_fValue, int32_t arg_bSilent)
{
    const float fValue = Clamp01(arg_fValue);
    // Storing and fetching the old value is one atomic step, so of two threads setting the same
    // new value only one goes on to notify. It also ends the loop when a listener sets the same
    // value back.
    if (_fValue.exchange(fValue) == fValue)
        return;
    Invalidate();
    if (arg_bSilent)
        return;
    if (_IsOwnThread())
        _evValue.Fire<float>(fValue);
    else
        _postNotify.Request(static_cast<IEditorFLOAT*>(this));
}

void OZWheel::_Notify(IInterface* arg_piSelf)
{
    // The cast has to be dynamic because the interface is a virtual base, from which static_cast
    // cannot go down. The value is read only now: if 0.2 and then 0.7 were set before the post
    // ran, listeners hear 0.7.
    auto* pSelf = dynamic_cast<OZWheel*>(arg_piSelf);
    // A retired control's listeners belong to an owner that may be gone.
    if (!pSelf->IsRetired())
        pSelf->_evValue.Fire<float>(pSelf->_fValue.load());
}

void OZWheel::SetDefault(float arg_fValue)
{
    _fDefault = Clamp01(arg_fValue);
}

void OZWheel::Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove)
{
    if (arg_bRemove)
        _evValue.Remove(arg_piListener);
    else
        _evValue.Add(arg_piListener, arg_nUserValue);
}

// ------------------------------------------------------------------ input

void OZWheel::OnDrag(const OZSize& arg_rOffset, uint32_t arg_bFirst, const OZModifiers&)
{
    if (arg_bFirst)
    {
        g_drag.ptCursor = OZPointer::GetPos();
        ::ShowCursor(FALSE);
        g_drag.bHidden = 1;
        // Later moves are measured from this value, not from the previous move. From 0.5 with
        // sense 1, a height of -40 (40 pixels up) gives 0.5 + 40 x 0.005 = 0.7.
        g_drag.fStart = _fValue.load();
    }
    // Upwards raises the value; with sense 1, 200 pixels cover the range.
    SetValue(g_drag.fStart - static_cast<float>(arg_rOffset.height) * _fSense * 0.005f, 0);
    _ShowValueHint();
}

void OZWheel::OnMouseUp(const OZPoint&, const OZModifiers&)
{
    OnPressGivenUp();
}

void OZWheel::OnPressGivenUp()
{
    // The drag's end however it ends: its value goes, and the pointer shows again where the drag
    // took it from.
    if (!g_drag.bHidden)
        return;
    // Cleared first, so a second call for the same press does nothing. A click without a drag
    // never sets it and leaves the cursor alone.
    g_drag.bHidden = 0;
    HideHint();
    // The pointer is moved back while still hidden, so it does not flash up where the drag ended.
    OZPointer::SetPos(g_drag.ptCursor.x, g_drag.ptCursor.y);
    ::ShowCursor(TRUE);
}

void OZWheel::OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    const float fValue = _fValue.load();
    switch (arg_rKey.nCode)
    {
    case VK_PRIOR:
    case VK_UP:
    case VK_RIGHT:
    // No range check is needed here, as SetValue clamps: 0.95 + 0.1 ends at 1.
    case VK_ADD: SetValue(fValue + _fStep, 0); break;
    case VK_NEXT:
    case VK_LEFT:
    case VK_DOWN:
    case VK_SUBTRACT: SetValue(fValue - _fStep, 0); break;
    case VK_END: SetValue(1.0f, 0); break;
    case VK_HOME: SetValue(0.0f, 0); break;
    case 'C':
        if (arg_rModifiers.bCtrl)
            Clipboard::SetFloat(fValue);
        break;
    case 'V':
        if (arg_rModifiers.bCtrl)
        {
            // A null pointer means there is no float to paste, and the value stays. A pasted 3.0
            // is clamped to 1.
            if (const float* pfValue = Clipboard::GetFloat())
                SetValue(*pfValue, 0);
        }
        break;
    default: break;
    }
}

// Finer wheels send less than a notch at a time and move the knob in proportion: a delta of 30
// gives 30 x 0.1 / 120 = 0.025.
void OZWheel::MouseWheel(int32_t arg_nDelta, const OZModifiers&)
{
    // 120 units of delta are one notch, one notch one step.
    SetValue(_fValue.load() + static_cast<float>(static_cast<double>(arg_nDelta) * _fStep / 120.0), 0);
}

void OZWheel::MouseDouble(const OZPoint&, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons != 1)
        return;
    // Not silent, so listeners hear of the reset. If the knob is already at its default they are
    // not called, but the hint still appears.
    SetValue(_fDefault, 0);
    _ShowValueHint();
}

void OZWheel::_ShowValueHint()
{
    // The text and flag passed here count only if ShowHint finds no form; otherwise it asks the
    // law for the text.
    if (_piHintLaw)
        ShowHint(_sHint, 3, 1, nullptr);
}

void OZWheel::ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate, const OZPoint* arg_pPoint)
{
    OZControl* pParent = _ParentControl();
    if (!pParent)
        return;
    // An empty text stands for the control's own hint, which then brings its own flag too.
    const bool bOwn = arg_sText.empty();
    const OZStrW& sText = bOwn ? _sHint : arg_sText;
    const uint32_t bFlag = bOwn ? _bHintFlag : arg_bFlag;
    OZForm* pForm = GetForm(1) ? GetForm(0) : nullptr;
    if (!_piHintLaw || !pForm)
    {
        pParent->ShowHint(sText, bFlag, arg_bImmediate, arg_pPoint);
        return;
    }
    // Centred above the knob's top edge, in the coordinates of the outermost form. The absolute
    // rectangle already holds the place of the form's client area.
    const OZRect rc = GetAbsoluteRect();
    // A knob at left 100, top 50 and 40 wide gives the point (120, 40) before conversion. The
    // caller's point is not used on this path.
    const OZPoint pt = _InOutermostForm(OZPoint(rc.left + rc.width / 2, rc.top - 10));
    const OZStrW sLawText = _piHintLaw->ToText(this, _fValue.load());
    if (sLawText.empty())
        pParent->ShowHint(_sHint, _bHintFlag, arg_bImmediate, &pt);
    else
        pParent->ShowHint(sLawText, 2, arg_bImmediate, &pt);
}

// ------------------------------------------------------------------ focus and animation

void OZWheel::OnFocus(uint32_t arg_bOn)
{
    _lookFocus.Switch(arg_bOn, _animFocus.GetDuration() == 0 ? 1 : 0);
    // Without a focus picture, or when the animation does not start, this is the redraw that shows
    // the change; otherwise OnAnimation asks for one at each step.
    if (!PictureOf(_lookFocus.material) || !_animFocus.Start(0, 0))
        Invalidate();
}

void OZWheel::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    OZMIP::OnAnimation(arg_fValue, arg_nUserValue);
    // The user value is the animator's address, which tells the focus fade from animations meant
    // for the base class.
    if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animFocus))
    {
        _lookFocus.Step(arg_fValue);
        Invalidate();
    }
}

// ------------------------------------------------------------------ layout and drawing

void OZWheel::Validate()
{
    // The own pictures come before the base call, which clears the flags. Loading precedes the
    // layout because the layout reads the loaded picture's size.
    const uint32_t nDirty = _nDirty;
    const IRenderer* piRenderer = _piRenderer.PObject();
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        OZMaterial::Load(_lookMark, piRenderer);
        OZMaterial::Load(_lookFocus, piRenderer);
    }
    if (nDirty & (kDirtyAll | kDirtySize))
    {
        WINGL::ISurface* piFocus = PictureOf(_lookFocus.material);
        const int32_t nWidth = piFocus ? static_cast<int32_t>(piFocus->GetWidth()) : 0;
        const int32_t nHeight = piFocus ? static_cast<int32_t>(piFocus->GetHeight()) : 0;
        _rcFocus = OZRect(OZWinUI::CenterOffset(_rcBounds.width, nWidth),
                          OZWinUI::CenterOffset(_rcBounds.height, nHeight), nWidth, nHeight);
    }
    // The knob strip: reloaded and centred as the frame-strip picture does it; clears the flags.
    OZMIP::Validate();
}

void OZWheel::Paint(uint32_t)
{
    // A total alpha of 0.8 on a disabled knob gives 0.8 x 0.5 = 0.4.
    const float fOpacity = GetTotalAlpha() * (_bEnabled ? 1.0f : _fDisabled);
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quadKnob(rc.left + _rcPicture.left, rc.top + _rcPicture.top, _rcPicture.width, _rcPicture.height);
    // Read once, so knob and mark show the same value even if another thread sets a new one during
    // the paint.
    const float fValue = _fValue.load();
    for (OZAnimStyle* pLook : {&_look, &_lookMark})
    {
        if (WINGL::ISurface* piStrip = PictureOf(pLook->material))
        {
            piStrip->SetFrame(FrameOf(piStrip, fValue));
            pLook->Draw(quadKnob, fOpacity);
        }
    }
    if (PictureOf(_lookFocus.material))
        _lookFocus.Draw(OZQuad(rc.left + _rcFocus.left, rc.top + _rcFocus.top, _rcFocus.width, _rcFocus.height),
                        fOpacity);
}

// ------------------------------------------------------------------ skin

void OZWheel::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "wheel", arg_rElement.GetAttrStr("style"), arg_rElement);
    bool bChanged = _look.ReadMaps(arg_rElement, "image", &style);
    // ReadMaps stands left of the || so that it runs even when the knob's own maps have already
    // changed.
    bChanged = _lookMark.ReadMaps(arg_rElement, "imageMark", &style) || bChanged;
    OZStrW asFocus[6];
    OZSkin::ReadMaterial(arg_rElement, asFocus, "imageFoc", &style);
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (_lookFocus.asNames[i] != asFocus[i])
        {
            _lookFocus.asNames[i] = asFocus[i];
            bChanged = true;
        }
    }
    if (bChanged)
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    _TakeAnimator(_animFocus, OZSkin::FindAnim(style.GetAttrStr("animFoc")), nullptr);
    const std::string sEvent = arg_rElement.GetAttrStr("event");
    if (!sEvent.empty())
    {
        // Added before the value is read below, so the handler hears the skin's initial value if
        // it differs from the current one.
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sEvent, arg_pContext))
            Listen(piHandler, 0, 0);
    }
    const std::string sLaw = arg_rElement.GetAttrStr("hintLaw", &style);
    _piHintLaw = sLaw.empty() ? nullptr : OZHint::LawFind(sLaw);
    SetValue(arg_rElement.GetAttrFloat("value", &style, _fValue.load()), 0);
    // Must follow SetValue: without "valueDef" the value just set becomes the default, so a skin
    // with only value 0.7 resets to 0.7.
    SetDefault(arg_rElement.GetAttrFloat("valueDef", &style, _fValue.load()));
    // A negative sense reverses the drag, so that pulling down raises the value.
    _fSense =
        OZSkin::ReadFloatWithin(arg_rElement, "sense", &style, _fSense, -kMaxSense, kMaxSense, L"OZWheel::ReadSkin");
    ReadAttributes(style, arg_rElement, arg_pContext);
}
