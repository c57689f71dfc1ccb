#pragma once
// The value faces of value controls. Owners (settings forms, device panels, value bindings, MIDI
// learn) read a control's value, set it by firing it as an event, and listen to its changes, without
// knowing the control's class: wheels and track bars are float editors, switches and check boxes
// on/off editors over an int.
//
// The valued event is a virtual base, so a control that already takes a value as an event (the
// frame-strip picture under the wheel) carries only one event part.
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

class IEditor : public virtual OZInterface
{
public:
    // With the remove flag 0 adds the listener with its user value (an object already listed keeps
    // its first entry); otherwise takes it out. Valued listeners hear the new value, plain ones their
    // user value. UI thread.
    virtual void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue,
                        uint32_t arg_bRemove) = 0;
};

class IEditorFLOAT : public IEditor, public virtual IEventValue1<float>
{
public:
    // The current value, 0 to 1. Any thread: a plain read without a lock.
    virtual float GetValue() const = 0;
};

class IEditorBOOL : public IEditor, public virtual IEventValue1<int>
{
public:
    // The stored value; any non-zero value counts as on. Any thread.
    virtual int GetValue() const = 0;
};
