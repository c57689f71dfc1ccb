#pragma once
// Delegates: listeners that call a member function of a target object. A delegate holds no
// reference on its target, so the target takes it out of every list (or outlives the lists).
#include "core/objects/OZEvent.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"

#include <cstdint>
#include <type_traits>

// The entry's 64-bit user value as the member's parameter type (integer, enum, bool or pointer).
template <class U> inline U OZUserValueTo(uint64_t arg_nUserValue)
{
    if constexpr (std::is_pointer<U>::value)
        return reinterpret_cast<U>(static_cast<uintptr_t>(arg_nUserValue));
    else if constexpr (std::is_same<typename std::decay<U>::type, bool>::value)
        return arg_nUserValue != 0;
    else
        return static_cast<U>(arg_nUserValue);
}

// What every delegate shares: the target, the member, and the create/connect/disconnect helpers.
// D is the delegate class, M its member-function type.
template <class D, class C, class M> class OZDelegate
{
public:
    // A new delegate owned by the returned smart pointer (count 1).
    static OZAutoInterface<IEvent> Create(C* arg_pTarget, M arg_pMethod)
    {
        D* pDelegate = new D(arg_pTarget, arg_pMethod);
        OZAutoInterface<IEvent> piDelegate(pDelegate);
        pDelegate->Release();
        return piDelegate;
    }

    // Adds a delegate for target and member unless the list already holds one (then returns an
    // empty smart pointer). The caller may keep the result to remove it later.
    static OZAutoInterface<IEvent> Connect(OZEventList& arg_rList, C* arg_pTarget, M arg_pMethod,
                                           uint64_t arg_nUserValue = 0)
    {
        if (Find(arg_rList, arg_pTarget, arg_pMethod))
            return OZAutoInterface<IEvent>();
        OZAutoInterface<IEvent> piDelegate = Create(arg_pTarget, arg_pMethod);
        arg_rList.Add(piDelegate, arg_nUserValue);
        return piDelegate;
    }

    // Removes the delegate for target and member, if the list holds one.
    static void Disconnect(OZEventList& arg_rList, C* arg_pTarget, M arg_pMethod)
    {
        if (IEvent* pFound = Find(arg_rList, arg_pTarget, arg_pMethod))
            arg_rList.Remove(pFound);
    }

    // The listed delegate of this template instance with that target and member, or null.
    static IEvent* Find(const OZEventList& arg_rList, const C* arg_pTarget, M arg_pMethod)
    {
        for (size_t i = 0; i < arg_rList.GetCount(); ++i)
        {
            IEvent* pListener = arg_rList.GetEntry(i).piListener.PObject();
            const D* pDelegate = dynamic_cast<const D*>(pListener);
            if (pDelegate && pDelegate->IsSame(arg_pTarget, arg_pMethod))
                return pListener;
        }
        return nullptr;
    }

    bool IsSame(const C* arg_pTarget, M arg_pMethod) const
    {
        return _pTarget == arg_pTarget && _pMethod == arg_pMethod;
    }

protected:
    OZDelegate(C* arg_pTarget, M arg_pMethod) : _pTarget(arg_pTarget), _pMethod(arg_pMethod) {}
    ~OZDelegate() = default;

    C* _pTarget;
    M _pMethod;
};

// member(user value as U), or member() with U = void.
template <class C, class U = void> class OZMethod : public IEvent, public OZDelegate<OZMethod<C, U>, C, void (C::*)(U)>
{
public:
    using METHOD = void (C::*)(U);
    OZMethod(C* arg_pTarget, METHOD arg_pMethod) : OZDelegate<OZMethod, C, METHOD>(arg_pTarget, arg_pMethod) {}
    void Fire(uint64_t arg_nUserValue) override { (this->_pTarget->*this->_pMethod)(OZUserValueTo<U>(arg_nUserValue)); }
};

template <class C> class OZMethod<C, void> : public IEvent, public OZDelegate<OZMethod<C, void>, C, void (C::*)()>
{
public:
    using METHOD = void (C::*)();
    OZMethod(C* arg_pTarget, METHOD arg_pMethod) : OZDelegate<OZMethod, C, METHOD>(arg_pTarget, arg_pMethod) {}
    void Fire(uint64_t) override { (this->_pTarget->*this->_pMethod)(); }
};

// member(value).
template <class C, class T>
class OZMethodValue1 : public IEventValue1<T>, public OZDelegate<OZMethodValue1<C, T>, C, void (C::*)(T)>
{
public:
    using METHOD = void (C::*)(T);
    using IEventValue1<T>::Fire;
    OZMethodValue1(C* arg_pTarget, METHOD arg_pMethod) : OZDelegate<OZMethodValue1, C, METHOD>(arg_pTarget, arg_pMethod)
    {
    }
    void Fire(T arg_tValue, uint64_t) override { (this->_pTarget->*this->_pMethod)(arg_tValue); }
};

// member(value, user value as U).
template <class C, class T, class U>
class OZMethodValue1UD : public IEventValue1<T>, public OZDelegate<OZMethodValue1UD<C, T, U>, C, void (C::*)(T, U)>
{
public:
    using METHOD = void (C::*)(T, U);
    using IEventValue1<T>::Fire;
    OZMethodValue1UD(C* arg_pTarget, METHOD arg_pMethod)
        : OZDelegate<OZMethodValue1UD, C, METHOD>(arg_pTarget, arg_pMethod)
    {
    }
    void Fire(T arg_tValue, uint64_t arg_nUserValue) override
    {
        (this->_pTarget->*this->_pMethod)(arg_tValue, OZUserValueTo<U>(arg_nUserValue));
    }
};

// member(value1, value2).
template <class C, class T1, class T2>
class OZMethodValue2 : public IEventValue2<T1, T2>, public OZDelegate<OZMethodValue2<C, T1, T2>, C, void (C::*)(T1, T2)>
{
public:
    using METHOD = void (C::*)(T1, T2);
    using IEventValue2<T1, T2>::Fire;
    OZMethodValue2(C* arg_pTarget, METHOD arg_pMethod) : OZDelegate<OZMethodValue2, C, METHOD>(arg_pTarget, arg_pMethod)
    {
    }
    void Fire(T1 arg_tValue1, T2 arg_tValue2, uint64_t) override
    {
        (this->_pTarget->*this->_pMethod)(arg_tValue1, arg_tValue2);
    }
};

// member(value1, value2, user value as U).
template <class C, class T1, class T2, class U>
class OZMethodValue2UD : public IEventValue2<T1, T2>,
                         public OZDelegate<OZMethodValue2UD<C, T1, T2, U>, C, void (C::*)(T1, T2, U)>
{
public:
    using METHOD = void (C::*)(T1, T2, U);
    using IEventValue2<T1, T2>::Fire;
    OZMethodValue2UD(C* arg_pTarget, METHOD arg_pMethod)
        : OZDelegate<OZMethodValue2UD, C, METHOD>(arg_pTarget, arg_pMethod)
    {
    }
    void Fire(T1 arg_tValue1, T2 arg_tValue2, uint64_t arg_nUserValue) override
    {
        (this->_pTarget->*this->_pMethod)(arg_tValue1, arg_tValue2, OZUserValueTo<U>(arg_nUserValue));
    }
};
