#pragma once
// The tape deck's disk thread and its two rings: the audio thread never reads, writes or seeks the
// deck's file itself.
//
//   - The record ring carries what Process records (its frames, and for each block the frame it
//     belongs at, whether it replaces or adds to what the file holds, and the take) to the disk
//     thread, which writes it. A block the ring cannot take is written as silence of its length, so
//     the recording keeps its time line; its frames are counted as dropped.
//   - The play ring carries the frames read ahead of the play head. The audio side plays by a clock
//     of its own (the offset: frames it has asked for since the rings were reset); each chunk the disk
//     reads is tagged with the offset it is meant for, the frame it starts at and the stream it
//     belongs to. The stream runs on from the range end to the range start (unless recording), so a
//     loop jump, or a jump back to the range start, finds the range's first frames ready. Beside it
//     lies the tail: the frames after the range end that the block reaching the end still plays
//     once.
//
// A stream starts where the audio side says, only when the play head really jumps somewhere the ring
// does not hold, or when a moved limit makes what the disk already read past it wrong; the chunks of
// a stream that a newer one replaces stay good up to the offset where the newer one starts, so
// whatever was read for the place the head goes on to still plays, however many streams follow
// (each chunk in the ring carries its own cut). A chunk the disk hands in after its stream was
// replaced never plays: the newer stream starts at or before where it would. The disk thread
// catches up by itself: a chunk that comes late is played from where the clock stands, the disk
// skips ahead to the clock, and frames not read in time play as silence and are counted.
//
// Beside them lies the range's first frames, read whenever the range start moves: a jump to the
// range start that the ring does not hold (a limit dragged to or behind the head) plays them while
// the disk reads on. Their first piece is read on its own before anything else, since a loop may
// come round to a first limit just moved at the next block; then a chunk of the stream, the tail
// and the rest of them. Frames the ring does not hold for the head's path (a stream just started
// where the ring is still full of the old one's chunks, an end moved in the block reaching it)
// come from whatever holds them, read for this range or another: the file's frames are the same.
// That is the ring's chunks of another path, the tail last read, the range's first frames. The
// disk reads back into the range's first frames and the tail whatever it writes over them (until
// it has, what a record lies over is not taken from them), so they stay good through a take's end
// where no write of it is still to come: a take that ends at the range end with "loop" on goes on
// at the range start at once, where its stream never ran, and one that ends in the block reaching
// the range end plays on past it. The ring's chunks are not read back: a chunk read before a
// record that lies over it was written is cut at that record's first frame (looked up by the audio
// thread, which hands the records in), and on the head's path the stream starts over there, so a
// take sent back onto what it recorded hears what it recorded.
//
// The deck counts in frames at the engine's rate; a file at another rate is converted as it is read
// (OZDeckConverter), so the rings always carry frames at the engine's rate.
//
// The rings and buffers (the streaming memory, a few MB) exist only while the deck needs them: it
// hands them in made (OZMemory) and takes them back while the audio side is locked out, so the
// audio thread never allocates or frees; without them nothing is read and nothing recorded.
//
// The disk thread keeps the file's play range equal to the play head's (the export's work area
// reads it there); a write the disk refuses ends that take: the rest of it is dropped, and the deck
// hears it on its UI thread through the notice it set. It sleeps while it has nothing to do; the
// audio side wakes it (at most once a block) when there is, and it lets the audio thread finish its
// block before it reads.
//
// Threads: Start, Stop, Drain, Reset on the UI thread (Reset while the audio layer is locked);
// everything under "the audio thread" on the audio thread; the body on its own.
#include "audio/OZAudioBlock.h"
#include "audio/files/IAudioFile.h"
#include "core/threads/OZThread.h"
#include "devices/tapedeck/OZDeckConverter.h"
#include "devices/tapedeck/OZDeckRing.h"
#include "devices/tapedeck/OZPlayHead.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class OZDeckDisk : public OZThread::IOnThread
{
public:
    enum : uint32_t
    {
        kChunkFrames = 4096,        // frames the disk thread reads or writes at once
        kTailFrames = 16384,        // the most a block plays after the range end
        kStartFirstFrames = 1024,   // the range's first frames read before the rest of them
    };

    /** The frames a ring holds at a rate: at least two seconds (and one at 192 kHz). */
    static uint32_t RingFramesFor(uint32_t arg_nSampleRate);

    class OZMemory;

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
    /** The streaming memory for the rate (on the UI thread or a load's thread, never the audio
        thread). */
    static std::unique_ptr<OZMemory> MakeMemory(uint32_t arg_nSampleRate);
    /** Whether the deck has its streaming memory, and whether it holds enough for the rate. */
    bool HasMemory() const { return _ringPlay.FrameCapacity() != 0; }
    bool MemoryFits(uint32_t arg_nSampleRate) const
    {
        return _ringPlay.FrameCapacity() >= RingFramesFor(arg_nSampleRate);
    }
    /** The bytes of streaming memory the deck holds. */
    size_t MemoryBytes() const;
    /** [audio layer locked, disk thread stopped, record ring empty] Exchanges the streaming memory
        with that one (null: gives it back); free what comes back once the lock is left. */
    void SwapMemory(std::unique_ptr<OZMemory>& arg_rpMemory);
    /** [disk thread stopped] The file the thread is to read and the engine's rate: a file at
        another rate is converted from now on (this allocates). */
    void Prepare(WINAL::IAudioFile* arg_piFile, uint32_t arg_nEngineRate)
    {
        _converter.Prepare(arg_piFile, arg_nEngineRate, kTailFrames);
    }
    /** Whether the file is converted; the file frame a deck frame lies at; the deck frames of that
        many file frames. */
    bool Converts() const { return _converter.Converts(); }
    uint64_t FileFrameOf(uint64_t arg_nFrame) const { return _converter.FileFrameOf(arg_nFrame); }
    uint64_t DeckFramesOf(uint64_t arg_nFileFrames) const { return _converter.DeckFramesOf(arg_nFileFrames); }
    /** [audio layer locked, disk thread stopped] Empties the play ring and starts a new stream at
        the play head's position. The record ring is emptied only when the disk wrote it all:
        nothing clears frames the disk has not written. */
    void Reset();
    /** Starts the thread on the file (null: nothing to do, no thread). */
    void Start(WINAL::IAudioFile* arg_piFile);
    /** Stops the thread (after the write in progress). What the record ring still holds stays. */
    void Stop();
    /** Waits until everything recorded so far is in the file, as long as the disk keeps writing;
        false once it wrote nothing for that long. */
    bool Drain(uint32_t arg_nStallMs) { return _Drain(arg_nStallMs, 0, 0, 0); }
    /** Whether the record ring holds frames the disk has not written. */
    bool HasUnwritten() const { return !_ringRecord.IsEmpty() || _nGapFrames != 0; }
    /** Drain, and the disk thread, which uses the file, sets its play range to the deck range given
        (the caller sets it when no disk thread runs). */
    bool DrainSettingRange(uint32_t arg_nStallMs, uint64_t arg_nStart, uint64_t arg_nEnd)
    {
        return _Drain(arg_nStallMs, 1, arg_nStart, arg_nEnd);
    }
    /** Sets the file's play range to the range given (in the file's frames). */
    static void RangeSync(WINAL::IAudioFile& arg_rFile, uint64_t arg_nStart, uint64_t arg_nEnd);
    /** Sets the file's play range to the deck range given. */
    void RangeSyncDeck(WINAL::IAudioFile& arg_rFile, uint64_t arg_nStart, uint64_t arg_nEnd) const
    {
        RangeSync(arg_rFile, FileFrameOf(arg_nStart), FileFrameOf(arg_nEnd));
    }
    /** The take whose write was refused last (0: none). */
    uint32_t RefusedTake() const { return _nRefusedTake.load(std::memory_order_acquire); }
    WINAL::IAudioFile* File() const { return _piFile; }
    /** Frames the play ring holds that the audio side can still play (exact on the audio thread,
        approximate off it: what tests wait for). */
    uint32_t Buffered();
    /** Whether the tail holds the frames after that range end (what tests wait for). */
    bool TailHolds(uint64_t arg_nEnd) const
    {
        return _nTailEpoch.load(std::memory_order_acquire) == _nEpoch.load(std::memory_order_acquire) &&
               _nTailEnd.load(std::memory_order_relaxed) == arg_nEnd;
    }
    /** Whether the range's first frames are held from that range start on, all of them. */
    bool StartHolds(uint64_t arg_nStart) const
    {
        return _nHeadEpoch.load(std::memory_order_acquire) == _nEpoch.load(std::memory_order_acquire) &&
               _nHeadStart.load(std::memory_order_relaxed) == arg_nStart &&
               _nHeadFrames.load(std::memory_order_acquire) >=
                   std::min<uint64_t>(kTailFrames, _rHead.AudioLength() - std::min(arg_nStart, _rHead.AudioLength()));
    }
    /** 1 while the disk thread runs. */
    uint32_t IsRunning() const { return _pThread ? 1 : 0; }
    bool IsSettled() const
    {
        return !_pThread || _nSettledAt.load(std::memory_order_acquire) == _nWakes.load(std::memory_order_acquire);
    }
    void ReleaseRange() {}

    // ---- the audio thread ----
    /** The play head jumped to the frame: from here on it plays what the ring holds for that frame
        when it holds it, else a new stream starts there. */
    void JumpTo(uint64_t arg_nFrame);
    /** Whether a jump to the frame would find it: in the ring, or in the range's first frames. */
    bool Holds(uint64_t arg_nFrame) const;
    /** A new stream starts at the frame, arg_nKeep frames of the clock from now: what the rings hold
        for the clock before that stays good, the rest is dropped. */
    void Resync(uint64_t arg_nFrame, uint64_t arg_nKeep = 0);
    /** Whether the disk read (or is reading) more than that many frames of the clock ahead of the
        audio side in the current stream. */
    bool HasReadPast(uint64_t arg_nFrames) const;
    /** Frames of the clock from now on that the ring holds to play (what no record handed in
        since it was read lies over), at most that many. */
    uint64_t HeldAhead(uint64_t arg_nMost);
    /** Frames of the clock from now on that the ring holds to play for a head going straight on
        from the frame (not on to the range start at its end), at most that many. */
    uint64_t HeldStraight(uint64_t arg_nFrame, uint64_t arg_nMost = UINT64_MAX);
    /** What the file holds changed: frames read before are stale. */
    void ContentChanged();
    /** A take ended: what the file holds changed, but the range's first frames and the frames after
        its end hold the take too where the disk wrote it. */
    void TakeEnded();
    /** Frees what the ring holds that nothing will play any more. */
    void DropStale();
    /** Whether the disk thread should read ahead, and whether the stream runs on past the range end. */
    void SetWants(uint32_t arg_bRead, uint32_t arg_bWrap)
    {
        _bWantRead.store(arg_bRead, std::memory_order_relaxed);
        _bWrap.store(arg_bWrap, std::memory_order_relaxed);
    }
    /** Frames from the frame on, out of the play ring, into the two buffers (right may be null);
        the clock moves on by that many. Answers how many it had, the rest is silence. Sets
        arg_rbResync when the ring holds other frames than the play head's for this clock (the
        caller starts a new stream where the head goes on). */
    uint32_t ReadMain(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames,
                      uint32_t& arg_rbResync);
    /** Frames after the range end (arg_nEnd) from arg_nFrame on, out of the tail; answers how many it
        had, the rest is silence. */
    uint32_t ReadTail(uint64_t arg_nEnd, uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight,
                      uint32_t arg_nFrames);
    /** Hands a block to the disk thread, written at the frame; answers the frames the ring took
        (the rest is written as silence). */
    uint32_t PushRecord(uint64_t arg_nFrame, const float* arg_pfLeft, const float* arg_pfRight, uint32_t arg_nFrames,
                        uint32_t arg_bReplace, uint32_t arg_nTake);
    /** Wakes the disk thread when it sleeps (once a block). */
    void Kick();

    // Frames played as silence because the ring did not hold them, and recorded frames dropped.
    std::atomic<uint64_t> nMissed{0};
    std::atomic<uint64_t> nDropped{0};

    // ---- OZThread::IOnThread ----
    void OnThread(uint64_t arg_nUserValue) override;

private:
    struct PLAYREC
    {
        uint64_t nFrame = 0;    // where the chunk starts in the file
        uint64_t nOffset = 0;   // the audio side's clock at its first frame
        uint32_t nFrames = 0;
        uint32_t nUsed = 0;   // freed by the audio thread so far
        uint32_t nStream = 0;
        uint32_t nEpoch = 0;   // the content epoch it was read in
        // Set by the audio thread when a new stream starts while the chunk is in the ring: the
        // frames from its first that may still play, whatever streams follow.
        uint32_t bCut = 0;
        uint32_t nGood = 0;
        // Set by the audio thread as the take records: the frames from its first that still hold
        // what the file holds (a record handed in after the read may lie over the rest), and the
        // records looked at for that so far.
        uint32_t nFresh = 0;
        uint64_t nChecked = 0;
    };
    struct RECREC
    {
        uint64_t nFrame = 0;
        uint32_t nFrames = 0;
        uint32_t bReplace = 1;
        uint32_t nTake = 0;
        uint32_t bSilent = 0;   // no frames in the ring: silence of that length
    };

    bool _Drain(uint32_t arg_nStallMs, uint32_t arg_bRange, uint64_t arg_nStart, uint64_t arg_nEnd);
    /** HeldAhead, or HeldStraight from the frame. */
    uint64_t _Held(uint64_t arg_nMost, bool arg_bStraight, uint64_t arg_nFrame);
    /** Of that many frames from the frame on, those before the first a record the disk has not
        written yet lies over (the range's first frames and the frames after the end do not hold
        it yet). */
    uint32_t _BeforeUnwritten(uint64_t arg_nFrame, uint32_t arg_nFrames) const;
    /** Frames from the frame on out of the range's first frames, when they hold it; answers how many. */
    uint32_t _FromStart(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames);
    /** Frames from the frame on that the ring still holds from a read for another range (an end
        that moved cut them off), whether they play or not; answers how many. */
    uint32_t _FromRing(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames);
    /** Frames from the frame on out of the frames after the range end last read, when they hold it;
        answers how many. */
    uint32_t _FromTail(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames);
    /** Frames from the frame on out of whatever holds them, read for this range or another: the
        ring, the frames after the range end, the range's first frames; answers how many follow on. */
    uint32_t _FromHeld(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames);
    /** What holds the frames, else silence; answers the frames that were not silence. */
    uint32_t _FillGap(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames);
    /** [the audio thread, at a take's end] Marks a copy of the range's first frames or of the
        frames after its end good in the new content epoch when it was good in the take's. */
    void _CarryOver(std::atomic<uint32_t>& arg_rnEpoch, const std::atomic<uint64_t>& arg_rnFrom,
                    const std::atomic<uint32_t>& arg_rnFrames, uint32_t arg_nTake, uint32_t arg_nNow);
    /** Reads back into the range's first frames and the frames after its end what a write put
        over them. */
    void _RefreshHeld(uint64_t arg_nFrame, uint32_t arg_nFrames);
    /** Reads back into one of those copies (held from arg_nHeldFrom on, arg_nHeld frames) what the
        write put over it; the counter is odd meanwhile. */
    void _ReadBack(uint64_t arg_nHeldFrom, uint32_t arg_nHeld, std::vector<float>& arg_rvLeft,
                   std::vector<float>& arg_rvRight, std::atomic<uint32_t>& arg_rnRefresh, uint64_t arg_nFrame,
                   uint32_t arg_nFrames);
    /** Reads the range's first frames when they are not held: their first piece, or (arg_bRest)
        the rest of them; answers whether it read. */
    bool _ReadStart(uint64_t arg_nStart, uint64_t arg_nEnd, uint64_t arg_nLength, uint32_t arg_bRest);
    /** That many frames from the frame on, at the engine's rate, into the disk's blocks, with the
        file's play range set to the range given (silence where the file has none). */
    void _ReadFrames(OZDeckConverter::eConversion arg_eConversion, uint64_t arg_nFrame, uint32_t arg_nFrames,
                     uint64_t arg_nStart, uint64_t arg_nEnd);
    /** [the audio thread] Cuts each chunk at the first frame a record handed in after its read
        lies over (the frames it plays from there are not the file's); a cut in the stream's path
        starts the stream over there, so the disk reads those frames again before the head gets
        there. */
    void _Refresh();
    /** The frames of the record, from its first, that the audio side may still play. */
    uint32_t _Playable(const PLAYREC& arg_rRec) const;
    /** Publishes the silence owed for blocks that found no room; answers whether it is all out. */
    bool _FlushGap();
    /** Writes what the record ring holds; answers whether there was anything. */
    bool _WriteRecorded();
    /** Reads one chunk ahead when there is room; answers whether it did. */
    bool _ReadAhead();
    /** Reads the frames after the range end when the tail does not hold them; answers whether it did. */
    bool _ReadTail(uint64_t arg_nStart, uint64_t arg_nEnd, uint64_t arg_nLength);
    bool _Round();
    /** Wakes the disk thread from any thread but the audio thread (which wakes it through Kick). */
    void _Wake();
    /** Wakes the disk thread once it is no longer idle. */
    void _Signal();

    OZPlayHead& _rHead;
    WINAL::IAudioFile* _piFile = nullptr;   // not counted: the deck holds it while the thread runs
    OZThread* _pThread = nullptr;
    HANDLE _hWake = nullptr;
    // The disk thread sleeps on _bIdle's address where the system can (Windows 8 on): a wake-up is
    // then no call through the system's object manager (under Wine a round trip to its server,
    // which can hold the audio thread's block for milliseconds); else on the event.
    BOOL(WINAPI* _pfnWaitOnAddress)(volatile void*, void*, SIZE_T, DWORD) = nullptr;
    void(WINAPI* _pfnWakeByAddress)(void*) = nullptr;
    std::atomic<uint32_t> _bQuit{0};
    std::atomic<uint32_t> _bWriting{0};
    std::atomic<uint32_t> _bIdle{0};
    std::atomic<uint64_t> _nWakes{0};
    std::atomic<uint64_t> _nSettledAt{~0ull};
    void (*_pfnNotice)(void*) = nullptr;
    void* _pNotice = nullptr;

    OZDeckRing<PLAYREC> _ringPlay;
    OZDeckRing<RECREC> _ringRecord;

    // The audio side: its clock and its stream.
    uint64_t _nOffset = 0;
    uint32_t _nAudioStream = 1;
    // Silence owed to the record ring: blocks that found not even a record free.
    uint64_t _nGapFrame = 0;
    uint64_t _nGapFrames = 0;
    uint32_t _bGapReplace = 1;
    uint32_t _nGapTake = 0;
    // Records handed to the disk so far.
    uint64_t _nRecords = 0;

    // Published by the audio side for the disk thread.
    std::atomic<uint32_t> _nStream{1};
    std::atomic<uint64_t> _nStreamStart{0};
    std::atomic<uint64_t> _nStreamOffset{0};
    std::atomic<uint64_t> _nClock{0};
    std::atomic<uint32_t> _nEpoch{1};
    std::atomic<uint32_t> _bWantRead{1};
    std::atomic<uint32_t> _bWrap{1};
    std::atomic<uint32_t> _nRefusedTake{0};
    // A range the UI wants set on the file (Drain), and whether it is still to be set.
    std::atomic<uint64_t> _nRangeStart{0};
    std::atomic<uint64_t> _nRangeEnd{0};
    std::atomic<uint32_t> _bRangeWanted{0};

    // Published by the disk thread: its stream, and the clock up to which it read or is reading.
    std::atomic<uint32_t> _nDiskStreamSeen{0};
    std::atomic<uint64_t> _nDiskReach{0};

    // The tail after the range end, with the end and the content epoch it was read for (0 while it
    // is being written).
    std::vector<float> _vTailLeft, _vTailRight;
    std::atomic<uint32_t> _nTailEpoch{0};
    std::atomic<uint64_t> _nTailEnd{0};
    std::atomic<uint32_t> _nTailFrames{0};
    // Odd while the disk reads back a write into them (their end and epoch stay).
    std::atomic<uint32_t> _nTailRefresh{0};
    // The range's first frames, with the start and the content epoch they were read for.
    std::vector<float> _vHeadLeft, _vHeadRight;
    std::atomic<uint32_t> _nHeadEpoch{0};
    std::atomic<uint64_t> _nHeadStart{0};
    std::atomic<uint32_t> _nHeadFrames{0};
    // Odd while the disk reads back a write into them (their start and epoch stay).
    std::atomic<uint32_t> _nHeadRefresh{0};
    // Pieces the disk wrote so far: a drain waits while this moves.
    std::atomic<uint64_t> _nWrites{0};
    OZDeckConverter _converter;

    // The disk thread's own.
    WINAL::OZAudioBlocks _vBlocks;
    uint32_t _nDiskStream = 0;
    uint64_t _nDiskFrame = 0;
    uint64_t _nDiskOffset = 0;
    uint64_t _nDiskWritten = 0;   // records written (or refused) so far
};

// The streaming memory: the two rings, the tail, the range's first frames and the disk's blocks.
class OZDeckDisk::OZMemory
{
public:
    OZDeckRing<PLAYREC>::STORAGE sPlay;
    OZDeckRing<RECREC>::STORAGE sRecord;
    std::vector<float> vTailLeft, vTailRight, vHeadLeft, vHeadRight;
    WINAL::OZAudioBlocks vBlocks;

    /** Whether it holds enough for the rate. */
    bool Fits(uint32_t arg_nSampleRate) const { return sPlay.vFrames.size() >= RingFramesFor(arg_nSampleRate); }
};
