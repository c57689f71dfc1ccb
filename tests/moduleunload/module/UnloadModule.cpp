// A module that the module unload test loads and unloads as a host does with the program's
// plug-in: the core linked into a DLL of its own, with a few entry points.
#include "app/OZSplash.h"
#include "core/log/OZCrashGuard.h"
#include "core/internet/OZRequest.h"

#include <cstdint>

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

// Starts the splash screen (its thread runs this module's code until the splash is closed).
extern "C" __declspec(dllexport) void UnloadModuleStartSplash()
{
    OZSplash::Start();
}

extern "C" __declspec(dllexport) void UnloadModuleCloseSplash()
{
    OZSplash::Close();
}
