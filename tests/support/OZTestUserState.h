#pragma once
// The program's own settings key (HKEY_CURRENT_USER\Software\Ozmira\Norvane) and data folder
// (%APPDATA%\Ozmira\Norvane) set aside while an object of this class lives, and put back as they were
// when it goes. For tests that start the real program inside their process (Norvane.dll): the module
// has a store of its own that a test cannot point elsewhere. While set aside the key holds only the
// CPU back end and no update check, and the data folder is empty: the program's log, placement and
// workspace land there and go with it. The programs that use it run one at a time (a resource lock
// in tests/CMakeLists.txt).
#include "support/OZTestFolder.h"

#include "core/files/OZFileSystem.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdint>

class OZTestUserState
{
public:
    // The tag names the backup (a key below Software\NorvaneTest-<tag>, a folder beside the data).
    // A base folder, when given, is named by the data folder's "Redirect.txt" (skins and languages
    // are read from there).
    explicit OZTestUserState(const wchar_t* arg_pszTag, const OZStrW& arg_sBaseFolder = OZStrW())
        : _sBackupRoot(OZStrW(L"Software\\NorvaneTest-") + arg_pszTag),
          _sBackupKey(_sBackupRoot + L"\\Backup"),
          _sData(OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira\\Norvane"),
          _sDataBackup(_sData + L"." + arg_pszTag + L"-backup")
    {
        OZTestFolder::Remove(_sDataBackup + L"\\");
        _bHadData = OZTestFolder::Exists(_sData) && MoveFileW(_sData.c_str(), _sDataBackup.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, _sBackupKey.c_str());
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS)
        {
            HKEY hBackup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, _sBackupKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hBackup,
                            nullptr);
            _bHadKey = RegCopyTreeW(hKey, nullptr, hBackup) == ERROR_SUCCESS;
            RegCloseKey(hBackup);
            RegCloseKey(hKey);
        }
        Seed();
        if (!arg_sBaseFolder.empty())
        {
            // The layout the program keeps for new projects lives in the base folder: the program
            // starts from the default one, and what it writes goes with this object.
            _sUserLayout = arg_sBaseFolder + (arg_sBaseFolder.back() == L'\\' ? L"" : L"\\") + L"user.nxw";
            _sUserLayoutBackup = _sUserLayout + L"." + arg_pszTag + L"-backup";
            _bHadUserLayout =
                MoveFileExW(_sUserLayout.c_str(), _sUserLayoutBackup.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
            SHCreateDirectoryExW(nullptr, _sData.c_str(), nullptr);
            OZTestFolder::WriteRedirect(_sData, arg_sBaseFolder);
        }
    }
    ~OZTestUserState()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        if (_bHadKey)
        {
            HKEY hKey = nullptr;
            HKEY hBackup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
            if (RegOpenKeyExW(HKEY_CURRENT_USER, _sBackupKey.c_str(), 0, KEY_READ, &hBackup) == ERROR_SUCCESS)
            {
                RegCopyTreeW(hBackup, nullptr, hKey);
                RegCloseKey(hBackup);
            }
            RegCloseKey(hKey);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, _sBackupRoot.c_str());
        OZTestFolder::Remove(_sData + L"\\");
        if (!_sUserLayout.empty())
        {
            DeleteFileW(_sUserLayout.c_str());
            if (_bHadUserLayout)
                MoveFileExW(_sUserLayoutBackup.c_str(), _sUserLayout.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
        if (_bHadData)
            MoveFileW(_sDataBackup.c_str(), _sData.c_str());
    }
    OZTestUserState(const OZTestUserState&) = delete;
    OZTestUserState& operator=(const OZTestUserState&) = delete;

    static constexpr const wchar_t* kKey = L"Software\\Ozmira\\Norvane";

    // The key as a first start finds it: only the CPU back end and no update check (what an earlier
    // run stored, such as the placement or the graphics probe's answer, goes).
    static void Seed()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        // As the store writes integers: 4 bytes, least significant first.
        const uint32_t nCpu = 1;
        const uint32_t nNoCheck = 0;
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"appGL", REG_BINARY, &nCpu, 4);
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"autocheckforupdates", REG_BINARY, &nNoCheck, 4);
    }

    const OZStrW& DataFolder() const { return _sData; }

private:
    OZStrW _sBackupRoot;
    OZStrW _sBackupKey;
    OZStrW _sData;
    OZStrW _sDataBackup;
    OZStrW _sUserLayout;
    OZStrW _sUserLayoutBackup;
    bool _bHadUserLayout = false;
    bool _bHadData = false;
    bool _bHadKey = false;
};
