#pragma once
// A text to draw: the text, its font and fifteen 32-bit settings (colour, layout rectangle, insets,
// DrawText format and text flags) in one block. Surfaces render it into their images (DrawText).
#include "core/objects/OZGeometry.h"
#include "core/text/OZStrW.h"
#include "gui/OZFont.h"

#include <cstdint>

class OZText
{
public:
    // Text flags.
    enum : uint32_t
    {
        kShadow = 1,       // a black copy 2 pixels right and down
        kShadowBlur = 2,   // the same, blurred
        kUpperCase = 4,
        kLowerCase = 8,
    };

    // Upper case with kUpperCase, else lower case with kLowerCase.
    static void ApplyCase(OZStrW& arg_rsText, uint32_t arg_nFlags);
    void ApplyCase() { ApplyCase(_sText, _nFlags); }
    // The block of settings that starts at the colour.
    uint32_t* GetFormat() { return &_nColor; }

    OZStrW _sText;
    OZFont _oFont;
    uint32_t _nColor = 0xFF000000;   // ARGB
    // Layout rectangle: x, y, width and height are read.
    OZRect _rcText;
    // Insets: left, top, and right and bottom in the width and height fields.
    OZRect _rcMargins;
    uint32_t _nFormat = 0;   // DrawText format bits
    uint32_t _nFlags = 0;
};
