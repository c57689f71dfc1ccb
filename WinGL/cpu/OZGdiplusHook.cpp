#include "WinGL/cpu/OZGdiplusHook.h"

#include <utility>
#include <vector>

namespace WINGL {

namespace {

// The hooks one thread holds, kept in a fiber-local slot: the system calls the slot's callback on
// that thread as it ends, which gives them back there. (A C++ thread-local object would do the same
// in principle, but its storage may already be gone on threads the runtime did not start.)
struct OZHeldHooks
{
    std::vector<std::pair<OZGdiplusHook*, ULONG_PTR>> vHeld;
};

void NTAPI GiveBack(void* arg_pHeld)
{
    OZHeldHooks* pHeld = static_cast<OZHeldHooks*>(arg_pHeld);
    if (!pHeld)
        return;
    for (const auto& held : pHeld->vHeld)
        held.first->_Detach(held.second);
    delete pHeld;
}

// The slot lives as long as this module: freed (giving back what is still held) when it unloads,
// so the system never calls into a module that is gone.
class OZHeldSlot
{
public:
    OZHeldSlot() : _nSlot(FlsAlloc(&GiveBack)) {}
    ~OZHeldSlot()
    {
        if (_nSlot != FLS_OUT_OF_INDEXES)
            FlsFree(_nSlot);
    }
    OZHeldHooks* Get(bool arg_bCreate) const
    {
        if (_nSlot == FLS_OUT_OF_INDEXES)
            return nullptr;
        OZHeldHooks* pHeld = static_cast<OZHeldHooks*>(FlsGetValue(_nSlot));
        if (!pHeld && arg_bCreate)
        {
            pHeld = new OZHeldHooks;
            if (!FlsSetValue(_nSlot, pHeld))
            {
                delete pHeld;
                return nullptr;
            }
        }
        return pHeld;
    }

private:
    const DWORD _nSlot;
};

const OZHeldSlot& HeldSlot()
{
    static const OZHeldSlot s_slot;
    return s_slot;
}

}   // namespace

bool OZGdiplusHook::Attach()
{
    if (!_fnHook || !_fnUnhook)
        return false;
    if (const OZHeldHooks* pHeld = HeldSlot().Get(false))
    {
        for (const auto& held : pHeld->vHeld)
        {
            if (held.first == this)
                return true;
        }
    }
    OZHeldHooks* pHeld = HeldSlot().Get(true);
    bool bHeld = false;
    if (!pHeld || !_bHeld.compare_exchange_strong(bHeld, true))
        return false;   // another thread holds it
    ULONG_PTR nToken = 0;
    if (_fnHook(&nToken) != Gdiplus::Ok)
    {
        _bHeld.store(false);
        return false;
    }
    pHeld->vHeld.emplace_back(this, nToken);
    return true;
}

void OZGdiplusHook::_Detach(ULONG_PTR arg_nToken)
{
    _fnUnhook(arg_nToken);
    _bHeld.store(false);
}

}   // namespace WINGL
