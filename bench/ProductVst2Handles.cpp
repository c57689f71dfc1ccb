// Norvane.dll in a host that keeps the module loaded (it holds a reference of its own) and opens,
// plays and closes the plug-in again and again: each cycle opens an instance, plays until the host's
// pair comes back through the new project's rack, lets the start go all the way (window, first frame,
// drop target, scans), plays some more blocks and closes it. After each close, once the instance's
// threads have left, the process's handles by kind and its threads are counted, and each thread that
// was not there after the previous close is described: where it began (module and offset) and where
// it stands (the calls on its stack, nearest first), and each handle that was not there with its kind,
// its name and, for a thread's handle, the thread. A step that stays is then named by what it is.
//
// "--cycles N" sets the number of cycles (300 without it); "--drag-at N" has another program drag a
// file onto cycle N's window and hold it (its file list slow to come) for a while, "--drags K" in K
// cycles from there on; "--no-skin" starts each instance without a skin (shorter starts);
// "--direct3d11" draws on Direct3D 11 instead of the CPU back end. Exit code 1 when an instance does
// not open, play or close; a step in the counts is reported, not failed: this program finds owners.
// The program's settings and data folder are set aside for the run (CPU back end, no update check,
// the build's test base folder as base folder) and put back afterwards: run it through
// scripts/wine-run with NORVANE_TEST_LOCKS=norvane-user-state, so that no test program that sets them
// aside as well runs meanwhile on the same prefix.
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZFileSystem.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"
#include "support/OZBench.h"
#include "support/OZTestDragSource.h"
#include "support/OZTestFolder.h"
#include "support/OZTestHostBuffers.h"
#include "support/OZTestProcess.h"
#include "support/OZTestPump.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const uint32_t kFrames = 256;
// Blocks played after the start has gone all the way, as a host plays on between opening and closing.
const int kBlocksAfterStart = 100;

std::wstring DllPath()
{
    return OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.dll";
}

OZStrW Log(const OZTestUserState& arg_rState)
{
    const std::string sBytes = OZTestFolder::ReadBytes(arg_rState.DataFolder() + L"\\ErrorLog.html");
    return OZStrW(reinterpret_cast<const wchar_t*>(sBytes.data()), sBytes.size() / 2);
}

// One thread as first seen: where it began and where it stood.
std::wstring Describe(DWORD arg_nId)
{
    std::wstring sText = L"start " + OZTestProcess::ModuleOffset(OZTestProcess::ThreadStart(arg_nId));
    const std::vector<void*> vpCalls = OZTestProcess::ThreadCalls(arg_nId, 14);
    sText += L"; stands at";
    for (void* p : vpCalls)
        sText += L"\n        " + OZTestProcess::ModuleOffset(p);
    return sText;
}

// The program a process runs, by its id ("?" when it has gone).
std::wstring ProgramOf(DWORD arg_nProcess)
{
    std::wstring sProgram = L"?";
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL b = Process32FirstW(hSnapshot, &sEntry); b; b = Process32NextW(hSnapshot, &sEntry))
    {
        if (sEntry.th32ProcessID == arg_nProcess)
            sProgram = sEntry.szExeFile;
    }
    CloseHandle(hSnapshot);
    return sProgram;
}

// The process's handles now, each with its kind, its name and what it leads to: for a thread's the
// thread, for a pipe's end the other process on the pipe.
std::map<HANDLE, std::wstring> HandleTexts()
{
    std::map<HANDLE, std::wstring> mTexts;
    for (HANDLE h : OZTestProcess::Handles())
    {
        const std::wstring sKind = OZTestProcess::HandleKind(h);
        std::wstring sText = sKind;
        const std::wstring sName = OZTestProcess::HandleText(h, 1);
        if (!sName.empty())
            sText += L" \"" + sName + L"\"";
        if (sKind == L"Thread")
            sText += L" of thread " + std::to_wstring(GetThreadId(h));
        ULONG nClient = 0, nServer = 0;
        if (sKind == L"File" && GetNamedPipeClientProcessId(h, &nClient) && GetNamedPipeServerProcessId(h, &nServer))
        {
            const DWORD nOther = nClient == GetCurrentProcessId() ? nServer : nClient;
            const std::wstring sProgram = nOther != GetCurrentProcessId() ? ProgramOf(nOther) : L"?";
            if (sProgram != L"?")
                sText += L" (pipe to process " + std::to_wstring(nOther) + L" " + sProgram + L")";
        }
        mTexts[h] = sText;
    }
    return mTexts;
}

