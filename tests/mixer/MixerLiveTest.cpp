// The mixer edited while audio runs: 32 channels with racks of 6 test devices and a chain of sends,
// the test layer's audio thread running 64-frame buffers without pause with the allocation counter
// armed on it throughout, while this thread (the UI thread) runs edits of every kind many times.
// Every buffer must find whole device lists, expected counts equal to the send records, and must
// allocate nothing. The second test makes the racks through the rack list and adds its edits, the
// project's (clear, a 32-rack load) and MIDI's (a MIDI input thread driving linked strip controls
// throughout, the audio callback reading the hub's ring); its outputs must stay finite.
#include "MixerRackScene.h"
#include "MixerTestSupport.h"

#include "gui/controls/OZButtonSwitch.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using MixerTest::LiveEdits;
using MixerTest::OZMixerFixture;

// What the audio thread sees and counts. The counter lives in storage of its own: made and armed on
// the audio thread at its first buffer, disarmed there when the UI thread asks.
struct AUDIOSIDE
{
    std::atomic<uint32_t> nPhase{0};   // 0 not armed, 1 armed, 2 disarm asked, 3 disarmed
    alignas(OZTest::OZAllocationCounter) unsigned char acStorage[sizeof(OZTest::OZAllocationCounter)];
    OZTest::OZAllocationCounter* pCounter = nullptr;
    std::atomic<uint64_t> nBuffers{0};
    std::atomic<uint64_t> nTorn{0};
    std::atomic<uint64_t> nCountsOff{0};
    std::atomic<uint64_t> nNotFinite{0};
    std::atomic<uint64_t> nMidiEvents{0};
};

// [audio thread] Whether the rack's list runs from its input module over live test devices to its
// output module.
bool IsWhole(OZRack* arg_pRack)
{
    const OZDeviceList& rList = arg_pRack->GetDevices();
    const size_t nCount = rList.Size();
    if (nCount < 2 || rList[0] != static_cast<IDevice*>(arg_pRack->GetInput()) ||
        rList[nCount - 1] != static_cast<IDevice*>(arg_pRack->GetOutput()))
        return false;
    for (size_t n = 1; n + 1 < nCount; ++n)
    {
        if (static_cast<OZTestDevice*>(rList[n])->nMark.load() != OZTestDevice::kAlive)
            return false;
    }
    return true;
}

// [audio thread] Whether every rack is whole and every expected count equals the records naming its
// channel. The racks seen go to arg_apSeen (null for a channel without one) when given.
void Check(OZMixer& arg_rMixer, AUDIOSIDE& arg_rSide, OZRack** arg_apSeen = nullptr)
{
    uint32_t anRecords[OZMixer::kChannels] = {};
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        for (const OZChannel::SEND& rSend : arg_rMixer.GetChannel(i)->GetSends())
        {
            if (rSend.nTarget < OZMixer::kChannels)
                ++anRecords[rSend.nTarget];
        }
    }
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        OZChannel* pChannel = arg_rMixer.GetChannel(i);
        if (pChannel->GetExpectedSends() != anRecords[i])
            ++arg_rSide.nCountsOff;
        OZRack* pRack = pChannel->GetRack();
        if (arg_apSeen)
            arg_apSeen[i] = pRack;
        if (pRack && !IsWhole(pRack))
            ++arg_rSide.nTorn;
    }
}

// [audio thread] After the pass: the racks the buffer began with are still whole. A rack or device
// may leave its channel during a buffer, but dies only once the audio thread is out of it.
void CheckSeen(OZRack* const* arg_apSeen, AUDIOSIDE& arg_rSide)
{
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        if (arg_apSeen[i] && !IsWhole(arg_apSeen[i]))
            ++arg_rSide.nTorn;
    }
}

// [audio thread] Counts the output samples of the buffer that are no finite number.
void CheckOutputs(const WINAL::OZAudioBlocks& arg_rvOutputs, uint32_t arg_nFrames, AUDIOSIDE& arg_rSide)
{
    for (const WINAL::OZAudioBlock& rBlock : arg_rvOutputs)
    {
        const float* pfSamples = rBlock.Samples();
        for (uint32_t n = 0; pfSamples && n < arg_nFrames && n < rBlock.Frames(); ++n)
        {
            if (!std::isfinite(pfSamples[n]))
                ++arg_rSide.nNotFinite;
        }
    }
}

}   // namespace

