// The mixer's pass loop and the cost of editing it while audio runs.
//
// 1. The pass loop over 32 channels, each with a rack of six test devices, without sends and with a
//    chain of 31 sends in reverse index order (31 -> 30 -> ... -> 0, which takes 32 passes), at 64,
//    256, 1024 and 4096 frames: nanoseconds per frame and the share of a 48 kHz frame's time.
// 2. The test layer's audio thread running 64-frame buffers at the pace of 48 kHz while the UI
//    thread makes each kind of edit of the mixer tests' table in turn: buffers skipped per edit and
//    how long the edit's Lock waited for the callback in progress (the aim: at most one skipped
//    buffer per edit).
//
// Runs headless on the device tests' harness and the mixer tests' strip fixture (tests\data).
#include "MixerTestSupport.h"

#include "support/OZBench.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>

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

void EditsWhileAudioRuns()
{
    const OZTimedRegistration registration;
    MixerTest::OZMixerFixture f(8, 8);
    {
        OZTestLayer::OZChannels channels(8, 8);
        f.Harness().Engine().Switch(WINAL::DRIVER(L"Test One", kTimedLayerType), 48000, 64);
    }
    auto* pLayer = dynamic_cast<OZTimedLayer*>(&f.Harness().Engine().AL());
    if (!pLayer)
    {
        std::printf("The timed test layer did not open\n");
        return;
    }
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
    return 0;
}
