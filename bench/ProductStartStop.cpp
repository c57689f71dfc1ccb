// The whole program's start and stop: CreateProduct on a thread of its own (as the VST 2 face runs it)
// until the main window is shown with its first frame painted, and from the close of the main window
// until CreateProduct has returned. The program's settings and data folder are set aside for the
// run (CPU back end, no update check, the checkout as base folder) and put back afterwards.
#include "app/product/OZProduct.h"
#include "core/files/OZFileSystem.h"
#include "support/OZBench.h"

#include <shellapi.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

const wchar_t kKey[] = L"Software\\Ozmira\\Norvane";
const wchar_t kBackupKey[] = L"Software\\NorvaneBench\\Backup";

// Sets the program's settings and data folder aside and seeds them; puts them back when it goes.
class OZAsideState
{
public:
    OZAsideState()
    {
        _sData = OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira\\Norvane";
        _sBackup = _sData + L".bench-backup";
        _bHadData = MoveFileW(_sData.c_str(), _sBackup.c_str()) != FALSE;
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS)
        {
            HKEY hBackup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, kBackupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hBackup, nullptr);
            _bHadKey = RegCopyTreeW(hKey, nullptr, hBackup) == ERROR_SUCCESS;
            RegCloseKey(hBackup);
            RegCloseKey(hKey);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        CreateDirectoryW((OZFileSystem::GetSpecialFolder(CSIDL_APPDATA) + L"Ozmira").c_str(), nullptr);
        CreateDirectoryW(_sData.c_str(), nullptr);
        // The checkout: benchmarks run from build/bench/.
        wchar_t szRoot[MAX_PATH] = {};
        GetFullPathNameW((OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\..").c_str(), MAX_PATH, szRoot, nullptr);
        std::wstring sText = L"\xFEFF";
        sText += szRoot;
        HANDLE hFile =
            CreateFileW((_sData + L"\\Redirect.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD nWritten = 0;
        WriteFile(hFile, sText.c_str(), static_cast<DWORD>(sText.size() * 2), &nWritten, nullptr);
        CloseHandle(hFile);
        const uint32_t nCpu = 1, nNoCheck = 0;
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"appGL", REG_BINARY, &nCpu, 4);
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"autocheckforupdates", REG_BINARY, &nNoCheck, 4);
        SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    }
    ~OZAsideState()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        if (_bHadKey)
        {
            HKEY hKey = nullptr, hBackup = nullptr;
            RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kBackupKey, 0, KEY_READ, &hBackup) == ERROR_SUCCESS)
            {
                RegCopyTreeW(hBackup, nullptr, hKey);
                RegCloseKey(hBackup);
            }
            RegCloseKey(hKey);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, kBackupKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NorvaneBench");
        std::wstring sFrom = _sData;
        sFrom.push_back(L'\0');
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = sFrom.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
        if (_bHadData)
            MoveFileW(_sBackup.c_str(), _sData.c_str());
    }

private:
    std::wstring _sData, _sBackup;
    bool _bHadData = false, _bHadKey = false;
};

HWND FindMainWindow()
{
    HWND hwnd = FindWindowW(L"OZFormOS", L"Untitled - Norvane");
    DWORD nProcess = 0;
    GetWindowThreadProcessId(hwnd, &nProcess);
    return nProcess == GetCurrentProcessId() ? hwnd : nullptr;
}

}   // namespace

int main()
{
    OZAsideState state;
    const int kRuns = 5;
    double fStart = 0.0, fStop = 0.0;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        std::atomic<bool> bReturned{false};
        OZProduct* pProduct = nullptr;
        const double fBegin = OZBench::Now();
        std::thread thread([&] {
            CreateProduct(&pProduct);
            bReturned = true;
        });
        HWND hwnd = nullptr;
        while (!(hwnd = FindMainWindow()) || !IsWindowVisible(hwnd) || GetUpdateRect(hwnd, nullptr, FALSE))
            Sleep(1);
        const double fShown = OZBench::Now();
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        while (!bReturned)
            Sleep(1);
        const double fEnd = OZBench::Now();
        thread.join();
        fStart += fShown - fBegin;
        fStop += fEnd - fShown;
    }
    OZBench::Report("CreateProduct to the main window's first frame (CPU back end)", fStart / kRuns * 1e3, "ms");
    OZBench::Report("close of the main window to CreateProduct's return", fStop / kRuns * 1e3, "ms");
    return 0;
}
