#pragma once
// How a test waits: on its own thread, handing on the messages queued for it round after round until
// a condition holds or a time limit passes (its timers, posts and windows need the thread's queue);
// or, when another thread or process brings the condition about, only looking at it now and then.
#include "gui/OZWinUI.h"

#include <windows.h>

#include <functional>

namespace OZTestPump {

// How each queued message is handled.
enum class HANDLING
{
    Dispatch,    // straight to its window procedure
    Translate,   // key presses become character messages too, as in a plain message loop
    RunLoop,     // as the program's run loop does: inside the UI lock, objects released after it
};

// How a pump goes about it. Callers differ on purpose: a test written against the run loop's
// handling, or against what one more round would have handled, keeps what it was written against.
struct PUMP
{
    HANDLING eHandling = HANDLING::Translate;
    DWORD nIdleMs = 10;        // the longest wait for new messages between rounds
    bool bPumpFirst = false;   // handle what is queued even when the condition holds already
    bool bPumpAfter = false;   // once more after it held, for what its last step posted
    // The condition is looked at after every message rather than once the queue has run dry: a wait
    // for one event (a window's next frame) ends with it, not after whatever the queue brings on
    // meanwhile (the frames after it, while each takes longer than the repaint period).
    bool bEachMessage = false;

    PUMP& Handling(HANDLING arg_eHandling)
    {
        eHandling = arg_eHandling;
        return *this;
    }
    PUMP& IdleMs(DWORD arg_nMs)
    {
        nIdleMs = arg_nMs;
        return *this;
    }
    PUMP& PumpFirst()
    {
        bPumpFirst = true;
        return *this;
    }
    PUMP& PumpAfter()
    {
        bPumpAfter = true;
        return *this;
    }
    PUMP& EachMessage()
    {
        bEachMessage = true;
        return *this;
    }
};

// Set once a pump met the quit message (closing the last window posts it): it is noted, never
// handled, so that it ends no loop of a later test.
inline bool& QuitSeen()
{
    static bool s_bSeen = false;
    return s_bSeen;
}

// Handles one message taken from the queue.
inline void PumpMessage(MSG& arg_rMsg, HANDLING arg_eHandling)
{
    if (arg_rMsg.message == WM_QUIT)
        QuitSeen() = true;
    else if (arg_eHandling == HANDLING::RunLoop)
        OZWinUI::HandleMessage(arg_rMsg, nullptr);
    else
    {
        if (arg_eHandling == HANDLING::Translate)
            TranslateMessage(&arg_rMsg);
        DispatchMessageW(&arg_rMsg);
    }
}

// Handles every message queued for this thread now.
inline void PumpPending(HANDLING arg_eHandling = HANDLING::Translate)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        PumpMessage(msg, arg_eHandling);
}

// Handles the messages queued for this thread now until the condition holds after one of them, the
// rest left queued; answers the condition.
inline bool PumpPendingUntil(const std::function<bool()>& arg_fnDone, HANDLING arg_eHandling)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        PumpMessage(msg, arg_eHandling);
        if (arg_fnDone())
            return true;
    }
    return arg_fnDone();
}

// Handles this thread's messages until the condition holds or the limit (milliseconds) has passed;
// answers the condition.
inline bool PumpUntil(const std::function<bool()>& arg_fnDone, DWORD arg_nLimitMs = 5000,
                      const PUMP& arg_rsPump = PUMP())
{
    const ULONGLONG nEnd = GetTickCount64() + arg_nLimitMs;
    bool bDone = !arg_rsPump.bPumpFirst && arg_fnDone();
    while (!bDone)
    {
        if (arg_rsPump.bEachMessage)
            bDone = PumpPendingUntil(arg_fnDone, arg_rsPump.eHandling);
        else
        {
            PumpPending(arg_rsPump.eHandling);
            bDone = arg_fnDone();
        }
        if (bDone)
            break;
        if (GetTickCount64() >= nEnd)
            return arg_fnDone();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, arg_rsPump.nIdleMs, QS_ALLINPUT);
    }
    if (arg_rsPump.bPumpAfter)
        PumpPending(arg_rsPump.eHandling);
    return true;
}

// Handles every message for that long (timers included).
inline void PumpFor(DWORD arg_nMs, const PUMP& arg_rsPump = PUMP())
{
    PumpUntil([] { return false; }, arg_nMs, arg_rsPump);
}

// Looks at the condition every interval until it holds or the limit has passed, handling no messages
// (another thread or process brings it about); answers the condition. The interval is the caller's:
// a look too often can take the time the other side needs.
template <class F> bool WaitFor(F&& arg_fnDone, DWORD arg_nLimitMs, DWORD arg_nIntervalMs)
{
    const ULONGLONG nEnd = GetTickCount64() + arg_nLimitMs;
    while (!arg_fnDone())
    {
        if (GetTickCount64() >= nEnd)
            return arg_fnDone();
        Sleep(arg_nIntervalMs);
    }
    return true;
}

}   // namespace OZTestPump
