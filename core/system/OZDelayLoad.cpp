// The system libraries that the program loads on first use (cmake/NorvaneDelayLoad.cmake): when one
// cannot be loaded, or lacks a function, the log names it before the loader's helper raises its
// exception (module or procedure not found), which the crash path reports like any fault. Nothing
// ends the process unexplained, and no call goes on through an unbound import.
#include "core/log/OZLog.h"
#include "core/system/OZStartupOrder.h"

#include <windows.h>
#include <delayimp.h>

#include <string>

namespace {

OZStrW Widened(const char* arg_psz)
{
    std::wstring s;
    for (; arg_psz && *arg_psz; ++arg_psz)
        s.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*arg_psz)));
    return OZStrW(s.c_str());
}

FARPROC WINAPI OnDelayLoadFailed(unsigned arg_nNotify, PDelayLoadInfo arg_pInfo)
{
    if (!arg_pInfo)
        return nullptr;
    OZStrW sText;
    if (arg_nNotify == dliFailLoadLib)
        sText = L"The system library " + Widened(arg_pInfo->szDll) + L" could not be loaded";
    else if (arg_nNotify == dliFailGetProc && arg_pInfo->dlp.fImportByName)
        sText = L"The system library " + Widened(arg_pInfo->szDll) + L" has no function " +
                Widened(arg_pInfo->dlp.szProcName);
    else if (arg_nNotify == dliFailGetProc)
        sText = L"The system library " + Widened(arg_pInfo->szDll) + L" has no function #" +
                OZStrW(std::to_wstring(arg_pInfo->dlp.dwOrdinal).c_str());
    else
        return nullptr;
    sText += L" (error " + OZStrW(std::to_wstring(arg_pInfo->dwLastError).c_str()) + L")";
    OutputDebugStringW(sText.c_str());
    OZLog::Write(0, sText, L"OZDelayLoad", __LINE__, OZLog::kError);
    return nullptr;
}

}   // namespace

// The helper calls this hook before it raises its exception; a null answer lets it raise.
PfnDliHook __pfnDliFailureHook2 = &OnDelayLoadFailed;

// Nothing in the program refers to the hook by name: the anchor keeps it in every program.
OZ_STARTUP_ANCHOR(OZDelayLoad)
