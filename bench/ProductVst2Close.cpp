// Norvane.dll as a host that scans its plug-ins meets it: opened and closed again after 0, 50, 500
// and 3,000 ms, the close (effClose) timed from its call to its return. Then opened for audio: the
// time from the first process call until the host's first input pair comes back through the new
// project's rack, and the silent blocks until then, on the CPU back end and on Direct3D 11. The program's settings and
// data folder are set aside for the run (CPU back end, no update check, the build's test base folder as base
// folder) and put back afterwards.
#include "core/files/OZFileSystem.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"
#include "support/OZTestHostBuffers.h"
#include "support/OZTestPump.h"
#include "support/OZTestFolder.h"
#include "support/OZBench.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kRuns = 3;

std::wstring DllPath()
{
    return OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.dll";
}

// Waits until the module the last close left has gone (its application thread holds it until then).
void WaitForUnload()
{
    OZTestPump::WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, 5);
}

// The host's first pair through the default rack, kRuns times: a sine in, the same sine out. Adds
// the time from the first process call until it passed, and the silent blocks before, for each run
// it passed in.
bool FirstPair(double& arg_rfPass, uint32_t& arg_rnSilent, int& arg_rnPassed)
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
        piPlugin = nullptr;
        WaitForUnload();
    }
    return true;
}

}   // namespace

int main()
{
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
        }
        char szName[96];
        std::snprintf(szName, sizeof(szName), "effClose %lu ms after opening, mean",
                      static_cast<unsigned long>(nAfter));
        OZBench::Report(szName, fClose / kRuns * 1e3, "ms");
        std::snprintf(szName, sizeof(szName), "effClose %lu ms after opening, longest",
                      static_cast<unsigned long>(nAfter));
        OZBench::Report(szName, fLongest * 1e3, "ms");
    }

    // The host's first pair through the default rack, on the CPU back end and on Direct3D 11 (the
    // back end a first start picks under Wine, and the slower one to come up).
    for (const uint32_t nApi : {1u, 10u})
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Ozmira\\Norvane", L"appGL", REG_BINARY, &nApi, 4);
        double fPass = 0.0;
        uint32_t nSilent = 0;
        int nPassed = 0;
        if (!FirstPair(fPass, nSilent, nPassed))
            return 1;
        if (nPassed == 0)
        {
            std::printf("The default rack never passed the host's pair\n");
            return 1;
        }
        const char* pszApi = nApi == 1 ? "CPU" : "Direct3D 11";
        char szName[96];
        std::snprintf(szName, sizeof(szName), "%s: first process call to the host's pair through the default rack",
                      pszApi);
        OZBench::Report(szName, fPass / nPassed * 1e3, "ms");
        std::snprintf(szName, sizeof(szName), "%s: blocks before the pair passed", pszApi);
        OZBench::Report(szName, static_cast<double>(nSilent) / nPassed, "blocks");
    }
    return 0;
}
