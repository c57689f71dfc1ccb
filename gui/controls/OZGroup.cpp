#include "gui/controls/OZGroup.h"

#include "core/localisation/OZLoc.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

OZGroup::OZGroup(OZControl* arg_pParent) : OZControl(arg_pParent), _pTitle(new OZLabel(this))
{
    _pTitle->Release();   // the child list holds it
    _pTitle->SetAutosize(1);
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
    _pTitle->SetFont(para);
    const OZStrW sKey = arg_rElement.GetAttrStrW("text");
    _pTitle->SetText(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
    ReadAttributes(style, arg_rElement, arg_pContext);
    CreateControls(arg_rElement, this, arg_pContext);
}
