/*
 * Draws one CPU surface onto another in software, either a source rectangle stretched into a
 * destination or the whole source repeated as tiles. Both drawing functions first run Prepare,
 * which turns away empty work, updates the two surfaces and finds the visible rectangle; only then
 * do they fetch pixel pointers. They next build one OZPixelCompose from the material and the alpha
 * modes and call it for the visible pixels, so what is fixed for a whole draw is worked out once.
 * Pixels are 0xAARRGGBB words and pitches count pixels, not bytes. _QuadRect stands apart and
 * reduces a quad to an upright rectangle.
 */
#include "WinGL/cpu/WinGLCompose.h"

#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLBlend.h"

#include <algorithm>
#include <cstdint>

#include <windows.h>

namespace WINGL {

XYWH _QuadRect(const QUAD& arg_rQuad)
{
    // A level top edge and a vertical left edge mark the quad as unturned. Its size then comes
    // from the corners, not from the width and height fields.
    if (arg_rQuad.topLeft.y == arg_rQuad.topRight.y && arg_rQuad.topLeft.x == arg_rQuad.bottomLeft.x)
        return XYWH{arg_rQuad.topLeft.x, arg_rQuad.topLeft.y, arg_rQuad.bottomRight.x - arg_rQuad.topLeft.x,
                    arg_rQuad.bottomRight.y - arg_rQuad.topLeft.y};
    // The mean of the four corners is the centre. Corners (10,0), (20,10), (0,10) and (10,20) with
    // width and height 14 give the centre (10,10) and so the rectangle 3, 3, 14, 14.
    const int32_t nCenterX =
        (arg_rQuad.topLeft.x + arg_rQuad.topRight.x + arg_rQuad.bottomLeft.x + arg_rQuad.bottomRight.x) / 4;
    const int32_t nCenterY =
        (arg_rQuad.topLeft.y + arg_rQuad.topRight.y + arg_rQuad.bottomLeft.y + arg_rQuad.bottomRight.y) / 4;
    return XYWH{nCenterX - arg_rQuad.width / 2, nCenterY - arg_rQuad.height / 2, arg_rQuad.width, arg_rQuad.height};
}

namespace {

// Clamps to 0..1 before scaling, so the result fits a byte, and rounds to nearest: 0.5 becomes
// 128. Values below about 0.002 become 0, which Prepare takes as fully transparent.
uint32_t ToByte(float arg_f)
{
    const float f = arg_f < 0.0f ? 0.0f : (arg_f > 1.0f ? 1.0f : arg_f);
    return static_cast<uint32_t>(f * 255.0f + 0.5f);
}

}   // namespace

namespace {

// How one source pixel lands on a target pixel: the material's opacity and tint, and the target's
// and source's alpha modes.
class OZPixelCompose
{
public:
    OZPixelCompose(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const MATERIAL& arg_rMaterial,
                   uint32_t arg_nOpacity)
        : _rT(_InitBlendTables()),
          _bTransparent(arg_pTarget->GetAlphaMode() == kAlphaTransparent),
          _nSourceAlpha(arg_pSource->GetAlphaMode() == kAlphaTransparent ? 0 : 0xFF000000),
          _anTint{ToByte(arg_rMaterial.color[2]), ToByte(arg_rMaterial.color[1]),
                  ToByte(arg_rMaterial.color[0])},   // blue, green, red
          _bTinted(_anTint[0] != 255 || _anTint[1] != 255 || _anTint[2] != 255),
          _nOpacity(arg_nOpacity)
    {
    }

