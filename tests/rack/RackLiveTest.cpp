// A rack edited while an audio thread runs buffers through it without pause: every buffer finds the
// list running from the input module to the output module over live devices only.
#include "core/undo/OZActions.h"
#include "rack/OZRack.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>

TEST(RackLive, EditsWhileTheAudioThreadRunsBuffersSeeOnlyWholeLists)
{
    DeviceTest::OZDeviceHarness harness(2, 2);
    Actions::Clear();
    auto piRack = harness.NewRack(nullptr, L"{live}");
    OZRack* pRack = piRack.PObject();
    std::atomic<uint64_t> nBuffers{0}, nBroken{0}, nMaxDevices{0};
    harness.Hook().fnProcess = [&](const WINAL::IOnProcess::DATA& arg_rsData) {
        const OZDeviceList& rList = pRack->GetDevices();
        const size_t nCount = rList.Size();
        if (nCount < 2 || rList[0] != static_cast<IDevice*>(pRack->GetInput()) ||
            rList[nCount - 1] != static_cast<IDevice*>(pRack->GetOutput()))
            ++nBroken;
        for (size_t i = 1; i + 1 < nCount; ++i)
        {
            if (static_cast<OZTestDevice*>(rList[i])->nMark.load() != OZTestDevice::kAlive)
                ++nBroken;
        }
        if (nCount > nMaxDevices.load())
            nMaxDevices = nCount;
        WINAL::OZAudioBlocks& rvWork =
            pRack->Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
        for (WINAL::OZAudioBlock& rBlock : rvWork)
            std::fill(rBlock.Samples(), rBlock.Samples() + arg_rsData.nFrames, 0.0f);
        ++nBuffers;
    };
    harness.Layer().StartThread(64, 0);

    std::mt19937 random(38);
    const OZTestDevice::OZState state;
    for (int i = 0; i < 1000; ++i)
    {
        const size_t nCount = pRack->GetDevices().Size();
        const uint32_t nAt = static_cast<uint32_t>(random() % (nCount + 1));
        IDevice* piSome = nCount > 2 ? pRack->GetDevices()[1 + random() % (nCount - 2)] : nullptr;
        switch (random() % 8)
        {
        case 0:
        case 1:
        case 2: pRack->DeviceAdd(&state, random() % 4 ? nAt : OZRack::kLast); break;
        case 3:
        case 4:
            if (piSome)
                pRack->_DeviceInsert(piSome, nAt);
            break;
        case 5:
        case 6:
            if (piSome)
                pRack->DeviceDelete(piSome);
            break;
        default:
            if (random() % 4 == 0)
                pRack->Clear();
            break;
        }
        DeviceTest::OZDeviceHarness::ReleasePass();
        if (i % 100 == 99)
            Actions::Clear();
    }
    const uint64_t nBefore = nBuffers.load();
    while (nBuffers.load() < nBefore + 10)
        Sleep(1);
    harness.Layer().StopThread();

    EXPECT_EQ(nBroken.load(), 0u);
    EXPECT_GT(nMaxDevices.load(), 4u);
    EXPECT_GT(harness.Layer().nRun.load(), 100u);
    // Buffers that met an edit skipped their hook instead of waiting for it.
    EXPECT_EQ(harness.Layer().nRun.load(), nBuffers.load());
    ::testing::Test::RecordProperty("buffers", static_cast<int>(harness.Layer().nRun.load()));
    ::testing::Test::RecordProperty("skipped", static_cast<int>(harness.Layer().nSkipped.load()));
    harness.Hook().fnProcess = nullptr;
    Actions::Clear();
}

// The audio layer's lock is taken only where the audio thread could see the change: not while a rack
// is built (nobody knows it yet), not when a rack that left its channel dies, and once, not twice,
// when a device moves within its rack (it is never missing from the list meanwhile).
TEST(RackLive, OnlyEditsTheAudioThreadCouldSeeTakeTheLayersLockAndAMoveTakesItOnce)
{
    DeviceTest::OZDeviceHarness harness(2, 2);
    Actions::Clear();
    const OZTestDevice::OZState state;
    const OZVector<const IDevice::IState*> vpiStates(8, &state);
    const uint64_t nBefore = harness.Layer().nLocks.load();
    auto piRack = harness.NewRack(&vpiStates, L"{built}");
    OZRack* pRack = piRack.PObject();
    ASSERT_EQ(pRack->GetDevices().Size(), 10u);
    EXPECT_EQ(harness.Layer().nLocks.load(), nBefore) << "locks taken while the rack was built";

    const OZVector<IDevice*> vpiBefore = pRack->GetDevices().Devices();
    const struct
    {
        size_t nFrom;
        uint32_t nTo;
        std::vector<size_t> vnOrder;   // the old places, in the new order
    } aMoves[] = {
        {2, 6, {0, 1, 3, 4, 5, 6, 2, 7, 8, 9}},
        {6, 1, {0, 6, 1, 2, 3, 4, 5, 7, 8, 9}},
        {3, OZRack::kLast, {0, 1, 2, 4, 5, 6, 7, 8, 3, 9}},
        {4, 0, {0, 4, 1, 2, 3, 5, 6, 7, 8, 9}},    // never before the input module
        {4, 99, {0, 1, 2, 3, 5, 6, 7, 8, 4, 9}},   // nor after the output module
    };
    for (const auto& rMove : aMoves)
    {
        SCOPED_TRACE(rMove.nFrom);
        pRack->_DeviceInsert(vpiBefore[rMove.nFrom], rMove.nTo);
        const uint64_t nLocks = harness.Layer().nLocks.load();
        EXPECT_EQ(nLocks, nBefore + 1);
        std::vector<size_t> vnOrder;
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            vnOrder.push_back(
                static_cast<size_t>(std::find(vpiBefore.begin(), vpiBefore.end(), piDevice) - vpiBefore.begin()));
        EXPECT_EQ(vnOrder, rMove.vnOrder);
        // Back to the first order for the next move.
        for (size_t i = 1; i + 1 < vpiBefore.size(); ++i)
            pRack->_DeviceInsert(vpiBefore[i], static_cast<uint32_t>(i));
        DeviceTest::OZDeviceHarness::ReleasePass();
        harness.Layer().nLocks = nBefore;
    }
    Actions::Clear();
    piRack = nullptr;
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(harness.Layer().nLocks.load(), nBefore) << "locks taken when a rack without a channel died";
}
