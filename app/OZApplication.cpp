#include "app/OZApplication.h"

#include <windows.h>

OZStrW OZApplication::_sAppId;
OZStrW OZApplication::_sProductName;
OZStrW OZApplication::_sSiteUrl;
OZStrW OZApplication::_sTempFolder;
OZStrW OZApplication::_sUserFolder;
uint32_t OZApplication::_sStartTick = GetTickCount();
// Read from the loaded module's own resource: no library is loaded, so this is safe in a DLL's start-up.
OZVersion OZApplication::_sVersion = OZVersion::OfThisModule();

OZStrW OZApplication::GetTempDir()
{
    OZStrW sFolder = _sTempFolder;
    if (!sFolder.empty() && sFolder.back() != L'\\')
        sFolder += L'\\';
    return sFolder;
}
