/*
 * Shows one picture that comes either from map names, loaded in Validate, or from memory through
 * SetPixels, which writes into the surface at once. _UpdateSourceRect turns the picture size, the
 * control size and the fit mode into _rcDraw, relative to the control, and Paint adds the absolute
 * position. Whatever changes one of these inputs has to lead to _UpdateSourceRect again.
 */
#include "gui/controls/OZImage.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <cstring>

OZImage::OZImage(OZControl* arg_pParent) : OZShadowCast(arg_pParent)
{
    SetEnabled(0);
}

WINGL::ISurface* OZImage::_Texture() const
{
    WINGL::ISurface* piTexture = _look.material.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : _look.material.textures[OZAnimStyle::kAmbient].PObject();
}

void OZImage::SetImage(const OZStrW& arg_sName, uint32_t arg_nFit, uint32_t arg_nMap)
{
    // An index of 6 or more changes no name, but the fit mode below is still applied.
    if (arg_nMap < 6 && arg_sName != _look.asNames[arg_nMap])
    {
        _look.asNames[arg_nMap] = arg_sName;
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    if (arg_nFit != _nFit)
    {
        _nFit = arg_nFit;
        // Without a picture this does nothing; Validate computes the rectangle once the maps are
        // loaded.
        _UpdateSourceRect();
    }
}

void OZImage::SetPixels(const void* arg_pPixels, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_pPixels || arg_nWidth <= 0 || arg_nHeight <= 0)
        return;
    WINGL::ISurface* piTexture = _Texture();
    if (!piTexture || static_cast<int32_t>(piTexture->GetWidth()) != arg_nWidth ||
        static_cast<int32_t>(piTexture->GetHeight()) != arg_nHeight)
    {
        // Pixels of a new size need a new surface, so without a renderer they are dropped and the
        // old picture stays.
        if (!_piRenderer)
            return;
        OZAutoInterface<WINGL::ISurface> piSurface;
        _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(arg_nWidth), static_cast<uint32_t>(arg_nHeight));
        if (!piSurface)
            return;
        // The diffuse slot is the one _Texture looks at first. The material's reference also keeps
        // the surface alive after piSurface goes out of scope.
        _look.material.textures[OZAnimStyle::kDiffuse] = piSurface;
        piTexture = piSurface.PObject();
        _UpdateSourceRect();
    }
    // The pixels go in through the surface's own pixel access, row by row.
    WINGL::LOCKRECT lock = {};
    piTexture->Lock(lock);
    if (lock.pData)
    {
        // Source rows are packed at 4 bytes a pixel, while the surface may pad its rows. At width
        // 3 and a pitch of 16, row 2 is read from byte 24 and written at byte 32.
        const size_t nRow = static_cast<size_t>(arg_nWidth) * 4;
        for (int32_t y = 0; y < arg_nHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(lock.pData) + static_cast<size_t>(y) * lock.nPitch,
                        static_cast<const uint8_t*>(arg_pPixels) + static_cast<size_t>(y) * nRow, nRow);
    }
    piTexture->Unlock();
    Invalidate();
}

void OZImage::_UpdateSourceRect()
{
    WINGL::ISurface* piTexture = _Texture();
    if (!piTexture)
        return;
    const int32_t nW = _rcBounds.width, nH = _rcBounds.height;
    const int32_t nTW = static_cast<int32_t>(piTexture->GetWidth());
    const int32_t nTH = static_cast<int32_t>(piTexture->GetHeight());
    switch (_nFit)
    {
    case kCrop: _rcDraw = OZRect(0, 0, nTW, nTH); break;
    // Fits the width first and falls back to the height if that is too tall. In a 100 x 50
    // control, a 200 x 50 picture becomes 100 x 25; a 200 x 200 one would be 100 high, so it
    // becomes 50 x 50.
    case kProportional:
    {
        // An empty picture would divide by zero; the last rectangle is kept.
        if (nTW <= 0 || nTH <= 0)
            break;
        int32_t nWidth = nW;
        int32_t nHeight =
            static_cast<int32_t>(static_cast<float>(nTH) * static_cast<float>(nW) / static_cast<float>(nTW));
        if (nHeight > nH)
        {
            nWidth = static_cast<int32_t>(static_cast<float>(nH) * static_cast<float>(nTW) / static_cast<float>(nTH));
            nHeight = nH;
        }
        _rcDraw = OZRect(OZWinUI::CenterOffset(nW, nWidth), OZWinUI::CenterOffset(nH, nHeight), nWidth, nHeight);
        break;
    }
    default: _rcDraw = OZRect(0, 0, nW, nH); break;
    }
}

void OZImage::Validate()
{
    // Loading comes first, because the rectangle depends on the size of the loaded picture.
    if (_nDirty & (kDirtyAll | kDirtyImage))
        OZMaterial::Load(_look, _piRenderer.PObject());
    if (_nDirty & (kDirtyAll | kDirtySize | kDirtyImage))
        _UpdateSourceRect();
    _nDirty = 0;
}

void OZImage::Paint(uint32_t)
{
    if (!_Texture())
        return;
    const OZRect rcAbsolute = GetAbsoluteRect();
    _look.Draw(OZQuad(rcAbsolute.left + _rcDraw.left, rcAbsolute.top + _rcDraw.top, _rcDraw.width, _rcDraw.height),
               GetTotalAlpha());
}

void OZImage::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "image", arg_rElement.GetAttrStr("style"), arg_rElement);
    ReadAttributes(style, arg_rElement, arg_pContext);
    const std::string sFit = arg_rElement.GetAttrStr("fit");
    // A missing or unknown value means stretch.
    const uint32_t nFit = sFit == "crop" ? kCrop : (sFit == "prop" ? kProportional : kStretch);
    OZStrW asNames[6];
    OZSkin::ReadMaterial(arg_rElement, asNames, "image", &style);
    for (uint32_t i = 0; i < 6; ++i)
        SetImage(asNames[i], nFit, i);
    OZSkinColors colors;
    OZSkin::ReadColors(arg_rElement, colors, "image", &style);
    // Colours go directly into the material and need no reload, just a redraw.
    colors.CopyTo(_look.material);
    Invalidate();
}
