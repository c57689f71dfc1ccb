/*
 * Carries seeks, limits and lengths from the UI thread to the audio thread through a
 * sequence-counted mailbox. The Post methods start from Get, clamp a whole head and give it to
 * _Post with a mask of the words that really change. Apply merges those words into the head
 * playback or recording has reached, and clamps again because that head may have moved meanwhile.
 */
#include "devices/tapedeck/OZPlayHead.h"

OZPlayHead::HEAD OZPlayHead::_Audio() const
{
    HEAD sHead;
    // Four separate loads, not one snapshot: a block running in between can leave old and new
    // words mixed.
    sHead.nPosition = _nPosition.load(std::memory_order_acquire);
    sHead.nStart = _nStart.load(std::memory_order_acquire);
    sHead.nEnd = _nEnd.load(std::memory_order_acquire);
    sHead.nLength = _nLength.load(std::memory_order_acquire);
    return sHead;
}

OZPlayHead::HEAD OZPlayHead::Get() const
{
    return IsPending() ? _sPosted : _Audio();
}

void OZPlayHead::_Post(const HEAD& arg_rsHead, uint32_t arg_nMask)
{
    // Kept whole, clamped neighbours outside the mask included, so Get shows the full result
    // before Apply runs.
    _sPosted = arg_rsHead;
    const uint64_t nPost = _nGeneration.load(std::memory_order_relaxed) + 1;
    const uint64_t anWords[kWords] = {arg_rsHead.nPosition, arg_rsHead.nStart, arg_rsHead.nEnd, arg_rsHead.nLength};
    // The words this post does not set keep their values and their posts: one the audio side has
    // not taken yet still goes over, one it took stays taken.
    _nSequence.fetch_add(1, std::memory_order_acq_rel);   // odd: being written
    // Keeps the word stores behind the odd count: a reader that meets a new word also finds the
    // count changed.
    std::atomic_thread_fence(std::memory_order_release);
    for (uint32_t i = 0; i < kWords; ++i)
    {
        if (arg_nMask & (1u << i))
        {
            _anMail[i].store(anWords[i], std::memory_order_relaxed);
            _anMailSetBy[i].store(nPost, std::memory_order_relaxed);
        }
    }
    _nMailPost.store(nPost, std::memory_order_relaxed);
    _nSequence.fetch_add(1, std::memory_order_release);
    _nGeneration.store(nPost, std::memory_order_release);
}

bool OZPlayHead::PostPosition(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
    // Taken before clamping: in a range of 100 to 500, frame 50 lands on 100 and answers true,
    // frame 500 answers false.
    const bool bBeforeEnd = arg_nFrame < sHead.nEnd;
    sHead.nPosition = arg_nFrame < sHead.nStart ? sHead.nStart : (arg_nFrame > sHead.nEnd ? sHead.nEnd : arg_nFrame);
    _Post(sHead, kMaskPosition);
    return bBeforeEnd;
}

void OZPlayHead::PostStart(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
    sHead.nStart = arg_nFrame < sHead.nEnd ? arg_nFrame : sHead.nEnd;
    if (sHead.nPosition < sHead.nStart)
        sHead.nPosition = sHead.nStart;
    _Post(sHead, kMaskStart);
}

void OZPlayHead::PostEnd(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
    sHead.nEnd = arg_nFrame < sHead.nStart ? sHead.nStart : (arg_nFrame < sHead.nLength ? arg_nFrame : sHead.nLength);
    if (sHead.nPosition > sHead.nEnd)
        sHead.nPosition = sHead.nEnd;
    _Post(sHead, kMaskEnd);
}

void OZPlayHead::PostLength(uint64_t arg_nLength)
{
    HEAD sHead = Get();
    sHead.nLength = arg_nLength;
    // The audio side keeps the order itself when it takes the length over.
    sHead.nEnd = sHead.nEnd < arg_nLength ? sHead.nEnd : arg_nLength;
    sHead.nStart = sHead.nStart < sHead.nEnd ? sHead.nStart : sHead.nEnd;
    sHead.nPosition =
        sHead.nPosition < sHead.nStart ? sHead.nStart : (sHead.nPosition > sHead.nEnd ? sHead.nEnd : sHead.nPosition);
    _Post(sHead, kMaskLength);
}

