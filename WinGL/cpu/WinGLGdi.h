#pragma once
// GDI and GDI+ helpers of the graphics layer.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceCPU;

// Starts GDI+ (version 1) once for the process, without a background thread of its own; the token
// is kept for the process's life. Its notification hook is installed on the calling thread when no
// thread holds it, and removed on that thread as it ends (OZGdiplusHook). Returns false when GDI+
// cannot start.
bool _GdiplusStart();

// A 32-bit top-down DIB section (masks 0x00FF0000, 0x0000FF00, 0x000000FF), pixels zeroed; null
// for a zero size or out pointer.
HBITMAP _CreateDIB32(void** arg_ppPixels, int32_t arg_nWidth, int32_t arg_nHeight);
// A 16-bit top-down 5-6-5 DIB section; pixels not cleared.
HBITMAP _CreateDIB16(void** arg_ppPixels, int32_t arg_nWidth, int32_t arg_nHeight);
// An 8-bit top-down DIB section whose palette entry i is (red i, green 0, blue 0); pixels zeroed.
HBITMAP _CreateDIB8(void** arg_ppPixels, uint32_t arg_nWidth, uint32_t arg_nHeight);
// Row length in pixels: 8 bits rounded up to a multiple of 4, 16 bits to an even number, others as given.
uint32_t _RowPitch(uint32_t arg_nWidth, int32_t arg_nBits);
// A GDI bitmap of an image file decoded by GDI+; null for an empty path or a failure.
HBITMAP _LoadHBitmap(const OZStrW& arg_sPath);

// Blurs a surface in place, passes of radius 1, 2, ... up to arg_nPasses: all four channels in
// alpha mode 1, red, green and blue (alpha written 0) in alpha mode 0.
void _Blur(OZSurfaceCPU* arg_pSurface, uint32_t arg_nPasses);
// Blurs the red channel in place (the mean of the four pixels at +-radius diagonally around each
// output); green, blue and alpha of written pixels become 0. With arg_prcOnly only the pixels inside
// it (right and bottom excluded) are written, in the same order and from the same neighbours as the
// whole image's blur would write them.
void _BlurRed(OZSurfaceCPU* arg_pSurface, uint32_t arg_nRadius, const RECT* arg_prcOnly = nullptr);

// Image scaling of 0xAARRGGBB pixels, every channel (alpha included). Pitches are in pixels.
// Bilinear in 15-bit fixed point; a target of width or height 1 samples the first column or row.
void _ScaleBilinear(const uint32_t* arg_pnSource, uint32_t arg_nSourceWidth, uint32_t arg_nSourceHeight,
                    uint32_t arg_nSourcePitch, uint32_t* arg_pnTarget, uint32_t arg_nTargetWidth,
                    uint32_t arg_nTargetHeight, uint32_t arg_nTargetPitch);
// Box filter for shrinking by more than half: each target pixel is the mean of the source pixels
// it covers.
void _ScaleBox(const uint32_t* arg_pnSource, uint32_t arg_nSourceWidth, uint32_t arg_nSourceHeight,
               uint32_t arg_nSourcePitch, uint32_t* arg_pnTarget, uint32_t arg_nTargetWidth, uint32_t arg_nTargetHeight,
               uint32_t arg_nTargetPitch);

}   // namespace WINGL
