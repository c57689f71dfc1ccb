#include "WinGL/cpu/OZGdiplusHook.h"

#include <utility>
#include <vector>

namespace WINGL {

namespace {

// The hooks this thread holds; given back on this thread as it ends.
struct OZHeldHooks
{
    ~OZHeldHooks()
    {
        for (const auto& held : vHeld)
            held.first->_Detach(held.second);
    }
    std::vector<std::pair<OZGdiplusHook*, ULONG_PTR>> vHeld;
};

thread_local OZHeldHooks t_held;

}   // namespace

bool OZGdiplusHook::Attach()
{
    if (!_fnHook || !_fnUnhook)
        return false;
    for (const auto& held : t_held.vHeld)
    {
        if (held.first == this)
            return true;
    }
    bool bHeld = false;
    if (!_bHeld.compare_exchange_strong(bHeld, true))
        return false;   // another thread holds it
    ULONG_PTR nToken = 0;
    if (_fnHook(&nToken) != Gdiplus::Ok)
    {
        _bHeld.store(false);
        return false;
    }
    t_held.vHeld.emplace_back(this, nToken);
    return true;
}

void OZGdiplusHook::_Detach(ULONG_PTR arg_nToken)
{
    _fnUnhook(arg_nToken);
    _bHeld.store(false);
}

}   // namespace WINGL
