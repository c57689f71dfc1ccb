// The surface draw primitives of the Direct3D 9 back end: each fills the batch with two triangles
// per cell (6 or 54 vertices), moved half a pixel so that pixel corners fall on Direct3D 9's pixel
// centres, and draws it from memory through the effect on top of the effect stack (the plain image
// with the back end's own programs).
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/d3d09/OZSurfaceD3D09.h"
#include "WinGL/d3d09/OZWinGLD3D09.h"
#include "WinGL/fx/OZFxBase.h"

namespace WINGL {

namespace {

OZSurfaceD3D09* AsD3D09(OZSurface* arg_pSurface)
{
    return dynamic_cast<OZSurfaceD3D09*>(arg_pSurface);
}

// vs_2_0: the position times the world-view-projection rows, texture coordinate and colour passed on.
const DWORD g_anPlainVertexProgram[] = {
    0xFFFE0200,                                       // vs_2_0
    0x0200001F, 0x80000000, 0x900F0000,               // dcl_position v0
    0x0200001F, 0x80000005, 0x900F0001,               // dcl_texcoord v1
    0x0200001F, 0x8000000A, 0x900F0002,               // dcl_color v2
    0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000,   // m4x4 oPos, v0, c0
    0x02000001, 0xE0030000, 0x90E40001,               // mov oT0.xy, v1
    0x02000001, 0xD00F0000, 0x90E40002,               // mov oD0, v2
    0x0000FFFF,                                       // end
};

// ps_2_0: the texel of sampler 1 times the colour.
const DWORD g_anPlainPixelProgram[] = {
    0xFFFF0200,                                       // ps_2_0
    0x0200001F, 0x80000000, 0xB0030000,               // dcl t0.xy
    0x0200001F, 0x80000000, 0x900F0000,               // dcl v0
    0x0200001F, 0x90000000, 0xA00F0801,               // dcl_2d s1
    0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40801,   // texld r0, t0, s1
    0x03000005, 0x800F0000, 0x80E40000, 0x90E40000,   // mul r0, r0, v0
    0x02000001, 0x800F0800, 0x80E40000,               // mov oC0, r0
    0x0000FFFF,                                       // end
};

// The programs of the effect's source: effects of one source on one device share them.
CGprogram VertexProgramOf(IFxBase* arg_piEffect)
{
    const OZFxBase* pEffect = dynamic_cast<OZFxBase*>(arg_piEffect);
    const OZCgStrategy* pStrategy = pEffect ? pEffect->GetStrategy() : nullptr;
    return pStrategy ? pStrategy->GetVertexProgram() : nullptr;
}

}   // namespace

void OZWinGLD3D09::_CreatePlainPrograms()
{
    if (FAILED(_piD3DDevice->CreateVertexShader(g_anPlainVertexProgram, &_piPlainVertexProgram)))
        _piPlainVertexProgram = nullptr;
    if (FAILED(_piD3DDevice->CreatePixelShader(g_anPlainPixelProgram, &_piPlainPixelProgram)))
        _piPlainPixelProgram = nullptr;
}

void OZWinGLD3D09::_BindPlainPrograms()
{
    if (!_piPlainVertexProgram || !_piPlainPixelProgram)
        return;
    const CGprogram cgPlain = VertexProgramOf(GetDefaultEffect());
    if (!cgPlain || VertexProgramOf(GetCurrentEffect()) != cgPlain)
        return;
    // Binding the effect again (a push, a pop, the next frame) puts its compiled programs back.
    _piD3DDevice->SetVertexShader(_piPlainVertexProgram);
    _piD3DDevice->SetPixelShader(_piPlainPixelProgram);
}

bool OZWinGLD3D09::_BeginSurfaceDraw(OZSurfaceD3D09* arg_pSurface, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_rMaterial.color[3] == 0.0f || !_piD3DDevice)
        return false;
    if (arg_pSurface->GetDirty())
        arg_pSurface->_Update();
    if (!arg_pSurface->GetTexture())
        return false;
    return (_ApplyEffect(arg_rMaterial) & 1) != 0;
}

