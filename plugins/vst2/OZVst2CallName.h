#pragma once
// The name of a dispatcher call, as the crash path writes it into the log; null for an opcode
// without one here (the log then gives the number).
#include "vst2/Vst2Abi.h"

#include <cstdint>

inline const wchar_t* OZVst2CallName(int32_t arg_nOpcode)
{
    switch (arg_nOpcode)
    {
    case effOpen: return L"effOpen";
    case effClose: return L"effClose";
    case effSetProgram: return L"effSetProgram";
    case effGetProgram: return L"effGetProgram";
    case effGetParamLabel: return L"effGetParamLabel";
    case effGetParamDisplay: return L"effGetParamDisplay";
    case effGetParamName: return L"effGetParamName";
    case effSetSampleRate: return L"effSetSampleRate";
    case effSetBlockSize: return L"effSetBlockSize";
    case effMainsChanged: return L"effMainsChanged";
    case effEditGetRect: return L"effEditGetRect";
    case effEditOpen: return L"effEditOpen";
    case effEditClose: return L"effEditClose";
    case effEditIdle: return L"effEditIdle";
    case effGetChunk: return L"effGetChunk";
    case effSetChunk: return L"effSetChunk";
    case effProcessEvents: return L"effProcessEvents";
    case effGetProgramNameIndexed: return L"effGetProgramNameIndexed";
    case effGetPlugCategory: return L"effGetPlugCategory";
    case effGetEffectName: return L"effGetEffectName";
    case effCanDo: return L"effCanDo";
    case effIdle: return L"effIdle";
    case effStartProcess: return L"effStartProcess";
    case effStopProcess: return L"effStopProcess";
    default: return nullptr;
    }
}
