#pragma once
// A VST 2 host of the program's effect as a host program drives it: the effect's record from the
// program's own module (Norvane.dll) or from this test program, which carries the same front end and
// application (it exports CreateProduct as the module does, so that the application's windows and
// controls can be looked at from here), opened, resumed at 48 kHz and fed by an audio thread of the
// host's, and closed in each way a host ends an instance.
#include "support/OZTestHostBuffers.h"
#include "support/OZTestFolder.h"
#include "support/OZTestPump.h"

#include "audio/drivers/vst2/VST2Plugin.h"
#include "vst2/Vst2Abi.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace CloseTest {

// Where the effect comes from.
enum class FACE
{
    kThisProgram,   // VST2Plugin of this program's own code
    kModule,        // Norvane.dll
};

// The ways a host ends an instance; the last one ends the host's process and is run in a child.
enum class ENDING
{
    kEffClose,                 // effClose on the thread that opened the effect
    kSuspendThenClose,         // effMainsChanged 0, then effClose
    kCloseFromAnotherThread,   // effClose from a thread other than the opening one
    kHostExits,                // the host ends its process (ExitProcess) without closing the effect
};

inline const char* NameOf(ENDING arg_eEnding)
{
    switch (arg_eEnding)
    {
    case ENDING::kEffClose: return "effClose";
    case ENDING::kSuspendThenClose: return "suspend+effClose";
    case ENDING::kCloseFromAnotherThread: return "effClose on another thread";
    case ENDING::kHostExits: return "host exits";
    }
    return "?";
}

inline intptr_t HostCallback(AEffect*, int32_t arg_nOpcode, int32_t, intptr_t, void* arg_pPtr, float)
{
    switch (arg_nOpcode)
    {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 48000;
    case audioMasterGetBlockSize: return 256;
    case audioMasterGetVendorString: std::strcpy(static_cast<char*>(arg_pPtr), "Close Test"); return 1;
    case audioMasterGetProductString: std::strcpy(static_cast<char*>(arg_pPtr), "Close Test Host"); return 1;
    case audioMasterGetVendorVersion: return 1;
    default: return 0;
    }
}

// One instance of the effect, processing from the moment it is open until it is closed.
class OZInstance
{
public:
    static constexpr uint32_t kFrames = 256;

    explicit OZInstance(FACE arg_eFace) : _eFace(arg_eFace), _in(kFrames, 0.0f), _out(kFrames, 0.0f)
    {
        if (arg_eFace == FACE::kModule)
        {
            _hModule = LoadLibraryW((OZTestFolder::BuildFolder() + L"Norvane.dll").c_str());
            const auto pfnMain = _hModule ? reinterpret_cast<VstPluginMainProc>(
                                                reinterpret_cast<void*>(GetProcAddress(_hModule, "VSTPluginMain")))
                                          : nullptr;
            _psEffect = pfnMain ? pfnMain(&HostCallback) : nullptr;
        }
        else
            _psEffect = VST2Plugin::Main(&HostCallback);
        if (!_psEffect)
            return;
        Dispatch(effOpen);
        Dispatch(effSetSampleRate, 0, 0, 48000.0f);
        Dispatch(effSetBlockSize, 0, kFrames);
        Dispatch(effMainsChanged, 0, 1);
        _audio = std::thread([this] { _Process(); });
    }
    ~OZInstance()
    {
        if (_psEffect)
            Close(ENDING::kEffClose);
    }
    OZInstance(const OZInstance&) = delete;
    OZInstance& operator=(const OZInstance&) = delete;

    bool IsOpen() const { return _psEffect != nullptr; }
    intptr_t Dispatch(int32_t arg_nOpcode, int32_t arg_nIndex = 0, intptr_t arg_nValue = 0, float arg_fOpt = 0.0f)
    {
        return _psEffect->dispatcher(_psEffect, arg_nOpcode, arg_nIndex, arg_nValue, nullptr, arg_fOpt);
    }

