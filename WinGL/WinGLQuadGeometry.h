#pragma once
// The vertices of the 2D draws that the Direct3D 10 and 11 back ends share: a quad's four corners
// (bottom-left, top-left, top-right, bottom-right) and the 16-point grid of a nine-patch, with the
// one index list that draws either (the first 6 indices a quad, all 54 the nine cells).
#include "WinGL/WinGLMaterial.h"
#include "WinGL/WinGLTypes.h"

#include <cstdint>

namespace WINGL {

// Two triangles per cell: the quad (first 6), then the nine cells of the nine-patch grid.
extern const uint32_t g_anQuadIndices[54];

// Pixel position without offset, z 0, the material's colour (alpha included), normal (0, 0, 1).
VERTEX _QuadVertex(int32_t arg_nX, int32_t arg_nY, float arg_fU, float arg_fV, const MATERIAL& arg_rMaterial);

// The four corners of a quad (0 BL, 1 TL, 2 TR, 3 BR) with their texture rectangle.
void _QuadVertices(const QUAD& arg_rQuad, float arg_fLeft, float arg_fTop, float arg_fRight, float arg_fBottom,
                   const MATERIAL& arg_rMaterial, VERTEX arg_aVertices[4]);

// The four corners of a quad showing the part arg_rSource (in pixels) of an image of arg_nImageWidth x
// arg_nImageHeight.
void _QuadPartVertices(const QUAD& arg_rQuad, const QUAD& arg_rSource, uint32_t arg_nImageWidth,
                       uint32_t arg_nImageHeight, const MATERIAL& arg_rMaterial, VERTEX arg_aVertices[4]);

// The 16 grid points of a nine-patch of an image of arg_nImageWidth x arg_nImageHeight: corners
// keep the margins' pixel size, and the margins turn with the quad (a cosine of 0 is not turned).
void _NinePatchVertices(const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY, uint32_t arg_nImageWidth,
                        uint32_t arg_nImageHeight, const MATERIAL& arg_rMaterial, VERTEX arg_aVertices[16]);

}   // namespace WINGL
