/*
 * Keeps an image in a GDI bitmap that is reached both through a pixel pointer and through a device
 * context, and hands text, lines and rectangles to static functions of OZWinGL. Storage is made
 * late: dirty flags are set first, and _Update then rebuilds bitmap and context together. Creation
 * can fail, so code that touches pixels first brings the surface up to date and then tests the
 * pointer. Rebuilding drops the old picture and the scratch image with it.
 */
#include "WinGL/cpu/OZSurfaceCPU.h"

#include "WinGL/OZWinGL.h"
#include "WinGL/cpu/WinGLGdi.h"

#include <algorithm>
#include <cstring>

namespace WINGL {

OZSurfaceCPU::OZSurfaceCPU(OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bOwnerCounted)
    : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, kAlphaTransparent, arg_bOwnerCounted)
{
}

OZSurfaceCPU::~OZSurfaceCPU()
{
    _ReleaseStorage();
}

// Brings the surface back to its empty state and may be called when nothing is held. _Create
// relies on the cleared fields, since it can return early after this call.
void OZSurfaceCPU::_ReleaseStorage()
{
    if (_pScratch)
    {
        _pScratch->Release();
        _pScratch = nullptr;
    }
    _bScratch = 0;
    if (_hDC)
    {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back first, then the context and the bitmap are deleted.
        if (_hOldBitmap)
            SelectObject(_hDC, _hOldBitmap);
        DeleteDC(_hDC);
    }
    if (_hDIB)
        DeleteObject(_hDIB);
    _hDC = nullptr;
    _hDIB = nullptr;
    _hOldBitmap = nullptr;
    _pnPixels = nullptr;
    _nPitch = 0;
    _rcBounds = RECT6(0, 0, 0, 0);
}

void OZSurfaceCPU::_Create()
{
    _ReleaseStorage();
    if (_nWidth == 0 || _nHeight == 0)
        return;
    void* pPixels = nullptr;
    HBITMAP hDIB = _CreateDIB32(&pPixels, static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight));
    if (!hDIB)
        return;
    HDC hDC = CreateCompatibleDC(nullptr);
    if (!hDC)
    {
        DeleteObject(hDIB);
        return;
    }
    // The members are set only once both objects exist, so there is never a bitmap without its
    // context.
    _hDIB = hDIB;
    _hDC = hDC;
    _hOldBitmap = SelectObject(hDC, hDIB);
    _pnPixels = static_cast<uint32_t*>(pPixels);
    // Rows of 32-bit pixels need no padding, so the pitch in pixels equals the width.
    _nPitch = _nWidth;
    _rcBounds = RECT6(0, 0, static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight));
}

void OZSurfaceCPU::_Update()
{
    if (_nDirty & (kDirtySize | kDirtyTarget))
    {
        _Create();
        // A render target follows its storage: clip, viewport and projection cover the new size.
        if (_bTarget)
            _CreateRenderTarget();
    }
    // Cleared even when no storage could be made, which is why callers test the pixel pointer and
    // not the flags.
    _nDirty = 0;
}

void OZSurfaceCPU::Clear()
{
    _UpdateIfDirty();
    if (_pnPixels)
        std::memset(_pnPixels, 0, static_cast<size_t>(_nPitch) * _nHeight * sizeof(uint32_t));
}

// The result stays owned by this surface and lasts until its storage is next released; callers
// must not release it.
OZSurfaceCPU* OZSurfaceCPU::_PrepareScratch()
{
    _UpdateIfDirty();
    if (!_pnPixels)
        return nullptr;
    if (!_pScratch)
    {
        _pScratch = new OZSurfaceCPU(nullptr, static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight));
        _bScratch = 1;
    }
    else
        _pScratch->Resize(static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight), kAlphaTransparent);
    _pScratch->_UpdateIfDirty();
    return _pScratch->GetPixels() ? _pScratch : nullptr;
}

void OZSurfaceCPU::_ClearRect(const RECT& arg_rRect)
{
    _UpdateIfDirty();
    if (!_pnPixels)
        return;
    const int32_t nLeft = std::max<int32_t>(arg_rRect.left, 0);
    const int32_t nTop = std::max<int32_t>(arg_rRect.top, 0);
    const int32_t nRight = std::min<int32_t>(arg_rRect.right, static_cast<int32_t>(_nWidth));
    const int32_t nBottom = std::min<int32_t>(arg_rRect.bottom, static_cast<int32_t>(_nHeight));
    // A negative width would turn into a huge size_t in memset. An empty row range needs no test,
    // as the loop then does not run. On an 8 x 3 image, (-5, 2)-(10, 4) clears columns 0 to 7 of
    // row 2.
    if (nLeft >= nRight)
        return;
    for (int32_t y = nTop; y < nBottom; ++y)
        std::memset(_pnPixels + static_cast<size_t>(y) * _nPitch + nLeft, 0,
                    static_cast<size_t>(nRight - nLeft) * sizeof(uint32_t));
}

void OZSurfaceCPU::DrawText(OZText& arg_rText)
{
    OZWinGL::_DrawTextCPU(this, arg_rText);
}

void OZSurfaceCPU::DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                             uint32_t arg_nMode)
{
    if (!arg_pnColor)
        return;
    // Any mode other than the two line modes draws bars.
    if (arg_nMode == kLines)
        OZWinGL::_DrawLinesCPU(this, arg_pfPoints, arg_nCount, *arg_pnColor);
    else if (arg_nMode == kLinesSmooth)
        OZWinGL::_DrawLinesSmoothCPU(this, arg_pfPoints, arg_nCount, *arg_pnColor);
    else
        OZWinGL::_DrawBarsCPU(this, arg_pfPoints, arg_nCount, *arg_pnColor);
}

void OZSurfaceCPU::FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                            const uint32_t* arg_pnColor)
{
    if (!arg_pnColor)
        return;
    OZWinGL::_FillRectCPU(this, QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight), *arg_pnColor);
}

OZDefSurfaceCPU::OZDefSurfaceCPU(OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                                 uint32_t arg_nProjectionMode)
    : OZSurfaceCPU(arg_pOwner, arg_nWidth, arg_nHeight, 0)
{
    _nProjectionMode = arg_nProjectionMode;
}

}   // namespace WINGL
