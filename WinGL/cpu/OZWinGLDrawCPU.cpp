// The CPU image routines: rectangles, line strips (plain and anti-aliased), bars and text.
#include "WinGL/OZWinGL.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLBlend.h"
#include "WinGL/cpu/WinGLGdi.h"
#include "gui/OZDC.h"
#include "gui/OZText.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace WINGL {

namespace {

// A surface's pixels ready for drawing, or null.
uint32_t* Pixels(OZSurfaceCPU* arg_pSurface)
{
    if (!arg_pSurface)
        return nullptr;
    arg_pSurface->_UpdateIfDirty();
    return arg_pSurface->GetPixels();
}

// Plots one pixel with OverWithOpacity when it lies inside the image.
inline void Plot(const BLENDTABLES& arg_rT, OZSurfaceCPU* arg_pSurface, int32_t arg_nX, int32_t arg_nY,
                 uint32_t arg_nColor, uint32_t arg_nOpacity)
{
    if (arg_nX < 0 || arg_nY < 0 || arg_nX >= static_cast<int32_t>(arg_pSurface->GetWidth()) ||
        arg_nY >= static_cast<int32_t>(arg_pSurface->GetHeight()))
        return;
    uint32_t& rPixel = arg_pSurface->GetPixels()[static_cast<size_t>(arg_nY) * arg_pSurface->GetPitch() + arg_nX];
    rPixel = _OverWithOpacity(arg_rT, rPixel, arg_nColor, arg_nOpacity);
}

// A coordinate truncated towards zero; beyond the 32-bit range it stops at the range's ends, and a
// value that is not a number reads as the lowest (outside every image).
int32_t Truncate(float arg_f)
{
    if (!(arg_f > -2147483648.0f))
        return INT32_MIN;
    if (arg_f >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(arg_f);
}

const float kFarRow = 1073741824.0f;   // 2^30

bool XInside(int32_t arg_nX, uint32_t arg_nWidth)
{
    return arg_nX >= 0 && arg_nX < static_cast<int32_t>(arg_nWidth);
}

float FractionalPart(float arg_f)
{
    return arg_f - std::floor(arg_f);
}

// Lays a colour over the surface through the red channel of the scratch image (coverage times
// alpha), over the rectangle clipped to the surface.
void Composite(OZSurfaceCPU* arg_pSurface, OZSurfaceCPU* arg_pScratch, const RECT& arg_rRect, uint32_t arg_nColor)
{
    const BLENDTABLES& rT = _InitBlendTables();
    const int32_t nWidth = static_cast<int32_t>(arg_pSurface->GetWidth());
    const int32_t nHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    const int32_t nLeft = arg_rRect.left < 0 ? 0 : arg_rRect.left;
    const int32_t nTop = arg_rRect.top < 0 ? 0 : arg_rRect.top;
    const int32_t nRight = arg_rRect.right < nWidth - 1 ? arg_rRect.right : nWidth - 1;
    const int32_t nBottom = arg_rRect.bottom < nHeight - 1 ? arg_rRect.bottom : nHeight - 1;
    const bool bTransparent = arg_pSurface->GetAlphaMode() == kAlphaTransparent;
    for (int32_t y = nTop; y <= nBottom; ++y)
    {
        uint32_t* pRow = arg_pSurface->GetPixels() + static_cast<size_t>(y) * arg_pSurface->GetPitch();
        const uint32_t* pMask = arg_pScratch->GetPixels() + static_cast<size_t>(y) * arg_pScratch->GetPitch();
        for (int32_t x = nLeft; x <= nRight; ++x)
        {
            const uint32_t r = (pMask[x] >> 16) & 0xFF;
            if (r == 0)
                continue;
            pRow[x] = bTransparent ? _OverWithOpacity(rT, pRow[x], arg_nColor, r) : _Mix(rT, pRow[x], arg_nColor, r);
        }
    }
}

}   // namespace

void OZWinGL::_FillRectCPU(OZSurfaceCPU* arg_pSurface, const QUAD& arg_rQuad, uint32_t arg_nColor)
{
    uint32_t* pnPixels = Pixels(arg_pSurface);
    const uint32_t nAlpha = arg_nColor >> 24;
    if (!pnPixels || nAlpha == 0)
        return;
    const int32_t nWidth = static_cast<int32_t>(arg_pSurface->GetWidth());
    const int32_t nHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    const int32_t nLeft = arg_rQuad.topLeft.x < 0 ? 0 : arg_rQuad.topLeft.x;
    const int32_t nTop = arg_rQuad.topLeft.y < 0 ? 0 : arg_rQuad.topLeft.y;
    const int32_t nRightIn = arg_rQuad.topLeft.x + arg_rQuad.width - 1;
    const int32_t nBottomIn = arg_rQuad.topLeft.y + arg_rQuad.height - 1;
    const int32_t nRight = nRightIn < nWidth - 1 ? nRightIn : nWidth - 1;
    const int32_t nBottom = nBottomIn < nHeight - 1 ? nBottomIn : nHeight - 1;
    // Nothing when nothing is left after clipping. A one-pixel-wide or -high rectangle (a rule, a
    // caret, a thin bar) is filled like any other.
    if (nRight < nLeft || nBottom < nTop)
        return;

    const BLENDTABLES& rT = _InitBlendTables();
    const bool bTransparent = arg_pSurface->GetAlphaMode() == kAlphaTransparent;
    // Opaque images take the colour as it is; a partial alpha byte becomes a OR a * a (no blend).
    const uint32_t nOpaqueValue =
        nAlpha == 255 ? arg_nColor : (arg_nColor & 0x00FFFFFF) | ((nAlpha | rT.MUL2[nAlpha][nAlpha]) << 24);
    for (int32_t y = nTop; y <= nBottom; ++y)
    {
        uint32_t* pRow = pnPixels + static_cast<size_t>(y) * arg_pSurface->GetPitch();
        for (int32_t x = nLeft; x <= nRight; ++x)
        {
            if (!bTransparent)
                pRow[x] = nOpaqueValue;
            else if (nAlpha == 255)
                pRow[x] = _Over(rT, pRow[x], arg_nColor);
            else
                pRow[x] = _OverWithOpacity(rT, pRow[x], arg_nColor, nAlpha);
        }
    }
}

void OZWinGL::_DrawLinesCPU(OZSurfaceCPU* arg_pSurface, const float* arg_pfPoints, uint32_t arg_nCount,
                            uint32_t arg_nColor)
{
    if (!arg_pfPoints || arg_nCount == 0 || (arg_nColor >> 24) == 0)
        return;
    if (!Pixels(arg_pSurface))
        return;
    const BLENDTABLES& rT = _InitBlendTables();
    const uint32_t nOpacity = arg_nColor >> 24;
    const uint32_t nWidth = arg_pSurface->GetWidth();
    const int64_t nHeight = static_cast<int64_t>(arg_pSurface->GetHeight());
    for (uint32_t k = 0; k + 1 < arg_nCount; ++k)
    {
        // An end that is not a number has no place: it ends the strip like an end outside.
        if (std::isnan(arg_pfPoints[2 * k + 1]) || std::isnan(arg_pfPoints[2 * k + 3]))
            return;
        const int64_t x0 = Truncate(arg_pfPoints[2 * k]);
        const int64_t y0 = Truncate(arg_pfPoints[2 * k + 1]);
        const int64_t x1 = Truncate(arg_pfPoints[2 * k + 2]);
        const int64_t y1 = Truncate(arg_pfPoints[2 * k + 3]);
        // An end outside the image's columns drops the rest of the strip.
        if (!XInside(static_cast<int32_t>(x0), nWidth) || !XInside(static_cast<int32_t>(x1), nWidth))
            return;
        // Bresenham from the first end; the segment's last pixel is the next segment's first.
        const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
        const int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1, sy = y0 < y1 ? 1 : -1;
        int64_t x = x0, y = y0, nFirst = 0, nLast = 0;
        int64_t nError = dx - dy;
        if (dx > dy)
        {
            // One column per step: both ends lie in the image, so the steps are few.
            nLast = dx - 1;
        }
        else
        {
            // One row per step: only the steps on the image's rows are walked. Step i sits on
            // row y0 + sy * i, in column x0 + sx * (2 * i * dx + dy) / (2 * dy), where the step
            // by step walk from the first end would be too.
            nFirst = sy > 0 ? std::max<int64_t>(0, -y0) : std::max<int64_t>(0, y0 - (nHeight - 1));
            nLast = std::min(dy - 1, sy > 0 ? nHeight - 1 - y0 : y0);
            if (nFirst > nLast)
                continue;
            const int64_t nColumns = static_cast<int64_t>(
                (2 * static_cast<uint64_t>(nFirst) * static_cast<uint64_t>(dx) + static_cast<uint64_t>(dy)) /
                (2 * static_cast<uint64_t>(dy)));
            x = x0 + sx * nColumns;
            y = y0 + sy * nFirst;
            nError = dx - dy + nFirst * dx - nColumns * dy;
        }
        for (int64_t i = nFirst; i <= nLast; ++i)
        {
            if (y >= 0 && y < nHeight)
                Plot(rT, arg_pSurface, static_cast<int32_t>(x), static_cast<int32_t>(y), arg_nColor, nOpacity);
            const int64_t e2 = 2 * nError;
            if (e2 >= -dy)
            {
                nError -= dy;
                x += sx;
            }
            if (e2 <= dx)
            {
                nError += dx;
                y += sy;
            }
        }
    }
}

void OZWinGL::_DrawLinesSmoothCPU(OZSurfaceCPU* arg_pSurface, const float* arg_pfPoints, uint32_t arg_nCount,
                                  uint32_t arg_nColor)
{
    if (!arg_pfPoints || arg_nCount == 0 || (arg_nColor >> 24) == 0)
        return;
    if (!Pixels(arg_pSurface))
        return;
    const BLENDTABLES& rT = _InitBlendTables();
    const float fAlpha = static_cast<float>(arg_nColor >> 24);
    const uint32_t nWidth = arg_pSurface->GetWidth();
    auto plot = [&](int32_t x, int32_t y, float arg_fIntensity) {
        if (arg_fIntensity <= 0.0f)
            return;
        Plot(rT, arg_pSurface, x, y, arg_nColor, static_cast<uint32_t>(arg_fIntensity * fAlpha));
    };
    const int32_t nHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    for (uint32_t k = 0; k + 1 < arg_nCount; ++k)
    {
        float x0 = arg_pfPoints[2 * k], y0 = arg_pfPoints[2 * k + 1];
        float x1 = arg_pfPoints[2 * k + 2], y1 = arg_pfPoints[2 * k + 3];
        if (!XInside(Truncate(x0), nWidth) || !XInside(Truncate(x1), nWidth) || x0 < 0.0f || x1 < 0.0f ||
            std::isnan(y0) || std::isnan(y1))
            return;
        // Far rows are all alike outside the image: kept within a range where every step below is
        // exact in integers.
        y0 = std::min(std::max(y0, -kFarRow), kFarRow);
        y1 = std::min(std::max(y1, -kFarRow), kFarRow);
        const bool bSteep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
        if (bSteep)
        {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
        if (x0 > x1)
        {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float dx = x1 - x0;
        const float fGradient = dx == 0.0f ? 1.0f : (y1 - y0) / dx;
        auto plot2 = [&](int32_t a, int32_t b, float arg_fIntensity) {
            if (bSteep)
                plot(b, a, arg_fIntensity);
            else
                plot(a, b, arg_fIntensity);
        };
        // First end.
        float xEnd = std::round(x0);
        const float yFirst = y0 + fGradient * (xEnd - x0);
        float yEnd = yFirst;
        float xGap = 1.0f - FractionalPart(x0 + 0.5f);
        const int32_t xStart = static_cast<int32_t>(xEnd);
        const int32_t yStart = static_cast<int32_t>(std::floor(yEnd));
        plot2(xStart, yStart, (1.0f - FractionalPart(yEnd)) * xGap);
        plot2(xStart, yStart + 1, FractionalPart(yEnd) * xGap);
        float fInterY = yEnd + fGradient;
        // Second end.
        xEnd = std::round(x1);
        yEnd = y1 + fGradient * (xEnd - x1);
        xGap = FractionalPart(x1 + 0.5f);
        const int32_t xStop = static_cast<int32_t>(xEnd);
        const int32_t yStop = static_cast<int32_t>(std::floor(yEnd));
        plot2(xStop, yStop, (1.0f - FractionalPart(yEnd)) * xGap);
        plot2(xStop, yStop + 1, FractionalPart(yEnd) * xGap);
        // Between the ends: two pixels per step, only over the steps that reach the image (a steep
        // segment steps through rows, which may run far outside it).
        int32_t xFirst = xStart + 1;
        int32_t xLast = xStop - 1;
        if (bSteep)
        {
            if (xFirst < 0)
            {
                fInterY = yFirst + fGradient * static_cast<float>(0 - xStart);
                xFirst = 0;
            }
            xLast = std::min(xLast, nHeight - 1);
        }
        for (int32_t x = xFirst; x <= xLast; ++x)
        {
            const int32_t y = static_cast<int32_t>(std::floor(fInterY));
            plot2(x, y, 1.0f - FractionalPart(fInterY));
            plot2(x, y + 1, FractionalPart(fInterY));
            fInterY += fGradient;
        }
    }
}

void OZWinGL::_DrawBarsCPU(OZSurfaceCPU* arg_pSurface, const float* arg_pfPoints, uint32_t arg_nCount,
                           uint32_t arg_nColor)
{
    if (!arg_pfPoints || arg_nCount == 0 || (arg_nColor >> 24) == 0)
        return;
    uint32_t* pnPixels = Pixels(arg_pSurface);
    if (!pnPixels)
        return;
    const BLENDTABLES& rT = _InitBlendTables();
    const uint32_t nOpacity = arg_nColor >> 24;
    const int32_t nHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    // The last point is not drawn; a point's y is its bar's height above the bottom row.
    for (uint32_t k = 0; k + 1 < arg_nCount; ++k)
    {
        const int32_t x = static_cast<int32_t>(arg_pfPoints[2 * k]);
        if (!XInside(x, arg_pSurface->GetWidth()))
            continue;
        int32_t nTop = static_cast<int32_t>(static_cast<float>(nHeight - 1) - arg_pfPoints[2 * k + 1]);
        if (nTop < 0)
            nTop = 0;
        for (int32_t y = nTop; y <= nHeight - 1; ++y)
        {
            uint32_t& rPixel = pnPixels[static_cast<size_t>(y) * arg_pSurface->GetPitch() + x];
            rPixel = _OverWithOpacity(rT, rPixel, arg_nColor, nOpacity);
        }
    }
}

void OZWinGL::_DrawTextCPU(OZSurfaceCPU* arg_pSurface, OZText& arg_rText)
{
    if (!Pixels(arg_pSurface) || arg_rText._sText.empty() || (arg_rText._nColor >> 24) == 0)
        return;
    const int32_t nSurfaceWidth = static_cast<int32_t>(arg_pSurface->GetWidth());
    const int32_t nSurfaceHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    const OZRect& rcText = arg_rText._rcText;
    const OZRect& rcInsets = arg_rText._rcMargins;   // left, top, right (width field), bottom (height field)
    const int32_t nLeft = rcText.left + rcInsets.left;
    int32_t nTop = rcText.top + rcInsets.top;
    const int32_t nWidth = rcText.width - rcInsets.left - rcInsets.width;
    const int32_t nHeight = rcText.height - rcInsets.top - rcInsets.height;
    if (nLeft >= nSurfaceWidth || nTop >= nSurfaceHeight || nWidth < 1 || nHeight < 1)
        return;

    HFONT hFont = arg_rText._oFont.GetHandle();
    // Formats come from skins: DrawText must neither write into the text (DT_MODIFYSTRING writes the
    // shortened text back, past the end of a short one) nor only measure instead of drawing.
    uint32_t nFormat = arg_rText._nFormat & ~static_cast<uint32_t>(DT_MODIFYSTRING | DT_CALCRECT);
    // DrawText centres single lines only: wrapped text is centred here by its measured height.
    if ((nFormat & DT_VCENTER) && (nFormat & DT_WORDBREAK))
    {
        nFormat &= ~static_cast<uint32_t>(DT_SINGLELINE | DT_VCENTER);
        OZDC oDC;
        OZRect rcMeasured;
        OZFont::MeasureText(rcMeasured, arg_rText._sText, hFont, nWidth, nFormat, oDC);
        oDC.Release();
        nTop += static_cast<int32_t>(std::lround((nHeight - rcMeasured.height) * 0.5));
    }
    RECT rc = {nLeft, nTop, nLeft + nWidth - 1, nTop + nHeight - 1};

    OZSurfaceCPU* pScratch = arg_pSurface->_PrepareScratch();
    if (!pScratch)
        return;
    // Only the scratch around the text is used: the text (clipped to its rectangle), its shadow two
    // pixels further, and what the blur spreads of it (each pixel further out gets at most half of
    // the one before: nothing after 9). Clearing and blurring the whole image for each text made
    // every frame of a window with many labels slow. Unclipped text may land anywhere.
    const LONG kAround = 16;
    RECT rcUsed = {rc.left - kAround, rc.top - kAround, rc.right + 3 + kAround, rc.bottom + 3 + kAround};
    if (nFormat & DT_NOCLIP)
        rcUsed = RECT{0, 0, nSurfaceWidth, nSurfaceHeight};
    // The blur reads one pixel around what it writes: that ring is cleared too.
    const RECT rcCleared = {rcUsed.left - 1, rcUsed.top - 1, rcUsed.right + 1, rcUsed.bottom + 1};
    pScratch->_ClearRect(rcCleared);
    HDC hDC = pScratch->GetDC();
    HGDIOBJ hOldFont = hFont ? SelectObject(hDC, hFont) : nullptr;
    SetBkMode(hDC, TRANSPARENT);
    // The red channel of each scratch pixel receives coverage times the colour's alpha.
    SetTextColor(hDC, RGB(arg_rText._nColor >> 24, 0, 0));

    if (arg_rText._nFlags & (OZText::kShadow | OZText::kShadowBlur))
    {
        OffsetRect(&rc, 2, 2);
        DrawTextW(hDC, arg_rText._sText.c_str(), -1, &rc, nFormat);
        GdiFlush();
        if (arg_rText._nFlags & OZText::kShadowBlur)
            _BlurRed(pScratch, 1, &rcUsed);
        Composite(arg_pSurface, pScratch, rc, 0xFF000000);
        pScratch->_ClearRect(rcCleared);
        OffsetRect(&rc, -2, -2);
    }
    DrawTextW(hDC, arg_rText._sText.c_str(), -1, &rc, nFormat);
    GdiFlush();
    Composite(arg_pSurface, pScratch, rc, arg_rText._nColor);
    if (hOldFont)
        SelectObject(hDC, hOldFont);
}

}   // namespace WINGL
