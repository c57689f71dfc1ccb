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

    // A colour quad's material (0xAARRGGBB, alpha in the top byte): a white image drawn in the colour,
    // so colour quads are shaded like every other draw. The image is not counted.
    static MATERIAL OfColour(uint32_t arg_nColor, ISurface* arg_piWhite)
    {
        MATERIAL oMaterial(1.0f);
        oMaterial.color[0] = static_cast<float>((arg_nColor >> 16) & 0xFF) / 255.0f;
        oMaterial.color[1] = static_cast<float>((arg_nColor >> 8) & 0xFF) / 255.0f;
        oMaterial.color[2] = static_cast<float>(arg_nColor & 0xFF) / 255.0f;
        oMaterial.color[3] = static_cast<float>((arg_nColor >> 24) & 0xFF) / 255.0f;
        oMaterial.textures[1] = OZAutoInterface<ISurface>(arg_piWhite, 0);
        return oMaterial;
    }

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