TEST(MixerLive, ThirtyTwoChannelsEditedWhileAudioRunsSeeWholeListsMatchingCountsAndNoAllocation)
{
    OZMixerFixture f(8, 8);
    OZMixer& rMixer = f.Mixer();
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        f.Attach(i, MixerTest::SixDevices(i));
    // A chain in reverse index order: 31 -> 30 -> ... -> 0, the slowest order for the pass loop.
    for (uint32_t i = 1; i < OZMixer::kChannels; ++i)
        ASSERT_EQ(f.Channel(i).SetSend(i - 1, 0.5f), 1u);
    for (uint32_t i = 0; i < 8; ++i)
        f.SetInput(i, 0.125f);

    AUDIOSIDE side;
    f.Harness().Hook().fnProcess = [&rMixer, &side](const WINAL::IOnProcess::DATA& arg_rsData) {
        if (side.nPhase.load() == 0)
        {
            side.pCounter = new (side.acStorage) OZTest::OZAllocationCounter();
            side.nPhase.store(1);
        }
        Check(rMixer, side);
        rMixer.Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
        ++side.nBuffers;
        if (side.nPhase.load() == 2)
        {
            side.pCounter->Disarm();
            side.nPhase.store(3);
        }
    };
    OZTestLayer& rLayer = f.Harness().Layer();
    rLayer.StartThread(64, 0);
    while (side.nPhase.load() == 0)
        Sleep(1);

    std::vector<uint32_t> vnDone(LiveEdits().size(), 0);
    std::mt19937 random(40);
    for (int i = 0; i < 2000; ++i)
    {
        OZChannel& rChannel = f.Channel(random() % OZMixer::kChannels);
        const size_t nKind = MixerTest::PickEdit(random);
        if (LiveEdits()[nKind].fnRun(f, rChannel, random))
            ++vnDone[nKind];
        DeviceTest::OZDeviceHarness::ReleasePass();
        if (i % 100 == 99)
            Actions::Clear();
    }

    // A few more buffers after the last edit, then the counter comes off on the audio thread.
    const uint64_t nBefore = side.nBuffers.load();
    while (side.nBuffers.load() < nBefore + 10)
        Sleep(1);
    side.nPhase.store(2);
    for (int nWait = 0; side.nPhase.load() != 3 && nWait < 10000; ++nWait)
        Sleep(1);
    rLayer.StopThread();
    ASSERT_EQ(side.nPhase.load(), 3u);

    EXPECT_EQ(side.pCounter->Total(), 0u) << side.pCounter->Describe();
    EXPECT_EQ(side.nTorn.load(), 0u);
    EXPECT_EQ(side.nCountsOff.load(), 0u);
    EXPECT_GT(side.nBuffers.load(), 100u);
    for (size_t nKind = 0; nKind < vnDone.size(); ++nKind)
        EXPECT_GT(vnDone[nKind], 10u) << LiveEdits()[nKind].pszName;
    ::testing::Test::RecordProperty("buffers", static_cast<int>(rLayer.nRun.load()));
    ::testing::Test::RecordProperty("skipped", static_cast<int>(rLayer.nSkipped.load()));
    side.pCounter->~OZAllocationCounter();
    f.Harness().Hook().fnProcess = nullptr;
}

