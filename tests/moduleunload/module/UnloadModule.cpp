// A module that the module unload test loads and unloads as a host does with the program's
// plug-in: the core linked into a DLL of its own, with a few entry points.
#include "app/OZApplication.h"
#include "app/OZSplash.h"
#include "core/log/OZCrashGuard.h"
#include "core/log/OZLog.h"
#include "core/log/OZPluginCall.h"
#include "core/system/OZSettingsStore.h"
#include "core/internet/OZRequest.h"
#include "core/threads/OZThread.h"
#include "core/threads/OZThreadExit.h"

#include <pthread.h>
#include <windows.h>

#include <cstdint>

// As the program's module does, the thread that lets this module go gives back its record once the
// static objects are destroyed.
BOOL WINAPI DllMain(HINSTANCE, DWORD arg_nReason, LPVOID arg_pReserved)
{
    if (arg_nReason == DLL_PROCESS_DETACH && !arg_pReserved)
        OZThreadExit::ModuleLeaving();
    return TRUE;
}

// Starts an asynchronous GET with the given time-out that nobody listens to, as the log's start-up
// upload does.
extern "C" __declspec(dllexport) void UnloadModuleStartRequest(const wchar_t* arg_pszUrl, uint32_t arg_nTimeout)
{
    Internet::OZRequest::SetTimeout(arg_nTimeout);
    (new Internet::OZRequest(arg_pszUrl, 1, OZStrW(), nullptr, 0))->Release();
}

extern "C" __declspec(dllexport) void UnloadModuleInstallCrashGuard()
{
    OZCrashGuard::Install();
}

// What the program's module does when its product ends inside a host.
extern "C" __declspec(dllexport) void UnloadModuleUninstallCrashGuard()
{
    OZCrashGuard::Uninstall();
}

// Opens a log of the maker's and product's, whose crash path sends to the site, as a start does: a
// crash the guard takes leaves a dump beside it.
extern "C" __declspec(dllexport) void UnloadModuleOpenLog(const wchar_t* arg_pszMaker, const wchar_t* arg_pszProduct,
                                                          const wchar_t* arg_pszSite)
{
    OZSettingsStore::Init(arg_pszMaker, arg_pszProduct);
    OZApplication::_sSiteUrl = arg_pszSite;
    OZLog::Open(0);
}

// A fault in the module's own code.
extern "C" __declspec(dllexport) void UnloadModuleFault()
{
    volatile int* pNowhere = nullptr;
    *pNowhere = 1;
}

// A call into a plug-in, marked as the program's hosts mark theirs; the plug-in is the caller's
// function.
extern "C" __declspec(dllexport) void UnloadModuleCallPlugin(void (*arg_pfnPlugin)())
{
    const OZPluginCall call(L"C:\\Plug-ins\\Caller.dll", L"effOpen");
    arg_pfnPlugin();
}

// Starts the splash screen (its thread runs this module's code until the splash is closed).
extern "C" __declspec(dllexport) void UnloadModuleStartSplash()
{
    OZSplash::Start();
}

extern "C" __declspec(dllexport) void UnloadModuleCloseSplash()
{
    OZSplash::Close();
}

namespace {

struct LETTINGGO
{
    HMODULE hModule = nullptr;   // the thread's reference on this module
    HANDLE hReady = nullptr;
    HANDLE hGo = nullptr;
};

DWORD WINAPI LettingGoThread(void* arg_p)
{
    LETTINGGO* psRun = static_cast<LETTINGGO*>(arg_p);
    const HMODULE hModule = psRun->hModule;
    const HANDLE hGo = psRun->hGo;
    // As the program's threads do once they touch a thread-local value, wait on a condition or
    // throw: the thread library keeps a record of the thread.
    (void)pthread_self();
    SetEvent(psRun->hReady);
    delete psRun;
    WaitForSingleObject(hGo, INFINITE);
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}

}   // namespace

// Starts a thread of this module that holds a reference on it and, once arg_hGo is set, lets it go as
// its last step, as the program's threads that may outlive their host's hold do. Returns the
// thread's handle once the thread waits for arg_hGo.
extern "C" __declspec(dllexport) HANDLE UnloadModuleStartThreadLettingGo(HANDLE arg_hGo)
{
    LETTINGGO* psRun = new LETTINGGO;
    psRun->hGo = arg_hGo;
    psRun->hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&LettingGoThread),
                            &psRun->hModule))
        psRun->hModule = nullptr;
    const HANDLE hReady = psRun->hReady;
    const HANDLE hThread = CreateThread(nullptr, 0, &LettingGoThread, psRun, 0, nullptr);
    if (hThread)
        WaitForSingleObject(hReady, INFINITE);
    else
    {
        if (psRun->hModule)
            FreeLibrary(psRun->hModule);
        delete psRun;
    }
    CloseHandle(hReady);
    return hThread;
}

namespace {

// A worker of the program's kind (a decoder whose owner stopped waiting for it) that waits for the
// event before it ends, at most a minute.
class OZWaitingWorker : public OZThread
{
public:
    explicit OZWaitingWorker(HANDLE arg_hGo) : OZThread(1, nullptr, 0), _hGo(arg_hGo) {}

protected:
    void _OnThread(uint64_t) override { WaitForSingleObject(_hGo, 60000); }

private:
    HANDLE _hGo;
};

}   // namespace

// Starts such a worker, its creator's reference let go at once; returns a handle on its thread.
extern "C" __declspec(dllexport) HANDLE UnloadModuleStartWorker(HANDLE arg_hGo)
{
    OZWaitingWorker* pWorker = new OZWaitingWorker(arg_hGo);
    HANDLE hThread = nullptr;
    if (pWorker->GetHandle())
        DuplicateHandle(GetCurrentProcess(), pWorker->GetHandle(), GetCurrentProcess(), &hThread, SYNCHRONIZE, FALSE,
                        0);
    pWorker->Resume();
    pWorker->Release();
    return hThread;
}
