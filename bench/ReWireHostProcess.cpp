// The ReWire host's own cost per process call: the test library driven through the host (transport,
// 16 MIDI events, channel bits and pointers for 8 outputs) against a direct call of its drive-audio
// function with a prepared record, at 64, 256 and 1024 frames. The library's own work (filling the
// channels) is in both figures; their difference is the host's.
#include "devices/OZTimeReadout.h"
#include "plugins/IAudioPlugin.h"

#include "rewire/ReWireAbi.h"
#include "support/OZHostBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kPrivateRoot[] = L"Software\\NorvaneBench-rewire";

std::wstring LibraryPath()
{
    return OZTestFolder::BuildFolder() + L"tests\\NorvaneTestReWire.dll";
}

// Lists the test library as the machine's ReWire library, for this process only.
bool Install(const std::wstring& arg_sLibrary)
{
    HKEY hMachine = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrivateRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hMachine, nullptr) !=
            ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, hMachine) != ERROR_SUCCESS)
        return false;
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ReWire::kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegSetValueExW(hKey, ReWire::kRegistryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(arg_sLibrary.c_str()),
                   static_cast<DWORD>((arg_sLibrary.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
    return true;
}

}   // namespace

int main()
{
    const std::wstring sLibrary = LibraryPath();
    HMODULE hLibrary = LoadLibraryW(sLibrary.c_str());
    if (!hLibrary || !Install(sLibrary))
    {
        std::printf("The test ReWire library did not load (build the tests first)\n");
        return 1;
    }
    auto pfnDrive = reinterpret_cast<ReWire::PFNRWMDRIVEAUDIO>(
        reinterpret_cast<void*>(GetProcAddress(hLibrary, "RWM2DriveAudioImp")));
    int nResult = 0;
    {
        OZAutoInterface<WINAL::IAudioPlugin> piHost = WINAL::LoadPlugin(L"ReWire", WINAL::kPluginReWire, 48000);
        if (!piHost || !pfnDrive || !piHost->SubPluginSet(L"Test Synth"))
        {
            std::printf("The test ReWire device did not open\n");
            nResult = 1;
        }
        const OZBench::NoteBurst burst;

        for (uint32_t nFrames : {64u, 256u, 1024u})
        {
            if (nResult)
                break;
            WINAL::OZAudioBlocks vIn, vOut;
            WINAL::OZAudioBlocksResize(vOut, 8, nFrames);
            OZAudioEngine::TIMEINFO sTime = OZBench::RunningTime(burst, nFrames);

            // The record a host would pass, built once.
            ReWire::EVENT asEvents[ReWire::kReWireInputEvents] = {};
            ReWire::DRIVEAUDIOINPUT sIn = {};
            sIn.nSize = sizeof(sIn);
            sIn.nTag1 = sIn.nTag2 = ReWire::kReWireRecordTag;
            sIn.nEventCount = 16;
            sIn.nEventCapacity = ReWire::kReWireInputEvents;
            sIn.pEvents = asEvents;
            sIn.anChannelBits[0] = 0xFF;
            for (uint32_t c = 0; c < 8; ++c)
                sIn.apfSamples[c] = vOut[c].Samples();
            sIn.nFrames = nFrames;
            ReWire::DRIVEAUDIOOUTPUT sOut = {};
            sOut.nSize = sizeof(sOut);
            sOut.nTag1 = sOut.nTag2 = ReWire::kReWireRecordTag;
            const ReWire::ReWireHandle hDevice = 0x1000;   // the test library's one device

            OZBench::CompareHostWithDirect(
                "through the host, 8 channels", "library alone, 8 channels", "host's own cost", nFrames,
                [&] { piHost->Process(vIn, vOut, sTime); }, [&] { pfnDrive(hDevice, &sIn, &sOut); }, 5, 2000, 0.1);
        }
    }
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, kPrivateRoot);
    return nResult;
}
