// The quad draws of the OpenGL back end: each writes its 4 or 36 vertices into the back end's
// client-memory quad buffer and draws them as quads through the effect on top of the effect stack.
#include "WinGL/ogl/OZSurfaceOGL.h"
#include "WinGL/ogl/OZWinGLOGL.h"

#include <cmath>

namespace WINGL {

namespace {

struct POINT2F
{
    float x;
    float y;
};

POINT2F Corner(const POINT3I& arg_rPoint)
{
    return {static_cast<float>(arg_rPoint.x), static_cast<float>(arg_rPoint.y)};
}

POINT2F operator+(POINT2F a, POINT2F b)
{
    return {a.x + b.x, a.y + b.y};
}

POINT2F operator-(POINT2F a, POINT2F b)
{
    return {a.x - b.x, a.y - b.y};
}

OZSurfaceOGL* AsOGL(OZSurface* arg_pSurface)
{
    return dynamic_cast<OZSurfaceOGL*>(arg_pSurface);
}

}   // namespace

void OZWinGLOGL::_SetVertex(uint32_t arg_nIndex, float arg_fX, float arg_fY, float arg_fS, float arg_fT,
                            const MATERIAL& arg_rMaterial)
{
    float* p = _afQuad + arg_nIndex * kFloatsPerVertex;
    p[0] = arg_fS;
    p[1] = arg_fT;
    p[2] = arg_rMaterial.color[0];
    p[3] = arg_rMaterial.color[1];
    p[4] = arg_rMaterial.color[2];
    p[5] = arg_rMaterial.color[3];
    p[6] = 0.0f;
    p[7] = 0.0f;
    p[8] = 1.0f;
    p[9] = arg_fX;
    p[10] = arg_fY;
    p[11] = 0.0f;
}

void OZWinGLOGL::_SetQuad(const QUAD& q, float arg_fLeft, float arg_fTop, float arg_fRight, float arg_fBottom,
                          const MATERIAL& m)
{
    _SetVertex(0, Corner(q.topLeft).x, Corner(q.topLeft).y, arg_fLeft, arg_fTop, m);
    _SetVertex(1, Corner(q.topRight).x, Corner(q.topRight).y, arg_fRight, arg_fTop, m);
    _SetVertex(2, Corner(q.bottomRight).x, Corner(q.bottomRight).y, arg_fRight, arg_fBottom, m);
    _SetVertex(3, Corner(q.bottomLeft).x, Corner(q.bottomLeft).y, arg_fLeft, arg_fBottom, m);
}

bool OZWinGLOGL::_BeginQuadDraw(OZSurfaceOGL* arg_pSurface, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_rMaterial.color[3] == 0.0f || !_hRC)
        return false;
    if (arg_pSurface->GetDirty())
        arg_pSurface->_Update();
    if (arg_pSurface->GetTexture() == OZSurfaceOGL::kNone)
        return false;
    // _ApplyEffect marks the constants dirty when the material changed them.
    return (_ApplyEffect(arg_rMaterial) & kFxTextureBound) != 0;
}

void OZWinGLOGL::_DrawVertices(uint32_t arg_nCount)
{
    _UpdateEffect();
    glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, _afQuad);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(arg_nCount));
}

void OZWinGLOGL::_DrawTexQuad(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!_BeginQuadDraw(arg_pSurface, arg_rMaterial))
        return;
    // A render target's image lies upside down in its texture.
    const bool bFlip = arg_pSurface->IsTarget() != 0;
    _SetQuad(arg_rQuad, 0.0f, bFlip ? 1.0f : 0.0f, 1.0f, bFlip ? 0.0f : 1.0f, arg_rMaterial);
    _DrawVertices(4);
}

void OZWinGLOGL::_DrawTexQuadRect(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                  const MATERIAL& arg_rMaterial)
{
    if (!_BeginQuadDraw(arg_pSurface, arg_rMaterial))
        return;
    const float fWidth = static_cast<float>(arg_pSurface->GetWidth());
    const float fHeight = static_cast<float>(arg_pSurface->GetHeight());
    const float fLeft = static_cast<float>(arg_rSource.topLeft.x) / fWidth;
    const float fTop = static_cast<float>(arg_rSource.topLeft.y) / fHeight;
    const float fRight = static_cast<float>(arg_rSource.topLeft.x + arg_rSource.width) / fWidth;
    const float fBottom = static_cast<float>(arg_rSource.topLeft.y + arg_rSource.height) / fHeight;
    arg_pSurface->_SetAnisotropy(_nAnisotropy);
    _SetQuad(arg_rDestination, fLeft, fTop, fRight, fBottom, arg_rMaterial);
    _DrawVertices(4);
}

