// Norvane.dll as a host that scans its plug-ins meets it: opened and closed again after 0, 50, 500
// and 3,000 ms, the close (effClose) timed from its call to its return; first in one process that has
// loaded the module before, then in a new process for each close, as a host's scan starts one, on a
// first start (settings key and data folder empty, and once more with only the data folder's
// "Redirect.txt" naming the build's test base folder, so that the skin is there). Then opened for
// audio: the time from the first process call until the host's first input pair comes back through
// the new project's rack, and the silent blocks until then, on the CPU back end and on Direct3D 11.
// The program's settings and data folder are set aside for the run (CPU back end, no update check,
// the build's test base folder as base folder) and put back afterwards.
//
// Every close is timed, and the longest of each case printed. A close over 2 s fails the run (exit
// code 1, after every case has run), as does an instance that never passes the host's pair; the log
// of each such instance is kept beside this program as "ProductVst2Close-<case>.html".
//
// With "--close-after N" the program is the new process of one close: it opens the module, closes it
// N ms later, and exits with the close's time in microseconds.
#include "core/files/OZFileSystem.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"
#include "support/OZTestHostBuffers.h"
#include "support/OZTestPump.h"
#include "support/OZTestFolder.h"
#include "support/OZBench.h"
#include "support/OZTestChild.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

namespace {

const int kRuns = 3;
const int kNewProcessRuns = 5;
const uint32_t kFailed = 0xFFFFFFFF;
const double kCloseLimitMs = 2000.0;   // a host's close must never take longer

// Whether any case failed: the run goes on to measure the others and then fails.
bool g_bFailed = false;

std::wstring DllPath()
{
    return OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.dll";
}

// Waits until the module the last close left has gone (its application thread holds it until then).
void WaitForUnload()
{
    OZTestPump::WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, 5);
}

// Keeps the log of the instance that just ended (the data folder's "ErrorLog.html") beside this
// program, named after its case, before a later start moves it aside or a first start removes it.
void KeepLog(const OZTestUserState& arg_rState, const char* arg_pszCase)
{
    OZStrW sName = OZStrW(L"ProductVst2Close-") + OZStrW(arg_pszCase, arg_pszCase + std::strlen(arg_pszCase));
    for (wchar_t& c : sName)
    {
        if (!iswalnum(c) && c != L'-')
            c = L'_';
    }
    const OZStrW sKept = OZFileSystem::GetModuleFolder(OZStrW()) + sName + L".html";
    if (CopyFileW((arg_rState.DataFolder() + L"\\ErrorLog.html").c_str(), sKept.c_str(), FALSE))
        std::printf("  its log is kept in %ls\n", sKept.c_str());
    else
        std::printf("  its log could not be kept (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    std::fflush(stdout);
}

// A close's time in ms against the limit: over it, the case fails and the instance's log is kept
// (called once the instance's threads have ended, so that its log is whole).
void CheckClose(const OZTestUserState& arg_rState, const char* arg_pszCase, int arg_nRun, double arg_fMs)
{
    if (arg_fMs <= kCloseLimitMs)
        return;
    g_bFailed = true;
    char szCase[160];
    std::snprintf(szCase, sizeof(szCase), "%s-run-%d", arg_pszCase, arg_nRun);
    std::printf("FAILED: %s: effClose took %.1f ms (limit %.0f ms)\n", szCase, arg_fMs, kCloseLimitMs);
    KeepLog(arg_rState, szCase);
}

// The host's first pair through the default rack, kRuns times: a sine in, the same sine out. Adds
// the time from the first process call until it passed, and the silent blocks before, for each run
// it passed in; keeps the longest close. An instance that never passes fails the case.
bool FirstPair(const OZTestUserState& arg_rState, const char* arg_pszCase, double& arg_rfPass, uint32_t& arg_rnSilent,
               int& arg_rnPassed, double& arg_rfLongestClose)
{
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(DllPath(), WINAL::kPluginVST2, 48000);
        auto* pHost = dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject());
        if (!pHost)
            return false;
        AEffect* psEffect = pHost->Effect();
        const uint32_t nFrames = 256;
        OZTestHostBuffers in(nFrames, 0.0f), out(nFrames, 0.0f);
        for (uint32_t i = 0; i < nFrames; ++i)
            in.vvfData[0][i] = in.vvfData[1][i] = 0.5f * std::sin(0.0627f * static_cast<float>(i));
        const double f0 = OZBench::Now();
        uint32_t nBlocks = 0;
        bool bPassed = false;
        while (OZBench::Now() - f0 < 30.0)
        {
            psEffect->processReplacing(psEffect, in.Channels(), out.Channels(), static_cast<int32_t>(nFrames));
            if (out.vvfData[0] == in.vvfData[0] && out.vvfData[1] == in.vvfData[1])
            {
                bPassed = true;
                break;
            }
            ++nBlocks;
            Sleep(5);   // about a host's block at 48 kHz
        }
        if (bPassed)
        {
            arg_rfPass += OZBench::Now() - f0;
            arg_rnSilent += nBlocks;
            ++arg_rnPassed;
        }
        const double fClose0 = OZBench::Now();
        piPlugin = nullptr;   // effClose
        const double fClose = (OZBench::Now() - fClose0) * 1e3;
        arg_rfLongestClose = std::max(arg_rfLongestClose, fClose);
        WaitForUnload();
        if (!bPassed)
        {
            g_bFailed = true;
            std::printf("FAILED: %s, run %d: the default rack never passed the host's pair\n", arg_pszCase, nRun);
            char szCase[160];
            std::snprintf(szCase, sizeof(szCase), "%s-run-%d-silent", arg_pszCase, nRun);
            KeepLog(arg_rState, szCase);
        }
        CheckClose(arg_rState, arg_pszCase, nRun, fClose);
    }
    return true;
}