void OZPlayHead::Reset(uint64_t arg_nLength)
{
    HEAD sHead;
    sHead.nEnd = arg_nLength;
    sHead.nLength = arg_nLength;
    _Post(sHead, kMaskAll);
    // Runs the audio side's step on this thread, which only the locked audio layer permits.
    Apply();
}

void OZPlayHead::Reset(const HEAD& arg_rsHead)
{
    _Post(arg_rsHead, kMaskAll);
    Apply();
}

uint32_t OZPlayHead::Apply()
{
    const uint64_t nApplied = _nApplied.load(std::memory_order_relaxed);
    const uint32_t nBefore = _nSequence.load(std::memory_order_acquire);
    if (nBefore & 1)
        return 0;   // being written: the next block takes it
    uint64_t anWords[kWords], anSetBy[kWords];
    for (uint32_t i = 0; i < kWords; ++i)
    {
        anWords[i] = _anMail[i].load(std::memory_order_relaxed);
        anSetBy[i] = _anMailSetBy[i].load(std::memory_order_relaxed);
    }
    const uint64_t nPost = _nMailPost.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // A changed count means the copy may mix two posts. _nApplied stays put, so the next call
    // tries again.
    if (_nSequence.load(std::memory_order_relaxed) != nBefore || nPost == nApplied)
        return 0;
    // The words the UI did not set since the last take-over stay as the audio side has them; the
    // order is kept after.
    uint64_t anNew[kWords] = {_nPosition.load(std::memory_order_relaxed), _nStart.load(std::memory_order_relaxed),
                              _nEnd.load(std::memory_order_relaxed), _nLength.load(std::memory_order_relaxed)};
    for (uint32_t i = 0; i < kWords; ++i)
    {
        // With 5 applied, a start set by post 6 and a position set by post 7 are both taken; a
        // length from post 3 is not.
        if (anSetBy[i] > nApplied)
            anNew[i] = anWords[i];
    }
    _bTookPosition = anSetBy[0] > nApplied;
    HEAD sNew;
    sNew.nPosition = anNew[0];
    sNew.nStart = anNew[1];
    sNew.nEnd = anNew[2];
    sNew.nLength = anNew[3];
    // End, start, position, in this order, as each bound rests on the one before: length 600 pulls
    // end 1000 and start 700 to 600.
    sNew.nEnd = sNew.nEnd < sNew.nLength ? sNew.nEnd : sNew.nLength;
    sNew.nStart = sNew.nStart < sNew.nEnd ? sNew.nStart : sNew.nEnd;
    sNew.nPosition =
        sNew.nPosition < sNew.nStart ? sNew.nStart : (sNew.nPosition > sNew.nEnd ? sNew.nEnd : sNew.nPosition);
    _nPosition.store(sNew.nPosition, std::memory_order_release);
    _nStart.store(sNew.nStart, std::memory_order_release);
    _nEnd.store(sNew.nEnd, std::memory_order_release);
    _nLength.store(sNew.nLength, std::memory_order_release);
    // Stored last: once IsPending sees this post as taken, Get also reads the head words stored
    // above.
    _nApplied.store(nPost, std::memory_order_release);
    return 1;
}

void OZPlayHead::AudioRecordTo(uint64_t arg_nFrame)
{
    _nPosition.store(arg_nFrame, std::memory_order_release);
    // Length grows before the end, so the end never passes it: with end 800 and length 1000, frame
    // 900 moves only the end.
    if (arg_nFrame > _nLength.load(std::memory_order_relaxed))
        _nLength.store(arg_nFrame, std::memory_order_release);
    if (arg_nFrame > _nEnd.load(std::memory_order_relaxed))
        _nEnd.store(arg_nFrame, std::memory_order_release);
}
