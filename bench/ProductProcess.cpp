// The product's audio callback, called on a thread of its own as a driver calls it:
// 1. OnProcess (the outputs cleared first, as a driver hands them) with 1, 8 and 32 channels whose racks hold input,
// four gains and output, at 64, 256,
//    1024 and 4096 frames: nanoseconds per frame and the share of a 48 kHz frame's time.
// 2. The 32 racks with a reverse chain of sends (channel k sends to channel k-1), which the mixer
//    runs in 32 passes, the most a chain can take.
// 3. Heap calls on the callback's thread over many buffers, with VST 2, VST 3 and ReWire test devices
//    in the racks and the transport running: there must be none.
// The test plug-ins come from the test build (build the tests first).
#include "audio/OZDenormalGuard.h"
#include "devices/OZGain.h"
#include "plugins/devices/OZReWire.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"
#include "rewire/ReWireAbi.h"
#include "support/OZAllocationCounter.h"
#include "support/OZBench.h"
#include "support/OZBenchProduct.h"
#include "support/OZTestDriverBuffer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr double kFrameNs48k = 1e9 / 48000.0;
const wchar_t kMachineRoot[] = L"Software\\NorvaneBench-process\\Machine";

// A driver buffer whose inputs carry a sine.
void SineInputs(OZTestDriverBuffer& arg_rBuffer)
{
    for (WINAL::OZAudioBlock& rBlock : arg_rBuffer.vInputs)
        for (uint32_t i = 0; i < arg_rBuffer.nFrames; ++i)
            rBlock.Samples()[i] = 0.25f * std::sin(static_cast<float>(i) * 0.0627f);
}

// A new project whose first arg_nChannels channels hold racks of input, four gains and output.
void Racks(OZProduct& arg_rProduct, uint32_t arg_nChannels)
{
    OZWinUI::OZLock lock;
    arg_rProduct.AppProjNew();
    OZMixer& rMixer = *arg_rProduct.GetMixer();
    for (uint32_t i = 0; i < arg_nChannels; ++i)
    {
        OZChannel& rChannel = *rMixer.GetChannel(i);
        if (!rChannel.GetRack())
            rChannel.RackAdd();
        OZRack& rRack = *rChannel.GetRack();
        // The new project's tape deck leaves: only the modules stay.
        while (rRack.GetDevices().Size() > 2)
            rRack.DeviceDelete(rRack.GetDevices()[1]);
        for (int n = 0; n < 4; ++n)
        {
            OZGain::OZState sGain;
            rRack.DeviceAdd(&sGain, OZRack::kLast);
        }
        // Every rack plays the first input pair into the first output pair.
        rRack.GetInput()->GetInputState().nInPair.store(0);
        rRack.GetOutput()->GetOutputState().nOutPair.store(0);
    }
}

// What the callback costs per call (ns), measured on an audio thread of its own.
double MeasureProcess(OZProduct& arg_rProduct, uint32_t arg_nFrames)
{
    OZTestDriverBuffer blocks(arg_nFrames);
    SineInputs(blocks);
    const WINAL::IOnProcess::DATA sData = blocks.Data();
    double fNs = 0.0;
    std::thread([&] {
        const WINAL::OZDenormalGuard guard;
        fNs = OZBench::Measure(
            [&] {
                blocks.ClearOutputs();
                arg_rProduct.OnProcess(sData);
            },
            std::max(1u, 16384u / arg_nFrames), 0.5);
    }).join();
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    if (blocks.Peak() == 0.0f)
        std::printf("  (the outputs stayed silent)\n");
    return fNs;
}

void Report(const char* arg_pszWhat, uint32_t arg_nFrames, double arg_fNs)
{
    char szName[96];
    std::snprintf(szName, sizeof(szName), "OnProcess, %s, %u frames", arg_pszWhat, arg_nFrames);
    OZBench::Report(szName, arg_fNs / arg_nFrames, "ns/frame");
    OZBench::Report("  share of the 48 kHz budget", 100.0 * arg_fNs / arg_nFrames / kFrameNs48k, "%");
}

void ProcessCosts(OZProduct& arg_rProduct)
{
    for (const uint32_t nChannels : {1u, 8u, 32u})
    {
        Racks(arg_rProduct, nChannels);
        char szWhat[64];
        std::snprintf(szWhat, sizeof(szWhat), "%u rack%s of input, 4 gains, output", nChannels,
                      nChannels == 1 ? "" : "s");
        for (const uint32_t nFrames : {64u, 256u, 1024u, 4096u})
            Report(szWhat, nFrames, MeasureProcess(arg_rProduct, nFrames));
    }
    // Channel k sends to k-1: in index order each pass can run only the next channel of the chain.
    {
        OZWinUI::OZLock lock;
        OZMixer& rMixer = *arg_rProduct.GetMixer();
        for (uint32_t i = 1; i < OZMixer::kChannels; ++i)
            rMixer.GetChannel(i)->SetSend(i - 1, 0.5f);
    }
    for (const uint32_t nFrames : {64u, 256u, 1024u, 4096u})
        Report("32 racks, reverse 31-send chain (32 passes)", nFrames, MeasureProcess(arg_rProduct, nFrames));
}

