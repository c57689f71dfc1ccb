#pragma once
// Helpers of the graphics tests: CPU back ends without a window, pixel access, a private temporary
// folder and a small PNG writer (stored deflate blocks), so image files are made by the tests.
#include "WinGL/IWinGL.h"
#include "WinGL/OZWinGL.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSettingsStore.h"
#include "core/text/OZStrW.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace GraphicsTest {

// Handles what the window system has queued for this thread, then gives the display a moment.
inline void LetTheDisplayCatchUp()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    Sleep(100);
}

inline OZAutoInterface<WINGL::IWinGL> NewCpuBackEnd(HWND arg_hWnd = nullptr)
{
    return WINGL::CreateWinGL(WINGL::eAPI_CPU, arg_hWnd, 1);
}

inline WINGL::OZSurfaceCPU* Cpu(const OZAutoInterface<WINGL::ISurface>& arg_piSurface)
{
    return dynamic_cast<WINGL::OZSurfaceCPU*>(arg_piSurface.PObject());
}

// A CPU surface of the back end with storage, in the given alpha mode, every pixel arg_nFill.
inline OZAutoInterface<WINGL::ISurface> NewImage(WINGL::IWinGL& arg_rGL, uint32_t arg_nWidth, uint32_t arg_nHeight,
                                                 uint32_t arg_nAlphaMode = WINGL::kAlphaTransparent,
                                                 uint32_t arg_nFill = 0)
{
    OZAutoInterface<WINGL::ISurface> pi = arg_rGL.CreateSurfaceEmpty();
    pi->Resize(static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight), arg_nAlphaMode);
    WINGL::OZSurfaceCPU* p = Cpu(pi);
    p->_UpdateIfDirty();
    for (uint32_t i = 0; i < arg_nWidth * arg_nHeight; ++i)
        p->GetPixels()[i] = arg_nFill;
    return pi;
}

inline uint32_t& At(WINGL::OZSurfaceCPU* arg_pSurface, int32_t arg_nX, int32_t arg_nY)
{
    return arg_pSurface->GetPixels()[static_cast<size_t>(arg_nY) * arg_pSurface->GetPitch() + arg_nX];
}

// The smallest rectangle holding every pixel for which the predicate holds; width 0 when none.
inline OZRect BoundingBox(WINGL::OZSurfaceCPU* arg_pSurface, const std::function<bool(uint32_t)>& arg_fnTest)
{
    int32_t nLeft = INT32_MAX, nTop = INT32_MAX, nRight = -1, nBottom = -1;
    for (int32_t y = 0; y < static_cast<int32_t>(arg_pSurface->GetHeight()); ++y)
    {
        for (int32_t x = 0; x < static_cast<int32_t>(arg_pSurface->GetWidth()); ++x)
        {
            if (!arg_fnTest(At(arg_pSurface, x, y)))
                continue;
            nLeft = x < nLeft ? x : nLeft;
            nTop = y < nTop ? y : nTop;
            nRight = x > nRight ? x : nRight;
            nBottom = y > nBottom ? y : nBottom;
        }
    }
    if (nRight < 0)
        return OZRect(0, 0, 0, 0);
    return OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}

// The private temporary folder of a graphics test, with the helpers the image tests use.
class TempFolder : public OZTestFolder
{
public:
    TempFolder() : OZTestFolder(L"graphics") {}
    OZStrW File(const OZStrW& arg_sName) const { return Path(arg_sName); }
    OZStrW Folder(const OZStrW& arg_sName) const
    {
        CreateDirectoryW(Path(arg_sName).c_str(), nullptr);
        return Path(arg_sName);
    }
    void Write(const OZStrW& arg_sName, const std::string& arg_sBytes) const
    {
        WriteBytes(Path(arg_sName), arg_sBytes);
    }
    // Writes a PNG file of that name from the pixel function (0xAARRGGBB words); its path.
    OZStrW WritePng(const OZStrW& arg_sName, uint32_t arg_nWidth, uint32_t arg_nHeight, bool arg_bAlpha,
                    const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel) const;
};

// The log of this test program, open for the capture's life and removed afterwards.
class LogCapture : public OZTestLog
{
public:
    LogCapture() : OZTestLog(L"NorvaneTest-graphics", L"Log") {}
    // How often the text, given as the log holds it (HTML-escaped), appears.
    size_t Count(const OZStrW& arg_sText) const { return CountRaw(arg_sText); }
};

