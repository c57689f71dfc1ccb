// A VST 3 plug-in whose main buses change their channels (told with kIoChanged, or found when it is
// activated again), and the transport it is told: the host follows the buses, outputs the plug-in no
// longer has are silent, and the process context flags only what keeps the format's contract.
#include "Vst3HostTestSupport.h"
#include "devices/OZTimeReadout.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

using namespace Steinberg;
using namespace Vst3Test;

namespace {

// Google Test builds a fresh fixture for each test, so each one opens its own log and module and
// starts from a reset record.
class Vst3Shape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so neither Reset below nor the
        // tests call through a null function pointer.
        ASSERT_TRUE(one.Ready()) << "Vst3TestOne.vst3 beside the test program";
        one.Reset(nullptr);
    }

    // Declared before the module, so it is constructed first and destroyed last.
    OZTestLog log{L"NorvaneTest-vst3", L"Shape"};
    Module one{L"Vst3TestOne.vst3"};
};

// The comparison is exact: the faintest leftover sample or a NaN fails it, while -0.0 passes. The
// caller keeps arg_nFrames within the block's size.
bool AllZero(const WINAL::OZAudioBlock& arg_rBlock, uint32_t arg_nFrames)
{
    return std::all_of(arg_rBlock.Samples(), arg_rBlock.Samples() + arg_nFrames,
                       [](float arg_fSample) { return arg_fSample == 0.0f; });
}

}   // namespace

TEST_F(Vst3Shape, TheHostFollowsTheMainBusesChannels)
{
    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    uint32_t nTold = 0;
    // The listener holds a reference to the local counter, so it is taken off again before the
    // test ends.
    pHost->ShapeListen([&] { ++nTold; });
    VST3TESTRECORD& r = *one.Record();
    ASSERT_EQ(2u, pHost->PathGet().nOutputs);

    // Four outputs, told on the UI thread: the record and the blocks follow at once.
    r.anChannelCount[1] = 4;
    // Nothing is pumped between this call and the checks, so the new count has to be in place when
    // Restart returns.
    one.Restart(Vst::kIoChanged);
    EXPECT_EQ(4u, pHost->PathGet().nOutputs);
    EXPECT_EQ(2u, pHost->PathGet().nInputs);
    EXPECT_EQ(1u, nTold);
    Blocks four(2, 4, 16);
    four.Run(*pHost);
    EXPECT_EQ(4, r.nOutputChannels);

    // One output, told from the plug-in's own thread: the idle tick follows; the second output is
    // silence, not what an earlier block left there.
    r.anChannelCount[1] = 1;
    // The join comes before any pumping, so the plug-in's call must return without waiting for
    // this thread; the idle timer then needs this thread's messages to act on it.
    std::thread([&] { one.Restart(Vst::kIoChanged); }).join();
    EXPECT_TRUE(PumpUntil([&] { return pHost->PathGet().nOutputs == 1; }, 5000, kHostPump));
    EXPECT_EQ(2u, nTold);
    Blocks two(2, 2, 16);
    // Filled with a nonzero value so that the zeros checked below can only have been written
    // during Run.
    std::fill(two.vOut[1].Samples(), two.vOut[1].Samples() + 16, 0.9f);
    two.Run(*pHost);
    EXPECT_EQ(1, r.nOutputChannels);
    EXPECT_TRUE(AllZero(two.vOut[1], 16));

    // Found after the plug-in is activated again for a new rate.
    r.anChannelCount[1] = 3;
    // No Restart is sent for the three channels, so the rate change alone has to make the host
    // look at the buses again.
    pHost->SampleRateSet(48000);
    EXPECT_TRUE(PumpUntil([&] { return pHost->PathGet().nOutputs == 3; }, 5000, kHostPump));
    EXPECT_EQ(0u, log.CountText(L"kIoChanged"));
    pHost->ShapeListen(nullptr);
    pHost->Release();
}

TEST_F(Vst3Shape, TheLatencyIsLoggedOncePerPlugin)
{
    for (int nHost = 0; nHost < 2; ++nHost)
    {
        OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
        ASSERT_TRUE(pHost->IsValid());
        for (int i = 0; i < 100; ++i)
            one.Restart(Vst::kLatencyChanged);
        // The log spans both hosts: a hundred restarts add one entry each time, giving 1 after the
        // first host and 2 after the second. A once-per-process guard would fail on the second.
        EXPECT_EQ(static_cast<size_t>(nHost + 1), log.Count(OZLog::kPlain, L"Not Implemented: VST3: kLatencyChanged",
                                                            L"OZAudioPluginVST3::_OnRestartComponent"));
        pHost->Release();
    }
}