    // Whether the host's first pair comes back unchanged through the product's new rack within the
    // time (the instance plays); the milliseconds it took in arg_pnMs.
    bool Plays(DWORD arg_nLimitMs, DWORD* arg_pnMs = nullptr)
    {
        const DWORD nStart = GetTickCount();
        const uint32_t nBefore = _nPassed.load();
        const bool bPlays = OZTestPump::WaitFor([&] { return _nPassed.load() >= nBefore + 4; }, arg_nLimitMs, 2);
        if (arg_pnMs)
            *arg_pnMs = GetTickCount() - nStart;
        return bPlays;
    }
    // Blocks that came back silent on both outputs of the pair, and blocks processed.
    uint32_t SilentBlocks() const { return _nSilent.load(); }
    uint32_t Blocks() const { return _nBlocks.load(); }

    // Ends the instance in that way (not kHostExits, which the caller does itself): the host's
    // process calls stop first, as a host stops them before it closes an effect. Answers the
    // milliseconds the host waited in its calls. The close returns once the application has kept what
    // it keeps; the rest of its end runs on: this program's own application is waited for here (what
    // follows looks at its log and its folders), Norvane.dll's by its callers (the module goes).
    double Close(ENDING arg_eEnding)
    {
        _bStop = true;
        if (_audio.joinable())
            _audio.join();
        LARGE_INTEGER nFrequency, nStart, nEnd;
        QueryPerformanceFrequency(&nFrequency);
        QueryPerformanceCounter(&nStart);
        if (arg_eEnding == ENDING::kSuspendThenClose)
            Dispatch(effMainsChanged, 0, 0);
        if (arg_eEnding == ENDING::kCloseFromAnotherThread)
        {
            std::thread closer([this] { Dispatch(effClose); });
            closer.join();
        }
        else
            Dispatch(effClose);
        QueryPerformanceCounter(&nEnd);
        if (_eFace == FACE::kThisProgram)
        {
            EXPECT_TRUE(OZTestPump::WaitFor([] { return VST2Plugin::RunningApplications() == 0; }, 30000, 5))
                << "the closed application did not end";
        }
        _psEffect = nullptr;
        if (_hModule)
            FreeLibrary(_hModule);
        _hModule = nullptr;
        return 1000.0 * static_cast<double>(nEnd.QuadPart - nStart.QuadPart) / static_cast<double>(nFrequency.QuadPart);
    }

private:
    // The host's audio thread: a block every 5 ms, a sine on the first pair and silence elsewhere.
    void _Process()
    {
        double dPhase = 0.0;
        while (!_bStop)
        {
            for (uint32_t c = 0; c < 2; ++c)
            {
                for (uint32_t i = 0; i < kFrames; ++i)
                    _in.vvfData[c][i] = 0.5f * static_cast<float>(std::sin(dPhase + 0.0627 * i + c));
            }
            dPhase += 0.0627 * kFrames;
            _psEffect->processReplacing(_psEffect, _in.Channels(), _out.Channels(), static_cast<int32_t>(kFrames));
            const bool bPassed = _out.vvfData[0] == _in.vvfData[0] && _out.vvfData[1] == _in.vvfData[1];
            bool bSilent = true;
            for (uint32_t c = 0; c < 2; ++c)
            {
                for (const float f : _out.vvfData[c])
                    bSilent = bSilent && f == 0.0f;
            }
            _nPassed += bPassed ? 1 : 0;
            _nSilent += bSilent ? 1 : 0;
            ++_nBlocks;
            Sleep(5);
        }
    }

    FACE _eFace;
    HMODULE _hModule = nullptr;
    AEffect* _psEffect = nullptr;
    OZTestHostBuffers _in;
    OZTestHostBuffers _out;
    std::thread _audio;
    std::atomic<bool> _bStop{false};
    std::atomic<uint32_t> _nPassed{0};
    std::atomic<uint32_t> _nSilent{0};
    std::atomic<uint32_t> _nBlocks{0};
};

}   // namespace CloseTest
