#include "app/OZApplication.h"

#include "core/log/OZCrashGuard.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZStartupOrder.h"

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

}   // namespace

OZStrW OZApplication::GetTempDir()
{
    OZStrW sFolder = _sTempFolder;
    if (!sFolder.empty() && sFolder.back() != L'\\')
        sFolder += L'\\';
    return sFolder;
}

namespace {

OZStrW SiteUrlOf(const OZStrW& arg_sGiven)
{
    OZStrW sUrl = arg_sGiven;
    wchar_t szValue[2048] = {};
    const DWORD nLength = GetEnvironmentVariableW(L"NORVANE_SITE_URL", szValue, 2048);
    if (nLength > 0 && nLength < 2048)
        sUrl = szValue;
    while (!sUrl.empty() && sUrl.back() == L'/')
        sUrl.pop_back();
    return sUrl;
}

}   // namespace

void OZApplication::Startup(const OZStrW& arg_sMaker, const OZStrW& arg_sProduct, const OZStrW& arg_sSiteUrl)
{
    _sAppId = kAppId;
    _sSiteUrl = SiteUrlOf(arg_sSiteUrl);
    _sProductName = arg_sProduct;
    _sUserFolder = OZFileSystem::GetUserDataFolder(arg_sMaker, arg_sProduct);
    OZSettingsStore::Init(arg_sMaker, arg_sProduct);

    // An absent setting is not written: the system temp folder stays the default.
    OZStrW sTemp = OZSettingsStore::GetString(L"appTempDir", OZStrW());
    if (sTemp.empty())
        sTemp = OZFileSystem::GetTempFolder() + arg_sProduct + L"\\";
    _sTempFolder = sTemp;

    // Before the log opens: from here on a crash leaves a dump and reports this run's log.
    OZCrashGuard::Install();
    OZLog::Open(1);
    OZFileSystem::CreateFolder(_sTempFolder);

    OZLog::LogApp();
    OZLog::LogCPU();
    OZLog::LogOS();
    OZLog::LogRAM();
    OZLog::LogHDD();
    OZLog::LogMon();
}
