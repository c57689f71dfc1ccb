#include "app/OZApplication.h"

#include "core/log/OZCrashGuard.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/localisation/OZLocale.h"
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
OZStrW OZApplication::_sBaseFolder OZ_STARTUP(OZ_STARTUP_APP);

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

namespace {

// The folder a "Redirect.txt" names: UTF-16 after its 2-byte mark, at most 260 characters, taken
// up to the first NUL and not trimmed. Empty when the file cannot be opened.
OZStrW RedirectOf(const OZStrW& arg_sFile, bool& arg_rbFound)
{
    arg_rbFound = false;
    HANDLE hFile = CreateFileW(arg_sFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return OZStrW();
    arg_rbFound = true;
    // One character more than is read, so that a text that fills the buffer still ends.
    wchar_t szText[261] = {};
    DWORD nRead = 0;
    if (SetFilePointer(hFile, 2, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
        ReadFile(hFile, szText, 520, &nRead, nullptr);
    CloseHandle(hFile);
    return OZStrW(szText);
}

}   // namespace

OZApplication::OZApplication(const OZStrW& arg_sAppId)
{
    _sAppId = arg_sAppId;
    _sBaseFolder = OZFileSystem::GetUserDataFolder(OZSettingsStore::GetCompany(), OZSettingsStore::GetProduct());
    bool bRedirected = false;
    const OZStrW sRedirect = RedirectOf(_sBaseFolder + L"Redirect.txt", bRedirected);
    if (bRedirected)
        _sBaseFolder = sRedirect + L"\\";
    OZSettingsStore::SetValue(L"DefaultWorkspace", _sBaseFolder + L"Default.nxw");
    OZLoc::SetFolder(_sBaseFolder + L"langs\\");
    OZLoc::SetLanguage(OZSettingsStore::GetString(L"appLang", OZLocale::GetLanguage(1)));
}
