// The pass loop as the product's audio callback runs it, on the test ASIO driver's own thread: the
// driver's inputs reach its outputs through two racks and a send between their channels.
#include "MixerTestSupport.h"
#include "TestAsioDriverHost.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <vector>

namespace {

using MixerTest::OZMixerFixture;
using MixerTest::RACKSPEC;

}   // namespace

TEST(MixerOnAsio, TheDriversInputsReachItsOutputsThroughTheRacksOnItsThread)
{
    TestAsioDriverHost sDriver;
    ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error();
    TESTASIOCONFIG sConfig;
    sConfig.nPreferredFrames = 64;
    sDriver.Configure(&sConfig);

    OZMixerFixture f(2, 2);
    // A (channel 1) hears the driver's pair and sends it to B (channel 0) at 0.25; B hears the pair
    // too, halves the sum with its device and plays it: every output sample is the input x 0.625.
    OZRack* pB = f.Attach(0, RACKSPEC{0, 0, {0.5f}});
    f.Attach(1, RACKSPEC{0, OZOutput::kNone, {}});
    ASSERT_EQ(f.Channel(1).SetSend(0, 0.25f), 1u);
    std::atomic<DWORD> nThread{0};
    f.Harness().Hook().fnProcess = [&f, &nThread](const WINAL::IOnProcess::DATA& arg_rsData) {
        nThread.store(GetCurrentThreadId());
        f.Mixer().Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
    };

    f.Harness().Engine().Switch(WINAL::DRIVER(TestAsioDriverHost::kDriverNameW, WINAL::kDriverASIO), 44100, 0xFFFFFFFF);
    ASSERT_EQ(f.Harness().Engine().AL().DriverGet().nType, WINAL::kDriverASIO);
    // The new driver has the modules' pairs: they stay chosen.
    EXPECT_EQ(pB->GetInput()->GetInputState().nInPair.load(), 0u);
    EXPECT_EQ(pB->GetOutput()->GetOutputState().nOutPair.load(), 0u);

    const float afLeft[4] = {0.5f, -0.25f, 1.0f, 0.125f};
    const float afRight[4] = {-1.0f, 0.75f, 0.0f, 0.0625f};
    sDriver.SetInput(0, afLeft, sizeof(afLeft));
    sDriver.SetInput(1, afRight, sizeof(afRight));
    ASSERT_TRUE(sDriver.Run(3, 10000));
    EXPECT_NE(nThread.load(), 0u);
    EXPECT_NE(nThread.load(), GetCurrentThreadId());

    for (int32_t nChannel = 0; nChannel < 2; ++nChannel)
    {
        const float* pfIn = nChannel ? afRight : afLeft;
        std::vector<float> vfOut(8, -99.0f);
        ASSERT_EQ(sDriver.GetOutput(nChannel, vfOut.data(), static_cast<int32_t>(vfOut.size() * sizeof(float))),
                  static_cast<int32_t>(vfOut.size() * sizeof(float)));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(vfOut[i], pfIn[i] * 0.625f) << "channel " << nChannel << ", frame " << i;
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(vfOut[i], 0.0f) << "channel " << nChannel << ", frame " << i;
    }

    // Back on a test layer before the fixture goes (it stops the test layer's thread).
    f.Harness().Hook().fnProcess = nullptr;
    f.Harness().SwitchDriver(L"Test One", 2, 2);
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0);
}
