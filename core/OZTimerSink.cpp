/*
 * Gives each thread its own hidden windows, one per kind, for Win32 timers to belong to, and lists
 * the clocks whose timer is set on that thread. SetTimer gets its window from GetWindow, which
 * makes it on first use, and passes the clock's address as the timer id. The list is per thread,
 * so a clock has to be killed and asked about on the thread that set it.
 */
#include "core/OZTimerSink.h"

#include "core/OZLog.h"

#include <algorithm>
#include <vector>

namespace {

const wchar_t* const kClassNames[] = {L"OZTimer::_HWND()", L"OZAnimator::_hwndSink"};

// The sink state of one thread; the system destroys the windows when the thread ends.
struct OZThreadSinks
{
    // Indexed by the kind, in step with kClassNames.
    HWND ahwnd[2] = {nullptr, nullptr};
    std::vector<const void*> vpLive;   // clocks whose timer is set on this thread
};

thread_local OZThreadSinks t_sinks;

HINSTANCE ModuleOfThisCode()
{
    HMODULE hModule = nullptr;
    // The function's own address finds the module this code is linked into, EXE or DLL. The
    // reference count stays as it was, so nobody has to free the handle.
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

}  // namespace

HWND OZTimerSink::GetWindow(uint32_t arg_nKind)
{
    if (arg_nKind > kAnimator)
        return nullptr;
    HWND& rhwnd = t_sinks.ahwnd[arg_nKind];
    // A remembered window may have been destroyed since; its handle is then dropped and a new
    // window made.
    if (rhwnd && IsWindow(rhwnd))
        return rhwnd;
    rhwnd = nullptr;
    const HINSTANCE hInstance = ModuleOfThisCode();
    if (!OZ_CHECK(RegisterSinkClass(arg_nKind, hInstance), L"Can't register the timer window class",
                  L"OZTimerSink::GetWindow"))
        return nullptr;
    rhwnd = CreateWindowExW(0, kClassNames[arg_nKind], L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, hInstance,
                            nullptr);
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
    std::vector<const void*>& rvpLive = t_sinks.vpLive;
    // Setting a clock again replaces its system timer, since window and id are the same, so the
    // list keeps one entry for it.
    if (std::find(rvpLive.begin(), rvpLive.end(), arg_pClock) == rvpLive.end())
        rvpLive.push_back(arg_pClock);
    return true;
}

void OZTimerSink::KillTimer(HWND arg_hwnd, const void* arg_pClock)
{
    // Without a window there is no timer to stop, but the clock still leaves the list.
    if (arg_hwnd)
        ::KillTimer(arg_hwnd, reinterpret_cast<UINT_PTR>(arg_pClock));
    std::vector<const void*>& rvpLive = t_sinks.vpLive;
    rvpLive.erase(std::remove(rvpLive.begin(), rvpLive.end(), arg_pClock), rvpLive.end());
}

// Compares addresses and never follows the pointer, so it can be asked about a clock that is
// already gone.
bool OZTimerSink::IsLive(const void* arg_pClock)
{
    const std::vector<const void*>& rvpLive = t_sinks.vpLive;
    return std::find(rvpLive.begin(), rvpLive.end(), arg_pClock) != rvpLive.end();
}
