#pragma once
// Audio files for tests of code that reads and writes through a disk thread:
//   - OZGatedFile: reads and writes wait until the test opens the gate; what was written is kept;
//     each write can be made to take a while (a disk far behind).
//   - OZSlowDiskFile: every read takes a set number of the test's ticks (the test ticks once per
//     audio block, so "a read takes three blocks" holds whatever the machine's speed); frame i of
//     either channel holds FrameValue(i).
//   - OZMemoryFile: stereo frames held in memory at a rate, read as a WAV file reads them.
//   - OZBudgetFile: passes everything on to the file it wraps; its reads spend a budget of frames
//     the test hands out (once per audio block, the disk's time a driver gives it), and wait while
//     it is spent, so how far a disk thread gets between two blocks does not depend on the machine.
// All keep their position as a file does: inside the play range.
#include "audio/files/IAudioFile.h"
#include "core/objects/OZInterface.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace OZTest {

class OZGatedFile : public WINAL::IAudioFile, public OZInterface
{
public:
    OZGatedFile() : _hGate(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~OZGatedFile() override { CloseHandle(_hGate); }
    void Open() { SetEvent(_hGate); }

    uint32_t Read(WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override
    {
        WaitForSingleObject(_hGate, INFINITE);
        for (uint32_t c = 0; c < 2 && c < arg_rvBlocks.size(); ++c)
            std::fill(arg_rvBlocks[c].Samples(), arg_rvBlocks[c].Samples() + arg_nFrames, 0.75f);
        _nPosition += arg_nFrames;
        return 1;
    }
    uint64_t Write(WINAL::OZAudioBlock& arg_rLeft, WINAL::OZAudioBlock&, uint32_t arg_nFrames, uint32_t) override
    {
        WaitForSingleObject(_hGate, INFINITE);
        if (nWriteMs)
            Sleep(nWriteMs);
        if (_nPosition >= nRefuseFrom)
            return 0;   // the disk is full
        if (_nPosition + arg_nFrames > vfLeft.size())
            vfLeft.resize(_nPosition + arg_nFrames, -1.0f);
        std::copy(arg_rLeft.Samples(), arg_rLeft.Samples() + arg_nFrames,
                  vfLeft.begin() + static_cast<ptrdiff_t>(_nPosition));
        _nPosition += arg_nFrames;
        _nLength = std::max(_nLength, _nPosition);
        return arg_nFrames * 8ull;
    }
    uint32_t ChannelsGet() override { return 2; }
    uint32_t SampleRateGet() override { return 48000; }
    uint32_t BitsGet() override { return 32; }
    bool IsFloat() override { return true; }
    void RangeStartSet(uint64_t) override {}
    uint64_t RangeStartGet() override { return 0; }
    void RangeEndSet(uint64_t) override {}
    uint64_t RangeEndGet() override { return _nLength; }
    bool PositionSet(uint64_t arg_nFrame) override
    {
        _nPosition = std::min(arg_nFrame, std::max(_nLength, nStartLength));
        return true;
    }
    // The length is what the file holds: the frames it started with, or those written.
    OZAudioTime TimeGet(uint32_t arg_nPoint) override
    {
        return OZAudioTime(arg_nPoint == 3 ? std::max(nStartLength, _nLength) : 0, 48000);
    }
    const OZStrW& PathGet() override { return _sPath; }
    OZStrW AssetAdd(OZApplication::ASSET&) override { return sEntry; }
    void SaveAs(const OZStrW&, const WINAL::EXPORTOPTIONS&, WINAL::IOnAudioProgress*) override {}
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return 1; }

    std::vector<float> vfLeft;   // frames written, by position
    OZStrW sEntry;               // the entry name embedding answers (none: it fails)
    uint64_t nStartLength = 0;
    uint64_t nRefuseFrom = ~0ull;   // writes at or after this frame are refused
    uint32_t nWriteMs = 0;          // how long each write takes

private:
    HANDLE _hGate;
    uint64_t _nPosition = 0;
    uint64_t _nLength = 0;
    OZStrW _sPath{L"gated.wav"};
};

class OZSlowDiskFile : public WINAL::IAudioFile, public OZInterface
{
public:
    static float FrameValue(uint64_t arg_nFrame) { return static_cast<float>(arg_nFrame % 262144) / 262144.0f; }

