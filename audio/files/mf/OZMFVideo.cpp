/*
 * Plays the pictures of a media file through a source reader on a thread of their own. Opening the
 * reader comes first; preparing then makes the thread only if a video stream exists, and starting
 * it later is just a resume. The thread pulls samples, converts each to 32-bit pixels in a buffer
 * the object keeps, and waits until the sample's time. Two atomic flags steer it: one lets the
 * resume happen once, the other ends the loop. Teardown runs in the order thread, reader, Media
 * Foundation, as each needs the next.
 */
#include "audio/files/mf/OZMFVideo.h"

#include "audio/files/IAudioFile.h"
#include "audio/files/mf/OZMediaFoundation.h"
#include "core/files/OZFileSystem.h"

#include <mferror.h>

#include <algorithm>

namespace WINAL {

namespace {

inline uint8_t Clamp255(int32_t arg_n)
{
    // The YUV sums leave the byte range: Y 235 with V 240 gives a red of 434, which has to become
    // 255 and not wrap to 178.
    return static_cast<uint8_t>(arg_n < 0 ? 0 : (arg_n > 255 ? 255 : arg_n));
}

inline uint32_t Pixel(int32_t arg_nR, int32_t arg_nG, int32_t arg_nB, bool arg_bRGBA)
{
    const uint32_t r = Clamp255(arg_nR), g = Clamp255(arg_nG), b = Clamp255(arg_nB);
    // Red 1, green 2, blue 3 give 0xFF010203, or 0xFF030201 for RGBA, which a little-endian
    // machine stores as 01 02 03 FF.
    return arg_bRGBA ? (0xFF000000u | (b << 16) | (g << 8) | r) : (0xFF000000u | (r << 16) | (g << 8) | b);
}

inline uint32_t PixelYUV(int32_t arg_nY, int32_t arg_nU, int32_t arg_nV, bool arg_bRGBA)
{
    // Video range: Y 16 is black and 235 white, with U and V centred on 128. The factors are
    // scaled by 256, and the 128 added before the shift rounds. Y 235 without colour gives (298 *
    // 219 + 128) >> 8 = 255.
    const int32_t c = arg_nY - 16, d = arg_nU - 128, e = arg_nV - 128;
    return Pixel((298 * c + 409 * e + 128) >> 8, (298 * c - 100 * d - 208 * e + 128) >> 8,
                 (298 * c + 516 * d + 128) >> 8, arg_bRGBA);
}

}   // namespace

OZMFVideo::OZMFVideo(const OZStrW& /*arg_sPath*/)
{
    _bAvailable = IsMediaFoundationAvailable() ? 1 : 0;
}

OZMFVideo::~OZMFVideo()
{
    _VideoEnd();
}

void OZMFVideo::_VideoEnd()
{
    // Set before the resume below, so that a thread first run here finds it and returns without
    // touching the reader.
    _bStopping.store(1, std::memory_order_release);
    if (_pVideoThread)
    {
        // A thread that never ran is let run so that it can end (its body sees the stop at once).
        if (!_bRunning.exchange(1))
            _pVideoThread->Resume();
        _pVideoThread->Wait();
        _pVideoThread->Release();
        _pVideoThread = nullptr;
    }
    _ReaderClose();
    if (_bStarted)
        OZMediaFoundation::Stop();
    // Cleared so that a second call does not end a start that belongs to another user of the
    // process-wide count.
    _bStarted = 0;
}

bool OZMFVideo::_ReaderOpen(const OZStrW& arg_sPath)
{
    const OZMediaFoundation::FUNCTIONS* pMF = _bAvailable ? OZMediaFoundation::Get() : nullptr;
    if (!pMF)
        return false;
    // One start per object: opening again reuses it, matching the single Stop in _VideoEnd.
    if (!_bStarted && OZMediaFoundation::Start())
        _bStarted = 1;
    if (!_bStarted || arg_sPath.empty())
        return false;
    IMFSourceReader* piReader = nullptr;
    if (SUCCEEDED(pMF->pfnCreateSourceReaderFromURL(OZFileSystem::SystemPath(arg_sPath).c_str(), nullptr, &piReader)) &&
        piReader)
        _piReader = piReader;
    _bReaderOpen = _piReader ? 1 : 0;
    return _bReaderOpen != 0;
}

void OZMFVideo::_ReaderClose()
{
    if (_piReader)
        _piReader->Release();
    _piReader = nullptr;
    _bReaderOpen = 0;
}

void OZMFVideo::_VideoPrepare()
{
    if (!_piReader || _pVideoThread)
        return;
    IMFMediaType* piType = nullptr;
    // Asked only to learn whether a video stream exists; the type itself is not used.
    if (FAILED(_piReader->GetNativeMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, &piType)))
        return;
    piType->Release();
    // Made here, on the decoder thread, so that the audio thread's first Read only lets it run.
    _pVideoThread = new OZThread(1, this, 0);
    // Without a handle there is nothing to resume or wait for; the null pointer makes _VideoStart
    // and _VideoEnd pass over the thread.
    if (!_pVideoThread->GetHandle())
    {
        _pVideoThread->Release();
        _pVideoThread = nullptr;
    }
}

