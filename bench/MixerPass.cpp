// The mixer's pass loop and the cost of editing it while audio runs.
//
// 1. The pass loop over 32 channels, each with a rack of six test devices, without sends and with a
//    chain of 31 sends in reverse index order (31 -> 30 -> ... -> 0, which takes 32 passes), at 64,
//    256, 1024 and 4096 frames: nanoseconds per frame and the share of a 48 kHz frame's time.
// 2. The test layer's audio thread running 64-frame buffers at the pace of 48 kHz while the UI
//    thread makes each kind of edit of the mixer tests' table in turn: buffers skipped per edit and
//    how long the edit's Lock waited for the callback in progress (the aim: at most one skipped
//    buffer per edit).
// 3. The same audio thread while the rack list adds, deletes and clears racks, the mixer is
//    cleared and loaded with 32 racks, and a MIDI thread moves linked strip controls: the time of
//    one pass on the audio thread while the edit runs (against passes without edits), buffers
//    skipped and the Lock waits per edit, and the edit's own time on the UI thread.
// 4. OZMIDI::OnMIDI for a Control Change linked to 1 and to 8 controls, from a MIDI thread (values
//    stored, listeners posted) and on the UI thread (listeners run at once): ns per message.
// 5. Saving the mixer's element with 32 channels (8 strip bindings each) and racks holding 100 test
//    devices (200 device bindings), each binding's save scanning the link table (GetLink).
//
// Runs headless on the device tests' harness and the mixer tests' strip fixture (tests\data).
#include "MixerRackScene.h"
#include "MixerTestSupport.h"

#include "support/OZBench.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr double kFrameNs48k = 1e9 / 48000.0;
constexpr uint32_t kTimedLayerType = 79;   // beside the test layer's own types

// The test layer with its Lock timed: how long each outermost Lock waited for the callback.
class OZTimedLayer : public OZTestLayer
{
public:
    using OZTestLayer::OZTestLayer;

    void Lock() override
    {
        if (_nDepth++)
        {
            OZTestLayer::Lock();
            return;
        }
        const double f0 = OZBench::Now();
        OZTestLayer::Lock();
        const double fWait = OZBench::Now() - f0;
        fWaitTotal += fWait;
        fWaitMax = std::max(fWaitMax, fWait);
        ++nLocks;
    }
    void Unlock() override
    {
        --_nDepth;
        OZTestLayer::Unlock();
    }

    void ResetCounts()
    {
        fWaitTotal = fWaitMax = 0.0;
        nLocks = 0;
    }

    // Seconds waited in all outermost Locks and in the longest, and how many there were.
    double fWaitTotal = 0.0;
    double fWaitMax = 0.0;
    uint64_t nLocks = 0;

private:
    uint32_t _nDepth = 0;   // the UI thread's nesting
};

// Adds the timed layer to the layer table while it lives.
class OZTimedRegistration
{
public:
    OZTimedRegistration()
    {
        WINAL::LayerTypesGet().push_back(
            {kTimedLayerType,
             [](const WINAL::DRIVER& d, uint32_t r, uint32_t) -> OZWinAL* { return new OZTimedLayer(d, r); },
             &OZTestLayer::Names});
    }
    ~OZTimedRegistration()
    {
        auto& vTypes = WINAL::LayerTypesGet();
        for (size_t i = vTypes.size(); i-- > 0;)
            if (vTypes[i].nType == kTimedLayerType)
                vTypes.erase(vTypes.begin() + static_cast<ptrdiff_t>(i));
    }
};

// The harness finds the test data from tests\<folder>\: go there from wherever the program runs
// (the build folder may be anywhere, so look upwards from both the program and the current folder).
bool EnterTestFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    wchar_t szCurrent[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szCurrent);
    for (std::wstring sFolder : {std::wstring(szCurrent) + L"\\", std::wstring(szPath)})
    {
        while (!sFolder.empty())
        {
            sFolder = sFolder.substr(0, sFolder.find_last_of(L'\\', sFolder.size() - 2) + 1);
            if (GetFileAttributesW((sFolder + L"tests\\data\\mixer\\mixer.xml").c_str()) != INVALID_FILE_ATTRIBUTES)
                return SetCurrentDirectoryW((sFolder + L"tests\\mixer").c_str()) != 0;
            if (sFolder.size() <= 3)
                break;
        }
    }
    return false;
}

