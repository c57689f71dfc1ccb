// Norvane.exe loading projects of 8, 16 and 32 full racks (256 devices each) as a user loads them,
// timed from outside the program: Ctrl+O posted to the main window, the file dialog answered, and the
// time from its OK to the title that names the file. Every load starts from a new project (Ctrl+N).
//
// The program runs on the CPU back end with the settings key and data folder set aside, as the
// end-to-end tests run it (no driver: the first start's settings are closed with Escape); no other
// program on the same Wine prefix may start Norvane.exe meanwhile. Run it as a user's machine of two
// cores would run it: taskset -c 0,1 scripts/bench ProductLoadOutside.
#include "support/OZBench.h"
#include "support/OZBenchProduct.h"
#include "support/OZBenchProjects.h"
#include "support/OZTestFolder.h"
#include "support/OZTestOutside.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const wchar_t kCompany[] = L"NorvaneBench-loadoutside";
const wchar_t kProduct[] = L"ProductLoadOutside";

// The main window's keyboard commands, as their keys send them.
constexpr WORD kCmdOpen = 32772;   // Ctrl+O
constexpr WORD kCmdNew = 32773;    // Ctrl+N
constexpr WORD kCmdExit = 32771;   // Alt+X

void Command(HWND arg_hwnd, WORD arg_nId)
{
    PostMessageW(arg_hwnd, WM_COMMAND, MAKEWPARAM(arg_nId, 1), 0);
}

void Escape(HWND arg_hwnd)
{
    PostMessageW(arg_hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(arg_hwnd, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

bool TitleIs(HWND arg_hwnd, const OZStrW& arg_sTitle)
{
    wchar_t szText[256] = {};
    GetWindowTextW(arg_hwnd, szText, 256);
    return arg_sTitle == szText;
}

// Opens the file as the user does; the seconds from the dialog's OK to the title naming the file, or
// a negative number when the load did not come about.
double LoadAsAUser(DWORD arg_nProcess, HWND arg_hwnd, const OZStrW& arg_sPath, const OZStrW& arg_sTitle)
{
    HWND hwndDialog = nullptr;
    // A first start's settings may still be up: Escape closes them, and the command comes again.
    for (int nTry = 0; nTry < 5 && !hwndDialog; ++nTry)
    {
        Escape(arg_hwnd);
        Sleep(500);
        Command(arg_hwnd, kCmdOpen);
        hwndDialog = OZTestOutside::FillFileDialog(arg_nProcess, arg_sPath);
    }
    if (!hwndDialog)
        return -1.0;
    const double f0 = OZBench::Now();
    if (!OZTestOutside::ConfirmFileDialog(hwndDialog))
        return -1.0;
    const bool bLoaded = OZTestPump::WaitFor([&] { return TitleIs(arg_hwnd, arg_sTitle); }, 300000, 2);
    const double f1 = OZBench::Now();
    return bLoaded ? f1 - f0 : -1.0;
}

}   // namespace

int main()
{
    const std::vector<uint32_t> vnRacks = {8, 16, 32};
    OZTestFolder folder(L"loadoutside");
    {
        // The projects in the product's own format, from a product of the benchmark's own.
        OZBenchProduct bench(kCompany, kProduct);
        if (!OZBenchProjects::WriteFullRacks(bench.Product(), folder.Path(), vnRacks))
        {
            std::printf("cannot write the projects of full racks\n");
            return 1;
        }
    }

    const OZTestUserState state(L"loadoutside", OZTestFolder::Base());
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    const OZStrW sProgram = OZTestFolder::BuildFolder() + L"Norvane.exe";
    OZStrW sCommand = L"\"" + sProgram + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION sProcess = {};
    if (!CreateProcessW(sProgram.c_str(), &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                        OZTestFolder::BuildFolder().c_str(), &si, &sProcess))
    {
        std::printf("cannot start %ls\n", sProgram.c_str());
        return 1;
    }
    const HWND hwnd = OZTestOutside::WaitForWindow(sProcess.dwProcessId, L"Untitled - Norvane", 60000);
    int nExit = hwnd ? 0 : 1;
    if (!hwnd)
        std::printf("the main window did not show\n");

    // The sizes take turns, so that a machine whose load changes meanwhile slows all of them alike.
    const int kRuns = 3;
    std::vector<std::vector<double>> vvfSeconds(vnRacks.size());
    for (int nRun = 0; nRun < kRuns && nExit == 0; ++nRun)
    {
        for (size_t nSize = 0; nSize < vnRacks.size() && nExit == 0; ++nSize)
        {
            Command(hwnd, kCmdNew);
            if (!OZTestPump::WaitFor([&] { return TitleIs(hwnd, L"Untitled - Norvane"); }, 60000, 20))
            {
                std::printf("no new project\n");
                nExit = 1;
                break;
            }
            Sleep(1000);   // the window settles as a user's would before the next command
            const OZStrW sName = L"fullracks-" + std::to_wstring(vnRacks[nSize]);
            const double fSeconds =
                LoadAsAUser(sProcess.dwProcessId, hwnd, folder.Path(sName + L".nxp"), sName + L" - Norvane");
            if (fSeconds < 0.0)
            {
                std::printf("the project of %u full racks did not load\n", vnRacks[nSize]);
                nExit = 1;
                break;
            }
            vvfSeconds[nSize].push_back(fSeconds);
            std::printf("run %d, %u racks: %.2f s (load average %s)\n", nRun + 1, vnRacks[nSize], fSeconds,
                        OZBench::LoadAverage().c_str());
        }
    }
    for (size_t nSize = 0; nSize < vnRacks.size() && nExit == 0; ++nSize)
    {
        const std::vector<double>& rvf = vvfSeconds[nSize];
        const std::string sName = "Norvane.exe loads " + std::to_string(vnRacks[nSize]) +
                                  " racks x 256 devices (best of " + std::to_string(rvf.size()) + ")";
        OZBench::Report(sName.c_str(), *std::min_element(rvf.begin(), rvf.end()) * 1e3, "ms");
    }
    std::printf("goal: 32 racks in under 5 s on a quiet machine of two cores (load average now %s)\n",
                OZBench::LoadAverage().c_str());

    if (hwnd)
        Command(hwnd, kCmdExit);
    if (WaitForSingleObject(sProcess.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(sProcess.hProcess, 1);
    WaitForSingleObject(sProcess.hProcess, 5000);
    CloseHandle(sProcess.hThread);
    CloseHandle(sProcess.hProcess);
    return nExit;
}
