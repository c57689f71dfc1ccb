#pragma once
// Firing a listener list whose listeners may take one of several argument sets: each listener gets
// the first set its type accepts, in the order given, else the plain call with its user value.
//
//   OZEventFire::First(list, OZEventFire::Args(point, modifiers), OZEventFire::Args(point));
#include "core/objects/OZEvent.h"
#include "core/objects/OZEventList.h"

#include <cstdint>
#include <tuple>

namespace OZEventFire {

// One argument set; its types are the listener's parameter types exactly (const T& for records).
template <class... T> struct ARGS
{
    std::tuple<T...> tValues;

    // Calls the listener when it takes this set; answers whether it did.
    bool TryFire(IEvent* arg_pListener, uint64_t arg_nUserValue) const
    {
        if constexpr (sizeof...(T) == 1)
        {
            if (auto* p = dynamic_cast<IEventValue1<T...>*>(arg_pListener))
            {
                p->Fire(std::get<0>(tValues), arg_nUserValue);
                return true;
            }
        }
        else if constexpr (sizeof...(T) == 2)
        {
            if (auto* p = dynamic_cast<IEventValue2<T...>*>(arg_pListener))
            {
                p->Fire(std::get<0>(tValues), std::get<1>(tValues), arg_nUserValue);
                return true;
            }
        }
        return false;
    }
};

template <class... T> ARGS<T...> Args(typename OZEventArg<T>::type... arg_tValues)
{
    return ARGS<T...>{std::tuple<T...>(arg_tValues...)};
}

template <class... S> void First(OZEventList& arg_rList, const S&... arg_rSets)
{
    arg_rList.FireEach([&](IEvent* arg_pListener, uint64_t arg_nUserValue) {
        if (!(arg_rSets.TryFire(arg_pListener, arg_nUserValue) || ...))
            arg_pListener->Fire(arg_nUserValue);
    });
}

}   // namespace OZEventFire
