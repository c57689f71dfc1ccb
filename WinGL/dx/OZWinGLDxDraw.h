#pragma once
// The surface draw primitives of OZWinGLDx: each writes its 4 or 16 vertices into the one dynamic
// vertex buffer and draws them with the fixed index buffer, through the effect on top of the effect
// stack. Included where a generation's back end is instantiated.
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/dx/OZSurfaceDx.h"
#include "WinGL/dx/OZWinGLDx.h"

namespace WINGL {

template <class Api> bool OZWinGLDx<Api>::_BeginSurfaceDraw(Surface* arg_pSurface, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_rMaterial.color[3] == 0.0f || !_piContext)
        return false;
    if (arg_pSurface->GetDirty())
        arg_pSurface->_Update();
    if (!arg_pSurface->GetShaderResourceView())
        return false;
    return (_ApplyEffect(arg_rMaterial) & kFxTextureBound) != 0;
}

template <class Api>
void OZWinGLDx<Api>::_DrawVertices(const VERTEX* arg_pVertices, uint32_t arg_nCount, uint32_t arg_nIndices)
{
    if (!_piQuadVB || !_piQuadIB)
        return;
    VERTEX* pTarget = static_cast<VERTEX*>(Api::MapBuffer(*_piContext, _piQuadVB));
    if (!pTarget)
        return;
    for (uint32_t i = 0; i < arg_nCount; ++i)
        pTarget[i] = arg_pVertices[i];
    Api::UnmapBuffer(*_piContext, _piQuadVB);
    _UpdateEffect();
    const UINT nStride = sizeof(VERTEX);
    const UINT nOffset = 0;
    _piContext->IASetVertexBuffers(0, 1, &_piQuadVB, &nStride, &nOffset);
    _piContext->IASetIndexBuffer(_piQuadIB, DXGI_FORMAT_R32_UINT, 0);
    _piContext->DrawIndexed(arg_nIndices, 0, 0);
    ++_nDrawCount;
}

template <class Api> void OZWinGLDx<Api>::_AdjustQuadAlphas(VERTEX[4], const MATERIAL&)
{
}

template <class Api>
void OZWinGLDx<Api>::_DrawQuad(Surface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, 1.0f, 1.0f, arg_rMaterial, aVertices);
    _AdjustQuadAlphas(aVertices, arg_rMaterial);
    _DrawVertices(aVertices, 4, 6);
}

template <class Api>
void OZWinGLDx<Api>::_DrawQuadPart(Surface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                   const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[4];
    _QuadPartVertices(arg_rDestination, arg_rSource, arg_pSurface->GetWidth(), arg_pSurface->GetHeight(), arg_rMaterial,
                      aVertices);
    _DrawVertices(aVertices, 4, 6);
}

template <class Api>
void OZWinGLDx<Api>::_DrawPattern(Surface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_pSurface->GetWidth() == 0 || arg_pSurface->GetHeight() == 0)
        return;
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    // The samplers' wrap addressing repeats the image across the quad.
    const float fRight = static_cast<float>(arg_rQuad.width) / static_cast<float>(arg_pSurface->GetWidth());
    const float fBottom = static_cast<float>(arg_rQuad.height) / static_cast<float>(arg_pSurface->GetHeight());
    VERTEX aVertices[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, fRight, fBottom, arg_rMaterial, aVertices);
    _DrawVertices(aVertices, 4, 6);
}

template <class Api>
void OZWinGLDx<Api>::_DrawNinePatch(Surface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                    int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aVertices[16];
    _NinePatchVertices(arg_rQuad, arg_nMarginX, arg_nMarginY, arg_pSurface->GetWidth(), arg_pSurface->GetHeight(),
                       arg_rMaterial, aVertices);
    // The stretched cells read their nearest texel, as the CPU back end stretches them: filtered
    // reads would blend the margins' texels into the cells beside them, a shade over every edge.
    SamplerState* apiNearest[6] = {};
    if (SamplerState* piNearest = _NearestSampler())
    {
        for (SamplerState*& pi : apiNearest)
            pi = piNearest;
        _piContext->PSSetSamplers(0, 6, apiNearest);
    }
    _DrawVertices(aVertices, 16, 54);
    if (apiNearest[0])
        _piContext->PSSetSamplers(0, 6, _apiSamplers);
}

// ---- The base surface's decision tree ----

template <class Api>
void OZWinGLDx<Api>::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawQuad(dynamic_cast<Surface*>(arg_pSurface), arg_rQuad, arg_rMaterial);
}

template <class Api>
void OZWinGLDx<Api>::_DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                      const MATERIAL& arg_rMaterial)
{
    _DrawQuadPart(dynamic_cast<Surface*>(arg_pSurface), arg_rDestination, arg_rSource, arg_rMaterial);
}

template <class Api>
void OZWinGLDx<Api>::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                        int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    _DrawNinePatch(dynamic_cast<Surface*>(arg_pSurface), arg_rQuad, arg_nMarginX, arg_nMarginY, arg_rMaterial);
}

template <class Api>
void OZWinGLDx<Api>::_DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawPattern(dynamic_cast<Surface*>(arg_pSurface), arg_rQuad, arg_rMaterial);
}

// A colour quad: a white image drawn in the colour (0xAARRGGBB) through the top effect.
template <class Api> typename OZWinGLDx<Api>::Surface* OZWinGLDx<Api>::_FillSurface()
{
    if (!_pFillSurface)
    {
        _pFillSurface = new Surface(this, 2, 2, 0);
        const uint32_t nWhite = 0xFFFFFFFF;
        _pFillSurface->FillRect(0, 0, 2, 2, &nWhite);
    }
    return _pFillSurface;
}

template <class Api> void OZWinGLDx<Api>::FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor)
{
    if (!arg_pnColor || !_piContext)
        return;
    Surface* pWhite = _FillSurface();
    const MATERIAL oMaterial = MATERIAL::OfColour(*arg_pnColor, pWhite);
    _DrawQuad(pWhite, QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height), oMaterial);
}

template <class Api> void OZWinGLDx<Api>::ClearRect(const RECT6& arg_rRect)
{
    OZSurface* pTarget = GetCurrentTarget();
    if (!pTarget || !_piContext || arg_rRect.width <= 0 || arg_rRect.height <= 0)
        return;
    // Clear's colours: opaque black on an opaque target, transparent black elsewhere. A plain
    // colour draw skips a transparent colour, so the quad is drawn here.
    Surface* pWhite = _FillSurface();
    const MATERIAL oMaterial = MATERIAL::OfColour(pTarget->GetAlphaMode() == kAlphaOpaque ? 0xFF000000u : 0u, pWhite);
    if (pWhite->GetDirty())
        pWhite->_Update();
    if (!pWhite->GetShaderResourceView() || !(_ApplyEffect(oMaterial) & kFxTextureBound))
        return;
    VERTEX aVertices[4];
    _QuadVertices(QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height), 0.0f, 0.0f, 1.0f,
                  1.0f, oMaterial, aVertices);
    // The default blend state writes the colour as it is.
    _piContext->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    _DrawVertices(aVertices, 4, 6);
    _piContext->OMSetBlendState(_piBlendState, nullptr, 0xFFFFFFFF);
}

}   // namespace WINGL
