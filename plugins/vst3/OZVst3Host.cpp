/*
 * Answers a plug-in's requests to its host application and carries parameter values and MIDI
 * events into and out of process calls. A value sent to the plug-in is stored in its queue and
 * marked twice, on the queue and on the list. For each block the marked values are collected, MIDI
 * controller points are added and sorted, and the list going in shows only the queues touched.
 * What the plug-in writes back comes through addParameterData and addPoint, which set the same two
 * marks. Prepare must size the tables before a block uses them.
 */
#include "plugins/vst3/OZVst3Host.h"

#include "plugins/vst3/OZAttributeList.h"
#include "plugins/vst3/OZMessage.h"

#include <new>

using namespace Steinberg;

namespace {
// Every host application of the process shares one count: plug-ins may count the object they were
// initialised with, but it lives as long as its plug-in host.
std::atomic<uint32> s_nHostRefCount{0};
}   // namespace

tresult OZVst3Host::queryInterface(const TUID arg_iid, void** arg_ppObject)
{
    if (!arg_ppObject)
        return kInvalidArgument;
    if (IidEqual(arg_iid, FUnknown::iid) || IidEqual(arg_iid, Vst::IHostApplication::iid))
    {
        addRef();
        *arg_ppObject = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    *arg_ppObject = nullptr;
    return kResultFalse;
}

uint32 OZVst3Host::addRef()
{
    // Relaxed order is enough, because no memory is freed or handed over on the strength of this
    // count.
    return s_nHostRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 OZVst3Host::release()
{
    return s_nHostRefCount.fetch_sub(1, std::memory_order_relaxed) - 1;
}

uint32 OZVst3Host::RefCountGet()
{
    return s_nHostRefCount.load(std::memory_order_relaxed);
}

tresult OZVst3Host::getName(Vst::String128 arg_szName)
{
    static const wchar_t s_szName[] = L"Norvane";
    // The array's length includes the terminating zero, so 8 elements are copied for the 7
    // letters.
    if (arg_szName)
        for (size_t i = 0; i < sizeof(s_szName) / sizeof(s_szName[0]); ++i)
            arg_szName[i] = s_szName[i];
    return kResultOk;
}

tresult OZVst3Host::createInstance(TUID arg_cid, TUID arg_iid, void** arg_ppObject)
{
    if (!arg_ppObject)
        return kInvalidArgument;
    *arg_ppObject = nullptr;
    // A new object already holds one reference, which passes to the caller, so no addRef follows.
    // A failed allocation leaves null and gives kResultFalse, just like an unknown pair of ids.
    if (IidEqual(arg_cid, Vst::IMessage::iid) && IidEqual(arg_iid, Vst::IMessage::iid))
        *arg_ppObject = static_cast<Vst::IMessage*>(new (std::nothrow) OZMessage());
    else if (IidEqual(arg_cid, Vst::IAttributeList::iid) && IidEqual(arg_iid, Vst::IAttributeList::iid))
        *arg_ppObject = static_cast<Vst::IAttributeList*>(new (std::nothrow) OZAttributeList());
    return *arg_ppObject ? kResultOk : kResultFalse;
}

// ------------------------------------------------------------------ event list
OZVst3Host::EVENTLIST::EVENTLIST() : _vsSlots(kSlots, Vst::Event{})
{
}

tresult OZVst3Host::EVENTLIST::queryInterface(const TUID, void** arg_ppObject)
{
    if (arg_ppObject)
        *arg_ppObject = nullptr;
    return kNotImplemented;
}

tresult OZVst3Host::EVENTLIST::getEvent(int32 arg_nIndex, Vst::Event& arg_rsEvent)
{
    // Unsigned: a negative index from the plug-in is outside the slots too.
    if (static_cast<uint32>(arg_nIndex) >= static_cast<uint32>(kSlots))
        return kInvalidArgument;
    arg_rsEvent = _vsSlots[static_cast<size_t>(arg_nIndex)];
    return kResultOk;
}

Vst::Event* OZVst3Host::EVENTLIST::Add()
{
    if (_nCount >= kSlots)
        return nullptr;
    // The slot is blanked before it is handed out, so fields the caller does not set keep nothing
    // from an earlier block. The slots are never resized, so the pointer stays valid.
    Vst::Event* psEvent = &_vsSlots[static_cast<size_t>(_nCount++)];
    *psEvent = Vst::Event{};
    return psEvent;
}

// ------------------------------------------------------------------ parameter queues
OZVst3Host::OZParam::OZParam(const Vst::ParameterInfo& arg_rsInfo, double arg_fValue)
    : _nId(arg_rsInfo.id), _nFlags(arg_rsInfo.flags), _fValue(arg_fValue)
{
}

// Atomics cannot be copied, yet the vector of queues needs a copy when it grows, so their values
// are read and stored anew. The block fields keep their defaults, which makes the copy a queue
// outside any block.
OZVst3Host::OZParam::OZParam(const OZParam& arg_rOther)
    : Vst::IParamValueQueue(),
      _nId(arg_rOther._nId),
      _nFlags(arg_rOther._nFlags),
      _fValue(arg_rOther.ValueGet()),
      _bChanged(arg_rOther._bChanged.load()),
      _bEcho(arg_rOther._bEcho.load()),
      _nOffered(arg_rOther._nOffered)
{
}

tresult OZVst3Host::OZParam::queryInterface(const TUID, void** arg_ppObject)
{
    if (arg_ppObject)
        *arg_ppObject = nullptr;
    return kNotImplemented;
}

tresult OZVst3Host::OZParam::getPoint(int32 arg_nIndex, int32& arg_rnSampleOffset, Vst::ParamValue& arg_rfValue)
{
    if (_nBlockPoints < 0)
    {
        arg_rnSampleOffset = 0;
        arg_rfValue = ValueGet();
        return kResultOk;
    }
    // Unsigned: a negative index from the plug-in is outside the points too.
    if (static_cast<uint32>(arg_nIndex) >= static_cast<uint32>(_nBlockPoints))
        return kInvalidArgument;
    if (_bBlockValue)
    {
        if (arg_nIndex == 0)
        {
            arg_rnSampleOffset = 0;
            arg_rfValue = _fBlockValue;
            return kResultOk;
        }
        // Point 0 was the UI thread's value, so the MIDI points start at index 1. With one such
        // value and two MIDI points, indexes 1 and 2 read _psFirst[0] and _psFirst[1].
        --arg_nIndex;
    }
    const POINT& rsPoint = _psFirst[arg_nIndex];
    arg_rnSampleOffset = rsPoint.nOffset;
    arg_rfValue = rsPoint.fValue;
    return kResultOk;
}

tresult OZVst3Host::OZParam::addPoint(int32, Vst::ParamValue arg_fValue, int32& arg_rnIndex)
{
    // The offset is ignored and one value is kept, so the last of several points wins. It is
    // stored before the mark, so whoever takes the mark finds it.
    ValueSet(arg_fValue);
    _bChanged.store(1, std::memory_order_release);
    arg_rnIndex = 0;
    return kResultOk;
}

tresult OZVst3Host::OZParamChanges::queryInterface(const TUID, void** arg_ppObject)
{
    if (arg_ppObject)
        *arg_ppObject = nullptr;
    return kNotImplemented;
}

int32 OZVst3Host::OZParamChanges::getParameterCount()
{
    return _bChangedOnly ? _nActive : static_cast<int32>(_vQueues.size());
}

Vst::IParamValueQueue* OZVst3Host::OZParamChanges::getParameterData(int32 arg_nIndex)
{
    if (_bChangedOnly)
    {
        if (static_cast<uint32>(arg_nIndex) >= static_cast<uint32>(_nActive))
            return nullptr;
        // The index counts active queues, not parameters: when _vnActive starts with 7 and 2,
        // index 1 gives queue 2.
        return &_vQueues[static_cast<size_t>(_vnActive[static_cast<size_t>(arg_nIndex)])];
    }
    if (static_cast<uint32>(arg_nIndex) >= _vQueues.size())
        return nullptr;
    return &_vQueues[static_cast<size_t>(arg_nIndex)];
}

Vst::IParamValueQueue* OZVst3Host::OZParamChanges::addParameterData(const Vst::ParamID& arg_rnId, int32& arg_rnIndex)
{
    arg_rnIndex = -1;
    if (_bChangedOnly)
        return nullptr;
    // Set before the id is looked up, so an unknown id marks the list too, though no queue.
    _bChanged.store(1, std::memory_order_release);
    arg_rnIndex = Find(arg_rnId);
    return arg_rnIndex < 0 ? nullptr : &_vQueues[static_cast<size_t>(arg_rnIndex)];
}

void OZVst3Host::OZParamChanges::Add(const Vst::ParameterInfo& arg_rsInfo, double arg_fValue)
{
    _vQueues.emplace_back(arg_rsInfo, arg_fValue);
}

void OZVst3Host::OZParamChanges::Prepare()
{
    // One entry per queue is enough, since a queue enters a block at most once. The sizes set here
    // also serve as limits: before Prepare, PointAdd refuses every point and _Activate takes no
    // queue.
    _vnActive.assign(_vQueues.size(), 0);
    _vsPoints.assign(static_cast<size_t>(kPointSlots), POINT{});
    _nActive = _nPoints = 0;
}

void OZVst3Host::OZParamChanges::Clear()
{
    // Emptied, not only cleared: a plug-in with many parameters keeps no memory after it is gone.
    std::vector<OZParam>().swap(_vQueues);
    std::vector<int32>().swap(_vnActive);
    std::vector<POINT>().swap(_vsPoints);
    _nActive = _nPoints = 0;
    _bChanged.store(0, std::memory_order_relaxed);
    _bEcho.store(0, std::memory_order_relaxed);
}

// A linear search, in which the first queue wins if an id occurs twice.
int32 OZVst3Host::OZParamChanges::Find(Vst::ParamID arg_nId) const
{
    for (size_t i = 0; i < _vQueues.size(); ++i)
        if (_vQueues[i]._nId == arg_nId)
            return static_cast<int32>(i);
    return -1;
}

void OZVst3Host::OZParamChanges::ValueSend(size_t arg_nIndex, double arg_fValue)
{
    OZParam& rQueue = _vQueues[arg_nIndex];
    rQueue.ValueSet(arg_fValue);
    // The queue's mark before the list's: a block that takes the list's mark finds the queue's.
    rQueue._bChanged.store(1, std::memory_order_release);
    _bChanged.store(1, std::memory_order_release);
}

void OZVst3Host::OZParamChanges::PendingDrop()
{
    // Only the marks go; each queue keeps its current value. No block runs meanwhile, so relaxed
    // order is enough.
    _bChanged.store(0, std::memory_order_relaxed);
    for (OZParam& rQueue : _vQueues)
        rQueue._bChanged.store(0, std::memory_order_relaxed);
}

void OZVst3Host::OZParamChanges::_Activate(OZParam& arg_rQueue, int32 arg_nIndex)
{
    // A queue already in the block is left alone. PointsSettle relies on this: activating again a
    // queue that PendingTake filled must not wipe its UI value or list it twice.
    if (arg_rQueue._nBlockPoints >= 0 || _nActive >= static_cast<int32>(_vnActive.size()))
        return;
    arg_rQueue._nBlockPoints = 0;
    arg_rQueue._bBlockValue = 0;
    arg_rQueue._psFirst = nullptr;
    _vnActive[static_cast<size_t>(_nActive++)] = arg_nIndex;
}

void OZVst3Host::OZParamChanges::PendingTake()
{
    // The list's mark is cleared before the scan, not after. If a value arrives for queue 0 once
    // the scan has passed it, the list is marked again and the next block finds it.
    if (!MarkTake())
        return;
    for (size_t i = 0; i < _vQueues.size(); ++i)
    {
        OZParam& rQueue = _vQueues[i];
        // A plain read first: most queues are unmarked, and reading costs less than clearing.
        if (!rQueue._bChanged.load(std::memory_order_relaxed) || !rQueue.MarkTake())
            continue;
        _Activate(rQueue, static_cast<int32>(i));
        rQueue._bBlockValue = 1;
        // A copy, because the current value can change while the block runs, from the UI thread or
        // through PointAdd. Point 0 must stay the same for the whole process call.
        rQueue._fBlockValue = rQueue.ValueGet();
        rQueue._nBlockPoints = 1;
    }
}

bool OZVst3Host::OZParamChanges::PointAdd(int32 arg_nQueue, int32 arg_nOffset, double arg_fValue)
{
    if (static_cast<uint32>(arg_nQueue) >= _vQueues.size() || _nPoints >= static_cast<int32>(_vsPoints.size()))
        return false;
    _vsPoints[static_cast<size_t>(_nPoints++)] = POINT{arg_nQueue, arg_nOffset, arg_fValue};
    OZParam& rQueue = _vQueues[static_cast<size_t>(arg_nQueue)];
    rQueue.ValueSet(arg_fValue);
    // The echo mark is set instead of _bChanged: the value already reaches the plug-in as a point
    // of this block, and the other mark would send it again with the next one.
    rQueue._bEcho.store(1, std::memory_order_release);
    _bEcho.store(1, std::memory_order_release);
    return true;
}

void OZVst3Host::OZParamChanges::PointsSettle()
{
    // Ordered by queue, then by frame; equal frames keep their arrival order (an insertion sort over
    // at most kPointSlots points, which allocates nothing).
    POINT* psPoints = _vsPoints.data();
    // As queue and frame, the points (4, 64), (2, 10), (4, 0) become (2, 10), (4, 0), (4, 64).
    // Both comparisons are strict, so a point never moves past its equal.
    for (int32 i = 1; i < _nPoints; ++i)
    {
        const POINT sPoint = psPoints[i];
        int32 j = i;
        for (; j > 0 && (psPoints[j - 1].nQueue > sPoint.nQueue ||
                         (psPoints[j - 1].nQueue == sPoint.nQueue && psPoints[j - 1].nOffset > sPoint.nOffset));
             --j)
            psPoints[j] = psPoints[j - 1];
        psPoints[j] = sPoint;
    }
    // Each pass handles one queue's run of neighbouring points. In the example above queue 4 has i
    // = 1 and nEnd = 3, so two points.
    for (int32 i = 0; i < _nPoints;)
    {
        const int32 nQueue = psPoints[i].nQueue;
        int32 nEnd = i;
        while (nEnd < _nPoints && psPoints[nEnd].nQueue == nQueue)
            ++nEnd;
        OZParam& rQueue = _vQueues[static_cast<size_t>(nQueue)];
        _Activate(rQueue, nQueue);
        // Set only now, because sorting moves the points and a pointer taken earlier could end up
        // at another queue's.
        rQueue._psFirst = psPoints + i;
        // At most 128 points and one UI value, 129 in all, which fits 16 bits.
        rQueue._nBlockPoints = static_cast<int16_t>((rQueue._bBlockValue ? 1 : 0) + (nEnd - i));
        i = nEnd;
    }
}

void OZVst3Host::OZParamChanges::BlockEnd()
{
    // Only the active queues are reset, so the cost follows what changed and not the number of
    // parameters. _psFirst may keep its old address, since getPoint does not use it while the
    // count is -1.
    for (int32 i = 0; i < _nActive; ++i)
    {
        OZParam& rQueue = _vQueues[static_cast<size_t>(_vnActive[static_cast<size_t>(i)])];
        rQueue._nBlockPoints = -1;
        rQueue._bBlockValue = 0;
    }
    _nActive = 0;
    _nPoints = 0;
}
