/*
 * Hooks the process's unhandled-exception filter to write a crash dump, then hands the exception
 * to the filter that was there before.
 */
#include "core/OZCrashGuard.h"

#include "core/OZLog.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<uint32_t> g_bInstalled{0};
LPTOP_LEVEL_EXCEPTION_FILTER g_pPreviousFilter = nullptr;

}  // namespace

void OZCrashGuard::Install()
{
    // The exchange lets one caller through; a second installation would save _Filter as its own
    // predecessor and recurse.
    if (g_bInstalled.exchange(1, std::memory_order_acq_rel) != 0)
        return;
    g_pPreviousFilter = SetUnhandledExceptionFilter(&OZCrashGuard::_Filter);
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
