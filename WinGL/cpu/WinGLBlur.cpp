// In-place blurs of the CPU images (the text shadow uses the red-channel one).
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLGdi.h"

#include <algorithm>

namespace WINGL {

namespace {

int32_t Clamp(int32_t arg_n, int32_t arg_nMax)
{
    return arg_n < 0 ? 0 : (arg_n > arg_nMax ? arg_nMax : arg_n);
}

// One pass of radius r over the outputs inside arg_rOut (right and bottom excluded, inside the
// image): each output (x + r, y + r) is the mean of the four pixels at (x, y), (x + 2r, y),
// (x, y + 2r), (x + 2r, y + 2r), coordinates clamped to the image; rows are written from the top
// as they are read. arg_nMask selects the channels kept; the others become 0.
void BlurPass(uint32_t* arg_pnPixels, int32_t arg_nWidth, int32_t arg_nHeight, int32_t arg_nPitch, int32_t r,
              uint32_t arg_nMask, const RECT& arg_rOut)
{
    const int32_t nMaxX = arg_nWidth - 1;
    const int32_t nMaxY = arg_nHeight - 1;
    for (int32_t y = arg_rOut.top - r; y + r < arg_rOut.bottom; ++y)
    {
        const uint32_t* pRow0 = arg_pnPixels + static_cast<size_t>(Clamp(y, nMaxY)) * arg_nPitch;
        const uint32_t* pRow1 = arg_pnPixels + static_cast<size_t>(Clamp(y + 2 * r, nMaxY)) * arg_nPitch;
        uint32_t* pOut = arg_pnPixels + static_cast<size_t>(y + r) * arg_nPitch;
        for (int32_t x = arg_rOut.left - r; x + r < arg_rOut.right; ++x)
        {
            const int32_t x0 = Clamp(x, nMaxX);
            const int32_t x1 = Clamp(x + 2 * r, nMaxX);
            const uint32_t a = pRow0[x0], b = pRow0[x1], c = pRow1[x0], d = pRow1[x1];
            uint32_t nResult = 0;
            for (uint32_t nShift = 0; nShift < 32; nShift += 8)
            {
                if (!((arg_nMask >> nShift) & 0xFF))
                    continue;
                const uint32_t n = (((a >> nShift) & 0xFF) + ((b >> nShift) & 0xFF) + ((c >> nShift) & 0xFF) +
                                    ((d >> nShift) & 0xFF)) /
                                   4;
                nResult |= n << nShift;
            }
            pOut[x + r] = nResult;
        }
    }
}

}   // namespace

void _BlurRed(OZSurfaceCPU* arg_pSurface, uint32_t arg_nRadius, const RECT* arg_prcOnly)
{
    if (!arg_pSurface || arg_nRadius == 0)
        return;
    arg_pSurface->_UpdateIfDirty();
    if (!arg_pSurface->GetPixels())
        return;
    const int32_t nWidth = static_cast<int32_t>(arg_pSurface->GetWidth());
    const int32_t nHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    RECT rcOut = {0, 0, nWidth, nHeight};
    if (arg_prcOnly)
    {
        rcOut.left = std::max<LONG>(arg_prcOnly->left, 0);
        rcOut.top = std::max<LONG>(arg_prcOnly->top, 0);
        rcOut.right = std::min<LONG>(arg_prcOnly->right, nWidth);
        rcOut.bottom = std::min<LONG>(arg_prcOnly->bottom, nHeight);
    }
    BlurPass(arg_pSurface->GetPixels(), nWidth, nHeight, static_cast<int32_t>(arg_pSurface->GetPitch()),
             static_cast<int32_t>(arg_nRadius), 0x00FF0000, rcOut);
}

void _Blur(OZSurfaceCPU* arg_pSurface, uint32_t arg_nPasses)
{
    if (!arg_pSurface)
        return;
    arg_pSurface->_UpdateIfDirty();
    if (!arg_pSurface->GetPixels())
        return;
    const uint32_t nMask = arg_pSurface->GetAlphaMode() == kAlphaTransparent ? 0xFFFFFFFF : 0x00FFFFFF;
    const int32_t nWidth = static_cast<int32_t>(arg_pSurface->GetWidth());
    const int32_t nHeight = static_cast<int32_t>(arg_pSurface->GetHeight());
    const RECT rcAll = {0, 0, nWidth, nHeight};
    for (uint32_t r = 1; r <= arg_nPasses; ++r)
        BlurPass(arg_pSurface->GetPixels(), nWidth, nHeight, static_cast<int32_t>(arg_pSurface->GetPitch()),
                 static_cast<int32_t>(r), nMask, rcAll);
}

}   // namespace WINGL