// A PNG file of 8-bit RGBA (colour type 6) or RGB (colour type 2) pixels given as 0xAARRGGBB.
inline std::string MakePng(uint32_t arg_nWidth, uint32_t arg_nHeight, bool arg_bAlpha,
                           const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel)
{
    auto crc = [](const std::string& arg_s) {
        uint32_t c = 0xFFFFFFFF;
        for (unsigned char b : arg_s)
        {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return c ^ 0xFFFFFFFF;
    };
    auto be32 = [](uint32_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    };
    auto chunk = [&](const char* arg_pszType, const std::string& arg_sData) {
        const std::string sBody = std::string(arg_pszType) + arg_sData;
        return be32(static_cast<uint32_t>(arg_sData.size())) + sBody + be32(crc(sBody));
    };
    std::string sRaw;
    for (uint32_t y = 0; y < arg_nHeight; ++y)
    {
        sRaw += '\0';   // no filter
        for (uint32_t x = 0; x < arg_nWidth; ++x)
        {
            const uint32_t n = arg_fnPixel(x, y);
            sRaw += static_cast<char>(n >> 16);
            sRaw += static_cast<char>(n >> 8);
            sRaw += static_cast<char>(n);
            if (arg_bAlpha)
                sRaw += static_cast<char>(n >> 24);
        }
    }
    std::string sZlib = {'\x78', '\x01'};
    size_t nPos = 0;
    do
    {
        const size_t nBlock = sRaw.size() - nPos < 65535 ? sRaw.size() - nPos : 65535;
        const bool bLast = nPos + nBlock == sRaw.size();
        sZlib += static_cast<char>(bLast ? 1 : 0);
        sZlib += static_cast<char>(nBlock & 0xFF);
        sZlib += static_cast<char>(nBlock >> 8);
        sZlib += static_cast<char>(~nBlock & 0xFF);
        sZlib += static_cast<char>((~nBlock >> 8) & 0xFF);
        sZlib += sRaw.substr(nPos, nBlock);
        nPos += nBlock;
    } while (nPos < sRaw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : sRaw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    sZlib += be32((b << 16) | a);
    const std::string sHeader =
        be32(arg_nWidth) + be32(arg_nHeight) + std::string{8, static_cast<char>(arg_bAlpha ? 6 : 2), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", sHeader) + chunk("IDAT", sZlib) + chunk("IEND", "");
}

inline OZStrW TempFolder::WritePng(const OZStrW& arg_sName, uint32_t arg_nWidth, uint32_t arg_nHeight, bool arg_bAlpha,
                                   const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel) const
{
    Write(arg_sName, MakePng(arg_nWidth, arg_nHeight, arg_bAlpha, arg_fnPixel));
    return Path(arg_sName);
}

// Saves a picture as a PNG file of that name beside the test program, for people to look at.
inline void SavePng(const OZStrW& arg_sName, uint32_t arg_nWidth, uint32_t arg_nHeight, bool arg_bAlpha,
                    const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel)
{
    OZTestFolder::WriteBytes(OZTestFolder::ProgramFolder() + arg_sName,
                             MakePng(arg_nWidth, arg_nHeight, arg_bAlpha, arg_fnPixel));
}

// The vertices a vertex buffer's bytes hold.
inline std::vector<WINGL::VERTEX> AsVertices(const std::vector<uint8_t>& arg_rvBytes)
{
    std::vector<WINGL::VERTEX> vVertices(arg_rvBytes.size() / sizeof(WINGL::VERTEX));
    if (!vVertices.empty())
        std::memcpy(vVertices.data(), arg_rvBytes.data(), vVertices.size() * sizeof(WINGL::VERTEX));
    return vVertices;
}

// Whether another thread takes and gives back the back end's lock word within the time.
inline bool LocksWithin(WINGL::IWinGL& arg_rGL, DWORD arg_nMilliseconds)
{
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](void* arg_p) -> DWORD {
            static_cast<WINGL::IWinGL*>(arg_p)->Lock();
            static_cast<WINGL::IWinGL*>(arg_p)->Unlock();
            return 0;
        },
        &arg_rGL, 0, nullptr);
    if (!hThread)
        return false;
    const bool bDone = WaitForSingleObject(hThread, arg_nMilliseconds) == WAIT_OBJECT_0;
    // A thread still spinning waits for a word that is never freed: it must not outlive the back end.
    if (!bDone)
        TerminateThread(hThread, 1);
    CloseHandle(hThread);
    return bDone;
}

}   // namespace GraphicsTest
