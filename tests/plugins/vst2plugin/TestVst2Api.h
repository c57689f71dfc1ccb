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
};

enum : int32_t
{
    kTestVst2OptionNoEditorRect = 1,   // effEditGetRect answers no rectangle
    kTestVst2OptionEmptyShell = 2,     // the shell lists no sub-plugin
    kTestVst2OptionAskInProcess = 3,   // the process call asks the host for an unknown capability
                                       // and for time information it does not supply
};

typedef const TESTVST2LOG* (*PFNTESTVST2LOG)();
typedef void (*PFNTESTVST2RESET)();
// Calls the host callback as the last effect the module handed out.
typedef intptr_t (*PFNTESTVST2CALLHOST)(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                                        float arg_fOpt);
typedef void (*PFNTESTVST2OPTION)(int32_t arg_nOption, intptr_t arg_nValue);
