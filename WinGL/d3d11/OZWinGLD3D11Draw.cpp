// The surface draw primitives of the Direct3D 11 back end: each writes its 4 or 16 vertices into the
// one dynamic vertex buffer and draws them with the fixed index buffer, through the effect on top of
// the effect stack.
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"

namespace WINGL {

namespace {

OZSurfaceD3D11* AsD3D11(OZSurface* arg_pSurface)
{
    return dynamic_cast<OZSurfaceD3D11*>(arg_pSurface);
}

}   // namespace

// Each draw primitive starts here and goes on to _DrawVertices only on true. The cheap rejections
// come first: no surface, a fully transparent material, or no context, so nothing is uploaded or
// bound for a draw that would not show.
bool OZWinGLD3D11::_BeginSurfaceDraw(OZSurfaceD3D11* arg_pSurface, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_rMaterial.color[3] == 0.0f || !_piContext)
        return false;
    // A changed surface is updated before its view is read, so the view test below sees the state
    // the update left.
    if (arg_pSurface->GetDirty())
        arg_pSurface->_Update();
    if (!arg_pSurface->GetShaderResourceView())
        return false;
    // The result is a set of flags, and only kFxTextureBound decides. Other bits may be set, but
    // without a bound texture the draw is dropped.
    return (_ApplyEffect(arg_rMaterial) & kFxTextureBound) != 0;
}

// Relies on _BeginSurfaceDraw having returned true: the context is not tested again here, and the
// effect is already applied. The vertex buffer must have room for arg_nCount vertices, at most 16
// from the callers below.
void OZWinGLD3D11::_DrawVertices(const VERTEX* arg_pVertices, uint32_t arg_nCount, uint32_t arg_nIndices)
{
    if (!_piQuadVB || !_piQuadIB)
        return;
    D3D11_MAPPED_SUBRESOURCE sMapped = {};
    // Discarding gives fresh memory, so draws still queued keep the vertices they were issued
    // with. The old contents are lost, which is why each draw writes from vertex 0 and draws with
    // a base of 0.
    if (_piContext->Map(_piQuadVB, 0, D3D11_MAP_WRITE_DISCARD, 0, &sMapped) != S_OK || !sMapped.pData)
        return;
    VERTEX* pTarget = static_cast<VERTEX*>(sMapped.pData);
    for (uint32_t i = 0; i < arg_nCount; ++i)
        pTarget[i] = arg_pVertices[i];
    // The buffer has to be unmapped before the draw, since Direct3D does not let the GPU read a
    // resource that is still mapped.
    _piContext->Unmap(_piQuadVB, 0);
    _UpdateEffect();
    const UINT nStride = sizeof(VERTEX);
    const UINT nOffset = 0;
    _piContext->IASetVertexBuffers(0, 1, &_piQuadVB, &nStride, &nOffset);
    _piContext->IASetIndexBuffer(_piQuadIB, DXGI_FORMAT_R32_UINT, 0);
    // Quads use the first 6 indices and nine-patches use 54 from the same buffer, so its first two
    // triangles must refer to vertices 0 to 3 only.
    _piContext->DrawIndexed(arg_nIndices, 0, 0);
}

void OZWinGLD3D11::_DrawQuad(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, 1.0f, 1.0f, arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 4, 6);
}

void OZWinGLD3D11::_DrawQuadPart(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                 const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    const float fWidth = static_cast<float>(arg_pSurface->GetWidth());
    const float fHeight = static_cast<float>(arg_pSurface->GetHeight());
    // Source pixels become texture coordinates. With a 256-wide surface, a source at x 32 and 64
    // wide gives 0.125 on the left and 0.125 + 0.25 = 0.375 on the right.
    const float fLeft = static_cast<float>(arg_rSource.topLeft.x) / fWidth;
    const float fTop = static_cast<float>(arg_rSource.topLeft.y) / fHeight;
    const float fRight = fLeft + static_cast<float>(arg_rSource.width) / fWidth;
    const float fBottom = fTop + static_cast<float>(arg_rSource.height) / fHeight;
    VERTEX aVertices[4];
    _QuadVertices(arg_rDestination, fLeft, fTop, fRight, fBottom, arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 4, 6);
}

