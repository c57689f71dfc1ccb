#pragma once
// What the VST 3 test modules show the tests besides the module exports: the calls the host made, a
// call to fail on, and what the last block carried. The test loads the same module file as the host,
// so both reach one instance of it.
#include "vst3/Vst3Abi.h"

#include <windows.h>

#include <cstdint>

// One point of a parameter queue the processor received: in which block, for which parameter, at
// which frame, with which value.
struct VST3TESTPOINT
{
    uint32_t nBlock;
    uint32_t nId;
    int32_t nOffset;
    double fValue;
};

// What the note synth writes on its outputs while a note is held.
constexpr float kVst3TestSynthLevel = 0.125f;

struct VST3TESTRECORD
{
    // The last block.
    uint32_t nBlocks = 0;
    int32_t nNumInputs = -1;
    int32_t nInputChannels = -1;
    int32_t nOutputChannels = -1;
    int32_t nSamples = 0;
    Steinberg::Vst::ProcessContext sContext{};
    int32_t nEvents = -1;   // -1: the block had no event list
    Steinberg::Vst::Event asEvents[130]{};
    int32_t nInQueues = 0;
    uint32_t anInIds[8]{};    // by queue index
    double afInValues[8]{};   // by queue index: the last point
    // Every point of the queues going in since the reset, the first 256 kept; nPoints counts all.
    VST3TESTPOINT asPoints[256]{};
    uint32_t nPoints = 0;
    uint32_t nFlushes = 0;   // process calls of no frames
    // Set by the test: the value the block writes into the read-only parameter.
    double fMeter = -1.0;
    // The controller side.
    double fControllerMeter = -1.0;
    double fSetupRate = 0.0;
    uint32_t nComponentStateSize = 0;   // bytes of the last component setState
    uint32_t nControllerStateSize = 0;
    uint32_t bEmptyControllerState = 0;   // set by the test: the controller writes no state

    // Set by the test before the host loads the module: counts the module lies about (0 keeps the true
    // one) and what it answers for the indexes beyond its true ones.
    int32_t nClassCount = 0;
    uint32_t nExtraClasses = 0;   // 0: they fail, 1: audio classes, 2: every class is a controller class
    int32_t nBusCount = 0;        // audio buses of each direction; those past the true three are auxiliary
    uint32_t bAuxBusesOnly = 0;
    int32_t anChannelCount[2]{};   // of the main buses, by direction
    int32_t nParameterCount = 0;
    uint32_t bEveryParameter = 0;   // the parameters past the true ones answer, automatable
    // How often the host asked.
    uint32_t nClassInfoCalls = 0;
    uint32_t nBusInfoCalls = 0;
    uint32_t nParameterInfoCalls = 0;
    uint32_t nMappingCalls = 0;
    // Set by the test at any time: the controller number of channel 1 that moves the gain.
    int32_t nGainController = 7;
    uint32_t nOverlaps = 0;   // process calls that began while another was under way
    // Hostile streams, set by the test: the component's getState seeks to this position first and
    // writes its bytes there (0: it does not seek); its setState writes back into the stream it reads.
    int64_t nStateSeek = 0;
    uint32_t bWriteIntoState = 0;
    Steinberg::tresult nSeekAnswer = 0;        // what the stream answered to that seek
    Steinberg::tresult nWriteIntoAnswer = 0;   // what it answered to that write
    // Set by the test: like many real plug-ins, the processor ignores parameter changes in a call of
    // no frames.
    uint32_t bChangesNeedFrames = 0;
    // Set by the test: every process call first pauses this long, after counting itself in
    // nProcessEntries (read and written with atomic builtins), as a slow plug-in takes its time.
    uint32_t nProcessPauseMs = 0;
    uint32_t nProcessEntries = 0;
};

extern "C"
{
    typedef void (*Vst3TestResetProc)(const char* arg_pszFailAt);
    typedef const char* (*Vst3TestCallsProc)();
    typedef VST3TESTRECORD* (*Vst3TestRecordProc)();
    typedef Steinberg::tresult (*Vst3TestEditProc)(Steinberg::uint32 arg_nId, double arg_fValue);
    typedef Steinberg::tresult (*Vst3TestRestartProc)(Steinberg::int32 arg_nFlags);
    typedef HWND (*Vst3TestViewWindowProc)();
    typedef Steinberg::tresult (*Vst3TestResizeProc)(Steinberg::int32 arg_nWidth, Steinberg::int32 arg_nHeight);
    typedef void (*Vst3TestControllerSetProc)(Steinberg::uint32 arg_nId, double arg_fValue);
}