void PassLoop()
{
    MixerTest::OZMixerFixture f(8, 8);
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        f.Attach(i, MixerTest::SixDevices(i));
    for (uint32_t i = 0; i < 8; ++i)
        f.SetInput(i, 0.125f);
    for (const bool bChain : {false, true})
    {
        for (uint32_t i = 1; bChain && i < OZMixer::kChannels; ++i)
            f.Channel(i).SetSend(i - 1, 0.5f);
        for (const uint32_t nFrames : {64u, 256u, 1024u, 4096u})
        {
            const OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(nFrames);
            const double fNs = OZBench::Measure([&] { f.Mixer().Process(f.Inputs(), f.Outputs(), sTime); },
                                                std::max(1u, 4096u / nFrames), 0.5);
            const double fPerFrame = fNs / nFrames;
            char szName[96];
            std::snprintf(szName, sizeof(szName), "pass loop, 32 x 6 devices, %s, %u frames",
                          bChain ? "31-send chain" : "no sends", nFrames);
            OZBench::Report(szName, fPerFrame, "ns/frame");
            std::snprintf(szName, sizeof(szName), "  share of the 48 kHz budget");
            OZBench::Report(szName, 100.0 * fPerFrame / kFrameNs48k, "%");
        }
    }
}

// The fixture's engine switched to the timed layer at 48 kHz and 64 frames, 8 in and 8 out; null (and
// said) when it did not open.
OZTimedLayer* OpenTimedLayer(MixerTest::OZMixerFixture& arg_rFixture)
{
    {
        OZTestLayer::OZChannels channels(8, 8);
        arg_rFixture.Harness().Engine().Switch(WINAL::DRIVER(L"Test One", kTimedLayerType), 48000, 64);
    }
    auto* pLayer = dynamic_cast<OZTimedLayer*>(&arg_rFixture.Harness().Engine().AL());
    if (!pLayer)
        std::printf("The timed test layer did not open\n");
    return pLayer;
}

void EditsWhileAudioRuns()
{
    const OZTimedRegistration registration;
    MixerTest::OZMixerFixture f(8, 8);
    OZTimedLayer* pLayer = OpenTimedLayer(f);
    if (!pLayer)
        return;
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        f.Attach(i, MixerTest::SixDevices(i));
    for (uint32_t i = 1; i < OZMixer::kChannels; ++i)
        f.Channel(i).SetSend(i - 1, 0.5f);
    for (uint32_t i = 0; i < 8; ++i)
        f.SetInput(i, 0.125f);
    OZMixer& rMixer = f.Mixer();
    f.Harness().Hook().fnProcess = [&rMixer](const WINAL::IOnProcess::DATA& arg_rsData) {
        rMixer.Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
    };
    // One buffer, then the rest of 64 frames at 48 kHz.
    pLayer->StartThread(64, 1333);

    constexpr int kEdits = 200;
    std::mt19937 random(40);
    for (const MixerTest::EDIT& rEdit : MixerTest::LiveEdits())
    {
        pLayer->ResetCounts();
        const uint64_t nSkippedBefore = pLayer->nSkipped.load();
        const uint64_t nRunBefore = pLayer->nRun.load();
        int nDone = 0;
        for (int i = 0; i < kEdits; ++i)
        {
            OZChannel& rChannel = f.Channel(random() % OZMixer::kChannels);
            if (rEdit.fnRun(f, rChannel, random))
                ++nDone;
            DeviceTest::OZDeviceHarness::ReleasePass();
            // The edits come at a user's pace, not back to back.
            Sleep(2);
        }
        Actions::Clear();
        const double fSkipped = static_cast<double>(pLayer->nSkipped.load() - nSkippedBefore);
        const double fRun = static_cast<double>(pLayer->nRun.load() - nRunBefore);
        char szName[96];
        std::snprintf(szName, sizeof(szName), "%s (%d of %d changed, %.0f buffers)", rEdit.pszName, nDone, kEdits,
                      fRun + fSkipped);
        OZBench::Report(szName, nDone ? fSkipped / nDone : 0.0, "skipped/edit");
        OZBench::Report("  Lock wait, mean", pLayer->nLocks ? 1e6 * pLayer->fWaitTotal / pLayer->nLocks : 0.0, "us");
        OZBench::Report("  Lock wait, longest", 1e6 * pLayer->fWaitMax, "us");
        OZBench::Report("  Locks per edit", nDone ? static_cast<double>(pLayer->nLocks) / nDone : 0.0, "");
    }
    pLayer->StopThread();
    f.Harness().Hook().fnProcess = nullptr;
}