TEST(MixerLive, RackListProjectAndMidiEditsWhileAudioRunsKeepThePassWholeAndTheOutputFinite)
{
    OZMixerFixture f(8, 8);
    MixerTest::OZRackScene scene(f);
    ASSERT_EQ(scene.RackCount(), OZMixer::kChannels);
    OZMixer& rMixer = f.Mixer();
    OZMIDI& rHub = scene.Hub();
    for (uint32_t i = 0; i < 8; ++i)
        f.SetInput(i, 0.125f);

    AUDIOSIDE side;
    f.Harness().Hook().fnProcess = [&rMixer, &rHub, &side](const WINAL::IOnProcess::DATA& arg_rsData) {
        if (side.nPhase.load() == 0)
        {
            side.pCounter = new (side.acStorage) OZTest::OZAllocationCounter();
            side.nPhase.store(1);
        }
        // As the product's callback does: the MIDI that came in since the last buffer.
        OZAudioEngine::MIDIEVENTS events;
        rHub.ReadEvents(events);
        side.nMidiEvents += events.nCount;
        OZRack* apSeen[OZMixer::kChannels];
        Check(rMixer, side, apSeen);
        rMixer.Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
        CheckSeen(apSeen, side);
        CheckOutputs(*arg_rsData.pvOutputs, arg_rsData.nFrames, side);
        ++side.nBuffers;
        if (side.nPhase.load() == 2)
        {
            side.pCounter->Disarm();
            side.nPhase.store(3);
        }
    };
    OZTestLayer& rLayer = f.Harness().Layer();
    // Longer buffers than the first test's: the audio thread spends more time inside the racks.
    rLayer.StartThread(256, 0);
    while (side.nPhase.load() == 0)
        Sleep(1);

    // A MIDI input thread throughout: Control Changes for every linked kind and the group, and what
    // only lights the lamp and enters the ring (a port beyond the table, notes, clock).
    std::atomic<uint32_t> bMidiRunning{1};
    std::atomic<uint64_t> nMidiSent{0};
    std::thread midi([&rHub, &bMidiRunning, &nMidiSent] {
        std::mt19937 random(41);
        while (bMidiRunning.load())
        {
            const uint32_t nValue = random() % 128;
            const uint32_t nChannel = random() % OZMixer::kChannels;
            switch (random() % 10)
            {
            case 0:
                rHub.OnMIDI(MixerTest::OZRackScene::kGroupPort, MixerTest::OZRackScene::GroupMessage(nValue), 0);
                break;
            case 1: rHub.OnMIDI(8, MixerTest::OZRackScene::Message(0, nChannel, nValue), 0); break;
            case 2: rHub.OnMIDI(0, 0x90 | nChannel << 8 | nValue << 16, 0); break;
            case 3: rHub.OnMIDI(0, 0xF8, 0); break;
            default:
                rHub.OnMIDI(
                    0, MixerTest::OZRackScene::Message(random() % MixerTest::OZRackScene::kKinds, nChannel, nValue), 0);
                break;
            }
            ++nMidiSent;
            Sleep(1);
        }
    });

    const std::vector<MixerTest::SCENEEDIT>& rvEdits = MixerTest::SceneEdits();
    std::vector<uint32_t> vnDone(rvEdits.size(), 0);
    std::mt19937 random(42);
    for (int i = 0; i < 1200; ++i)
    {
        OZChannel& rChannel = f.Channel(random() % OZMixer::kChannels);
        const size_t nKind = MixerTest::PickSceneEdit(random);
        if (rvEdits[nKind].fnRun(scene, rChannel, random))
            ++vnDone[nKind];
        DeviceTest::OZDeviceHarness::ReleasePass();
        if (i % 100 == 99)
            Actions::Clear();
    }
    bMidiRunning.store(0);
    midi.join();
    // The values the MIDI thread set reach their listeners here.
    DeviceTest::OZDeviceHarness::ReleasePass();

    const uint64_t nBefore = side.nBuffers.load();
    while (side.nBuffers.load() < nBefore + 10)
        Sleep(1);
    side.nPhase.store(2);
    for (int nWait = 0; side.nPhase.load() != 3 && nWait < 10000; ++nWait)
        Sleep(1);
    rLayer.StopThread();
    ASSERT_EQ(side.nPhase.load(), 3u);

    EXPECT_EQ(side.pCounter->Total(), 0u) << side.pCounter->Describe();
    EXPECT_EQ(side.nTorn.load(), 0u);
    EXPECT_EQ(side.nCountsOff.load(), 0u);
    EXPECT_EQ(side.nNotFinite.load(), 0u);
    EXPECT_GT(side.nBuffers.load(), 100u);
    EXPECT_GT(nMidiSent.load(), 100u);
    EXPECT_GT(side.nMidiEvents.load(), 0u);
    for (size_t nKind = 0; nKind < vnDone.size(); ++nKind)
        EXPECT_GT(vnDone[nKind], 5u) << rvEdits[nKind].pszName;
    ::testing::Test::RecordProperty("buffers", static_cast<int>(rLayer.nRun.load()));
    ::testing::Test::RecordProperty("midi", static_cast<int>(nMidiSent.load()));
    side.pCounter->~OZAllocationCounter();
    f.Harness().Hook().fnProcess = nullptr;
}

