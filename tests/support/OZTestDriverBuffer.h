#pragma once
// One buffer as a driver hands it to the program's audio callback: two input and two output blocks at
// 48 kHz, silent until written. The outputs keep what the last call left in them (a test may look at
// what the callback wrote over); ClearOutputs makes them silent again, as a driver hands them.
#include "audio/IOnProcess.h"
#include "audio/OZAudioBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

struct OZTestDriverBuffer
{
    explicit OZTestDriverBuffer(uint32_t arg_nFrames) : nFrames(arg_nFrames)
    {
        for (int i = 0; i < 2; ++i)
        {
            vInputs.emplace_back(arg_nFrames, 48000);
            vOutputs.emplace_back(arg_nFrames, 48000);
        }
    }
    // What the callback is given: these blocks, at 48 kHz.
    WINAL::IOnProcess::DATA Data()
    {
        WINAL::IOnProcess::DATA sData;
        sData.pvInputs = &vInputs;
        sData.pvOutputs = &vOutputs;
        sData.nFrames = nFrames;
        sData.fSampleRate = 48000.0;
        return sData;
    }
    void ClearOutputs()
    {
        for (WINAL::OZAudioBlock& rBlock : vOutputs)
            std::fill(rBlock.Samples(), rBlock.Samples() + nFrames, 0.0f);
    }
    // The first frame of the left output that is not silent, or nFrames.
    uint32_t FirstSound() const
    {
        for (uint32_t i = 0; i < nFrames; ++i)
            if (std::fabs(vOutputs[0].Samples()[i]) > 1e-6f)
                return i;
        return nFrames;
    }
    // The largest output sample of both outputs.
    float Peak() const
    {
        float fPeak = 0.0f;
        for (const WINAL::OZAudioBlock& rBlock : vOutputs)
            for (uint32_t i = 0; i < nFrames; ++i)
                fPeak = std::max(fPeak, std::fabs(rBlock.Samples()[i]));
        return fPeak;
    }

    uint32_t nFrames;
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
};
