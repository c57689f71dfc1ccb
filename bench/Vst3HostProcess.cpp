// The VST 3 host's own cost per process call: the gain test module driven through the host (process
// context, 16 MIDI events, both parameter lists, channel pointers) against a direct process call of
// its audio processor with the same buffers, at 64, 256 and 1024 frames. The module's own work is in
// both figures; their difference is the host's.
#include "plugins/vst3/OZAudioPluginVST3.h"

#include "support/OZHostBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring ModulePath()
{
    return OZTestFolder::BuildFolder() + L"tests\\Vst3TestOne.vst3";
}

// The host with its audio processor reachable for the direct call.
class OZBenchHost : public OZAudioPluginVST3
{
public:
    using OZAudioPluginVST3::OZAudioPluginVST3;
    Steinberg::Vst::IAudioProcessor* Processor() const { return _piVst3AudioProcessor; }
};

}   // namespace

int main()
{
    OZBenchHost* pHost = new OZBenchHost(ModulePath(), 48000);
    if (!pHost->IsValid() || !pHost->Processor())
    {
        std::printf("The VST 3 gain test module did not load (build the tests first)\n");
        pHost->Release();
        return 1;
    }
    Steinberg::Vst::IAudioProcessor* piProcessor = pHost->Processor();

    const OZBench::NoteBurst burst;

    for (uint32_t nFrames : {64u, 256u, 1024u})
    {
        OZBench::StereoBlocks blocks(nFrames);
        OZAudioEngine::TIMEINFO sTime = OZBench::RunningTime(burst, nFrames);

        // The direct call: the same buffers, no context, no events, no parameter lists.
        Steinberg::Vst::AudioBusBuffers sIn{}, sOut{};
        sIn.numChannels = 2;
        sIn.channelBuffers32 = blocks.apfIn;
        sOut.numChannels = 2;
        sOut.channelBuffers32 = blocks.apfOut;
        Steinberg::Vst::ProcessData sData{};
        sData.numSamples = static_cast<Steinberg::int32>(nFrames);
        sData.numInputs = 1;
        sData.numOutputs = 1;
        sData.inputs = &sIn;
        sData.outputs = &sOut;

        OZBench::CompareHostWithDirect(
            "VST 3 host Process, 16 events", "direct IAudioProcessor::process", "host overhead", nFrames,
            [&] {
                sTime.fSamplePosition += nFrames;
                pHost->Process(blocks.vIn, blocks.vOut, sTime);
            },
            [&] { piProcessor->process(sData); });
    }
    pHost->Release();
    return 0;
}