// The new process of one close: opens the module, waits, closes it and answers the close's time in
// microseconds (kFailed when the module does not load).
uint32_t CloseInThisProcess(DWORD arg_nAfter)
{
    OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(DllPath(), WINAL::kPluginVST2, 48000);
    if (!piPlugin.IsValid())
        return kFailed;
    Sleep(arg_nAfter);
    const double f0 = OZBench::Now();
    piPlugin = nullptr;   // effClose
    const double f = OZBench::Now() - f0;
    // The product's thread may still be on its way out of the module: the process ends after it.
    WaitForUnload();
    return static_cast<uint32_t>(f * 1e6);
}

// The settings key and the data folder as a first start finds them: both empty, or the data folder
// holding only the "Redirect.txt" that names the build's test base folder.
void FirstStart(const OZTestUserState& arg_rState, bool arg_bSkin)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, OZTestUserState::kKey);
    OZTestFolder::Remove(arg_rState.DataFolder() + L"\\");
    if (arg_bSkin)
    {
        CreateDirectoryW(arg_rState.DataFolder().c_str(), nullptr);
        OZTestFolder::WriteRedirect(arg_rState.DataFolder() + L"\\", OZTestFolder::Base());
    }
}

// effClose in a new process for each close, on a first start: mean, median and range.
bool CloseInNewProcesses(const OZTestUserState& arg_rState)
{
    for (const bool bSkin : {false, true})
    {
        for (const DWORD nAfter : {0u, 50u, 500u, 3000u})
        {
            std::vector<double> vfClose;
            for (int nRun = 0; nRun < kNewProcessRuns; ++nRun)
            {
                FirstStart(arg_rState, bSkin);
                wchar_t szArguments[32];
                swprintf(szArguments, 32, L"--close-after %lu", static_cast<unsigned long>(nAfter));
                const uint32_t nMicroseconds = OZTestChild::Run(L"bench\\bench_ProductVst2Close.exe", szArguments);
                const char* pszState = bSkin ? "first start with its skin" : "first start, empty data folder";
                char szCase[128];
                std::snprintf(szCase, sizeof(szCase), "new process, %s, effClose %lu ms after opening", pszState,
                              static_cast<unsigned long>(nAfter));
                if (nMicroseconds == kFailed)
                {
                    std::printf("A new process did not open and close Norvane.dll\n");
                    KeepLog(arg_rState, szCase);
                    return false;
                }
                vfClose.push_back(nMicroseconds / 1e3);
                CheckClose(arg_rState, szCase, nRun, vfClose.back());
            }
            std::sort(vfClose.begin(), vfClose.end());
            const char* pszState = bSkin ? "first start with its skin" : "first start, empty data folder";
            char szName[128];
            std::snprintf(szName, sizeof(szName), "new process, %s: effClose %lu ms after opening, median", pszState,
                          static_cast<unsigned long>(nAfter));
            OZBench::Report(szName, vfClose[vfClose.size() / 2], "ms");
            std::snprintf(szName, sizeof(szName), "new process, %s: effClose %lu ms after opening, shortest", pszState,
                          static_cast<unsigned long>(nAfter));
            OZBench::Report(szName, vfClose.front(), "ms");
            std::snprintf(szName, sizeof(szName), "new process, %s: effClose %lu ms after opening, longest", pszState,
                          static_cast<unsigned long>(nAfter));
            OZBench::Report(szName, vfClose.back(), "ms");
        }
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--close-after") == 0)
        return static_cast<int>(CloseInThisProcess(static_cast<DWORD>(std::atoi(argv[2]))));

    OZTestUserState state(L"bench", OZTestFolder::Base());
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");

    for (const DWORD nAfter : {0u, 50u, 500u, 3000u})
    {
        double fClose = 0.0, fLongest = 0.0;
        for (int nRun = 0; nRun < kRuns; ++nRun)
        {
            OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(DllPath(), WINAL::kPluginVST2, 48000);
            if (!piPlugin.IsValid())
            {
                std::printf("Norvane.dll did not load (build the program first)\n");
                return 1;
            }
            Sleep(nAfter);
            const double f0 = OZBench::Now();
            piPlugin = nullptr;   // effClose
            const double f = OZBench::Now() - f0;
            fClose += f;
            fLongest = std::max(fLongest, f);
            WaitForUnload();
            char szCase[96];
            std::snprintf(szCase, sizeof(szCase), "module loaded before, effClose %lu ms after opening",
                          static_cast<unsigned long>(nAfter));
            CheckClose(state, szCase, nRun, f * 1e3);
        }
        char szName[96];
        std::snprintf(szName, sizeof(szName), "effClose %lu ms after opening, mean",
                      static_cast<unsigned long>(nAfter));
        OZBench::Report(szName, fClose / kRuns * 1e3, "ms");
        std::snprintf(szName, sizeof(szName), "effClose %lu ms after opening, longest",
                      static_cast<unsigned long>(nAfter));
        OZBench::Report(szName, fLongest * 1e3, "ms");
    }

    // Before the pair's runs, which need the key and folder the user state seeded.
    if (!CloseInNewProcesses(state))
        return 1;
    OZTestUserState::Seed();
    CreateDirectoryW(state.DataFolder().c_str(), nullptr);
    OZTestFolder::WriteRedirect(state.DataFolder() + L"\\", OZTestFolder::Base());

    // The host's first pair through the default rack, on the CPU back end and on Direct3D 11 (the
    // back end a first start picks under Wine, and the slower one to come up).
    for (const uint32_t nApi : {1u, 10u})
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Ozmira\\Norvane", L"appGL", REG_BINARY, &nApi, 4);
        const char* pszApi = nApi == 1 ? "CPU" : "Direct3D 11";
        double fPass = 0.0, fLongestClose = 0.0;
        uint32_t nSilent = 0;
        int nPassed = 0;
        if (!FirstPair(state, pszApi, fPass, nSilent, nPassed, fLongestClose))
            return 1;
        char szName[96];
        std::snprintf(szName, sizeof(szName), "%s: effClose after the pair passed, longest", pszApi);
        OZBench::Report(szName, fLongestClose, "ms");
        if (nPassed == 0)
            continue;
        std::snprintf(szName, sizeof(szName), "%s: first process call to the host's pair through the default rack",
                      pszApi);
        OZBench::Report(szName, fPass / nPassed * 1e3, "ms");
        std::snprintf(szName, sizeof(szName), "%s: blocks before the pair passed", pszApi);
        OZBench::Report(szName, static_cast<double>(nSilent) / nPassed, "blocks");
    }
    if (g_bFailed)
    {
        std::printf("FAILED: a close took longer than %.0f ms or an instance never played (see above)\n",
                    kCloseLimitMs);
        return 1;
    }
    return 0;
}
