/*
 * Shows one of two pictures, off or on, and can fade between them. SetState and Fire record the
 * state, choose the look entry through _Select and, unless the change is immediate, start the fade
 * with _StartFade; OnAnimation then advances the look step by step. With auto reset, Paint itself
 * returns the light to off after drawing it.
 */
#include "gui/controls/OZLED.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

OZLED::OZLED(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    SetEnabled(0);
}

bool OZLED::_Select(uint32_t arg_nState, bool arg_bAtOnce)
{
    // Off the control's own thread the look switches at once, because _StartFade starts no
    // animation there.
    return _look.Select(arg_nState, (arg_bAtOnce || !_IsOwnThread()) ? 1 : 0);
}

void OZLED::_StartFade()
{
    // The thread test comes first, so Start is not called from another thread; a plain redraw is
    // requested instead.
    if (!_IsOwnThread() || !_animState.Start(0, 0))
        InvalidateLook();
}

void OZLED::SetState(int32_t arg_nState)
{
    if (arg_nState == _nState)
        return;
    _nState = arg_nState;
    const bool bNoFade = _animState.GetDuration() == 0;
    // Any state other than 0 shows entry 1, while _nState keeps the exact value.
    if (arg_nState != 0)
    {
        // With _bOffOnly the light comes on at once and fades only when going out.
        if (!_Select(1, _bOffOnly || bNoFade))
            return;
        if (_bOffOnly)
        {
            InvalidateLook();
            return;
        }
    }
    else if (!_Select(0, bNoFade))
        return;
    _StartFade();
}

void OZLED::Fire(uint64_t)
{
    // A repeated event does nothing while the state is 1. With auto reset, Paint sets it back to
    // 0, so the next event lights it again.
    if (_nState == 1)
        return;
    _nState = 1;
    if (!_Select(1, _bOffOnly || _animState.GetDuration() == 0))
        return;
    if (_bOffOnly)
        InvalidateLook();
    else
        _StartFade();
}

void OZLED::SetAnim(const OZAnimator& arg_rAnimation, uint32_t arg_bOffOnly)
{
    _TakeAnimator(_animState, arg_rAnimation, nullptr);
    _bOffOnly = arg_bOffOnly;
}

void OZLED::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    OZControl::OnAnimation(arg_fValue, arg_nUserValue);
    if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animState))
    {
        _look.Step(arg_fValue);
        InvalidateLook();
    }
}

void OZLED::Validate()
{
    if (_nDirty & (kDirtyAll | kDirtyImage))
        _look.Load(_piRenderer.PObject());
    if (_nDirty & (kDirtyAll | kDirtySize | kDirtyImage))
    {
        // The off picture sets the rectangle for both states, so an on picture of another size is
        // drawn into the same area.
        const WINGL::MATERIAL& rOff = _look.aEntries[0].material;
        WINGL::ISurface* piTexture = rOff.textures[OZAnimStyle::kDiffuse].PObject();
        if (!piTexture)
            piTexture = rOff.textures[OZAnimStyle::kAmbient].PObject();
        if (piTexture)
        {
            const int32_t nWidth = static_cast<int32_t>(piTexture->GetWidth());
            const int32_t nHeight = static_cast<int32_t>(piTexture->GetHeight());
            _rcPicture = OZRect(OZWinUI::CenterOffset(_rcBounds.width, nWidth),
                                OZWinUI::CenterOffset(_rcBounds.height, nHeight), nWidth, nHeight);
        }
    }
    _nDirty = 0;
}

void OZLED::Paint(uint32_t)
{
    // Without an off picture nothing is drawn, and the auto reset below is not reached either.
    const WINGL::MATERIAL& rOff = _look.aEntries[0].material;
    if (!rOff.textures[OZAnimStyle::kAmbient] && !rOff.textures[OZAnimStyle::kDiffuse])
        return;
    const OZRect rcAbsolute = GetAbsoluteRect();
    _look.Draw(
        OZQuad(rcAbsolute.left + _rcPicture.left, rcAbsolute.top + _rcPicture.top, _rcPicture.width, _rcPicture.height),
        GetTotalAlpha());
    // The reset follows the drawing, so the current look is painted before the way back to off
    // begins.
    if (_bAutoReset && _nState != 0)
    {
        _nState = 0;
        _Select(0, _animState.GetDuration() == 0);
        _StartFade();
    }
}

void OZLED::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    OZXmlElement style;
    OZSkin::FindStyle(style, "led", arg_rElement.GetAttrStr("style"), arg_rElement);
    const char* const apszPictures[] = {"imgOff", "imgOn"};
    for (uint32_t s = 0; s < 2; ++s)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszPictures[s], &style);
        for (uint32_t i = 0; i < 6; ++i)
        {
            if (_look.SetMapName(asNames[i], i, s))
            {
                _nDirty |= kDirtyImage;
                Invalidate();
            }
        }
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszPictures[s], &style);
        _look.SetColors(colors, s);
    }
    uint32_t bNull = 1;
    const std::string sAnim = arg_rElement.GetAttrStr("anim", &style);
    // bNull reports whether the name was found. A usable "anim" fades both ways and wins;
    // otherwise "animOff" is tried, which fades only the way out.
    const OZAnimator& rAnim = OZSkin::FindAnim(sAnim, &bNull);
    if (!sAnim.empty() && !bNull)
        SetAnim(rAnim, 0);
    else
    {
        const std::string sAnimOff = arg_rElement.GetAttrStr("animOff", &style);
        const OZAnimator& rAnimOff = OZSkin::FindAnim(sAnimOff, &bNull);
        if (!sAnimOff.empty() && !bNull)
            SetAnim(rAnimOff, 1);
    }
    ReadAttributes(style, arg_rElement, arg_pContext);
    _bAutoReset = arg_rElement.GetAttrBool("autoReset", &style, _bAutoReset != 0) ? 1 : 0;
    // Comes after the pictures and the animator are set, because SetState uses both.
    SetState(arg_rElement.GetAttrBool("switch") ? 1 : 0);
}
