#pragma once
// The entries of the listener lists of OZTimer and OZAnimator. Their lists are OZEventLists, whose
// entries are IEvents; each entry here holds one typed clock listener, so a listener needs to be
// nothing but its own interface.
#include "core/objects/OZEvent.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"

template <class L> class OZTimerListener : public IEvent
{
public:
    explicit OZTimerListener(const OZAutoInterface<L>& arg_piListener) : _piListener(arg_piListener) {}
    void Fire(uint64_t) override {}   // the clocks call their listeners' own operations
    L* GetListener() const { return _piListener.PObject(); }

    // The list's entry holding this listener, or null.
    static OZTimerListener* Find(const OZEventList& arg_rList, const L* arg_pListener)
    {
        for (size_t i = 0; i < arg_rList.GetCount(); ++i)
        {
            auto* pEntry = static_cast<OZTimerListener*>(arg_rList.GetEntry(i).piListener.PObject());
            if (pEntry->GetListener() == arg_pListener)
                return pEntry;
        }
        return nullptr;
    }

    // Adds an entry for the listener unless the list holds one for the same object.
    static void Add(OZEventList& arg_rList, const OZAutoInterface<L>& arg_piListener, uint64_t arg_nUserValue)
    {
        if (!arg_piListener.IsValid() || Find(arg_rList, arg_piListener.PObject()))
            return;
        auto* pEntry = new OZTimerListener(arg_piListener);
        const OZAutoInterface<IEvent> piEntry(pEntry);
        pEntry->Release();
        arg_rList.Add(piEntry, arg_nUserValue);
    }

    // Calls arg_fCall(listener, user value) for every entry in list order; entries added meanwhile are
    // reached (the count is read again each step) and each entry is held during its call. The clock's
    // destruction flag pointer arg_rpbDestroyed points at this firing's flag meanwhile: a listener that
    // destroys the clock (and with it the list) sets it, and the firing stops at once, telling an
    // outer firing of a nested message loop too. Answers true when the clock was destroyed.
    template <class F> static bool FireEach(OZEventList& arg_rList, bool*& arg_rpbDestroyed, F&& arg_fCall)
    {
        bool bDestroyed = false;
        bool* const pbOuter = arg_rpbDestroyed;
        arg_rpbDestroyed = &bDestroyed;
        for (size_t i = 0; i < arg_rList.GetCount(); ++i)
        {
            const OZEventList::ENTRY entry = arg_rList.GetEntry(i);
            arg_fCall(static_cast<OZTimerListener*>(entry.piListener.PObject())->GetListener(), entry.nUserValue);
            if (bDestroyed)
            {
                if (pbOuter)
                    *pbOuter = true;
                return true;
            }
        }
        arg_rpbDestroyed = pbOuter;
        return false;
    }

private:
    OZAutoInterface<L> _piListener;
};
