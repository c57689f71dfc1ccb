#include "devices/tapedeck/OZDeckDisk.h"

#include <algorithm>
#include <cstring>

namespace {

// Below this much read ahead of the clock the disk reads into any room, not only whole chunks: a
// new stream may find the ring full of frames that are freed only as they are played.
constexpr uint64_t kLowFrames = OZDeckDisk::kChunkFrames * 2;

}   // namespace

uint32_t OZDeckDisk::RingFramesFor(uint32_t arg_nSampleRate)
{
    const uint32_t nRate = std::max<uint32_t>(arg_nSampleRate, 48000);
    return std::max<uint32_t>(nRate * 2, 192000);
}

OZDeckDisk::OZDeckDisk(OZPlayHead& arg_rHead) : _rHead(arg_rHead)
{
    _hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (HMODULE hModule = GetModuleHandleW(L"kernelbase.dll"))
    {
        _pfnWaitOnAddress = reinterpret_cast<decltype(_pfnWaitOnAddress)>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "WaitOnAddress")));
        _pfnWakeByAddress = reinterpret_cast<decltype(_pfnWakeByAddress)>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "WakeByAddressSingle")));
        if (!_pfnWaitOnAddress || !_pfnWakeByAddress)
        {
            _pfnWaitOnAddress = nullptr;
            _pfnWakeByAddress = nullptr;
        }
    }
    Reset();
}

OZDeckDisk::~OZDeckDisk()
{
    Stop();
    if (_hWake)
        CloseHandle(_hWake);
}

// ------------------------------------------------------------------ the UI thread

std::unique_ptr<OZDeckDisk::OZMemory> OZDeckDisk::MakeMemory(uint32_t arg_nSampleRate)
{
    const uint32_t nFrames = RingFramesFor(arg_nSampleRate);
    auto pMemory = std::make_unique<OZMemory>();
    pMemory->sPlay = OZDeckRing<PLAYREC>::Make(nFrames, nFrames / kChunkFrames * 2 + 16);
    // One record a block: blocks of 32 frames still fill the frames before the records.
    pMemory->sRecord = OZDeckRing<RECREC>::Make(nFrames, nFrames / 32);
    for (std::vector<float>* pv :
         {&pMemory->vTailLeft, &pMemory->vTailRight, &pMemory->vHeadLeft, &pMemory->vHeadRight})
        pv->assign(kTailFrames, 0.0f);
    WINAL::OZAudioBlocksResize(pMemory->vBlocks, 2, kChunkFrames + kTailFrames + 1);
    return pMemory;
}

size_t OZDeckDisk::MemoryBytes() const
{
    size_t nBytes = _ringPlay.Bytes() + _ringRecord.Bytes();
    for (const std::vector<float>* pv : {&_vTailLeft, &_vTailRight, &_vHeadLeft, &_vHeadRight})
        nBytes += pv->capacity() * sizeof(float);
    for (const WINAL::OZAudioBlock& rBlock : _vBlocks)
        nBytes += rBlock.Frames() * sizeof(float);
    return nBytes;
}

void OZDeckDisk::SwapMemory(std::unique_ptr<OZMemory>& arg_rpMemory)
{
    OZMemory sNone;
    OZMemory& r = arg_rpMemory ? *arg_rpMemory : sNone;
    _ringPlay.Swap(r.sPlay);
    _ringRecord.Swap(r.sRecord);
    _vTailLeft.swap(r.vTailLeft);
    _vTailRight.swap(r.vTailRight);
    _vHeadLeft.swap(r.vHeadLeft);
    _vHeadRight.swap(r.vHeadRight);
    _vBlocks.swap(r.vBlocks);
    _nGapFrames = 0;
    if (!arg_rpMemory)
        arg_rpMemory = std::make_unique<OZMemory>(std::move(sNone));
}

void OZDeckDisk::Reset()
{
    _ringPlay.Clear();
    // What the disk has not written stays for it to write.
    if (_ringRecord.IsEmpty() && _nGapFrames == 0)
        _ringRecord.Clear();
    _nTailEpoch.store(0, std::memory_order_release);
    _nHeadEpoch.store(0, std::memory_order_release);
    _nOffset = 0;
    _nClock.store(0, std::memory_order_relaxed);
    if (++_nAudioStream == 0)
        _nAudioStream = 1;
    _nStreamStart.store(_rHead.AudioPosition(), std::memory_order_relaxed);
    _nStreamOffset.store(0, std::memory_order_relaxed);
    _nStream.store(_nAudioStream, std::memory_order_release);
    _nDiskStreamSeen.store(0, std::memory_order_relaxed);
    _nDiskReach.store(0, std::memory_order_relaxed);
    ContentChanged();
}

void OZDeckDisk::Start(WINAL::IAudioFile* arg_piFile)
{
    Stop();
    _piFile = arg_piFile;
    if (!_piFile)
        return;
    _nDiskStream = 0;
    _bQuit.store(0, std::memory_order_release);
    _pThread = new OZThread(1, this, 0);
    _pThread->Resume();
}

void OZDeckDisk::Stop()
{
    if (!_pThread)
        return;
    _bQuit.store(1, std::memory_order_release);
    _Wake();
    _pThread->Wait();
    _pThread->Release();
    _pThread = nullptr;
}

bool OZDeckDisk::_Drain(uint32_t arg_nStallMs, uint32_t arg_bRange, uint64_t arg_nStart, uint64_t arg_nEnd)
{
    if (!_pThread)
        return _ringRecord.IsEmpty();
    if (arg_bRange)
    {
        _nRangeStart.store(FileFrameOf(arg_nStart), std::memory_order_relaxed);
        _nRangeEnd.store(FileFrameOf(arg_nEnd), std::memory_order_relaxed);
        _bRangeWanted.store(1, std::memory_order_release);
    }
    // A disk far behind takes its time: the wait ends only when it stops writing.
    DWORD nSince = GetTickCount();
    uint64_t nWrites = _nWrites.load(std::memory_order_acquire);
    while (!_ringRecord.IsEmpty() || _bWriting.load(std::memory_order_acquire) ||
           _bRangeWanted.load(std::memory_order_acquire))
    {
        const uint64_t nNow = _nWrites.load(std::memory_order_acquire);
        if (nNow != nWrites)
        {
            nWrites = nNow;
            nSince = GetTickCount();
        }
        else if (GetTickCount() - nSince >= arg_nStallMs)
            return false;
        _Wake();
        Sleep(1);
    }
    return true;
}

