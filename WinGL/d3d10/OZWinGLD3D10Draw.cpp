// The surface draw primitives of the Direct3D 10 back end: each writes its 4 or 16 vertices into
// the one dynamic vertex buffer and draws them with the fixed index buffer, through the effect on
// top of the effect stack. Plain quads carry the reflection alphas; the mirror images are drawn
// from the base surface's decision tree.
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/d3d10/OZWinGLD3D10.h"

#include <algorithm>

namespace WINGL {

namespace {

// Gives null for a null surface and for one of another type; the draw primitives below take null
// as nothing to draw.
OZSurfaceD3D10* AsD3D10(OZSurface* arg_pSurface)
{
    return dynamic_cast<OZSurfaceD3D10*>(arg_pSurface);
}

float Clamped(float arg_f)
{
    return std::min(std::max(arg_f, 0.0f), 1.0f);
}

// Every corner's y mirrored about the line y = arg_nTwiceLine / 2 (x, z, size and rotation kept).
QUAD Mirrored(const QUAD& arg_rQuad, int32_t arg_nTwiceLine)
{
    QUAD q = arg_rQuad;
    q.topLeft.y = arg_nTwiceLine - q.topLeft.y;
    q.bottomLeft.y = arg_nTwiceLine - q.bottomLeft.y;
    q.topRight.y = arg_nTwiceLine - q.topRight.y;
    q.bottomRight.y = arg_nTwiceLine - q.bottomRight.y;
    return q;
}

}   // namespace

// Decides whether a draw goes ahead and readies the surface and effect for it; the primitives
// below call it before they build vertices. A dirty surface is updated before its view is tested,
// so the test sees the view as the update left it. A material alpha of exactly 0 skips all of
// this.
bool OZWinGLD3D10::_BeginSurfaceDraw(OZSurfaceD3D10* arg_pSurface, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_rMaterial.color[3] == 0.0f || !_piDevice)
        return false;
    if (arg_pSurface->GetDirty())
        arg_pSurface->_Update();
    if (!arg_pSurface->GetShaderResourceView())
        return false;
    return (_ApplyEffect(arg_rMaterial) & 1) != 0;
}

// Copies the vertices to the start of the shared buffer and issues one indexed draw. Indices are
// read from 0 for both shapes, so the first 6 must stay within vertices 0 to 3 and the first 54
// within 0 to 15. arg_nCount must not exceed what the buffer holds.
void OZWinGLD3D10::_DrawVertices(const VERTEX* arg_pVertices, uint32_t arg_nCount, uint32_t arg_nIndices)
{
    if (!_piQuadVB || !_piQuadIB)
        return;
    void* pData = nullptr;
    // WRITE_DISCARD hands out fresh memory, so draws already queued keep their vertices although
    // each new one starts at offset 0. The old content is lost, hence the full rewrite.
    if (_piQuadVB->Map(D3D10_MAP_WRITE_DISCARD, 0, &pData) != S_OK || !pData)
        return;
    VERTEX* pTarget = static_cast<VERTEX*>(pData);
    for (uint32_t i = 0; i < arg_nCount; ++i)
        pTarget[i] = arg_pVertices[i];
    _piQuadVB->Unmap();
    _UpdateEffect();
    const UINT nStride = sizeof(VERTEX);
    const UINT nOffset = 0;
    _piDevice->IASetVertexBuffers(0, 1, &_piQuadVB, &nStride, &nOffset);
    _piDevice->IASetIndexBuffer(_piQuadIB, DXGI_FORMAT_R32_UINT, 0);
    _piDevice->DrawIndexed(arg_nIndices, 0, 0);
    // Counts issued draws only; the early returns above leave it alone.
    ++_nDrawCount;
}

void OZWinGLD3D10::_DrawQuad(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, 1.0f, 1.0f, arg_rMaterial, aVertices);
    // A reflection fades from f * alpha at the bottom edge to nothing at the top edge.
    const float f = arg_rMaterial.fReflection;
    const float a = arg_rMaterial.color[3];
    const float x = f == 0.0f ? a : f * a;
    // Vertices 0 and 3 are the bottom corners, 1 and 2 the top ones. Factor 0.5 and alpha 0.6 give
    // 0.3 at the bottom; factor 2 would give 1.2 and is clamped to 1.
    aVertices[0].color[3] = Clamped(x);
    aVertices[3].color[3] = Clamped(x);
    aVertices[1].color[3] = f == 0.0f ? Clamped(x) : 0.0f;
    aVertices[2].color[3] = f == 0.0f ? Clamped(x) : 0.0f;
    _DrawVertices(aVertices, 4, 6);
}

