#pragma once
// A Direct3D 10 or 11 surface: a texture that can become a render target. Its image is held either
// as a CPU prototype (after loading, or after text, lines and rectangles were drawn into it) or as
// the texture made from that prototype at the next update, which drops the prototype. DDS files
// become a texture at once.
#include "WinGL/OZSurface.h"
#include "WinGL/dx/OZDxApi.h"

#include <cstdint>

namespace WINGL {

class OZSurfaceCPU;
template <class Api> class OZWinGLDx;

template <class Api> class OZSurfaceDx : public OZSurface
{
public:
    using Texture2D = typename Api::Texture2D;
    using ShaderResourceView = typename Api::ShaderResourceView;
    using RenderTargetView = typename Api::RenderTargetView;
    using DepthStencilView = typename Api::DepthStencilView;

    OZSurfaceDx(OZWinGLDx<Api>* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bOwnerCounted = 1);
    ~OZSurfaceDx() override;

    // ---- ISurface ----
    void Clear() override;
    void DrawText(OZText& arg_rText) override;
    void DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                   uint32_t arg_nMode) override;
    void FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                  const uint32_t* arg_pnColor) override;
    // The pixels as R, G, B, A bytes of a dynamic texture; the back end's lock word is held until
    // the matching Unlock, or until the surface dies. Locks nest.
    void Lock(LOCKRECT& arg_rLock) override;
    void Unlock() override;

    // ---- OZSurface ----
    void _Create() override;
    void _Update() override;
    uint32_t _BindTarget() override;
    uint32_t LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight) override;
    uint32_t LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void _OnOwnerLost() override;
    void _CreateRenderTarget() override;

    // Makes the texture (dynamic: writable through Lock) from the CPU prototype when there is one.
    void _CreateTextureDx(uint32_t arg_bDynamic);

    OZWinGLDx<Api>* GetOwnerDx() const;
    OZSurfaceCPU* GetPrototype() const override { return _piSurfProtoCPU; }
    Texture2D* GetTexture() const { return _piTexture; }
    ShaderResourceView* GetShaderResourceView() const { return _piSRV; }
    RenderTargetView* GetRenderTargetView() const { return _piRTV; }
    DepthStencilView* GetDepthStencilView() const { return _piDSV; }

protected:
    void _ReleasePrototype();
    void _ReleaseTexture();
    void _ReleaseTargetViews();
    // The CPU prototype that text, lines and rectangles are drawn into (made empty when missing);
    // marks the image changed.
    OZSurfaceCPU* _DrawingPrototype();
    // After the prototype loaded (or failed to): takes its size and marks the image changed, or
    // drops it; 1 when loaded.
    uint32_t _AdoptLoadedPrototype(uint32_t arg_bLoaded);
    // One level of one image of this surface's size in the format, on the owner's samples.
    typename Api::TextureDesc _TextureDesc(DXGI_FORMAT arg_eFormat) const;
    // A new, empty prototype on the same owner, counted as this surface counts it.
    OZSurfaceCPU* _NewPrototype(int32_t arg_nWidth, int32_t arg_nHeight);

    OZSurfaceCPU* _piSurfProtoCPU = nullptr;
    Texture2D* _piTexture = nullptr;
    ShaderResourceView* _piSRV = nullptr;
    RenderTargetView* _piRTV = nullptr;
    DepthStencilView* _piDSV = nullptr;
    uint32_t _bMapped = 0;
    uint32_t _nLocks = 0;   // how often this surface holds its owner's lock word
    LOCKRECT _oMapped = {nullptr, 0, 0};
};

// The window surface: draws into the swap chain's back buffer, and is never drawn as an image.
template <class Api> class OZDefSurfaceDx : public OZSurfaceDx<Api>
{
public:
    OZDefSurfaceDx(OZWinGLDx<Api>* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nProjectionMode);

    void Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode) override;
    void _Create() override;
};

}   // namespace WINGL
