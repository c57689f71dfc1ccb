/*
 * Keeps a text in a texture and draws that texture as a picture. The setters store the new text or
 * font, raise a dirty flag and ask for a redraw; Validate later acts on the flags, loading the
 * skin's maps and rendering the text, and Paint draws the finished maps. Autosizing runs through
 * FitToText, which SetText, SetFont and SetAutosize call once their new value is stored.
 */
#include "gui/controls/OZLabel.h"

#include "core/localisation/OZLoc.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZDC.h"
#include "gui/OZSkin.h"

OZLabel::OZLabel(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    _text._nFlags = OZText::kShadowBlur;
    SetEnabled(0);
}

void OZLabel::SetText(const OZStrW& arg_sText)
{
    if (arg_sText == _text._sText)
        return;
    _text._sText = arg_sText;
    _text.ApplyCase();
    _nDirty |= kDirtyText;
    Invalidate();
    if (_bAutosize)
        FitToText();
}

void OZLabel::SetFont(const OZParaStyle& arg_rStyle)
{
    // Copied before the assignment, which overwrites the whole style, the text with it.
    const OZStrW sText = _text._sText;
    _text = arg_rStyle;
    if (arg_rStyle._sText.empty())
        _text._sText = sText;
    _text.ApplyCase();
    _nDirty |= kDirtyText;
    Invalidate();
    if (_bAutosize)
        FitToText();
}

void OZLabel::SetAutosize(uint32_t arg_bAutosize)
{
    if (arg_bAutosize == _bAutosize)
        return;
    _bAutosize = arg_bAutosize;
    if (_bAutosize)
        FitToText();
}

void OZLabel::FitToText()
{
    OZDC dc;
    const HFONT hFont = _text._oFont.GetHandle();   // made again when the font changed
    OZRect rcText;
    // Measured against the label's present width, so an earlier Place influences the result.
    OZFont::MeasureText(rcText, _text._sText, hFont, _rcBounds.width, _text._nFormat, dc);
    const OZRect& rcMargins = _text._rcMargins;
    // The text is drawn into the field less its margins with inclusive right and bottom edges: one
    // pixel more, or the last letter's right edge is cut off.
    const int32_t nEdge = _text._sText.empty() ? 0 : 1;
    // The width and height of the margins are added as right and bottom margins: a text 50 wide
    // with margins 2 and 3 gives 50 + 2 + 3 + 1 = 56.
    Place(_rcBounds.left, _rcBounds.top, rcText.width + rcMargins.left + rcMargins.width + nEdge,
          rcText.height + rcMargins.top + rcMargins.height);
}

void OZLabel::Validate()
{
    const uint32_t nDirty = _nDirty;
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        // The texture made for the text has no name: it stays unless the skin names that map.
        const OZAutoInterface<WINGL::ISurface> piText = _look.material.textures[_TextMap()];
        OZMaterial::Load(_look, _piRenderer.PObject());
        if (_look.asNames[_TextMap()].empty() && !_look.material.textures[_TextMap()])
            _look.material.textures[_TextMap()] = piText;
    }
    // When just the maps changed, the rendered text is still right and is not drawn again.
    if (!(nDirty & (kDirtyAll | kDirtySize | kDirtyText)))
    {
        _nDirty = 0;
        return;
    }
    WINGL::MATERIAL& rMaterial = _look.material;
    // A texture is made here when the skin supplied neither map; without a renderer none is made
    // and the text is not drawn.
    if (!rMaterial.textures[OZAnimStyle::kAmbient] && !rMaterial.textures[OZAnimStyle::kDiffuse] && _piRenderer)
    {
        OZAutoInterface<WINGL::ISurface> piSurface;
        _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(_rcBounds.width),
                                   static_cast<uint32_t>(_rcBounds.height));
        rMaterial.textures[_TextMap()] = piSurface;
    }
    WINGL::ISurface* piTarget = rMaterial.textures[_TextMap()].PObject();
    if (piTarget)
    {
        piTarget->Resize(_rcBounds.width, _rcBounds.height, 1);
        WINGL::ISurface* piShown = rMaterial.textures[OZAnimStyle::kDiffuse].PObject();
        (piShown ? piShown : piTarget)->Clear();
        // The text is laid out in the texture's own coordinates, hence the origin at 0, 0 instead
        // of the label's position.
        _text._rcText = OZRect(0, 0, _rcBounds.width, _rcBounds.height);
        piTarget->DrawText(_text);
    }
    _nDirty = 0;
}

void OZLabel::Paint(uint32_t)
{
    // Until Validate has loaded or made one of the two maps there is nothing to draw.
    if (!_look.material.textures[OZAnimStyle::kAmbient] && !_look.material.textures[OZAnimStyle::kDiffuse])
        return;
    const OZRect rc = GetAbsoluteRect();
    _look.Draw(OZQuad(rc.left, rc.top, rc.width, rc.height), GetTotalAlpha());
}

void OZLabel::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "label", arg_rElement.GetAttrStr("style"), arg_rElement);
    if (_look.ReadMaps(arg_rElement, "textMaps", &style))
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rElement, &style);
    SetFont(para);
    _bAmbient = arg_rElement.GetAttrBool("ambient", &style, _bAmbient != 0) ? 1 : 0;
    ReadAttributes(style, arg_rElement, arg_pContext);
    // Set after the font and before the text, so that SetText fits the label to its final content.
    SetAutosize(arg_rElement.GetAttrBool("autosize") ? 1 : 0);
    // The attribute is a localisation key, looked up before it is shown; an absent one empties the
    // label.
    const OZStrW sKey = arg_rElement.GetAttrStrW("text");
    SetText(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
}
