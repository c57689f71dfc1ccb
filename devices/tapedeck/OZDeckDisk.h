#pragma once
// The tape deck's disk thread and its two rings: the audio thread never reads, writes or seeks the
// deck's file itself.
//
//   - The record ring carries what Process records (its frames, and for each block the frame it
//     belongs at, whether it replaces or adds to what the file holds, and the take) to the disk
//     thread, which writes it. A block the ring cannot take is written as silence, so the
//     recording keeps its time line; its frames are counted as dropped.
//   - The play ring carries the frames read ahead of the play head, each chunk tagged with the frame
//     it starts at and the stream it belongs to. With "loop" on the stream runs on from the range
//     end to the range start, so a loop jump finds the range's first frames ready. Beside it lies
//     the tail: the frames after the range end that the block reaching the end still plays once.
//
// A stream starts where the audio thread says (Resync: a seek, a recording's start or end, a ring
// that ran dry); the disk thread drops what it read for an older stream and starts over there.
// Frames the audio thread wants and the ring does not hold play as silence and are counted.
//
// The disk thread keeps the file's play range equal to the play head's (the export's work area
// reads it there); a write the disk refuses ends that take: the rest of it is dropped, and the
// deck hears it on its UI thread through the notice it set.
//
// Threads: Start, Stop, Drain, Reset on the UI thread (Reset while the audio layer is locked);
// Resync, ReadMain, ReadTail, PushRecord and SetWants on the audio thread; the body on its own.
#include "audio/OZAudioBlock.h"
#include "audio/files/IAudioFile.h"
#include "core/threads/OZThread.h"
#include "devices/tapedeck/OZDeckRing.h"
#include "devices/tapedeck/OZPlayHead.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

class OZDeckDisk : public OZThread::IOnThread
{
public:
    enum : uint32_t
    {
        kChunkFrames = 4096,   // frames the disk thread reads or writes at once
        kTailFrames = 16384,   // the most a block plays after the range end
    };

    /** The frames a ring holds at a rate: at least two seconds (and one at 192 kHz). */
    static uint32_t RingFramesFor(uint32_t arg_nSampleRate);

    explicit OZDeckDisk(OZPlayHead& arg_rHead);
    ~OZDeckDisk() override;
    OZDeckDisk(const OZDeckDisk&) = delete;
    OZDeckDisk& operator=(const OZDeckDisk&) = delete;

    // ---- the UI thread ----
    /** Called on the disk thread when a write was refused (once per take). */
    void SetNotice(void (*arg_pfnNotice)(void*), void* arg_pContext)
    {
        _pfnNotice = arg_pfnNotice;
        _pNotice = arg_pContext;
    }
    /** [audio layer locked, disk thread stopped] Empties both rings (sized for the rate) and starts
        a new stream at the play head's position. */
    void Reset(uint32_t arg_nSampleRate);
    /** Starts the thread on the file (null: nothing to do, no thread). */
    void Start(WINAL::IAudioFile* arg_piFile);
    /** Stops the thread (after the write in progress). What the record ring still holds stays. */
    void Stop();
    /** Waits until everything recorded so far is in the file, at most that long; false on time-out. */
    bool Drain(uint32_t arg_nTimeoutMs);
    /** Sets the file's play range to the range given (the UI's view of the head). */
    static void RangeSync(WINAL::IAudioFile& arg_rFile, uint64_t arg_nStart, uint64_t arg_nEnd);
    /** The take whose write was refused last (0: none). */
    uint32_t RefusedTake() const { return _nRefusedTake.load(std::memory_order_acquire); }
    WINAL::IAudioFile* File() const { return _piFile; }
    /** Frames the play ring holds for the current stream from its front on (approximate off the
        audio thread: what tests wait for). */
    uint32_t Buffered();
    /** 1 while the disk thread runs. */
    uint32_t IsRunning() const { return _pThread ? 1 : 0; }

