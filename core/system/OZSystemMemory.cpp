#include "core/system/OZSystem.h"
#include "core/system/OZStartupOrder.h"

#include <windows.h>

#include <new>

void OZSystem::OutOfMemory()
{
    MessageBoxW(nullptr, L"Insufficient memory for operation... Application will terminate.",
                L"Memory allocation error!", MB_OK | MB_ICONERROR);
    ExitProcess(static_cast<UINT>(-1));
}

namespace {

void OnNewFailed()
{
    OZSystem::OutOfMemory();
}

// Installed before main so that no allocation of the program can throw std::bad_alloc past a
// subsystem boundary.
struct OZNewHandlerInstaller
{
    OZNewHandlerInstaller() { OZSystem::InstallNewHandler(); }
} g_newHandlerInstaller OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

}   // namespace

// Nothing refers to this file's installer: the anchor keeps it in every program.
OZ_STARTUP_ANCHOR(OZSystemNewHandler)

void OZSystem::InstallNewHandler()
{
    std::set_new_handler(&OnNewFailed);
}