void OZWinGLD3D09::_DrawBatch(const VERTEX* arg_pCorners, uint32_t arg_nIndices)
{
    // The triangles of a cell with corners top-left A, bottom-left B, top-right C and bottom-right
    // D are (B, A, C) and (B, C, D): the shared index list in that order.
    for (uint32_t i = 0; i < arg_nIndices; ++i)
    {
        VERTEX v = arg_pCorners[g_anQuadIndices[i]];
        v.position[0] -= _fHalfPixel;
        v.position[1] -= _fHalfPixel;
        _aBatch[i] = v;
    }
    _nBatchCount = arg_nIndices;
    _UpdateEffect();
    _BindPlainPrograms();
    _piD3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, arg_nIndices / 3, _aBatch, sizeof(VERTEX));
}

void OZWinGLD3D09::_DrawQuad(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aCorners[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, 1.0f, 1.0f, arg_rMaterial, aCorners);
    _DrawBatch(aCorners, 6);
}

void OZWinGLD3D09::_DrawQuadPart(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                 const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aCorners[4];
    _QuadPartVertices(arg_rDestination, arg_rSource, arg_pSurface->GetWidth(), arg_pSurface->GetHeight(), arg_rMaterial,
                      aCorners);
    _DrawBatch(aCorners, 6);
}

void OZWinGLD3D09::_DrawPattern(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface || arg_pSurface->GetWidth() == 0 || arg_pSurface->GetHeight() == 0)
        return;
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    // The samplers' default wrap addressing repeats the image across the quad.
    const float fRight = static_cast<float>(arg_rQuad.width) / static_cast<float>(arg_pSurface->GetWidth());
    const float fBottom = static_cast<float>(arg_rQuad.height) / static_cast<float>(arg_pSurface->GetHeight());
    VERTEX aCorners[4];
    _QuadVertices(arg_rQuad, 0.0f, 0.0f, fRight, fBottom, arg_rMaterial, aCorners);
    _DrawBatch(aCorners, 6);
}

void OZWinGLD3D09::_DrawNinePatch(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                  int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    if (!_BeginSurfaceDraw(arg_pSurface, arg_rMaterial))
        return;
    VERTEX aGrid[16];
    _NinePatchVertices(arg_rQuad, arg_nMarginX, arg_nMarginY, arg_pSurface->GetWidth(), arg_pSurface->GetHeight(),
                       arg_rMaterial, aGrid);
    // The stretched cells read their nearest texel, as the CPU back end stretches them: filtered
    // reads would blend the margins' texels into the cells beside them, a shade over every edge.
    for (DWORD i = 0; i < 6; ++i)
    {
        _piD3DDevice->SetSamplerState(i, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        _piD3DDevice->SetSamplerState(i, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
    _DrawBatch(aGrid, 54);
    SetAnisotropy(_nAnisotropy);
}

// ---- The base surface's decision tree ----

void OZWinGLD3D09::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawQuad(AsD3D09(arg_pSurface), arg_rQuad, arg_rMaterial);
}

void OZWinGLD3D09::_DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                    const MATERIAL& arg_rMaterial)
{
    _DrawQuadPart(AsD3D09(arg_pSurface), arg_rDestination, arg_rSource, arg_rMaterial);
}

void OZWinGLD3D09::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                      int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    _DrawNinePatch(AsD3D09(arg_pSurface), arg_rQuad, arg_nMarginX, arg_nMarginY, arg_rMaterial);
}

void OZWinGLD3D09::_DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    _DrawPattern(AsD3D09(arg_pSurface), arg_rQuad, arg_rMaterial);
}

// A colour quad: a white image drawn in the colour (0xAARRGGBB) through the top effect.
void OZWinGLD3D09::FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor)
{
    if (!arg_pnColor || !_piD3DDevice)
        return;
    if (!_pFillSurface)
    {
        _pFillSurface = new OZSurfaceD3D09(this, 2, 2, nullptr, 0);
        const uint32_t nWhite = 0xFFFFFFFF;
        _pFillSurface->FillRect(0, 0, 2, 2, &nWhite);
    }
    const MATERIAL oMaterial = MATERIAL::OfColour(*arg_pnColor, _pFillSurface);
    _DrawQuad(_pFillSurface, QUAD::FromRect(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height),
              oMaterial);
}

}   // namespace WINGL
