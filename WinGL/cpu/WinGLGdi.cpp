#include "WinGL/cpu/WinGLGdi.h"

#include "WinGL/cpu/OZGdiplusHook.h"
#include "WinGL/cpu/WinGLGdiplus.h"

#include <cstring>

namespace WINGL {

bool _GdiplusStart()
{
    // Version 1, no debug callback, and no thread of GDI+'s own: the notification hook that replaces
    // it runs on a thread that needs GDI+ (the UI thread, or the splash screen's), which pumps
    // messages. The start-up stays for the process's life; the hook stays with its thread.
    static OZGdiplusHook* const s_pHook = []() -> OZGdiplusHook* {
        ULONG_PTR nToken = 0;
        Gdiplus::GdiplusStartupInput oInput(nullptr, TRUE, FALSE);
        Gdiplus::GdiplusStartupOutput oOutput;
        if (Gdiplus::GdiplusStartup(&nToken, &oInput, &oOutput) != Gdiplus::Ok)
            return nullptr;
        // Kept for the process's life: a thread may give the hook back while the process ends.
        return new OZGdiplusHook(oOutput.NotificationHook, oOutput.NotificationUnhook);
    }();
    if (!s_pHook)
        return false;
    s_pHook->Attach();
    return true;
}

namespace {

struct BITMAPINFO3
{
    BITMAPINFOHEADER bmiHeader;
    DWORD adwMasks[3];
};

struct BITMAPINFO256
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD aColors[256];
};

}   // namespace

HBITMAP _CreateDIB32(void** arg_ppPixels, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_ppPixels || arg_nWidth <= 0 || arg_nHeight <= 0)
        return nullptr;
    BITMAPINFO3 oInfo = {};
    oInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    oInfo.bmiHeader.biWidth = arg_nWidth;
    oInfo.bmiHeader.biHeight = -arg_nHeight;   // top-down
    oInfo.bmiHeader.biPlanes = 1;
    oInfo.bmiHeader.biBitCount = 32;
    oInfo.bmiHeader.biCompression = BI_BITFIELDS;
    oInfo.adwMasks[0] = 0x00FF0000;
    oInfo.adwMasks[1] = 0x0000FF00;
    oInfo.adwMasks[2] = 0x000000FF;
    *arg_ppPixels = nullptr;
    HBITMAP hBitmap =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&oInfo), DIB_RGB_COLORS, arg_ppPixels, nullptr, 0);
    if (!hBitmap || !*arg_ppPixels)
    {
        if (hBitmap)
            DeleteObject(hBitmap);
        *arg_ppPixels = nullptr;
        return nullptr;
    }
    // The system's memory for a new section comes zeroed. Writing the zeros again made every page of
    // each new image (a form's surface, its text scratch) resident at once, which is slow on a fresh
    // process; untouched pages cost nothing until drawn on.
    return hBitmap;
}

HBITMAP _CreateDIB16(void** arg_ppPixels, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_ppPixels || arg_nWidth <= 0 || arg_nHeight <= 0)
        return nullptr;
    BITMAPINFO3 oInfo = {};
    oInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    oInfo.bmiHeader.biWidth = arg_nWidth;
    oInfo.bmiHeader.biHeight = -arg_nHeight;
    oInfo.bmiHeader.biPlanes = 1;
    oInfo.bmiHeader.biBitCount = 16;
    oInfo.bmiHeader.biCompression = BI_BITFIELDS;
    oInfo.adwMasks[0] = 0xF800;
    oInfo.adwMasks[1] = 0x07E0;
    oInfo.adwMasks[2] = 0x001F;
    *arg_ppPixels = nullptr;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&oInfo), DIB_RGB_COLORS, arg_ppPixels, nullptr, 0);
}

HBITMAP _CreateDIB8(void** arg_ppPixels, uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    if (!arg_ppPixels || arg_nWidth == 0 || arg_nHeight == 0)
        return nullptr;
    BITMAPINFO256 oInfo = {};
    oInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    oInfo.bmiHeader.biWidth = static_cast<LONG>(arg_nWidth);
    oInfo.bmiHeader.biHeight = -static_cast<LONG>(arg_nHeight);
    oInfo.bmiHeader.biPlanes = 1;
    oInfo.bmiHeader.biBitCount = 8;
    oInfo.bmiHeader.biCompression = BI_RGB;
    oInfo.bmiHeader.biSizeImage = arg_nWidth * arg_nHeight;
    oInfo.bmiHeader.biClrUsed = 256;
    for (uint32_t i = 0; i < 256; ++i)
        oInfo.aColors[i].rgbRed = static_cast<BYTE>(i);
    *arg_ppPixels = nullptr;
    HBITMAP hBitmap =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&oInfo), DIB_RGB_COLORS, arg_ppPixels, nullptr, 0);
    if (hBitmap && *arg_ppPixels)
        std::memset(*arg_ppPixels, 0, static_cast<size_t>(_RowPitch(arg_nWidth, 8)) * arg_nHeight);
    return hBitmap;
}

uint32_t _RowPitch(uint32_t arg_nWidth, int32_t arg_nBits)
{
    if (arg_nBits == 8)
        return (arg_nWidth + 3) & ~3u;
    if (arg_nBits == 16)
        return (arg_nWidth + 1) & ~1u;
    return arg_nWidth;
}

HBITMAP _LoadHBitmap(const OZStrW& arg_sPath)
{
    if (arg_sPath.empty() || !_GdiplusStart())
        return nullptr;
    Gdiplus::GpBitmap* pBitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromFile(arg_sPath.c_str(), &pBitmap) != Gdiplus::Ok || !pBitmap)
        return nullptr;
    HBITMAP hBitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(pBitmap, &hBitmap, 0) != Gdiplus::Ok)
        hBitmap = nullptr;
    Gdiplus::DllExports::GdipDisposeImage(pBitmap);
    return hBitmap;
}

}   // namespace WINGL
