#pragma once
// A message a VST 3 plug-in asks the host application for, to send from one side of the plug-in
// (component or controller) to the other through their connection points: an id and an attribute
// list.
//
// Threads: created, passed and released on any thread; the count changes atomically, the contents
// are not locked.
#include "vst3/Vst3Abi.h"

#include <atomic>

class OZAttributeList;

class OZMessage final : public Steinberg::Vst::IMessage
{
public:
    /** A message without id or attributes holding one reference, which the creator owns. */
    OZMessage() = default;
    OZMessage(const OZMessage&) = delete;
    OZMessage& operator=(const OZMessage&) = delete;

    Steinberg::tresult queryInterface(const Steinberg::TUID arg_iid, void** arg_ppObject) override;
    Steinberg::uint32 addRef() override;
    /** At 0 the message frees its id and releases its attribute list. */
    Steinberg::uint32 release() override;

    /** The id, null while unset. */
    Steinberg::FIDString getMessageID() override;
    /** Frees the previous id and copies the new one (null leaves the message without id). */
    void setMessageID(Steinberg::FIDString arg_id) override;
    /** The message's own list, created on first use; the caller gets no reference of its own. */
    Steinberg::Vst::IAttributeList* getAttributes() override;

private:
    ~OZMessage();

    char* _pszId = nullptr;
    OZAttributeList* _pAttributes = nullptr;
    std::atomic<Steinberg::uint32> _nRefCount{1};
};
