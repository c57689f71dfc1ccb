#include "core/threads/OZTimerSink.h"

#include "core/log/OZLog.h"
#include "core/system/OZStartupOrder.h"

#include <algorithm>
#include <vector>

namespace {

const wchar_t* const kClassNames[] = {L"OZTimer::_HWND()", L"OZAnimator::_hwndSink"};

// The calling thread's sink windows; the system destroys them when the thread ends. Plain handles:
// nothing to destroy when the thread or the process ends.
thread_local HWND t_ahwndSinks[2] = {nullptr, nullptr};

// The clocks whose timer is set, with the window that carries it (UI threads of several plug-in
// instances may use it at once). Built at the first start-up level, so it outlives every clock that
// other subsystems keep in their globals.
struct OZLiveClocks
{
    struct ENTRY
    {
        HWND hwnd;
        const void* pClock;
        bool operator==(const ENTRY& arg_r) const { return hwnd == arg_r.hwnd && pClock == arg_r.pClock; }
    };
    std::vector<ENTRY> vEntries;
    SRWLOCK lock = SRWLOCK_INIT;
} g_liveClocks OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

HINSTANCE ModuleOfThisCode()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &hModule);
    return hModule;
}

bool RegisterSinkClass(uint32_t arg_nKind, HINSTANCE arg_hInstance)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;   // the timers carry their own callbacks
    wc.hInstance = arg_hInstance;
    wc.lpszClassName = kClassNames[arg_nKind];
    // Another thread (or an earlier run of this one) may have registered it already.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}   // namespace

HWND OZTimerSink::GetWindow(uint32_t arg_nKind)
{
    if (arg_nKind > kAnimator)
        return nullptr;
    HWND& rhwnd = t_ahwndSinks[arg_nKind];
    if (rhwnd && IsWindow(rhwnd))
        return rhwnd;
    rhwnd = nullptr;
    const HINSTANCE hInstance = ModuleOfThisCode();
    if (!OZ_CHECK(RegisterSinkClass(arg_nKind, hInstance), L"Can't register the timer window class",
                  L"OZTimerSink::GetWindow"))
        return nullptr;
    rhwnd = CreateWindowExW(0, kClassNames[arg_nKind], L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, hInstance, nullptr);
    OZ_CHECK(rhwnd, L"Can't create the timer window", L"OZTimerSink::GetWindow");
    return rhwnd;
}

bool OZTimerSink::SetTimer(uint32_t arg_nKind, const void* arg_pClock, uint32_t arg_nMilliseconds, TIMERPROC arg_pProc,
                           HWND* arg_phwnd)
{
    const HWND hwnd = GetWindow(arg_nKind);
    *arg_phwnd = hwnd;
    if (!hwnd)
        return false;
    const UINT_PTR nId = reinterpret_cast<UINT_PTR>(arg_pClock);
    if (!::SetTimer(hwnd, nId, arg_nMilliseconds, arg_pProc))
    {
        OZ_CHECK(false, L"Can't set the timer", L"OZTimerSink::SetTimer");
        return false;
    }
    AcquireSRWLockExclusive(&g_liveClocks.lock);
    const OZLiveClocks::ENTRY entry{hwnd, arg_pClock};
    std::vector<OZLiveClocks::ENTRY>& rvEntries = g_liveClocks.vEntries;
    if (std::find(rvEntries.begin(), rvEntries.end(), entry) == rvEntries.end())
        rvEntries.push_back(entry);
    ReleaseSRWLockExclusive(&g_liveClocks.lock);
    return true;
}

void OZTimerSink::KillTimer(HWND arg_hwnd, const void* arg_pClock)
{
    if (!arg_hwnd)
        return;
    ::KillTimer(arg_hwnd, reinterpret_cast<UINT_PTR>(arg_pClock));
    AcquireSRWLockExclusive(&g_liveClocks.lock);
    std::vector<OZLiveClocks::ENTRY>& rvEntries = g_liveClocks.vEntries;
    rvEntries.erase(std::remove(rvEntries.begin(), rvEntries.end(), OZLiveClocks::ENTRY{arg_hwnd, arg_pClock}),
                    rvEntries.end());
    ReleaseSRWLockExclusive(&g_liveClocks.lock);
}

bool OZTimerSink::IsLive(HWND arg_hwnd, const void* arg_pClock)
{
    AcquireSRWLockShared(&g_liveClocks.lock);
    const std::vector<OZLiveClocks::ENTRY>& rvEntries = g_liveClocks.vEntries;
    const bool bLive =
        std::find(rvEntries.begin(), rvEntries.end(), OZLiveClocks::ENTRY{arg_hwnd, arg_pClock}) != rvEntries.end();
    ReleaseSRWLockShared(&g_liveClocks.lock);
    return bLive;
}
