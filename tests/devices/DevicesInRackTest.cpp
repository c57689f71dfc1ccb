// A gain, a panner and an RMS meter in one rack, run by the test layer's own audio thread: the driver
// input pair reaches the output pair through the three devices, the meter's averages follow, and a
// device added while the thread runs joins without a skipped or broken buffer.
#include "gui/controls/OZProgressBar.h"
#include "rack/OZRack.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(DevicesInRack, AGainAPannerAndAnRmsMeterProcessTheLayersBuffers)
{
    DeviceTest::OZDeviceHarness harness(2, 2);
    DevicesTest::RegisterSkins();
    // The driver's input pair: 0.1 on the left, 0.05 on the right.
    OZTestLayer& rLayer = harness.Layer();
    std::fill(rLayer.Inputs()[0].Samples(), rLayer.Inputs()[0].Samples() + rLayer.Inputs()[0].Frames(), 0.1f);
    std::fill(rLayer.Inputs()[1].Samples(), rLayer.Inputs()[1].Samples() + rLayer.Inputs()[1].Frames(), 0.05f);

    OZInput::OZState input;
    input.nInPair = 0;
    OZOutput::OZState output;
    output.nOutPair = 0;
    const DevicesTest::StatePtr piGain = DevicesTest::StateOf("<device type=\"gain\" gain=\"0.75\"/>");
    const DevicesTest::StatePtr piPanner = DevicesTest::StateOf("<device type=\"panner\" pan=\"0.25\"/>");
    const DevicesTest::StatePtr piRms = DevicesTest::StateOf("<device type=\"rmsmeter\"/>");
    OZVector<const IDevice::IState*> vpiStates{&input, piGain.get(), piPanner.get(), piRms.get(), &output};
    auto piRack = harness.NewRack(&vpiStates);
    OZRack* pRack = piRack.PObject();
    ASSERT_EQ(pRack->GetDevices().Size(), 5u);
    auto* pRms = dynamic_cast<OZRMS*>(pRack->GetDevices()[3]);
    ASSERT_NE(pRms, nullptr);

    std::atomic<uint64_t> nBuffers{0};
    std::atomic<float> fLeft{0.0f}, fRight{0.0f};
    harness.Hook().fnProcess = [&](const WINAL::IOnProcess::DATA& arg_rsData) {
        WINAL::OZAudioBlocks& rvWork =
            pRack->Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(arg_rsData.nFrames));
        fLeft = (*arg_rsData.pvOutputs)[0].Samples()[arg_rsData.nFrames - 1];
        fRight = (*arg_rsData.pvOutputs)[1].Samples()[0];
        // The working pair starts every buffer empty, as the mixer leaves it.
        for (WINAL::OZAudioBlock& rBlock : rvWork)
            std::fill(rBlock.Samples(), rBlock.Samples() + arg_rsData.nFrames, 0.0f);
        ++nBuffers;
    };
    rLayer.StartThread(256, 0);
    while (nBuffers.load() < 200)
        Sleep(1);
    // A second gain joins while the thread runs: +20 dB more.
    const DevicesTest::StatePtr piLoud = DevicesTest::StateOf("<device type=\"gain\" gain=\"1.0\"/>");
    pRack->DeviceAdd(piLoud.get(), 1);
    const uint64_t nAfterAdd = nBuffers.load();
    while (nBuffers.load() < nAfterAdd + 200)
        Sleep(1);
    rLayer.StopThread();
    harness.Hook().fnProcess = nullptr;

    // 0.1 and 0.05 x 10 (the new gain) x 3.1622777 (+10 dB), then folded: a = 0.5.
    const float fL = 1.0f * 3.1622777f, fR = 0.5f * 3.1622777f;
    EXPECT_NEAR(fLeft.load(), fL + 0.5f * fR, 1e-5f);
    EXPECT_NEAR(fRight.load(), 0.5f * fR, 1e-5f);
    // Buffers that met the insertion skipped their hook instead of waiting for it.
    EXPECT_EQ(rLayer.nRun.load(), nBuffers.load());
    EXPECT_GE(rLayer.nRun.load(), 400u);
    // The meter heard the panned pair: its averages rise towards the squares of those levels.
    EXPECT_GT(pRms->GetMeanSquareL(), 0.0f);
    EXPECT_GT(pRms->GetControl<OZProgressBar>("barL")->GetValue(), 0.0f);
    EXPECT_GT(pRms->GetMeanSquareL(), pRms->GetMeanSquareR());
}
