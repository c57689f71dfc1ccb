#pragma once
// Listeners that record what they are told (the values and user values of value controls' calls,
// plain fires), and listeners held by their pointer alone.
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"

#include <cstdint>
#include <vector>

namespace ValueTest {

// Records every valued call (value and user value).
template <class T> class OZRecorder : public IEventValue1<T>
{
public:
    using IEventValue1<T>::Fire;
    void Fire(T arg_tValue, uint64_t arg_nUserValue) override
    {
        vValues.push_back(arg_tValue);
        vnUsers.push_back(arg_nUserValue);
    }
    std::vector<T> vValues;
    std::vector<uint64_t> vnUsers;
};

// Counts plain calls and keeps their user values.
class OZPlainCounter : public IEvent
{
public:
    void Fire(uint64_t arg_nUserValue) override { vnUsers.push_back(arg_nUserValue); }
    std::vector<uint64_t> vnUsers;
};

// A new listener held by the returned pointer only.
template <class T> OZAutoInterface<T> New()
{
    T* p = new T();
    OZAutoInterface<T> pi(p);
    p->Release();
    return pi;
}

}   // namespace ValueTest