    OZSlowDiskFile(uint64_t arg_nLength, uint32_t arg_nReadTicks)
        : _nLength(arg_nLength),
          _nRangeEnd(arg_nLength),
          _nReadTicks(arg_nReadTicks),
          _hTick(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~OZSlowDiskFile() override { CloseHandle(_hTick); }

    // The test's clock: one tick a block. A read that is due by now returns before this does;
    // answers whether one did.
    bool Tick()
    {
        const uint64_t nTick = _nTick.fetch_add(1) + 1;
        SetEvent(_hTick);
        const uint64_t nDue = _nDue.load();
        if (nDue == 0 || nDue > nTick)
            return false;
        for (int i = 0; i < 5000 && _nDue.load() == nDue; ++i)
            Sleep(1);
        return true;
    }
    // Lets the reads in progress return at once, from now on (before the deck stops its thread).
    void Unblock()
    {
        _nReadTicks = 0;
        SetEvent(_hTick);
    }
    uint64_t ReadsDone() const { return _nReadsDone.load(); }
    // Waits (at most 10 s) until a read is in progress: ticks before it would not count for it.
    bool WaitReading() const
    {
        for (int i = 0; i < 10000 && _nDue.load() == 0; ++i)
            Sleep(1);
        return _nDue.load() != 0;
    }

    uint32_t Read(WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override
    {
        const uint64_t nDue = _nTick.load() + _nReadTicks;
        _nDue.store(nDue);
        while (_nReadTicks && _nTick.load() < nDue)
            WaitForSingleObject(_hTick, 50);
        for (uint32_t c = 0; c < 2 && c < arg_rvBlocks.size(); ++c)
            for (uint32_t i = 0; i < arg_nFrames; ++i)
                arg_rvBlocks[c].Samples()[i] = _nPosition + i < _nLength ? FrameValue(_nPosition + i) : 0.0f;
        _nPosition = std::min(_nPosition + arg_nFrames, _nLength);
        _nReadsDone.fetch_add(1);
        _nDue.store(0);
        return _nPosition < _nRangeEnd ? 1 : 0;
    }
    uint64_t Write(WINAL::OZAudioBlock&, WINAL::OZAudioBlock&, uint32_t, uint32_t) override { return 0; }
    uint32_t ChannelsGet() override { return 2; }
    uint32_t SampleRateGet() override { return 48000; }
    uint32_t BitsGet() override { return 32; }
    bool IsFloat() override { return true; }
    void RangeStartSet(uint64_t arg_nFrame) override { _nRangeStart = std::min(arg_nFrame, _nRangeEnd); }
    uint64_t RangeStartGet() override { return _nRangeStart; }
    void RangeEndSet(uint64_t arg_nFrame) override { _nRangeEnd = std::clamp(arg_nFrame, _nRangeStart, _nLength); }
    uint64_t RangeEndGet() override { return _nRangeEnd; }
    bool PositionSet(uint64_t arg_nFrame) override
    {
        _nPosition = std::min(arg_nFrame, _nLength);
        return true;
    }
    OZAudioTime TimeGet(uint32_t arg_nPoint) override
    {
        const uint64_t anPoints[4] = {_nRangeStart, _nPosition, _nRangeEnd, _nLength};
        return OZAudioTime(anPoints[arg_nPoint & 3], 48000);
    }
    const OZStrW& PathGet() override { return _sPath; }
    OZStrW AssetAdd(OZApplication::ASSET&) override { return OZStrW(); }
    void SaveAs(const OZStrW&, const WINAL::EXPORTOPTIONS&, WINAL::IOnAudioProgress*) override {}
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return 1; }

private:
    uint64_t _nLength;
    uint64_t _nPosition = 0;
    uint64_t _nRangeStart = 0;
    uint64_t _nRangeEnd;
    std::atomic<uint32_t> _nReadTicks;
    std::atomic<uint64_t> _nTick{0};
    std::atomic<uint64_t> _nReadsDone{0};
    std::atomic<uint64_t> _nDue{0};   // the tick the read in progress returns at (0: none)
    HANDLE _hTick;
    OZStrW _sPath{L"slow.wav"};
};

class OZMemoryFile : public WINAL::IAudioFile, public OZInterface
{
public:
    OZMemoryFile(std::vector<float> arg_vfLeft, std::vector<float> arg_vfRight, uint32_t arg_nRate)
        : _vfLeft(std::move(arg_vfLeft)),
          _vfRight(std::move(arg_vfRight)),
          _nRate(arg_nRate),
          _nRangeEnd(_vfLeft.size())
    {
    }

