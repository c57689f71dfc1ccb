// The frame the built-in devices share: value handlers subscribe once and leave with their device,
// buffers are cut into pieces the devices' fixed buffers hold, and the piece operations match the
// block operations.
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace DevicesTest;

// Keeps what arrives in order, so a handler that ran twice for one change would show as a second
// entry. OnOther is a second method on the same object, which lets a test tell one
// object-and-method pair from another.
class OZListener
{
public:
    void OnValue(float arg_fValue) { vfHeard.push_back(arg_fValue); }
    void OnOther(float) { ++nOther; }
    std::vector<float> vfHeard;
    int nOther = 0;
};

struct DeviceFrameOnPanels : public OZFixture
{
};

}   // namespace

TEST_F(DeviceFrameOnPanels, AHandlerIsSubscribedOnceAndLeavesWithItsSubscriptions)
{
    OZWheel* pWheel = new OZWheel(harness.Parent());
    pWheel->Release();   // the parent holds it
    // Declared outside the inner block so that it outlives both subscription lists, whose handlers
    // call into it.
    OZListener listener;
    {
        OZDeviceFrame::OZSubscriptions subscriptions;
        subscriptions.Value(pWheel, &listener, &OZListener::OnValue);
        subscriptions.Value(pWheel, &listener, &OZListener::OnValue);
        OZDeviceFrame::OZSubscriptions others;
        others.Value(pWheel, &listener, &OZListener::OnValue);   // listed already: nothing added
        others.Value(pWheel, &listener, &OZListener::OnOther);
        // Four calls so far name only two different handlers, OnValue and OnOther. Repeats are
        // dropped both within one list and across two lists on the same control.
        EXPECT_EQ(pWheel->_evValue.GetCount(), 2u);
        pWheel->SetValue(0.25f, 0);
        EXPECT_EQ(listener.vfHeard, std::vector<float>{0.25f});
        EXPECT_EQ(listener.nOther, 1);
        others.Value(static_cast<OZWheel*>(nullptr), &listener, &OZListener::OnValue);   // no control: nothing
    }
    // Both lists ended with the block while the wheel lives on, so the handlers were taken out by
    // the lists and not by the control's own end.
    EXPECT_EQ(pWheel->_evValue.GetCount(), 0u);
    pWheel->SetValue(0.75f, 0);
    EXPECT_EQ(listener.vfHeard.size(), 1u);
}

TEST_F(DeviceFrameOnPanels, ADevicesHandlerIsListedOnceAndGoesWhenTheDeviceDies)
{
    const StatePtr piState = StateOf("<device type=\"gain\"/>");
    auto piGain = DevicesTest::Make<OZGain>(harness, *piState);
    // This reference keeps the track bar alive after the device is gone, so its handler list can
    // still be read.
    OZAutoInterface<OZTrackBar> piTrack(piGain->GetControl<OZTrackBar>("gain"));
    ASSERT_TRUE(piTrack);
    const size_t nListed = piTrack->_evValue.GetCount();
    EXPECT_GE(nListed, 1u);
    // The track bar outlives the device here: the device's delegate must not stay behind in it.
    piGain = nullptr;
    DeviceTest::OZDeviceHarness::ReleasePass();
    // The device accounts for exactly one entry. The comparison is with nListed and not with zero
    // because other handlers may be listed too.
    EXPECT_EQ(piTrack->_evValue.GetCount(), nListed - 1);
    piTrack->SetValue(0.9f, 0);   // reaches no dead device
}

