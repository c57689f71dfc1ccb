#include "devices/tapedeck/OZDeckDisk.h"

#include <algorithm>
#include <cstring>

uint32_t OZDeckDisk::RingFramesFor(uint32_t arg_nSampleRate)
{
    const uint32_t nRate = std::max<uint32_t>(arg_nSampleRate, 48000);
    return std::max<uint32_t>(nRate * 2, 192000);
}

OZDeckDisk::OZDeckDisk(OZPlayHead& arg_rHead) : _rHead(arg_rHead)
{
    _hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WINAL::OZAudioBlocksResize(_vBlocks, 2, kChunkFrames + kTailFrames);
    _vTailLeft.assign(kTailFrames, 0.0f);
    _vTailRight.assign(kTailFrames, 0.0f);
    Reset(48000);
}

OZDeckDisk::~OZDeckDisk()
{
    Stop();
    if (_hWake)
        CloseHandle(_hWake);
}

// ------------------------------------------------------------------ the UI thread

void OZDeckDisk::Reset(uint32_t arg_nSampleRate)
{
    const uint32_t nFrames = RingFramesFor(arg_nSampleRate);
    if (_ringPlay.FrameCapacity() < nFrames)
    {
        _ringPlay.Resize(nFrames, nFrames / kChunkFrames * 2 + 16);
        // One record a block: blocks of 32 frames still fill the frames before the records.
        _ringRecord.Resize(nFrames, nFrames / 32);
    }
    _ringPlay.Clear();
    _ringRecord.Clear();
    _nTailStream.store(0, std::memory_order_release);
    _nStreamStart.store(_rHead.AudioPosition(), std::memory_order_relaxed);
    ++_nAudioStream;
    if (_nAudioStream == 0)
        _nAudioStream = 1;
    _nStream.store(_nAudioStream, std::memory_order_release);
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
    SetEvent(_hWake);
    _pThread->Wait();
    _pThread->Release();
    _pThread = nullptr;
}

bool OZDeckDisk::Drain(uint32_t arg_nTimeoutMs)
{
    if (!_pThread)
        return _ringRecord.IsEmpty();
    const DWORD nStart = GetTickCount();
    while (!_ringRecord.IsEmpty() || _bWriting.load(std::memory_order_acquire))
    {
        if (GetTickCount() - nStart >= arg_nTimeoutMs)
            return false;
        SetEvent(_hWake);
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
    PLAYREC* pRec = _ringPlay.Front();
    if (!pRec || pRec->nStream != _nAudioStream)
        return 0;
    return _ringPlay.FrameCapacity() - _ringPlay.FreeFrames();
}

// ------------------------------------------------------------------ the audio thread

void OZDeckDisk::Resync(uint64_t arg_nFrame)
{
    _nStreamStart.store(arg_nFrame, std::memory_order_relaxed);
    if (++_nAudioStream == 0)
        _nAudioStream = 1;
    _nStream.store(_nAudioStream, std::memory_order_release);
}

uint32_t OZDeckDisk::ReadMain(uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames,
                              uint32_t& arg_rbResync)
{
    uint32_t nGot = 0;
    while (nGot < arg_nFrames)
    {
        PLAYREC* pRec = _ringPlay.Front();
        if (!pRec)
        {
            arg_rbResync = 1;   // dry: the disk thread starts again where the head will be
            break;
        }
        const uint32_t nLeft = pRec->nFrames - pRec->nUsed;
        if (pRec->nStream != _nAudioStream)
        {
            _ringPlay.PopFront(nLeft);
            continue;
        }
        const uint64_t nAt = pRec->nFrame + pRec->nUsed;
        const uint64_t nWant = arg_nFrame + nGot;
        uint32_t nTake = 0;
        if (nAt == nWant)
        {
            nTake = std::min(nLeft, arg_nFrames - nGot);
            _ringPlay.Peek(0, arg_pfLeft ? arg_pfLeft + nGot : nullptr, arg_pfRight ? arg_pfRight + nGot : nullptr,
                           nTake);
            nGot += nTake;
        }
        else if (nAt < nWant)
            nTake = static_cast<uint32_t>(std::min<uint64_t>(nLeft, nWant - nAt));   // behind: catch up
        else
        {
            arg_rbResync = 1;   // elsewhere: start over
            break;
        }
        pRec->nUsed += nTake;
        if (pRec->nUsed == pRec->nFrames)
            _ringPlay.PopFront(nTake);
        else
            _ringPlay.SkipFrames(nTake);
    }
    const uint32_t nRest = arg_nFrames - nGot;
    if (arg_pfLeft)
        std::memset(arg_pfLeft + nGot, 0, nRest * sizeof(float));
    if (arg_pfRight)
        std::memset(arg_pfRight + nGot, 0, nRest * sizeof(float));
    return nGot;
}

uint32_t OZDeckDisk::ReadTail(uint64_t arg_nEnd, uint64_t arg_nFrame, float* arg_pfLeft, float* arg_pfRight,
                              uint32_t arg_nFrames)
{
    uint32_t nGot = 0;
    const uint32_t nStream = _nTailStream.load(std::memory_order_acquire);
    if (nStream == _nAudioStream && _nTailEnd.load(std::memory_order_relaxed) == arg_nEnd && arg_nFrame >= arg_nEnd)
    {
        const uint64_t nSkip = arg_nFrame - arg_nEnd;
        const uint32_t nHeld = _nTailFrames.load(std::memory_order_relaxed);
        nGot = nSkip < nHeld ? static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames, nHeld - nSkip)) : 0;
        if (arg_pfLeft)
            std::memcpy(arg_pfLeft, _vTailLeft.data() + nSkip, nGot * sizeof(float));
        if (arg_pfRight)
            std::memcpy(arg_pfRight, _vTailRight.data() + nSkip, nGot * sizeof(float));
        // Rewritten meanwhile (a new stream): what was copied is not the tail.
        if (_nTailStream.load(std::memory_order_acquire) != nStream)
            nGot = 0;
    }
    if (arg_pfLeft)
        std::memset(arg_pfLeft + nGot, 0, (arg_nFrames - nGot) * sizeof(float));
    if (arg_pfRight)
        std::memset(arg_pfRight + nGot, 0, (arg_nFrames - nGot) * sizeof(float));
    return nGot;
}

