#pragma once
// What the end-to-end tests share: the program's settings key and data folder set aside while a test
// runs, seeded and put back; the program started as a process; its windows found from outside.
//
// The program keeps its settings under HKEY_CURRENT_USER\Software\Ozmira\Norvane and its log in
// %APPDATA%\Ozmira\Norvane\. The programs of this folder run one at a time (a resource lock in
// tests/CMakeLists.txt).
#include "window/WindowTestSupport.h"

#include "core/files/OZFileSystem.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace E2E {

inline const wchar_t* SettingsKey()
{
    return L"Software\\Ozmira\\Norvane";
}

// The checkout, without a trailing backslash (the tests run in tests\<folder>\).
inline OZStrW CheckoutFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    GetFullPathNameW(L"..\\..", MAX_PATH, szPath, nullptr);
    OZStrW sPath = szPath;
    if (sPath.back() == L'\\')
        sPath.pop_back();
    return sPath;
}

// The build folder, where Norvane.exe and Norvane.dll are (the test programs are in its tests\).
inline OZStrW BuildFolder()
{
    return WindowTest::ProgramFolder() + L"..\\";
}

inline bool Exists(const OZStrW& arg_sPath)
{
    return GetFileAttributesW(arg_sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void DeleteTree(const OZStrW& arg_sFolder)
{
    if (!Exists(arg_sFolder))
        return;
    OZStrW sFrom = arg_sFolder;
    sFrom.push_back(L'\0');   // the list ends with two NULs
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = sFrom.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

template <class F> bool WaitFor(F&& arg_fCondition, DWORD arg_nMilliseconds)
{
    const ULONGLONG nEnd = GetTickCount64() + arg_nMilliseconds;
    while (!arg_fCondition())
    {
        if (GetTickCount64() >= nEnd)
            return false;
        Sleep(20);
    }
    return true;
}

// The top-level windows of the process with that title or class (empty: any).
inline std::vector<HWND> WindowsOf(DWORD arg_nProcess, const OZStrW& arg_sTitle, const OZStrW& arg_sClass = OZStrW())
{
    struct SEARCH
    {
        DWORD nProcess;
        OZStrW sTitle, sClass;
        std::vector<HWND> vFound;
    } search{arg_nProcess, arg_sTitle, arg_sClass, {}};
    EnumWindows(
        [](HWND arg_hwnd, LPARAM arg_pSearch) -> BOOL {
            SEARCH& rSearch = *reinterpret_cast<SEARCH*>(arg_pSearch);
            DWORD nProcess = 0;
            GetWindowThreadProcessId(arg_hwnd, &nProcess);
            wchar_t szText[256] = {}, szClass[256] = {};
            GetWindowTextW(arg_hwnd, szText, 256);
            GetClassNameW(arg_hwnd, szClass, 256);
            if (nProcess == rSearch.nProcess && (rSearch.sTitle.empty() || rSearch.sTitle == szText) &&
                (rSearch.sClass.empty() || rSearch.sClass == szClass))
                rSearch.vFound.push_back(arg_hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.vFound;
}

// The visible top-level window of the process with that title, once it shows (null when it does not
// within the time).
inline HWND WaitForWindow(DWORD arg_nProcess, const OZStrW& arg_sTitle, DWORD arg_nMilliseconds)
{
    HWND hwnd = nullptr;
    WaitFor(
        [&] {
            for (HWND hwndFound : WindowsOf(arg_nProcess, arg_sTitle))
            {
                if (IsWindowVisible(hwndFound))
                    hwnd = hwndFound;
            }
            return hwnd != nullptr;
        },
        arg_nMilliseconds);
    return hwnd;
}

// The program's settings and data folder set aside while the test runs, seeded (the CPU back end, no
// update check, the checkout as the base folder, no request leaving the machine) and put back.
class UserState : public ::testing::Test
{
protected:
    UserState()
    {
        _sData = OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira\\Norvane";
        _sDataBackup = _sData + L".e2e-backup";
        DeleteTree(_sDataBackup);
        _bHadData = Exists(_sData) && MoveFileW(_sData.c_str(), _sDataBackup.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, kBackupKey);
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey(), 0, KEY_READ, &hKey) == ERROR_SUCCESS)
        {
            HKEY hBackup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, kBackupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hBackup, nullptr);
            _bHadKey = RegCopyTreeW(hKey, nullptr, hBackup) == ERROR_SUCCESS;
            RegCloseKey(hBackup);
            RegCloseKey(hKey);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey());

        CreateDirectoryW((OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira").c_str(), nullptr);
        CreateDirectoryW(_sData.c_str(), nullptr);
        const OZStrW sRoot = CheckoutFolder();
        OZTestFolder::WriteBytes(_sData + L"\\Redirect.txt",
                                 std::string("\xff\xfe", 2) +
                                     std::string(reinterpret_cast<const char*>(sRoot.c_str()), sRoot.size() * 2));
        SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
        Seed(1);
    }
    ~UserState() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey());
        if (_bHadKey)
        {
            HKEY hKey = nullptr, hBackup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kBackupKey, 0, KEY_READ, &hBackup) == ERROR_SUCCESS)
            {
                RegCopyTreeW(hBackup, nullptr, hKey);
                RegCloseKey(hBackup);
            }
            RegCloseKey(hKey);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, kBackupKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-e2e");
        DeleteTree(_sData);
        if (_bHadData)
            MoveFileW(_sDataBackup.c_str(), _sData.c_str());
    }

    // The settings as the store writes integers (4 bytes, least significant first).
    static void SeedInteger(const wchar_t* arg_pszName, uint32_t arg_nValue)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey(), arg_pszName, REG_BINARY, &arg_nValue, 4);
    }
    static void SeedText(const wchar_t* arg_pszName, const OZStrW& arg_sValue)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey(), arg_pszName, REG_SZ, arg_sValue.c_str(),
                        static_cast<DWORD>((arg_sValue.size() + 1) * sizeof(wchar_t)));
    }
    static void Seed(uint32_t arg_nAppGL)
    {
        SeedInteger(L"appGL", arg_nAppGL);
        SeedInteger(L"autocheckforupdates", 0);
    }

    // The log of the program's runs so far, as text.
    OZStrW Log() const
    {
        const std::string sBytes = OZTestFolder::ReadBytes(_sData + L"\\ErrorLog.html");
        return OZStrW(reinterpret_cast<const wchar_t*>(sBytes.data()), sBytes.size() / 2);
    }
    bool HasDump() const { return Exists(_sData + L"\\crashdump.dmp"); }

    // Starts Norvane.exe, with one argument when given; false when it cannot be started.
    static bool Start(PROCESS_INFORMATION& arg_rsProcess, const OZStrW& arg_sArgument = OZStrW())
    {
        const OZStrW sProgram = BuildFolder() + L"Norvane.exe";
        OZStrW sCommand = L"\"" + sProgram + L"\"";
        if (!arg_sArgument.empty())
            sCommand += L" \"" + arg_sArgument + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        return CreateProcessW(sProgram.c_str(), &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                              BuildFolder().c_str(), &si, &arg_rsProcess) != FALSE;
    }

    // Waits for the process to end (ending it when it does not) and answers its exit code.
    static DWORD Finish(PROCESS_INFORMATION& arg_rsProcess, DWORD arg_nMilliseconds)
    {
        DWORD nExit = STILL_ACTIVE;
        if (WaitForSingleObject(arg_rsProcess.hProcess, arg_nMilliseconds) == WAIT_OBJECT_0)
            GetExitCodeProcess(arg_rsProcess.hProcess, &nExit);
        else
            TerminateProcess(arg_rsProcess.hProcess, 1);
        WaitForSingleObject(arg_rsProcess.hProcess, 5000);
        CloseHandle(arg_rsProcess.hThread);
        CloseHandle(arg_rsProcess.hProcess);
        arg_rsProcess = PROCESS_INFORMATION{};
        return nExit;
    }

    OZStrW _sData;
    OZStrW _sDataBackup;
    bool _bHadData = false;
    bool _bHadKey = false;

private:
    static constexpr const wchar_t* kBackupKey = L"Software\\NorvaneTest-e2e\\Backup";
};

}   // namespace E2E
