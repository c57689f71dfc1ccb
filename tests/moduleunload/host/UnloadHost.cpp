// A host of the core's module as a plug-in host is one: an exception filter and an abort handler of
// its own from the start, then the steps its first argument lists, in order, then an ending of its
// own. Its exit code tells which of its handlers ended it.
//
// Steps (separated by spaces):
//   A+ / B+   load the module (B: a second copy under another name, as another plug-in with a crash
//             reporter of the usual kind) and install its crash guard
//   A. / B.   the module's product ends (its guard gives back what it can)
//   A- / B-   free the module
//   H         the host sets its filter and abort handler again, each handing on to what it found
//   L         module A opens a log of "NorvaneTest-moduleunload"/"Crash" that sends to the site in
//             NORVANE_SITE_URL
// Endings: abort, fault (the host's own), module-fault (in module A's code), call-fault (in a host
// function that module A calls as a plug-in).
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr UINT kFilterExit = 0xF000;   // the host's first filter ended the process
constexpr UINT kAbortExit = 0xA000;    // the host's first abort handler did
constexpr UINT kFilterAgainRan = 1;    // added when the filter set again ran before
constexpr UINT kAbortAgainRan = 2;     // added when the abort handler set again ran before

volatile UINT g_nRan = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_pBelowAgain = nullptr;
void (*g_pfnAbortBelowAgain)(int) = SIG_DFL;

// The host ends the process at once: nothing else of it may run after its own handler.
LONG WINAPI HostFilter(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), kFilterExit | g_nRan);
    return EXCEPTION_EXECUTE_HANDLER;
}

void HostAbort(int)
{
    TerminateProcess(GetCurrentProcess(), kAbortExit | g_nRan);
}

LONG WINAPI HostFilterAgain(EXCEPTION_POINTERS* arg_pException)
{
    g_nRan = g_nRan | kFilterAgainRan;
    return g_pBelowAgain ? g_pBelowAgain(arg_pException) : EXCEPTION_CONTINUE_SEARCH;
}

void HostAbortAgain(int arg_nSignal)
{
    g_nRan = g_nRan | kAbortAgainRan;
    if (g_pfnAbortBelowAgain != SIG_DFL && g_pfnAbortBelowAgain != SIG_IGN && g_pfnAbortBelowAgain != SIG_ERR)
        g_pfnAbortBelowAgain(arg_nSignal);
}

void HostsOwnPlugin()
{
    volatile int* pNowhere = nullptr;
    *pNowhere = 2;
}

template <typename T> T Export(HMODULE arg_hModule, const char* arg_pszName)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(arg_hModule, arg_pszName)));
}

// This program's folder, where the modules are built too.
void BesideThis(const wchar_t* arg_pszName, wchar_t* arg_pszPath)
{
    GetModuleFileNameW(nullptr, arg_pszPath, 32768);
    wchar_t* pszSlash = std::wcsrchr(arg_pszPath, L'\\');
    if (pszSlash)
        lstrcpynW(pszSlash + 1, arg_pszName, 64);
}

}   // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc != 3)
        return 100;
    SetUnhandledExceptionFilter(&HostFilter);
    std::signal(SIGABRT, &HostAbort);

    static wchar_t s_aszPath[2][32768];
    BesideThis(L"unload_module.dll", s_aszPath[0]);
    BesideThis(L"unload_other.dll", s_aszPath[1]);
    HMODULE ahModule[2] = {};
    char szSteps[512] = {};
    std::strncpy(szSteps, argv[1], sizeof(szSteps) - 1);
    for (char* pszStep = std::strtok(szSteps, " "); pszStep; pszStep = std::strtok(nullptr, " "))
    {
        const int nModule = pszStep[0] == 'B' ? 1 : 0;
        if (std::strcmp(pszStep, "H") == 0)
        {
            g_pBelowAgain = SetUnhandledExceptionFilter(&HostFilterAgain);
            g_pfnAbortBelowAgain = std::signal(SIGABRT, &HostAbortAgain);
        }
        else if (std::strcmp(pszStep, "L") == 0)
        {
            wchar_t szSite[2048] = {};
            GetEnvironmentVariableW(L"NORVANE_SITE_URL", szSite, 2048);
            using PFNOPENLOG = void (*)(const wchar_t*, const wchar_t*, const wchar_t*);
            const PFNOPENLOG pfnOpen = Export<PFNOPENLOG>(ahModule[0], "UnloadModuleOpenLog");
            if (!pfnOpen)
                return 101;
            pfnOpen(L"NorvaneTest-moduleunload", L"Crash", szSite);
        }
        else if (pszStep[1] == '+' || pszStep[1] == '.')
        {
            const bool bLoad = pszStep[1] == '+';
            if (bLoad)
                ahModule[nModule] = LoadLibraryW(s_aszPath[nModule]);
            using PFNGUARD = void (*)();
            const PFNGUARD pfnGuard = Export<PFNGUARD>(ahModule[nModule], bLoad ? "UnloadModuleInstallCrashGuard"
                                                                                : "UnloadModuleUninstallCrashGuard");
            if (!pfnGuard)
                return 102;
            pfnGuard();
        }
        else if (pszStep[1] == '-')
        {
            if (!ahModule[nModule] || !FreeLibrary(ahModule[nModule]))
                return 103;
            ahModule[nModule] = nullptr;
        }
        else
            return 104;
    }

    const char* pszEnding = argv[2];
    if (std::strcmp(pszEnding, "abort") == 0)
        std::abort();
    if (std::strcmp(pszEnding, "fault") == 0)
    {
        volatile int* pNowhere = nullptr;
        *pNowhere = 1;
    }
    if (std::strcmp(pszEnding, "module-fault") == 0)
    {
        using PFNFAULT = void (*)();
        const PFNFAULT pfnFault = Export<PFNFAULT>(ahModule[0], "UnloadModuleFault");
        if (pfnFault)
            pfnFault();
    }
    if (std::strcmp(pszEnding, "call-fault") == 0)
    {
        using PFNCALL = void (*)(void (*)());
        const PFNCALL pfnCall = Export<PFNCALL>(ahModule[0], "UnloadModuleCallPlugin");
        if (pfnCall)
            pfnCall(&HostsOwnPlugin);
    }
    return 105;
}
