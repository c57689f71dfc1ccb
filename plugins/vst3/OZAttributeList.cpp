/*
 * Keeps typed values under text ids in a reference-counted object. Setters build a VALUE record
 * and pass it to _Store, texts and byte blocks going through _StoreCopy first, which gives the
 * list its own heap copy. Getters look the record up with _Find and answer kResultFalse for an id
 * that is null or not stored. The type tag in the record decides whether its payload is heap
 * memory that has to be freed.
 */
#include "plugins/vst3/OZAttributeList.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace Steinberg;

OZAttributeList::~OZAttributeList()
{
    for (auto& rEntry : _mapValues)
        if (rEntry.second.nType == kString || rEntry.second.nType == kBinary)
            std::free(rEntry.second.pData);
}

tresult OZAttributeList::queryInterface(const TUID arg_iid, void** arg_ppObject)
{
    if (!arg_ppObject)
        return kInvalidArgument;
    if (IidEqual(arg_iid, FUnknown::iid) || IidEqual(arg_iid, Vst::IAttributeList::iid))
    {
        addRef();
        *arg_ppObject = static_cast<Vst::IAttributeList*>(this);
        return kResultOk;
    }
    *arg_ppObject = nullptr;
    return kNoInterface;
}

uint32 OZAttributeList::addRef()
{
    return _nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 OZAttributeList::release()
{
    // The count is kept in a local because the object is gone after the delete. Acquire-release
    // lets the deleting thread see what other threads wrote before their own releases.
    const uint32 nCount = _nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (nCount == 0)
        delete this;
    return nCount;
}

void OZAttributeList::_Remove(Vst::AttrID arg_id)
{
    auto it = _mapValues.find(arg_id);
    if (it == _mapValues.end())
        return;
    if (it->second.nType == kString || it->second.nType == kBinary)
        std::free(it->second.pData);
    _mapValues.erase(it);
}

const OZAttributeList::VALUE* OZAttributeList::_Find(Vst::AttrID arg_id) const
{
    // A null id must stop here: the map's key is a std::string, which cannot be built from null.
    if (!arg_id)
        return nullptr;
    auto it = _mapValues.find(arg_id);
    return it == _mapValues.end() ? nullptr : &it->second;
}

tresult OZAttributeList::_Store(Vst::AttrID arg_id, const VALUE& arg_rsValue)
{
    // emplace leaves an existing entry as it is, so the old value has to go first.
    _Remove(arg_id);
    _mapValues.emplace(arg_id, arg_rsValue);
    return kResultOk;
}

tresult OZAttributeList::_StoreCopy(Vst::AttrID arg_id, const void* arg_pData, uint32 arg_nBytes, uint32 arg_nSize,
                                    uint32 arg_nType)
{
    VALUE sValue;
    // One byte is allocated for an empty text or block, as malloc(0) may answer null and would
    // look like a failure. The copy is made before _Store removes the old value: the source may be
    // that value's own bytes, as getBinary hands them out, and a failed allocation leaves the old
    // value in place.
    sValue.pData = std::malloc(arg_nBytes ? arg_nBytes : 1);
    if (!sValue.pData)
        return kInternalError;
    if (arg_nBytes)
        std::memcpy(sValue.pData, arg_pData, arg_nBytes);
    sValue.nSize = arg_nSize;
    sValue.nType = arg_nType;
    return _Store(arg_id, sValue);
}

tresult OZAttributeList::setInt(Vst::AttrID arg_id, int64 arg_nValue)
{
    if (!arg_id)
        return kInvalidArgument;
    VALUE sValue;
    sValue.nValue = arg_nValue;
    sValue.nType = kInteger;
    return _Store(arg_id, sValue);
}

tresult OZAttributeList::setFloat(Vst::AttrID arg_id, double arg_fValue)
{
    if (!arg_id)
        return kInvalidArgument;
    VALUE sValue;
    sValue.fValue = arg_fValue;
    sValue.nType = kFloat;
    return _Store(arg_id, sValue);
}

tresult OZAttributeList::setString(Vst::AttrID arg_id, const TChar* arg_pszText)
{
    if (!arg_id || !arg_pszText)
        return kInvalidArgument;
    const uint32 nChars = static_cast<uint32>(std::wcslen(arg_pszText));
    return _StoreCopy(arg_id, arg_pszText, nChars * static_cast<uint32>(sizeof(TChar)), nChars, kString);
}

tresult OZAttributeList::setBinary(Vst::AttrID arg_id, const void* arg_pData, uint32 arg_nSizeInBytes)
{
    if (!arg_id || (!arg_pData && arg_nSizeInBytes))
        return kInvalidArgument;
    return _StoreCopy(arg_id, arg_pData, arg_nSizeInBytes, arg_nSizeInBytes, kBinary);
}

tresult OZAttributeList::getInt(Vst::AttrID arg_id, int64& arg_rnValue)
{
    const VALUE* psValue = _Find(arg_id);
    if (!psValue)
        return kResultFalse;
    std::memcpy(&arg_rnValue, &psValue->nValue, sizeof(arg_rnValue));
    return kResultOk;
}

tresult OZAttributeList::getFloat(Vst::AttrID arg_id, double& arg_rfValue)
{
    const VALUE* psValue = _Find(arg_id);
    if (!psValue)
        return kResultFalse;
    std::memcpy(&arg_rfValue, &psValue->nValue, sizeof(arg_rfValue));
    return kResultOk;
}

tresult OZAttributeList::getString(Vst::AttrID arg_id, TChar* arg_pszBuffer, uint32 arg_nSizeInBytes)
{
    const VALUE* psValue = _Find(arg_id);
    if (!psValue)
        return kResultFalse;
    // Room in whole characters: 16 bytes hold 8 of 2 bytes, so at most 7 are copied and the zero
    // follows. A stored text of 3 characters gives those 3 and a zero at index 3.
    const uint32 nRoom = arg_nSizeInBytes / sizeof(TChar);
    if (!arg_pszBuffer || nRoom == 0)
        return kResultOk;
    // Callers read the answer as a terminated text: the zero always fits inside the buffer.
    uint32 nChars = nRoom - 1;
    if (psValue->nType == kString && psValue->nSize < nChars)
        nChars = psValue->nSize;
    if (psValue->nType != kString)
        nChars = 0;
    if (nChars)
        std::memcpy(arg_pszBuffer, psValue->pData, nChars * sizeof(TChar));
    arg_pszBuffer[nChars] = 0;
    return kResultOk;
}

tresult OZAttributeList::getBinary(Vst::AttrID arg_id, const void*& arg_rpData, uint32& arg_rnSizeInBytes)
{
    const VALUE* psValue = _Find(arg_id);
    if (!psValue)
    {
        arg_rnSizeInBytes = 0;
        return kResultFalse;
    }
    if (psValue->nType == kBinary || psValue->nType == kString)
    {
        // The memory stays the list's: the pointer holds until the id is set again or the list is
        // destroyed. A text is measured in bytes here, 3 characters giving 6.
        arg_rpData = psValue->pData;
        arg_rnSizeInBytes =
            psValue->nType == kString ? psValue->nSize * static_cast<uint32>(sizeof(TChar)) : psValue->nSize;
    }
    else
    {
        arg_rpData = &psValue->nValue;
        arg_rnSizeInBytes = 0;
    }
    return kResultOk;
}
