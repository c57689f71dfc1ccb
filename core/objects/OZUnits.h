#pragma once
// Lengths between physical units and pixels. Unit codes: 0 kilometre, 1 metre, 2 centimetre,
// 3 millimetre, 4 inch, 5 mile, 6 foot, 7 point, 8 pica, 9 twip (pixel conversions only).
#include <cstdint>

namespace OZUnits {

enum : uint32_t
{
    kKilometre = 0,
    kMetre = 1,
    kCentimetre = 2,
    kMillimetre = 3,
    kInch = 4,
    kMile = 5,
    kFoot = 6,
    kPoint = 7,
    kPica = 8,
    kTwip = 9,
};

// Centimetre, millimetre, inch, point, pica and twip only; any other unit gives 0.
float ToPixels(float arg_fLength, uint32_t arg_nDpi, uint32_t arg_nUnit);
float FromPixels(float arg_fPixels, uint32_t arg_nDpi, uint32_t arg_nUnit);
// Codes 0 to 8; any other code on either side counts as millimetres.
float ConvertLength(float arg_fLength, uint32_t arg_nFromUnit, uint32_t arg_nToUnit);

}   // namespace OZUnits
