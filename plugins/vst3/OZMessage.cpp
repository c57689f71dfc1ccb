/*
 * Implements a reference-counted message that keeps its own copy of the id and makes its attribute
 * list on first request, holding both until the last release.
 */
#include "plugins/vst3/OZMessage.h"

#include "plugins/vst3/OZAttributeList.h"

#include <cstring>
#include <new>

using namespace Steinberg;

OZMessage::~OZMessage()
{
    delete[] _pszId;
    if (_pAttributes)
        _pAttributes->release();
}

tresult OZMessage::queryInterface(const TUID arg_iid, void** arg_ppObject)
{
    if (!arg_ppObject)
        return kInvalidArgument;
    if (IidEqual(arg_iid, FUnknown::iid) || IidEqual(arg_iid, Vst::IMessage::iid))
    {
        addRef();
        *arg_ppObject = static_cast<Vst::IMessage*>(this);
        return kResultOk;
    }
    *arg_ppObject = nullptr;
    return kNoInterface;
}

uint32 OZMessage::addRef()
{
    return _nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 OZMessage::release()
{
    // Acquire and release order lets the thread that deletes see what other threads wrote before
    // giving up their references.
    const uint32 nCount = _nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (nCount == 0)
        delete this;
    return nCount;
}

FIDString OZMessage::getMessageID()
{
    return _pszId;
}

void OZMessage::setMessageID(FIDString arg_id)
{
    // Any pointer getMessageID gave out earlier ends here.
    delete[] _pszId;
    _pszId = nullptr;
    if (!arg_id)
        return;
    const size_t nBytes = std::strlen(arg_id) + 1;
    _pszId = new (std::nothrow) char[nBytes];
    if (_pszId)
        std::memcpy(_pszId, arg_id, nBytes);
}

Vst::IAttributeList* OZMessage::getAttributes()
{
    // If memory runs out the caller gets null, and the next call tries again.
    if (!_pAttributes)
        _pAttributes = new (std::nothrow) OZAttributeList();
    return _pAttributes;
}