void OZDeckDisk::RangeSync(WINAL::IAudioFile& arg_rFile, uint64_t arg_nStart, uint64_t arg_nEnd)
{
    // The file keeps start <= end: the side that moves away from the other goes first.
    if (arg_nStart > arg_rFile.RangeEndGet())
    {
        arg_rFile.RangeEndSet(arg_nEnd);
        arg_rFile.RangeStartSet(arg_nStart);
    }
    else
    {
        arg_rFile.RangeStartSet(arg_nStart);
        arg_rFile.RangeEndSet(arg_nEnd);
    }
}

uint32_t OZDeckDisk::Buffered()
{
    uint64_t nFrames = 0;
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords; ++i)
    {
        const PLAYREC& rRec = *_ringPlay.At(i);
        const uint64_t nTo = rRec.nOffset + _Playable(rRec);
        const uint64_t nFrom = std::max(rRec.nOffset + rRec.nUsed, _nOffset);
        nFrames += nTo > nFrom ? nTo - nFrom : 0;
    }
    return static_cast<uint32_t>(nFrames);
}

// ------------------------------------------------------------------ the audio thread

uint32_t OZDeckDisk::_Playable(const PLAYREC& arg_rRec) const
{
    if (arg_rRec.bCut)
        return std::min(arg_rRec.nGood, arg_rRec.nFresh);
    // Not in the ring when its stream was replaced: the disk read it for a path the head left.
    return arg_rRec.nStream == _nAudioStream ? arg_rRec.nFresh : 0;
}

void OZDeckDisk::_Refresh()
{
    // Records only the audio thread hands in, looked up in the record ring's slots (freed or not),
    // each chunk's once: a take recording on adds one a block.
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords; ++i)
    {
        PLAYREC& rRec = *_ringPlay.At(i);
        if (rRec.nChecked == _nRecords && !_nGapFrames)
            continue;
        const uint64_t nFrom = rRec.nFrame + rRec.nUsed;
        uint64_t nFreshTo = rRec.nFrame + rRec.nFresh;
        const auto Over = [&](uint64_t arg_nFrame, uint64_t arg_nFrames) {
            if (arg_nFrame < nFreshTo && nFrom < arg_nFrame + arg_nFrames)
                nFreshTo = std::max(arg_nFrame, nFrom);
        };
        for (uint64_t n = rRec.nChecked; n < _nRecords && nFreshTo > nFrom; ++n)
        {
            // Too long ago to look up: nothing from its first frame still to play is sure.
            const RECREC* pWritten = _ringRecord.Published(_nRecords - 1 - n);
            if (!pWritten)
                nFreshTo = nFrom;
            else
                Over(pWritten->nFrame, pWritten->nFrames);
        }
        // Silence owed to the file lies over the frames too, once the ring has room for it.
        if (_nGapFrames)
            Over(_nGapFrame, _nGapFrames);
        rRec.nChecked = _nRecords;
        const uint32_t nFresh = static_cast<uint32_t>(nFreshTo - rRec.nFrame);
        if (nFresh >= rRec.nFresh)
            continue;
        const bool bPath = !rRec.bCut && rRec.nStream == _nAudioStream;
        rRec.nFresh = nFresh;
        // On the head's path: the stream starts over at the first frame written over that the
        // clock has not passed, and what lies before it plays on.
        const uint64_t nAt = std::max(rRec.nOffset + nFresh, _nOffset);
        if (bPath && nAt < rRec.nOffset + rRec.nFrames)
            Resync(rRec.nFrame + (nAt - rRec.nOffset), nAt - _nOffset);
    }
}

void OZDeckDisk::JumpTo(uint64_t arg_nFrame)
{
    // Read already (a jump back to the range start the stream ran on to, a jump ahead within what
    // was read): the clock moves on to it and nothing starts over.
    _Refresh();
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords; ++i)
    {
        const PLAYREC& rRec = *_ringPlay.At(i);
        const uint64_t nPlayable = _Playable(rRec);
        const uint64_t nFirst = std::max<uint64_t>(rRec.nUsed, _nOffset > rRec.nOffset ? _nOffset - rRec.nOffset : 0);
        if (arg_nFrame >= rRec.nFrame + nFirst && arg_nFrame < rRec.nFrame + nPlayable)
        {
            _nOffset = rRec.nOffset + (arg_nFrame - rRec.nFrame);
            _nClock.store(_nOffset, std::memory_order_release);
            return;
        }
    }
    Resync(arg_nFrame);
}

bool OZDeckDisk::Holds(uint64_t arg_nFrame) const
{
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords; ++i)
    {
        const PLAYREC& rRec = *_ringPlay.At(i);
        const uint64_t nFirst = std::max<uint64_t>(rRec.nUsed, _nOffset > rRec.nOffset ? _nOffset - rRec.nOffset : 0);
        if (arg_nFrame >= rRec.nFrame + nFirst && arg_nFrame < rRec.nFrame + _Playable(rRec))
            return true;
    }
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    if (_nHeadEpoch.load(std::memory_order_acquire) != nEpoch)
        return false;
    const uint64_t nStart = _nHeadStart.load(std::memory_order_relaxed);
    return arg_nFrame >= nStart && arg_nFrame < nStart + _nHeadFrames.load(std::memory_order_relaxed);
}

void OZDeckDisk::Resync(uint64_t arg_nFrame, uint64_t arg_nKeep)
{
    // Nothing read for any stream before plays past the new stream's start: each chunk the ring
    // holds keeps what lies before it, so a chunk stays good however many streams follow. A chunk
    // the disk hands in later lies at or past the cut (the keep never reaches past what the ring
    // holds), and plays nothing.
    const uint64_t nCut = _nOffset + arg_nKeep;
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords; ++i)
    {
        PLAYREC& rRec = *_ringPlay.At(i);
        const uint64_t nBefore = nCut > rRec.nOffset ? nCut - rRec.nOffset : 0;
        rRec.nGood = static_cast<uint32_t>(std::min<uint64_t>(_Playable(rRec), nBefore));
        rRec.bCut = 1;
    }
    if (++_nAudioStream == 0)
        _nAudioStream = 1;
    _nStreamStart.store(arg_nFrame, std::memory_order_relaxed);
    _nStreamOffset.store(nCut, std::memory_order_relaxed);
    _nStream.store(_nAudioStream, std::memory_order_release);
}

