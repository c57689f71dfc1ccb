#pragma once
// What the VST 3 host tests share: the test module as a test sees it (its record and controls, reached
// through the module file the host loads too), blocks of audio with their time record, a parameter
// listener, and a message pump for the host's idle timer.
#include "module/Vst3TestModuleApi.h"
#include "plugins/vst3/OZAudioPluginVST3.h"
#include "support/OZTestParamRecorder.h"

#include <windows.h>

#include <functional>
#include <string>

namespace Vst3Test {

inline std::wstring TestFolder()
{
    wchar_t szPath[MAX_PATH];
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring sPath = szPath;
    return sPath.substr(0, sPath.rfind(L'\\') + 1);
}

// One test module as the test sees it: its record and controls.
class Module
{
public:
    explicit Module(const wchar_t* arg_pszFile) : sPath(TestFolder() + arg_pszFile)
    {
        hModule = LoadLibraryW(sPath.c_str());
        Reset = reinterpret_cast<Vst3TestResetProc>(Proc("Vst3TestReset"));
        Calls = reinterpret_cast<Vst3TestCallsProc>(Proc("Vst3TestCalls"));
        Record = reinterpret_cast<Vst3TestRecordProc>(Proc("Vst3TestRecord"));
        Edit = reinterpret_cast<Vst3TestEditProc>(Proc("Vst3TestEdit"));
        Restart = reinterpret_cast<Vst3TestRestartProc>(Proc("Vst3TestRestart"));
        ViewWindow = reinterpret_cast<Vst3TestViewWindowProc>(Proc("Vst3TestViewWindow"));
        Resize = reinterpret_cast<Vst3TestResizeProc>(Proc("Vst3TestResize"));
        ControllerSet = reinterpret_cast<Vst3TestControllerSetProc>(Proc("Vst3TestControllerSet"));
    }
    ~Module()
    {
        if (hModule)
            FreeLibrary(hModule);
    }
    bool Ready() const { return Reset && Calls && Record && Edit && Restart && ViewWindow && Resize && ControllerSet; }

    std::wstring sPath;
    HMODULE hModule = nullptr;
    Vst3TestResetProc Reset = nullptr;
    Vst3TestCallsProc Calls = nullptr;
    Vst3TestRecordProc Record = nullptr;
    Vst3TestEditProc Edit = nullptr;
    Vst3TestRestartProc Restart = nullptr;
    Vst3TestViewWindowProc ViewWindow = nullptr;
    Vst3TestResizeProc Resize = nullptr;
    Vst3TestControllerSetProc ControllerSet = nullptr;

private:
    void (*Proc(const char* arg_pszName))()
    {
        return hModule ? reinterpret_cast<void (*)()>(GetProcAddress(hModule, arg_pszName)) : nullptr;
    }
};

using Host = OZAudioPluginVST3;

// Blocks of the host's channel counts, a time record of the given frames.
struct Blocks
{
    Blocks(uint32_t arg_nInputs, uint32_t arg_nOutputs, uint32_t arg_nFrames)
    {
        WINAL::OZAudioBlocksResize(vIn, arg_nInputs, arg_nFrames);
        WINAL::OZAudioBlocksResize(vOut, arg_nOutputs, arg_nFrames);
        sTime.nFrames = arg_nFrames;
        sTime.fSampleRate = 44100;
        sTime.fTempo = 120;
        sTime.fTimeSigNumerator = 4;
        sTime.fTimeSigDenominator = 4;
    }
    void Run(OZAudioPluginVST3& arg_rHost) { arg_rHost.Process(vIn, vOut, sTime); }

    WINAL::OZAudioBlocks vIn;
    WINAL::OZAudioBlocks vOut;
    OZAudioEngine::TIMEINFO sTime;
};

// Runs this thread's messages (the host's idle timer) until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& arg_fnDone, DWORD arg_nMilliseconds = 5000)
{
    const DWORD nStart = GetTickCount();
    for (;;)
    {
        MSG sMsg;
        while (PeekMessageW(&sMsg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&sMsg);
        if (arg_fnDone())
            return true;
        if (GetTickCount() - nStart >= arg_nMilliseconds)
            return false;
        Sleep(5);
    }
}

}   // namespace Vst3Test
