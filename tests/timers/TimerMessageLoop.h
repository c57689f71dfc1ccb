#pragma once
// A message loop for clock tests: dispatches the calling thread's messages until the condition
// holds or the time is up (then false, so a test fails instead of waiting).
#include <windows.h>

#include <functional>

inline bool PumpUntil(const std::function<bool()>& arg_fDone, DWORD arg_nTimeoutMs = 5000)
{
    const DWORD nStart = GetTickCount();
    while (!arg_fDone())
    {
        if (GetTickCount() - nStart > arg_nTimeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// Dispatches messages for the given time.
inline void PumpFor(DWORD arg_nMs)
{
    PumpUntil([] { return false; }, arg_nMs);
}
