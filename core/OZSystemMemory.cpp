#include "core/OZSystem.h"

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
} g_newHandlerInstaller;

}  // namespace

// Nothing refers to this file's installer, so the linker would leave the object out of programs that
// link the static library; the build asks for this symbol (--undefined) to keep it in every program.
extern "C" const int OZSystemNewHandlerAnchor = 1;

void OZSystem::InstallNewHandler()
{
    std::set_new_handler(&OnNewFailed);
}