// The pass times of the audio thread while the UI thread marks them as wanted (in nanoseconds).
struct PASSTIMES
{
    std::atomic<uint32_t> bWanted{0};
    std::atomic<uint64_t> nPasses{0};
    std::atomic<uint64_t> nTotalNs{0};
    std::atomic<uint64_t> nLongestNs{0};

    void Reset()
    {
        nPasses = 0;
        nTotalNs = 0;
        nLongestNs = 0;
    }
    // [audio thread]
    void Add(uint64_t arg_nNs)
    {
        ++nPasses;
        nTotalNs += arg_nNs;
        uint64_t nLongest = nLongestNs.load();
        while (arg_nNs > nLongest && !nLongestNs.compare_exchange_weak(nLongest, arg_nNs))
        {
        }
    }
    double MeanUs() const
    {
        return nPasses ? 1e-3 * static_cast<double>(nTotalNs) / static_cast<double>(nPasses) : 0.0;
    }
    double LongestUs() const { return 1e-3 * static_cast<double>(nLongestNs.load()); }
};

void RackListEditsWhileAudioRuns()
{
    const OZTimedRegistration registration;
    MixerTest::OZMixerFixture f(8, 8);
    OZTimedLayer* pLayer = OpenTimedLayer(f);
    if (!pLayer)
        return;
    MixerTest::OZRackScene scene(f);
    for (uint32_t i = 0; i < 8; ++i)
        f.SetInput(i, 0.125f);
    OZMixer& rMixer = f.Mixer();
    PASSTIMES times;
    f.Harness().Hook().fnProcess = [&rMixer, &times](const WINAL::IOnProcess::DATA& arg_rsData) {
        const bool bWanted = times.bWanted.load() != 0;
        const double f0 = bWanted ? OZBench::Now() : 0.0;
        rMixer.Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
        if (bWanted)
            times.Add(static_cast<uint64_t>((OZBench::Now() - f0) * 1e9));
    };
    pLayer->StartThread(64, 1333);

    // Runs the edit arg_nEdits times (the preparation untimed), at a user's pace, and reports.
    const auto Run = [&](const char* arg_pszName, int arg_nEdits, const std::function<void(int)>& arg_fnPrepare,
                         const std::function<void(int)>& arg_fnEdit) {
        times.Reset();
        pLayer->ResetCounts();
        uint64_t nSkipped = 0;
        uint64_t nLocks = 0;
        double fEditSeconds = 0.0;
        double fWaitLongest = 0.0;
        for (int i = 0; i < arg_nEdits; ++i)
        {
            if (arg_fnPrepare)
                arg_fnPrepare(i);
            DeviceTest::OZDeviceHarness::ReleasePass();
            pLayer->ResetCounts();
            const uint64_t nSkippedBefore = pLayer->nSkipped.load();
            times.bWanted = 1;
            const double f0 = OZBench::Now();
            arg_fnEdit(i);
            // Racks and devices deleted die at the end of the UI message: part of the edit.
            DeviceTest::OZDeviceHarness::ReleasePass();
            fEditSeconds += OZBench::Now() - f0;
            times.bWanted = 0;
            nSkipped += pLayer->nSkipped.load() - nSkippedBefore;
            nLocks += pLayer->nLocks;
            fWaitLongest = std::max(fWaitLongest, pLayer->fWaitMax);
            Sleep(2);
        }
        Actions::Clear();
        char szName[96];
        std::snprintf(szName, sizeof(szName), "%s (%d edits)", arg_pszName, arg_nEdits);
        OZBench::Report(szName, 1e3 * fEditSeconds / arg_nEdits, "ms/edit (UI thread)");
        OZBench::Report("  pass during the edit, mean", times.MeanUs(), "us");
        OZBench::Report("  pass during the edit, longest", times.LongestUs(), "us");
        OZBench::Report("  buffers skipped per edit", static_cast<double>(nSkipped) / arg_nEdits, "");
        OZBench::Report("  Lock wait, longest", 1e6 * fWaitLongest, "us");
        OZBench::Report("  Locks per edit", static_cast<double>(nLocks) / arg_nEdits, "");
    };
    const auto Refill = [&](int) {
        for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        {
            if (!f.Channel(i).GetRack())
                MixerTest::OZRackScene::AddRack(f.Channel(i));
        }
    };

    // Passes of the full mixer without edits, for comparison.
    times.Reset();
    times.bWanted = 1;
    Sleep(500);
    times.bWanted = 0;
    OZBench::Report("pass without edits, 32 racks of 6, 31-send chain, mean", times.MeanUs(), "us");
    OZBench::Report("  longest", times.LongestUs(), "us");

    rMixer.Clear();
    Run("rack add, 6 devices, into the emptied mixer", 32, nullptr,
        [&](int i) { MixerTest::OZRackScene::AddRack(f.Channel(static_cast<uint32_t>(i))); });
    Run("rack delete from 32 racks down", 32, nullptr, [&](int i) {
        OZChannel& rChannel = f.Channel(static_cast<uint32_t>(i));
        scene.Battery().RackDelete(rChannel.GetRack(), 0);
    });
    Run("rack list clear of 32 racks", 10, Refill, [&](int) { scene.Battery().Clear(); });
    Run(
        "mixer clear, 32 racks and their sends", 10,
        [&](int) {
            rMixer.Clear();
            rMixer.Load(scene.Saved());
        },
        [&](int) { rMixer.Clear(); });
    Run(
        "mixer load of 32 racks into the cleared mixer", 10, [&](int) { rMixer.Clear(); },
        [&](int) { rMixer.Load(scene.Saved()); });

    // MIDI: a thread sends a Control Change per millisecond to the linked strip controls while the UI
    // thread handles what it posts.
    {
        std::atomic<uint32_t> bRunning{1};
        std::atomic<uint64_t> nSent{0};
        OZMIDI& rHub = scene.Hub();
        times.Reset();
        pLayer->ResetCounts();
        const uint64_t nSkippedBefore = pLayer->nSkipped.load();
        times.bWanted = 1;
        std::thread midi([&] {
            std::mt19937 random(43);
            while (bRunning.load())
            {
                const uint32_t nKind = random() % MixerTest::OZRackScene::kKinds;
                rHub.OnMIDI(0, MixerTest::OZRackScene::Message(nKind, random() % OZMixer::kChannels, random() % 128),
                            0);
                ++nSent;
                Sleep(1);
            }
        });
        const double fEnd = OZBench::Now() + 2.0;
        while (OZBench::Now() < fEnd)
        {
            DeviceTest::OZDeviceHarness::ReleasePass();
            Sleep(1);
        }
        bRunning = 0;
        midi.join();
        times.bWanted = 0;
        DeviceTest::OZDeviceHarness::ReleasePass();
        char szName[96];
        std::snprintf(szName, sizeof(szName), "MIDI-driven strip changes (%llu CC in 2 s)",
                      static_cast<unsigned long long>(nSent.load()));
        OZBench::Report(szName, times.MeanUs(), "us/pass, mean");
        OZBench::Report("  pass, longest", times.LongestUs(), "us");
        OZBench::Report("  buffers skipped", static_cast<double>(pLayer->nSkipped.load() - nSkippedBefore), "");
    }
    pLayer->StopThread();
    f.Harness().Hook().fnProcess = nullptr;
}