// The test ReWire library as the machine's ReWire library while the object lives, through a key of
// the benchmark's own.
class OZReWireInstall
{
public:
    explicit OZReWireInstall(const std::wstring& arg_sLibrary)
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kMachineRoot);
        RegCreateKeyExW(HKEY_CURRENT_USER, kMachineRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_hMachine, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, _hMachine);
        HKEY hKey = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, ReWire::kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                        nullptr);
        RegSetValueExW(hKey, ReWire::kRegistryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(arg_sLibrary.c_str()),
                       static_cast<DWORD>((arg_sLibrary.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
    ~OZReWireInstall()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (_hMachine)
            RegCloseKey(_hMachine);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaneBench-process");
    }
    OZReWireInstall(const OZReWireInstall&) = delete;
    OZReWireInstall& operator=(const OZReWireInstall&) = delete;

private:
    HKEY _hMachine = nullptr;
};

void HeapCallsOfTheCallback(OZProduct& arg_rProduct)
{
    const OZStrW sBuild = OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\";
    const OZReWireInstall rewire(sBuild + L"tests\\NorvaneTestReWire.dll");
    Racks(arg_rProduct, 4);
    uint32_t nPlugins = 0;
    {
        OZWinUI::OZLock lock;
        OZMixer& rMixer = *arg_rProduct.GetMixer();
        const OZVST2::OZStateEx sVst2(sBuild + L"vst2-plugins\\TestVst2Gain.dll");
        const OZVST3::OZStateEx sVst3(sBuild + L"tests\\Vst3TestOne.vst3");
        OZReWire::OZStateEx sReWire;
        sReWire.sSubPluginName = L"Test Synth";
        const IDevice::IState* apiStates[] = {&sVst2, &sVst3, &sReWire};
        for (uint32_t i = 0; i < 3; ++i)
        {
            if (rMixer.GetChannel(i)->GetRack()->DeviceAdd(apiStates[i], 1))
                ++nPlugins;
        }
        for (uint32_t i = 1; i < 4; ++i)
            rMixer.GetChannel(i)->SetSend(0, 0.5f);
    }
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    if (nPlugins != 3)
        std::printf("Only %u of the 3 test plug-in devices came up (build the tests first)\n", nPlugins);
    // The transport runs: the time record advances with every buffer.
    OZTimeReadout& rTransport = arg_rProduct.GetEngine().Transport();
    rTransport.bPlaying.store(1);
    rTransport.nStatus.fetch_or(OZTimeReadout::kStatusChanged | OZTimeReadout::kStatusRunning);
    for (const uint32_t nFrames : {64u, 256u, 1024u, 4096u})
    {
        OZTestDriverBuffer blocks(nFrames);
        SineInputs(blocks);
        const WINAL::IOnProcess::DATA sData = blocks.Data();
        OZTest::OZAllocationCounter::COUNTS sCounts;
        uint64_t nTotal = 0;
        std::thread([&] {
            const WINAL::OZDenormalGuard guard;
            OZTest::OZAllocationCounter counter;
            for (int i = 0; i < 200; ++i)
            {
                blocks.ClearOutputs();
                arg_rProduct.OnProcess(sData);
            }
            counter.Disarm();
            sCounts = counter.Counts();
            nTotal = counter.Total();
        }).join();
        OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
        char szName[96];
        std::snprintf(szName, sizeof(szName), "heap calls in 200 callbacks, %u plug-in devices, %u frames%s", nPlugins,
                      nFrames, OZTest::OZAllocationCounter::IsMallocCounted() ? "" : " (no malloc family)");
        OZBench::Report(szName, static_cast<double>(nTotal), "calls");
        OZBench::Report("  output peak (the racks ran)", blocks.Peak(), "");
        if (nTotal)
            std::printf("  %llu new, %llu delete, %llu malloc-family, %llu free\n",
                        static_cast<unsigned long long>(sCounts.nNew), static_cast<unsigned long long>(sCounts.nDelete),
                        static_cast<unsigned long long>(sCounts.nMalloc),
                        static_cast<unsigned long long>(sCounts.nFree));
    }
    rTransport.bPlaying.store(0);
    rTransport.nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusRunning));
    OZWinUI::OZLock lock;
    arg_rProduct.AppProjNew();
}

}   // namespace

int main()
{
    OZBenchProduct bench(L"NorvaneBench-process", L"ProductProcess");
    ProcessCosts(bench.Product());
    HeapCallsOfTheCallback(bench.Product());
    return 0;
}
