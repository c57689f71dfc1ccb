#include "WinGL/cpu/WinGLBlend.h"

namespace WINGL {

namespace {

// Rounds a non-negative value to the nearest integer (adding 0.5 and truncating).
uint32_t Round(float arg_f)
{
    return static_cast<uint32_t>(arg_f + 0.5f);
}

void Build(BLENDTABLES& arg_rT)
{
    float afFraction[256];
    for (uint32_t i = 0; i < 256; ++i)
        afFraction[i] = static_cast<float>(i) / 255.0f;
    for (uint32_t x = 0; x < 256; ++x)
    {
        for (uint32_t y = 0; y < 256; ++y)
        {
            arg_rT.MUL[x][y] = static_cast<uint8_t>(Round(static_cast<float>(x) * afFraction[y]));
            arg_rT.MUL2[x][y] = static_cast<uint8_t>(Round(255.0f * afFraction[x] * afFraction[y]));
            // The rounded quotient can exceed 255 by a step (white would wrap to black): clamp it.
            const uint32_t nDiv = y == 0 ? 0 : Round(static_cast<float>(x) / afFraction[y]);
            arg_rT.DIV[x][y] = static_cast<uint8_t>(nDiv > 255 ? 255 : nDiv);
        }
    }
    for (uint32_t x = 0; x < 256; ++x)
    {
        for (uint32_t y = 0; y < 256; ++y)
            arg_rT.OVER[x][y] = static_cast<uint8_t>(x + arg_rT.MUL2[255 - x][y]);
    }
}

}   // namespace

const BLENDTABLES& _InitBlendTables()
{
    // A function-local static is built exactly once even when threads race to it (the splash
    // screen's back end draws on its own thread).
    static const BLENDTABLES* s_pTables = [] {
        static BLENDTABLES s_oTables;
        Build(s_oTables);
        return &s_oTables;
    }();
    return *s_pTables;
}

uint32_t _Premultiply(uint32_t arg_nPixel)
{
    return _PremultiplyPixel(_InitBlendTables(), arg_nPixel);
}

}   // namespace WINGL
