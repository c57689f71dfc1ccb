#pragma once
// What the VST 3 test modules show the tests besides the module exports: the calls the host made, a
// call to fail on, and what the last block carried. The test loads the same module file as the host,
// so both reach one instance of it.
#include "vst3/Vst3Abi.h"

#include <windows.h>

#include <cstdint>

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
    double afInValues[8]{};   // by queue index
    // Set by the test: the value the block writes into the read-only parameter.
    double fMeter = -1.0;
    // The controller side.
    double fControllerMeter = -1.0;
    double fSetupRate = 0.0;
    uint32_t nComponentStateSize = 0;   // bytes of the last component setState
    uint32_t nControllerStateSize = 0;
    uint32_t bEmptyControllerState = 0;   // set by the test: the controller writes no state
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
}
