#pragma once
// The tape deck's play head: its play position, its play range (the loop limits in frames) and the
// length of its material, in atomics of the deck's own, so that the audio thread never asks the file
// while it plays or records.
//
// The UI thread does not write the audio side's head. It posts into a mailbox that holds one whole
// record (a sequence count that is odd while the UI writes it): the four words, beside each the
// number of the post that last set it, and the number of the newest post. The audio thread takes
// the record over at the start of its next block (Apply), all of it or nothing, and from it only the
// words set by posts it has not taken yet: a limit moved while the deck plays or records leaves the
// position and the length the audio side has reached as they are, and a word it took once is never
// taken again. Until then the UI sees what it posted; afterwards what the audio side made of it
// (the position moves while the deck plays).
// Values are kept as a file keeps them: start <= end <= length, start <= position <= end.
//
// Threads: Post* and Get on the UI thread, Apply and the Audio* accessors on the audio thread; Reset
// on the UI thread while the audio layer is locked (a file swap), when both sides take it at once.
#include <atomic>
#include <cstdint>

class OZPlayHead
{
public:
    struct HEAD
    {
        uint64_t nPosition = 0;
        uint64_t nStart = 0;
        uint64_t nEnd = 0;
        uint64_t nLength = 0;
    };

    OZPlayHead() = default;
    OZPlayHead(const OZPlayHead&) = delete;
    OZPlayHead& operator=(const OZPlayHead&) = delete;

    // ---- the UI thread ----
    /** The head as the UI sees it: its last post while the audio side has not taken it, else the
        audio side's. */
    HEAD Get() const;
    /** The position clamped into the range; answers whether the requested frame lies before the
        range end. */
    bool PostPosition(uint64_t arg_nFrame);
    /** The range start, at most the range end; the position follows into the range. */
    void PostStart(uint64_t arg_nFrame);
    /** The range end, at least the range start and at most the length; the position follows. */
    void PostEnd(uint64_t arg_nFrame);
    /** The length of the material (a recording the disk cut short holds less than was recorded);
        the range end and the position follow into it. */
    void PostLength(uint64_t arg_nLength);
    /** 1 while a post waits for the audio side. */
    uint32_t IsPending() const
    {
        return _nGeneration.load(std::memory_order_relaxed) != _nApplied.load(std::memory_order_acquire) ? 1 : 0;
    }
    /** [audio layer locked] Material of that length: range over all of it, position 0, on both sides. */
    void Reset(uint64_t arg_nLength);
    /** [audio layer locked] That head (kept in order) on both sides. */
    void Reset(const HEAD& arg_rsHead);

    // ---- the audio thread ----
    /** Takes the UI's last post over when there is a new one that was not being written; answers 1
        then. Allocates nothing, waits for nothing. */
    uint32_t Apply();
    /** Whether the last post Apply took over set the position (a seek), not only limits or length. */
    bool TookPosition() const { return _bTookPosition; }
    uint64_t AudioPosition() const { return _nPosition.load(std::memory_order_relaxed); }
    uint64_t AudioStart() const { return _nStart.load(std::memory_order_relaxed); }
    uint64_t AudioEnd() const { return _nEnd.load(std::memory_order_relaxed); }
    uint64_t AudioLength() const { return _nLength.load(std::memory_order_relaxed); }
    /** Playback moved the position (within the range). */
    void AudioPositionSet(uint64_t arg_nFrame) { _nPosition.store(arg_nFrame, std::memory_order_release); }
    /** A recording wrote up to the frame: the position goes there, and the length and the range end
        follow it when it passes them (a recording never overwrites one place over and over). */
    void AudioRecordTo(uint64_t arg_nFrame);

private:
    // The words of a post.
    enum : uint32_t
    {
        kMaskPosition = 1,
        kMaskStart = 2,
        kMaskEnd = 4,
        kMaskLength = 8,
        kMaskAll = 15,
        kWords = 4,
    };
    void _Post(const HEAD& arg_rsHead, uint32_t arg_nMask);
    HEAD _Audio() const;

    // The audio side's head.
    std::atomic<uint64_t> _nPosition{0};
    std::atomic<uint64_t> _nStart{0};
    std::atomic<uint64_t> _nEnd{0};
    std::atomic<uint64_t> _nLength{0};
    // The mailbox: the words (position, start, end, length), the post that set each, the newest post.
    std::atomic<uint32_t> _nSequence{0};
    std::atomic<uint64_t> _anMail[kWords] = {};
    std::atomic<uint64_t> _anMailSetBy[kWords] = {};
    std::atomic<uint64_t> _nMailPost{0};
    // The newest post (the UI's count) and the newest the audio side took.
    std::atomic<uint64_t> _nGeneration{0};
    std::atomic<uint64_t> _nApplied{0};
    // The UI's last post.
    HEAD _sPosted;
    // [audio thread] Whether the last take-over set the position.
    bool _bTookPosition = false;
};