bool OZDeckDisk::HasReadPast(uint64_t arg_nFrames) const
{
    // Pairs with the disk thread's claim before it looks at the range: either it sees the range
    // just applied, or this sees its claim.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const uint64_t nLimit = _nOffset + arg_nFrames;
    const uint32_t nSeen = _nDiskStreamSeen.load(std::memory_order_seq_cst);
    const uint64_t nReach = _nDiskReach.load(std::memory_order_seq_cst);
    if (nSeen == _nAudioStream && nReach > nLimit)
        return true;
    // A chunk the disk reads for a replaced stream never plays: only what the ring holds counts.
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords; ++i)
    {
        const PLAYREC& rRec = *_ringPlay.At(i);
        if (rRec.nOffset + _Playable(rRec) > nLimit)
            return true;
    }
    return false;
}

uint64_t OZDeckDisk::HeldAhead(uint64_t arg_nMost)
{
    return _Held(arg_nMost, false, 0);
}

uint64_t OZDeckDisk::HeldStraight(uint64_t arg_nFrame, uint64_t arg_nMost)
{
    return _Held(arg_nMost, true, arg_nFrame);
}

uint64_t OZDeckDisk::_Held(uint64_t arg_nMost, bool arg_bStraight, uint64_t arg_nFrame)
{
    _Refresh();
    // Only what follows on without a gap: chunks of a stream that was replaced before the disk
    // read them never come, nor the frames of a chunk from the first a record lies over. Straight:
    // only while each chunk holds the frames that follow on from the frame.
    uint64_t nCovered = _nOffset;
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords && nCovered - _nOffset < arg_nMost; ++i)
    {
        const PLAYREC& rRec = *_ringPlay.At(i);
        const uint64_t nFrom = rRec.nOffset + rRec.nUsed;
        const uint64_t nTo = rRec.nOffset + _Playable(rRec);
        if (nTo <= nFrom || nTo <= nCovered)
            continue;
        if (nFrom > nCovered ||
            (arg_bStraight && rRec.nFrame + (nCovered - rRec.nOffset) != arg_nFrame + (nCovered - _nOffset)))
            break;
        nCovered = nTo;
    }
    return std::min(nCovered - _nOffset, arg_nMost);
}

void OZDeckDisk::ContentChanged()
{
    uint32_t nEpoch = _nEpoch.load(std::memory_order_relaxed) + 1;
    if (nEpoch == 0)
        nEpoch = 1;
    _nEpoch.store(nEpoch, std::memory_order_release);
}

void OZDeckDisk::TakeEnded()
{
    const uint32_t nTake = _nEpoch.load(std::memory_order_relaxed);
    ContentChanged();
    const uint32_t nNow = _nEpoch.load(std::memory_order_relaxed);
    _CarryOver(_nHeadEpoch, _nHeadStart, _nHeadFrames, nTake, nNow);
    _CarryOver(_nTailEpoch, _nTailEnd, _nTailFrames, nTake, nNow);
}

void OZDeckDisk::_CarryOver(std::atomic<uint32_t>& arg_rnEpoch, const std::atomic<uint64_t>& arg_rnFrom,
                            const std::atomic<uint32_t>& arg_rnFrames, uint32_t arg_nTake, uint32_t arg_nNow)
{
    // Every write the disk finished was read back into the copy, so it holds what the file holds
    // but where a write still to come lies over it, which no read of the copy takes (and which
    // the disk reads back too once written). The disk may replace the copy meanwhile: it is
    // carried over only when it still covers the frames looked at.
    if (arg_rnEpoch.load(std::memory_order_acquire) != arg_nTake)
        return;
    const uint64_t nFrom = arg_rnFrom.load(std::memory_order_relaxed);
    const uint64_t nTo = nFrom + arg_rnFrames.load(std::memory_order_relaxed);
    uint32_t nExpected = arg_nTake;
    if (!arg_rnEpoch.compare_exchange_strong(nExpected, arg_nNow, std::memory_order_acq_rel))
        return;
    if (arg_rnFrom.load(std::memory_order_relaxed) != nFrom ||
        nFrom + arg_rnFrames.load(std::memory_order_relaxed) != nTo)
    {
        nExpected = arg_nNow;
        arg_rnEpoch.compare_exchange_strong(nExpected, 0, std::memory_order_acq_rel);
    }
}

void OZDeckDisk::DropStale()
{
    for (PLAYREC* pRec = _ringPlay.Front(); pRec; pRec = _ringPlay.Front())
    {
        const uint32_t nPlayable = _Playable(*pRec);
        if (nPlayable > pRec->nUsed && pRec->nOffset + nPlayable > _nOffset)
            break;
        _ringPlay.PopFront(pRec->nFrames - pRec->nUsed);
    }
    _FlushGap();
}

