/*
 * Draws with the processor and shows the picture through GDI. Draw calls turn their quads into
 * source and destination rectangles and compose them into the bitmap of the current target;
 * nothing is visible until _Present or _ShowParts copies it out through BlitTo. Captures run the
 * other way, from a window into a surface first resized to fit. The back end also works without a
 * window, in which case its window surface is 0 x 0.
 */
#include "WinGL/cpu/OZWinGLCPU.h"

#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/WinGLBlend.h"
#include "WinGL/cpu/WinGLCompose.h"
#include "core/log/OZLog.h"

#include <algorithm>

namespace WINGL {

namespace {

// Gives null both for a null surface and for one of another kind, so one test by the caller covers
// both.
OZSurfaceCPU* AsCPU(ISurface* arg_piSurface)
{
    return dynamic_cast<OZSurfaceCPU*>(arg_piSurface);
}

// The client size of a window (0 x 0 without one).
SIZE ClientSize(HWND arg_hWnd)
{
    // Starts at zero, so a failed GetClientRect also gives 0 x 0.
    RECT rc = {};
    if (arg_hWnd)
        GetClientRect(arg_hWnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

}   // namespace

OZWinGLCPU::OZWinGLCPU(HWND arg_hWnd) : OZWinGL(arg_hWnd)
{
    _bIsValid = _Init();
}

uint32_t OZWinGLCPU::_Init()
{
    const SIZE oClient = ClientSize(_hWnd);
    // The window surface lives inside the back end: its reference to its owner does not count.
    _InstallWindowSurface(new OZDefSurfaceCPU(this, oClient.cx, oClient.cy, OZRenderTarget::kOrthographic), 0, 1);
    OZLog::Write(0, L"CPU Initialized", L"OZWinGLCPU::_Init", __LINE__, OZLog::kPlain);
    return 1;
}

OZSurface* OZWinGLCPU::_CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return new OZSurfaceCPU(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
}

// At 0 x 0 the surface has no pixels or device context until it is resized and updated.
OZSurface* OZWinGLCPU::_CreateSurfaceEmpty()
{
    return new OZSurfaceCPU(this, 0, 0);
}

// The position serves for both source and destination, so a part of the target appears at the same
// place in the window.
void OZWinGLCPU::BlitTo(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight, HDC arg_hDC)
{
    OZSurfaceCPU* pTarget = dynamic_cast<OZSurfaceCPU*>(GetCurrentTarget());
    // Without a device context the picture goes to the window's own; a back end without a window
    // has nowhere to show it (the device context of no window is the whole screen's).
    if (!pTarget || (!arg_hDC && !_hWnd))
        return;
    // Storage is made on update, so the target's device context can only be tested after this.
    pTarget->_UpdateIfDirty();
    if (!pTarget->GetDC())
        return;
    HDC hDC = arg_hDC ? arg_hDC : GetDC(_hWnd);
    if (!hDC)
        return;
    ::BitBlt(hDC, arg_nX, arg_nY, arg_nWidth, arg_nHeight, pTarget->GetDC(), arg_nX, arg_nY, SRCCOPY);
    // Only a context fetched here is given back; the caller's stays the caller's.
    if (!arg_hDC)
        ReleaseDC(_hWnd, hDC);
}

void OZWinGLCPU::_Present(HDC arg_hDC)
{
    OZSurface* pTarget = GetCurrentTarget();
    if (!pTarget)
        return;
    RECT rcShow = {0, 0, static_cast<LONG>(pTarget->GetWidth()), static_cast<LONG>(pTarget->GetHeight())};
    // Copying the whole image for a small changed part costs more than drawing that part.
    RECT rcAsked = {};
    // GetClipBox returns 0 on error and NULLREGION for an empty region; in both cases the whole
    // image is kept. Otherwise, for an 800 x 600 target and a clip box of (100, 50)-(300, 200),
    // only 200 x 150 pixels at (100, 50) are copied.
    if (arg_hDC && GetClipBox(arg_hDC, &rcAsked) > NULLREGION)
        IntersectRect(&rcShow, &rcShow, &rcAsked);
    if (IsRectEmpty(&rcShow))
        return;
    BlitTo(rcShow.left, rcShow.top, rcShow.right - rcShow.left, rcShow.bottom - rcShow.top, arg_hDC);
}

void OZWinGLCPU::_ShowParts(const RECT6* arg_prcParts, uint32_t arg_nCount)
{
    if (!_hWnd)
        return;
    // One context serves all the parts; passing null to BlitTo would fetch and release one for
    // each.
    HDC hDC = GetDC(_hWnd);
    if (!hDC)
        return;
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        const RECT6& rc = arg_prcParts[i];
        BlitTo(rc.left, rc.top, rc.width, rc.height, hDC);
    }
    ReleaseDC(_hWnd, hDC);
}

void OZWinGLCPU::ClearRect(const RECT6& arg_rRect)
{
    OZSurfaceCPU* pTarget = AsCPU(GetCurrentTarget());
    if (!pTarget)
        return;
    const RECT6& rcClip = pTarget->GetClip();
    // RECT6 holds a width and height, while IntersectRect wants edges: left 10 and width 20 become
    // right 30.
    RECT rcClear = {arg_rRect.left, arg_rRect.top, arg_rRect.left + arg_rRect.width, arg_rRect.top + arg_rRect.height};
    const RECT rcLimit = {rcClip.left, rcClip.top, rcClip.left + rcClip.width, rcClip.top + rcClip.height};
    // IntersectRect returns zero when nothing is left inside the clip rectangle. _ClearRect then
    // cuts the result to the image itself.
    if (IntersectRect(&rcClear, &rcClear, &rcLimit))
        pTarget->_ClearRect(rcClear);
}

// Shows an image with its own alpha as the content of a window, scaled by a constant alpha.
// Without an image, or with one of zero size, only that constant is changed.
void OZWinGLCPU::UpdateLayered(HWND arg_hWnd, OZAutoInterface<ISurface> arg_piImage, float arg_fAlpha)
{
    if (!arg_hWnd)
        return;
    // Held to 0 to 1 so that the product fits a BYTE; the cast cuts the fraction, so 0.5 gives
    // 127.
    const float fAlpha = arg_fAlpha < 0.0f ? 0.0f : (arg_fAlpha > 1.0f ? 1.0f : arg_fAlpha);
    BLENDFUNCTION oBlend = {AC_SRC_OVER, 0, static_cast<BYTE>(fAlpha * 255.0f), AC_SRC_ALPHA};
    OZSurfaceCPU* pImage = AsCPU(arg_piImage.PObject());
    if (pImage && pImage->GetWidth() && pImage->GetHeight())
    {
        pImage->_UpdateIfDirty();
        // Layered windows take premultiplied pixels.
        OZSurfaceCPU* pLayer = new OZSurfaceCPU(nullptr, static_cast<int32_t>(pImage->GetWidth()),
                                                static_cast<int32_t>(pImage->GetHeight()));
        // The constructor makes no storage, so the layer has neither pixels nor a context before
        // this call.
        pLayer->_UpdateIfDirty();
        if (pLayer->GetPixels() && pImage->GetPixels())
        {
            // The result goes into the separate layer, so the caller's image keeps its straight
            // alpha and can be shown again.
            const BLENDTABLES& rT = _InitBlendTables();
            for (uint32_t y = 0; y < pImage->GetHeight(); ++y)
            {
                const uint32_t* pIn = pImage->GetPixels() + static_cast<size_t>(y) * pImage->GetPitch();
                uint32_t* pOut = pLayer->GetPixels() + static_cast<size_t>(y) * pLayer->GetPitch();
                for (uint32_t x = 0; x < pImage->GetWidth(); ++x)
                    pOut[x] = _PremultiplyPixel(rT, pIn[x]);
            }
            // UpdateLayeredWindow works only on a window with this style. The other extended
            // styles are kept.
            SetWindowLongPtrW(arg_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(arg_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
            SIZE oSize = {static_cast<LONG>(pImage->GetWidth()), static_cast<LONG>(pImage->GetHeight())};
            POINT oOrigin = {0, 0};
            // The null position leaves the window where it is, while oSize makes it as large as
            // the image.
            UpdateLayeredWindow(arg_hWnd, nullptr, nullptr, &oSize, pLayer->GetDC(), &oOrigin, 0, &oBlend, ULW_ALPHA);
        }
        pLayer->Release();
    }
    else
    {
        // Only the constant alpha changes (a fade of an image already shown).
        UpdateLayeredWindow(arg_hWnd, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &oBlend, ULW_ALPHA);
    }
}

// ---- Surfaces drawn onto the current target ----

void OZWinGLCPU::_DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                                  const MATERIAL& arg_rMaterial)
{
    const XYWH oSource = {arg_rSource.topLeft.x, arg_rSource.topLeft.y, arg_rSource.width, arg_rSource.height};
    _ComposeCPU(AsCPU(GetCurrentTarget()), AsCPU(arg_pSurface), oSource, _QuadRect(arg_rDestination), arg_rMaterial);
}

void OZWinGLCPU::_DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    if (!arg_pSurface)
        return;
    // The source is the whole image. The null test above is needed because its size is read here.
    const XYWH oSource = {0, 0, static_cast<int32_t>(arg_pSurface->GetWidth()),
                          static_cast<int32_t>(arg_pSurface->GetHeight())};
    _ComposeCPU(AsCPU(GetCurrentTarget()), AsCPU(arg_pSurface), oSource, _QuadRect(arg_rQuad), arg_rMaterial);
}

void OZWinGLCPU::_DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                                    int32_t arg_nMarginY, const MATERIAL& arg_rMaterial)
{
    OZSurfaceCPU* pTarget = AsCPU(GetCurrentTarget());
    OZSurfaceCPU* pSource = AsCPU(arg_pSurface);
    if (!pTarget || !pSource)
        return;
    // Nine patches: the corners keep their size, the edges stretch along their edge, the centre
    // both ways. Margins larger than half the image or half the destination are cut there.
    const int32_t nSourceWidth = static_cast<int32_t>(pSource->GetWidth());
    const int32_t nSourceHeight = static_cast<int32_t>(pSource->GetHeight());
    const XYWH oDest = _QuadRect(arg_rQuad);
    // A negative margin counts as 0. With a 30 x 30 image, margins of 10 and a 100 x 12
    // destination, the source margins are 10 and 10 and the destination margins 10 and 6, so the
    // corners are squeezed in height only.
    const int32_t nSourceMX = std::min(std::max(arg_nMarginX, 0), nSourceWidth / 2);
    const int32_t nSourceMY = std::min(std::max(arg_nMarginY, 0), nSourceHeight / 2);
    const int32_t nDestMX = std::min(nSourceMX, std::max(oDest.w, 0) / 2);
    const int32_t nDestMY = std::min(nSourceMY, std::max(oDest.h, 0) / 2);
    // Four edges bound three pieces. In that example the source columns start at 0, 10 and 20, the
    // destination columns at 0, 10 and 90 from its left. Neighbours share an edge, so there is
    // neither gap nor overlap.
    const int32_t anSourceX[4] = {0, nSourceMX, nSourceWidth - nSourceMX, nSourceWidth};
    const int32_t anSourceY[4] = {0, nSourceMY, nSourceHeight - nSourceMY, nSourceHeight};
    const int32_t anDestX[4] = {oDest.x, oDest.x + nDestMX, oDest.x + oDest.w - nDestMX, oDest.x + oDest.w};
    const int32_t anDestY[4] = {oDest.y, oDest.y + nDestMY, oDest.y + oDest.h - nDestMY, oDest.y + oDest.h};
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 3; ++c)
        {
            const XYWH oPieceSource = {anSourceX[c], anSourceY[r], anSourceX[c + 1] - anSourceX[c],
                                       anSourceY[r + 1] - anSourceY[r]};
            const XYWH oPieceDest = {anDestX[c], anDestY[r], anDestX[c + 1] - anDestX[c], anDestY[r + 1] - anDestY[r]};
            _ComposeCPU(pTarget, pSource, oPieceSource, oPieceDest, arg_rMaterial);
        }
    }
}

