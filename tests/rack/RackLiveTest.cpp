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
