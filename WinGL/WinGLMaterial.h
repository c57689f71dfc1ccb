#pragma once
// The appearance of one draw: six textures (the effects' samplers "TEXUNIT0" to "TEXUNIT5"; the
// second is the image drawn), a colour whose alpha is the opacity, and lighting coefficients.
#include "WinGL/ISurface.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

namespace WINGL {

struct MATERIAL
{
    explicit MATERIAL(float arg_fOpacity = 1.0f)
    {
        const float fOpacity = arg_fOpacity < 0.0f ? 0.0f : (arg_fOpacity > 1.0f ? 1.0f : arg_fOpacity);
        color[0] = color[1] = color[2] = 1.0f;
        color[3] = fOpacity;
    }

    float GetOpacity() const { return color[3]; }

    OZAutoInterface<ISurface> textures[6];
    float color[4];   // red, green, blue, opacity
    float fKd = 1.0f;
    float fKs = 1.0f;
    float fKe = 1.0f;
    float fKr = 1.0f;
    float fReflection = 0.0f;   // reflection factor
    uint32_t nMirrorLine = 0;   // mirror line of a reflected draw
};

}   // namespace WINGL
