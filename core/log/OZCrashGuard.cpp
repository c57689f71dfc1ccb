#include "core/log/OZCrashGuard.h"

#include "core/log/OZLog.h"
#include "core/log/OZPluginCall.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <exception>

namespace {

using OZSignalHandler = void (*)(int);

// Only words with nothing to destroy: a filter or handler that stays in another module's chain after
// this module has been unloaded (pinned) still reads them.
std::atomic<uint32_t> g_bActive{0};     // the crash path runs; otherwise everything is handed on
std::atomic<uint32_t> g_bFilterIn{0};   // the filter is in the process's chain
std::atomic<uint32_t> g_bAbortIn{0};    // the abort handler is in the C run-time's table
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_pPreviousFilter{nullptr};
std::atomic<OZSignalHandler> g_pfnPreviousAbort{SIG_DFL};
std::terminate_handler g_pfnPreviousTerminate = nullptr;

// Where code lies: this module's image, and the system's libraries that a fault or an abort passes
// through on its way from the code that caused it (the C run-time's string and memory functions,
// RaiseException, abort). Taken once at installation, read on the crash path without a lock.
struct OZImage
{
    uintptr_t nStart = 0;
    uintptr_t nEnd = 0;
    bool Holds(uintptr_t arg_n) const { return arg_n >= nStart && arg_n < nEnd; }
};
bool g_bPluginMode = false;
OZImage g_sOwn;
OZImage g_asSystem[6];

OZImage ImageOf(HMODULE arg_hModule)
{
    OZImage sImage;
    if (!arg_hModule)
        return sImage;
    const uintptr_t nBase = reinterpret_cast<uintptr_t>(arg_hModule);
    const IMAGE_DOS_HEADER* psDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(nBase);
    const IMAGE_NT_HEADERS* psNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(nBase + psDos->e_lfanew);
    sImage.nStart = nBase;
    sImage.nEnd = nBase + psNt->OptionalHeader.SizeOfImage;
    return sImage;
}

HMODULE OwnModule()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OZCrashGuard::_Filter), &hModule);
    return hModule;
}

void NoteImages()
{
    const HMODULE hOwn = OwnModule();
    g_bPluginMode = hOwn && hOwn != GetModuleHandleW(nullptr);
    g_sOwn = ImageOf(hOwn);
    const wchar_t* const apszSystem[] = {L"ntdll.dll",  L"kernelbase.dll", L"kernel32.dll",
                                         L"msvcrt.dll", L"ucrtbase.dll",   L"vcruntime140.dll"};
    static_assert(sizeof(apszSystem) / sizeof(apszSystem[0]) == sizeof(g_asSystem) / sizeof(g_asSystem[0]));
    for (size_t i = 0; i < sizeof(g_asSystem) / sizeof(g_asSystem[0]); ++i)
        g_asSystem[i] = ImageOf(GetModuleHandleW(apszSystem[i]));
}

bool InSystem(uintptr_t arg_nAddress)
{
    for (const OZImage& rsImage : g_asSystem)
    {
        if (rsImage.Holds(arg_nAddress))
            return true;
    }
    return false;
}

// True when the fault comes from this module's code: the first frame, from the faulting one up, that
// is not in a system library lies in this module. The walk reads only the faulting thread's stack.
bool FaultIsOwn(const CONTEXT& arg_rContext)
{
    CONTEXT sContext = arg_rContext;
    // The filter runs on the faulting thread, below its faulting frame: the frames to read lie
    // between here and the top of the stack's committed pages.
    MEMORY_BASIC_INFORMATION sStack = {};
    if (!VirtualQuery(&sContext, &sStack, sizeof(sStack)))
        return false;
    const uintptr_t nStackLow = reinterpret_cast<uintptr_t>(&sContext);
    const uintptr_t nStackHigh = reinterpret_cast<uintptr_t>(sStack.BaseAddress) + sStack.RegionSize;
    for (int nFrame = 0; nFrame < 32; ++nFrame)
    {
        const uintptr_t nPc = sContext.Rip;
        if (g_sOwn.Holds(nPc))
            return true;
        if (!InSystem(nPc))
            return false;
        DWORD64 nImageBase = 0;
        PRUNTIME_FUNCTION psFunction = RtlLookupFunctionEntry(nPc, &nImageBase, nullptr);
        if (psFunction)
        {
            void* pHandlerData = nullptr;
            DWORD64 nEstablisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, nImageBase, nPc, psFunction, &sContext, &pHandlerData, &nEstablisher,
                             nullptr);
        }
        else
        {
            // A leaf function: its return address is on top of the stack.
            if (sContext.Rsp < nStackLow || sContext.Rsp + 8 > nStackHigh)
                return false;
            sContext.Rip = *reinterpret_cast<const DWORD64*>(sContext.Rsp);
            sContext.Rsp += 8;
        }
        if (sContext.Rsp < nStackLow || sContext.Rsp >= nStackHigh)
            return false;
    }
    return false;
}

