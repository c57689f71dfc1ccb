#pragma once
// The listener list of one event. Listeners are counted objects with a 64-bit user value each; a
// listener object appears at most once. Lists carry no lock: a list is changed and fired on the
// thread that owns its source.
//
// Every control carries a score of lists and most of them never get a listener: an empty list is a
// single null pointer, and its entries and firing state are made with its first listener (and kept
// until the list goes, so that a firing under way always has them).
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <memory>

// Names a parameter type exactly as written (no decay), so firing arguments are passed as declared
// and must be named explicitly.
template <class T> struct OZEventArg
{
    using type = T;
};

class OZEventList
{
public:
    struct ENTRY
    {
        OZAutoInterface<IEvent> piListener;
        uint64_t nUserValue = 0;
    };

    OZEventList() = default;
    // A copy holds the same listeners (with their own references) and is not firing.
    OZEventList(const OZEventList& arg_rOther)
    {
        if (arg_rOther.GetCount() != 0)
            _Made().vEntries = arg_rOther._pBlock->vEntries;
    }
    OZEventList& operator=(const OZEventList& arg_rOther)
    {
        if (this != &arg_rOther && (_pBlock || arg_rOther.GetCount() != 0))
        {
            OZVector<ENTRY> vOld;   // released at the end, when this list is consistent again
            vOld.swap(_Made().vEntries);
            if (arg_rOther._pBlock)
                _pBlock->vEntries = arg_rOther._pBlock->vEntries;
            _SetAllIndices(-1);
        }
        return *this;
    }
    ~OZEventList() = default;

    // Appends the listener (a reference is added when the smart pointer owns one) unless the same
    // object is already listed; then the first user value stays. An empty listener is ignored.
    void Add(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue = 0)
    {
        if (!arg_piListener.IsValid() || Contains(arg_piListener.PObject()))
            return;
        _Made().vEntries.push_back(ENTRY{arg_piListener, arg_nUserValue});
    }