// A clear is one step for the pass: a buffer finds the 32 racks and the chain of 31 sends as they
// were, or what the clear leaves (the rack list's: no rack, the sends kept; the mixer's: nothing),
// never a mixer half taken apart.
TEST(MixerLive, AClearTakesItsRacksAndSendsFromThePassAtOnce)
{
    OZMixerFixture f(8, 8);
    MixerTest::OZRackScene scene(f);
    OZMixer& rMixer = f.Mixer();
    for (uint32_t i = 0; i < 8; ++i)
        f.SetInput(i, 0.125f);

    // [audio thread] The (racks, send records) pairs that buffers found while a clear ran.
    struct SEEN
    {
        std::atomic<uint32_t> bWatching{0};
        std::atomic<uint32_t> abPairs[OZMixer::kChannels + 1][OZMixer::kChannels] = {};
        std::atomic<uint64_t> nWatched{0};
    };
    auto pSeen = std::make_unique<SEEN>();
    SEEN& rSeen = *pSeen;
    f.Harness().Hook().fnProcess = [&rMixer, &rSeen](const WINAL::IOnProcess::DATA& arg_rsData) {
        if (rSeen.bWatching.load())
        {
            uint32_t nRacks = 0;
            uint32_t nSends = 0;
            for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
            {
                nRacks += rMixer.GetChannel(i)->GetRack() ? 1 : 0;
                nSends += static_cast<uint32_t>(rMixer.GetChannel(i)->GetSends().size());
            }
            rSeen.abPairs[nRacks][std::min<uint32_t>(nSends, OZMixer::kChannels - 1)].store(1);
            ++rSeen.nWatched;
        }
        rMixer.Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
    };
    f.Harness().Layer().StartThread(64, 0);

    const struct
    {
        const char* pszName;
        std::function<void()> fnClear;
        uint32_t nSendsLeft;
    } aCases[] = {
        {"rack list clear", [&] { rMixer.GetBattery()->Clear(); }, OZMixer::kChannels - 1},
        {"mixer clear", [&] { rMixer.Clear(); }, 0},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        for (auto& rRow : rSeen.abPairs)
        {
            for (auto& rbPair : rRow)
                rbPair.store(0);
        }
        for (int nRound = 0; nRound < 8; ++nRound)
        {
            rMixer.Clear();
            ASSERT_EQ(rMixer.Load(scene.Saved()), 1);
            ASSERT_EQ(scene.RackCount(), OZMixer::kChannels);
            DeviceTest::OZDeviceHarness::ReleasePass();
            rSeen.bWatching.store(1);
            rCase.fnClear();
            rSeen.bWatching.store(0);
            DeviceTest::OZDeviceHarness::ReleasePass();
        }
        for (uint32_t nRacks = 0; nRacks <= OZMixer::kChannels; ++nRacks)
        {
            for (uint32_t nSends = 0; nSends < OZMixer::kChannels; ++nSends)
            {
                const bool bBefore = nRacks == OZMixer::kChannels && nSends == OZMixer::kChannels - 1;
                const bool bAfter = nRacks == 0 && nSends == rCase.nSendsLeft;
                EXPECT_TRUE(bBefore || bAfter || !rSeen.abPairs[nRacks][nSends].load())
                    << "a buffer found " << nRacks << " racks and " << nSends << " sends";
            }
        }
    }
    f.Harness().Layer().StopThread();
    f.Harness().Hook().fnProcess = nullptr;
    EXPECT_GT(rSeen.nWatched.load(), 0u);
}