void OZWinGLD3D10::_DrawQuadPart(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                 const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    const float fWidth = static_cast<float>(arg_pSurface->GetWidth());
    const float fHeight = static_cast<float>(arg_pSurface->GetHeight());
    // Turns pixels into texture coordinates: on a surface 256 wide, a source at x = 64 with width
    // 128 runs from 0.25 to 0.75. Only the source's top-left corner and size count; its other
    // corners have no effect.
    const float fLeft = static_cast<float>(arg_rSource.topLeft.x) / fWidth;
    const float fTop = static_cast<float>(arg_rSource.topLeft.y) / fHeight;
    const float fRight = fLeft + static_cast<float>(arg_rSource.width) / fWidth;
    const float fBottom = fTop + static_cast<float>(arg_rSource.height) / fHeight;
    VERTEX aVertices[4];
    _QuadVertices(arg_rDestination, fLeft, fTop, fRight, fBottom, arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 4, 6);
}

void OZWinGLD3D10::_DrawPattern(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    // Zero sizes are turned away here because they are the divisors below.
    if (!arg_pSurface || arg_pSurface->GetWidth() == 0 || arg_pSurface->GetHeight() == 0)
        return;
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    // The samplers' wrap addressing repeats the image across the quad.
    const float fRight = static_cast<float>(arg_rQuad.width) / static_cast<float>(arg_pSurface->GetWidth());
    // An image 100 high on a quad 250 high gives 2.5: two whole copies and half of a third,
    // counted from the top.
    const float fBottom = static_cast<float>(arg_rQuad.height) / static_cast<float>(arg_pSurface->GetHeight());
    VERTEX aVertices[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, fRight, fBottom, arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 4, 6);
}

// Lays a 4 x 4 grid of vertices over the quad, which makes 3 x 3 cells of two triangles each: 9 *
// 6 = 54 indices. The surface size is read only after _BeginSurfaceDraw has turned a null surface
// away.
void OZWinGLD3D10::_DrawNinePatch(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                  int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[16];
    _NinePatchVertices(arg_rQuad, arg_nMarginX, arg_nMarginY, arg_pSurface->GetWidth(), arg_pSurface->GetHeight(),
                       arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 16, 54);
}

// ---- The base surface's decision tree ----

void OZWinGLD3D10::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    OZSurfaceD3D10* pSurface = AsD3D10(arg_pSurface);
    // Kept aside because the copy below clears it; the mirror image gets the caller's material
    // with the factor intact.
    const float f = arg_rMaterial.fReflection;
    MATERIAL oMaterial = arg_rMaterial;
    oMaterial.fReflection = 0.0f;
    _DrawQuad(pSurface, arg_rQuad, oMaterial);
    if (f != 0.0f)
        _DrawQuad(pSurface, Mirrored(arg_rQuad, 2 * static_cast<int32_t>(arg_rMaterial.nMirrorLine)), arg_rMaterial);
}

void OZWinGLD3D10::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                      int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    OZSurfaceD3D10* pSurface = AsD3D10(arg_pSurface);
    _DrawNinePatch(pSurface, arg_rQuad, arg_nMarginX, arg_nMarginY, arg_rMaterial);
    // The framed mirror image turns about the quad's own height and keeps its alpha.
    if (arg_rMaterial.fReflection != 0.0f)
        _DrawNinePatch(pSurface, Mirrored(arg_rQuad, 2 * arg_rQuad.height), arg_nMarginX, arg_nMarginY, arg_rMaterial);
}

// Draws the part once; no mirror image follows, whatever the reflection factor.
void OZWinGLD3D10::_DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                    const MATERIAL& arg_rMaterial)
{
    _DrawQuadPart(AsD3D10(arg_pSurface), arg_rDestination, arg_rSource, arg_rMaterial);
}

void OZWinGLD3D10::_DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawPattern(AsD3D10(arg_pSurface), arg_rQuad, arg_rMaterial);
}

// A colour quad: a white image drawn in the colour (0xAARRGGBB) through the top effect.
void OZWinGLD3D10::FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor)
{
    if (!arg_pnColor || !_piDevice)
        return;
    if (!_pFillSurface)
    {
        // Made on the first fill and reused for later ones. Being white all over, it leaves the
        // colour to the material, and 2 x 2 is enough since the texels are all alike.
        _pFillSurface = new OZSurfaceD3D10(this, 2, 2, 0);
        const uint32_t nWhite = 0xFFFFFFFF;
        _pFillSurface->FillRect(0, 0, 2, 2, &nWhite);
    }
    const uint32_t n = *arg_pnColor;
    MATERIAL oMaterial(1.0f);
    // 0x80FF4000 gives red 1.0, green 64 / 255 = 0.251, blue 0 and alpha 128 / 255 = 0.502. A
    // colour whose alpha byte is 0 draws nothing, as _BeginSurfaceDraw turns it away.
    oMaterial.color[0] = static_cast<float>((n >> 16) & 0xFF) / 255.0f;
    oMaterial.color[1] = static_cast<float>((n >> 8) & 0xFF) / 255.0f;
    oMaterial.color[2] = static_cast<float>(n & 0xFF) / 255.0f;
    oMaterial.color[3] = static_cast<float>((n >> 24) & 0xFF) / 255.0f;
    oMaterial.textures[1] = OZAutoInterface<ISurface>(_pFillSurface, 0);
    _DrawQuad(_pFillSurface, QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height),
              oMaterial);
}

}   // namespace WINGL
