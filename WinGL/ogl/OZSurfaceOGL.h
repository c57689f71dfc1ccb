#pragma once
// An OpenGL surface: a texture uploaded from a CPU image (which decodes files and receives text,
// lines and rectangles, and is dropped after each upload), that becomes a render target through a
// framebuffer object with a 16-bit depth renderbuffer. A loaded image lies in its texture with its
// first row at t = 0; a render target's image lies upside down (OpenGL renders row 0 at the
// bottom), which the quad draws correct.
#include "WinGL/OZSurface.h"

#include <cstdint>

namespace WINGL {

class OZSurfaceCPU;
class OZWinGLOGL;

class OZSurfaceOGL : public OZSurface
{
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    OZSurfaceOGL(OZWinGLOGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bOwnerCounted = 1);
    ~OZSurfaceOGL() override;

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
    void _UnbindTarget() override;
    uint32_t LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight) override;
    uint32_t LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void _OnOwnerLost() override;
    void _CreateRenderTarget() override;

    // Sends the anisotropy level to the texture when it differs from the level last sent.
    void _SetAnisotropy(uint32_t arg_nLevel);
    // Reads the nearest texel (1) or filters linearly (0, as made).
    void _SetNearest(uint32_t arg_bNearest);

    OZWinGLOGL* GetOwnerOGL() const;
    OZSurfaceCPU* GetPrototype() const override { return _piSurfProtoCPU; }
    uint32_t GetTexture() const { return _nTexture; }
    uint32_t GetFramebuffer() const { return _nFramebuffer; }
    uint32_t GetRenderbuffer() const { return _nRenderbuffer; }
    uint32_t GetTextureAnisotropy() const { return _nAnisotropy; }

protected:
    void _ReleasePrototype();
    // Deletes the texture, framebuffer and renderbuffer that exist.
    void _ReleaseNames();
    // The CPU image that text, lines and rectangles are drawn into (made blank when missing); marks
    // the image changed.
    OZSurfaceCPU* _DrawingPrototype();

    OZSurfaceCPU* _piSurfProtoCPU = nullptr;
    uint32_t _nTexture = kNone;
    uint32_t _nFramebuffer = kNone;
    uint32_t _nRenderbuffer = kNone;
    uint32_t _nAnisotropy = 0;
};

// The window surface: the window's default framebuffer. It has no texture, framebuffer or
// renderbuffer of its own and is never drawn as an image.
class OZDefSurfaceOGL : public OZSurfaceOGL
{
public:
    OZDefSurfaceOGL(OZWinGLOGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nProjectionMode);

    // Takes the new size at once and resets the target's state; nothing for the same size.
    void Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode) override;
    void _Create() override {}
    // The default framebuffer is bound whenever no framebuffer object is.
    uint32_t _BindTarget() override { return 1; }
    void _CreateRenderTarget() override { _Reset(); }
};

}   // namespace WINGL