// True when the abort comes from this module's code: past this handler's own frames and the C
// run-time's (raise, abort), the first caller lies in this module.
bool AbortIsOwn()
{
    void* apFrames[48] = {};
    const USHORT nFrames = RtlCaptureStackBackTrace(0, 48, apFrames, nullptr);
    USHORT i = 0;
    while (i < nFrames && g_sOwn.Holds(reinterpret_cast<uintptr_t>(apFrames[i])))
        ++i;
    for (; i < nFrames; ++i)
    {
        const uintptr_t nFrame = reinterpret_cast<uintptr_t>(apFrames[i]);
        if (!InSystem(nFrame))
            return g_sOwn.Holds(nFrame);
    }
    return false;
}

// What the crash path takes: everything in the program's own executable; inside a host only what
// is this module's (its code, its calls into plug-ins).
bool Takes(const _EXCEPTION_POINTERS* arg_pException)
{
    if (!g_bActive.load(std::memory_order_acquire))
        return false;
    if (!g_bPluginMode || OZPluginCall::OnThisThread())
        return true;
    return arg_pException ? arg_pException->ContextRecord && FaultIsOwn(*arg_pException->ContextRecord) : AbortIsOwn();
}

// A C++ exception that nothing catches ends the program through std::terminate (this module's
// run-time's, which only this module's code reaches), and a plug-in's own run-time ends it through
// abort: neither passes the filter. Both run the crash path, then end the program as they would have.
void OnTerminate()
{
    if (g_bActive.load(std::memory_order_acquire))
        OZLog::WriteCrashDump(nullptr);
    if (g_pfnPreviousTerminate)
        g_pfnPreviousTerminate();
    std::abort();
}

void OnAbort(int arg_nSignal)
{
    if (Takes(nullptr))
        OZLog::WriteCrashDump(nullptr);
    const OZSignalHandler pfnPrevious = g_pfnPreviousAbort.load(std::memory_order_acquire);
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
        if (g_bPluginMode)
            OZCrashGuard::Uninstall();
    }
} g_crashGuardAtUnload;

}   // namespace

void OZCrashGuard::Install()
{
    if (g_bActive.load(std::memory_order_acquire))
        return;
    NoteImages();
    if (!g_bFilterIn.load(std::memory_order_acquire))
    {
        g_pPreviousFilter.store(SetUnhandledExceptionFilter(&OZCrashGuard::_Filter), std::memory_order_release);
        g_bFilterIn.store(1, std::memory_order_release);
    }
    if (std::get_terminate() != &OnTerminate)
        g_pfnPreviousTerminate = std::set_terminate(&OnTerminate);
    if (!g_bAbortIn.load(std::memory_order_acquire))
    {
        g_pfnPreviousAbort.store(std::signal(SIGABRT, &OnAbort), std::memory_order_release);
        g_bAbortIn.store(1, std::memory_order_release);
    }
    g_bActive.store(1, std::memory_order_release);
}

void OZCrashGuard::Uninstall()
{
    // From here on whatever still reaches the filter or the handlers goes straight on.
    g_bActive.store(0, std::memory_order_release);
    // The filter comes out only while it is the process's own. One installed on top of it (another
    // module's, or the host's own set again) may hand exceptions on to it: it stays in that chain.
    if (g_bFilterIn.load(std::memory_order_acquire))
    {
        const LPTOP_LEVEL_EXCEPTION_FILTER pCurrent = SetUnhandledExceptionFilter(g_pPreviousFilter.load());
        if (pCurrent == &OZCrashGuard::_Filter)
        {
            g_bFilterIn.store(0, std::memory_order_release);
            g_pPreviousFilter.store(nullptr, std::memory_order_release);
        }
        else
            SetUnhandledExceptionFilter(pCurrent);
    }
    // The terminate handler is this module's own run-time's: nothing outside the module reaches it.
    if (std::get_terminate() == &OnTerminate)
        std::set_terminate(g_pfnPreviousTerminate);
    // The signal's table is the C run-time's, which the host and other modules share: ours goes,
    // whatever became of the filter, unless another took its place (and may call ours).
    if (g_bAbortIn.load(std::memory_order_acquire))
    {
        const OZSignalHandler pfnCurrent = std::signal(SIGABRT, g_pfnPreviousAbort.load());
        if (pfnCurrent == &OnAbort)
            g_bAbortIn.store(0, std::memory_order_release);
        else
            std::signal(SIGABRT, pfnCurrent);
    }
    // What stays in another's chain must find this code mapped for as long as the process lives.
    if (g_bPluginMode && (g_bFilterIn.load(std::memory_order_acquire) || g_bAbortIn.load(std::memory_order_acquire)))
    {
        HMODULE hModule = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&OZCrashGuard::_Filter), &hModule);
    }
}

bool OZCrashGuard::IsInstalled()
{
    return g_bActive.load(std::memory_order_acquire) != 0;
}

long __stdcall OZCrashGuard::_Filter(_EXCEPTION_POINTERS* arg_pException)
{
    if (Takes(arg_pException))
        OZLog::WriteCrashDump(arg_pException);
    const LPTOP_LEVEL_EXCEPTION_FILTER pPrevious = g_pPreviousFilter.load(std::memory_order_acquire);
    if (pPrevious)
        return pPrevious(arg_pException);
    return EXCEPTION_CONTINUE_SEARCH;
}
