/*
 * Gives a control a shadow picture, shifted and enlarged according to its height under a lamp.
 * Skin attributes lead to SetShadow, which enrols the control with its parent, swaps the lamp
 * reference and marks the picture for loading. The loading waits until DrawShadow, which then
 * places the picture in absolute coordinates.
 */
#include "gui/controls/OZShadowCast.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

OZShadowCast::OZShadowCast(OZControl* arg_pParent) : OZControl(arg_pParent)
{
}

OZShadowCast::~OZShadowCast()
{
    if (_pLamp)
        _pLamp->Release();
}

void OZShadowCast::SetShadow(const OZStrW& arg_sPicture, int32_t arg_nAltitude, OZLamp* arg_pLamp)
{
    _bShadow = arg_pLamp ? 1 : 0;
    if (OZControl* pParent = _ParentControl())
    {
        if (arg_pLamp)
            pParent->_ShadowAdd(this);
        else
            pParent->_ShadowRemove(this);
    }
    if (arg_pLamp != _pLamp)
    {
        // The new lamp is referenced before the old one is released. Setting the same lamp again
        // skips both, so the count does not grow.
        if (arg_pLamp)
            arg_pLamp->AddRef();
        if (_pLamp)
            _pLamp->Release();
        _pLamp = arg_pLamp;
    }
    _nAltitude = arg_nAltitude;
    // An unchanged name avoids a reload; the flag is read by DrawShadow.
    if (arg_sPicture != _lookShadow.asNames[OZAnimStyle::kDiffuse])
    {
        _lookShadow.asNames[OZAnimStyle::kDiffuse] = arg_sPicture;
        _nDirty |= kDirtyImage;
        Invalidate();
    }
}

OZRect OZShadowCast::ProjectShadow(const OZRect& arg_rRect, const OZLamp& arg_rLamp, int32_t arg_nAltitude)
{
    if (!arg_rLamp.IsBelow(arg_nAltitude))
        return arg_rRect;   // no projection at or above the lamp
    // At altitude 20 under a lamp at 100 the factor is 20 / 80 = 0.25.
    const float fF = static_cast<float>(arg_nAltitude) / static_cast<float>(arg_rLamp._nHeight - arg_nAltitude);
    // With that factor and the lamp at 100, an edge at 200 moves to 225 and one at 60 to 50.
    const auto Away = [fF](int32_t arg_nEdge, int32_t arg_nLamp) {
        return static_cast<int32_t>(static_cast<float>(arg_nEdge) - static_cast<float>(arg_nLamp - arg_nEdge) * fF);
    };
    const int32_t nLeft = Away(arg_rRect.left, arg_rLamp._nX);
    const int32_t nTop = Away(arg_rRect.top, arg_rLamp._nY);
    const int32_t nRight = Away(arg_rRect.right, arg_rLamp._nX);
    const int32_t nBottom = Away(arg_rRect.bottom, arg_rLamp._nY);
    // The edges are inclusive, hence the 1: edges 120 and 199 become 125 and 223, a width of 99
    // instead of 80.
    return OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}

void OZShadowCast::DrawShadow(uint32_t)
{
    // Loading comes first because the texture test below needs its result.
    if (_nDirty & (kDirtyAll | kDirtyImage))
        OZMaterial::Load(_lookShadow, _piRenderer.PObject());
    if (_fAlpha == 0.0f || !_pParent || !_piRenderer || !_pLamp)
        return;
    if (!_lookShadow.material.textures[OZAnimStyle::kDiffuse] && !_lookShadow.material.textures[OZAnimStyle::kAmbient])
        return;
    // A control at or above its lamp's height casts no shadow (the projection would divide by zero
    // or turn the shadow towards the lamp).
    if (!_pLamp->IsBelow(_nAltitude))
        return;
    const float fOpacity = GetTotalAlpha();
    const OZRect rcAbsolute = GetAbsoluteRect();
    if (_bPerspective)
    {
        _lookShadow.Draw(_pLamp->ShadowQuad(rcAbsolute, _nAltitude), fOpacity);
        return;
    }
    const OZRect rc = ProjectShadow(rcAbsolute, *_pLamp, _nAltitude);
    _lookShadow.Draw(OZQuad(rc.left, rc.top, rc.width, rc.height), fOpacity);
}

void OZShadowCast::ReadAttributes(const OZXmlElement& arg_rStyle, const OZXmlElement& arg_rElement,
                                  OZWinUIContext* arg_pContext)
{
    const std::string sLamp = arg_rElement.GetAttrStr("lamp", &arg_rStyle);
    // A missing altitude is 0, which puts the shadow exactly under the control's rectangle.
    const int32_t nAltitude = OZSkin::ReadInt(arg_rElement, "altitude", &arg_rStyle, 0);
    const OZStrW sShadow = arg_rElement.GetAttrStrW("shadow", &arg_rStyle);
    SetShadow(sShadow, nAltitude, OZLamp::_Find(sLamp));
    OZControl::ReadAttributes(arg_rStyle, arg_rElement, arg_pContext);
}