TEST(DeviceFrame, BuffersAreCutIntoPiecesOfAtMostTheLargestPiece)
{
    std::vector<std::pair<uint32_t, uint32_t>> vPieces;
    // 40000 is two full pieces of 16384 and a rest of 7232, each offset being the sum of the
    // counts before it.
    OZDeviceFrame::ForEachPiece(40000,
                                [&](uint32_t nOffset, uint32_t nCount) { vPieces.emplace_back(nOffset, nCount); });
    EXPECT_EQ(vPieces, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 16384}, {16384, 16384}, {32768, 7232}}));
    vPieces.clear();
    OZDeviceFrame::ForEachPiece(0, [&](uint32_t nOffset, uint32_t nCount) { vPieces.emplace_back(nOffset, nCount); });
    EXPECT_TRUE(vPieces.empty());

    // The stereo pieces take the frames both blocks hold; fewer than two blocks give none.
    const struct
    {
        // The expected total is the smallest of nLeft, nRight and nBuffer once there are two
        // blocks: 64, 64 and 10 give 10. In the last row the third block plays no part.
        uint32_t nLeft, nRight, nBuffer, nCount;
        uint32_t nExpected;
    } aCases[] = {
        {64, 64, 64, 2, 64},
        {64, 32, 64, 2, 32},
        {64, 64, 100, 2, 64},
        {64, 64, 10, 2, 10},
        {64, 64, 64, 1, 0},
        {64, 0, 64, 2, 0},
        {20000, 20000, 20000, 3, 20000},
    };
    for (const auto& rCase : aCases)
    {
        WINAL::OZAudioBlocks vBlocks;
        WINAL::OZAudioBlocksSetCount(vBlocks, rCase.nCount);
        // A block is sized only if the count says it exists; with nCount 1 there is no vBlocks[1].
        if (rCase.nCount > 0)
            vBlocks[0].Resize(rCase.nLeft);
        if (rCase.nCount > 1)
            vBlocks[1].Resize(rCase.nRight);
        uint32_t nTotal = 0;
        OZDeviceFrame::ForEachStereoPiece(vBlocks, DeviceTest::Time(rCase.nBuffer),
                                          [&](float* pfL, float* pfR, uint32_t n) {
                                              // nTotal is still the sum of the earlier pieces
                                              // here, so both channels must continue without a gap
                                              // or overlap.
                                              EXPECT_EQ(pfL, vBlocks[0].Samples() + nTotal);
                                              EXPECT_EQ(pfR, vBlocks[1].Samples() + nTotal);
                                              EXPECT_LE(n, OZDeviceFrame::kMaxPiece);
                                              nTotal += n;
                                          });
        EXPECT_EQ(nTotal, rCase.nExpected) << rCase.nLeft << " " << rCase.nRight << " " << rCase.nBuffer;
    }
}

TEST(DeviceFrame, PieceOperationsMatchTheBlockOperations)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 37);
    for (uint32_t i = 0; i < 37; ++i)
    {
        // The left ramp runs from -0.2 to 0.16, the right from 0.3 down to -0.42. The right's
        // largest magnitude is therefore negative and in the last sample, where a Peak that missed
        // negatives or the tail would fail.
        vBlocks[0].Samples()[i] = 0.01f * static_cast<float>(i) - 0.2f;
        vBlocks[1].Samples()[i] = 0.3f - 0.02f * static_cast<float>(i);
    }
    EXPECT_EQ(OZDeviceFrame::Peak(vBlocks[1].Samples(), 37), vBlocks[1].Peak(37));
    EXPECT_EQ(OZDeviceFrame::Peak(nullptr, 37), 0.0f);
    WINAL::OZAudioBlocks vCopy = DeviceTest::Silence(2, 37);
    for (int c = 0; c < 2; ++c)
        std::copy(vBlocks[c].Samples(), vBlocks[c].Samples() + 37, vCopy[c].Samples());
    // Scale comes before MixAdd on both paths, since the mix reads the scaled left. For sample 0
    // the left becomes -0.14 and the right 0.3 + 0.175 = 0.475.
    OZDeviceFrame::Scale(vBlocks[0].Samples(), 37, 0.7f);
    vCopy[0].Scale(0.7f, 37);
    OZDeviceFrame::MixAdd(vBlocks[1].Samples(), vBlocks[0].Samples(), 37, -1.25f);
    vCopy[1].MixAdd(vCopy[0], 37, -1.25f);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(vBlocks[c].Samples(), vBlocks[c].Samples() + 37, vCopy[c].Samples())) << c;
    // A gain of exactly 1 scales nothing, exactly 0 adds nothing: a NaN stays a NaN, not 0 x NaN.
    vBlocks[0].Samples()[0] = NAN;
    OZDeviceFrame::Scale(vBlocks[0].Samples(), 37, 1.0f);
    OZDeviceFrame::MixAdd(vBlocks[1].Samples(), vBlocks[0].Samples(), 37, 0.0f);
    EXPECT_TRUE(std::isnan(vBlocks[0].Samples()[0]));
    // vCopy has not changed since the two paths were found equal, so it still holds the right
    // channel's value from before the zero-gain mix.
    EXPECT_EQ(vBlocks[1].Samples()[0], vCopy[1].Samples()[0]);
}
