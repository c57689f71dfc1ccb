// The product inside a VST 2 host: Norvane.dll's processReplacing (64 inputs and outputs, the default
// rack of a new project) against a direct call of the product's OnProcess with the 32 blocks the VST 2
// face hands it, at 64, 256 and 1024 frames. Only one product lives in a process, so the two are
// measured one after the other: first the module in the project's VST 2 host, then CreateProduct of
// this program on a thread of its own. Their difference is the face's cost: the layer lock, and the
// silence of the 62 outputs the product does not feed, which every replacing call owes the host and
// which is measured alone too (the first two inputs and outputs are the host's own buffers, uncopied).
// The program's settings and data folder are set aside for the run (CPU back end, no update check, the
// checkout as base folder) and put back afterwards.
#include "app/product/OZProduct.h"
#include "audio/OZDenormalGuard.h"
#include "audio/OZWinALVST2.h"
#include "audio/WinALRecords.h"
#include "core/files/OZFileSystem.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"
#include "support/OZBench.h"
#include "support/OZTestHostBuffers.h"
#include "support/OZTestPump.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint32_t kFrames[] = {64, 256, 1024};

HWND FindMainWindow()
{
    HWND hwnd = FindWindowW(L"OZFormOS", L"Untitled - Norvane");
    DWORD nProcess = 0;
    GetWindowThreadProcessId(hwnd, &nProcess);
    return nProcess == GetCurrentProcessId() ? hwnd : nullptr;
}

bool WaitForMainWindow(DWORD arg_nMilliseconds)
{
    return OZTestPump::WaitFor([] { return FindMainWindow() != nullptr; }, arg_nMilliseconds, 10);
}

// The input both ways in carry on their first two channels.
void Sine(float* arg_pfSamples, uint32_t arg_nFrames)
{
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        arg_pfSamples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0627f);
}

// A sine on the first two of arg_nChannels blocks of arg_nFrames; the rest silent.
void Fill(WINAL::OZAudioBlocks& arg_rvIn, WINAL::OZAudioBlocks& arg_rvOut, uint32_t arg_nChannels, uint32_t arg_nFrames)
{
    WINAL::OZAudioBlocksResize(arg_rvIn, arg_nChannels, arg_nFrames);
    WINAL::OZAudioBlocksResize(arg_rvOut, arg_nChannels, arg_nFrames);
    for (uint32_t c = 0; c < 2; ++c)
        Sine(arg_rvIn[c].Samples(), arg_nFrames);
}

std::wstring DllPath()
{
    return OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.dll";
}

}   // namespace

int main()
{
    OZTestUserState state(L"bench", OZTestFolder::Base());
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    double afFace[3] = {}, afDirect[3] = {}, afClear[3] = {};

    // The module in the project's VST 2 host: its processReplacing, as a host calls it.
    {
        OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(DllPath(), WINAL::kPluginVST2, 48000);
        auto* pHost = dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject());
        if (!pHost)
        {
            std::printf("Norvane.dll did not load (build the program first)\n");
            return 1;
        }
        if (!WaitForMainWindow(60000))
        {
            std::printf("Norvane.dll did not show its main window\n");
            return 1;
        }
        Sleep(500);   // the start-up's last steps
        AEffect* psEffect = pHost->Effect();
        for (size_t n = 0; n < 3; ++n)
        {
            const uint32_t nFrames = kFrames[n];
            OZTestHostBuffers in(nFrames, 0.0f), out(nFrames, 0.0f);
            for (uint32_t c = 0; c < 2; ++c)
                Sine(in.vvfData[c].data(), nFrames);
            afFace[n] = OZBench::Measure(
                [&] {
                    psEffect->processReplacing(psEffect, in.Channels(), out.Channels(), static_cast<int32_t>(nFrames));
                },
                200, 1.0);
            // What every replacing call must do whatever the product costs: silence the 62 outputs
            // it does not feed, in the same buffers.
            afClear[n] = OZBench::Measure(
                [&] {
                    for (uint32_t c = 2; c < 64; ++c)
                        std::memset(out.vpfChannels[c], 0, nFrames * sizeof(float));
                    OZBench::Keep(out.vpfChannels[63][0]);
                },
                200, 1.0);
        }
        piPlugin = nullptr;   // effClose: the product ends
    }

    // The product of this program, called directly with the blocks the face would hand it.
    {
        std::atomic<bool> bReturned{false};
        OZProduct* pProduct = nullptr;
        // Built inside a host link, as the face builds it: the engine stays on its built-in layer and
        // the new project's rack is routed as in the host.
        OZWinALVST2::HOSTLINK link;
        std::thread thread([&] {
            OZWinALVST2::HostLinkSet(&link);
            CreateProduct(&pProduct);
            OZWinALVST2::HostLinkSet(nullptr);
            bReturned = true;
        });
        while (!__atomic_load_n(&pProduct, __ATOMIC_ACQUIRE) && !bReturned)
            Sleep(10);
        OZProduct* pLive = __atomic_load_n(&pProduct, __ATOMIC_ACQUIRE);
        if (!pLive || !WaitForMainWindow(60000))
        {
            std::printf("The product did not start\n");
            return 1;
        }
        Sleep(500);
        for (size_t n = 0; n < 3; ++n)
        {
            const uint32_t nFrames = kFrames[n];
            WINAL::OZAudioBlocks vIn, vOut;
            Fill(vIn, vOut, 32, nFrames);
            WINAL::IOnProcess::DATA sData;
            sData.pvInputs = &vIn;
            sData.pvOutputs = &vOut;
            sData.nFrames = nFrames;
            sData.fSampleRate = 48000.0;
            WINAL::OZDenormalGuard guard;
            afDirect[n] = OZBench::Measure([&] { pLive->OnProcess(sData); }, 200, 1.0);
        }
        PostMessageW(FindMainWindow(), WM_CLOSE, 0, 0);
        thread.join();
    }

    for (size_t n = 0; n < 3; ++n)
    {
        char szName[96];
        std::snprintf(szName, sizeof(szName), "Norvane.dll processReplacing, default rack, %u frames", kFrames[n]);
        OZBench::Report(szName, afFace[n], "ns/call");
        std::snprintf(szName, sizeof(szName), "direct OnProcess, default rack, %u frames", kFrames[n]);
        OZBench::Report(szName, afDirect[n], "ns/call");
        std::snprintf(szName, sizeof(szName), "VST 2 face overhead, %u frames", kFrames[n]);
        OZBench::Report(szName, afFace[n] - afDirect[n], "ns/call");
        std::snprintf(szName, sizeof(szName), "of which silencing the 62 unused outputs, %u frames", kFrames[n]);
        OZBench::Report(szName, afClear[n], "ns/call");
        std::snprintf(szName, sizeof(szName), "processReplacing / direct OnProcess, %u frames", kFrames[n]);
        OZBench::Report(szName, afDirect[n] > 0.0 ? afFace[n] / afDirect[n] : 0.0, "x");
        std::snprintf(szName, sizeof(szName), "processReplacing / (direct + silencing), %u frames", kFrames[n]);
        OZBench::Report(szName, afDirect[n] + afClear[n] > 0.0 ? afFace[n] / (afDirect[n] + afClear[n]) : 0.0, "x");
    }
    return 0;
}
