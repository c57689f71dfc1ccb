#include "devices/tapedeck/OZPlayHead.h"

OZPlayHead::HEAD OZPlayHead::_Audio() const
{
    HEAD sHead;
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
    // Posts the audio side has not taken yet add up: their words all go over together.
    _nPostedMask = IsPending() ? (_nPostedMask | arg_nMask) : arg_nMask;
    _sPosted = arg_rsHead;
    _nSequence.fetch_add(1, std::memory_order_acq_rel);   // odd: being written
    _anMail[0].store(arg_rsHead.nPosition, std::memory_order_relaxed);
    _anMail[1].store(arg_rsHead.nStart, std::memory_order_relaxed);
    _anMail[2].store(arg_rsHead.nEnd, std::memory_order_relaxed);
    _anMail[3].store(arg_rsHead.nLength, std::memory_order_relaxed);
    _anMail[4].store(_nPostedMask, std::memory_order_relaxed);
    _nSequence.fetch_add(1, std::memory_order_acq_rel);
    _nGeneration.fetch_add(1, std::memory_order_acq_rel);
}

bool OZPlayHead::PostPosition(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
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

void OZPlayHead::Reset(uint64_t arg_nLength)
{
    HEAD sHead;
    sHead.nEnd = arg_nLength;
    sHead.nLength = arg_nLength;
    _Post(sHead, kMaskAll);
    Apply();
}

uint32_t OZPlayHead::Apply()
{
    const uint32_t nGeneration = _nGeneration.load(std::memory_order_acquire);
    if (nGeneration == _nApplied.load(std::memory_order_relaxed))
        return 0;
    const uint32_t nBefore = _nSequence.load(std::memory_order_acquire);
    if (nBefore & 1)
        return 0;   // being written: the next block takes it
    HEAD sHead;
    sHead.nPosition = _anMail[0].load(std::memory_order_relaxed);
    sHead.nStart = _anMail[1].load(std::memory_order_relaxed);
    sHead.nEnd = _anMail[2].load(std::memory_order_relaxed);
    sHead.nLength = _anMail[3].load(std::memory_order_relaxed);
    const uint64_t nMask = _anMail[4].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (_nSequence.load(std::memory_order_relaxed) != nBefore)
        return 0;
    // The words the UI did not set stay as the audio side has them; the order is kept after.
    HEAD sNew = _Audio();
    if (nMask & kMaskLength)
        sNew.nLength = sHead.nLength;
    if (nMask & kMaskStart)
        sNew.nStart = sHead.nStart;
    if (nMask & kMaskEnd)
        sNew.nEnd = sHead.nEnd;
    if (nMask & kMaskPosition)
        sNew.nPosition = sHead.nPosition;
    sNew.nEnd = sNew.nEnd < sNew.nLength ? sNew.nEnd : sNew.nLength;
    sNew.nStart = sNew.nStart < sNew.nEnd ? sNew.nStart : sNew.nEnd;
    sNew.nPosition =
        sNew.nPosition < sNew.nStart ? sNew.nStart : (sNew.nPosition > sNew.nEnd ? sNew.nEnd : sNew.nPosition);
    _nPosition.store(sNew.nPosition, std::memory_order_release);
    _nStart.store(sNew.nStart, std::memory_order_release);
    _nEnd.store(sNew.nEnd, std::memory_order_release);
    _nLength.store(sNew.nLength, std::memory_order_release);
    // A post made after the words were read carries a newer generation than the one read first.
    _nApplied.store(nGeneration, std::memory_order_release);
    return 1;
}

void OZPlayHead::AudioRecordTo(uint64_t arg_nFrame)
{
    _nPosition.store(arg_nFrame, std::memory_order_release);
    if (arg_nFrame > _nLength.load(std::memory_order_relaxed))
        _nLength.store(arg_nFrame, std::memory_order_release);
    if (arg_nFrame > _nEnd.load(std::memory_order_relaxed))
        _nEnd.store(arg_nFrame, std::memory_order_release);
}
