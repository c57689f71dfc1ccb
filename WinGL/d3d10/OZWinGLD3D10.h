#pragma once
// The Direct3D 10 back end: the twin of the Direct3D 11 one on an ID3D10Device at shader model 4.0.
// Every 2D draw goes through one dynamic vertex buffer of 16 vertices and the shared index list (a
// quad: 6 indices, a nine-patch: 54). Device states are made once and switched by index. Its plain
// quads carry the material's reflection factor: OZSurfaceD3D10 draws a faded mirror image below
// the image. d3d10.dll is bound on first use, so the program starts on a machine without it.
#include "WinGL/OZWinGL.h"
#include "WinGL/fx/OZCgStrategyD3D10.h"

#include <windows.h>

#include <d3d10.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceD3D10;

class OZWinGLD3D10 : public OZWinGL, public ICgHostD3D10
{
public:
    // The bits of the rasterizer index (and of the rasterizer-state table).
    enum : uint32_t
    {
        kRasterScissor = 1,
        kRasterWireframe = 2,
        kRasterCull = 4,
    };

    using PFN_CREATE_DEVICE = HRESULT(WINAPI*)(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT, UINT,
                                               DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**, ID3D10Device**);

    OZWinGLD3D10(HWND arg_hWnd, uint32_t arg_b2D);
    ~OZWinGLD3D10() override;

    // ---- IRenderTarget / IWinGL ----
    void SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush) override;
    void FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor) override;
    uint32_t SetAnisotropy(uint32_t arg_nLevel) override;
    OZStrW GetDescription() override;

    // ---- OZWinGL: the base surface's decision tree ends here ----
    // A whole image: the image, then (reflection factor not 0) its faded mirror image.
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    // A nine-patch: the grid, then (reflection factor not 0) the grid mirrored about its height.
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;
    // Frame cells and patterns never reflect.
    void _DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial) override;
    void _DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;

    // ---- Draw primitives ----
    // The quad with the reflection alphas: factor f = 0 gives alpha a (clamped) at all corners;
    // f != 0 gives f * a (clamped) at the bottom corners and 0 at the top ones.
    void _DrawQuad(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);
    void _DrawQuadPart(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                       const MATERIAL& arg_rMaterial);
    void _DrawNinePatch(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                        const MATERIAL& arg_rMaterial);
    void _DrawPattern(OZSurfaceD3D10* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);

    // 1 when a device can be made on this machine (on a 100 x 100 window of its own).
    static uint32_t IsAvailable();

    // The bound device-creation function (null when d3d10.dll is missing). Tests replace it; the
    // old one is returned.
    static PFN_CREATE_DEVICE _GetCreateDevice();
    static PFN_CREATE_DEVICE _ReplaceCreateDevice(PFN_CREATE_DEVICE arg_pfn);
    // The probe's check that d3d10.dll loads (tests replace it to act as a machine without it).
    using PFN_HAS_LIBRARY = uint32_t (*)();
    static PFN_HAS_LIBRARY _ReplaceHasLibrary(PFN_HAS_LIBRARY arg_pfn);

    // ---- ICgHostD3D10 ----
    ID3D10Device& Device() override { return *_piDevice; }
    // The device itself takes the pipeline calls.
    ID3D10Device& ImmediateContext() override { return *_piDevice; }
    ID3D10SamplerState* const* SamplerStates() override { return _apiSamplers; }
    ID3D10ShaderResourceView* _TextureView(ISurface* arg_piSurface) override;

    // ---- Device objects (no reference added) ----
    ID3D10Device* GetDevice() const { return _piDevice; }
    IDXGISwapChain* GetSwapChain() const { return _piSwapChain; }
    ID3D10SamplerState* GetSamplerState(uint32_t arg_nLevel) const
    {
        return arg_nLevel <= 16 ? _apiSamplerStates[arg_nLevel] : nullptr;
    }
    ID3D10RasterizerState* GetRasterizerState(uint32_t arg_nIndex) const
    {
        return arg_nIndex < 8 ? _vpiD3D10RS[arg_nIndex] : nullptr;
    }
    ID3D10DepthStencilState* GetDepthStencilState(uint32_t arg_nIndex) const
    {
        return arg_nIndex < 2 ? _vpiD3D10DS[arg_nIndex] : nullptr;
    }
    uint32_t GetRasterizerIndex() const { return _nRasterIndex; }
    ID3D10Buffer* GetQuadVB() const { return _piQuadVB; }
    ID3D10Buffer* GetQuadIB() const { return _piQuadIB; }
    // How many surface draws reached the device (tests count reflections with it).
    uint32_t GetDrawCount() const { return _nDrawCount; }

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
    void _CreateRenderStates();
    void _CreateQuadVB();
    void _CreateQuadIB();
    // The frame of every surface draw up to the effect: false when nothing is to be drawn.
    bool _BeginSurfaceDraw(OZSurfaceD3D10* arg_pSurface, const MATERIAL& arg_rMaterial);
    // Writes the vertices into the quad buffer and draws arg_nIndices indices of it.
    void _DrawVertices(const VERTEX* arg_pVertices, uint32_t arg_nCount, uint32_t arg_nIndices);

    ID3D10Device* _piDevice = nullptr;
    IDXGISwapChain* _piSwapChain = nullptr;
    ID3D10Buffer* _piQuadVB = nullptr;
    ID3D10Buffer* _piQuadIB = nullptr;
    D3D10_DRIVER_TYPE _eDriverType = D3D10_DRIVER_TYPE_NULL;
    ID3D10SamplerState* _apiSamplerStates[17] = {};
    ID3D10BlendState* _piD3D10BlendState = nullptr;
    ID3D10DepthStencilState* _vpiD3D10DS[2] = {};
    ID3D10RasterizerState* _vpiD3D10RS[8] = {};
    uint32_t _nRasterIndex = 0;
    ID3D10SamplerState* _apiSamplers[6] = {};
    // A white image: the texture of FillRect's colour quads (made on first use).
    OZSurfaceD3D10* _pFillSurface = nullptr;
    uint32_t _nDrawCount = 0;
};

}   // namespace WINGL