void MidiDispatch()
{
    MixerTest::OZMixerFixture f(8, 8);
    MixerTest::OZRackScene scene(f);
    OZMIDI& rHub = scene.Hub();
    // {0, volume, 5}: channel 5's fader alone; the group: the faders of channels 0 to 7.
    const uint32_t anLinks[] = {1, MixerTest::OZRackScene::kGroupSize};
    for (const uint32_t nLinked : anLinks)
    {
        uint32_t nValue = 0;
        const auto Message = [&nValue, nLinked] {
            nValue = (nValue + 1) % 128;
            return nLinked == 1 ? MixerTest::OZRackScene::Message(MixerTest::OZRackScene::kVolume, 5, nValue)
                                : MixerTest::OZRackScene::GroupMessage(nValue);
        };
        const uint32_t nPort = nLinked == 1 ? 0 : MixerTest::OZRackScene::kGroupPort;
        double fMidiThread = 0.0;
        std::thread([&] {
            fMidiThread = OZBench::Measure([&] { rHub.OnMIDI(nPort, Message(), 0); }, 1000, 0.5);
        }).join();
        DeviceTest::OZDeviceHarness::ReleasePass();
        const double fUiThread = OZBench::Measure([&] { rHub.OnMIDI(nPort, Message(), 0); }, 100, 0.5);
        DeviceTest::OZDeviceHarness::ReleasePass();
        char szName[96];
        std::snprintf(szName, sizeof(szName), "OnMIDI, %u linked control%s, MIDI thread", nLinked,
                      nLinked == 1 ? "" : "s");
        OZBench::Report(szName, fMidiThread, "ns/message");
        std::snprintf(szName, sizeof(szName), "OnMIDI, %u linked control%s, UI thread (listeners run)", nLinked,
                      nLinked == 1 ? "" : "s");
        OZBench::Report(szName, fUiThread, "ns/message");
    }
}