// The threads of this process that were not there before, each described.
void PrintNewThreads(const std::set<DWORD>& arg_rBefore)
{
    for (DWORD nId : OZTestProcess::ThreadIds())
    {
        if (!arg_rBefore.count(nId))
            std::printf("    new thread %lu: %ls\n", static_cast<unsigned long>(nId), Describe(nId).c_str());
    }
}

// The handles of this process that were not there before, each described.
void PrintNewHandles(const std::map<HANDLE, std::wstring>& arg_rBefore, const std::map<HANDLE, std::wstring>& arg_rNow)
{
    for (const auto& rHandle : arg_rNow)
    {
        const auto it = arg_rBefore.find(rHandle.first);
        if (it == arg_rBefore.end() || it->second != rHandle.second)
            std::printf("    new handle 0x%llx: %ls\n",
                        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(rHandle.first)),
                        rHandle.second.c_str());
    }
}

// The product's main window in this process (it carries the close mark once complete); null when
// there is none.
HWND MainWindow()
{
    HWND hwnd = nullptr;
    EnumWindows(
        [](HWND arg_hwnd, LPARAM arg_phwnd) -> BOOL {
            DWORD nProcess = 0;
            GetWindowThreadProcessId(arg_hwnd, &nProcess);
            if (nProcess != GetCurrentProcessId() || !GetPropW(arg_hwnd, VST2Plugin::kCloseProperty))
                return TRUE;
            *reinterpret_cast<HWND*>(arg_phwnd) = arg_hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hwnd));
    return hwnd;
}

