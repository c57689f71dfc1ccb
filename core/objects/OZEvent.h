#pragma once
// Listener interfaces of the event lists. A valued listener is also a plain IEvent whose plain Fire
// does nothing, so a list fired with arguments of another type calls it harmlessly.
#include "core/objects/OZInterface.h"

#include <cstdint>

class IEvent : public virtual OZInterface
{
public:
    virtual void Fire(uint64_t arg_nUserValue) = 0;
};

template <class T> class IEventValue1 : public IEvent
{
public:
    using IEvent::Fire;
    void Fire(uint64_t) override {}
    virtual void Fire(T arg_tValue, uint64_t arg_nUserValue) = 0;
};

template <class T1, class T2> class IEventValue2 : public IEvent
{
public:
    using IEvent::Fire;
    void Fire(uint64_t) override {}
    virtual void Fire(T1 arg_tValue1, T2 arg_tValue2, uint64_t arg_nUserValue) = 0;
};

template <class T1, class T2, class T3> class IEventValue3 : public IEvent
{
public:
    using IEvent::Fire;
    void Fire(uint64_t) override {}
    virtual void Fire(T1 arg_tValue1, T2 arg_tValue2, T3 arg_tValue3, uint64_t arg_nUserValue) = 0;
};