void MixerSave()
{
    MixerTest::OZMixerFixture f(8, 8);
    OZMIDI::ClearLinks();
    // 100 test devices: three on every channel, four on the first four.
    uint32_t nDevices = 0;
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        MixerTest::RACKSPEC spec = MixerTest::SixDevices(i);
        spec.vfGains.assign(i < 4 ? 4 : 3, 0.5f);
        nDevices += static_cast<uint32_t>(spec.vfGains.size());
        const MixerTest::OZRackStates states(spec);
        f.Channel(i).RackAdd(&states.Get());
        if (i)
            f.Channel(i).SetSend(i - 1, 0.5f);
        // Some links, as a user makes them: they change nothing of the scan's cost.
        OZChannel::STRIPSTATE& rState = f.Channel(i).GetState();
        OZMIDI::SetLink(rState.trackVol.GetControl(), {0, 0, i}, 0);
        OZMIDI::SetLink(rState.wheelPan.GetControl(), {0, 1, i}, 0);
    }
    uint64_t nBytes = 0;
    const double fNs = OZBench::Measure(
        [&] {
            OZXmlDocument doc = OZXmlDocument::New();
            doc.Parse("<project/>");
            OZXmlElement project = doc.GetRoot();
            f.Mixer().Save(project);
            nBytes = doc.ToString().size();
        },
        1, 3.0);
    char szName[96];
    std::snprintf(szName, sizeof(szName), "mixer save, 32 x 8 strip bindings, %u devices (%llu bytes)", nDevices,
                  static_cast<unsigned long long>(nBytes));
    OZBench::Report(szName, fNs / 1e6, "ms");
    const double fScan = OZBench::Measure(
        [&] { OZBench::Keep(OZMIDI::GetLink(f.Channel(9).GetState().trackVol.GetControl())); }, 10, 0.5);
    OZBench::Report("  one GetLink scan of the 16384 entries", fScan / 1e3, "us");
    OZMIDI::ClearLinks();
}

}   // namespace

int main()
{
    if (!EnterTestFolder())
    {
        std::printf("tests\\data\\mixer not found above the program or the current folder\n");
        return 1;
    }
    PassLoop();
    EditsWhileAudioRuns();
    RackListEditsWhileAudioRuns();
    MidiDispatch();
    MixerSave();
    return 0;
}
