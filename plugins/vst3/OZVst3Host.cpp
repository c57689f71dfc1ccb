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
    Vst::Event* psEvent = &_vsSlots[static_cast<size_t>(_nCount++)];
    *psEvent = Vst::Event{};
    return psEvent;
}

// ------------------------------------------------------------------ parameter queues
OZVst3Host::OZParam::OZParam(const Vst::ParameterInfo& arg_rsInfo, double arg_fValue)
    : _sInfo(arg_rsInfo), _fValue(arg_fValue)
{
}

OZVst3Host::OZParam::OZParam(const OZParam& arg_rOther)
    : Vst::IParamValueQueue(),
      _sInfo(arg_rOther._sInfo),
      _fValue(arg_rOther.ValueGet()),
      _bChanged(arg_rOther._bChanged.load())
{
}

tresult OZVst3Host::OZParam::queryInterface(const TUID, void** arg_ppObject)
{
    if (arg_ppObject)
        *arg_ppObject = nullptr;
    return kNotImplemented;
}

tresult OZVst3Host::OZParam::getPoint(int32, int32& arg_rnSampleOffset, Vst::ParamValue& arg_rfValue)
{
    arg_rnSampleOffset = 0;
    arg_rfValue = ValueGet();
    return kResultOk;
}

tresult OZVst3Host::OZParam::addPoint(int32, Vst::ParamValue arg_fValue, int32& arg_rnIndex)
{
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

Vst::IParamValueQueue* OZVst3Host::OZParamChanges::getParameterData(int32 arg_nIndex)
{
    if (static_cast<uint32>(arg_nIndex) >= _vQueues.size())
        return nullptr;
    return &_vQueues[static_cast<size_t>(arg_nIndex)];
}

Vst::IParamValueQueue* OZVst3Host::OZParamChanges::addParameterData(const Vst::ParamID& arg_rnId, int32& arg_rnIndex)
{
    _bChanged.store(1, std::memory_order_release);
    arg_rnIndex = Find(arg_rnId);
    return arg_rnIndex < 0 ? nullptr : &_vQueues[static_cast<size_t>(arg_rnIndex)];
}

void OZVst3Host::OZParamChanges::Add(const Vst::ParameterInfo& arg_rsInfo, double arg_fValue)
{
    _vQueues.emplace_back(arg_rsInfo, arg_fValue);
}

int32 OZVst3Host::OZParamChanges::Find(Vst::ParamID arg_nId) const
{
    for (size_t i = 0; i < _vQueues.size(); ++i)
        if (_vQueues[i].Info().id == arg_nId)
            return static_cast<int32>(i);
    return -1;
}
