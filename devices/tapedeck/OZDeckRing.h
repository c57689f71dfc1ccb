#pragma once
// A lock-free ring for one producer thread and one consumer thread: stereo float frames, and beside
// them a queue of small records that say what the frames are (where in the file they belong).
// The producer writes frames, then publishes the record that covers them; the consumer reads the
// record, then its frames, and frees both. Indices only grow; capacities are powers of two.
//
// Sized (Resize, Swap, Clear) only while neither side runs. A ring without storage takes nothing and
// holds nothing.
#include <atomic>
#include <cstdint>
#include <vector>

template <class Record> class OZDeckRing
{
public:
    struct FRAME
    {
        float fLeft;
        float fRight;
    };

    // A ring's memory, made and freed away from the two sides.
    struct STORAGE
    {
        std::vector<FRAME> vFrames;
        std::vector<Record> vRecords;
    };

    OZDeckRing() = default;
    OZDeckRing(const OZDeckRing&) = delete;
    OZDeckRing& operator=(const OZDeckRing&) = delete;

    /** At least that many frames and records (rounded up to powers of two); empties the ring. */
    void Resize(uint32_t arg_nFrames, uint32_t arg_nRecords)
    {
        _vFrames.assign(_Pow2(arg_nFrames), FRAME{0.0f, 0.0f});
        _vRecords.assign(_Pow2(arg_nRecords), Record());
        Clear();
    }
    /** Storage for at least that many frames and records (rounded up to powers of two). */
    static STORAGE Make(uint32_t arg_nFrames, uint32_t arg_nRecords)
    {
        STORAGE s;
        s.vFrames.assign(_Pow2(arg_nFrames), FRAME{0.0f, 0.0f});
        s.vRecords.assign(_Pow2(arg_nRecords), Record());
        return s;
    }
    /** Exchanges the ring's storage with that one (empty: none); empties the ring. */
    void Swap(STORAGE& arg_rsStorage)
    {
        _vFrames.swap(arg_rsStorage.vFrames);
        _vRecords.swap(arg_rsStorage.vRecords);
        Clear();
    }
    void Clear()
    {
        _nFrameWrite.store(0, std::memory_order_relaxed);
        _nFrameRead.store(0, std::memory_order_relaxed);
        _nRecordWrite.store(0, std::memory_order_relaxed);
        _nRecordRead.store(0, std::memory_order_relaxed);
    }
    uint32_t FrameCapacity() const { return static_cast<uint32_t>(_vFrames.size()); }
    uint32_t RecordCapacity() const { return static_cast<uint32_t>(_vRecords.size()); }
    /** The bytes of its storage. */
    size_t Bytes() const { return _vFrames.capacity() * sizeof(FRAME) + _vRecords.capacity() * sizeof(Record); }

    // ---- the producer ----
    /** Frames that can be written now (0 while the record queue is full). */
    uint32_t FreeFrames() const
    {
        if (_nRecordWrite.load(std::memory_order_relaxed) - _nRecordRead.load(std::memory_order_acquire) >=
            _vRecords.size())
            return 0;
        return FrameCapacity() - static_cast<uint32_t>(_nFrameWrite.load(std::memory_order_relaxed) -
                                                       _nFrameRead.load(std::memory_order_acquire));
    }
    bool RecordFree() const
    {
        return _nRecordWrite.load(std::memory_order_relaxed) - _nRecordRead.load(std::memory_order_acquire) <
               _vRecords.size();
    }
    /** Copies frames in (a null channel writes silence); the caller checked FreeFrames. */
    void WriteFrames(const float* arg_pfLeft, const float* arg_pfRight, uint32_t arg_nFrames)
    {
        const uint64_t nAt = _nFrameWrite.load(std::memory_order_relaxed);
        const uint64_t nMask = _vFrames.size() - 1;
        for (uint32_t i = 0; i < arg_nFrames; ++i)
        {
            FRAME& rFrame = _vFrames[(nAt + i) & nMask];
            rFrame.fLeft = arg_pfLeft ? arg_pfLeft[i] : 0.0f;
            rFrame.fRight = arg_pfRight ? arg_pfRight[i] : 0.0f;
        }
        _nFrameWrite.store(nAt + arg_nFrames, std::memory_order_relaxed);
    }
    /** Publishes the record of the frames written since the last one; the caller checked RecordFree. */
    void Publish(const Record& arg_rRecord)
    {
        const uint64_t nAt = _nRecordWrite.load(std::memory_order_relaxed);
        _vRecords[nAt & (_vRecords.size() - 1)] = arg_rRecord;
        _nRecordWrite.store(nAt + 1, std::memory_order_release);
    }

    /** The record published that many records before the last one (0: the last), freed or not;
        null once its slot was used again or the ring was emptied since. */
    const Record* Published(uint64_t arg_nBack) const
    {
        const uint64_t nWrite = _nRecordWrite.load(std::memory_order_relaxed);
        if (arg_nBack >= nWrite || arg_nBack >= _vRecords.size())
            return nullptr;
        return &_vRecords[(nWrite - 1 - arg_nBack) & (_vRecords.size() - 1)];
    }
    /** Whether a record published and not yet freed answers the test, oldest first (a record the
        consumer frees meanwhile may be looked at too). */
    template <class TEST> bool AnyUnfreed(TEST arg_fnTest) const
    {
        const uint64_t nWrite = _nRecordWrite.load(std::memory_order_relaxed);
        for (uint64_t n = _nRecordRead.load(std::memory_order_acquire); n != nWrite; ++n)
        {
            if (arg_fnTest(_vRecords[n & (_vRecords.size() - 1)]))
                return true;
        }
        return false;
    }

    // ---- the consumer ----
    /** The oldest record not yet freed, or null. */
    Record* Front()
    {
        const uint64_t nAt = _nRecordRead.load(std::memory_order_relaxed);
        if (nAt == _nRecordWrite.load(std::memory_order_acquire))
            return nullptr;
        return &_vRecords[nAt & (_vRecords.size() - 1)];
    }
    /** Records not yet freed (approximate off the consumer's thread). */
    uint32_t RecordCount() const
    {
        return static_cast<uint32_t>(_nRecordWrite.load(std::memory_order_acquire) -
                                     _nRecordRead.load(std::memory_order_relaxed));
    }
    /** The record that many after the front; the caller checked RecordCount. */
    Record* At(uint32_t arg_nIndex)
    {
        return &_vRecords[(_nRecordRead.load(std::memory_order_relaxed) + arg_nIndex) & (_vRecords.size() - 1)];
    }
    const Record* At(uint32_t arg_nIndex) const
    {
        return &_vRecords[(_nRecordRead.load(std::memory_order_relaxed) + arg_nIndex) & (_vRecords.size() - 1)];
    }
    /** Copies frames out from the read index on, arg_nSkip frames further (nothing moves). */
    void Peek(uint32_t arg_nSkip, float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames) const
    {
        const uint64_t nAt = _nFrameRead.load(std::memory_order_relaxed) + arg_nSkip;
        const uint64_t nMask = _vFrames.size() - 1;
        for (uint32_t i = 0; i < arg_nFrames; ++i)
        {
            const FRAME& rFrame = _vFrames[(nAt + i) & nMask];
            if (arg_pfLeft)
                arg_pfLeft[i] = rFrame.fLeft;
            if (arg_pfRight)
                arg_pfRight[i] = rFrame.fRight;
        }
    }
    /** Frees the front record and that many frames (the frames it covered). */
    void PopFront(uint32_t arg_nFrames)
    {
        _nFrameRead.store(_nFrameRead.load(std::memory_order_relaxed) + arg_nFrames, std::memory_order_release);
        _nRecordRead.store(_nRecordRead.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    /** Frees that many frames without a record. */
    void SkipFrames(uint32_t arg_nFrames)
    {
        _nFrameRead.store(_nFrameRead.load(std::memory_order_relaxed) + arg_nFrames, std::memory_order_release);
    }

    // ---- either side ----
    bool IsEmpty() const
    {
        return _nRecordRead.load(std::memory_order_acquire) == _nRecordWrite.load(std::memory_order_acquire);
    }

private:
    static uint32_t _Pow2(uint32_t arg_n)
    {
        uint32_t n = 1;
        while (n < arg_n)
            n <<= 1;
        return n;
    }

    std::vector<FRAME> _vFrames;
    std::vector<Record> _vRecords;
    std::atomic<uint64_t> _nFrameWrite{0};
    std::atomic<uint64_t> _nFrameRead{0};
    std::atomic<uint64_t> _nRecordWrite{0};
    std::atomic<uint64_t> _nRecordRead{0};
};
