/*
 * Turns pointer, key and focus input into changes of layered looks and into click events. The
 * input hooks select a state and start an animator, or ask for a redraw when none runs;
 * OnAnimation then steps the looks and Paint draws them from back to front. Setters for names and
 * text mark what changed in _nDirty, and Validate later turns the marks into loaded pictures, an
 * icon rectangle and a rendered caption. ReadSkin feeds the same setters from a skin element and
 * its style.
 */
#include "gui/controls/OZButton.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

// Diffuse wins over ambient, and the result is null when neither is set. LayoutIcon takes the
// icon's natural size from it, and Validate finds the caption's texture with it.
WINGL::ISurface* PictureOf(const WINGL::MATERIAL& arg_rMaterial)
{
    WINGL::ISurface* piTexture = arg_rMaterial.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : arg_rMaterial.textures[OZAnimStyle::kAmbient].PObject();
}

}   // namespace

OZButton::OZButton(OZControl* arg_pParent) : OZShadowCast(arg_pParent)
{
    _bCapture = 1;
    _hCursor = OZWinUI::SystemCursor(32649);
    _caption._nFlags = OZText::kShadowBlur;
}

// ------------------------------------------------------------------ states

template <uint32_t N> bool OZButton::_Switch(OZStateStyle<N>& arg_rLook, uint32_t arg_nState)
{
    // Off the UI thread (a switch set by MIDI) the look changes at once: animators start on the UI
    // thread alone.
    const bool bOwnThread = _IsOwnThread() != 0;
    // The second argument asks for the change at once: 1 off the UI thread or with a zero
    // duration, 0 when the animator is to carry the fade.
    if (!arg_rLook.Select(arg_nState, (!bOwnThread || _animState.GetDuration() == 0) ? 1 : 0))
        return false;
    // A running animation redraws through OnAnimation, so a redraw is asked for here only when
    // none starts. The thread test comes first to keep Start from being called off the UI thread.
    if (!bOwnThread || !_animState.Start(0, 0))
        Invalidate();
    return true;
}
// The template's body is in this source file, while the switch and the check box call it from
// theirs; this instantiation gives them a definition to link to.
template bool OZButton::_Switch<3>(OZStateStyle<3>& arg_rLook, uint32_t arg_nState);

template <uint32_t N> void OZButton::_SwitchOff(OZStateStyle<N>& arg_rLook)
{
    if (_Switch(arg_rLook, kDef))
        return;
    // Reached when _Switch changed nothing. Unlike _Switch this does not ask which thread it is on
    // before starting the animator, so call it on the UI thread.
    if (arg_rLook.Unselect(_animState.GetDuration() == 0 ? 1 : 0) && !_animState.Start(0, 0))
        Invalidate();
}

void OZButton::OnMouseEnter(const OZModifiers&)
{
    _Switch(_lookBack, kOvr);
    _Switch(_lookIcon, kOvr);
    // The caption is not stepped by the state animator: it switches at once.
    if (_lookCaption.Select(kOvr, 1))
        Invalidate();
}

void OZButton::OnMouseLeave(const OZModifiers&)
{
    _SwitchOff(_lookBack);
    _SwitchOff(_lookIcon);
    // The second call runs only if selecting the default state changed nothing, so a caption
    // without one can still drop its hover state.
    if (_lookCaption.Select(kDef, 1) || _lookCaption.Unselect(1))
        Invalidate();
}

void OZButton::OnMouseDown(const OZPoint&, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons != 1)
        return;
    _Switch(_lookBack, kPre);
    _Switch(_lookIcon, kPre);
}

void OZButton::OnMouseUp(const OZPoint&, const OZModifiers&)
{
    // With the pointer still over the button the background returns to hover, but only if a hover
    // picture exists; otherwise it returns to default.
    _Switch(_lookBack, (_pHovered == this && _lookBack.HasPicture(kOvr)) ? kOvr : kDef);
}

void OZButton::OnKeyDown(const OZKey& arg_rKey, const OZModifiers&)
{
    if (arg_rKey.nCode != VK_RETURN)
        return;
    _bReturnDown = 1;
    // Enter is played as a left press at the button's centre: a button of 120 by 30 gets the point
    // (60, 15).
    OZControl::MouseDown(OZPoint(_rcBounds.width / 2, _rcBounds.height / 2), kLeft);
}

