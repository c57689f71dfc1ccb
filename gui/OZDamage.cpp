#include "gui/OZDamage.h"

#include "gui/OZPlaceCache.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {

// The places kept in a part: a direct-mapped table whose entries of earlier parts count as empty.
struct PLACE
{
    const void* pControl;
    uint32_t nPart;
    OZRect rcPlace;
};
const size_t kPlaces = 2048;
const uint32_t kDepths = 16;

// What the frame under way on a thread has in force (each UI thread paints its own window): its
// limit, the part (0: none) and the places kept in it.
struct PAINTSTATE
{
    const OZRect* pLimit = nullptr;
    uint32_t nPart = 0;
    uint32_t nLastPart = 0;
    uint32_t nDepth = 0;
    uint32_t anOuterParts[kDepths] = {};
    PLACE aPlaces[kPlaces] = {};
    bool (*pfnStop)() = nullptr;   // the question of a frame that may be given up
    bool bStopped = false;
};

// Frames that may be given up, on any thread: none (nearly always) spares every form the look.
std::atomic<int32_t> s_nStops{0};

// Every control of a frame asks for this state several times. The compiler's thread-local storage
// costs a locked library call per access here, so the state is reached through a system slot; the
// thread-local object only owns it and ends with its thread.
class OZPaintSlot
{
public:
    OZPaintSlot() : _nSlot(TlsAlloc()) {}
    ~OZPaintSlot()
    {
        if (_nSlot != TLS_OUT_OF_INDEXES)
            TlsFree(_nSlot);
    }
    PAINTSTATE& State()
    {
        if (_nSlot != TLS_OUT_OF_INDEXES)
        {
            if (void* pState = TlsGetValue(_nSlot))
                return *static_cast<PAINTSTATE*>(pState);
        }
        thread_local PAINTSTATE t_state;
        if (_nSlot != TLS_OUT_OF_INDEXES)
            TlsSetValue(_nSlot, &t_state);
        return t_state;
    }

private:
    const DWORD _nSlot;
};

PAINTSTATE& State()
{
    static OZPaintSlot s_slot;
    return s_slot.State();
}

size_t SlotOf(const void* arg_pControl)
{
    const uint64_t n = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(arg_pControl)) >> 4;
    return static_cast<size_t>((n * 0x9E3779B97F4A7C15ull) >> 53) & (kPlaces - 1);
}

// Controls may draw a little beyond their bounds (rounded quads, stripes): they draw when the
// limit comes this close.
const int32_t kReachMargin = 16;

int64_t AreaOf(const OZRect& arg_rRect)
{
    return static_cast<int64_t>(std::max(arg_rRect.width, 0)) * std::max(arg_rRect.height, 0);
}

bool Touch(const OZRect& arg_rA, const OZRect& arg_rB)
{
    return arg_rA.left <= arg_rB.right + 1 && arg_rB.left <= arg_rA.right + 1 && arg_rA.top <= arg_rB.bottom + 1 &&
           arg_rB.top <= arg_rA.bottom + 1;
}

}   // namespace

OZRect OZDamage::Intersect(const OZRect& arg_rA, const OZRect& arg_rB)
{
    const int32_t nLeft = std::max(arg_rA.left, arg_rB.left);
    const int32_t nTop = std::max(arg_rA.top, arg_rB.top);
    const int32_t nRight = std::min(arg_rA.right, arg_rB.right);
    const int32_t nBottom = std::min(arg_rA.bottom, arg_rB.bottom);
    if (nRight < nLeft || nBottom < nTop)
        return OZRect(nLeft, nTop, 0, 0);
    return OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}

OZRect OZDamage::Union(const OZRect& arg_rA, const OZRect& arg_rB)
{
    const int32_t nLeft = std::min(arg_rA.left, arg_rB.left);
    const int32_t nTop = std::min(arg_rA.top, arg_rB.top);
    const int32_t nRight = std::max(arg_rA.right, arg_rB.right);
    const int32_t nBottom = std::max(arg_rA.bottom, arg_rB.bottom);
    return OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}

namespace {

// Parts this close are drawn as one: each part costs a pass over the tree, which costs more than
// drawing this many pixels more (the meters of a pair lie a few pixels apart).
const int64_t kNearGrowth = 4096;

// Pixels that one part holding both covers beyond the two (overlaps counted twice).
int64_t Growth(const OZRect& arg_rA, const OZRect& arg_rB)
{
    return AreaOf(OZDamage::Union(arg_rA, arg_rB)) - AreaOf(arg_rA) - AreaOf(arg_rB);
}

}   // namespace

void OZDamage::Add(const OZRect& arg_rRect)
{
    if (_bAll || arg_rRect.width <= 0 || arg_rRect.height <= 0)
        return;
    OZRect rcNew = arg_rRect;
    // A merged part may now touch others: merge until nothing touches it.
    for (bool bMerged = true; bMerged;)
    {
        bMerged = false;
        for (size_t i = 0; i < _nCount; ++i)
        {
            if (Touch(_arcParts[i], rcNew) || Growth(_arcParts[i], rcNew) <= kNearGrowth)
            {
                rcNew = Union(_arcParts[i], rcNew);
                _arcParts[i] = _arcParts[--_nCount];
                bMerged = true;
                break;
            }
        }
    }
    if (_nCount < kMaxParts)
    {
        _arcParts[_nCount++] = rcNew;
        return;
    }
    size_t nBest = 0;
    int64_t nBestGrowth = 0;
    for (size_t i = 0; i < _nCount; ++i)
    {
        const int64_t nGrowth = Growth(_arcParts[i], rcNew);
        if (i == 0 || nGrowth < nBestGrowth)
        {
            nBest = i;
            nBestGrowth = nGrowth;
        }
    }
    const OZRect rcMerged = Union(_arcParts[nBest], rcNew);
    _arcParts[nBest] = _arcParts[--_nCount];
    Add(rcMerged);
}

