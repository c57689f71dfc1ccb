// The whole program's start and stop, in its two faces, on the CPU back end:
// - Norvane.exe started as a process until its main window is shown with its first frame painted,
//   on first starts (the settings form of a start without a driver opens after that frame) and on
//   later starts, and from the system close (after the settings were dismissed) until the process
//   has ended;
// - CreateProduct on a thread of its own, as the VST 2 face runs it inside a host, until the main
//   window is shown with its first frame painted, and from the close of the main window until
//   CreateProduct has returned.
// The program's settings and data folder are set aside for the run (CPU back end, no update check,
// the build's test base folder as base folder) and put back afterwards.
#include "app/product/OZProduct.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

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

// Norvane.exe started kRuns times: as a first start (the settings as the first start finds them) or
// as a later one (the settings the run before left: placement, the graphics probe's answer).
void RunProgram(bool arg_bFirstStarts)
{
    wchar_t szProgram[MAX_PATH] = {};
    GetFullPathNameW((OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.exe").c_str(), MAX_PATH, szProgram,
                     nullptr);
    const std::wstring sFolder = OZFileSystem::GetModuleFolder(OZStrW()) + L"..";
    double fVisible = 0.0, fStart = 0.0, fStop = 0.0;
    int nDone = 0;
    const OZStrW sWorkspace = OZTestFolder::Base() + L"user.nxw";
    const char* pszKind = arg_bFirstStarts ? "first start" : "later start";
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        // Each run starts as the first did: without the layout the last one left.
        DeleteFileW(sWorkspace.c_str());
        if (arg_bFirstStarts)
            OZTestUserState::Seed();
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
            std::printf("  %s %d: main window shown %.0f ms, first frame %.0f ms\n", pszKind, nRun + 1,
                        (fVisibleAt - fBegin) * 1e3, (fShown - fBegin) * 1e3);
            // The settings of a first start open after the first frame, before anything posted
            // now: Escape dismisses them; the close is timed once they are gone.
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
    const std::string sKind = std::string("Norvane.exe, ") + pszKind;
    OZBench::Report((sKind + ": start to the main window shown").c_str(), fVisible / nDone * 1e3, "ms");
    OZBench::Report((sKind + ": start to the main window's first frame").c_str(), fStart / nDone * 1e3, "ms");
    OZBench::Report((sKind + ": system close to the end of the process").c_str(), fStop / nDone * 1e3, "ms");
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
    const OZTestUserState state(L"bench", OZTestFolder::Base());
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    RunProgram(true);
    RunProgram(false);
    RunModule();
    // The run in this process keeps its log open: a folder with an open file stays.
    OZLog::Close();
    return 0;
}