uint32_t OZDeckDisk::PushRecord(uint64_t arg_nFrame, const float* arg_pfLeft, const float* arg_pfRight,
                                uint32_t arg_nFrames, uint32_t arg_bReplace, uint32_t arg_nTake)
{
    if (!_ringRecord.RecordFree())
    {
        nDropped.fetch_add(arg_nFrames, std::memory_order_relaxed);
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
    return sRec.bSilent ? 0 : arg_nFrames;
}

// ------------------------------------------------------------------ the disk thread

void OZDeckDisk::OnThread(uint64_t)
{
    while (!_bQuit.load(std::memory_order_acquire))
    {
        bool bBusy = _WriteRecorded();
        if (_bWantRead.load(std::memory_order_relaxed) && !_bQuit.load(std::memory_order_acquire))
            bBusy = _ReadAhead() || bBusy;
        if (!bBusy)
            WaitForSingleObject(_hWake, 2);
    }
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
            // The range must hold the frame the write starts at; while recording it follows the
            // writes (a recording never writes one place over and over).
            RangeSync(rFile, _rHead.AudioStart(), std::max(_rHead.AudioEnd(), sRec.nFrame));
            rFile.PositionSet(sRec.nFrame);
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
            }
        }
        _ringRecord.PopFront(nHeld);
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
    }
    const uint64_t nStart = _rHead.AudioStart();
    const uint64_t nEnd = _rHead.AudioEnd();
    const uint64_t nLength = _rHead.AudioLength();
    if (_nDiskFrame < nStart)
        _nDiskFrame = nStart;
    if (_nDiskFrame >= nEnd)
    {
        // At the end: nothing more unless the stream loops (checked again every round: "loop" may
        // come on later).
        if (!_bLoop.load(std::memory_order_relaxed) || nStart >= nEnd)
            return false;
        _nDiskFrame = nStart;
    }
    const uint32_t nFree = _ringPlay.RecordFree() ? _ringPlay.FreeFrames() : 0;
    const uint32_t nFrames = static_cast<uint32_t>(std::min<uint64_t>({kChunkFrames, nEnd - _nDiskFrame, nFree}));
    if (nFrames == 0)
        return false;
    // The chunk that reaches the range end brings the frames after it along, once per stream.
    const bool bTail = _nDiskFrame + nFrames == nEnd && _nTailStream.load(std::memory_order_relaxed) != nStream;
    const uint32_t nTail = bTail ? static_cast<uint32_t>(std::min<uint64_t>(kTailFrames, nLength - nEnd)) : 0;
    float* pfLeft = _vBlocks[0].Samples();
    float* pfRight = _vBlocks[1].Samples();
    std::memset(pfLeft, 0, (nFrames + nTail) * sizeof(float));
    std::memset(pfRight, 0, (nFrames + nTail) * sizeof(float));
    WINAL::IAudioFile& rFile = *_piFile;
    RangeSync(rFile, nStart, nEnd);
    rFile.PositionSet(_nDiskFrame);
    rFile.Read(_vBlocks, nFrames + nTail);
    if (_nStream.load(std::memory_order_acquire) != nStream)
        return true;   // the audio side moved on while the disk read: this is stale
    if (bTail)
    {
        _nTailStream.store(0, std::memory_order_release);
        std::memcpy(_vTailLeft.data(), pfLeft + nFrames, nTail * sizeof(float));
        std::memcpy(_vTailRight.data(), pfRight + nFrames, nTail * sizeof(float));
        _nTailEnd.store(nEnd, std::memory_order_relaxed);
        _nTailFrames.store(nTail, std::memory_order_relaxed);
        _nTailStream.store(nStream, std::memory_order_release);
    }
    _ringPlay.WriteFrames(pfLeft, pfRight, nFrames);
    PLAYREC sRec;
    sRec.nFrame = _nDiskFrame;
    sRec.nFrames = nFrames;
    sRec.nStream = nStream;
    _ringPlay.Publish(sRec);
    _nDiskFrame += nFrames;
    return true;
}
