/*
 * Turns a value from 0 to 1 into one frame of a picture strip and draws that frame centred in the
 * control. Setters record what changed in _nDirty; Validate then loads the strip and works out
 * _rcPicture, which Paint needs to place the picture. Paint derives the frame from _fValue each
 * time, and while playing it also moves _nFrame and _fValue on by one step.
 */
#include "gui/controls/OZMIP.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <cmath>

namespace {

// The frame a value selects: trunc((count - 1) x value + 0.5).
uint32_t FrameOf(uint32_t arg_nCount, float arg_fValue)
{
    // Rounds to the nearest frame: with 5 frames, 0.6 gives 4 x 0.6 + 0.5 = 2.9, so frame 2, and
    // 0.7 gives 3.3, so frame 3. The count test also keeps the unsigned subtraction from wrapping
    // when the count is 0.
    return arg_nCount > 1 ? static_cast<uint32_t>(static_cast<float>(arg_nCount - 1) * arg_fValue + 0.5f) : 0;
}

}   // namespace

OZMIP::OZMIP(OZControl* arg_pParent) : OZShadowCast(arg_pParent)
{
    SetEnabled(0);
}

WINGL::ISurface* OZMIP::_Texture() const
{
    WINGL::ISurface* piTexture = _look.material.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : _look.material.textures[OZAnimStyle::kAmbient].PObject();
}

void OZMIP::SetValue(float arg_fValue)
{
    // NaN fails both comparisons of the clamp below and would otherwise reach the cast to an
    // integer in FrameOf.
    if (std::isnan(arg_fValue))
        return;
    const float fValue = arg_fValue < 0.0f ? 0.0f : (arg_fValue > 1.0f ? 1.0f : arg_fValue);
    if (fValue == _fValue)
        return;
    _fValue = fValue;
    WINGL::ISurface* piTexture = _Texture();
    _nFrame = piTexture ? FrameOf(piTexture->GetFrameCount(), fValue) : 0;
    InvalidateLook();
}

void OZMIP::SetImage(const OZStrW& arg_sName, uint32_t arg_nMap)
{
    // The range test comes first because arg_nMap indexes the name array in the second one.
    if (arg_nMap >= 6 || arg_sName == _look.asNames[arg_nMap])
        return;
    _look.asNames[arg_nMap] = arg_sName;
    _nDirty |= kDirtyImage;
    Invalidate();
}

void OZMIP::Validate()
{
    if (_nDirty & (kDirtyAll | kDirtyImage))
        OZMaterial::Load(_look, _piRenderer.PObject());
    // A new image may have another frame size, so it is centred again too, after the load above.
    // Without a texture _rcPicture keeps its old value.
    if (_nDirty & (kDirtyAll | kDirtySize | kDirtyImage))
    {
        if (WINGL::ISurface* piTexture = _Texture())
        {
            const int32_t nFrameW =
                piTexture->GetFrameWidth() ? piTexture->GetFrameWidth() : static_cast<int32_t>(piTexture->GetWidth());
            const int32_t nFrameH = piTexture->GetFrameHeight() ? piTexture->GetFrameHeight()
                                                                : static_cast<int32_t>(piTexture->GetHeight());
            _rcPicture = OZRect(OZWinUI::CenterOffset(_rcBounds.width, nFrameW),
                                OZWinUI::CenterOffset(_rcBounds.height, nFrameH), nFrameW, nFrameH);
        }
    }
    _nDirty = 0;
}

void OZMIP::Paint(uint32_t)
{
    WINGL::ISurface* piTexture = _Texture();
    if (!piTexture)
        return;
    const uint32_t nCount = piTexture->GetFrameCount();
    piTexture->SetFrame(FrameOf(nCount, _fValue));
    const OZRect rcAbsolute = GetAbsoluteRect();
    _look.Draw(
        OZQuad(rcAbsolute.left + _rcPicture.left, rcAbsolute.top + _rcPicture.top, _rcPicture.width, _rcPicture.height),
        GetTotalAlpha());
    // Each paint moves one frame on and asks for the next paint, so the speed follows the paint
    // rate. With 5 frames _nFrame runs 0, 1, 2, 3, 0 and _fValue 0, 0.25, 0.5, 0.75, 0.
    if (_bPlay && nCount > 1)
    {
        // The counter runs from 0 to count - 2: the last frame is not shown while playing.
        _nFrame = (_nFrame + 1) % (nCount - 1);
        _fValue = static_cast<float>(_nFrame) / static_cast<float>(nCount - 1);
        Invalidate();
    }
}

void OZMIP::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "mip", arg_rElement.GetAttrStr("style"), arg_rElement);
    ReadAttributes(style, arg_rElement, arg_pContext);
    if (_look.ReadMaps(arg_rElement, "image", &style))
        _nDirty |= kDirtyImage;
    Invalidate();
}
