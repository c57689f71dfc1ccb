#pragma once
// The level stripe of meters and progress bars: a part of a look's texture drawn into a part of the
// control, optionally mirrored left to right about the control's rectangle.
#include "gui/OZAnimStyle.h"

#include <cstdint>

namespace OZStripe {

// The look's picture: its diffuse texture, else its ambient one; null when it has neither.
inline WINGL::ISurface* Picture(const OZAnimStyle& arg_rLook)
{
    WINGL::ISurface* piTexture = arg_rLook.material.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : arg_rLook.material.textures[OZAnimStyle::kAmbient].PObject();
}

// The rectangle (x, y, width, height) as a quad; mirrored, it starts at the mirror image of its left
// edge about the middle of the span [left, left + width) and has the negative width.
inline WINGL::QUAD Quad(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bMirror,
                        int32_t arg_nSpanLeft, int32_t arg_nSpanWidth)
{
    if (!arg_bMirror)
        return WINGL::QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
    return WINGL::QUAD::FromRect(2 * arg_nSpanLeft + arg_nSpanWidth - arg_nX, arg_nY, -arg_nWidth, arg_nHeight);
}

// Draws the source part of the look's picture into the destination with the opacity colour alpha x
// factor x the look's current alpha, clamped to [0, 1]; nothing at 0. The colour alpha is put back.
inline void Draw(OZAnimStyle& arg_rLook, const WINGL::QUAD& arg_rDestination, const WINGL::QUAD& arg_rSource,
                 float arg_fFactor)
{
    WINGL::ISurface* piTexture = Picture(arg_rLook);
    if (!piTexture)
        return;
    const float fSaved = arg_rLook.material.color[3];
    float fAlpha = fSaved * arg_fFactor * arg_rLook.fAlpha;
    fAlpha = fAlpha > 0.0f ? (fAlpha < 1.0f ? fAlpha : 1.0f) : 0.0f;
    if (fAlpha == 0.0f)
        return;
    arg_rLook.material.color[3] = fAlpha;
    piTexture->DrawRect(arg_rDestination, arg_rSource, &arg_rLook.material);
    arg_rLook.material.color[3] = fSaved;
}

}   // namespace OZStripe
