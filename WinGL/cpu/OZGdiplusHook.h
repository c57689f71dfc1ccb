#pragma once
// GDI+ started without a thread of its own hands out a notification hook, which must be installed on
// a thread that pumps messages and removed on that same thread before the thread ends (removed
// elsewhere, or never, it is left behind on a thread that is gone). One thread holds the hook at a
// time: the first that needs GDI+ installs it and removes it as it ends; the next thread that needs
// GDI+ then installs it again.
#include "WinGL/cpu/WinGLGdiplus.h"

#include <atomic>

namespace WINGL {

class OZGdiplusHook
{
public:
    OZGdiplusHook(Gdiplus::NotificationHookProc arg_fnHook, Gdiplus::NotificationUnhookProc arg_fnUnhook)
        : _fnHook(arg_fnHook), _fnUnhook(arg_fnUnhook)
    {
    }
    OZGdiplusHook(const OZGdiplusHook&) = delete;
    OZGdiplusHook& operator=(const OZGdiplusHook&) = delete;

    // Installs the hook on the calling thread unless a thread holds it. True when this thread holds
    // it afterwards.
    bool Attach();

    // Run on the holding thread as it ends.
    void _Detach(ULONG_PTR arg_nToken);

private:
    Gdiplus::NotificationHookProc _fnHook;
    Gdiplus::NotificationUnhookProc _fnUnhook;
    std::atomic<bool> _bHeld{false};
};

}   // namespace WINGL
