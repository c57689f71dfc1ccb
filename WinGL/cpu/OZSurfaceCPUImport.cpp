// Loading CPU surfaces through GDI+ (any format GDI+ decodes), scaled to the wanted size.
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLGdi.h"
#include "WinGL/cpu/WinGLGdiplus.h"

#include <cstring>
#include <vector>

namespace WINGL {

namespace {

using namespace Gdiplus;

}   // namespace

uint32_t OZSurfaceCPU::LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight)
{
    // The path is tested first, so an empty one does not start GDI+.
    if (arg_sPath.empty() || !_GdiplusStart())
        return 0;
    GpBitmap* pBitmap = nullptr;
    if (DllExports::GdipCreateBitmapFromFile(arg_sPath.c_str(), &pBitmap) != Ok || !pBitmap)
        return 0;
    const uint32_t bResult = _Import(pBitmap, arg_nWidth, arg_nHeight);
    // _Import copies the pixels and leaves the bitmap to its caller, so it is disposed here
    // whether the import worked or not. GDI+ keeps the file locked until then.
    DllExports::GdipDisposeImage(pBitmap);
    return bResult;
}

uint32_t OZSurfaceCPU::LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_piStream || !_GdiplusStart())
        return 0;
    GpBitmap* pBitmap = nullptr;
    if (DllExports::GdipCreateBitmapFromStream(arg_piStream, &pBitmap) != Ok || !pBitmap)
        return 0;
    const uint32_t bResult = _Import(pBitmap, arg_nWidth, arg_nHeight);
    DllExports::GdipDisposeImage(pBitmap);
    return bResult;
}

// Copies the image in at its own size, then scales it if another size is wanted. Returns 1 on
// success and 0 on failure; failures before the first Resize leave the surface as it was.
uint32_t OZSurfaceCPU::_Import(void* arg_pBitmap, int32_t arg_nWidth, int32_t arg_nHeight)
{
    GpBitmap* pBitmap = static_cast<GpBitmap*>(arg_pBitmap);
    UINT nImageWidth = 0, nImageHeight = 0;
    PixelFormat nFormat = 0;
    if (DllExports::GdipGetImageWidth(pBitmap, &nImageWidth) != Ok ||
        DllExports::GdipGetImageHeight(pBitmap, &nImageHeight) != Ok ||
        DllExports::GdipGetImagePixelFormat(pBitmap, &nFormat) != Ok)
        return 0;
    // -1 takes that side from the image, each side for itself, so proportions are not kept: a 200
    // x 100 image asked for as 50 x -1 becomes 50 x 100.
    const int32_t nWantedWidth = arg_nWidth == -1 ? static_cast<int32_t>(nImageWidth) : arg_nWidth;
    const int32_t nWantedHeight = arg_nHeight == -1 ? static_cast<int32_t>(nImageHeight) : arg_nHeight;
    if (nWantedWidth < 1 || nWantedHeight < 1 || nImageWidth == 0 || nImageHeight == 0)
        return 0;

    // Only 32-bit ARGB images keep their alpha; everything else is opaque.
    const bool bAlpha = nFormat == PixelFormat32bppARGB;
    const uint32_t nAlphaMode = bAlpha ? kAlphaTransparent : kAlphaOpaque;
    GpRect oRect(0, 0, static_cast<INT>(nImageWidth), static_cast<INT>(nImageHeight));
    BitmapData oData = {};
    // GDI+ converts the locked pixels to the format asked for, so whatever the file held, each
    // pixel is four bytes and whole rows can be copied.
    if (DllExports::GdipBitmapLockBits(pBitmap, &oRect, ImageLockModeRead,
                                       bAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB, &oData) != Ok)
        return 0;
    Resize(static_cast<int32_t>(nImageWidth), static_cast<int32_t>(nImageHeight), nAlphaMode);
    _Update();
    if (!_pnPixels)
    {
        DllExports::GdipBitmapUnlockBits(pBitmap, &oData);
        return 0;
    }
    for (UINT y = 0; y < nImageHeight; ++y)
    {
        // Stride is signed and may be negative for an image stored bottom up, so the row offset is
        // computed as a signed value.
        const uint8_t* pRow = static_cast<const uint8_t*>(oData.Scan0) + static_cast<ptrdiff_t>(y) * oData.Stride;
        std::memcpy(_pnPixels + static_cast<size_t>(y) * _nPitch, pRow, static_cast<size_t>(nImageWidth) * 4);
    }
    DllExports::GdipBitmapUnlockBits(pBitmap, &oData);

    if (static_cast<UINT>(nWantedWidth) == nImageWidth && static_cast<UINT>(nWantedHeight) == nImageHeight)
        return 1;

    // Scaled: the box filter when shrinking by more than half, else bilinear.
    std::vector<uint32_t> vImage(_pnPixels, _pnPixels + static_cast<size_t>(_nPitch) * _nHeight);
    // This replaces the storage, hence the copy in vImage. That copy was taken at the image's
    // size, so its pitch is the image width.
    Resize(nWantedWidth, nWantedHeight, nAlphaMode);
    _Update();
    if (!_pnPixels)
        return 0;
    // One side is enough to choose the box filter. From a width of 200, 99 gives 198 < 200 and
    // takes it, while exactly 100 stays bilinear if the height allows.
    if (2 * static_cast<UINT>(nWantedWidth) < nImageWidth || 2 * static_cast<UINT>(nWantedHeight) < nImageHeight)
        _ScaleBox(vImage.data(), nImageWidth, nImageHeight, nImageWidth, _pnPixels, _nWidth, _nHeight, _nPitch);
    else
        _ScaleBilinear(vImage.data(), nImageWidth, nImageHeight, nImageWidth, _pnPixels, _nWidth, _nHeight, _nPitch);
    return 1;
}

}   // namespace WINGL
