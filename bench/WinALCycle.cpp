// The driver layer base on the audio path: one buffer cycle (in-process word in and out, the block
// hand-over to the hook), and the latency of Lock/Unlock on the UI side while an audio thread runs.
#include "audio/OZWinAL.h"

#include "support/OZBench.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Passes the first two inputs to the first two outputs, as a minimal product would.
class OZCopyHook : public WINAL::IOnProcess
{
public:
    // Copies exactly nFrames samples, not the whole block, and indexes channels 0 and 1 unchecked,
    // so both block lists need at least two channels.
    void OnProcess(const DATA& arg_rsData) override
    {
        for (size_t c = 0; c < 2; ++c)
            std::memcpy((*arg_rsData.pvOutputs)[c].Samples(), (*arg_rsData.pvInputs)[c].Samples(),
                        arg_rsData.nFrames * sizeof(float));
    }
};

// Does nothing, so a cycle timed with it shows the layer's own cost; the copy hook's figure adds
// two memcpy calls to that.
class OZEmptyHook : public WINAL::IOnProcess
{
public:
    void OnProcess(const DATA&) override {}
};

// A layer without a driver: Start and Stop do nothing, and the benchmark itself calls the buffer
// cycle where a driver's callback would.
class OZBenchLayer : public OZWinAL
{
public:
    OZBenchLayer() : OZWinAL(WINAL::DRIVER(L"Bench", 99), 48000)
    {
        // Two channels are what OZCopyHook indexes.
        WINAL::OZAudioBlocksResize(_vInputs, 2, WINAL::kMaxBlockSize);
        WINAL::OZAudioBlocksResize(_vOutputs, 2, WINAL::kMaxBlockSize);
        // No device gets opened here, so the open state is set by hand.
        _bIsOpen = 1;
    }
    void Start() override {}
    void Stop() override {}
    OZVector<OZStrW> DevicesGet() override { return {}; }
    uint32_t SampleFormatGet() override { return WINAL::kSampleFormatFloat32; }
    OZChannelNameLists ChannelNamesGet() override { return {}; }

    // Passes on the cycle's result; LockLatency counts a zero as a skipped buffer.
    uint32_t Buffer(uint32_t arg_nFrames) noexcept { return _ProcessBuffer(arg_nFrames, 0.0); }
};

void CycleCost(OZBenchLayer& arg_rLayer, const char* arg_pszHook, WINAL::IOnProcess* arg_piHook)
{
    arg_rLayer.OnProcessSet(arg_piHook);
    for (uint32_t nFrames : {64u, 512u})
    {
        // Batches of 10000 calls keep the timer's own cost out of so short a body.
        const double fNs = OZBench::Measure([&] { OZBench::Keep(arg_rLayer.Buffer(nFrames)); }, 10000);
        char szName[96];
        std::snprintf(szName, sizeof(szName), "buffer cycle, %s hook, %u frames", arg_pszHook, nFrames);
        OZBench::Report(szName, fNs, "ns/buffer");
    }
}

// One thread runs buffers back to back with no pause between them, while the calling thread locks
// and unlocks for one second and records each wait.
void LockLatency(OZBenchLayer& arg_rLayer)
{
    OZCopyHook hook;
    arg_rLayer.OnProcessSet(&hook);
    std::atomic<bool> bStop{false};
    std::atomic<uint64_t> nBuffers{0};
    std::atomic<uint64_t> nSkipped{0};
    std::thread audio([&] {
        while (!bStop.load(std::memory_order_relaxed))
        {
            if (!arg_rLayer.Buffer(512))
                nSkipped.fetch_add(1, std::memory_order_relaxed);
            // Skipped buffers count here too, which makes this the total the skip percentage is
            // taken from.
            nBuffers.fetch_add(1, std::memory_order_relaxed);
        }
    });

    std::vector<double> vLatencies;
    vLatencies.reserve(1 << 20);
    const double fEnd = OZBench::Now() + 1.0;
    while (OZBench::Now() < fEnd)
    {
        const double f0 = OZBench::Now();
        arg_rLayer.Lock();
        // Taken before Unlock, so the figure holds the wait for Lock alone.
        const double f1 = OZBench::Now();
        arg_rLayer.Unlock();
        vLatencies.push_back((f1 - f0) * 1e9);
    }
    bStop = true;
    // The join comes before the counters are read and before the hook, a local the thread still
    // uses, goes out of scope.
    audio.join();

    std::sort(vLatencies.begin(), vLatencies.end());
    const auto percentile = [&](double arg_f) {
        // Needs the sorted list; the index is rounded down, so with 1000 samples the median is 0.5
        // * 999 = 499.5, entry 499.
        return vLatencies[static_cast<size_t>(arg_f * (vLatencies.size() - 1))];
    };
    OZBench::Report("Lock latency under a running 512-frame audio thread, median", percentile(0.5), "ns");
    OZBench::Report("Lock latency under a running 512-frame audio thread, 99th pct", percentile(0.99), "ns");
    OZBench::Report("Lock latency under a running 512-frame audio thread, worst", vLatencies.back(), "ns");
    // The total is replaced by 1 when no buffer was counted, which avoids a division by zero.
    OZBench::Report("buffers skipped while locked",
                    100.0 * static_cast<double>(nSkipped) / static_cast<double>(nBuffers ? nBuffers.load() : 1), "%");
}

}   // namespace

int main()
{
    OZBenchLayer* pLayer = new OZBenchLayer;
    OZEmptyHook empty;
    OZCopyHook copy;
    CycleCost(*pLayer, "empty", &empty);
    CycleCost(*pLayer, "2-channel copy", &copy);
    LockLatency(*pLayer);
    pLayer->Release();
    return 0;
}
