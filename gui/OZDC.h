#pragma once
// A device-context holder: a memory DC compatible with the screen, or a window's DC. It remembers
// the object that the first selection of each kind replaced and puts it back on Release.
#include "core/objects/OZGeometry.h"

#include <windows.h>

#include <cstdint>

class OZDC
{
public:
    // A memory device context compatible with the screen.
    OZDC();
    // The window's device context (none for a null window).
    explicit OZDC(HWND arg_hWnd);
    ~OZDC();
    OZDC(const OZDC&) = delete;
    OZDC& operator=(const OZDC&) = delete;

    // Releases the current DC, then takes the window's (a null window leaves the holder empty).
    void AttachWindow(HWND arg_hWnd);
    // Puts back every saved object, then deletes the memory DC or releases the window DC.
    void Release();

    // Each selects the object when there is a DC and the object is not null. The object replaced
    // by the first selection of a kind is saved; later selections keep the saved one.
    void SelectBitmap(HBITMAP arg_hBitmap) { _Select(kBitmap, arg_hBitmap); }
    void SelectPen(HPEN arg_hPen) { _Select(kPen, arg_hPen); }
    void SelectFont(HFONT arg_hFont) { _Select(kFont, arg_hFont); }
    void SelectBrush(HBRUSH arg_hBrush) { _Select(kBrush, arg_hBrush); }
    // Each selects the saved object back (when there is one and a DC) and forgets it.
    void RestoreBitmap() { _Restore(kBitmap); }
    void RestorePen() { _Restore(kPen); }
    void RestoreFont() { _Restore(kFont); }
    void RestoreBrush() { _Restore(kBrush); }

    // Copies from the source at (0, 0), or at (source x, source y), to (x, y) of this DC.
    void BitBlt(HDC arg_hSource, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                DWORD arg_nRop);
    void BitBlt(HDC arg_hSource, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                int32_t arg_nSourceX, int32_t arg_nSourceY, DWORD arg_nRop);
    void StretchBlt(HDC arg_hSource, const OZRect& arg_rDestination, const OZRect& arg_rSource, DWORD arg_nRop);
    // Source-over with per-pixel alpha (premultiplied source) and a constant alpha.
    void AlphaBlend(HDC arg_hSource, const OZRect& arg_rDestination, const OZRect& arg_rSource, uint8_t arg_nAlpha);
    void FillRect(const OZRect& arg_rRect, HBRUSH arg_hBrush);

    HDC GetDC() const { return _hDC; }
    HWND GetWindow() const { return _hWnd; }
    uint32_t IsWindowDC() const { return _bWindowDC; }

private:
    enum : uint32_t
    {
        kBitmap = 0,
        kPen = 1,
        kFont = 2,
        kBrush = 3,
    };
    void _Select(uint32_t arg_nKind, HGDIOBJ arg_hObject);
    void _Restore(uint32_t arg_nKind);

    HDC _hDC = nullptr;
    HWND _hWnd = nullptr;
    uint32_t _bWindowDC = 0;
    HGDIOBJ _ahSaved[4] = {};
};
