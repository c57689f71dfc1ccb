#pragma once
// The attribute list a VST 3 plug-in asks the host application for (on its own or inside a message):
// values by id, each an integer, a float, a text or a block of bytes.
//
// Threads: created, passed and released on any thread; the count changes atomically, the values are
// not locked (one thread fills a list, another reads it after it was handed over).
#include "vst3/Vst3Abi.h"

#include <atomic>
#include <map>
#include <string>

class OZAttributeList final : public Steinberg::Vst::IAttributeList
{
public:
    /** An empty list holding one reference, which the creator owns. */
    OZAttributeList() = default;
    OZAttributeList(const OZAttributeList&) = delete;
    OZAttributeList& operator=(const OZAttributeList&) = delete;

    Steinberg::tresult queryInterface(const Steinberg::TUID arg_iid, void** arg_ppObject) override;
    Steinberg::uint32 addRef() override;
    /** At 0 the list frees every value with it. */
    Steinberg::uint32 release() override;

    // Each setter first drops any value of the same id.
    Steinberg::tresult setInt(Steinberg::Vst::AttrID arg_id, Steinberg::int64 arg_nValue) override;
    Steinberg::tresult setFloat(Steinberg::Vst::AttrID arg_id, double arg_fValue) override;
    /** Copies the characters without the terminating zero. */
    Steinberg::tresult setString(Steinberg::Vst::AttrID arg_id, const Steinberg::TChar* arg_pszText) override;
    Steinberg::tresult setBinary(Steinberg::Vst::AttrID arg_id, const void* arg_pData,
                                 Steinberg::uint32 arg_nSizeInBytes) override;

    /** The stored 8 bytes, whatever the value's kind; kResultFalse for an unknown id. */
    Steinberg::tresult getInt(Steinberg::Vst::AttrID arg_id, Steinberg::int64& arg_rnValue) override;
    Steinberg::tresult getFloat(Steinberg::Vst::AttrID arg_id, double& arg_rfValue) override;
    /** Copies as many characters as fit before a terminating zero inside arg_nSizeInBytes. */
    Steinberg::tresult getString(Steinberg::Vst::AttrID arg_id, Steinberg::TChar* arg_pszBuffer,
                                 Steinberg::uint32 arg_nSizeInBytes) override;
    /** Points at the stored bytes themselves; size 0 and kResultFalse for an unknown id. */
    Steinberg::tresult getBinary(Steinberg::Vst::AttrID arg_id, const void*& arg_rpData,
                                 Steinberg::uint32& arg_rnSizeInBytes) override;

    enum : Steinberg::uint32
    {
        kInteger = 0,
        kFloat = 1,
        kString = 2,
        kBinary = 3,
    };

private:
    // The 8-byte payload: an integer, a double, or the owned characters or bytes.
    struct VALUE
    {
        union
        {
            Steinberg::int64 nValue;
            double fValue;
            void* pData;
        };
        Steinberg::uint32 nSize = 0;   // characters of a text, bytes of a block, 0 otherwise
        Steinberg::uint32 nType = kInteger;
    };

    ~OZAttributeList();
    void _Remove(Steinberg::Vst::AttrID arg_id);
    /** Replaces any value of the id by this one. */
    Steinberg::tresult _Store(Steinberg::Vst::AttrID arg_id, const VALUE& arg_rsValue);
    /** Replaces any value of the id by a copy of the bytes. */
    Steinberg::tresult _StoreCopy(Steinberg::Vst::AttrID arg_id, const void* arg_pData, Steinberg::uint32 arg_nBytes,
                                  Steinberg::uint32 arg_nSize, Steinberg::uint32 arg_nType);
    const VALUE* _Find(Steinberg::Vst::AttrID arg_id) const;

    // std::string orders by bytes, then by length.
    std::map<std::string, VALUE> _mapValues;
    std::atomic<Steinberg::uint32> _nRefCount{1};
};
