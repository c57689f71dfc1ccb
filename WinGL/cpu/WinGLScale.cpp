// Image scaling of the CPU images.
#include "WinGL/cpu/WinGLGdi.h"

namespace WINGL {

// Maps the first target pixel onto the first source pixel and spreads the rest evenly up to the
// last one, then mixes the four neighbours of each position. A target size of 0 writes nothing, as
// the loops do not run.
void _ScaleBilinear(const uint32_t* arg_pnSource, uint32_t arg_nSourceWidth, uint32_t arg_nSourceHeight,
                    uint32_t arg_nSourcePitch, uint32_t* arg_pnTarget, uint32_t arg_nTargetWidth,
                    uint32_t arg_nTargetHeight, uint32_t arg_nTargetPitch)
{
    if (!arg_pnSource || !arg_pnTarget || arg_nSourceWidth == 0 || arg_nSourceHeight == 0)
        return;
    // 15 fraction bits (32768 = 1.0). A target of one column or row has no step: it samples the
    // first source column or row instead of dividing by zero.
    const int64_t nStepX =
        arg_nTargetWidth > 1 ? ((static_cast<int64_t>(arg_nSourceWidth) << 15) - 32768) / (arg_nTargetWidth - 1) : 0;
    // Source height 2 to target height 3 gives a step of 16384, so rows are sampled at 0, 0.5 and
    // 1. The division rounds down, so the last position can fall a little short of the last source
    // row but never beyond it.
    const int64_t nStepY =
        arg_nTargetHeight > 1 ? ((static_cast<int64_t>(arg_nSourceHeight) << 15) - 32768) / (arg_nTargetHeight - 1) : 0;
    for (uint32_t j = 0; j < arg_nTargetHeight; ++j)
    {
        const int64_t y = static_cast<int64_t>(j) * nStepY;
        const uint32_t nRow = static_cast<uint32_t>(y >> 15);
        const uint32_t fy = static_cast<uint32_t>(y & 32767);
        // The last source row has no row below it and serves as its own lower neighbour, which
        // keeps the read inside the image.
        const uint32_t nLower = nRow < arg_nSourceHeight - 1 ? nRow + 1 : nRow;
        const uint32_t* pTop = arg_pnSource + static_cast<size_t>(nRow) * arg_nSourcePitch;
        const uint32_t* pBottom = arg_pnSource + static_cast<size_t>(nLower) * arg_nSourcePitch;
        uint32_t* pOut = arg_pnTarget + static_cast<size_t>(j) * arg_nTargetPitch;
        for (uint32_t i = 0; i < arg_nTargetWidth; ++i)
        {
            const int64_t x = static_cast<int64_t>(i) * nStepX;
            const uint32_t nColumn = static_cast<uint32_t>(x >> 15);
            const uint32_t fx = static_cast<uint32_t>(x & 32767);
            const uint32_t nRight = nColumn < arg_nSourceWidth - 1 ? nColumn + 1 : nColumn;
            // The four weights add up to exactly 32768, because the left ones are what remains of
            // each row's share after the right ones. This way rounding loses nothing and an even
            // colour stays unchanged. With fx and fy both 16384, each weight is 8192. The products
            // stay below 2^30, within 32 bits.
            const uint32_t wBR = (fx * fy) >> 15;
            const uint32_t wTR = (fx * (32768 - fy)) >> 15;
            const uint32_t wTL = (32768 - fy) - wTR;
            const uint32_t wBL = fy - wBR;
            const uint32_t nTL = pTop[nColumn], nTR = pTop[nRight], nBL = pBottom[nColumn], nBR = pBottom[nRight];
            uint32_t nResult = 0;
            for (uint32_t nShift = 0; nShift < 32; nShift += 8)
            {
                // Each byte, alpha included, is mixed on its own. The sum is at most 255 * 32768,
                // so it fits in 32 bits before the shift.
                const uint32_t n = (((nTL >> nShift) & 0xFF) * wTL + ((nTR >> nShift) & 0xFF) * wTR +
                                    ((nBL >> nShift) & 0xFF) * wBL + ((nBR >> nShift) & 0xFF) * wBR) >>
                                   15;
                nResult |= (n > 255 ? 255 : n) << nShift;
            }
            pOut[i] = nResult;
        }
    }
}

// Gives each target pixel a box of whole source pixels and averages the four channels separately.
// Pixels at a box's edge count fully or not at all, with no partial weights.
void _ScaleBox(const uint32_t* arg_pnSource, uint32_t arg_nSourceWidth, uint32_t arg_nSourceHeight,
               uint32_t arg_nSourcePitch, uint32_t* arg_pnTarget, uint32_t arg_nTargetWidth, uint32_t arg_nTargetHeight,
               uint32_t arg_nTargetPitch)
{
    if (!arg_pnSource || !arg_pnTarget || arg_nSourceWidth == 0 || arg_nSourceHeight == 0)
        return;
    // Target size over source size, so dividing a target position by it gives the source position:
    // 8 columns to 2 gives 0.25, and target column 1 starts at source column 4.
    const float fx = static_cast<float>(arg_nTargetWidth) / static_cast<float>(arg_nSourceWidth);
    const float fy = static_cast<float>(arg_nTargetHeight) / static_cast<float>(arg_nSourceHeight);
    for (uint32_t j = 0; j < arg_nTargetHeight; ++j)
    {
        const float fTop = static_cast<float>(j) / fy;
        const uint32_t nRow0 = static_cast<uint32_t>(fTop);
        const uint32_t nRows = static_cast<uint32_t>(static_cast<float>(j + 1) / fy - fTop + 0.5f);
        uint32_t* pOut = arg_pnTarget + static_cast<size_t>(j) * arg_nTargetPitch;
        for (uint32_t i = 0; i < arg_nTargetWidth; ++i)
        {
            const float fLeft = static_cast<float>(i) / fx;
            const uint32_t nColumn0 = static_cast<uint32_t>(fLeft);
            // The start is cut down while the count is rounded to nearest, so neighbouring boxes
            // may share a column. From 11 columns to 4, each box spans 2.75, and the first two
            // cover columns 0 to 2 and 2 to 4.
            const uint32_t nColumns = static_cast<uint32_t>(static_cast<float>(i + 1) / fx - fLeft + 0.5f);
            uint32_t anSum[4] = {0, 0, 0, 0};
            uint32_t nCount = 0;
            // Rounding can push a box past the image's edge, so both loops also stop at the source
            // size, and nCount holds only the pixels really read.
            for (uint32_t r = nRow0; r < nRow0 + nRows && r < arg_nSourceHeight; ++r)
            {
                const uint32_t* pRow = arg_pnSource + static_cast<size_t>(r) * arg_nSourcePitch;
                for (uint32_t c = nColumn0; c < nColumn0 + nColumns && c < arg_nSourceWidth; ++c)
                {
                    const uint32_t n = pRow[c];
                    anSum[0] += n & 0xFF;
                    anSum[1] += (n >> 8) & 0xFF;
                    anSum[2] += (n >> 16) & 0xFF;
                    anSum[3] += n >> 24;
                    ++nCount;
                }
            }
            // The means are rounded down. A box less than half a pixel wide or high rounds to no
            // pixels, as when one column is enlarged to four; such a target pixel becomes 0
            // instead of dividing by zero.
            pOut[i] = nCount ? (anSum[0] / nCount) | ((anSum[1] / nCount) << 8) | ((anSum[2] / nCount) << 16) |
                                   ((anSum[3] / nCount) << 24)
                             : 0;
        }
    }
}

}   // namespace WINGL