    uint32_t Read(WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override
    {
        const uint64_t nOld = _nPosition;
        if (arg_nFrames == 0 || nOld >= _nRangeEnd)
            return 0;
        const uint32_t nAnswer = PositionSet(nOld + arg_nFrames) ? 1 : 0;
        const std::vector<float>* apv[2] = {&_vfLeft, &_vfRight};
        for (uint32_t c = 0; c < 2 && c < arg_rvBlocks.size(); ++c)
            for (uint32_t i = 0; i < arg_nFrames && nOld + i < apv[c]->size(); ++i)
                arg_rvBlocks[c].Samples()[i] = (*apv[c])[nOld + i];
        return nAnswer;
    }
    uint64_t Write(WINAL::OZAudioBlock&, WINAL::OZAudioBlock&, uint32_t, uint32_t) override { return 0; }
    uint32_t ChannelsGet() override { return 2; }
    uint32_t SampleRateGet() override { return _nRate; }
    uint32_t BitsGet() override { return 32; }
    bool IsFloat() override { return true; }
    void RangeStartSet(uint64_t arg_nFrame) override { _nRangeStart = std::min<uint64_t>(arg_nFrame, _nRangeEnd); }
    uint64_t RangeStartGet() override { return _nRangeStart; }
    void RangeEndSet(uint64_t arg_nFrame) override
    {
        _nRangeEnd = std::clamp<uint64_t>(arg_nFrame, _nRangeStart, _vfLeft.size());
    }
    uint64_t RangeEndGet() override { return _nRangeEnd; }
    bool PositionSet(uint64_t arg_nFrame) override
    {
        _nPosition = std::clamp<uint64_t>(arg_nFrame, _nRangeStart, _nRangeEnd);
        return arg_nFrame < _nRangeEnd;
    }
    OZAudioTime TimeGet(uint32_t arg_nPoint) override
    {
        const uint64_t anPoints[4] = {_nRangeStart, _nPosition, _nRangeEnd, _vfLeft.size()};
        return OZAudioTime(anPoints[arg_nPoint & 3], _nRate);
    }
    const OZStrW& PathGet() override { return _sPath; }
    OZStrW AssetAdd(OZApplication::ASSET&) override { return OZStrW(); }
    void SaveAs(const OZStrW&, const WINAL::EXPORTOPTIONS&, WINAL::IOnAudioProgress*) override {}
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return 1; }

private:
    std::vector<float> _vfLeft, _vfRight;
    uint32_t _nRate;
    uint64_t _nPosition = 0;
    uint64_t _nRangeStart = 0;
    uint64_t _nRangeEnd;
    OZStrW _sPath{L"memory.wav"};
};

class OZBudgetFile : public WINAL::IAudioFile, public OZInterface
{
public:
    explicit OZBudgetFile(const OZAutoInterface<WINAL::IAudioFile>& arg_piFile) : _piFile(arg_piFile) {}

