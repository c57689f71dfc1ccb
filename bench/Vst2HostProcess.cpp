// The VST 2 host's own cost per process call: the gain test plug-in driven through the host (time
// information, 16 MIDI events, channel pointers) against a direct call of its process function, at
// 64, 256 and 1024 frames. The plug-in's own work is in both figures; their difference is the host's.
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"

#include "support/OZBench.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring PluginPath()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring sPath(szPath);
    return sPath.substr(0, sPath.find_last_of(L'\\') + 1) + L"..\\vst2-plugins\\TestVst2Gain.dll";
}

}   // namespace

int main()
{
    OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(PluginPath(), WINAL::kPluginVST2, 48000);
    auto* pHost = dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject());
    if (!pHost)
    {
        std::printf("The gain test plug-in did not load (build the tests first)\n");
        return 1;
    }
    AEffect* psEffect = pHost->Effect();

    std::vector<OZAudioEngine::MIDIEVENT> vEvents;
    for (uint32_t i = 0; i < 16; ++i)
        vEvents.push_back(OZAudioEngine::MIDIEVENT{0x90u | (60u + i) << 8 | 100u << 16, 0, i * 4});
    const OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), static_cast<uint32_t>(vEvents.size())};

    for (uint32_t nFrames : {64u, 256u, 1024u})
    {
        WINAL::OZAudioBlocks vIn, vOut;
        WINAL::OZAudioBlocksResize(vIn, 2, nFrames);
        WINAL::OZAudioBlocksResize(vOut, 2, nFrames);
        OZAudioEngine::TIMEINFO sTime;
        sTime.pMidiEvents = &sEvents;
        sTime.fTempo = 120.0;
        sTime.fSampleRate = 48000.0;
        sTime.fTimeSigNumerator = 4.0;
        sTime.fTimeSigDenominator = 4.0;
        sTime.nFlags = OZTimeReadout::kStatusRunning;
        sTime.nFrames = nFrames;
        float* apfIn[2] = {vIn[0].Samples(), vIn[1].Samples()};
        float* apfOut[2] = {vOut[0].Samples(), vOut[1].Samples()};
        // Alternating rounds, each figure the best of its rounds: the machine's other work
        // disturbs both alike.
        double fHost = 1e300;
        double fDirect = 1e300;
        for (int nRound = 0; nRound < 4; ++nRound)
        {
            const double fHostRound = OZBench::Measure(
                [&] {
                    sTime.fSamplePosition += nFrames;
                    pHost->Process(vIn, vOut, sTime);
                },
                1000, 0.25);
            const double fDirectRound = OZBench::Measure(
                [&] { psEffect->processReplacing(psEffect, apfIn, apfOut, static_cast<int32_t>(nFrames)); }, 1000,
                0.25);
            fHost = fHostRound < fHost ? fHostRound : fHost;
            fDirect = fDirectRound < fDirect ? fDirectRound : fDirect;
        }

        char szName[96];
        std::snprintf(szName, sizeof(szName), "VST 2 host Process, %u frames, 16 events", nFrames);
        OZBench::Report(szName, fHost, "ns/call");
        std::snprintf(szName, sizeof(szName), "direct processReplacing, %u frames", nFrames);
        OZBench::Report(szName, fDirect, "ns/call");
        std::snprintf(szName, sizeof(szName), "host overhead, %u frames", nFrames);
        OZBench::Report(szName, fHost - fDirect, "ns/call");
    }
    return 0;
}