    // Inlined into the pixel loops: a call per pixel cost as much as the work.
    [[gnu::always_inline]] inline void operator()(uint32_t& arg_rTarget, uint32_t arg_nSource) const
    {
        // An opaque source may hold anything in its alpha byte, so the mask forces it to 255; for
        // a transparent source the mask is 0 and the alpha stays.
        uint32_t nPixel = arg_nSource | _nSourceAlpha;
        if (_bTinted)
        {
            // The tint changes colour only. Channel c sits at bit 8 * c, so 0 is blue, which is
            // why _anTint is stored blue first.
            uint32_t nTinted = nPixel & 0xFF000000;
            for (uint32_t c = 0; c < 3; ++c)
                nTinted |= static_cast<uint32_t>(_rT.MUL[(nPixel >> (8 * c)) & 0xFF][_anTint[c]]) << (8 * c);
            nPixel = nTinted;
        }
        if ((nPixel >> 24) == 0)
            return;   // nothing to lay over (and no rounding of the pixel below)
        // With full opacity and full alpha nothing of the target shows through, so the pixel is
        // stored without blending. An opaque target gets alpha byte 0 here.
        if (_nOpacity == 255 && (nPixel >> 24) == 255)
            arg_rTarget = _bTransparent ? nPixel : nPixel & 0x00FFFFFF;
        else if (_bTransparent)
            arg_rTarget = _OverWithOpacity(_rT, arg_rTarget, nPixel, _nOpacity);
        else
            arg_rTarget = _Mix(_rT, arg_rTarget, nPixel, _nOpacity);
    }

private:
    const BLENDTABLES& _rT;
    const bool _bTransparent;
    const uint32_t _nSourceAlpha;
    const uint32_t _anTint[3];
    // Members are initialised in the order of their declaration, and this one is computed from
    // _anTint, so it must stay declared after it.
    const bool _bTinted;
    const uint32_t _nOpacity;
};

// The part of the destination within the target's clip rectangle and image; false when none.
bool VisiblePart(OZSurfaceCPU* arg_pTarget, const XYWH& arg_rDestination, RECT& arg_rVisible)
{
    const RECT6& rcClip = arg_pTarget->GetClip();
    // The left edge is the largest of the three lower bounds and the right edge the smallest of
    // the upper ones. A destination at x -5 of width 20, on a target 12 wide with a clip of 0 to
    // 100, leaves columns 0 to 11.
    arg_rVisible.left = static_cast<LONG>(std::max<int64_t>({arg_rDestination.x, rcClip.left, 0}));
    arg_rVisible.top = static_cast<LONG>(std::max<int64_t>({arg_rDestination.y, rcClip.top, 0}));
    // The sums are made in 64 bits, so a destination or clip near the top of the 32-bit range
    // cannot wrap round to a negative edge.
    arg_rVisible.right = static_cast<LONG>(std::min<int64_t>(
        {static_cast<int64_t>(arg_rDestination.x) + arg_rDestination.w,
         static_cast<int64_t>(rcClip.left) + rcClip.width, static_cast<int64_t>(arg_pTarget->GetWidth())}));
    arg_rVisible.bottom = static_cast<LONG>(std::min<int64_t>(
        {static_cast<int64_t>(arg_rDestination.y) + arg_rDestination.h,
         static_cast<int64_t>(rcClip.top) + rcClip.height, static_cast<int64_t>(arg_pTarget->GetHeight())}));
    return arg_rVisible.left < arg_rVisible.right && arg_rVisible.top < arg_rVisible.bottom;
}

// Both images brought up to date; false when there is nothing to draw (no pixels, an empty
// destination, a transparent material, or nothing visible).
bool Prepare(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const XYWH& arg_rDestination,
             const MATERIAL& arg_rMaterial, RECT& arg_rVisible)
{
    // Drawing a surface onto itself is refused too, since later pixels would read what earlier
    // ones had just written.
    if (!arg_pTarget || !arg_pSource || arg_pTarget == arg_pSource)
        return false;
    if (arg_rDestination.w <= 0 || arg_rDestination.h <= 0 || ToByte(arg_rMaterial.color[3]) == 0)
        return false;
    // The updates come before any size, clip or pixel pointer is read here, and the callers fetch
    // their own pointers after this returns.
    arg_pTarget->_UpdateIfDirty();
    arg_pSource->_UpdateIfDirty();
    // The order matters: arg_rVisible is filled only when every earlier test holds, so callers
    // must not read it after false. The non-zero source size also keeps the pattern's modulo from
    // dividing by zero.
    return arg_pTarget->GetPixels() && arg_pSource->GetPixels() && arg_pSource->GetWidth() &&
           arg_pSource->GetHeight() && VisiblePart(arg_pTarget, arg_rDestination, arg_rVisible);
}

}   // namespace

void _ComposeCPU(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const XYWH& arg_rSource,
                 const XYWH& arg_rDestination, const MATERIAL& arg_rMaterial)
{
    RECT rcVisible;
    if (arg_rSource.w <= 0 || arg_rSource.h <= 0 ||
        !Prepare(arg_pTarget, arg_pSource, arg_rDestination, arg_rMaterial, rcVisible))
        return;
    uint32_t* pnTarget = arg_pTarget->GetPixels();
    const uint32_t* pnSource = arg_pSource->GetPixels();
    const OZPixelCompose compose(arg_pTarget, arg_pSource, arg_rMaterial, ToByte(arg_rMaterial.color[3]));
    const int32_t nSourceWidth = static_cast<int32_t>(arg_pSource->GetWidth());
    const int32_t nSourceHeight = static_cast<int32_t>(arg_pSource->GetHeight());
    const bool bSameSize = arg_rSource.w == arg_rDestination.w && arg_rSource.h == arg_rDestination.h;

    // Nearest sampling at the centre of each destination pixel: source column
    // x0 + (2 * (x - dx) + 1) * sw / (2 * dw), stepped without a division per pixel (the visible part
    // starts at or after the destination's left, so the numerator never goes below 0).
    const int64_t nDenominator = 2 * static_cast<int64_t>(arg_rDestination.w);
    // Starts at the first visible column, not at the destination's left. For a source width of 3
    // drawn 6 wide the denominator is 12 and the step 6, so numerators 3, 9, 15, 21, 27, 33 pick
    // columns 0, 0, 1, 1, 2, 2; with two columns clipped off, the start is 15.
    const int64_t nFirst = (2 * static_cast<int64_t>(rcVisible.left - arg_rDestination.x) + 1) * arg_rSource.w;
    const int64_t nStep = 2 * static_cast<int64_t>(arg_rSource.w);
    const int64_t nStepWhole = nStep / nDenominator;
    const int64_t nStepRest = nStep % nDenominator;
    for (int32_t y = rcVisible.top; y < rcVisible.bottom; ++y)
    {
        // Rows use the same centre sampling with one division per row: 4 source rows drawn 2 high
        // give rows 1 and 3. At equal sizes the formula reduces to the plain offset.
        const int32_t nRow =
            bSameSize ? arg_rSource.y + (y - arg_rDestination.y)
                      : arg_rSource.y + static_cast<int32_t>((2 * static_cast<int64_t>(y - arg_rDestination.y) + 1) *
                                                             arg_rSource.h / (2 * arg_rDestination.h));
        // The source rectangle may reach beyond the source image; target rows that map there keep
        // their pixels.
        if (nRow < 0 || nRow >= nSourceHeight)
            continue;
        const uint32_t* pSourceRow = pnSource + static_cast<size_t>(nRow) * arg_pSource->GetPitch();
        uint32_t* pTargetRow = pnTarget + static_cast<size_t>(y) * arg_pTarget->GetPitch();
        if (bSameSize)
        {
            // Columns that fall outside the source are left out, as below.
            const int32_t nShift = arg_rSource.x - arg_rDestination.x;
            // Solves 0 <= x + nShift < nSourceWidth for x, so the loop needs no test per pixel.
            // Source x -2 drawn at 10 gives a shift of -12, and the first column drawn is 12. When
            // nothing overlaps, nRight is not above nLeft and the loop does not run.
            const int32_t nLeft = std::max<int32_t>(rcVisible.left, -nShift);
            const int32_t nRight = std::min<int32_t>(rcVisible.right, nSourceWidth - nShift);
            for (int32_t x = nLeft; x < nRight; ++x)
                compose(pTargetRow[x], pSourceRow[x + nShift]);
            continue;
        }
        int64_t nWhole = nFirst / nDenominator;
        int64_t nRest = nFirst % nDenominator;
        for (int32_t x = rcVisible.left; x < rcVisible.right; ++x)
        {
            const int64_t nColumn = arg_rSource.x + nWhole;
            // Only the drawing is skipped outside the source; the stepping below must still run,
            // or later columns would sample the wrong place.
            if (nColumn >= 0 && nColumn < nSourceWidth)
                compose(pTargetRow[x], pSourceRow[nColumn]);
            nWhole += nStepWhole;
            nRest += nStepRest;
            // Both remainders are below the denominator, so their sum is below twice that and a
            // single carry is enough.
            if (nRest >= nDenominator)
            {
                ++nWhole;
                nRest -= nDenominator;
            }
        }
    }
}

void _ComposePatternCPU(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const XYWH& arg_rDestination,
                        const MATERIAL& arg_rMaterial)
{
    RECT rcVisible;
    if (!Prepare(arg_pTarget, arg_pSource, arg_rDestination, arg_rMaterial, rcVisible))
        return;
    uint32_t* pnTarget = arg_pTarget->GetPixels();
    const uint32_t* pnSource = arg_pSource->GetPixels();
    const int64_t nTileWidth = arg_pSource->GetWidth();
    const int64_t nTileHeight = arg_pSource->GetHeight();
    const OZPixelCompose compose(arg_pTarget, arg_pSource, arg_rMaterial, ToByte(arg_rMaterial.color[3]));
    // Tiles are laid from the destination's corner, which lies at or before the visible part.
    const int32_t nFirstColumn =
        static_cast<int32_t>((rcVisible.left - static_cast<int64_t>(arg_rDestination.x)) % nTileWidth);
    // Prepare guarantees a non-negative difference, so the remainder is a valid row. With tiles 16
    // high, a destination at y 10 and a visible top of 45, drawing starts at tile row 3.
    int32_t nRow = static_cast<int32_t>((rcVisible.top - static_cast<int64_t>(arg_rDestination.y)) % nTileHeight);
    for (int32_t y = rcVisible.top; y < rcVisible.bottom; ++y)
    {
        const uint32_t* pSourceRow = pnSource + static_cast<size_t>(nRow) * arg_pSource->GetPitch();
        uint32_t* pTargetRow = pnTarget + static_cast<size_t>(y) * arg_pTarget->GetPitch();
        // Each target row begins at the same tile column; from there the counter wraps at the
        // tile's width, which avoids a modulo per pixel.
        int32_t nColumn = nFirstColumn;
        for (int32_t x = rcVisible.left; x < rcVisible.right; ++x)
        {
            compose(pTargetRow[x], pSourceRow[nColumn]);
            if (++nColumn == nTileWidth)
                nColumn = 0;
        }
        if (++nRow == nTileHeight)
            nRow = 0;
    }
}

}   // namespace WINGL
