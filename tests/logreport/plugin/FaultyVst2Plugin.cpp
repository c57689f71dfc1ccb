// A VST 2 test plug-in that fails in the call its host's environment names, as a faulty plug-in of
// another maker does: NORVANE_TEST_FAULT is "<how>-<call>" with how "throw" (a C++ exception its own
// run-time cannot hand to anyone) or "null" (a write to address 0), and call "effOpen", "process" or
// "getParameter". Otherwise a silent effect of 2 inputs, 2 outputs and one parameter.
#include "vst2/Vst2Abi.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace {

bool FailsIn(const char* arg_pszCall)
{
    char szFault[64] = {};
    if (!GetEnvironmentVariableA("NORVANE_TEST_FAULT", szFault, sizeof(szFault)))
        return false;
    const char* pszDash = std::strchr(szFault, '-');
    return pszDash && std::strcmp(pszDash + 1, arg_pszCall) == 0;
}

void Fail(const char* arg_pszCall)
{
    if (!FailsIn(arg_pszCall))
        return;
    char szFault[64] = {};
    GetEnvironmentVariableA("NORVANE_TEST_FAULT", szFault, sizeof(szFault));
    if (std::strncmp(szFault, "throw-", 6) == 0)
        throw std::runtime_error(arg_pszCall);
    volatile int* pNowhere = nullptr;
    *pNowhere = 1;
}

intptr_t Dispatcher(AEffect*, int32_t arg_nOpcode, int32_t, intptr_t, void* arg_pPtr, float)
{
    switch (arg_nOpcode)
    {
    case effOpen: Fail("effOpen"); return 0;
    case effGetEffectName: std::strcpy(static_cast<char*>(arg_pPtr), "Faulty Test Plug"); return 1;
    case effGetPlugCategory: return kPlugCategEffect;
    default: return 0;
    }
}

void ProcessReplacing(AEffect*, float**, float** arg_ppfOutputs, int32_t arg_nFrames)
{
    Fail("process");
    for (int c = 0; c < 2; ++c)
        std::memset(arg_ppfOutputs[c], 0, sizeof(float) * static_cast<size_t>(arg_nFrames));
}

float GetParameter(AEffect*, int32_t)
{
    Fail("getParameter");
    return 0.0f;
}

void SetParameter(AEffect*, int32_t, float)
{
}

AEffect g_sEffect = {};

}   // namespace

extern "C" __declspec(dllexport) AEffect* VSTPluginMain(audioMasterCallback)
{
    g_sEffect.magic = kEffectMagic;
    g_sEffect.dispatcher = &Dispatcher;
    g_sEffect.setParameter = &SetParameter;
    g_sEffect.getParameter = &GetParameter;
    g_sEffect.processReplacing = &ProcessReplacing;
    g_sEffect.numParams = 1;
    g_sEffect.numInputs = 2;
    g_sEffect.numOutputs = 2;
    g_sEffect.flags = effFlagsCanReplacing;
    g_sEffect.uniqueID = VstFourCC('F', 'l', 't', 'y');
    g_sEffect.version = 1;
    return &g_sEffect;
}
