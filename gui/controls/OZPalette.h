#pragma once
// The small popup in which the user picks the colour of a device panel or a channel strip: three
// wheels for red, green and blue, a sample of the mix and a reset button. Every change is reported
// at once to the receiver, so the owner is tinted live. It opens at the mouse, hides when it loses
// the focus or when reset is pressed, and is released once hidden.
//
// Its skin is skin file 4; its controls are found by name in the program-wide context ("sample",
// "groupred", "groupgreen", "groupblue", "color_red", "color_green", "color_blue", "color_reset").
// UI thread only.
#include "core/objects/OZWinUIContext.h"
#include "gui/OZColor.h"
#include "gui/OZFormGL.h"

#include <cstdint>

class OZGroup;
class OZImage;
class OZWheel;

class OZPalette : public OZFormPopup
{
public:
    // Receives the colours picked; reset 1 asks for the receiver's default colour.
    class IOnColor
    {
    public:
        virtual void OnColor(const OZColor& arg_rColor, int32_t arg_bReset) = 0;

    protected:
        ~IOnColor() = default;
    };

    // Builds the popup, sets the wheels from the colour's red, green and blue (each set reports),
    // and pops up 16 pixels right of and below the mouse in the parent. The parent's list holds the
    // popup; the caller releases its own reference at once.
    OZPalette(OZForm* arg_pParent, IOnColor* arg_piOnColor, const OZColor& arg_rColor);

    // Each component clamped to [0, 1].
    static OZColor Clamped(float arg_fAlpha, float arg_fRed, float arg_fGreen, float arg_fBlue);

private:
    void _Build();
    void _OnColorChanged();
    void _OnColorReset();

    IOnColor* _piOnColor;   // not counted: the receiver outlives the popup
    OZControlRef<OZImage> _sample{nullptr, "sample"};
    OZControlRef<OZGroup> _groupRed{nullptr, "groupred"};
    OZControlRef<OZGroup> _groupGreen{nullptr, "groupgreen"};
    OZControlRef<OZGroup> _groupBlue{nullptr, "groupblue"};
    OZControlRef<OZWheel> _wheelRed{nullptr, "color_red"};
    OZControlRef<OZWheel> _wheelGreen{nullptr, "color_green"};
    OZControlRef<OZWheel> _wheelBlue{nullptr, "color_blue"};
};
