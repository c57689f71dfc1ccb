/*
 * Draws a background over its whole rectangle and keeps a title label within its width. Title
 * fonts, from the constructor or the skin, pass through _SetTitleFont for the ellipsis, and each
 * resize sets the label's limit anew.
 */
#include "gui/controls/OZGroup.h"

#include "core/localisation/OZLoc.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

#include <algorithm>

OZGroup::OZGroup(OZControl* arg_pParent) : OZControl(arg_pParent), _pTitle(new OZLabel(this))
{
    _pTitle->Release();   // the child list holds it
    _SetTitleFont(_pTitle->GetParaStyle());
    _pTitle->SetAutosize(1);
    // No limit before the group has a size (OnSize sets it): a caption, which limits its title
    // itself, never gets one.
}

void OZGroup::_SetTitleFont(OZParaStyle arg_oPara)
{
    // Works on the by-value copy, so the caller's style keeps its own format.
    arg_oPara._nFormat |= DT_END_ELLIPSIS;
    _pTitle->SetFont(arg_oPara);
}

void OZGroup::_LimitTitle()
{
    // A group 200 wide with its title at 12 leaves 188; a title starting beyond the right edge
    // gets 0, not a negative limit.
    const int32_t nRoom = std::max(_rcBounds.width - _pTitle->GetBounds()->left, 0);
    _pTitle->SetLimitsW(kMin, nRoom);
    // Fitted after the limit is set, so that the new limit counts.
    _pTitle->FitToText();
}

void OZGroup::OnSize(int32_t arg_nWidth, int32_t arg_nHeight)
{
    OZControl::OnSize(arg_nWidth, arg_nHeight);
    _LimitTitle();
}

void OZGroup::Validate()
{
    if (_nDirty & (kDirtyAll | kDirtyImage))
        OZMaterial::Load(_lookBack, _piRenderer.PObject());
    _nDirty = 0;
}

void OZGroup::Paint(uint32_t)
{
    const OZRect rc = GetAbsoluteRect();
    _lookBack.Draw(OZQuad(rc.left, rc.top, rc.width, rc.height), GetTotalAlpha());
}

void OZGroup::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "group", arg_rElement.GetAttrStr("style"), arg_rElement);
    if (_lookBack.ReadMaps(arg_rElement, "bkgnd", &style))
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rElement, &style);
    _SetTitleFont(para);
    const OZStrW sKey = arg_rElement.GetAttrStrW("text");
    // The attribute is a localisation key; an empty one clears the title without a lookup.
    _pTitle->SetText(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
    ReadAttributes(style, arg_rElement, arg_pContext);
    CreateControls(arg_rElement, this, arg_pContext);
}