void OZDamage::ClipTo(int32_t arg_nWidth, int32_t arg_nHeight)
{
    const OZRect rcWhole(0, 0, arg_nWidth, arg_nHeight);
    size_t nKept = 0;
    for (size_t i = 0; i < _nCount; ++i)
    {
        const OZRect rc = Intersect(_arcParts[i], rcWhole);
        if (rc.width > 0 && rc.height > 0)
            _arcParts[nKept++] = rc;
    }
    _nCount = nKept;
}

int64_t OZDamage::GetArea() const
{
    int64_t nArea = 0;
    for (size_t i = 0; i < _nCount; ++i)
        nArea += AreaOf(_arcParts[i]);
    return nArea;
}

// ------------------------------------------------------------------ limit

OZPaintLimit::OZPaintLimit(WINGL::IWinGL* arg_piWinGL, const OZRect* arg_pRect)
    : _piWinGL(arg_piWinGL), _pPrevious(State().pLimit)
{
    PAINTSTATE& rState = State();
    // Limits nest (a form's own surface inside a part of the window): the outer part comes back.
    if (rState.nDepth < kDepths)
        rState.anOuterParts[rState.nDepth] = rState.nPart;
    ++rState.nDepth;
    if (!arg_pRect)
    {
        rState.pLimit = nullptr;
        rState.nPart = 0;
        return;
    }
    // A new part: places kept in earlier ones may have changed since.
    if (++rState.nLastPart == 0)
        rState.nLastPart = 1;
    rState.nPart = rState.nLastPart;
    _rcLimit = *arg_pRect;
    rState.pLimit = &_rcLimit;
    if (_piWinGL)
    {
        _piWinGL->SetClip2(_rcLimit, 1);
        _bPushed = 1;
    }
}

OZPaintLimit::~OZPaintLimit()
{
    if (_bPushed)
        _piWinGL->PopClip();
    PAINTSTATE& rState = State();
    rState.pLimit = _pPrevious;
    --rState.nDepth;
    rState.nPart = rState.nDepth < kDepths ? rState.anOuterParts[rState.nDepth] : 0;
}

namespace {

std::atomic<uint32_t> s_nMoves{1};

}   // namespace

void OZPlaceCache::Moved()
{
    if (s_nMoves.fetch_add(1, std::memory_order_relaxed) == ~uint32_t(0))
        s_nMoves.store(1, std::memory_order_relaxed);
}

uint32_t OZPlaceCache::Count()
{
    return s_nMoves.load(std::memory_order_relaxed);
}

bool OZPlaceCache::Find(const void* arg_pControl, OZRect& arg_rPlace)
{
    const PAINTSTATE& rState = State();
    if (rState.nPart == 0)
        return false;
    const PLACE& rPlace = rState.aPlaces[SlotOf(arg_pControl)];
    if (rPlace.nPart != rState.nPart || rPlace.pControl != arg_pControl)
        return false;
    arg_rPlace = rPlace.rcPlace;
    return true;
}

void OZPlaceCache::Keep(const void* arg_pControl, const OZRect& arg_rPlace)
{
    PAINTSTATE& rState = State();
    if (rState.nPart == 0)
        return;
    PLACE& rPlace = rState.aPlaces[SlotOf(arg_pControl)];
    rPlace.pControl = arg_pControl;
    rPlace.nPart = rState.nPart;
    rPlace.rcPlace = arg_rPlace;
}

bool OZPaintLimit::IsActive()
{
    return State().pLimit != nullptr;
}

OZRect OZPaintLimit::Cut(const OZRect& arg_rClip)
{
    const OZRect* pLimit = State().pLimit;
    return pLimit ? OZDamage::Intersect(arg_rClip, *pLimit) : arg_rClip;
}

bool OZPaintLimit::Reaches(const OZRect& arg_rRect)
{
    const OZRect* pLimit = State().pLimit;
    if (!pLimit)
        return true;
    const OZRect rcGrown(arg_rRect.left - kReachMargin, arg_rRect.top - kReachMargin,
                         arg_rRect.width + 2 * kReachMargin, arg_rRect.height + 2 * kReachMargin);
    return OZDamage::Intersect(rcGrown, *pLimit).width > 0;
}

// ------------------------------------------------------------------ stop

OZPaintStop::OZPaintStop(bool (*arg_pfnAsked)())
{
    if (!arg_pfnAsked)
        return;
    PAINTSTATE& rState = State();
    _pfnOuter = rState.pfnStop;
    _bOuterStopped = rState.bStopped;
    rState.pfnStop = arg_pfnAsked;
    rState.bStopped = false;
    _bActive = true;
    s_nStops.fetch_add(1, std::memory_order_relaxed);
}

OZPaintStop::~OZPaintStop()
{
    if (!_bActive)
        return;
    PAINTSTATE& rState = State();
    rState.pfnStop = _pfnOuter;
    rState.bStopped = _bOuterStopped;
    s_nStops.fetch_sub(1, std::memory_order_relaxed);
}

bool OZPaintStop::Now()
{
    if (s_nStops.load(std::memory_order_relaxed) == 0)
        return false;
    PAINTSTATE& rState = State();
    if (!rState.pfnStop)
        return false;
    if (!rState.bStopped)
        rState.bStopped = rState.pfnStop();
    return rState.bStopped;
}

bool OZPaintStop::Stopped() const
{
    return _bActive && State().bStopped;
}