uint32_t OZDeckDisk::ReadMain(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames,
                              uint32_t& arg_rbResync)
{
    _Refresh();
    uint32_t nAt = 0;
    uint32_t nHeard = 0;
    while (nAt < arg_nFrames)
    {
        PLAYREC* pRec = _ringPlay.Front();
        if (!pRec)
            break;   // dry: the disk is late; it catches up by itself
        const uint64_t nWant = _nOffset + nAt;
        const uint64_t nFrom = pRec->nOffset + pRec->nUsed;
        const uint64_t nTo = pRec->nOffset + _Playable(*pRec);
        if (nTo <= nWant || nTo <= nFrom)
        {
            _ringPlay.PopFront(pRec->nFrames - pRec->nUsed);   // played by the clock already, or replaced
            continue;
        }
        if (nFrom > nWant)
        {
            // Not read in time: silence (or the range's first frames) up to where the ring goes on.
            const uint32_t nGap = static_cast<uint32_t>(std::min<uint64_t>(nFrom - nWant, arg_nFrames - nAt));
            nHeard += _FillGap(arg_nFrame + nAt, arg_pfLeft ? arg_pfLeft + nAt : nullptr,
                               arg_pfRight ? arg_pfRight + nAt : nullptr, nGap);
            nAt += nGap;
            continue;
        }
        const uint32_t nSkip = static_cast<uint32_t>(nWant - nFrom);
        if (pRec->nFrame + pRec->nUsed + nSkip != arg_nFrame + nAt)
        {
            arg_rbResync = 1;   // read for another path of the head
            break;
        }
        const uint32_t nTake = static_cast<uint32_t>(std::min<uint64_t>(nTo - nWant, arg_nFrames - nAt));
        _ringPlay.Peek(nSkip, arg_pfLeft ? arg_pfLeft + nAt : nullptr, arg_pfRight ? arg_pfRight + nAt : nullptr,
                       nTake);
        nAt += nTake;
        nHeard += nTake;
        pRec->nUsed += nSkip + nTake;
        if (pRec->nUsed == pRec->nFrames)
            _ringPlay.PopFront(nSkip + nTake);
        else
            _ringPlay.SkipFrames(nSkip + nTake);
    }
    nHeard += _FillGap(arg_nFrame + nAt, arg_pfLeft ? arg_pfLeft + nAt : nullptr,
                       arg_pfRight ? arg_pfRight + nAt : nullptr, arg_nFrames - nAt);
    _nOffset += arg_nFrames;
    _nClock.store(_nOffset, std::memory_order_release);
    return nHeard;
}

uint32_t OZDeckDisk::_BeforeUnwritten(uint64_t arg_nFrame, uint32_t arg_nFrames) const
{
    // A record the disk has freed was written and read back into the copies before it was freed;
    // one still in the ring, and silence still owed, may lie over frames the copies hold as they
    // were before.
    uint64_t nTo = arg_nFrame + arg_nFrames;
    const auto Over = [&](uint64_t arg_nFrom, uint64_t arg_nCount) {
        if (arg_nFrom < nTo && arg_nFrame < arg_nFrom + arg_nCount)
            nTo = std::max(arg_nFrom, arg_nFrame);
    };
    if (_nGapFrames)
        Over(_nGapFrame, _nGapFrames);
    _ringRecord.AnyUnfreed([&](const RECREC& arg_rRec) {
        Over(arg_rRec.nFrame, arg_rRec.nFrames);
        return nTo == arg_nFrame;
    });
    return static_cast<uint32_t>(nTo - arg_nFrame);
}

uint32_t OZDeckDisk::_FromStart(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames)
{
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    if (_nHeadEpoch.load(std::memory_order_acquire) != nEpoch)
        return 0;
    const uint64_t nStart = _nHeadStart.load(std::memory_order_relaxed);
    const uint32_t nHeld = _nHeadFrames.load(std::memory_order_relaxed);
    const uint32_t nRefresh = _nHeadRefresh.load(std::memory_order_acquire);
    if (arg_nFrame < nStart || arg_nFrame >= nStart + nHeld || (nRefresh & 1))
        return 0;
    const uint64_t nSkip = arg_nFrame - nStart;
    const uint32_t nGot =
        _BeforeUnwritten(arg_nFrame, static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames, nHeld - nSkip)));
    if (nGot == 0)
        return 0;
    if (arg_pfLeft)
        std::memcpy(arg_pfLeft, _vHeadLeft.data() + nSkip, nGot * sizeof(float));
    if (arg_pfRight)
        std::memcpy(arg_pfRight, _vHeadRight.data() + nSkip, nGot * sizeof(float));
    // Rewritten meanwhile: what was copied is not the range's start.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (_nHeadEpoch.load(std::memory_order_relaxed) != nEpoch ||
        _nHeadStart.load(std::memory_order_relaxed) != nStart ||
        _nHeadRefresh.load(std::memory_order_relaxed) != nRefresh)
        return 0;
    return nGot;
}

uint32_t OZDeckDisk::_FromRing(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames)
{
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    uint32_t nGot = 0;
    uint64_t nAt = 0;   // the ring's frames before the record, from the read index
    const uint32_t nRecords = _ringPlay.RecordCount();
    for (uint32_t i = 0; i < nRecords && nGot < arg_nFrames; ++i)
    {
        const PLAYREC& rRec = *_ringPlay.At(i);
        const uint64_t nFrom = rRec.nFrame + rRec.nUsed;   // its first frame still in the ring
        const uint32_t nHeld = rRec.nFrames - rRec.nUsed;
        const uint64_t nWant = arg_nFrame + nGot;
        const uint64_t nFreshTo = rRec.nFrame + rRec.nFresh;
        if (rRec.nEpoch == nEpoch && nWant >= nFrom && nWant < nFreshTo)
        {
            const uint32_t nTake = static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames - nGot, nFreshTo - nWant));
            _ringPlay.Peek(static_cast<uint32_t>(nAt + (nWant - nFrom)), arg_pfLeft ? arg_pfLeft + nGot : nullptr,
                           arg_pfRight ? arg_pfRight + nGot : nullptr, nTake);
            nGot += nTake;
        }
        else if (nGot)
            break;   // only frames that follow on
        nAt += nHeld;
    }
    return nGot;
}

uint32_t OZDeckDisk::_FromTail(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames)
{
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    if (_nTailEpoch.load(std::memory_order_acquire) != nEpoch)
        return 0;
    const uint64_t nEnd = _nTailEnd.load(std::memory_order_relaxed);
    const uint32_t nHeld = _nTailFrames.load(std::memory_order_relaxed);
    const uint32_t nRefresh = _nTailRefresh.load(std::memory_order_acquire);
    if (arg_nFrame < nEnd || arg_nFrame >= nEnd + nHeld || (nRefresh & 1))
        return 0;
    const uint64_t nSkip = arg_nFrame - nEnd;
    const uint32_t nGot =
        _BeforeUnwritten(arg_nFrame, static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames, nHeld - nSkip)));
    if (nGot == 0)
        return 0;
    if (arg_pfLeft)
        std::memcpy(arg_pfLeft, _vTailLeft.data() + nSkip, nGot * sizeof(float));
    if (arg_pfRight)
        std::memcpy(arg_pfRight, _vTailRight.data() + nSkip, nGot * sizeof(float));
    // Rewritten meanwhile: what was copied is not the tail.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (_nTailEpoch.load(std::memory_order_relaxed) != nEpoch || _nTailEnd.load(std::memory_order_relaxed) != nEnd ||
        _nTailRefresh.load(std::memory_order_relaxed) != nRefresh)
        return 0;
    return nGot;
}

