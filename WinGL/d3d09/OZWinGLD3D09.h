#pragma once
// The Direct3D 9 back end. The device's own back buffer is a 1 x 1 stand-in: the window is drawn
// through an additional swap chain of its window surface. Every 2D draw fills a batch of up to 54
// vertices (two triangles per cell, positions moved by half a pixel onto Direct3D 9's pixel
// centres) and hands it to the device from memory. Render targets have 16-bit depth buffers; the
// effects sample a transparent 2 x 2 texture where a material has none. Never chosen by itself:
// its probe answers 0.
//
// The plain image (the default effect's source) is drawn with the back end's own shader-model 2.0
// programs, written here as byte code: the system's HLSL compiler may build SM2/SM3 programs that
// never read the texture and keep their constants past its own literals (Wine's does both), so the
// compiled ones would draw nothing at all. They read what the effect sets: the world-view-projection
// rows in c0-c3, the diffuse texture on sampler 1, the vertex declaration of WINGL::VERTEX.
#include "WinGL/OZWinGL.h"
#include "WinGL/fx/OZCgStrategyD3D09.h"

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceD3D09;

class OZWinGLD3D09 : public OZWinGL, public ICgHostD3D09
{
public:
    using PFN_CREATE = IDirect3D9*(WINAPI*)(UINT);

    OZWinGLD3D09(HWND arg_hWnd, uint32_t arg_b2D);
    ~OZWinGLD3D09() override;

    // ---- IRenderTarget / IWinGL ----
    void SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush) override;
    // The frame between Lock and Unlock is one scene of the device.
    void Lock() override;
    void Unlock() override;
    void FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor) override;
    uint32_t SetAnisotropy(uint32_t arg_nLevel) override;
    OZStrW GetDescription() override;

    // ---- OZWinGL: the base surface's decision tree ends here ----
    void _DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial) override;
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;
    void _DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;

    // ---- Draw primitives ----
    void _DrawQuad(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);
    void _DrawQuadPart(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                       const MATERIAL& arg_rMaterial);
    void _DrawNinePatch(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                        const MATERIAL& arg_rMaterial);
    void _DrawPattern(OZSurfaceD3D09* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);

    // Never available by itself: the back end is made only when asked for by id.
    static uint32_t IsAvailable() { return 0; }
    // The bound Direct3DCreate9 (null when d3d9.dll is missing). Tests replace it; the old one is
    // returned.
    static PFN_CREATE _ReplaceCreate(PFN_CREATE arg_pfn);

    // ---- ICgHostD3D09 ----
    IDirect3DDevice9& Device() override { return *_piD3DDevice; }
    IDirect3DBaseTexture9* _Texture(ISurface* arg_piSurface) override;
    IDirect3DBaseTexture9* _DefaultTexture() override { return _piDefaultTexture; }

    // ---- Device objects (no reference added) ----
    IDirect3DDevice9* GetDevice() const { return _piD3DDevice; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return _sD3D09PP; }
    D3DPRESENT_PARAMETERS& _PresentParameters() { return _sD3D09PP; }
    uint32_t IsInScene() const { return _bInScene; }
    // The batch as the last draw left it, and how many of its vertices that draw used.
    const VERTEX* GetBatch() const { return _aBatch; }
    uint32_t GetBatchCount() const { return _nBatchCount; }
    IDirect3DVertexShader9* GetPlainVertexProgram() const { return _piPlainVertexProgram; }
    IDirect3DPixelShader9* GetPlainPixelProgram() const { return _piPlainPixelProgram; }

protected:
    OZCgStrategy* _CreateCgStrategy() override;
    I3dScene* _Create3dScene() override;
    OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZSurface* _CreateSurfaceEmpty() override;
    void _Present(HDC arg_hDC) override;
    // The base hands the current target's clip and viewport here whenever they are set.
    void _ApplyScissor(const RECT6& arg_rClip) override;
    void _ApplyViewport(const RECT6& arg_rViewport) override;

private:
    uint32_t _Init(uint32_t arg_b2D);
    void _CreateDefaultTexture();
    void _CreatePlainPrograms();
    // With the plain image's effect on top, its programs are replaced by the back end's own.
    void _BindPlainPrograms();
    void _LogAdapter();
    // The frame of every surface draw up to the effect: false when nothing is to be drawn.
    bool _BeginSurfaceDraw(OZSurfaceD3D09* arg_pSurface, const MATERIAL& arg_rMaterial);
    // Fills the batch with the triangles of the 4 quad corners (6 vertices) or of the 16 grid
    // points (54 vertices), half a pixel up and left, and draws it.
    void _DrawBatch(const VERTEX* arg_pCorners, uint32_t arg_nIndices);

    IDirect3D9* _piD3D09 = nullptr;
    IDirect3DDevice9* _piD3DDevice = nullptr;
    uint32_t _bInScene = 0;
    IDirect3DTexture9* _piDefaultTexture = nullptr;
    IDirect3DVertexShader9* _piPlainVertexProgram = nullptr;
    IDirect3DPixelShader9* _piPlainPixelProgram = nullptr;
    float _fHalfPixel = 0.5f;
    D3DPRESENT_PARAMETERS _sD3D09PP = {};
    VERTEX _aBatch[54];
    uint32_t _nBatchCount = 0;
    // A white image: the texture of FillRect's colour quads (made on first use).
    OZSurfaceD3D09* _pFillSurface = nullptr;
};

}   // namespace WINGL
