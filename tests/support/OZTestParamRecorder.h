#pragma once
// A plug-in host's parameter listener that keeps the last change it was told of and counts them.
#include "plugins/IAudioPlugin.h"

#include <cstdint>

class OZTestParamRecorder : public WINAL::IAudioPlugin::IOnParam
{
public:
    void OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t arg_nCookie) override
    {
        nIndex = arg_nIndex;
        fValue = arg_fValue;
        nCookie = arg_nCookie;
        ++nCalls;
    }
    uint32_t nIndex = 0;
    float fValue = 0.0f;
    uint64_t nCookie = 0;
    uint32_t nCalls = 0;
};