void OZButton::OnKeyUp(const OZKey& arg_rKey, const OZModifiers&)
{
    if (arg_rKey.nCode != VK_RETURN || !_bReturnDown)
        return;
    _bReturnDown = 0;
    // The flag makes MouseUp work out bClick as false during the simulated release. Without it,
    // one Enter could click inside MouseUp and again below. Click comes last, when the release is
    // fully handled and both flags are down.
    _bKeyRelease = 1;
    MouseUp(OZPoint(_rcBounds.width / 2, _rcBounds.height / 2), kLeft);
    _bKeyRelease = 0;
    Click();
}

void OZButton::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // Asked before the release ends the press: only this button's own press, let go over it, clicks.
    const bool bClick = arg_rModifiers.nButtons == 1 && !_bKeyRelease && _pCaptured == this && _IsOver(arg_rPoint);
    OZControl::MouseUp(arg_rPoint, arg_rModifiers);
    if (bClick)
        Click();
}

void OZButton::OnPressGivenUp()
{
    _Switch(_lookBack, (_pHovered == this && _lookBack.HasPicture(kOvr)) ? kOvr : kDef);
    _Switch(_lookIcon, _pHovered == this ? kOvr : kDef);
}

// Derived controls replace this to give a press another meaning: OZCheckBox flips its value here,
// and OZButtonSwitch does nothing.
void OZButton::Click()
{
    _evClick.Fire();
}

void OZButton::OnFocus(uint32_t arg_bOn)
{
    // If the focus goes while Enter is held, the press is forgotten, so a release that arrives
    // later does not click.
    if (!arg_bOn)
        _bReturnDown = 0;
    // The focus picture has an animator of its own, so its fade runs apart from a hover or press
    // fade.
    if (_lookFocus.Switch(arg_bOn, _animFocus.GetDuration() == 0 ? 1 : 0) && !_animFocus.Start(0, 0))
        Invalidate();
}

void OZButton::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    OZControl::OnAnimation(arg_fValue, arg_nUserValue);
    // The user value is compared with the animators' addresses to tell whose step this is, so each
    // step moves only the looks that belong to that animator.
    if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animState))
    {
        _lookBack.Step(arg_fValue);
        _lookIcon.Step(arg_fValue);
        Invalidate();
    }
    else if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animFocus))
    {
        _lookFocus.Step(arg_fValue);
        Invalidate();
    }
}

// ------------------------------------------------------------------ settings

void OZButton::SetText(const OZStrW& arg_sText)
{
    if (arg_sText == _caption._sText)
        return;
    _caption._sText = arg_sText;
    _caption.ApplyCase();
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZButton::SetFont(const OZParaStyle& arg_rStyle)
{
    // Assigning the style overwrites the whole caption, text included, so the text is saved first
    // and put back. The case rule is applied again because the new style may bring another one.
    const OZStrW sText = _caption._sText;
    _caption = arg_rStyle;
    _caption._sText = sText;
    _caption.ApplyCase();
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZButton::SetBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    if (arg_nMap >= 6 || arg_nState > kFocus)
        return;
    bool bChanged = false;
    // The focus picture is a single style outside the three-state background, so its old name is
    // compared by hand. An unchanged name causes no reload.
    if (arg_nState == kFocus)
    {
        bChanged = _lookFocus.asNames[arg_nMap] != arg_sName;
        _lookFocus.asNames[arg_nMap] = arg_sName;
    }
    else
        bChanged = _lookBack.SetMapName(arg_sName, arg_nMap, arg_nState);
    if (bChanged)
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
}

void OZButton::SetColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    if (arg_nState == kFocus)
        arg_rColors.CopyTo(_lookFocus.material);
    else if (arg_nState < kFocus)
        _lookBack.SetColors(arg_rColors, arg_nState);
}

void OZButton::SetIcon(const OZStrW& arg_sName, uint32_t arg_nMap, uint32_t arg_nState, uint32_t arg_nAlign)
{
    // The map comes before the state here, the reverse of SetBackground; both are plain integers,
    // so swapped arguments still compile. The focus state is refused because an icon has three
    // states.
    if (arg_nMap >= 6 || arg_nState > kPre)
        return;
    if (_lookIcon.SetMapName(arg_sName, arg_nMap, arg_nState))
    {
        _nDirty |= kDirtyImage;
        Invalidate();
        LayoutIcon();
    }
    if (arg_nAlign != _nIconAlign)
    {
        _nIconAlign = arg_nAlign;
        LayoutIcon();
    }
}

void OZButton::SetIconSize(int32_t arg_nWidth, int32_t arg_nHeight)
{
    // A value of -1 takes that dimension from the picture, each on its own: 24 and -1 give a fixed
    // width and the picture's height.
    _nIconWidth = arg_nWidth;
    _nIconHeight = arg_nHeight;
    LayoutIcon();
}

