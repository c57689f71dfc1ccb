#pragma once
// What waits in this thread's queue: a test checks that no message queued for later still names an
// object that has gone. Only application messages (WM_APP and on) are looked at; they are taken out
// and put back in their order.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OZQueuedMessages {

// How many queued application messages carry a parameter that points into [arg_pBegin, +arg_nBytes).
inline uint32_t Naming(const void* arg_pBegin, size_t arg_nBytes)
{
    const auto nBegin = reinterpret_cast<uintptr_t>(arg_pBegin);
    const auto Inside = [&](uintptr_t arg_nWord) { return arg_nWord >= nBegin && arg_nWord - nBegin < arg_nBytes; };
    std::vector<MSG> vQueued;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_APP, 0xBFFF, PM_REMOVE | PM_NOYIELD))
        vQueued.push_back(msg);
    uint32_t nNaming = 0;
    for (const MSG& rMsg : vQueued)
    {
        if (Inside(rMsg.wParam) || Inside(static_cast<uintptr_t>(rMsg.lParam)))
            ++nNaming;
        if (rMsg.hwnd)
            PostMessageW(rMsg.hwnd, rMsg.message, rMsg.wParam, rMsg.lParam);
        else
            PostThreadMessageW(GetCurrentThreadId(), rMsg.message, rMsg.wParam, rMsg.lParam);
    }
    return nNaming;
}

}   // namespace OZQueuedMessages
