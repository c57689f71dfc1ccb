#pragma once
// What the VST 3 host tests share: the test module as a test sees it (its record and controls, reached
// through the module file the host loads too), blocks of audio with their time record, a parameter
// listener, and how they pump the host's idle timer.
#include "module/Vst3TestModuleApi.h"
#include "plugins/vst3/OZAudioPluginVST3.h"
#include "support/OZTestModule.h"
#include "support/OZTestParamRecorder.h"
#include "support/OZTestPump.h"

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

namespace Vst3Test {

// One test module as the test sees it: its record and controls.
class Module : public OZTestModule
{
public:
    explicit Module(const wchar_t* arg_pszFile) : OZTestModule(arg_pszFile), sPath(Path())
    {
        Reset = Proc<Vst3TestResetProc>("Vst3TestReset");
        Calls = Proc<Vst3TestCallsProc>("Vst3TestCalls");
        Record = Proc<Vst3TestRecordProc>("Vst3TestRecord");
        Edit = Proc<Vst3TestEditProc>("Vst3TestEdit");
        Restart = Proc<Vst3TestRestartProc>("Vst3TestRestart");
        ViewWindow = Proc<Vst3TestViewWindowProc>("Vst3TestViewWindow");
        Resize = Proc<Vst3TestResizeProc>("Vst3TestResize");
        ControllerSet = Proc<Vst3TestControllerSetProc>("Vst3TestControllerSet");
    }
    bool Ready() const { return Reset && Calls && Record && Edit && Restart && ViewWindow && Resize && ControllerSet; }

    const std::wstring sPath;
    Vst3TestResetProc Reset = nullptr;
    Vst3TestCallsProc Calls = nullptr;
    Vst3TestRecordProc Record = nullptr;
    Vst3TestEditProc Edit = nullptr;
    Vst3TestRestartProc Restart = nullptr;
    Vst3TestViewWindowProc ViewWindow = nullptr;
    Vst3TestResizeProc Resize = nullptr;
    Vst3TestControllerSetProc ControllerSet = nullptr;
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

// The gain in a state the host took of the test module: the component's part (after its size) is
// "COMP" and the gain as a double; -1 when the state is too short.
inline double SavedGain(const OZSharedBuffer& arg_rsChunk)
{
    double fGain = -1.0;
    if (arg_rsChunk.Size() >= 16)
        std::memcpy(&fGain, arg_rsChunk.Data() + 8, sizeof(fGain));
    return fGain;
}

// The host's idle timer runs from this thread's messages: handed straight to their windows, what is
// queued handled before the condition is looked at.
inline const OZTestPump::PUMP kHostPump =
    OZTestPump::PUMP().Handling(OZTestPump::HANDLING::Dispatch).IdleMs(5).PumpFirst();
using OZTestPump::PumpFor;
using OZTestPump::PumpUntil;

}   // namespace Vst3Test
