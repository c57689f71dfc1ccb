#pragma once
// What the plug-in host benchmarks share: the events and transport a host passes with every call,
// and the host-against-direct comparison they report.
#include "audio/OZAudioBlock.h"
#include "audio/OZAudioEngine.h"
#include "devices/OZTimeReadout.h"
#include "support/OZBench.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace OZBench {

// Sixteen note-ons spread over the start of a block.
struct NoteBurst
{
    NoteBurst()
    {
        for (uint32_t i = 0; i < 16; ++i)
            vEvents.push_back(OZAudioEngine::MIDIEVENT{0x90u | (60u + i) << 8 | 100u << 16, 0, i * 4});
        sEvents = OZAudioEngine::MIDIEVENTS{vEvents.data(), static_cast<uint32_t>(vEvents.size())};
    }
    std::vector<OZAudioEngine::MIDIEVENT> vEvents;
    OZAudioEngine::MIDIEVENTS sEvents{};
};

// A running 4/4 transport at 120 bpm and 48 kHz carrying the burst.
inline OZAudioEngine::TIMEINFO RunningTime(const NoteBurst& arg_rBurst, uint32_t arg_nFrames)
{
    OZAudioEngine::TIMEINFO sTime;
    sTime.pMidiEvents = &arg_rBurst.sEvents;
    sTime.fTempo = 120.0;
    sTime.fSampleRate = 48000.0;
    sTime.fTimeSigNumerator = 4.0;
    sTime.fTimeSigDenominator = 4.0;
    sTime.nFlags = OZTimeReadout::kStatusRunning;
    sTime.nFrames = arg_nFrames;
    return sTime;
}

// A stereo pair of input and output blocks, with the channel pointers a direct call takes.
struct StereoBlocks
{
    explicit StereoBlocks(uint32_t arg_nFrames)
    {
        WINAL::OZAudioBlocksResize(vIn, 2, arg_nFrames);
        WINAL::OZAudioBlocksResize(vOut, 2, arg_nFrames);
        apfIn[0] = vIn[0].Samples();
        apfIn[1] = vIn[1].Samples();
        apfOut[0] = vOut[0].Samples();
        apfOut[1] = vOut[1].Samples();
    }
    StereoBlocks(const StereoBlocks&) = delete;
    StereoBlocks& operator=(const StereoBlocks&) = delete;

    WINAL::OZAudioBlocks vIn, vOut;
    float* apfIn[2];
    float* apfOut[2];
};

// Times the host's call and the direct call in alternating rounds, each figure the best of its
// rounds (the machine's other work disturbs both alike), and reports both and their difference.
inline void CompareHostWithDirect(const char* arg_pszHost, const char* arg_pszDirect, const char* arg_pszOverhead,
                                  uint32_t arg_nFrames, const std::function<void()>& arg_fnHost,
                                  const std::function<void()>& arg_fnDirect, int arg_nRounds = 4,
                                  uint64_t arg_nBatch = 1000, double arg_fSeconds = 0.25)
{
    double fHost = 1e300;
    double fDirect = 1e300;
    for (int nRound = 0; nRound < arg_nRounds; ++nRound)
    {
        const double fHostRound = Measure(arg_fnHost, arg_nBatch, arg_fSeconds);
        const double fDirectRound = Measure(arg_fnDirect, arg_nBatch, arg_fSeconds);
        fHost = fHostRound < fHost ? fHostRound : fHost;
        fDirect = fDirectRound < fDirect ? fDirectRound : fDirect;
    }
    char szName[96];
    std::snprintf(szName, sizeof(szName), "%s, %u frames", arg_pszHost, arg_nFrames);
    Report(szName, fHost, "ns/call");
    std::snprintf(szName, sizeof(szName), "%s, %u frames", arg_pszDirect, arg_nFrames);
    Report(szName, fDirect, "ns/call");
    std::snprintf(szName, sizeof(szName), "%s, %u frames", arg_pszOverhead, arg_nFrames);
    Report(szName, fHost - fDirect, "ns/call");
}

}   // namespace OZBench
