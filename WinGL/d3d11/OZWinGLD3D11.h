#pragma once
// The Direct3D 11 back end at one feature level. Every 2D draw goes through one dynamic vertex
// buffer of 16 vertices and one fixed index buffer: a quad takes the first 6 indices, a nine-patch
// grid all 54. Device states are made once and switched by index. d3d11.dll is bound on first use,
// so the program starts on a machine without it.
#include "WinGL/OZWinGL.h"
#include "WinGL/fx/OZCgStrategyD3D11.h"

#include <windows.h>

#include <d3d11.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceD3D11;

class OZWinGLD3D11 : public OZWinGL, public ICgHostD3D11
{
public:
    // The bits of the rasterizer index (and of the rasterizer-state table).
    enum : uint32_t
    {
        kRasterScissor = 1,
        kRasterWireframe = 2,
        kRasterCull = 4,
    };

    OZWinGLD3D11(D3D_FEATURE_LEVEL arg_eLevel, HWND arg_hWnd, uint32_t arg_b2D);
    ~OZWinGLD3D11() override;

    // ---- IRenderTarget / IWinGL ----
    void SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush) override;
    void FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor) override;
    uint32_t SetAnisotropy(uint32_t arg_nLevel) override;
    OZStrW GetDescription() override;

    // ---- OZWinGL ----
    // The base surface's decision tree ends in the primitives below.
    void _DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial) override;
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;
    void _DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;

    // ---- Draw primitives of the surfaces ----
    void _DrawQuad(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);
    void _DrawQuadPart(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                       const MATERIAL& arg_rMaterial);
    void _DrawNinePatch(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                        const MATERIAL& arg_rMaterial);
    void _DrawPattern(OZSurfaceD3D11* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);

    // 1 when a device of that feature level can be made on this machine (on a small window of its own).
    static uint32_t IsAvailable(D3D_FEATURE_LEVEL arg_eLevel);

    // The bound device-creation function (null when d3d11.dll is missing). Tests replace it to make
    // creation fail; the old one is returned.
    static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN _GetCreateDevice();
    static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN _ReplaceCreateDevice(PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN arg_pfn);

    // ---- ICgHostD3D11 ----
    ID3D11Device& Device() override { return *_piDevice; }
    ID3D11DeviceContext& ImmediateContext() override { return *_piContext; }
    ID3D11SamplerState* const* SamplerStates() override { return _apiSamplers; }
    ID3D11ShaderResourceView* _TextureView(ISurface* arg_piSurface) override;

    // ---- Device objects (no reference added) ----
    ID3D11Device* GetDevice() const { return _piDevice; }
    ID3D11DeviceContext* GetContext() const { return _piContext; }
    IDXGISwapChain* GetSwapChain() const { return _piSwapChain; }
    D3D_FEATURE_LEVEL GetFeatureLevel() const { return _eFeatureLevel; }
    const DXGI_SAMPLE_DESC& GetSampleDesc() const { return _oSampleDesc; }
    // The six sampler states every textured draw binds to pixel-shader slots 0 to 5.
    ID3D11SamplerState* const* GetSamplers() const { return _apiSamplers; }
    ID3D11SamplerState* GetSamplerState(uint32_t arg_nLevel) const
    {
        return arg_nLevel <= 16 ? _apiSamplerStates[arg_nLevel] : nullptr;
    }
    ID3D11RasterizerState* GetRasterizerState(uint32_t arg_nIndex) const
    {
        return arg_nIndex < 8 ? _vpiD3D11RS[arg_nIndex] : nullptr;
    }
    ID3D11DepthStencilState* GetDepthStencilState(uint32_t arg_nIndex) const
    {
        return arg_nIndex < 2 ? _vpiD3D11DS[arg_nIndex] : nullptr;
    }
    uint32_t GetRasterizerIndex() const { return _nRasterIndex; }
    ID3D11Buffer* GetQuadVB() const { return _piQuadVB; }
    ID3D11Buffer* GetQuadIB() const { return _piQuadIB; }

protected:
    OZCgStrategy* _CreateCgStrategy() override;
    I3dScene* _Create3dScene() override;
    OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZSurface* _CreateSurfaceEmpty() override;
    void _Present(HDC arg_hDC) override;
    void _ApplyScissor(const RECT6& arg_rClip) override;
    void _ApplyViewport(const RECT6& arg_rViewport) override;

private:
    uint32_t _Init(uint32_t arg_b2D);
    void _CreateRenderStates();
    void _CreateQuadVB();
    void _CreateQuadIB();
    void _LogAdapter();
    static void _LogFeatureLevel(D3D_FEATURE_LEVEL arg_eLevel);
    // The frame of every surface draw up to the effect: false when nothing is to be drawn.
    bool _BeginSurfaceDraw(OZSurfaceD3D11* arg_pSurface, const MATERIAL& arg_rMaterial);
    // Writes the vertices into the quad buffer and draws arg_nIndices indices of it.
    void _DrawVertices(const VERTEX* arg_pVertices, uint32_t arg_nCount, uint32_t arg_nIndices);

    D3D_FEATURE_LEVEL _eFeatureLevel;
    ID3D11Device* _piDevice = nullptr;
    ID3D11DeviceContext* _piContext = nullptr;
    IDXGISwapChain* _piSwapChain = nullptr;
    ID3D11Buffer* _piQuadVB = nullptr;
    ID3D11Buffer* _piQuadIB = nullptr;
    D3D_DRIVER_TYPE _eDriverType = D3D_DRIVER_TYPE_NULL;
    ID3D11BlendState* _piD3D11BlendState = nullptr;
    ID3D11SamplerState* _apiSamplerStates[17] = {};
    uint32_t _nRasterIndex = 0;
    ID3D11DepthStencilState* _vpiD3D11DS[2] = {};
    ID3D11RasterizerState* _vpiD3D11RS[8] = {};
    ID3D11SamplerState* _apiSamplers[6] = {};
    DXGI_SAMPLE_DESC _oSampleDesc = {1, 0};
    // A white image: the texture of FillRect's colour quads (made on first use).
    OZSurfaceD3D11* _pFillSurface = nullptr;
};

}   // namespace WINGL
