#pragma once
// The value-editor faces of value controls: device code and value bindings read a control's value,
// set it by firing into it, and listen to its changes. Wheels and track bars edit a float, switches
// and check boxes an on/off int.
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

class IEditor : public virtual OZInterface
{
public:
    // Adds the value listener with its user value (no duplicates), or with the remove flag takes it out.
    virtual void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue,
                        uint32_t arg_bRemove) = 0;
};

class IEditorFLOAT : public IEditor, public IEventValue1<float>
{
public:
    virtual float GetValue() const = 0;
};

class IEditorBOOL : public IEditor, public IEventValue1<int>
{
public:
    virtual int GetValue() const = 0;
};