uint32_t OZDeckDisk::_FromHeld(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames)
{
    // Frames of the file are the same whatever range they were read for: the ring's chunks of
    // another path, the frames after an end that has moved, the range's first frames.
    uint32_t nGot = 0;
    while (nGot < arg_nFrames)
    {
        float* pfLeft = arg_pfLeft ? arg_pfLeft + nGot : nullptr;
        float* pfRight = arg_pfRight ? arg_pfRight + nGot : nullptr;
        uint32_t n = _FromRing(arg_nFrame + nGot, pfLeft, pfRight, arg_nFrames - nGot);
        if (n == 0)
            n = _FromTail(arg_nFrame + nGot, pfLeft, pfRight, arg_nFrames - nGot);
        if (n == 0)
            n = _FromStart(arg_nFrame + nGot, pfLeft, pfRight, arg_nFrames - nGot);
        if (n == 0)
            break;
        nGot += n;
    }
    return nGot;
}

uint32_t OZDeckDisk::_FillGap(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames)
{
    const uint32_t nGot = _FromHeld(arg_nFrame, arg_pfLeft, arg_pfRight, arg_nFrames);
    if (arg_pfLeft)
        std::memset(arg_pfLeft + nGot, 0, (arg_nFrames - nGot) * sizeof(float));
    if (arg_pfRight)
        std::memset(arg_pfRight + nGot, 0, (arg_nFrames - nGot) * sizeof(float));
    return nGot;
}

uint32_t OZDeckDisk::ReadTail(uint64_t arg_nEnd, uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight,
                              uint32_t arg_nFrames)
{
    // The tail read for this end; an end just moved may not have its tail read yet, but what was
    // read for the range before it moved may hold its frames.
    _Refresh();
    uint32_t nGot = 0;
    if (_nTailEnd.load(std::memory_order_acquire) == arg_nEnd && arg_nFrame >= arg_nEnd)
        nGot = _FromTail(arg_nFrame, arg_pfLeft, arg_pfRight, arg_nFrames);
    if (nGot == 0)
        nGot = _FromHeld(arg_nFrame, arg_pfLeft, arg_pfRight, arg_nFrames);
    if (arg_pfLeft)
        std::memset(arg_pfLeft + nGot, 0, (arg_nFrames - nGot) * sizeof(float));
    if (arg_pfRight)
        std::memset(arg_pfRight + nGot, 0, (arg_nFrames - nGot) * sizeof(float));
    return nGot;
}

bool OZDeckDisk::_FlushGap()
{
    while (_nGapFrames && _ringRecord.RecordFree())
    {
        RECREC sRec;
        sRec.nFrame = _nGapFrame;
        sRec.nFrames = static_cast<uint32_t>(std::min<uint64_t>(_nGapFrames, 1u << 30));
        sRec.bReplace = _bGapReplace;
        sRec.nTake = _nGapTake;
        sRec.bSilent = 1;
        _ringRecord.Publish(sRec);
        ++_nRecords;
        _nGapFrame += sRec.nFrames;
        _nGapFrames -= sRec.nFrames;
    }
    return _nGapFrames == 0;
}

uint32_t OZDeckDisk::PushRecord(uint64_t arg_nFrame, const float* arg_pfLeft, const float* arg_pfRight,
                                uint32_t arg_nFrames, uint32_t arg_bReplace, uint32_t arg_nTake)
{
    if (!_FlushGap() || !_ringRecord.RecordFree())
    {
        // Not even a record free: the block is owed to the file as silence, written once there is
        // room, so the rest of the take lands where it belongs.
        nDropped.fetch_add(arg_nFrames, std::memory_order_relaxed);
        if (_nGapFrames && _nGapTake == arg_nTake && _nGapFrame + _nGapFrames == arg_nFrame)
            _nGapFrames += arg_nFrames;
        else
        {
            _nGapFrame = arg_nFrame;
            _nGapFrames = arg_nFrames;
            _bGapReplace = arg_bReplace;
            _nGapTake = arg_nTake;
        }
        return 0;
    }
    RECREC sRec;
    sRec.nFrame = arg_nFrame;
    sRec.nFrames = arg_nFrames;
    sRec.bReplace = arg_bReplace;
    sRec.nTake = arg_nTake;
    if (_ringRecord.FreeFrames() >= arg_nFrames)
        _ringRecord.WriteFrames(arg_pfLeft, arg_pfRight, arg_nFrames);
    else
    {
        sRec.bSilent = 1;
        nDropped.fetch_add(arg_nFrames, std::memory_order_relaxed);
    }
    _ringRecord.Publish(sRec);
    ++_nRecords;
    _Refresh();
    return sRec.bSilent ? 0 : arg_nFrames;
}

void OZDeckDisk::Kick()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!_bIdle.load(std::memory_order_relaxed))
        return;
    // Woken for a chunk's worth at a time: each wake-up is a system call on the audio thread.
    bool bWork = _ringRecord.FrameCapacity() - _ringRecord.FreeFrames() >= kChunkFrames ||
                 _ringRecord.RecordCount() >= kChunkFrames / 64;
    if (!bWork && _bWantRead.load(std::memory_order_relaxed))
    {
        // Room as the disk reads into it: only half the records well ahead of the clock.
        const bool bLow = _nDiskReach.load(std::memory_order_relaxed) < _nOffset + kLowFrames;
        const uint32_t nFree =
            bLow || _ringPlay.RecordCount() < _ringPlay.RecordCapacity() / 2 ? _ringPlay.FreeFrames() : 0;
        const uint64_t nStart = _rHead.AudioStart(), nEnd = _rHead.AudioEnd();
        bWork = _nStream.load(std::memory_order_relaxed) != _nDiskStreamSeen.load(std::memory_order_relaxed) ||
                nFree >= kChunkFrames || (nFree && bLow) ||
                (_rHead.AudioLength() > nEnd && nEnd > nStart &&
                 (_nTailEnd.load(std::memory_order_relaxed) != nEnd ||
                  _nTailEpoch.load(std::memory_order_relaxed) != _nEpoch.load(std::memory_order_relaxed))) ||
                (nEnd > nStart && !StartHolds(nStart));
    }
    if (bWork && _bIdle.exchange(0))
    {
        _nWakes.fetch_add(1, std::memory_order_acq_rel);
        _Signal();
    }
}