    // ---- the audio thread ----
    /** Starts a new stream at the frame: what the rings hold for the old one is dropped. */
    void Resync(uint64_t arg_nFrame);
    /** Whether the disk thread should read ahead, and whether the stream loops at the range end. */
    void SetWants(uint32_t arg_bRead, uint32_t arg_bLoop)
    {
        _bWantRead.store(arg_bRead, std::memory_order_relaxed);
        _bLoop.store(arg_bLoop, std::memory_order_relaxed);
    }
    /** Frames from the frame on, out of the play ring, into the two buffers (right may be null);
        answers how many it had, the rest is silence. Sets arg_rbResync when the ring did not hold
        the stream where it is wanted (dry, or elsewhere). */
    uint32_t ReadMain(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames,
                      uint32_t& arg_rbResync);
    /** Frames after the range end (arg_nEnd) from arg_nFrame on, out of the tail; answers how many it
        had, the rest is silence. */
    uint32_t ReadTail(uint64_t arg_nEnd, uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight,
                      uint32_t arg_nFrames);
    /** Hands a block to the disk thread, written at the frame; answers the frames the ring took
        (the rest is written as silence, or, when not even that fits, lost). */
    uint32_t PushRecord(uint64_t arg_nFrame, const float* arg_pfLeft, const float* arg_pfRight, uint32_t arg_nFrames,
                        uint32_t arg_bReplace, uint32_t arg_nTake);

    // Frames played as silence because the ring did not hold them, and recorded frames dropped.
    std::atomic<uint64_t> nMissed{0};
    std::atomic<uint64_t> nDropped{0};

    // ---- OZThread::IOnThread ----
    void OnThread(uint64_t arg_nUserValue) override;

private:
    struct PLAYREC
    {
        uint64_t nFrame = 0;   // where the chunk starts in the file
        uint32_t nFrames = 0;
        uint32_t nUsed = 0;   // consumed by the audio thread so far
        uint32_t nStream = 0;
    };
    struct RECREC
    {
        uint64_t nFrame = 0;
        uint32_t nFrames = 0;
        uint32_t bReplace = 1;
        uint32_t nTake = 0;
        uint32_t bSilent = 0;   // no frames in the ring: silence of that length
    };

    /** Writes what the record ring holds; answers whether there was anything. */
    bool _WriteRecorded();
    /** Reads one chunk ahead when there is room; answers whether it did. */
    bool _ReadAhead();

    OZPlayHead& _rHead;
    WINAL::IAudioFile* _piFile = nullptr;   // not counted: the deck holds it while the thread runs
    OZThread* _pThread = nullptr;
    HANDLE _hWake = nullptr;
    std::atomic<uint32_t> _bQuit{0};
    std::atomic<uint32_t> _bWriting{0};
    void (*_pfnNotice)(void*) = nullptr;
    void* _pNotice = nullptr;

    OZDeckRing<PLAYREC> _ringPlay;
    OZDeckRing<RECREC> _ringRecord;

    // The stream: the audio side's number and start, published for the disk thread.
    uint32_t _nAudioStream = 1;
    std::atomic<uint32_t> _nStream{1};
    std::atomic<uint64_t> _nStreamStart{0};
    std::atomic<uint32_t> _bWantRead{1};
    std::atomic<uint32_t> _bLoop{0};
    std::atomic<uint32_t> _nRefusedTake{0};

    // The tail after the range end, with the stream and the end it was read for (stream 0 while
    // it is being written).
    std::vector<float> _vTailLeft, _vTailRight;
    std::atomic<uint32_t> _nTailStream{0};
    std::atomic<uint64_t> _nTailEnd{0};
    std::atomic<uint32_t> _nTailFrames{0};

    // The disk thread's own.
    WINAL::OZAudioBlocks _vBlocks;
    uint32_t _nDiskStream = 0;
    uint64_t _nDiskFrame = 0;
};
