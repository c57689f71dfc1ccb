#pragma once
// A colour as four floats from 0 to 1.
#include <cstdint>

class OZColor
{
public:
    OZColor() = default;
    OZColor(float arg_fRed, float arg_fGreen, float arg_fBlue, float arg_fAlpha)
        : fRed(arg_fRed), fGreen(arg_fGreen), fBlue(arg_fBlue), fAlpha(arg_fAlpha)
    {
    }

    // From a 32-bit AARRGGBB value, each channel divided by 255.
    static OZColor FromARGB(uint32_t arg_nARGB)
    {
        return OZColor(
            static_cast<float>((arg_nARGB >> 16) & 0xFF) / 255.0f, static_cast<float>((arg_nARGB >> 8) & 0xFF) / 255.0f,
            static_cast<float>(arg_nARGB & 0xFF) / 255.0f, static_cast<float>((arg_nARGB >> 24) & 0xFF) / 255.0f);
    }

    // As a 32-bit AARRGGBB value: each channel times 255, truncated and kept to its 8 bits.
    uint32_t ToARGB() const { return _Byte(fAlpha, 24) | _Byte(fRed, 16) | _Byte(fGreen, 8) | _Byte(fBlue, 0); }

    float fRed = 1.0f;
    float fGreen = 1.0f;
    float fBlue = 1.0f;
    float fAlpha = 1.0f;

private:
    static uint32_t _Byte(float arg_fValue, uint32_t arg_nShift)
    {
        return (static_cast<uint32_t>(static_cast<int32_t>(arg_fValue * 255.0f)) & 0xFFu) << arg_nShift;
    }
};