void OZDeckDisk::_Wake()
{
    _bIdle.store(0, std::memory_order_seq_cst);
    _nWakes.fetch_add(1, std::memory_order_acq_rel);
    _Signal();
}

void OZDeckDisk::_Signal()
{
    if (_pfnWakeByAddress)
        _pfnWakeByAddress(&_bIdle);
    else
        SetEvent(_hWake);
}

// ------------------------------------------------------------------ the disk thread

void OZDeckDisk::OnThread(uint64_t)
{
    while (!_bQuit.load(std::memory_order_acquire))
    {
        if (_Round())
            continue;
        // Nothing to do: sleep until woken. Looking once more after saying so closes the gap in
        // which a wake-up would be missed.
        _bIdle.store(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const uint64_t nWakes = _nWakes.load(std::memory_order_acquire);
        if (!_Round() && !_bQuit.load(std::memory_order_acquire))
        {
            _nSettledAt.store(nWakes, std::memory_order_release);
            if (_pfnWaitOnAddress)
            {
                uint32_t nIdle = 1;
                while (_bIdle.load(std::memory_order_acquire) == 1 && !_bQuit.load(std::memory_order_acquire))
                    _pfnWaitOnAddress(&_bIdle, &nIdle, sizeof(nIdle), INFINITE);
            }
            else
                WaitForSingleObject(_hWake, INFINITE);
            // Woken by the audio thread, this thread may have been put on the processor the audio
            // thread runs on, ahead of it: it hands the processor back before it reads, or the
            // audio thread's block would wait for the whole read.
            SwitchToThread();
        }
        _bIdle.store(0, std::memory_order_relaxed);
    }
}

bool OZDeckDisk::_Round()
{
    bool bBusy = false;
    if (_bRangeWanted.load(std::memory_order_acquire))
    {
        RangeSync(*_piFile, _nRangeStart.load(std::memory_order_relaxed), _nRangeEnd.load(std::memory_order_relaxed));
        _bRangeWanted.store(0, std::memory_order_release);
    }
    bBusy = _WriteRecorded();
    // Without its streaming memory the deck plays nothing: nothing to read into.
    if (HasMemory() && _bWantRead.load(std::memory_order_relaxed) && !_bQuit.load(std::memory_order_acquire))
    {
        // What the head may need soonest first: the first frames of a first limit just moved (a
        // loop may come round to them at the next block); then a chunk of the stream, the frames
        // after the range end and the rest of the range's first frames.
        const auto ReadStartFirst = [this] {
            return _ReadStart(_rHead.AudioStart(), _rHead.AudioEnd(), _rHead.AudioLength(), 0);
        };
        // A stream the audio side started while the disk read (the head jumped onto frames nobody
        // read) is what it needs soonest: the round starts over for it.
        const auto NewStream = [this] { return _nStream.load(std::memory_order_acquire) != _nDiskStream; };
        bBusy = ReadStartFirst() || bBusy;
        bBusy = _ReadAhead() || bBusy;
        // A first limit moved while the disk read that chunk comes before the frames after the end.
        bBusy = ReadStartFirst() || bBusy;
        if (NewStream())
            return true;
        bBusy = _ReadTail(_rHead.AudioStart(), _rHead.AudioEnd(), _rHead.AudioLength()) || bBusy;
        if (NewStream())
            return true;
        bBusy = _ReadStart(_rHead.AudioStart(), _rHead.AudioEnd(), _rHead.AudioLength(), 1) || bBusy;
    }
    return bBusy;
}

bool OZDeckDisk::_WriteRecorded()
{
    bool bAny = false;
    WINAL::IAudioFile& rFile = *_piFile;
    for (RECREC* pRec = _ringRecord.Front(); pRec && !_bQuit.load(std::memory_order_acquire);
         pRec = _ringRecord.Front())
    {
        bAny = true;
        _bWriting.store(1, std::memory_order_release);
        const RECREC sRec = *pRec;
        const uint32_t nHeld = sRec.bSilent ? 0 : sRec.nFrames;
        if (sRec.nTake != _nRefusedTake.load(std::memory_order_relaxed))
        {
            // The range must hold the frame the write starts at, or the file would put the frames
            // at the range's edge: a limit may have moved past frames recorded before it moved.
            RangeSyncDeck(rFile, std::min(_rHead.AudioStart(), sRec.nFrame), std::max(_rHead.AudioEnd(), sRec.nFrame));
            rFile.PositionSet(FileFrameOf(sRec.nFrame));
            const uint32_t nBytesPerFrame = std::min<uint32_t>(rFile.ChannelsGet(), 2) * (rFile.BitsGet() / 8);
            uint32_t nDone = 0;
            while (nDone < sRec.nFrames)
            {
                const uint32_t nPiece = std::min<uint32_t>(sRec.nFrames - nDone, kChunkFrames);
                float* pfLeft = _vBlocks[0].Samples();
                float* pfRight = _vBlocks[1].Samples();
                if (nHeld)
                    _ringRecord.Peek(nDone, pfLeft, pfRight, nPiece);
                else
                {
                    std::memset(pfLeft, 0, nPiece * sizeof(float));
                    std::memset(pfRight, 0, nPiece * sizeof(float));
                }
                const uint64_t nWritten = rFile.Write(_vBlocks[0], _vBlocks[1], nPiece, sRec.bReplace);
                if (nWritten == 0 || nWritten < static_cast<uint64_t>(nPiece) * nBytesPerFrame)
                {
                    // The disk refused: this take ends here, what was written stays.
                    _nRefusedTake.store(sRec.nTake, std::memory_order_release);
                    if (_pfnNotice)
                        _pfnNotice(_pNotice);
                    break;
                }
                nDone += nPiece;
                _nWrites.fetch_add(1, std::memory_order_release);
            }
            _RefreshHeld(sRec.nFrame, nDone);
        }
        _ringRecord.PopFront(nHeld);
        ++_nDiskWritten;
        _bWriting.store(0, std::memory_order_release);
    }
    return bAny;
}

bool OZDeckDisk::_ReadAhead()
{
    const uint32_t nStream = _nStream.load(std::memory_order_acquire);
    if (nStream != _nDiskStream)
    {
        _nDiskStream = nStream;
        _nDiskFrame = _nStreamStart.load(std::memory_order_relaxed);
        _nDiskOffset = _nStreamOffset.load(std::memory_order_relaxed);
        _nDiskReach.store(_nDiskOffset, std::memory_order_seq_cst);
        _nDiskStreamSeen.store(nStream, std::memory_order_seq_cst);
    }
    const uint64_t nStart = _rHead.AudioStart();
    const uint64_t nEnd = _rHead.AudioEnd();
    // A stream that does not run on to the range start (a take's, an empty range's) reads on past
    // the range end up to the file's end instead: an overdub there adds what the file holds, and
    // the end follows the take.
    const bool bRecording = !_bWrap.load(std::memory_order_relaxed);
    const bool bWrap = !bRecording && nStart < nEnd;
    const uint64_t nStop = bWrap ? nEnd : std::max(nEnd, _rHead.AudioLength());
    // Late: what the clock has passed is not read any more; the disk goes on where the audio side
    // plays now, along the range as the stream runs.
    const uint64_t nClock = _nClock.load(std::memory_order_acquire);
    if (_nDiskOffset < nClock)
    {
        const uint64_t nSkip = nClock - _nDiskOffset;
        const uint64_t nToEnd = nStop > _nDiskFrame ? nStop - _nDiskFrame : 0;
        if (nSkip <= nToEnd)
            _nDiskFrame += nSkip;
        else if (bWrap)
            _nDiskFrame = nStart + (nSkip - nToEnd) % (nEnd - nStart);
        else
            _nDiskFrame = std::max(_nDiskFrame, nStop);
        _nDiskOffset = nClock;
        _nDiskReach.store(_nDiskOffset, std::memory_order_seq_cst);
    }
    // A take goes on where it records, before the first limit too (a limit moved past it does not
    // move it): its stream reads from there, with the file's range widened to hold it.
    if (_nDiskFrame < nStart && !bRecording)
        _nDiskFrame = nStart;
    if (_nDiskFrame >= nStop)
    {
        // At the end: the stream runs on at the range start (checked again every round: recording
        // may end later).
        if (!bWrap)
            return false;
        _nDiskFrame = nStart;
    }
    // Well ahead of the clock a stream takes at most half the records (whole chunks fill the ring
    // with fewer): a short loop's many short chunks, replaced by a new stream, leave the ring only
    // once the clock passes the chunk before them, and the new stream reads into the other half.
    const bool bLow = _nDiskOffset < nClock + kLowFrames;
    const bool bRecords = _ringPlay.RecordFree() && (bLow || _ringPlay.RecordCount() < _ringPlay.RecordCapacity() / 2);
    const uint32_t nFree = bRecords ? _ringPlay.FreeFrames() : 0;
    const uint32_t nFrames = static_cast<uint32_t>(std::min<uint64_t>({kChunkFrames, nStop - _nDiskFrame, nFree}));
    if (nFrames == 0 || (nFrames < kChunkFrames && nFrames == nFree && !bLow))
        return false;
    // What the audio side recorded first: a chunk read under a record still to be written is cut
    // there and read again.
    if (!_ringRecord.IsEmpty())
        return true;
    // Claim the chunk, then look at the range once more: a range the audio side changed meanwhile
    // is seen here, or the audio side sees the claim and starts the stream over.
    _nDiskReach.store(_nDiskOffset + nFrames, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (_rHead.AudioStart() != nStart || _rHead.AudioEnd() != nEnd)
    {
        _nDiskReach.store(_nDiskOffset, std::memory_order_seq_cst);
        return true;
    }
    float* pfLeft = _vBlocks[0].Samples();
    float* pfRight = _vBlocks[1].Samples();
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    const uint64_t nWritten = _nDiskWritten;   // every record before this one is in the file
    _ReadFrames(OZDeckConverter::kStream, _nDiskFrame, nFrames, std::min(nStart, _nDiskFrame), nStop);
    if (_nStream.load(std::memory_order_acquire) != nStream)
        return true;   // the audio side started over while the disk read: this is stale
    _ringPlay.WriteFrames(pfLeft, pfRight, nFrames);
    PLAYREC sRec;
    sRec.nFrame = _nDiskFrame;
    sRec.nOffset = _nDiskOffset;
    sRec.nFrames = nFrames;
    sRec.nStream = nStream;
    sRec.nEpoch = nEpoch;
    sRec.nFresh = nFrames;
    sRec.nChecked = nWritten;
    _ringPlay.Publish(sRec);
    _nDiskFrame += nFrames;
    _nDiskOffset += nFrames;
    return true;
}

void OZDeckDisk::_ReadFrames(OZDeckConverter::eConversion arg_eConversion, uint64_t arg_nFrame, uint32_t arg_nFrames,
                             uint64_t arg_nStart, uint64_t arg_nEnd)
{
    float* pfLeft = _vBlocks[0].Samples();
    float* pfRight = _vBlocks[1].Samples();
    WINAL::IAudioFile& rFile = *_piFile;
    // A read that starts before the range end reads on past it; one that starts at it reads
    // nothing: the frames after the end are read from the frame before it. One that starts further
    // on (the range's first frames run on past a range shorter than they are) has the range reach
    // it.
    const uint64_t nEnd =
        !_converter.Converts() && arg_nFrame > arg_nEnd && arg_nEnd > arg_nStart ? arg_nFrame + arg_nFrames : arg_nEnd;
    RangeSyncDeck(rFile, arg_nStart, nEnd);
    if (_converter.Converts())
    {
        _converter.Read(arg_eConversion, arg_nFrame, arg_nFrames, pfLeft, pfRight);
        return;
    }
    const uint32_t bBefore = arg_nFrame >= nEnd && nEnd > arg_nStart ? 1 : 0;
    std::memset(pfLeft, 0, (arg_nFrames + bBefore) * sizeof(float));
    std::memset(pfRight, 0, (arg_nFrames + bBefore) * sizeof(float));
    if (arg_nFrame >= nEnd && !bBefore)
        return;
    rFile.PositionSet(arg_nFrame - bBefore);
    rFile.Read(_vBlocks, arg_nFrames + bBefore);
    if (bBefore)
    {
        std::memmove(pfLeft, pfLeft + 1, arg_nFrames * sizeof(float));
        std::memmove(pfRight, pfRight + 1, arg_nFrames * sizeof(float));
    }
}

bool OZDeckDisk::_ReadTail(uint64_t arg_nStart, uint64_t arg_nEnd, uint64_t arg_nLength)
{
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    if (arg_nLength <= arg_nEnd || arg_nEnd <= arg_nStart ||
        (_nTailEpoch.load(std::memory_order_relaxed) == nEpoch &&
         _nTailEnd.load(std::memory_order_relaxed) == arg_nEnd))
        return false;
    const uint32_t nTail = static_cast<uint32_t>(std::min<uint64_t>(kTailFrames, arg_nLength - arg_nEnd));
    float* pfLeft = _vBlocks[0].Samples();
    float* pfRight = _vBlocks[1].Samples();
    _ReadFrames(OZDeckConverter::kOneOff, arg_nEnd, nTail, arg_nStart, arg_nEnd);
    if (_nEpoch.load(std::memory_order_acquire) != nEpoch)
        return true;
    _nTailEpoch.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(_vTailLeft.data(), pfLeft, nTail * sizeof(float));
    std::memcpy(_vTailRight.data(), pfRight, nTail * sizeof(float));
    _nTailFrames.store(nTail, std::memory_order_relaxed);
    _nTailEnd.store(arg_nEnd, std::memory_order_relaxed);
    _nTailEpoch.store(nEpoch, std::memory_order_release);
    return true;
}

void OZDeckDisk::_RefreshHeld(uint64_t arg_nFrame, uint32_t arg_nFrames)
{
    // A take only records at the file's own rate: a converted file is never written.
    if (_converter.Converts())
        return;
    if (_nHeadEpoch.load(std::memory_order_relaxed) != 0)
    {
        _ReadBack(_nHeadStart.load(std::memory_order_relaxed), _nHeadFrames.load(std::memory_order_relaxed), _vHeadLeft,
                  _vHeadRight, _nHeadRefresh, arg_nFrame, arg_nFrames);
    }
    if (_nTailEpoch.load(std::memory_order_relaxed) != 0)
    {
        _ReadBack(_nTailEnd.load(std::memory_order_relaxed), _nTailFrames.load(std::memory_order_relaxed), _vTailLeft,
                  _vTailRight, _nTailRefresh, arg_nFrame, arg_nFrames);
    }
}

void OZDeckDisk::_ReadBack(uint64_t arg_nHeldFrom, uint32_t arg_nHeld, std::vector<float>& arg_rvLeft,
                           std::vector<float>& arg_rvRight, std::atomic<uint32_t>& arg_rnRefresh, uint64_t arg_nFrame,
                           uint32_t arg_nFrames)
{
    const uint64_t nFrom = std::max(arg_nHeldFrom, arg_nFrame);
    const uint64_t nTo = std::min(arg_nHeldFrom + arg_nHeld, arg_nFrame + arg_nFrames);
    for (uint64_t nAt = nFrom; nAt < nTo; nAt += kChunkFrames)
    {
        const uint32_t nFrames = static_cast<uint32_t>(std::min<uint64_t>(kChunkFrames, nTo - nAt));
        _ReadFrames(OZDeckConverter::kStart, nAt, nFrames, nAt, nAt + nFrames);
        arg_rnRefresh.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        std::memcpy(arg_rvLeft.data() + (nAt - arg_nHeldFrom), _vBlocks[0].Samples(), nFrames * sizeof(float));
        std::memcpy(arg_rvRight.data() + (nAt - arg_nHeldFrom), _vBlocks[1].Samples(), nFrames * sizeof(float));
        arg_rnRefresh.fetch_add(1, std::memory_order_release);
    }
}

bool OZDeckDisk::_ReadStart(uint64_t arg_nStart, uint64_t arg_nEnd, uint64_t arg_nLength, uint32_t arg_bRest)
{
    const uint32_t nEpoch = _nEpoch.load(std::memory_order_acquire);
    if (arg_nEnd <= arg_nStart)
        return false;
    const uint32_t nHead = static_cast<uint32_t>(std::min<uint64_t>(kTailFrames, arg_nLength - arg_nStart));
    const bool bHeld = _nHeadEpoch.load(std::memory_order_relaxed) == nEpoch &&
                       _nHeadStart.load(std::memory_order_relaxed) == arg_nStart;
    const uint32_t nHeld = bHeld ? _nHeadFrames.load(std::memory_order_relaxed) : 0;
    if (nHeld >= nHead || (bHeld && !arg_bRest))
        return false;
    // A loop may come round to a first limit just moved at the next block: its first frames come
    // out first, on their own, and the rest after what the head needs sooner, a chunk at a time, so
    // a first limit that moves again meanwhile waits for no more than one chunk's read.
    const uint32_t nFrames =
        bHeld ? std::min<uint32_t>(nHead - nHeld, kChunkFrames) : std::min<uint32_t>(nHead, kStartFirstFrames);
    float* pfLeft = _vBlocks[0].Samples();
    float* pfRight = _vBlocks[1].Samples();
    _ReadFrames(OZDeckConverter::kStart, arg_nStart + nHeld, nFrames, arg_nStart, arg_nEnd);
    if (_nEpoch.load(std::memory_order_acquire) != nEpoch || _rHead.AudioStart() != arg_nStart)
        return true;
    if (bHeld)
    {
        // Past what the audio side may read: only the count it reads up to grows.
        std::memcpy(_vHeadLeft.data() + nHeld, pfLeft, nFrames * sizeof(float));
        std::memcpy(_vHeadRight.data() + nHeld, pfRight, nFrames * sizeof(float));
        _nHeadFrames.store(nHeld + nFrames, std::memory_order_release);
        return true;
    }
    _nHeadEpoch.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(_vHeadLeft.data(), pfLeft, nFrames * sizeof(float));
    std::memcpy(_vHeadRight.data(), pfRight, nFrames * sizeof(float));
    _nHeadFrames.store(nFrames, std::memory_order_relaxed);
    _nHeadStart.store(arg_nStart, std::memory_order_relaxed);
    _nHeadEpoch.store(nEpoch, std::memory_order_release);
    return true;
}
