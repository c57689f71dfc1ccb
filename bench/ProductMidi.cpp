// MIDI into the product's audio callback, with the VST 2 and VST 3 note synths of the test build in
// the active rack (the VST 2 one on MIDI channel 1, the VST 3 one on channel 2):
// 1. Latency: a note on handed to the MIDI hub between two driver buffers, to the first output frame
//    that is not silent, in frames and in buffers, at 64, 256 and 512 frames. Before each note a
//    random number of other messages (0 to 40) arrives with it, so the note lands anywhere in the
//    hub's ring, across its end too. Mean and worst of 200 notes; the driver's own buffering comes on
//    top.
// 2. The callback's cost per buffer with 0, 64, 127 (a full ring) and 256 messages arriving before
//    each buffer (the ring passes 127 and drops the rest), note ons and offs for both synths, at 256
//    frames. The messages are written outside the timed call.
// The test plug-ins come from the test build (build the tests first).
#include "audio/OZDenormalGuard.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "rack/OZRack.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZBench.h"
#include "support/OZBenchProduct.h"
#include "support/OZTestDriverBuffer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

uint32_t Short(uint32_t arg_nStatus, uint32_t arg_nData1, uint32_t arg_nData2)
{
    return arg_nStatus | arg_nData1 << 8 | arg_nData2 << 16;
}

void Latency(OZProduct& arg_rProduct, OZMIDI& arg_rHub, uint32_t arg_nFrames)
{
    OZTestDriverBuffer blocks(arg_nFrames);
    std::mt19937 random(arg_nFrames);
    uint64_t nFramesSum = 0, nBuffersSum = 0;
    uint32_t nFramesWorst = 0, nBuffersWorst = 0, nNotes = 0, nLost = 0;
    std::thread([&] {
        const WINAL::OZDenormalGuard guard;
        for (uint32_t nTrial = 0; nTrial < 200; ++nTrial)
        {
            // Note on, after the other messages of its moment (controller 1 of channel 16: nobody's).
            const uint32_t nOthers = random() % 41;
            for (uint32_t i = 0; i < nOthers; ++i)
                arg_rHub.OnMIDI(0, Short(0xBF, 1, i & 0x7F), 0);
            arg_rHub.OnMIDI(0, Short(0x90, 60, 100), 0);
            uint32_t nBuffers = 0, nFirst = arg_nFrames;
            for (; nBuffers < 8; ++nBuffers)
            {
                blocks.ClearOutputs();
                arg_rProduct.OnProcess(blocks.Data());
                nFirst = blocks.FirstSound();
                if (nFirst < arg_nFrames)
                    break;
            }
            if (nFirst == arg_nFrames)
            {
                ++nLost;
            }
            else
            {
                const uint32_t nLatency = nBuffers * arg_nFrames + nFirst;
                nFramesSum += nLatency;
                nBuffersSum += nBuffers;
                nFramesWorst = std::max(nFramesWorst, nLatency);
                nBuffersWorst = std::max(nBuffersWorst, nBuffers);
                ++nNotes;
            }
            arg_rHub.OnMIDI(0, Short(0x80, 60, 0), 0);
            for (int i = 0; i < 3; ++i)
                arg_rProduct.OnProcess(blocks.Data());
        }
    }).join();
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    char szName[96];
    std::snprintf(szName, sizeof(szName), "note to sound, %u frames: mean frames after the note", arg_nFrames);
    OZBench::Report(szName, nNotes ? static_cast<double>(nFramesSum) / nNotes : -1.0, "frames");
    OZBench::Report("  worst", nFramesWorst, "frames");
    OZBench::Report("  mean whole buffers waited", nNotes ? static_cast<double>(nBuffersSum) / nNotes : -1.0,
                    "buffers");
    OZBench::Report("  worst", nBuffersWorst, "buffers");
    if (nLost)
        std::printf("  %u of 200 notes never sounded\n", nLost);
}

void Cost(OZProduct& arg_rProduct, OZMIDI& arg_rHub, uint32_t arg_nEvents)
{
    const uint32_t nFrames = 256;
    OZTestDriverBuffer blocks(nFrames);
    double fBest = 1e300;
    const uint32_t nDroppedBefore = arg_rHub.GetDropped();
    std::thread([&] {
        const WINAL::OZDenormalGuard guard;
        for (uint32_t nBatch = 0; nBatch < 20; ++nBatch)
        {
            double fSum = 0.0;
            const uint32_t nCalls = 100;
            for (uint32_t nCall = 0; nCall < nCalls; ++nCall)
            {
                // Note ons and offs in turn for both synths' channels.
                for (uint32_t i = 0; i < arg_nEvents; ++i)
                    arg_rHub.OnMIDI(0, Short((i & 2 ? 0x80 : 0x90) | (i & 1), 60 + (i >> 2 & 15), 100), 0);
                blocks.ClearOutputs();
                const WINAL::IOnProcess::DATA sData = blocks.Data();
                const double f0 = OZBench::Now();
                arg_rProduct.OnProcess(sData);
                fSum += OZBench::Now() - f0;
            }
            fBest = std::min(fBest, fSum / nCalls);
        }
    }).join();
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    char szName[96];
    std::snprintf(szName, sizeof(szName), "OnProcess, %u messages before each 256-frame buffer", arg_nEvents);
    OZBench::Report(szName, fBest * 1e9, "ns/buffer");
    if (arg_rHub.GetDropped() != nDroppedBefore)
        OZBench::Report("  dropped by the full ring per buffer",
                        static_cast<double>(arg_rHub.GetDropped() - nDroppedBefore) / 2000.0, "messages");
}

}   // namespace

int main()
{
    OZBenchProduct product(L"NorvaneBench-midi", L"Midi");
    OZProduct& rProduct = product.Product();
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    OZMIDI* pHub = rProduct.GetMidi();
    const OZStrW sBuild = OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\";
    uint32_t nPlugins = 0;
    {
        OZWinUI::OZLock lock;
        OZMixer& rMixer = *rProduct.GetMixer();
        if (!rMixer.GetActiveChannel() || !rMixer.GetActiveChannel()->GetRack())
            rMixer.RackAdd();
        OZRack* pRack = rMixer.GetActiveChannel() ? rMixer.GetActiveChannel()->GetRack() : nullptr;
        OZVST2::OZStateEx sVst2(sBuild + L"vst2-plugins\\TestVst2NoteSynth.dll");
        sVst2.nMidiInChannel = 0;
        OZVST3::OZStateEx sVst3(sBuild + L"tests\\Vst3TestNoteSynth.vst3");
        sVst3.nMidiInChannel = 1;
        if (pRack && pRack->DeviceAdd(&sVst2, 1))
            ++nPlugins;
        if (pRack && pRack->DeviceAdd(&sVst3, 2))
            ++nPlugins;
    }
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    if (!pHub || nPlugins != 2)
    {
        std::printf("Only %u of the 2 note synths came up (build the tests first)\n", nPlugins);
        return 1;
    }
    for (const uint32_t nFrames : {64u, 256u, 512u})
        Latency(rProduct, *pHub, nFrames);
    for (const uint32_t nEvents : {0u, 64u, 127u, 256u})
        Cost(rProduct, *pHub, nEvents);
    return 0;
}
