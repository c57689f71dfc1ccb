// The VST 2 host's own cost per process call: the gain test plug-in driven through the host (time
// information, 16 MIDI events, channel pointers) against a direct call of its process function, at
// 64, 256 and 1024 frames. The plug-in's own work is in both figures; their difference is the host's.
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"

#include "support/OZHostBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring PluginPath()
{
    return OZTestFolder::BuildFolder() + L"vst2-plugins\\TestVst2Gain.dll";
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

    const OZBench::NoteBurst burst;

    for (uint32_t nFrames : {64u, 256u, 1024u})
    {
        OZBench::StereoBlocks blocks(nFrames);
        OZAudioEngine::TIMEINFO sTime = OZBench::RunningTime(burst, nFrames);
        OZBench::CompareHostWithDirect(
            "VST 2 host Process, 16 events", "direct processReplacing", "host overhead", nFrames,
            [&] {
                sTime.fSamplePosition += nFrames;
                pHost->Process(blocks.vIn, blocks.vOut, sTime);
            },
            [&] { psEffect->processReplacing(psEffect, blocks.apfIn, blocks.apfOut, static_cast<int32_t>(nFrames)); });
    }
    return 0;
}