    // Takes the listener out and releases the list's reference; nothing happens when it is absent.
    // During firing no listener is skipped: a removal at or before the entry being called moves the
    // firing position back by one.
    void Remove(const IEvent* arg_pListener)
    {
        if (!arg_pListener || !_pBlock)
            return;
        OZVector<ENTRY>& rvEntries = _pBlock->vEntries;
        for (size_t i = 0; i < rvEntries.size(); ++i)
        {
            if (rvEntries[i].piListener.PObject() != arg_pListener)
                continue;
            for (FRAME* pFrame = _pBlock->pFiring; pFrame; pFrame = pFrame->pOuter)
            {
                if (static_cast<int32_t>(i) <= pFrame->nIndex)
                    --pFrame->nIndex;
            }
            const ENTRY removed = rvEntries[i];   // the last release happens after the list is consistent
            rvEntries.erase(rvEntries.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
    template <class U> void Remove(const OZAutoInterface<U>& arg_piListener)
    {
        Remove(static_cast<const IEvent*>(arg_piListener.PObject()));
    }

    // Releases every listener.
    void Clear()
    {
        if (!_pBlock)
            return;
        OZVector<ENTRY> vOld;   // released at the end, when this list is consistent again
        vOld.swap(_pBlock->vEntries);
        _SetAllIndices(-1);
    }

    bool Contains(const IEvent* arg_pListener) const
    {
        if (!_pBlock)
            return false;
        for (const ENTRY& rEntry : _pBlock->vEntries)
        {
            if (rEntry.piListener.PObject() == arg_pListener)
                return true;
        }
        return false;
    }
    size_t GetCount() const { return _pBlock ? _pBlock->vEntries.size() : 0; }
    const ENTRY& GetEntry(size_t arg_nIndex) const { return _pBlock->vEntries[arg_nIndex]; }
    // The position being called by the innermost firing, -1 when no firing is under way.
    int32_t GetIndex() const { return _pBlock && _pBlock->pFiring ? _pBlock->pFiring->nIndex : -1; }

    // Calls arg_fCall(IEvent*, user value) for every entry in order. The count is read again on
    // every step (entries appended meanwhile are reached), and each listener is held by a counted
    // copy during its call, so a listener may remove itself or others safely. Nested firing of the
    // same list runs with its own position.
    template <class F> void FireEach(F&& arg_fCall)
    {
        if (!_pBlock)
            return;
        FIRING firing(*_pBlock);
        const OZVector<ENTRY>& rvEntries = _pBlock->vEntries;
        while (firing.frame.nIndex < static_cast<int32_t>(rvEntries.size()))
        {
            const ENTRY entry = rvEntries[static_cast<size_t>(firing.frame.nIndex)];
            arg_fCall(entry.piListener.PObject(), entry.nUserValue);
            ++firing.frame.nIndex;
        }
    }

    // Fires the plain event.
    void Fire()
    {
        FireEach([](IEvent* arg_pListener, uint64_t arg_nUser) { arg_pListener->Fire(arg_nUser); });
    }
    // Fires an event with arguments, named by their declared types (list.Fire<const OZStrW&>(s)).
    // Listeners of the matching valued interface get the arguments; any other gets the plain Fire.
    template <class T1> void Fire(typename OZEventArg<T1>::type arg_t1)
    {
        FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
            if (auto* pValued = dynamic_cast<IEventValue1<T1>*>(arg_pListener))
                pValued->Fire(arg_t1, arg_nUser);
            else
                arg_pListener->Fire(arg_nUser);
        });
    }
    template <class T1, class T2> void Fire(typename OZEventArg<T1>::type arg_t1, typename OZEventArg<T2>::type arg_t2)
    {
        FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
            if (auto* pValued = dynamic_cast<IEventValue2<T1, T2>*>(arg_pListener))
                pValued->Fire(arg_t1, arg_t2, arg_nUser);
            else
                arg_pListener->Fire(arg_nUser);
        });
    }
    template <class T1, class T2, class T3>
    void Fire(typename OZEventArg<T1>::type arg_t1, typename OZEventArg<T2>::type arg_t2,
              typename OZEventArg<T3>::type arg_t3)
    {
        FireEach([&](IEvent* arg_pListener, uint64_t arg_nUser) {
            if (auto* pValued = dynamic_cast<IEventValue3<T1, T2, T3>*>(arg_pListener))
                pValued->Fire(arg_t1, arg_t2, arg_t3, arg_nUser);
            else
                arg_pListener->Fire(arg_nUser);
        });
    }

private:
    // One firing under way; nested firings of the same list chain their frames on the stack.
    struct FRAME
    {
        int32_t nIndex;
        FRAME* pOuter;
    };
    // The entries and the innermost firing of a list that had a listener.
    struct BLOCK
    {
        OZVector<ENTRY> vEntries;
        FRAME* pFiring = nullptr;
    };
    struct FIRING
    {
        explicit FIRING(BLOCK& arg_rBlock) : rBlock(arg_rBlock), frame{0, arg_rBlock.pFiring}
        {
            rBlock.pFiring = &frame;
        }
        ~FIRING() { rBlock.pFiring = frame.pOuter; }
        FIRING(const FIRING&) = delete;
        FIRING& operator=(const FIRING&) = delete;
        BLOCK& rBlock;
        FRAME frame;
    };

    BLOCK& _Made()
    {
        if (!_pBlock)
            _pBlock = std::make_unique<BLOCK>();
        return *_pBlock;
    }
    void _SetAllIndices(int32_t arg_nIndex)
    {
        for (FRAME* pFrame = _pBlock ? _pBlock->pFiring : nullptr; pFrame; pFrame = pFrame->pOuter)
            pFrame->nIndex = arg_nIndex;
    }

    std::unique_ptr<BLOCK> _pBlock;   // null until the first listener
};