    /** Hands out that many frames more to read (what a read started before overdrew comes off). */
    void Give(int64_t arg_nFrames)
    {
        _nBudget.fetch_add(arg_nFrames);
        _Wake();
    }
    /** Reads spend nothing while open (the UI waits for the disk: a file swap, a rate change). */
    void SetOpen(bool arg_bOpen)
    {
        _bOpen.store(arg_bOpen);
        _Wake();
    }
    /** Whether a read waits for a budget that is spent. */
    bool IsWaiting() const { return _bWaiting.load() && _nBudget.load() <= 0 && !_bOpen.load(); }
    /** File frames read so far. */
    uint64_t FramesRead() const { return _nRead.load(); }

    uint32_t Read(WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override
    {
        // A condition variable rather than an event: a wait and a wake stay in the process, with
        // no round trip through the system's object manager per block.
        AcquireSRWLockExclusive(&_lock);
        while (!_bOpen.load() && _nBudget.load() <= 0)
        {
            _bWaiting.store(true);
            SleepConditionVariableSRW(&_given, &_lock, INFINITE, 0);
        }
        _bWaiting.store(false);
        ReleaseSRWLockExclusive(&_lock);
        if (!_bOpen.load())
            _nBudget.fetch_sub(arg_nFrames);
        _nRead.fetch_add(arg_nFrames);
        return _piFile->Read(arg_rvBlocks, arg_nFrames);
    }
    uint64_t Write(WINAL::OZAudioBlock& arg_rLeft, WINAL::OZAudioBlock& arg_rRight, uint32_t arg_nFrames,
                   uint32_t arg_bReplace) override
    {
        return _piFile->Write(arg_rLeft, arg_rRight, arg_nFrames, arg_bReplace);
    }
    uint32_t ChannelsGet() override { return _piFile->ChannelsGet(); }
    uint32_t SampleRateGet() override { return _piFile->SampleRateGet(); }
    uint32_t BitsGet() override { return _piFile->BitsGet(); }
    bool IsFloat() override { return _piFile->IsFloat(); }
    void RangeStartSet(uint64_t arg_nFrame) override { _piFile->RangeStartSet(arg_nFrame); }
    uint64_t RangeStartGet() override { return _piFile->RangeStartGet(); }
    void RangeEndSet(uint64_t arg_nFrame) override { _piFile->RangeEndSet(arg_nFrame); }
    uint64_t RangeEndGet() override { return _piFile->RangeEndGet(); }
    bool PositionSet(uint64_t arg_nFrame) override { return _piFile->PositionSet(arg_nFrame); }
    OZAudioTime TimeGet(uint32_t arg_nPoint) override { return _piFile->TimeGet(arg_nPoint); }
    const OZStrW& PathGet() override { return _piFile->PathGet(); }
    OZStrW AssetAdd(OZApplication::ASSET& arg_rAsset) override { return _piFile->AssetAdd(arg_rAsset); }
    void SaveAs(const OZStrW& arg_sTarget, const WINAL::EXPORTOPTIONS& arg_rOptions,
                WINAL::IOnAudioProgress* arg_piListener) override
    {
        _piFile->SaveAs(arg_sTarget, arg_rOptions, arg_piListener);
    }
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return _piFile->StatusGet(); }

private:
    void _Wake()
    {
        AcquireSRWLockExclusive(&_lock);
        ReleaseSRWLockExclusive(&_lock);
        WakeAllConditionVariable(&_given);
    }

    OZAutoInterface<WINAL::IAudioFile> _piFile;
    SRWLOCK _lock = SRWLOCK_INIT;
    CONDITION_VARIABLE _given = CONDITION_VARIABLE_INIT;
    std::atomic<int64_t> _nBudget{0};
    std::atomic<bool> _bOpen{false};
    std::atomic<bool> _bWaiting{false};
    std::atomic<uint64_t> _nRead{0};
};

}   // namespace OZTest