void OZWinGLCPU::_DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial)
{
    OZSurfaceCPU* pTarget = AsCPU(GetCurrentTarget());
    OZSurfaceCPU* pSource = AsCPU(arg_pSurface);
    // An image with a zero side cannot be repeated.
    if (!pTarget || !pSource || !pSource->GetWidth() || !pSource->GetHeight())
        return;
    // The image repeated at its own size from the quad's top-left corner, cut at the quad's edges:
    // one pass over the pixels the clip rectangle and the target let through, however small the tile.
    _ComposePatternCPU(pTarget, pSource, _QuadRect(arg_rQuad), arg_rMaterial);
}

// ---- Captures ----

void OZWinGLCPU::CaptureWindowRect(ISurface* arg_piSurface, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth,
                                   int32_t arg_nHeight, HWND arg_hWnd)
{
    OZSurfaceCPU* pSurface = AsCPU(arg_piSurface);
    if (!pSurface)
        return;
    // A GDI copy brings no usable alpha, so the surface is marked opaque.
    pSurface->Resize(arg_nWidth, arg_nHeight, kAlphaOpaque);
    pSurface->_UpdateIfDirty();
    if (!pSurface->GetDC())
        return;
    // For a null window GetDC gives the context of the whole screen, so the rectangle is then in
    // screen coordinates.
    HDC hDC = GetDC(arg_hWnd);
    if (!hDC)
        return;
    ::BitBlt(pSurface->GetDC(), 0, 0, arg_nWidth, arg_nHeight, hDC, arg_nX, arg_nY, SRCCOPY);
    // GDI may still hold the copy in its batch; flushing completes it before the pixels are read
    // through the pointer.
    GdiFlush();
    ReleaseDC(arg_hWnd, hDC);
}

void OZWinGLCPU::CaptureClient(ISurface* arg_piSurface, HWND arg_hWnd)
{
    // A null window gives 0 x 0 here, so the surface ends up empty and nothing is copied from the
    // screen.
    const SIZE oClient = ClientSize(arg_hWnd);
    CaptureWindowRect(arg_piSurface, 0, 0, oClient.cx, oClient.cy, arg_hWnd);
}

void OZWinGLCPU::PrintWindowTo(ISurface* arg_piSurface, HWND arg_hWnd)
{
    OZSurfaceCPU* pSurface = AsCPU(arg_piSurface);
    if (!pSurface || !arg_hWnd)
        return;
    const SIZE oClient = ClientSize(arg_hWnd);
    pSurface->Resize(oClient.cx, oClient.cy, kAlphaOpaque);
    pSurface->_UpdateIfDirty();
    if (!pSurface->GetDC())
        return;
    // The window draws itself into the surface, so parts covered by other windows are included,
    // unlike in CaptureWindowRect. PW_CLIENTONLY matches the client size the surface was given.
    PrintWindow(arg_hWnd, pSurface->GetDC(), PW_CLIENTONLY);
    GdiFlush();
}

}   // namespace WINGL
