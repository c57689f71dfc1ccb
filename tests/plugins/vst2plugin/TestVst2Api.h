#pragma once
// What the VST 2 test plug-ins tell the tests, through exports of their own: every dispatcher call
// they got, the time information and MIDI events of the last block, and what their entry point
// learned from the host. One record per module.
#include "vst2/Vst2Abi.h"

#include <cstdint>

struct TESTVST2CALL
{
    int32_t nOpcode;
    int32_t nIndex;
    intptr_t nValue;
    float fOpt;
};

struct TESTVST2MIDI
{
    uint8_t nStatus;
    uint8_t nData1;
    uint8_t nData2;
    int32_t nDeltaFrames;
};

struct TESTVST2LOG
{
    TESTVST2CALL asCalls[1024];   // dispatcher calls in order (the first 1024)
    uint32_t nCalls;
    uint32_t nProcessCalls;
    int32_t nLastFrames;
    VstTimeInfo sTime;              // the time information the last block asked for
    uint32_t nProcessEventsCalls;   // effProcessEvents calls
    int32_t nLastEvents;            // numEvents of the last effProcessEvents
    TESTVST2MIDI asEvents[128];     // its events
    intptr_t nVersionAtEntry;       // audioMasterVersion asked with a null effect by the entry point
    intptr_t nCurrentIdAtEntry;     // audioMasterCurrentId asked by the entry point
    uint32_t nEntryCalls;
    void* pEditorParent;     // the window effEditOpen got
    uint32_t nEditorIdles;   // effEditIdle calls
    uint32_t nIdles;         // effIdle calls
    // Like an effect that builds itself when it opens: it sizes its buffers for the block size the
    // host answers then (its own guess, 2048, for none), and later for effSetBlockSize.
    intptr_t nBlockSizeAtOpen;     // audioMasterGetBlockSize asked from effOpen
    int32_t nBlockSize;            // the block size its buffers hold
    uint32_t nOverruns;            // process calls with more frames than that
    uint32_t nSetParameterCalls;   // setParameter calls, whatever the index
    uint32_t nForeignIndexes;      // setParameter and effGetParamDisplay calls with an index outside
                                   // the effect's current numParams
    // The time information's contract, checked wherever the effect asks for it (effOpen and every
    // block): a flagged signature of integer terms of at least 1, a flagged tempo above 0, a rate above
    // 0 and finite positions. Like a widely used framework, the effect then works out its bar length
    // in integers from a flagged signature.
    VstTimeInfo sTimeAtOpen;      // what audioMasterGetTime answered in effOpen
    intptr_t bTimeAtOpen;         // it answered at all
    uint32_t nTimeChecks;         // time records checked
    uint32_t nTimeViolations;     // records that broke the contract
    int32_t nLastBarQuarters;     // numerator x 4 / denominator of the last flagged signature
    uint32_t nEditorClosedLate;   // effEditClose calls that came after the editor's parent was destroyed
    uint32_t nDirtyNameBytes;     // bytes after the first of a program name buffer that were not cleared
    // The editor resizes its thread asks for (kTestVst2OptionResizeFlood), and the last size asked.
    uint32_t nResizesAsked;
    int32_t nLastResizeWidth;
    int32_t nLastResizeHeight;
    // What a process call found in the channel pointers of the counts it claimed when it ran: null
    // pointers (skipped), and the sum of what it read from inputs past the first two (a host's spare
    // is silence; a block an earlier call was given is not).
    uint32_t nNullChannels;
    float fExtraInputSum;
    // Calls the effect's thread made after effClose (kTestVst2OptionLateCalls), and how many of them a
    // host answered (the default answers are 0).
    uint32_t nLateCalls;
    uint32_t nLateAnswers;
    uint32_t nCountSwitches;   // count changes made by the thread of kTestVst2OptionCountsFlood
};

