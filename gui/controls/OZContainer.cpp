/*
 * Draws a background with a frame overlay whose visibility follows an integer state. SetState
 * starts the frame's animator, whose steps arrive in OnAnimation and move the overlay along, each
 * asking for a repaint. Reading the skin only marks changed pictures dirty; Validate loads them.
 */
#include "gui/controls/OZContainer.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

OZContainer::OZContainer(OZControl* arg_pParent) : OZShadowCast(arg_pParent)
{
    _bCapture = 1;
}

void OZContainer::SetState(int32_t arg_nState)
{
    if (arg_nState == _nState)
        return;
    _nState = arg_nState;
    // The frame knows just on and off, while listeners get the raw state: going from 1 to 2 leaves
    // the frame on but still fires 2. With a zero duration the look switches at once, and if the
    // animator does not start, the repaint is requested here.
    if (_lookFrame.Switch(arg_nState != 0 ? 1 : 0, _animFrame.GetDuration() == 0 ? 1 : 0))
    {
        if (!_animFrame.Start(0, 0))
            Invalidate();
    }
    _evState.Fire<int>(arg_nState);
}

void OZContainer::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    OZControl::OnAnimation(arg_fValue, arg_nUserValue);
    if (arg_nUserValue == reinterpret_cast<uintptr_t>(&_animFrame))
    {
        _lookFrame.Step(arg_fValue);
        Invalidate();
    }
}

void OZContainer::Validate()
{
    if (_nDirty & (kDirtyAll | kDirtyImage))
    {
        OZMaterial::Load(_lookBack, _piRenderer.PObject());
        OZMaterial::Load(_lookFrame, _piRenderer.PObject());
    }
    _nDirty = 0;
}

void OZContainer::Paint(uint32_t)
{
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    // With the default factor, a total alpha of 0.8 becomes 0.4 while disabled.
    const float fOpacity = GetTotalAlpha() * (_bEnabled ? 1.0f : _fDisabled);
    _lookBack.Draw(quad, fOpacity);
    _lookFrame.Draw(quad, fOpacity);
}

void OZContainer::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "container", arg_rElement.GetAttrStr("style"), arg_rElement);
    for (OZAnimStyle* pLook : {&_lookBack, &_lookFrame})
    {
        if (pLook->ReadMaps(arg_rElement, pLook == &_lookBack ? "bkgnd" : "frame", &style))
            _nDirty |= kDirtyImage;
        Invalidate();
    }
    _TakeAnimator(_animFrame, OZSkin::FindAnim(style.GetAttrStr("animframe")), nullptr);
    ReadAttributes(style, arg_rElement, arg_pContext);
    CreateControls(arg_rElement, this, arg_pContext);
}
