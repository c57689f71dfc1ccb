#pragma once
// A CPU surface: a 32-bit top-down DIB section (0xAARRGGBB words, straight alpha) with a memory
// device context, plus a scratch image of the same size that text is rendered into. Every GPU
// surface keeps one as the CPU image it draws text, lines and rectangles into.
#include "WinGL/OZSurface.h"

#include <windows.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceCPU : public OZSurface
{
public:
    // Alpha mode 1; no storage until the first update. An owner of null is allowed (the scratch
    // image has none).
    OZSurfaceCPU(OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bOwnerCounted = 1);
    ~OZSurfaceCPU() override;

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
    uint32_t _BindTarget() override { return 1; }
    uint32_t LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight) override;
    uint32_t LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight) override;
    // A CPU target needs no API object; its matrices, clip and viewport are reset to its size.
    void _CreateRenderTarget() override { _Reset(); }

    // The pixels (null without storage), row pitch in pixels, device context.
    uint32_t* GetPixels() const { return _pnPixels; }
    uint32_t GetPitch() const { return _nPitch; }
    HDC GetDC() const { return _hDC; }
    const RECT6& GetBounds() const { return _rcBounds; }
    // Brings the storage up to date when dirty.
    void _UpdateIfDirty()
    {
        if (_nDirty)
            _Update();
    }
    // The scratch image, made on first use, sized like this surface and up to date. Its pixels are
    // what its last use left: the user clears the part it reads.
    OZSurfaceCPU* _PrepareScratch();
    // Clears the pixels inside the rectangle (right and bottom excluded), clipped to the image.
    void _ClearRect(const RECT& arg_rRect);
    // Takes over the image of a GDI+ bitmap (the second half of both loads).
    uint32_t _Import(void* arg_pBitmap, int32_t arg_nWidth, int32_t arg_nHeight);

private:
    void _ReleaseStorage();

    HDC _hDC = nullptr;
    uint32_t* _pnPixels = nullptr;
    HBITMAP _hDIB = nullptr;
    HGDIOBJ _hOldBitmap = nullptr;
    uint32_t _nPitch = 0;
    RECT6 _rcBounds = RECT6(0, 0, 0, 0);
    OZSurfaceCPU* _pScratch = nullptr;   // owned
    uint32_t _bScratch = 0;
};

// The CPU window surface: its projection mode is given at construction.
class OZDefSurfaceCPU : public OZSurfaceCPU
{
public:
    OZDefSurfaceCPU(OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nProjectionMode);
};

}   // namespace WINGL
