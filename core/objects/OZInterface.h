#pragma once
// Reference-counted object model. Every interface reaches IInterface as a virtual base and every
// counted class reaches OZInterface virtually, so an object implementing several interfaces has
// one count.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

class IInterface
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IInterface() = default;   // objects die through Release, never through an interface pointer
};

class OZInterface : public virtual IInterface
{
public:
    OZInterface() = default;
    OZInterface(const OZInterface&) : IInterface() {}   // a copy is a new object with its own count
    OZInterface& operator=(const OZInterface&) { return *this; }
    virtual ~OZInterface() = default;

    // Lock-free: safe on any thread, including the audio thread.
    uint32_t AddRef() final { return _nRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() final
    {
        const uint32_t nCount = _nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (nCount == 0)
        {
            _BeforeDelete();
            delete this;
        }
        return nCount;
    }
    // A reference only while the object is not already on its way out (its count never went to
    // 0): for a thread that reaches the object through a table holding no reference. Lock-free.
    bool AddRefIfAlive()
    {
        uint32_t nCount = _nRefCount.load(std::memory_order_relaxed);
        do
        {
            if (nCount == 0)
                return false;
        } while (!_nRefCount.compare_exchange_weak(nCount, nCount + 1, std::memory_order_relaxed));
        return true;
    }

protected:
    // Runs once the count is 0 and before any destructor: the object is still whole. It must take
    // no reference on the object.
    virtual void _BeforeDelete() {}

private:
    std::atomic<uint32_t> _nRefCount{1};
};

// Smart pointer: {pointer, owned flag}. Owned 1 holds a counted reference; owned 0 is a plain
// observer that never touches the count. The empty value is {null, 1}.
template <class T> class OZAutoInterface
{
public:
    OZAutoInterface() noexcept = default;
    OZAutoInterface(std::nullptr_t) noexcept {}
    OZAutoInterface(T* arg_pObject, uint32_t arg_bOwned = 1) noexcept : _pObject(arg_pObject), _bOwned(arg_bOwned)
    {
        _AddRef();
    }
    OZAutoInterface(const OZAutoInterface& arg_rOther) noexcept
        : _pObject(arg_rOther._pObject), _bOwned(arg_rOther._bOwned)
    {
        _AddRef();
    }
    OZAutoInterface(OZAutoInterface&& arg_rOther) noexcept : _pObject(arg_rOther._pObject), _bOwned(arg_rOther._bOwned)
    {
        arg_rOther._pObject = nullptr;
        arg_rOther._bOwned = 1;
    }
    // Implicit conversion from a smart pointer of a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    OZAutoInterface(const OZAutoInterface<U>& arg_rOther) noexcept
        : _pObject(arg_rOther.PObject()), _bOwned(arg_rOther.IsOwned())
    {
        _AddRef();
    }
    ~OZAutoInterface() { _Release(); }

    OZAutoInterface& operator=(const OZAutoInterface& arg_rOther) noexcept
    {
        if (this == &arg_rOther)
            return *this;
        T* pOld = _pObject;
        const uint32_t bOldOwned = _bOwned;
        _pObject = arg_rOther._pObject;
        _bOwned = arg_rOther._bOwned;
        _AddRef();
        if (bOldOwned && pOld)
            pOld->Release();
        return *this;
    }
    OZAutoInterface& operator=(OZAutoInterface&& arg_rOther) noexcept
    {
        if (this == &arg_rOther)
            return *this;
        // The source is taken before the old object goes: releasing it may destroy the object that
        // holds the source (p = std::move(p->next)).
        T* pOld = _pObject;
        const uint32_t bOldOwned = _bOwned;
        _pObject = arg_rOther._pObject;
        _bOwned = arg_rOther._bOwned;
        arg_rOther._pObject = nullptr;
        arg_rOther._bOwned = 1;
        if (bOldOwned && pOld)
            pOld->Release();
        return *this;
    }

    // A typed view of another interface of the same object: a new reference, or {null, 1} when the
    // object is of another class.
    template <class U> static OZAutoInterface Cast(U* arg_pObject) noexcept
    {
        return OZAutoInterface(dynamic_cast<T*>(arg_pObject));
    }
    template <class U> static OZAutoInterface Cast(const OZAutoInterface<U>& arg_rObject) noexcept
    {
        return OZAutoInterface(dynamic_cast<T*>(arg_rObject.PObject()));
    }
    // An effect viewed through one of the effect interfaces (the Phong one, say): the typed cast.
    template <class U> static OZAutoInterface FromFx(const OZAutoInterface<U>& arg_rEffect) noexcept
    {
        return Cast(arg_rEffect);
    }
    // A copy of a smart pointer held inside another object (a reference is added when owned).
    static OZAutoInterface CopyOf(const OZAutoInterface& arg_rMember) noexcept { return arg_rMember; }

    T* PObject() const noexcept { return _pObject; }
    uint32_t IsOwned() const noexcept { return _bOwned; }
    bool IsValid() const noexcept { return _pObject != nullptr; }
    T* operator->() const noexcept { return _pObject; }
    T& operator*() const noexcept { return *_pObject; }
    explicit operator bool() const noexcept { return _pObject != nullptr; }

    // Gives up the pointer without releasing it; the smart pointer becomes empty.
    T* Detach() noexcept
    {
        T* pObject = _pObject;
        _pObject = nullptr;
        _bOwned = 1;
        return pObject;
    }

private:
    void _AddRef() noexcept
    {
        if (_bOwned && _pObject)
            _pObject->AddRef();
    }
    void _Release() noexcept
    {
        if (_bOwned && _pObject)
            _pObject->Release();
        _pObject = nullptr;
    }

    T* _pObject = nullptr;
    uint32_t _bOwned = 1;
};

template <class T, class U>
inline bool operator==(const OZAutoInterface<T>& arg_rA, const OZAutoInterface<U>& arg_rB) noexcept
{
    return arg_rA.PObject() == arg_rB.PObject();
}
template <class T, class U>
inline bool operator!=(const OZAutoInterface<T>& arg_rA, const OZAutoInterface<U>& arg_rB) noexcept
{
    return arg_rA.PObject() != arg_rB.PObject();
}
