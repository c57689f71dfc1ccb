#pragma once
// The blend operations of the CPU images: 8-bit channels, straight (not premultiplied) alpha, all
// through four 256 x 256 tables so that no pixel needs a division or a float. The tables are built
// once per process, by whichever thread needs them first.
#include <cstdint>

namespace WINGL {

struct BLENDTABLES
{
    uint8_t MUL[256][256];    // x * y / 255
    uint8_t MUL2[256][256];   // the same product through the fractions; products of two alphas
    uint8_t OVER[256][256];   // the alpha of alpha y laid over alpha x
    uint8_t DIV[256][256];    // x * 255 / y, clamped to 255 (0 for y = 0)
};

// Builds the tables (once; safe from any thread) and returns them.
const BLENDTABLES& _InitBlendTables();

inline uint32_t _Alpha(uint32_t arg_nPixel)
{
    return arg_nPixel >> 24;
}

// The colour laid over the pixel by the colour's alpha; an opaque colour replaces the pixel.
inline uint32_t _Over(const BLENDTABLES& arg_rT, uint32_t arg_nPixel, uint32_t arg_nColor)
{
    const uint32_t nAd = arg_nPixel >> 24;
    const uint32_t nAs = arg_nColor >> 24;
    const uint32_t nAo = arg_rT.OVER[nAd][nAs];
    const uint32_t nWd = arg_rT.MUL2[255 - nAs][nAd];
    const uint8_t* pDiv = arg_rT.DIV[0] + nAo;   // DIV[x][nAo] = pDiv[x * 256]
    const uint8_t* pMulD = arg_rT.MUL[0] + nWd;
    const uint8_t* pMulS = arg_rT.MUL[0] + nAs;
    uint32_t nResult = nAo << 24;
    for (uint32_t nShift = 0; nShift < 24; nShift += 8)
    {
        const uint32_t nD = (arg_nPixel >> nShift) & 0xFF;
        const uint32_t nS = (arg_nColor >> nShift) & 0xFF;
        nResult |= static_cast<uint32_t>(pDiv[(pMulD[nD * 256] + pMulS[nS * 256]) * 256]) << nShift;
    }
    return nResult;
}

// Over with the colour's alpha scaled by the opacity (0 to 255).
inline uint32_t _OverWithOpacity(const BLENDTABLES& arg_rT, uint32_t arg_nPixel, uint32_t arg_nColor,
                                 uint32_t arg_nOpacity)
{
    const uint32_t nAs = arg_rT.MUL2[arg_nColor >> 24][arg_nOpacity];
    return _Over(arg_rT, arg_nPixel, (arg_nColor & 0x00FFFFFF) | (nAs << 24));
}

// Colour mix for opaque images: the colour by its alpha times the opacity; the result's alpha is 0.
inline uint32_t _Mix(const BLENDTABLES& arg_rT, uint32_t arg_nPixel, uint32_t arg_nColor, uint32_t arg_nOpacity)
{
    const uint32_t nA = arg_rT.MUL2[arg_nColor >> 24][arg_nOpacity];
    uint32_t nResult = 0;
    for (uint32_t nShift = 0; nShift < 24; nShift += 8)
    {
        const uint32_t nD = (arg_nPixel >> nShift) & 0xFF;
        const uint32_t nS = (arg_nColor >> nShift) & 0xFF;
        const uint32_t n = arg_rT.MUL[nD][255 - nA] + arg_rT.MUL[nS][nA];
        nResult |= (n > 255 ? 255 : n) << nShift;
    }
    return nResult;
}

// Red, green and blue multiplied by the alpha, which stays.
inline uint32_t _PremultiplyPixel(const BLENDTABLES& arg_rT, uint32_t arg_nPixel)
{
    const uint32_t nA = arg_nPixel >> 24;
    uint32_t nResult = nA << 24;
    for (uint32_t nShift = 0; nShift < 24; nShift += 8)
        nResult |= static_cast<uint32_t>(arg_rT.MUL[(arg_nPixel >> nShift) & 0xFF][nA]) << nShift;
    return nResult;
}

// Premultiply of one pixel (builds the tables when needed).
uint32_t _Premultiply(uint32_t arg_nPixel);

}   // namespace WINGL