// Another program drags a file onto the instance's window, as a file manager does, and is slow to
// hand the file over: what the process holds while that program is connected, and after it has
// ended, is printed.
void DragFromAnotherProgram(const OZTestFolder& arg_rFolder)
{
    std::set<DWORD> setBefore;
    for (DWORD nId : OZTestProcess::ThreadIds())
        setBefore.insert(nId);
    const std::map<HANDLE, std::wstring> mBefore = HandleTexts();
    const HWND hwnd = MainWindow();
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    const OZStrW sFile = arg_rFolder.Path(L"Dragged.txt");
    OZTestFolder::WriteBytes(sFile, "text");
    std::printf("  a drag from another program onto the window (%ld, %ld):\n", (rc.left + rc.right) / 2,
                (rc.top + rc.bottom) / 2);
    {
        OZTestDragSource source(true);
        if (!hwnd || !source.Start((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, sFile, 40))
        {
            std::printf("    not started\n");
            return;
        }
        const bool bEntered = OZTestPump::WaitFor([&] { return source.Entered(); }, 30000, 10);
        std::printf("    while the other program waits to hand over its file (%s): %u threads (%+d)\n",
                    bEntered ? "asked for" : "never asked for", OZTestProcess::ThreadCount(),
                    static_cast<int>(OZTestProcess::ThreadCount()) - static_cast<int>(setBefore.size()));
        PrintNewThreads(setBefore);
        PrintNewHandles(mBefore, HandleTexts());
        source.Release();
        const bool bEnded = source.Ended(30000);
        std::printf("    the other program %s (exit code %u)\n", bEnded ? "ended" : "did not end", source.ExitCode());
    }
    OZTestPump::WaitFor([&] { return OZTestProcess::ThreadCount() <= setBefore.size(); }, 3000, 10);
    std::printf("    after it ended: %u threads (%+d)\n", OZTestProcess::ThreadCount(),
                static_cast<int>(OZTestProcess::ThreadCount()) - static_cast<int>(setBefore.size()));
    PrintNewThreads(setBefore);
    PrintNewHandles(mBefore, HandleTexts());
}

// One cycle: open, play until the pair passes, let the start end (and, when asked, take a drag from
// another program), play on, close. False (with why printed) when any of it fails.
bool Cycle(const OZTestUserState& arg_rState, int arg_nCycle, const OZTestFolder* arg_pDrag)
{
    DeleteFileW((arg_rState.DataFolder() + L"\\ErrorLog.html").c_str());
    OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(DllPath(), WINAL::kPluginVST2, 48000);
    auto* pHost = dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject());
    if (!pHost)
    {
        std::printf("cycle %d: Norvane.dll did not open (build the program first)\n", arg_nCycle);
        return false;
    }
    AEffect* psEffect = pHost->Effect();
    OZTestHostBuffers in(kFrames, 0.0f), out(kFrames, 0.0f);
    for (uint32_t i = 0; i < kFrames; ++i)
        in.vvfData[0][i] = in.vvfData[1][i] = 0.5f * std::sin(0.0627f * static_cast<float>(i));
    const auto Block = [&] {
        psEffect->processReplacing(psEffect, in.Channels(), out.Channels(), static_cast<int32_t>(kFrames));
        return out.vvfData[0] == in.vvfData[0] && out.vvfData[1] == in.vvfData[1];
    };
    bool bPlayed = false;
    for (const double f0 = OZBench::Now(); !bPlayed && OZBench::Now() - f0 < 60.0;)
    {
        bPlayed = Block();
        Sleep(5);   // about a host's block at 48 kHz
    }
    if (!bPlayed)
    {
        std::printf("cycle %d: the instance never passed the host's pair\n", arg_nCycle);
        return false;
    }
    const bool bStarted = OZTestPump::WaitFor(
        [&] {
            Block();
            return Log(arg_rState).find(L"Rescan Plugins") != OZStrW::npos;
        },
        60000, 5);
    if (!bStarted)
    {
        std::printf("cycle %d: the start did not end\n", arg_nCycle);
        return false;
    }
    for (int i = 0; i < kBlocksAfterStart; ++i)
    {
        Block();
        Sleep(5);
    }
    if (arg_pDrag)
        DragFromAnotherProgram(*arg_pDrag);
    piPlugin = nullptr;   // effClose: the host's own reference keeps the module
    if (!OZTestPump::WaitFor([&] { return Log(arg_rState).find(L"Application is closed") != OZStrW::npos; }, 30000, 5))
    {
        std::printf("cycle %d: the instance did not close\n", arg_nCycle);
        return false;
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    int nCycles = 300;
    int nDragAt = -1;
    int nDrags = 1;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--cycles") == 0)
            nCycles = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--drag-at") == 0)
            nDragAt = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--drags") == 0)
            nDrags = std::atoi(argv[i + 1]);
    }
    bool bNoSkin = false, bDirect3D = false;
    for (int i = 1; i < argc; ++i)
    {
        bNoSkin = bNoSkin || std::strcmp(argv[i], "--no-skin") == 0;
        bDirect3D = bDirect3D || std::strcmp(argv[i], "--direct3d11") == 0;
    }
    const OZTestFolder oFolder(L"bench-handles");

    OZTestUserState state(L"bench-handles", OZTestFolder::Base());
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    // A base folder without a skin: each start is short, and the window, its first frame and its drop
    // target are made all the same.
    if (bNoSkin)
        OZTestFolder::WriteRedirect(state.DataFolder(), oFolder.Path(L""));
    if (bDirect3D)
    {
        const uint32_t nApi = 10;
        RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, L"appGL", REG_BINARY, &nApi, 4);
    }
    const HMODULE hHeld = LoadLibraryW(DllPath().c_str());
    if (!hHeld)
    {
        std::printf("Norvane.dll did not load (build the program first)\n");
        return 1;
    }
    std::printf("%d cycles%s on %s, load average %s\n", nCycles, bNoSkin ? " without a skin" : "",
                bDirect3D ? "Direct3D 11" : "the CPU back end", OZBench::LoadAverage().c_str());

    std::set<DWORD> setThreads;
    for (DWORD nId : OZTestProcess::ThreadIds())
        setThreads.insert(nId);
    std::map<HANDLE, std::wstring> mHandles = HandleTexts();
    std::map<std::wstring, uint32_t> mKinds = OZTestProcess::HandleKinds();
    uint32_t nAfterFirst = 0, nThreadsAfterFirst = 0;
    int nSteps = 0;
    int nResult = 0;
    for (int nCycle = 0; nCycle < nCycles; ++nCycle)
    {
        const double f0 = OZBench::Now();
        if (!Cycle(state, nCycle, nDragAt >= 0 && nCycle >= nDragAt && nCycle < nDragAt + nDrags ? &oFolder : nullptr))
        {
            nResult = 1;
            break;
        }
        // The instance's threads leave after its close: counted once as few are left as after the
        // previous close, or after a while when more stay.
        OZTestPump::WaitFor([&] { return OZTestProcess::ThreadCount() <= setThreads.size(); }, 3000, 10);
        const std::vector<DWORD> vnThreads = OZTestProcess::ThreadIds();
        const std::map<HANDLE, std::wstring> mNowHandles = HandleTexts();
        std::map<std::wstring, uint32_t> mNowKinds;
        for (const auto& rHandle : mNowHandles)
            ++mNowKinds[rHandle.second.substr(0, rHandle.second.find(L' '))];

        std::printf("cycle %d (%.1f s): %u handles (%+d), %u threads (%+d):", nCycle, OZBench::Now() - f0,
                    static_cast<uint32_t>(mNowHandles.size()),
                    static_cast<int>(mNowHandles.size()) - static_cast<int>(mHandles.size()),
                    static_cast<uint32_t>(vnThreads.size()),
                    static_cast<int>(vnThreads.size()) - static_cast<int>(setThreads.size()));
        for (const auto& rKind : mNowKinds)
        {
            const uint32_t nBefore = mKinds.count(rKind.first) ? mKinds.at(rKind.first) : 0;
            if (nBefore != rKind.second)
                std::printf(" %ls %+d", rKind.first.c_str(), static_cast<int>(rKind.second - nBefore));
        }
        for (const auto& rKind : mKinds)
        {
            if (!mNowKinds.count(rKind.first))
                std::printf(" %ls %+d", rKind.first.c_str(), -static_cast<int>(rKind.second));
        }
        std::printf("\n");

        // A thread that stays after the close: described while it is still where it settled.
        std::set<DWORD> setNow(vnThreads.begin(), vnThreads.end());
        PrintNewThreads(setThreads);
        for (DWORD nId : setThreads)
        {
            if (!setNow.count(nId))
                std::printf("    thread %lu has gone\n", static_cast<unsigned long>(nId));
        }
        const bool bStep = mNowHandles.size() > mHandles.size() + 2 || vnThreads.size() > setThreads.size();
        if (bStep || nCycle == 0)
            PrintNewHandles(mHandles, mNowHandles);
        if (bStep && nCycle > 0)
            ++nSteps;
        std::fflush(stdout);
        setThreads = setNow;
        mHandles = mNowHandles;
        mKinds = mNowKinds;
        if (nCycle == 0)
        {
            nAfterFirst = static_cast<uint32_t>(mHandles.size());
            nThreadsAfterFirst = static_cast<uint32_t>(setThreads.size());
        }
        if (nCycle % 50 == 49)
            std::printf("load average %s\n", OZBench::LoadAverage().c_str());
    }
    FreeLibrary(hHeld);
    OZBench::Report("handles after the first close", nAfterFirst, "handles");
    OZBench::Report("handles after the last close", static_cast<double>(mHandles.size()), "handles");
    OZBench::Report("threads after the first close", nThreadsAfterFirst, "threads");
    OZBench::Report("threads after the last close", static_cast<double>(setThreads.size()), "threads");
    OZBench::Report("closes after which handles rose by more than 2 or threads rose", nSteps, "closes");
    return nResult;
}
