/*
 * Converts lengths by two separate routes. The pixel functions go through inches and scale by the
 * resolution, while ConvertLength goes through millimetres using a factor table and needs no
 * resolution. Results stay fractional; nothing here rounds.
 */
#include "core/objects/OZUnits.h"

namespace {

// Millimetres per unit, codes 0 to 8.
const float s_afMillimetres[] = {1e6f, 1000.0f, 10.0f, 1.0f, 25.4f, 1609344.0f, 304.8f, 0.3527777f, 4.233f};

// The table is indexed by the unit code itself, so its order must match the enum in the header.
float MillimetresOf(uint32_t arg_nUnit)
{
    return arg_nUnit < sizeof(s_afMillimetres) / sizeof(s_afMillimetres[0]) ? s_afMillimetres[arg_nUnit] : 1.0f;
}

}   // namespace

// For example, 36 points at 96 dpi are 36 / 72 * 96 = 48 pixels.
float OZUnits::ToPixels(float arg_fLength, uint32_t arg_nDpi, uint32_t arg_nUnit)
{
    const float fDpi = static_cast<float>(arg_nDpi);
    switch (arg_nUnit)
    {
    case kCentimetre: return arg_fLength / 2.54f * fDpi;
    case kMillimetre: return arg_fLength / 25.4f * fDpi;
    case kInch: return arg_fLength * fDpi;
    case kPoint: return arg_fLength / 72.0f * fDpi;
    case kPica: return arg_fLength / 6.0f * fDpi;
    case kTwip: return arg_fLength / 1440.0f * fDpi;
    default: return 0.0f;
    }
}

// The inverse of ToPixels; the resolution is the divisor here, so it must not be 0.
float OZUnits::FromPixels(float arg_fPixels, uint32_t arg_nDpi, uint32_t arg_nUnit)
{
    const float fDpi = static_cast<float>(arg_nDpi);
    switch (arg_nUnit)
    {
    case kCentimetre: return arg_fPixels * 2.54f / fDpi;
    case kMillimetre: return arg_fPixels * 25.4f / fDpi;
    case kInch: return arg_fPixels / fDpi;
    case kPoint: return arg_fPixels * 72.0f / fDpi;
    case kPica: return arg_fPixels * 6.0f / fDpi;
    case kTwip: return arg_fPixels * 1440.0f / fDpi;
    default: return 0.0f;
    }
}

float OZUnits::ConvertLength(float arg_fLength, uint32_t arg_nFromUnit, uint32_t arg_nToUnit)
{
    // 2 inches to centimetres: 2 * 25.4 / 10 = 5.08.
    return arg_fLength * MillimetresOf(arg_nFromUnit) / MillimetresOf(arg_nToUnit);
}