void OZMFVideo::_VideoStart()
{
    // The exchange lets one caller through, so the thread is resumed once, whether from here or
    // from _VideoEnd.
    if (_pVideoThread && !_bRunning.exchange(1, std::memory_order_acq_rel))
        _pVideoThread->Resume();
}

void OZMFVideo::OnThread(uint64_t /*arg_nUserValue*/)
{
    if (_bStopping.load(std::memory_order_acquire) || !_piReader)
        return;
    // COM is initialised per thread, and only a successful call is balanced at the end.
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    const DWORD nStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    _piReader->SetStreamSelection(nStream, TRUE);
    // Frames come at their own pace: the loop waits for each frame's time instead of spinning.
    ULONGLONG nLoopStart = GetTickCount64();
    // Guards the rewind: a stream that ends twice with no sample between would otherwise loop
    // without a pause.
    bool bFrameSinceRewind = false;
    while (!_bStopping.load(std::memory_order_acquire))
    {
        DWORD nFlags = 0;
        LONGLONG nTime = 0;
        IMFSample* piSample = nullptr;
        if (FAILED(_piReader->ReadSample(nStream, 0, nullptr, &nFlags, &nTime, &piSample)))
            break;
        if (nFlags & MF_SOURCE_READERF_ENDOFSTREAM)
        {
            if (!bFrameSinceRewind)
            {
                // A video stream without a frame: nothing to loop over.
                if (piSample)
                    piSample->Release();
                break;
            }
            // GUID_NULL means the position is in 100-ns units, here 0. The clock restarts with it,
            // as sample times begin again from the start.
            PROPVARIANT sStart;
            PropVariantInit(&sStart);
            sStart.vt = VT_I8;
            sStart.hVal.QuadPart = 0;
            _piReader->SetCurrentPosition(GUID_NULL, sStart);
            nLoopStart = GetTickCount64();
            bFrameSinceRewind = false;
        }
        // A read can succeed without a sample, as at the end of the stream or at a gap.
        if (piSample)
        {
            bFrameSinceRewind = true;
            IMFMediaBuffer* piBuffer = nullptr;
            if (SUCCEEDED(piSample->ConvertToContiguousBuffer(&piBuffer)) && piBuffer)
            {
                _FrameDraw(piBuffer);
                piBuffer->Release();
            }
            piSample->Release();
            // Sample times are in 100-ns units, so 400000 / 10000 makes a frame due 40 ms after
            // the loop began.
            const ULONGLONG nDue = nLoopStart + static_cast<ULONGLONG>(nTime / 10000);
            // Sleeps at most 20 ms at a time, so that a stop is noticed soon even when the next
            // frame is far off.
            for (ULONGLONG nNow = GetTickCount64(); nNow < nDue && !_bStopping.load(std::memory_order_acquire);
                 nNow = GetTickCount64())
                Sleep(static_cast<DWORD>(std::min<ULONGLONG>(nDue - nNow, 20)));
        }
    }
    if (SUCCEEDED(hrCom))
        CoUninitialize();
}

