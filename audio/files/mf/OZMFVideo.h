#pragma once
// The video side of a Media Foundation file: a thread that reads the first video stream of the
// file's source reader and loops over it, converting each frame to 32-bit pixels.
//
// Frames are not shown: the image control that would show them belongs to the UI thread, and
// nothing hands frames over to it yet, so HasVideo answers 0 and the tape deck sets no target.
#include "core/text/OZStrW.h"
#include "core/threads/OZThread.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct IMFSourceReader;
struct IMFMediaBuffer;
class OZImage;

namespace WINAL {

class OZMFVideo : public OZThread::IOnThread
{
public:
    enum : uint32_t
    {
        kPixelNone = 0,
        kPixelRGB32 = 1,
        kPixelRGB24 = 2,
        kPixelYUY2 = 3,
        kPixelNV12 = 4,
    };

    explicit OZMFVideo(const OZStrW& arg_sPath);
    /** Stops the video thread and waits for it before the reader is released. */
    ~OZMFVideo() override;
    OZMFVideo(const OZMFVideo&) = delete;
    OZMFVideo& operator=(const OZMFVideo&) = delete;

    /** The video thread's body: reads, converts and loops until the object is destroyed. */
    void OnThread(uint64_t arg_nUserValue) override;

    /** Converts one frame of a pixel format into 32-bit pixels with alpha 255: 0xAARRGGBB words, or
        with arg_bRGBA the bytes R, G, B, A in memory. arg_nPitch is the source's bytes per row
        (negative for bottom-up frames, arg_pSource then pointing at the top row). YUV is BT.601. */
    static void _Convert(uint32_t arg_nFormat, const uint8_t* arg_pSource, int32_t arg_nPitch, uint32_t arg_nWidth,
                         uint32_t arg_nHeight, uint32_t* arg_pDest, bool arg_bRGBA);

protected:
    /** Starts Media Foundation and creates the source reader (call with COM initialised on the
        calling thread). True when a reader exists. */
    bool _ReaderOpen(const OZStrW& arg_sPath);
    /** Releases the reader (the audio decode is done with it and there is no video to read). */
    void _ReaderClose();
    /** Stops the video thread and waits for it, then releases the reader and Media Foundation: the
        file read is let go. Again, it does nothing. */
    void _VideoEnd();
    /** When the file has a video stream: makes the (suspended) video thread. Decoder thread. */
    void _VideoPrepare();
    /** Lets the video thread run; the first call only. [audio thread] No allocation, no wait. */
    void _VideoStart();
    void _FrameDraw(IMFMediaBuffer* arg_piBuffer);

    IMFSourceReader* _piReader = nullptr;
    uint32_t _nFrameWidth = 0;
    uint32_t _nFrameHeight = 0;
    int32_t _nFrameStride = 0;
    uint32_t _bAvailable = 0;   // Media Foundation can be used
    uint32_t _bStarted = 0;     // this object started Media Foundation
    OZImage* _pVideoTarget = nullptr;
    uint32_t _nPixelFormat = kPixelNone;
    std::atomic<uint32_t> _bRunning{0};
    std::atomic<uint32_t> _bStopping{0};
    OZThread* _pVideoThread = nullptr;
    uint32_t _bReaderOpen = 0;
    std::vector<uint32_t> _vFrame;
};

}   // namespace WINAL
