/*
 * Wraps GDI drawing around one device context, either created in memory or borrowed from a window.
 * Selections go through one save slot per object kind, so the DC can be returned to its original
 * objects before it is given up. The drawing calls do nothing while the holder has no DC.
 */
#include "gui/OZDC.h"

OZDC::OZDC() : _hDC(CreateCompatibleDC(nullptr))
{
}

OZDC::OZDC(HWND arg_hWnd)
{
    AttachWindow(arg_hWnd);
}

OZDC::~OZDC()
{
    Release();
}

void OZDC::AttachWindow(HWND arg_hWnd)
{
    Release();
    if (!arg_hWnd)
        return;
    _hDC = ::GetDC(arg_hWnd);
    if (_hDC)
    {
        // Set only once GetDC succeeds, so after a failure the holder is plainly empty.
        _hWnd = arg_hWnd;
        _bWindowDC = 1;
    }
}

void OZDC::Release()
{
    // Runs while the DC still exists, because _Restore needs it to deselect the callers' objects.
    for (uint32_t i = 0; i < 4; ++i)
        _Restore(i);
    if (_hDC)
    {
        if (_bWindowDC)
            ReleaseDC(_hWnd, _hDC);
        else
            DeleteDC(_hDC);
    }
    // Cleared so that a repeated Release, such as the destructor's after an explicit one, finds
    // nothing to free.
    _hDC = nullptr;
    _hWnd = nullptr;
    _bWindowDC = 0;
}

void OZDC::_Select(uint32_t arg_nKind, HGDIOBJ arg_hObject)
{
    if (!_hDC || !arg_hObject)
        return;
    HGDIOBJ hOld = SelectObject(_hDC, arg_hObject);
    // Selecting pen A and then B keeps the DC's original pen here, not A.
    if (!_ahSaved[arg_nKind])
        _ahSaved[arg_nKind] = hOld;
}

void OZDC::_Restore(uint32_t arg_nKind)
{
    if (_ahSaved[arg_nKind] && _hDC)
        SelectObject(_hDC, _ahSaved[arg_nKind]);
    _ahSaved[arg_nKind] = nullptr;
}

void OZDC::BitBlt(HDC arg_hSource, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                  DWORD arg_nRop)
{
    BitBlt(arg_hSource, arg_nX, arg_nY, arg_nWidth, arg_nHeight, 0, 0, arg_nRop);
}

void OZDC::BitBlt(HDC arg_hSource, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                  int32_t arg_nSourceX, int32_t arg_nSourceY, DWORD arg_nRop)
{
    if (!_hDC || !arg_hSource)
        return;
    ::BitBlt(_hDC, arg_nX, arg_nY, arg_nWidth, arg_nHeight, arg_hSource, arg_nSourceX, arg_nSourceY, arg_nRop);
}

void OZDC::StretchBlt(HDC arg_hSource, const OZRect& arg_rDestination, const OZRect& arg_rSource, DWORD arg_nRop)
{
    if (!_hDC || !arg_hSource)
        return;
    ::StretchBlt(_hDC, arg_rDestination.left, arg_rDestination.top, arg_rDestination.width, arg_rDestination.height,
                 arg_hSource, arg_rSource.left, arg_rSource.top, arg_rSource.width, arg_rSource.height, arg_nRop);
}

void OZDC::AlphaBlend(HDC arg_hSource, const OZRect& arg_rDestination, const OZRect& arg_rSource, uint8_t arg_nAlpha)
{
    if (!_hDC || !arg_hSource)
        return;
    // The constant alpha scales the per-pixel alpha: 255 leaves the source's own alpha unchanged,
    // 0 draws nothing.
    const BLENDFUNCTION oBlend = {AC_SRC_OVER, 0, arg_nAlpha, AC_SRC_ALPHA};
    ::AlphaBlend(_hDC, arg_rDestination.left, arg_rDestination.top, arg_rDestination.width, arg_rDestination.height,
                 arg_hSource, arg_rSource.left, arg_rSource.top, arg_rSource.width, arg_rSource.height, oBlend);
}

void OZDC::FillRect(const OZRect& arg_rRect, HBRUSH arg_hBrush)
{
    if (!_hDC || !arg_hBrush)
        return;
    // RECT's right and bottom are exclusive, unlike OZRect's: left 10 and width 5 give 15, filling
    // columns 10 to 14.
    const RECT rc = {arg_rRect.left, arg_rRect.top, arg_rRect.left + arg_rRect.width, arg_rRect.top + arg_rRect.height};
    ::FillRect(_hDC, &rc, arg_hBrush);
}