void OZWinGLD3D11::_DrawPattern(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    // The size is tested ahead of _BeginSurfaceDraw because it divides the quad's size below, and
    // an empty surface then leaves the effect untouched.
    if (!arg_pSurface || arg_pSurface->GetWidth() == 0 || arg_pSurface->GetHeight() == 0)
        return;
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    // The samplers' wrap addressing repeats the image across the quad.
    const float fRight = static_cast<float>(arg_rQuad.width) / static_cast<float>(arg_pSurface->GetWidth());
    // Coordinates above 1 count the repeats: a quad 100 high over an image 32 high gives 3.125,
    // three whole tiles and an eighth of a fourth.
    const float fBottom = static_cast<float>(arg_rQuad.height) / static_cast<float>(arg_pSurface->GetHeight());
    VERTEX aVertices[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, fRight, fBottom, arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 4, 6);
}

void OZWinGLD3D11::_DrawNinePatch(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                  int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[16];
    _NinePatchVertices(arg_rQuad, arg_nMarginX, arg_nMarginY, arg_pSurface->GetWidth(), arg_pSurface->GetHeight(),
                       arg_rMaterial, aVertices);
    // A grid of 4 by 4 vertices encloses nine cells, and two triangles for each make 9 * 2 * 3 =
    // 54 indices.
    _DrawVertices(aVertices, 16, 54);
}

// ---- The base surface's decision tree ----

void OZWinGLD3D11::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    // A surface that is not an OZSurfaceD3D11 turns into null in the cast, and the draw then ends
    // quietly in _BeginSurfaceDraw. The same holds for the three wrappers below, with _DrawPattern
    // making its own null test first.
    _DrawQuad(AsD3D11(arg_pSurface), arg_rQuad, arg_rMaterial);
}

void OZWinGLD3D11::_DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                    const MATERIAL& arg_rMaterial)
{
    _DrawQuadPart(AsD3D11(arg_pSurface), arg_rDestination, arg_rSource, arg_rMaterial);
}

void OZWinGLD3D11::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                      int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    _DrawNinePatch(AsD3D11(arg_pSurface), arg_rQuad, arg_nMarginX, arg_nMarginY, arg_rMaterial);
}

void OZWinGLD3D11::_DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawPattern(AsD3D11(arg_pSurface), arg_rQuad, arg_rMaterial);
}

// A colour quad: a white image drawn in the colour (0xAARRGGBB) through the top effect.
void OZWinGLD3D11::FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor)
{
    if (!arg_pnColor || !_piDevice)
        return;
    // Made on the first fill and kept for later ones. Its texels are all white, so stretching 2 by
    // 2 over a rectangle of another size does not show.
    if (!_pFillSurface)
    {
        _pFillSurface = new OZSurfaceD3D11(this, 2, 2, 0);
        const uint32_t nWhite = 0xFFFFFFFF;
        _pFillSurface->FillRect(0, 0, 2, 2, &nWhite);
    }
    const uint32_t n = *arg_pnColor;
    MATERIAL oMaterial(1.0f);
    // For 0x80FF4000 this gives red 255 / 255 = 1.0, green 64 / 255 = 0.251, blue 0 and alpha 128
    // / 255 = 0.502. A colour with alpha 0 draws nothing, because _BeginSurfaceDraw rejects it.
    oMaterial.color[0] = static_cast<float>((n >> 16) & 0xFF) / 255.0f;
    oMaterial.color[1] = static_cast<float>((n >> 8) & 0xFF) / 255.0f;
    oMaterial.color[2] = static_cast<float>(n & 0xFF) / 255.0f;
    oMaterial.color[3] = static_cast<float>((n >> 24) & 0xFF) / 255.0f;
    // The surface is needed twice: the material supplies the textures to the effect, while the
    // argument of _DrawQuad only serves the update and the view test.
    oMaterial.textures[1] = OZAutoInterface<ISurface>(_pFillSurface, 0);
    _DrawQuad(_pFillSurface, QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height),
              oMaterial);
}

}   // namespace WINGL
