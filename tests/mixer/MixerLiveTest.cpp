// The mixer edited while audio runs: 32 channels with racks of 6 test devices and a chain of sends,
// the test layer's audio thread running 64-frame buffers without pause with the allocation counter
// armed on it throughout, while this thread (the UI thread) runs edits of every kind many times.
// Every buffer must find whole device lists, expected counts equal to the send records, and must
// allocate nothing.
#include "MixerTestSupport.h"

#include "gui/controls/OZButtonSwitch.h"

#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <new>
#include <random>
#include <string>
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
};

// [audio thread] Whether every rack's list runs from its input module over live test devices to its
// output module, and every expected count equals the records naming its channel.
void Check(OZMixer& arg_rMixer, AUDIOSIDE& arg_rSide)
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
        if (!pRack)
            continue;
        const OZDeviceList& rList = pRack->GetDevices();
        const size_t nCount = rList.Size();
        if (nCount < 2 || rList[0] != static_cast<IDevice*>(pRack->GetInput()) ||
            rList[nCount - 1] != static_cast<IDevice*>(pRack->GetOutput()))
        {
            ++arg_rSide.nTorn;
            continue;
        }
        for (size_t n = 1; n + 1 < nCount; ++n)
        {
            if (static_cast<OZTestDevice*>(rList[n])->nMark.load() != OZTestDevice::kAlive)
                ++arg_rSide.nTorn;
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
