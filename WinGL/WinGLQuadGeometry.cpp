/*
 * Turns quads with integer pixel corners into vertices for indexed triangle draws. Both the plain
 * quad and the nine-patch end in the same vertex builder; a part of an image is first converted to
 * texture fractions and then goes the way of a plain quad. The order in which vertices are written
 * is tied to the index table, so neither may change alone. Nothing is kept between calls, and the
 * caller supplies the vertex array.
 */
#include "WinGL/WinGLQuadGeometry.h"

#include <cmath>

namespace WINGL {

// Each cell goes bottom-left, top-left, top-right, then bottom-left, top-right, bottom-right, so
// all triangles share one winding. From the top, the grid rows are 1 2 5 6, then 0 3 4 7, then 9
// 10 13 14, then 8 11 12 15; the centre cell is thus 10 3 4 and 10 4 13.
const uint32_t g_anQuadIndices[54] = {0, 1, 2,  0, 2,  3,  3,  2,  5,  3,  5,  4,  4,  5,  6,  4,  6,  7,
                                      9, 0, 3,  9, 3,  10, 10, 3,  4,  10, 4,  13, 13, 4,  7,  13, 7,  14,
                                      8, 9, 10, 8, 10, 11, 11, 10, 13, 11, 13, 12, 12, 13, 14, 12, 14, 15};

namespace {

struct POINT2I
{
    int32_t x;
    int32_t y;
};

// Drops the corner's z, as the vertices are written with z 0.
POINT2I Corner(const POINT3I& arg_rPoint)
{
    return {arg_rPoint.x, arg_rPoint.y};
}

POINT2I operator+(POINT2I a, POINT2I b)
{
    return {a.x + b.x, a.y + b.y};
}

POINT2I operator-(POINT2I a, POINT2I b)
{
    return {a.x - b.x, a.y - b.y};
}

VERTEX At(POINT2I arg_oPoint, float arg_fU, float arg_fV, const MATERIAL& arg_rMaterial)
{
    return _QuadVertex(arg_oPoint.x, arg_oPoint.y, arg_fU, arg_fV, arg_rMaterial);
}

}   // namespace

VERTEX _QuadVertex(int32_t arg_nX, int32_t arg_nY, float arg_fU, float arg_fV, const MATERIAL& arg_rMaterial)
{
    VERTEX v;
    v.position[0] = static_cast<float>(arg_nX);
    v.position[1] = static_cast<float>(arg_nY);
    v.position[2] = 0.0f;
    v.texcoord[0] = arg_fU;
    v.texcoord[1] = arg_fV;
    for (int i = 0; i < 4; ++i)
        v.color[i] = arg_rMaterial.color[i];
    v.normal[0] = 0.0f;
    v.normal[1] = 0.0f;
    v.normal[2] = 1.0f;
    return v;
}

void _QuadVertices(const QUAD& arg_rQuad, float arg_fLeft, float arg_fTop, float arg_fRight, float arg_fBottom,
                   const MATERIAL& arg_rMaterial, VERTEX arg_aVertices[4])
{
    arg_aVertices[0] = At(Corner(arg_rQuad.bottomLeft), arg_fLeft, arg_fBottom, arg_rMaterial);
    arg_aVertices[1] = At(Corner(arg_rQuad.topLeft), arg_fLeft, arg_fTop, arg_rMaterial);
    arg_aVertices[2] = At(Corner(arg_rQuad.topRight), arg_fRight, arg_fTop, arg_rMaterial);
    arg_aVertices[3] = At(Corner(arg_rQuad.bottomRight), arg_fRight, arg_fBottom, arg_rMaterial);
}

void _QuadPartVertices(const QUAD& arg_rQuad, const QUAD& arg_rSource, uint32_t arg_nImageWidth,
                       uint32_t arg_nImageHeight, const MATERIAL& arg_rMaterial, VERTEX arg_aVertices[4])
{
    const float fWidth = static_cast<float>(arg_nImageWidth);
    const float fHeight = static_cast<float>(arg_nImageHeight);
    // Only the source's top-left corner and size are read, so a turn of the source has no effect.
    // A part at x 32, 64 wide, in an image 128 wide runs from 0.25 to 0.75. The image sizes must
    // not be 0.
    const float fLeft = static_cast<float>(arg_rSource.topLeft.x) / fWidth;
    const float fTop = static_cast<float>(arg_rSource.topLeft.y) / fHeight;
    const float fRight = fLeft + static_cast<float>(arg_rSource.width) / fWidth;
    const float fBottom = fTop + static_cast<float>(arg_rSource.height) / fHeight;
    _QuadVertices(arg_rQuad, fLeft, fTop, fRight, fBottom, arg_rMaterial, arg_aVertices);
}

void _NinePatchVertices(const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY, uint32_t arg_nImageWidth,
                        uint32_t arg_nImageHeight, const MATERIAL& arg_rMaterial, VERTEX arg_aVertices[16])
{
    const float s = arg_rQuad.fSin;
    const float c = arg_rQuad.fCos;
    // h is one margin's step along the top edge and v one margin's step down the side, both for an
    // unturned quad.
    POINT2I h = {arg_nMarginX, 0};
    POINT2I v = {0, arg_nMarginY};
    if (c != 0.0f)
    {
        // With sine 0.6 and cosine 0.8, margins of 10 give h = (8, 6) and v = (-6, 8), still 10
        // long and at right angles. Fractions are cut toward 0.
        h = {static_cast<int32_t>(std::trunc(c * static_cast<float>(arg_nMarginX))),
             static_cast<int32_t>(std::trunc(s * static_cast<float>(arg_nMarginX)))};
        v = {static_cast<int32_t>(std::trunc(-s * static_cast<float>(arg_nMarginY))),
             static_cast<int32_t>(std::trunc(c * static_cast<float>(arg_nMarginY)))};
    }
    // Margins as fractions of the image: 10 pixels of 40 give 0.25, so the inner columns sit at
    // 0.25 and 0.75 whatever the quad's size, and only the middle cells stretch.
    const float mu = static_cast<float>(arg_nMarginX) / static_cast<float>(arg_nImageWidth);
    const float mv = static_cast<float>(arg_nMarginY) / static_cast<float>(arg_nImageHeight);
    const POINT2I tl = Corner(arg_rQuad.topLeft);
    const POINT2I tr = Corner(arg_rQuad.topRight);
    const POINT2I bl = Corner(arg_rQuad.bottomLeft);
    const POINT2I br = Corner(arg_rQuad.bottomRight);
    const MATERIAL& m = arg_rMaterial;
    // Each point steps inwards from its nearest corner. Neighbouring cells share these points
    // through the indices, so cutting h and v to whole pixels opens no gap between cells.
    arg_aVertices[0] = At(tl + v, 0.0f, mv, m);
    arg_aVertices[1] = At(tl, 0.0f, 0.0f, m);
    arg_aVertices[2] = At(tl + h, mu, 0.0f, m);
    arg_aVertices[3] = At(tl + h + v, mu, mv, m);
    arg_aVertices[4] = At(tr - h + v, 1.0f - mu, mv, m);
    arg_aVertices[5] = At(tr - h, 1.0f - mu, 0.0f, m);
    arg_aVertices[6] = At(tr, 1.0f, 0.0f, m);
    arg_aVertices[7] = At(tr + v, 1.0f, mv, m);
    // From the bottom corners v is subtracted to go inwards. Margins larger than half the quad
    // would make the inner rows or columns cross.
    arg_aVertices[8] = At(bl, 0.0f, 1.0f, m);
    arg_aVertices[9] = At(bl - v, 0.0f, 1.0f - mv, m);
    arg_aVertices[10] = At(bl - v + h, mu, 1.0f - mv, m);
    arg_aVertices[11] = At(bl + h, mu, 1.0f, m);
    arg_aVertices[12] = At(br - h, 1.0f - mu, 1.0f, m);
    arg_aVertices[13] = At(br - h - v, 1.0f - mu, 1.0f - mv, m);
    arg_aVertices[14] = At(br - v, 1.0f, 1.0f - mv, m);
    arg_aVertices[15] = At(br, 1.0f, 1.0f, m);
}

}   // namespace WINGL