void OZButton::SetShow(const OZShowStyle& arg_rShow, uint32_t arg_nState)
{
    // The generic parameter lets one copy serve both the focus style and the per-state entries,
    // which need only share these member names.
    const auto Copy = [&arg_rShow](auto& arg_rTargets) {
        arg_rTargets.fScaleOffX = arg_rShow.fScaleOffX, arg_rTargets.fScaleOffY = arg_rShow.fScaleOffY;
        arg_rTargets.fScaleOnX = arg_rShow.fScaleOnX, arg_rTargets.fScaleOnY = arg_rShow.fScaleOnY;
        arg_rTargets.fAngleOff = arg_rShow.fAngleOff, arg_rTargets.fAngleOn = arg_rShow.fAngleOn;
        arg_rTargets.fAlphaOff = arg_rShow.fAlphaOff, arg_rTargets.fAlphaOn = arg_rShow.fAlphaOn;
        arg_rTargets.nTransOffX = arg_rShow.nTransOffX, arg_rTargets.nTransOffY = arg_rShow.nTransOffY;
        arg_rTargets.nTransOnX = arg_rShow.nTransOnX, arg_rTargets.nTransOnY = arg_rShow.nTransOnY;
    };
    if (arg_nState == kFocus)
        Copy(_lookFocus);
    else if (arg_nState < kFocus)
    {
        Copy(_lookBack.aShows[arg_nState]);
        Copy(_lookIcon.aShows[arg_nState]);
    }
}

void OZButton::SetAnim(const OZAnimator& arg_rAnimation)
{
    _TakeAnimator(_animState, arg_rAnimation, nullptr);
    _TakeAnimator(_animFocus, arg_rAnimation, nullptr);
}

// ------------------------------------------------------------------ layout and drawing

void OZButton::LayoutIcon()
{
    // The default state's picture sets the size for all three states; hover and pressed pictures
    // are drawn into the same rectangle.
    WINGL::ISurface* piIcon = PictureOf(_lookIcon.aEntries[kDef].material);
    const int32_t nWidth = _nIconWidth != -1 ? _nIconWidth : (piIcon ? static_cast<int32_t>(piIcon->GetWidth()) : 0);
    const int32_t nHeight =
        _nIconHeight != -1 ? _nIconHeight : (piIcon ? static_cast<int32_t>(piIcon->GetHeight()) : 0);
    // The size is stored before the alignment is looked at, so an unknown code still gets the new
    // size and keeps the old position.
    if (nWidth != _rcIcon.width || nHeight != _rcIcon.height)
        _rcIcon = OZRect(_rcIcon.left, _rcIcon.top, nWidth, nHeight);
    const int32_t nW = _rcBounds.width, nH = _rcBounds.height;
    int32_t nLeft, nTop;
    // Codes run down the columns: code / 3 picks left, middle or right, and code % 3 picks top,
    // centre or bottom. Code 8 with a 16 by 16 icon in a 100 by 40 button gives left 84 and top
    // 24.
    switch (_nIconAlign)
    {
    case 0: nLeft = 0, nTop = 0; break;
    case 1: nLeft = 0, nTop = OZWinUI::CenterOffset(nH, nHeight); break;
    case 2: nLeft = 0, nTop = nH - nHeight; break;
    case 3: nLeft = OZWinUI::CenterOffset(nW, nWidth), nTop = 0; break;
    case 4: nLeft = OZWinUI::CenterOffset(nW, nWidth), nTop = OZWinUI::CenterOffset(nH, nHeight); break;
    case 5: nLeft = OZWinUI::CenterOffset(nW, nWidth), nTop = nH - nHeight; break;
    case 6: nLeft = nW - nWidth, nTop = 0; break;
    case 7: nLeft = nW - nWidth, nTop = OZWinUI::CenterOffset(nH, nHeight); break;
    case 8: nLeft = nW - nWidth, nTop = nH - nHeight; break;
    default: return;
    }
    _rcIcon = OZRect(nLeft, nTop, _rcIcon.width, _rcIcon.height);
}

