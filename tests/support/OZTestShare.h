#pragma once
// A folder reached as a network share ("\\localhost\NorvaneTest-<name>-<process id>\"), made for one
// test and removed with everything in it when the test ends. Wine leads a share's path
// \\server\share\... to the prefix's dosdevices\unc\server\share\ (a folder or a link to one): the
// share is a folder made there. Elsewhere (Windows, or a prefix that cannot be found) there is none,
// and a test says what it could not try.
#include "support/OZTestFolder.h"

#include "core/text/OZStrW.h"

#include <windows.h>

#include <string>

class OZTestShare
{
public:
    explicit OZTestShare(const wchar_t* arg_pszName)
    {
        const OZStrW sUnc = _UncFolder();
        if (sUnc.empty())
            return;
        const OZStrW sName = OZStrW(L"NorvaneTest-") + arg_pszName + L"-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(sUnc.c_str(), nullptr);
        CreateDirectoryW((sUnc + L"localhost").c_str(), nullptr);
        const OZStrW sLocal = sUnc + L"localhost\\" + sName + L"\\";
        OZTestFolder::Remove(sLocal);
        CreateDirectoryW(sLocal.c_str(), nullptr);
        const OZStrW sShare = L"\\\\localhost\\" + sName + L"\\";
        // Only a share the system reaches counts: a file made locally is seen through it.
        const HANDLE hFile = CreateFileW((sLocal + L"probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
            CloseHandle(hFile);
        const bool bReached = GetFileAttributesW((sShare + L"probe").c_str()) != INVALID_FILE_ATTRIBUTES;
        DeleteFileW((sLocal + L"probe").c_str());
        _sLocal = sLocal;
        if (bReached)
            _sShare = sShare;
    }
    ~OZTestShare()
    {
        if (_sLocal.empty())
            return;
        OZTestFolder::Remove(_sLocal);
        // The prefix as it was found: the folders above go when nothing else is in them.
        const OZStrW sServer = _sLocal.substr(0, _sLocal.rfind(L'\\', _sLocal.size() - 2) + 1);
        RemoveDirectoryW(sServer.c_str());
        RemoveDirectoryW(sServer.substr(0, sServer.rfind(L'\\', sServer.size() - 2) + 1).c_str());
    }
    OZTestShare(const OZTestShare&) = delete;
    OZTestShare& operator=(const OZTestShare&) = delete;

    bool IsValid() const { return !_sShare.empty(); }
    // "\\localhost\<share>\" (empty without a share).
    const OZStrW& Path() const { return _sShare; }
    // The same folder as a drive's path (empty without a share).
    OZStrW LocalPath() const { return _sShare.empty() ? OZStrW() : _sLocal; }
    OZStrW Path(const OZStrW& arg_sRelative) const { return _sShare + arg_sRelative; }
    // The same file in the "\\?\UNC\localhost\<share>\" form.
    OZStrW LongPath(const OZStrW& arg_sRelative) const
    {
        return _sShare.empty() ? OZStrW() : OZStrW(L"\\\\?\\UNC\\" + _sShare.substr(2) + arg_sRelative);
    }

private:
    // The prefix's dosdevices\unc\ folder as a drive path through Z: (Wine's view of the root), or
    // empty when not under Wine.
    static OZStrW _UncFolder()
    {
        const HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
        if (!hNtdll || !GetProcAddress(hNtdll, "wine_get_version"))
            return OZStrW();
        wchar_t szPrefix[MAX_PATH] = {};
        DWORD nLength = GetEnvironmentVariableW(L"WINEPREFIX", szPrefix, MAX_PATH);
        OZStrW sPrefix;
        if (nLength > 0 && nLength < MAX_PATH)
            sPrefix = szPrefix;
        else
        {
            nLength = GetEnvironmentVariableW(L"HOME", szPrefix, MAX_PATH);
            if (nLength == 0 || nLength >= MAX_PATH)
                return OZStrW();
            sPrefix = OZStrW(szPrefix) + L"/.wine";
        }
        if (sPrefix.empty() || sPrefix[0] != L'/')
            return OZStrW();
        for (wchar_t& rc : sPrefix)
            rc = rc == L'/' ? L'\\' : rc;
        while (!sPrefix.empty() && sPrefix.back() == L'\\')
            sPrefix.pop_back();
        const OZStrW sDevices = L"Z:" + sPrefix + L"\\dosdevices\\";
        if (GetFileAttributesW(sDevices.c_str()) == INVALID_FILE_ATTRIBUTES)
            return OZStrW();
        return sDevices + L"unc\\";
    }

    OZStrW _sLocal;   // the folder as the prefix holds it
    OZStrW _sShare;
};
