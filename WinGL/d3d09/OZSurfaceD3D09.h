#pragma once
// A Direct3D 9 surface: a texture (A8R8G8B8 with alpha, X8R8G8B8 without) whose level 0 can become
// the render target, with a 16-bit depth surface when asked for. Its image is held as a CPU
// prototype (after loading, or after text, lines and rectangles were drawn into it) until the next
// update copies it into the texture and drops it.
#include "WinGL/OZSurface.h"

#include <d3d9.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceCPU;
class OZWinGLD3D09;

class OZSurfaceD3D09 : public OZSurface
{
public:
    // arg_pWindowSurface: the back end's window surface when the surface was made with a size.
    OZSurfaceD3D09(OZWinGLD3D09* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, OZSurface* arg_pWindowSurface,
                   uint32_t arg_bOwnerCounted = 1);
    ~OZSurfaceD3D09() override;

    // ---- ISurface ----
    void Clear() override;
    void DrawText(OZText& arg_rText) override;
    void DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                   uint32_t arg_nMode) override;
    void FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                  const uint32_t* arg_pnColor) override;

    // ---- OZSurface ----
    void _Create() override;
    void _Update() override;
    uint32_t _BindTarget() override;
    uint32_t LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight) override;
    uint32_t LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void _OnOwnerLost() override;
    void _CreateRenderTarget() override;

    OZWinGLD3D09* GetOwnerD3D09() const;
    OZSurfaceCPU* GetPrototype() const override { return _piSurfProtoCPU; }
    IDirect3DTexture9* GetTexture() const { return _piTexture; }
    IDirect3DSurface9* GetTargetSurface() const { return _piTargetSurface; }
    IDirect3DSurface9* GetDepthSurface() const { return _piDepthSurface; }

protected:
    void _ReleasePrototype();
    void _ReleaseTexture();
    void _ReleaseDepth();
    // The CPU prototype that text, lines and rectangles are drawn into (made empty when missing);
    // marks the image changed.
    OZSurfaceCPU* _DrawingPrototype();
    OZSurfaceCPU* _NewPrototype(int32_t arg_nWidth, int32_t arg_nHeight);
    uint32_t _TakePrototype();

    OZSurface* _pWindowSurface;   // not counted
    OZSurfaceCPU* _piSurfProtoCPU = nullptr;
    IDirect3DTexture9* _piTexture = nullptr;
    IDirect3DSurface9* _piTargetSurface = nullptr;
    IDirect3DSurface9* _piDepthSurface = nullptr;
};

// The window surface: draws into the back buffer of an additional swap chain of the window, sized
// to its client area.
class OZDefSurfaceD3D09 : public OZSurfaceD3D09
{
public:
    OZDefSurfaceD3D09(OZWinGLD3D09* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nProjectionMode);
    ~OZDefSurfaceD3D09() override;

    void Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode) override;
    void _Create() override {}
    uint32_t _BindTarget() override;
    void _CreateRenderTarget() override;
    void _OnOwnerLost() override;

    IDirect3DSwapChain9* GetSwapChain() const { return _piSwapChain; }
    uint32_t IsBound() const { return _bBound; }

private:
    void _ReleaseAll();

    IDirect3DSwapChain9* _piSwapChain = nullptr;
    uint32_t _bBound = 0;
};

}   // namespace WINGL
