// The whole program's start and stop, in its two faces, on the CPU back end:
// - Norvane.exe started as a process until its main window is shown with its first frame painted (a
//   first start without a driver: the settings form stands over the main window), and from the
//   system close (after the settings were dismissed) until the process has ended;
// - CreateProduct on a thread of its own, as the VST 2 face runs it inside a host, until the main
//   window is shown with its first frame painted, and from the close of the main window until
//   CreateProduct has returned.
// The program's settings and data folder are set aside for the run (CPU back end, no update check,
// the checkout as base folder) and put back afterwards.
#include "app/product/OZProduct.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "support/OZBench.h"

#include <shellapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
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
        // The program keeps the user's layout in the base folder: the checkout's own is set aside too.
        _sWorkspace = std::wstring(szRoot) + L"\\user.nxw";
        _bHadWorkspace = MoveFileW(_sWorkspace.c_str(), (_sWorkspace + L".bench-backup").c_str()) != FALSE;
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
        // The run in this process keeps its log open: a folder with an open file stays.
        OZLog::Close();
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
        DeleteFileW(_sWorkspace.c_str());
        if (_bHadWorkspace)
            MoveFileW((_sWorkspace + L".bench-backup").c_str(), _sWorkspace.c_str());
    }

private:
    std::wstring _sData, _sBackup;
    std::wstring _sWorkspace;
    bool _bHadData = false, _bHadKey = false, _bHadWorkspace = false;
};

// The main window of the process once shown.
HWND FindShownMainWindow(DWORD arg_nProcess)
{
    HWND hwnd = FindWindowW(L"OZFormOS", L"Untitled - Norvane");
    DWORD nProcess = 0;
    GetWindowThreadProcessId(hwnd, &nProcess);
    return nProcess == arg_nProcess && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

// The main window of the process, shown and painted: its first frame is on the screen once the
// window has no update region left.
HWND FindPaintedMainWindow(DWORD arg_nProcess)
{
    HWND hwnd = FindShownMainWindow(arg_nProcess);
    return hwnd && !GetUpdateRect(hwnd, nullptr, FALSE) ? hwnd : nullptr;
}

const int kRuns = 5;

void RunProgram()
{
    wchar_t szProgram[MAX_PATH] = {};
    GetFullPathNameW((OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.exe").c_str(), MAX_PATH, szProgram,
                     nullptr);
    const std::wstring sFolder = OZFileSystem::GetModuleFolder(OZStrW()) + L"..";
    double fVisible = 0.0, fStart = 0.0, fStop = 0.0;
    int nDone = 0;
    wchar_t szWorkspace[MAX_PATH] = {};
    GetFullPathNameW((OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\..\\user.nxw").c_str(), MAX_PATH, szWorkspace,
                     nullptr);
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        // Each run starts as the first did: without the layout the last one left.
        DeleteFileW(szWorkspace);
        std::wstring sCommand = L"\"" + std::wstring(szProgram) + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION process = {};
        const double fBegin = OZBench::Now();
        if (!CreateProcessW(szProgram, &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr, sFolder.c_str(), &si,
                            &process))
        {
            std::printf("Norvane.exe did not start (%lu)\n", GetLastError());
            return;
        }
        while (!FindShownMainWindow(process.dwProcessId) && WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT)
        {
        }
        const double fVisibleAt = OZBench::Now();
        HWND hwnd = nullptr;
        while (!(hwnd = FindPaintedMainWindow(process.dwProcessId)) &&
               WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT)
        {
        }
        const double fShown = OZBench::Now();
        if (hwnd)
        {
            // Escape dismisses the settings of a first start; the close is timed once they are gone.
            PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0xC0010001);
            Sleep(1500);
            const double fClose = OZBench::Now();
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            {
                fVisible += fVisibleAt - fBegin;
                fStart += fShown - fBegin;
                fStop += OZBench::Now() - fClose;
                ++nDone;
            }
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (nDone == 0)
    {
        std::printf("Norvane.exe never showed its main window\n");
        return;
    }
    OZBench::Report("Norvane.exe: start to the main window shown", fVisible / nDone * 1e3, "ms");
    OZBench::Report("Norvane.exe: start to the main window's first frame", fStart / nDone * 1e3, "ms");
    OZBench::Report("Norvane.exe: system close to the end of the process", fStop / nDone * 1e3, "ms");
}

void RunModule()
{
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
        while (!(hwnd = FindPaintedMainWindow(GetCurrentProcessId())))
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
    OZBench::Report("VST 2 face: CreateProduct to the main window's first frame", fStart / kRuns * 1e3, "ms");
    OZBench::Report("VST 2 face: close of the main window to CreateProduct's return", fStop / kRuns * 1e3, "ms");
}

}   // namespace

int main()
{
    OZAsideState state;
    RunProgram();
    RunModule();
    return 0;
}