void OZButton::Validate()
{
    const uint32_t nDirty = _nDirty;
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        const IRenderer* piRenderer = _piRenderer.PObject();
        _lookBack.Load(piRenderer);
        OZMaterial::Load(_lookFocus, piRenderer);
        _lookIcon.Load(piRenderer);
        // A caption texture made for the text has no name: only named caption maps are reloaded.
        if (_lookCaption.HasPicture(0))
            OZMaterial::Load(_lookCaption.aEntries[0].material, &_lookCaption.asNames[0], piRenderer);
    }
    // Must follow the loading above, because the icon's size may come from its loaded picture.
    if (nDirty & (kDirtyAll | kDirtySize))
        LayoutIcon();
    // A new size matters only to a caption that has text. A changed text gets in even when empty,
    // so that the old one is wiped.
    if ((nDirty & (kDirtyAll | kDirtySize | kDirtyText)) && (!_caption._sText.empty() || (nDirty & kDirtyText)))
    {
        WINGL::MATERIAL& rMaterial = _lookCaption.aEntries[0].material;
        // An empty text needs no texture of its own: it only clears one that shows an older text.
        if (!PictureOf(rMaterial) && _piRenderer && !_caption._sText.empty())
        {
            OZAutoInterface<WINGL::ISurface> piSurface;
            _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(_rcBounds.width),
                                       static_cast<uint32_t>(_rcBounds.height));
            rMaterial.textures[OZAnimStyle::kDiffuse] = piSurface;
        }
        if (WINGL::ISurface* piSurface = PictureOf(rMaterial))
        {
            // The texture is kept between runs and follows the button's size, which lets Paint
            // draw it over the whole button.
            piSurface->Resize(_rcBounds.width, _rcBounds.height, 1);
            piSurface->Clear();
            // The text is placed in the texture's own coordinates, hence the origin at 0, 0 and
            // not the button's position.
            _caption._rcText = OZRect(0, 0, _rcBounds.width, _rcBounds.height);
            piSurface->DrawText(_caption);
        }
    }
    // This drops every mark, including one set during this call, so a LayoutIcon override must not
    // leave work for later by marking it.
    _nDirty = 0;
}

void OZButton::Paint(uint32_t)
{
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    // A disabled button is dimmed by _fDisabled: a total alpha of 0.8 becomes 0.4 with the initial
    // factor of 0.5.
    const float fOpacity = _Opacity();
    _lookBack.Draw(quad, fOpacity);
    _lookFocus.Draw(quad, fOpacity);
    _lookIcon.Draw(OZQuad(rc.left + _rcIcon.left, rc.top + _rcIcon.top, _rcIcon.width, _rcIcon.height), fOpacity);
    _lookCaption.Draw(quad, fOpacity);
}

// ------------------------------------------------------------------ skin

void OZButton::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, _sStyleTag.c_str(), arg_rElement.GetAttrStr("style"), arg_rElement);

    // The index is passed on as the state, so the order must match the enum; the last entry, 3, is
    // the focus picture.
    const char* const apszBacks[] = {"backDef", "backOvr", "backPre", "backFoc"};
    for (uint32_t s = 0; s < 4; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszBacks[s], &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetBackground(asNames[i], s, i);
    }
    for (uint32_t s = 0; s < 4; ++s)
    {
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszBacks[s], &style);
        SetColors(colors, s);
    }
    const char* const apszIcons[] = {"icon", "iconOvr", "iconPre"};
    for (uint32_t s = 0; s < 3; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszIcons[s], &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetIcon(asNames[i], i, s, 4);
    }
    for (uint32_t s = 0; s < 3; ++s)
    {
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszIcons[s], &style);
        _lookIcon.SetColors(colors, s);
    }
    {
        // Caption maps: a key of the style element alone.
        OZStrW asNames[6];
        OZSkin::ReadMaterial(style, asNames, "textMaps", nullptr);
        for (uint32_t i = 0; i < 6; ++i)
        {
            if (_lookCaption.SetMapName(asNames[i], i, 0))
                _nDirty |= kDirtyImage;
        }
        OZSkinColors colors;
        OZSkin::ReadColors(style, colors, "textMaps", nullptr);
        _lookCaption.SetColors(colors, 0);
    }
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rElement, &style);
    // The font goes first so that SetText applies the case rule of the new style.
    SetFont(para);
    SetAnim(OZSkin::FindAnim(style.GetAttrStr("anim")));
    const OZStrW sKey = arg_rElement.GetAttrStrW("text", &style);
    // The attribute holds a localisation key, not the text to show; a missing key gives an empty
    // caption.
    SetText(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
    ReadAttributes(style, arg_rElement, arg_pContext);
    const std::string sEvent = arg_rElement.GetAttrStr("event", &style);
    if (!sEvent.empty())
    {
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sEvent, arg_pContext))
            AddClickListener(piHandler);
    }
}
