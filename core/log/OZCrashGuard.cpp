#include "core/log/OZCrashGuard.h"

#include "core/log/OZLog.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <exception>

namespace {

std::atomic<uint32_t> g_bInstalled{0};
LPTOP_LEVEL_EXCEPTION_FILTER g_pPreviousFilter = nullptr;
std::terminate_handler g_pfnPreviousTerminate = nullptr;
using OZSignalHandler = void (*)(int);
OZSignalHandler g_pfnPreviousAbort = SIG_DFL;

// A C++ exception that nothing catches ends the program through std::terminate (this module's
// run-time's), and a plug-in's own run-time ends it through abort: neither passes the filter. Both
// run the crash path, then end the program as they would have.
void OnTerminate()
{
    OZLog::WriteCrashDump(nullptr);
    if (g_pfnPreviousTerminate)
        g_pfnPreviousTerminate();
    std::abort();
}

void OnAbort(int arg_nSignal)
{
    OZLog::WriteCrashDump(nullptr);
    const OZSignalHandler pfnPrevious = g_pfnPreviousAbort;
    if (pfnPrevious != SIG_DFL && pfnPrevious != SIG_IGN && pfnPrevious != SIG_ERR && pfnPrevious)
        pfnPrevious(arg_nSignal);
}

// Inside a host the filter is code of the plug-in's module: when the host unloads the module, the
// process's filter must not be left pointing into it. The program's own executable keeps its filter
// to the end, so a fault while the process ends is still reported.
struct OZCrashGuardAtUnload
{
    ~OZCrashGuardAtUnload()
    {
        HMODULE hModule = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(&OZCrashGuard::_Filter), &hModule) &&
            hModule != GetModuleHandleW(nullptr))
            OZCrashGuard::Uninstall();
    }
} g_crashGuardAtUnload;

}   // namespace

void OZCrashGuard::Install()
{
    if (g_bInstalled.exchange(1, std::memory_order_acq_rel) != 0)
        return;
    g_pPreviousFilter = SetUnhandledExceptionFilter(&OZCrashGuard::_Filter);
    g_pfnPreviousTerminate = std::set_terminate(&OnTerminate);
    g_pfnPreviousAbort = std::signal(SIGABRT, &OnAbort);
}

void OZCrashGuard::Uninstall()
{
    if (!g_bInstalled.load(std::memory_order_acquire))
        return;
    // Only our own filter is taken out. One installed on top of it stays, and ours stays with it
    // (that filter may hand exceptions on to ours).
    LPTOP_LEVEL_EXCEPTION_FILTER pCurrent = SetUnhandledExceptionFilter(g_pPreviousFilter);
    if (pCurrent != &OZCrashGuard::_Filter)
    {
        SetUnhandledExceptionFilter(pCurrent);
        return;
    }
    g_pPreviousFilter = nullptr;
    if (std::get_terminate() == &OnTerminate)
        std::set_terminate(g_pfnPreviousTerminate);
    // The signal's handler is the C run-time's, which the host shares: ours goes unless another
    // took its place.
    const OZSignalHandler pfnCurrent = std::signal(SIGABRT, g_pfnPreviousAbort);
    if (pfnCurrent != &OnAbort)
        std::signal(SIGABRT, pfnCurrent);
    g_pfnPreviousAbort = SIG_DFL;
    g_bInstalled.store(0, std::memory_order_release);
}

bool OZCrashGuard::IsInstalled()
{
    return g_bInstalled.load(std::memory_order_acquire) != 0;
}

long __stdcall OZCrashGuard::_Filter(_EXCEPTION_POINTERS* arg_pException)
{
    OZLog::WriteCrashDump(arg_pException);
    if (g_pPreviousFilter)
        return g_pPreviousFilter(arg_pException);
    return EXCEPTION_CONTINUE_SEARCH;
}
