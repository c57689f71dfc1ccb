#pragma once
// The part that every value binding shares: the control registry (the owning device's) in which the
// binding finds its control by name. A device state keeps its bindings in a list of these parts, so
// the device that adopts the state hands each binding its registry, and saves and loads them all,
// without knowing their kinds.
#include "core/objects/OZWinUIContext.h"

class OZXmlElement;

class OZVProtoControl
{
public:
    using LIST = OZVector<OZVProtoControl*>;

    OZWinUIContext* GetContext() const { return _pContext; }
    // The registry the control is looked up in; a binding looks up nothing before it has one.
    void SetContext(OZWinUIContext* arg_pContext) { _pContext = arg_pContext; }

    // Writes the control's live value under the binding's name and its MIDI link, when it has one.
    virtual void Save(OZXmlElement& arg_rElement) = 0;
    // Sets the control from the element and registers the link read there.
    virtual void Load(const OZXmlElement& arg_rElement) = 0;

protected:
    OZVProtoControl() = default;
    // A copy belongs to no device yet: it finds its control in the registry of the device that
    // adopts it, never in the source's.
    OZVProtoControl(const OZVProtoControl&) {}
    OZVProtoControl& operator=(const OZVProtoControl&) = delete;
    // Bindings die with the state they are members of, never through this part.
    ~OZVProtoControl() = default;

    OZWinUIContext* _pContext = nullptr;
};
