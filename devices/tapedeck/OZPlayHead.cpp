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

void OZPlayHead::_Post(const HEAD& arg_rsHead)
{
    _sPosted = arg_rsHead;
    _nSequence.fetch_add(1, std::memory_order_acq_rel);   // odd: being written
    _anMail[0].store(arg_rsHead.nPosition, std::memory_order_relaxed);
    _anMail[1].store(arg_rsHead.nStart, std::memory_order_relaxed);
    _anMail[2].store(arg_rsHead.nEnd, std::memory_order_relaxed);
    _anMail[3].store(arg_rsHead.nLength, std::memory_order_relaxed);
    _nSequence.fetch_add(1, std::memory_order_acq_rel);
    _nGeneration.fetch_add(1, std::memory_order_acq_rel);
}

bool OZPlayHead::PostPosition(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
    const bool bBeforeEnd = arg_nFrame < sHead.nEnd;
    sHead.nPosition = arg_nFrame < sHead.nStart ? sHead.nStart : (arg_nFrame > sHead.nEnd ? sHead.nEnd : arg_nFrame);
    _Post(sHead);
    return bBeforeEnd;
}

void OZPlayHead::PostStart(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
    sHead.nStart = arg_nFrame < sHead.nEnd ? arg_nFrame : sHead.nEnd;
    if (sHead.nPosition < sHead.nStart)
        sHead.nPosition = sHead.nStart;
    _Post(sHead);
}

void OZPlayHead::PostEnd(uint64_t arg_nFrame)
{
    HEAD sHead = Get();
    sHead.nEnd = arg_nFrame < sHead.nStart ? sHead.nStart : (arg_nFrame < sHead.nLength ? arg_nFrame : sHead.nLength);
    if (sHead.nPosition > sHead.nEnd)
        sHead.nPosition = sHead.nEnd;
    _Post(sHead);
}

void OZPlayHead::Reset(uint64_t arg_nLength)
{
    HEAD sHead;
    sHead.nEnd = arg_nLength;
    sHead.nLength = arg_nLength;
    _Post(sHead);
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
    std::atomic_thread_fence(std::memory_order_acquire);
    if (_nSequence.load(std::memory_order_relaxed) != nBefore)
        return 0;
    _nPosition.store(sHead.nPosition, std::memory_order_release);
    _nStart.store(sHead.nStart, std::memory_order_release);
    _nEnd.store(sHead.nEnd, std::memory_order_release);
    _nLength.store(sHead.nLength, std::memory_order_release);
    // A post made after the words were read carries a newer generation than the one read first.
    _nApplied.store(nGeneration, std::memory_order_release);
    return 1;
}