void OZMFVideo::_FrameDraw(IMFMediaBuffer* arg_piBuffer)
{
    if (!_pVideoTarget || _nPixelFormat == kPixelNone || _nFrameWidth == 0 || _nFrameHeight == 0)
        return;
    const uint8_t* pFirst = nullptr;
    int32_t nPitch = 0;
    IMF2DBuffer* pi2D = nullptr;
    BYTE* pLocked = nullptr;
    DWORD nLength = 0;
    // The 2D interface is preferred because it reports the top row and the real pitch of the
    // buffer. If it is absent or its lock fails, pi2D is null, which also selects the matching
    // unlock below.
    if (SUCCEEDED(arg_piBuffer->QueryInterface(IID_PPV_ARGS(&pi2D))))
    {
        BYTE* pScan = nullptr;
        LONG nScanPitch = 0;
        if (SUCCEEDED(pi2D->Lock2D(&pScan, &nScanPitch)))
        {
            pFirst = pScan;
            nPitch = nScanPitch;
        }
        else
        {
            pi2D->Release();
            pi2D = nullptr;
        }
    }
    if (!pi2D)
    {
        if (FAILED(arg_piBuffer->Lock(&pLocked, nullptr, &nLength)))
            return;
        const uint32_t nRowBytes = static_cast<uint32_t>(_nFrameStride < 0 ? -_nFrameStride : _nFrameStride);
        // A negative stride means the bottom row comes first in memory. With stride -1280 and
        // height 480 the top row starts at byte 1280 * 479 = 613120, and each next row lies 1280
        // bytes lower.
        pFirst = _nFrameStride < 0 ? pLocked + static_cast<size_t>(nRowBytes) * (_nFrameHeight - 1) : pLocked;
        nPitch = _nFrameStride;
    }
    _vFrame.resize(static_cast<size_t>(_nFrameWidth) * _nFrameHeight);
    _Convert(_nPixelFormat, pFirst, nPitch, _nFrameWidth, _nFrameHeight, _vFrame.data(), false);
    if (pi2D)
    {
        pi2D->Unlock2D();
        pi2D->Release();
    }
    else
        arg_piBuffer->Unlock();
}

void OZMFVideo::_Convert(uint32_t arg_nFormat, const uint8_t* arg_pSource, int32_t arg_nPitch, uint32_t arg_nWidth,
                         uint32_t arg_nHeight, uint32_t* arg_pDest, bool arg_bRGBA)
{
    for (uint32_t y = 0; y < arg_nHeight; ++y)
    {
        const uint8_t* pRow = arg_pSource + static_cast<ptrdiff_t>(arg_nPitch) * y;
        uint32_t* pOut = arg_pDest + static_cast<size_t>(y) * arg_nWidth;
        switch (arg_nFormat)
        {
        case kPixelRGB32:
            for (uint32_t x = 0; x < arg_nWidth; ++x)
                pOut[x] = Pixel(pRow[4 * x + 2], pRow[4 * x + 1], pRow[4 * x], arg_bRGBA);
            break;
        case kPixelRGB24:
            for (uint32_t x = 0; x < arg_nWidth; ++x)
                pOut[x] = Pixel(pRow[3 * x + 2], pRow[3 * x + 1], pRow[3 * x], arg_bRGBA);
            break;
        case kPixelYUY2:
            // Four bytes Y0 U Y1 V carry two pixels that share one U and V. With an odd width the
            // last pair writes only its first pixel, staying inside the output row.
            for (uint32_t x = 0; x < arg_nWidth; x += 2)
            {
                const uint8_t* p = pRow + 2 * x;
                pOut[x] = PixelYUV(p[0], p[1], p[3], arg_bRGBA);
                if (x + 1 < arg_nWidth)
                    pOut[x + 1] = PixelYUV(p[2], p[1], p[3], arg_bRGBA);
            }
            break;
        case kPixelNV12:
        {
            // The half-height plane of interleaved U and V follows the full-size Y plane.
            const uint8_t* pChroma = arg_pSource + static_cast<ptrdiff_t>(arg_nPitch) * arg_nHeight +
                                     static_cast<ptrdiff_t>(arg_nPitch) * (y / 2);
            // Each U, V pair serves a block of two by two pixels: at x 5, y 3 the pair is bytes 4
            // and 5 of chroma row 1.
            for (uint32_t x = 0; x < arg_nWidth; ++x)
                pOut[x] = PixelYUV(pRow[x], pChroma[x & ~1u], pChroma[(x & ~1u) + 1], arg_bRGBA);
            break;
        }
        default:
            for (uint32_t x = 0; x < arg_nWidth; ++x)
                pOut[x] = 0;
            break;
        }
    }
}

}   // namespace WINAL