enum : int32_t
{
    kTestVst2OptionNoEditorRect = 1,   // effEditGetRect answers no rectangle
    kTestVst2OptionEmptyShell = 2,     // the shell lists no sub-plugin
    kTestVst2OptionAskInProcess = 3,   // the process call asks the host for an unknown capability
                                       // and for time information it does not supply
    // Lying plug-ins; each takes effect for the effects made afterwards.
    kTestVst2OptionEndlessShell = 4,           // the shell never answers 0: 1 with names, 2 without
    kTestVst2OptionPrograms = 5,               // numPrograms claims the value
    kTestVst2OptionParams = 6,                 // numParams claims the value
    kTestVst2OptionInputs = 7,                 // numInputs claims the value
    kTestVst2OptionOutputs = 8,                // numOutputs claims the value
    kTestVst2OptionChunkSize = 9,              // effGetChunk claims the value as the size of its 16 bytes
    kTestVst2OptionChunkAtPageEnd = 10,        // the chunk's 16 bytes end a page that no readable page follows
    kTestVst2OptionAutomateInProcess = 11,     // the process call reports changes of parameters -1,
                                               // 0x7FFFFFFF, 3 (one past the last) and 1, each to 0.5
    kTestVst2OptionNullEffectInProcess = 12,   // the process call asks the host (opcode = the value)
                                               // with a null effect
    kTestVst2OptionParamsNow = 13,             // the last effect handed out lowers numParams to the value
    kTestVst2OptionEditorRectNowhere = 14,     // effEditGetRect hands out a pointer to no memory
    kTestVst2OptionShellOfOne = 15,            // the shell lists only its first sub-plugin
    // Plug-ins that change their shape: the counts they claim change and they call audioMasterIOChanged.
    kTestVst2OptionOutputsOnResume = 16,    // effMainsChanged (1) sets numOutputs to the value
    kTestVst2OptionOutputsInProcess = 17,   // the next process call ends by setting numOutputs to the value
    kTestVst2OptionLongProgramNames = 18,   // program names of 200 characters with no terminating zero
    kTestVst2OptionKeepAfterClose = 19,     // effClose leaves the effect record alive, as a static one is
    kTestVst2OptionNullChunk = 20,          // effGetChunk hands out no pointer (with its size, or the claimed one)
    // A thread of the module's own asks the host for another editor size over and over, the value's
    // milliseconds apart (0: only yielding between); -1 stops it and waits for it. effClose stops it too.
    kTestVst2OptionResizeFlood = 21,
    kTestVst2OptionStall = 22,   // every process call first waits the value's milliseconds, using no processor
    // Counts given as TestVst2Counts(inputs, outputs). At once, told with audioMasterIOChanged from the
    // calling thread (as from the plug-in's own thread):
    kTestVst2OptionCountsNow = 23,
    // The next process call begins by claiming these counts, untold, as when the plug-in's thread
    // changes them after the host read them for the block: it then uses as many pointers as it claims.
    kTestVst2OptionCountsAtProcessStart = 24,
    // A thread of the module's own switches the last effect between its counts at that moment and
    // these, over and over, telling IOChanged each time; -1 stops it and waits for it (so do reset and
    // the effect's suspension).
    kTestVst2OptionCountsFlood = 25,
    // After effClose a thread of the closed effect keeps calling the host (audioMasterVersion) with its
    // record, which stays alive, the value's milliseconds apart, until -1 stops it and waits for it
    // (so does reset).
    kTestVst2OptionLateCalls = 26,
    kTestVst2OptionEntryStall = 27,   // the entry point waits the value's milliseconds before it answers
    kTestVst2OptionCloseStall = 28,   // effClose first waits the value's milliseconds (a plug-in slow to end)
    // The last effect's editor turns a parameter, as a user does there: the effect takes the value and
    // reports it with audioMasterAutomate, on the calling thread (the value is TestVst2Edit(index,
    // value)).
    kTestVst2OptionEdit = 29,
    // The same, done by the next process call, on the audio thread.
    kTestVst2OptionEditInProcess = 30,
};

// The value of the edit options: the parameter and its new value in thousandths.
constexpr intptr_t TestVst2Edit(int32_t arg_nIndex, float arg_fValue)
{
    return (static_cast<intptr_t>(arg_nIndex) << 16) | static_cast<intptr_t>(arg_fValue * 1000.0f + 0.5f);
}

// The counts of the options that take an input and an output count, each below 0x10000.
constexpr intptr_t TestVst2Counts(int32_t arg_nInputs, int32_t arg_nOutputs)
{
    return (static_cast<intptr_t>(arg_nInputs) << 16) | static_cast<intptr_t>(arg_nOutputs);
}

// Every output writes this much times its index past the first two (2: 0.2, 3: 0.3, ...).
constexpr float kTestVst2ExtraOutputStep = 0.1f;

// What the constant synth writes on both outputs, every frame.
constexpr float kTestVst2SynthLevel = 0.25f;

typedef const TESTVST2LOG* (*PFNTESTVST2LOG)();
typedef void (*PFNTESTVST2RESET)();
// Calls the host callback as the last effect the module handed out.
typedef intptr_t (*PFNTESTVST2CALLHOST)(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                                        float arg_fOpt);
typedef void (*PFNTESTVST2OPTION)(int32_t arg_nOption, intptr_t arg_nValue);
