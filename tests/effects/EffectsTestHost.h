#pragma once
// A Direct3D 11 back end just large enough for the effects: a real device (no window, no swap
// chain), the six point samplers, surfaces that are textures with a view, and the strategy. The
// render target is a texture the test reads back.
#include "WinGL/OZSurface.h"
#include "WinGL/OZWinGL.h"
#include "WinGL/fx/OZCgStrategyD3D11.h"

#include <d3d11.h>

#include <cstdint>
#include <vector>

namespace EffectsTest {

// A surface that is only a texture to sample (or nothing, for the window surface).
class TextureSurface : public WINGL::OZSurface
{
public:
    TextureSurface(WINGL::OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bCounted = 1)
        : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, WINGL::kAlphaTransparent, arg_bCounted)
    {
    }
    ~TextureSurface() override;
    // Uploads R,G,B,A bytes (width x height x 4) as the surface's texture.
    bool SetPixels(ID3D11Device* arg_pDevice, const std::vector<uint8_t>& arg_rvPixels);
    ID3D11ShaderResourceView* GetView() const { return _pView; }

    void Clear() override {}
    void DrawText(OZText&) override {}
    void DrawLines(const float*, uint32_t, const uint32_t*, uint32_t) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {}
    void _Create() override {}
    void _Update() override
    {
        if (_bTarget && (_nDirty & (WINGL::kDirtySize | WINGL::kDirtyTarget)))
            _CreateRenderTarget();
        _nDirty = 0;
    }
    uint32_t _BindTarget() override { return 1; }
    uint32_t LoadFromStream(IStream*, int32_t, int32_t) override { return 0; }
    uint32_t LoadFromFile(const OZStrW&, int32_t, int32_t) override { return 0; }
    void _CreateRenderTarget() override { _Reset(); }

private:
    ID3D11Texture2D* _pTexture = nullptr;
    ID3D11ShaderResourceView* _pView = nullptr;
};

class HostD3D11 : public WINGL::OZWinGL, public WINGL::ICgHostD3D11
{
public:
    // A back end on the device at the shader-model index; with arg_bDefaultEffect it makes and
    // pushes its default effect as the GPU back ends do.
    HostD3D11(ID3D11Device* arg_pDevice, uint32_t arg_nShaderModel, uint32_t arg_nWidth, uint32_t arg_nHeight,
              bool arg_bDefaultEffect);
    ~HostD3D11() override;

    // ---- ICgHostD3D11 ----
    ID3D11Device& Device() override { return *_pDevice; }
    ID3D11DeviceContext& ImmediateContext() override { return *_pContext; }
    ID3D11SamplerState* const* SamplerStates() override { return _apSamplers; }
    ID3D11ShaderResourceView* _TextureView(WINGL::ISurface* arg_piSurface) override;

    // ---- OZWinGL ----
    OZStrW GetDescription() override { return L"effects test"; }
    WINGL::OZCgStrategy* _CreateCgStrategy() override { return new WINGL::OZCgStrategyD3D11(this, *this); }
    WINGL::I3dScene* _Create3dScene() override { return nullptr; }
    WINGL::OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override
    {
        return new TextureSurface(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
    }
    WINGL::OZSurface* _CreateSurfaceEmpty() override { return new TextureSurface(this, 0, 0); }
    void _Present(HDC) override {}
    void _ApplyViewport(const WINGL::RECT6& arg_rViewport) override;

    // Draws one quad over the whole target through the top effect: material, per-draw update,
    // vertex buffer, draw. False when the effect bound no texture (the draw is skipped).
    bool DrawQuad(const WINGL::MATERIAL& arg_rMaterial, const float arg_afColor[4]);
    // The render target's pixels (R, G, B, A).
    std::vector<uint8_t> ReadTarget();
    // Clears the render target to transparent black.
    void ClearTarget();

    ID3D11Device* GetDevice() const { return _pDevice; }
    // A new strategy of this back end (the caller's reference).
    WINGL::OZCgStrategy* NewStrategy() { return _CreateCgStrategy(); }

private:
    ID3D11Device* _pDevice;
    ID3D11DeviceContext* _pContext = nullptr;
    ID3D11SamplerState* _apSamplers[6] = {};
    ID3D11Texture2D* _pTarget = nullptr;
    ID3D11RenderTargetView* _pTargetView = nullptr;
    ID3D11BlendState* _pBlend = nullptr;
    ID3D11RasterizerState* _pRaster = nullptr;
    uint32_t _nWidth;
    uint32_t _nHeight;
};

}   // namespace EffectsTest
