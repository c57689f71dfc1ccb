#pragma once
// The hidden windows that carry the window timers of OZTimer and OZAnimator. A window belongs to
// the thread that created it and dies with it, and the UI may run on more than one thread (the
// plug-in runs its own), so each thread that starts a clock gets its own sink window of each class.
// The system timers carry the clock object's address as their identifier; the sink also keeps the
// set of clocks whose timer is set, so a tick of a clock that is gone is ignored.
#include <windows.h>

#include <cstdint>

class OZTimerSink
{
public:
    enum : uint32_t
    {
        kTimer = 0,
        kAnimator = 1,
    };

    // The calling thread's sink window of that kind, created on first use; null when the system
    // refuses to create it (the failure is logged).
    static HWND GetWindow(uint32_t arg_nKind);

    // Sets the clock's system timer on the calling thread's sink window of that kind and notes it
    // as live; false (nothing set) when the window or the timer cannot be made. Setting a live
    // clock again restarts its period. Returns the window used through arg_phwnd.
    static bool SetTimer(uint32_t arg_nKind, const void* arg_pClock, uint32_t arg_nMilliseconds, TIMERPROC arg_pProc,
                         HWND* arg_phwnd);
    // Kills the clock's timer on that window and forgets it; nothing for a null window.
    static void KillTimer(HWND arg_hwnd, const void* arg_pClock);
    // True when the clock's timer is set on that window (a tick for it may be delivered).
    static bool IsLive(HWND arg_hwnd, const void* arg_pClock);
};
