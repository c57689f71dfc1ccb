#include "app/OZApplication.h"

#include "core/OZStartupOrder.h"

#include <windows.h>

// Process facts that core reads: built at core's first level.
OZStrW OZApplication::_sAppId OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sProductName OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sSiteUrl OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sTempFolder OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sUserFolder OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
uint32_t OZApplication::_sStartTick = 0;
// Read from the loaded module's own resource: no library is loaded, so this is safe in a DLL's start-up.
OZVersion OZApplication::_sVersion OZ_STARTUP(OZ_STARTUP_CORE_FIRST) = OZVersion::OfThisModule();

namespace {

// A start-up level applies to objects of class type: this one takes the start tick.
struct OZStartTickAtStartup
{
    OZStartTickAtStartup() { OZApplication::_sStartTick = GetTickCount(); }
} g_startTickAtStartup OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

}  // namespace

OZStrW OZApplication::GetTempDir()
{
    OZStrW sFolder = _sTempFolder;
    if (!sFolder.empty() && sFolder.back() != L'\\')
        sFolder += L'\\';
    return sFolder;
}