TEST_F(Vst3Shape, HostileTransportValuesAreNeverToldAsValid)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    const VST3TESTRECORD& r = *one.Record();
    // The first six numbers go into the time record; the rest is what the plug-in must be told,
    // flags first, then the values that stand even when their flag is off.
    struct CASE
    {
        const char* pszName;
        double fNumerator, fDenominator, fTempo, fPpq, fSamples, fRate;
        bool bSignature, bTempo, bMusic;   // flagged valid
        int32 nNumerator, nDenominator;
        double fToldTempo, fToldRate;
        int64 nToldSamples;
    };
    // A bad signature is replaced whole: 7 over 0.5 is told as 4/4, not 7/4. A bad tempo becomes
    // 120 and a bad rate 44100. Negative positions are legal, so -500 samples passes through, but
    // 1e300 does not fit an int64 and becomes 0.
    const CASE asCases[] = {
        {"4/4 at 120", 4, 4, 120, 8, 1000, 44100, true, true, true, 4, 4, 120, 44100, 1000},
        {"denominator 0", 4, 0, 120, 0, 0, 44100, false, true, true, 4, 4, 120, 44100, 0},
        {"denominator 0.5", 7, 0.5, 120, 0, 0, 44100, false, true, true, 4, 4, 120, 44100, 0},
        {"numerator 0, tempo 0", 0, 4, 0, 0, 0, 44100, false, false, true, 4, 4, 120, 44100, 0},
        {"negative", -3, -4, -120, -2, -500, -44100, false, false, true, 4, 4, 120, 44100, -500},
        {"NaN", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, false, false, false, 4, 4, 120, 44100, 0},
        {"infinite", kInf, kInf, kInf, kInf, kInf, kInf, false, false, false, 4, 4, 120, 44100, 0},
        {"huge", 1e12, 1e300, 1e300, 1e300, 1e300, 48000, false, true, true, 4, 4, 1e300, 48000, 0},
        {"wheels at the top", 8, 8, 360, 0, 0, 44100, true, true, true, 8, 8, 360, 44100, 0},
    };
    // One host serves all the rows, so a fallback must not depend on what an earlier row left
    // behind.
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        Blocks blocks(2, 2, 16);
        blocks.sTime.fTimeSigNumerator = rCase.fNumerator;
        blocks.sTime.fTimeSigDenominator = rCase.fDenominator;
        blocks.sTime.fTempo = rCase.fTempo;
        blocks.sTime.fPpqPosition = rCase.fPpq;
        blocks.sTime.fSamplePosition = rCase.fSamples;
        blocks.sTime.fSampleRate = rCase.fRate;
        blocks.sTime.nFlags = OZTimeReadout::kStatusRunning;
        blocks.Run(*pHost);
        const Vst::ProcessContext& rTold = r.sContext;
        EXPECT_EQ((rTold.state & Vst::ProcessContext::kTimeSigValid) != 0, rCase.bSignature);
        EXPECT_EQ((rTold.state & Vst::ProcessContext::kTempoValid) != 0, rCase.bTempo);
        EXPECT_EQ((rTold.state & Vst::ProcessContext::kProjectTimeMusicValid) != 0, rCase.bMusic);
        // The running flag is set in every row, so bad numbers must not cost the plug-in its
        // playing state.
        EXPECT_NE(rTold.state & Vst::ProcessContext::kPlaying, 0u);
        EXPECT_EQ(rTold.timeSigNumerator, rCase.nNumerator);
        EXPECT_EQ(rTold.timeSigDenominator, rCase.nDenominator);
        EXPECT_EQ(rTold.tempo, rCase.fToldTempo);
        EXPECT_EQ(rTold.sampleRate, rCase.fToldRate);
        EXPECT_EQ(rTold.projectTimeSamples, rCase.nToldSamples);
        // Checked even where the music flag is off: a NaN or infinite position must not reach a
        // plug-in that ignores the flags.
        EXPECT_TRUE(std::isfinite(rTold.projectTimeMusic));
    }
    pHost->Release();
}
