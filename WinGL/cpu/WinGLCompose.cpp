#include "WinGL/cpu/WinGLCompose.h"

#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLBlend.h"

#include <algorithm>

namespace WINGL {

XYWH _QuadRect(const QUAD& arg_rQuad)
{
    if (arg_rQuad.topLeft.y == arg_rQuad.topRight.y && arg_rQuad.topLeft.x == arg_rQuad.bottomLeft.x)
        return XYWH{arg_rQuad.topLeft.x, arg_rQuad.topLeft.y, arg_rQuad.bottomRight.x - arg_rQuad.topLeft.x,
                    arg_rQuad.bottomRight.y - arg_rQuad.topLeft.y};
    const int32_t nCenterX =
        (arg_rQuad.topLeft.x + arg_rQuad.topRight.x + arg_rQuad.bottomLeft.x + arg_rQuad.bottomRight.x) / 4;
    const int32_t nCenterY =
        (arg_rQuad.topLeft.y + arg_rQuad.topRight.y + arg_rQuad.bottomLeft.y + arg_rQuad.bottomRight.y) / 4;
    return XYWH{nCenterX - arg_rQuad.width / 2, nCenterY - arg_rQuad.height / 2, arg_rQuad.width, arg_rQuad.height};
}

namespace {

uint32_t ToByte(float arg_f)
{
    const float f = arg_f < 0.0f ? 0.0f : (arg_f > 1.0f ? 1.0f : arg_f);
    return static_cast<uint32_t>(f * 255.0f + 0.5f);
}

}   // namespace

void _ComposeCPU(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const XYWH& arg_rSource,
                 const XYWH& arg_rDestination, const MATERIAL& arg_rMaterial)
{
    if (!arg_pTarget || !arg_pSource || arg_pTarget == arg_pSource)
        return;
    if (arg_rSource.w <= 0 || arg_rSource.h <= 0 || arg_rDestination.w <= 0 || arg_rDestination.h <= 0)
        return;
    const uint32_t nOpacity = ToByte(arg_rMaterial.color[3]);
    if (nOpacity == 0)
        return;
    arg_pTarget->_UpdateIfDirty();
    arg_pSource->_UpdateIfDirty();
    uint32_t* pnTarget = arg_pTarget->GetPixels();
    const uint32_t* pnSource = arg_pSource->GetPixels();
    if (!pnTarget || !pnSource)
        return;

    // The visible part: destination within the target's clip rectangle and image.
    const RECT6& rcClip = arg_pTarget->GetClip();
    const int32_t nLeft = std::max({arg_rDestination.x, rcClip.left, 0});
    const int32_t nTop = std::max({arg_rDestination.y, rcClip.top, 0});
    const int32_t nRight = std::min({arg_rDestination.x + arg_rDestination.w, rcClip.left + rcClip.width,
                                     static_cast<int32_t>(arg_pTarget->GetWidth())});
    const int32_t nBottom = std::min({arg_rDestination.y + arg_rDestination.h, rcClip.top + rcClip.height,
                                      static_cast<int32_t>(arg_pTarget->GetHeight())});
    if (nLeft >= nRight || nTop >= nBottom)
        return;

    const BLENDTABLES& rT = _InitBlendTables();
    const bool bTransparent = arg_pTarget->GetAlphaMode() == kAlphaTransparent;
    const uint32_t nSourceAlpha = arg_pSource->GetAlphaMode() == kAlphaTransparent ? 0 : 0xFF000000;
    const uint32_t anTint[3] = {ToByte(arg_rMaterial.color[2]), ToByte(arg_rMaterial.color[1]),
                                ToByte(arg_rMaterial.color[0])};   // blue, green, red
    const bool bTinted = anTint[0] != 255 || anTint[1] != 255 || anTint[2] != 255;
    const int32_t nSourceWidth = static_cast<int32_t>(arg_pSource->GetWidth());
    const int32_t nSourceHeight = static_cast<int32_t>(arg_pSource->GetHeight());
    const bool bSameSize = arg_rSource.w == arg_rDestination.w && arg_rSource.h == arg_rDestination.h;

    for (int32_t y = nTop; y < nBottom; ++y)
    {
        // Nearest sampling at the centre of each destination pixel.
        const int32_t nRow =
            bSameSize ? arg_rSource.y + (y - arg_rDestination.y)
                      : arg_rSource.y + static_cast<int32_t>((2 * static_cast<int64_t>(y - arg_rDestination.y) + 1) *
                                                             arg_rSource.h / (2 * arg_rDestination.h));
        if (nRow < 0 || nRow >= nSourceHeight)
            continue;
        const uint32_t* pSourceRow = pnSource + static_cast<size_t>(nRow) * arg_pSource->GetPitch();
        uint32_t* pTargetRow = pnTarget + static_cast<size_t>(y) * arg_pTarget->GetPitch();
        for (int32_t x = nLeft; x < nRight; ++x)
        {
            const int32_t nColumn =
                bSameSize
                    ? arg_rSource.x + (x - arg_rDestination.x)
                    : arg_rSource.x + static_cast<int32_t>((2 * static_cast<int64_t>(x - arg_rDestination.x) + 1) *
                                                           arg_rSource.w / (2 * arg_rDestination.w));
            if (nColumn < 0 || nColumn >= nSourceWidth)
                continue;
            uint32_t nPixel = pSourceRow[nColumn] | nSourceAlpha;
            if (bTinted)
            {
                uint32_t nTinted = nPixel & 0xFF000000;
                for (uint32_t c = 0; c < 3; ++c)
                    nTinted |= static_cast<uint32_t>(rT.MUL[(nPixel >> (8 * c)) & 0xFF][anTint[c]]) << (8 * c);
                nPixel = nTinted;
            }
            if ((nPixel >> 24) == 0)
                continue;   // nothing to lay over (and no rounding of the pixel below)
            if (nOpacity == 255 && (nPixel >> 24) == 255)
                pTargetRow[x] = bTransparent ? nPixel : nPixel & 0x00FFFFFF;
            else if (bTransparent)
                pTargetRow[x] = _OverWithOpacity(rT, pTargetRow[x], nPixel, nOpacity);
            else
                pTargetRow[x] = _Mix(rT, pTargetRow[x], nPixel, nOpacity);
        }
    }
}

}   // namespace WINGL