void OZWinGLOGL::_DrawTexQuadPattern(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_rMaterial.color[3] == 0.0f)
        return;
    if (arg_pSurface->GetDirty())
        arg_pSurface->_Update();
    if (arg_pSurface->GetWidth() == 0 || arg_pSurface->GetHeight() == 0)
        return;
    if (!_BeginQuadDraw(arg_pSurface, arg_rMaterial))
        return;
    // Texture coordinates beyond 1 wrap (GL_REPEAT), so the image repeats from the top-left corner.
    const float fRight = static_cast<float>(arg_rQuad.width) / static_cast<float>(arg_pSurface->GetWidth());
    const float fBottom = static_cast<float>(arg_rQuad.height) / static_cast<float>(arg_pSurface->GetHeight());
    const bool bFlip = arg_pSurface->IsTarget() != 0;
    _SetQuad(arg_rQuad, 0.0f, bFlip ? fBottom : 0.0f, fRight, bFlip ? 0.0f : fBottom, arg_rMaterial);
    _DrawVertices(4);
}

void OZWinGLOGL::_DrawTexQuadFramed(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                    int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    if (!_BeginQuadDraw(arg_pSurface, arg_rMaterial))
        return;
    // The margins turn with the quad; a cosine of 0 marks a quad that is not turned.
    const float s = arg_rQuad.fSin;
    const float c = arg_rQuad.fCos;
    POINT2F h = {static_cast<float>(arg_nMarginX), 0.0f};
    POINT2F v = {0.0f, static_cast<float>(arg_nMarginY)};
    if (c != 0.0f)
    {
        h = {std::trunc(static_cast<float>(arg_nMarginX) * c), std::trunc(static_cast<float>(arg_nMarginX) * s)};
        v = {std::trunc(-static_cast<float>(arg_nMarginY) * s), std::trunc(static_cast<float>(arg_nMarginY) * c)};
    }
    const POINT2F tl = Corner(arg_rQuad.topLeft);
    const POINT2F tr = Corner(arg_rQuad.topRight);
    const POINT2F bl = Corner(arg_rQuad.bottomLeft);
    const POINT2F br = Corner(arg_rQuad.bottomRight);
    // The 4 x 4 grid points, rows from the top, columns from the left.
    const POINT2F aGrid[4][4] = {
        {tl, tl + h, tr - h, tr},
        {tl + v, tl + h + v, tr - h + v, tr + v},
        {bl - v, bl + h - v, br - h - v, br - v},
        {bl, bl + h, br - h, br},
    };
    const float p = static_cast<float>(arg_nMarginX) / static_cast<float>(arg_pSurface->GetWidth());
    const float q = static_cast<float>(arg_nMarginY) / static_cast<float>(arg_pSurface->GetHeight());
    const float afS[4] = {0.0f, p, 1.0f - p, 1.0f};
    const float afT[4] = {0.0f, q, 1.0f - q, 1.0f};
    // Nine cells row by row; each runs lower-left, upper-left, upper-right, lower-right.
    uint32_t nVertex = 0;
    for (int nRow = 0; nRow < 3; ++nRow)
    {
        for (int nColumn = 0; nColumn < 3; ++nColumn)
        {
            const int aanCorners[4][2] = {
                {nRow + 1, nColumn}, {nRow, nColumn}, {nRow, nColumn + 1}, {nRow + 1, nColumn + 1}};
            for (const auto& rCorner : aanCorners)
            {
                const POINT2F& rPoint = aGrid[rCorner[0]][rCorner[1]];
                _SetVertex(nVertex++, rPoint.x, rPoint.y, afS[rCorner[1]], afT[rCorner[0]], arg_rMaterial);
            }
        }
    }
    // The stretched cells read their nearest texel, as the CPU back end stretches them: filtered
    // reads would blend the margins' texels into the cells beside them, a shade over every edge.
    arg_pSurface->_SetNearest(1);
    _DrawVertices(kQuadVertices);
    arg_pSurface->_SetNearest(0);
}

// ---- The base surface's decision tree ----

void OZWinGLOGL::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawTexQuad(AsOGL(arg_pSurface), arg_rQuad, arg_rMaterial);
}

void OZWinGLOGL::_DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                  const MATERIAL& arg_rMaterial)
{
    _DrawTexQuadRect(AsOGL(arg_pSurface), arg_rDestination, arg_rSource, arg_rMaterial);
}

void OZWinGLOGL::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                    int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    _DrawTexQuadFramed(AsOGL(arg_pSurface), arg_rQuad, arg_nMarginX, arg_nMarginY, arg_rMaterial);
}

void OZWinGLOGL::_DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawTexQuadPattern(AsOGL(arg_pSurface), arg_rQuad, arg_rMaterial);
}

// A colour quad: a white image drawn in the colour (0xAARRGGBB, alpha in the top byte) through the
// top effect, so it is shaded like every other draw.
void OZWinGLOGL::FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor)
{
    if (!arg_pnColor || !_hRC)
        return;
    if (!_pFillSurface)
    {
        _pFillSurface = new OZSurfaceOGL(this, 2, 2, 0);
        const uint32_t nWhite = 0xFFFFFFFF;
        _pFillSurface->FillRect(0, 0, 2, 2, &nWhite);
    }
    const MATERIAL oMaterial = MATERIAL::OfColour(*arg_pnColor, _pFillSurface);
    _DrawTexQuad(_pFillSurface, QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height),
                 oMaterial);
}

}   // namespace WINGL
