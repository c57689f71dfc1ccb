// The channels' audio path through the mixer's pass loop: sends reach a target that is listed
// before its sender, sends to a channel without a rack, the refused sends and the reachability walk,
// the strip's mute, solo, a cycle planted in the records, and the working pairs left silent.
#include "MixerSendChecks.h"
#include "MixerTestSupport.h"

#include "core/objects/OZMethod.h"
#include "gui/controls/OZButtonSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using MixerTest::OZMixerFixture;
using MixerTest::RACKSPEC;

constexpr uint32_t kNone = OZInput::kNone;

std::vector<std::pair<uint32_t, float>> Records(const OZChannel& arg_rChannel)
{
    std::vector<std::pair<uint32_t, float>> vRecords;
    for (const OZChannel::SEND& rSend : arg_rChannel.GetSends())
        vRecords.emplace_back(rSend.nTarget, rSend.fGain.load());
    return vRecords;
}

}   // namespace

TEST(ChannelSends, ATargetListedFirstWaitsAPassAndHearsItsSenderBeforeItsDriverInput)
{
    OZMixerFixture f;
    // B (channel 0) plays inputs 2-3 on outputs 2-3; A (channel 1) halves inputs 0-1 onto outputs 0-1
    // and sends to B at 0.25.
    f.Attach(0, RACKSPEC{2, 2, {1.0f}});
    f.Attach(1, RACKSPEC{0, 0, {0.5f}});
    ASSERT_EQ(f.Channel(1).SetSend(0, 0.25f), 1u);
    f.SetInput(0, 0.5f);
    f.SetInput(1, 0.25f);
    f.SetInput(2, 0.125f);
    f.SetInput(3, 1.0f);

    // Until A has run, B waits; then it runs.
    OZChannel& rA = f.Channel(1);
    OZChannel& rB = f.Channel(0);
    rA._StartBuffer();
    rB._StartBuffer();
    const OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(64);
    EXPECT_EQ(rB.Process(f.Inputs(), f.Outputs(), sTime), 0);
    EXPECT_EQ(rB.IsDone(), 0u);
    EXPECT_EQ(rA.Process(f.Inputs(), f.Outputs(), sTime), 1);
    EXPECT_EQ(rB.Process(f.Inputs(), f.Outputs(), sTime), 1);

    // The pass loop finds the same order on its own, buffer after buffer.
    for (int nBuffer = 0; nBuffer < 3; ++nBuffer)
    {
        f.Buffer(64);
        EXPECT_TRUE(f.OutputIs(0, 0.25f, 64));
        EXPECT_TRUE(f.OutputIs(1, 0.125f, 64));
        EXPECT_TRUE(f.OutputIs(2, 0.125f + 0.0625f, 64));   // its input plus A's 0.25 x 0.25
        EXPECT_TRUE(f.OutputIs(3, 1.0f + 0.03125f, 64));
        EXPECT_EQ(f.Outputs()[0].Samples()[64], 0.0f);   // only the buffer's frames
        EXPECT_TRUE(f.WorkingPairsSilent(WINAL::kMaxBlockSize));
    }
}

TEST(ChannelSends, ASendToAChannelWithoutARackCountsAndDeliversOnceItHasOne)
{
    OZMixerFixture f;
    f.Attach(1, RACKSPEC{0, 0, {}});
    ASSERT_EQ(f.Channel(1).SetSend(2, 0.5f), 1u);
    EXPECT_EQ(f.Channel(2).GetExpectedSends(), 1u);
    f.SetInput(0, 0.75f);

    f.Buffer(32);
    EXPECT_TRUE(f.OutputIs(0, 0.75f, 32));
    EXPECT_TRUE(f.OutputIs(2, 0.0f, 32));
    EXPECT_EQ(f.Channel(2).IsDone(), 1u);

    f.Attach(2, RACKSPEC{kNone, 2, {}});
    f.Buffer(32);
    EXPECT_TRUE(f.OutputIs(0, 0.75f, 32));
    EXPECT_TRUE(f.OutputIs(2, 0.375f, 32));
    EXPECT_TRUE(f.WorkingPairsSilent(32));
}

TEST(ChannelSends, SetSendCreatesChangesRemovesAndRefusesSendsThatWouldBreakTheGraph)
{
    OZMixerFixture f;
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct ROW
    {
        uint32_t nFrom;
        uint32_t nTo;
        float fGain;
        uint32_t bApplied;
        std::vector<std::pair<uint32_t, float>> vAfter;   // the sender's records afterwards
    };
    const ROW aRows[] = {
        {0, 1, 0.5f, 1, {{1, 0.5f}}},                   // created
        {0, 1, 0.75f, 1, {{1, 0.75f}}},                 // changed in place
        {0, 2, 0.0f, 1, {{1, 0.75f}, {2, 0.0f}}},       // 0 for a new target creates a record
        {0, 0, 0.5f, 0, {{1, 0.75f}, {2, 0.0f}}},       // to itself
        {0, 32, 0.5f, 0, {{1, 0.75f}, {2, 0.0f}}},      // outside the mixer
        {0, kNone, 0.5f, 0, {{1, 0.75f}, {2, 0.0f}}},   //
        {0, 1, fNaN, 0, {{1, 0.75f}, {2, 0.0f}}},       // no number
        {1, 0, 0.5f, 0, {}},                            // 0 reaches 1
        {1, 3, 0.5f, 1, {{3, 0.5f}}},                   // 0 -> 1 -> 3
        {3, 0, 0.5f, 0, {}},                            // 0 reaches 3 through 1
        {3, 1, 0.5f, 0, {}},                            // 1 reaches 3
        {3, 2, 0.5f, 1, {{2, 0.5f}}},                   // 0 -> 2 and 3 -> 2 close no cycle
        {2, 1, 0.5f, 0, {}},                            // 1 -> 3 -> 2 reaches 2
        {2, 4, 0.5f, 1, {{4, 0.5f}}},                   //
        {3, 2, 0.0f, 1, {}},                            // removed
        {2, 1, 0.5f, 1, {{4, 0.5f}, {1, 0.5f}}},        // 1 no longer reaches 2
        {0, 1, 0.0f, 1, {{2, 0.0f}}},                   // removed; the later record moves up
        {1, 0, 0.5f, 0, {{3, 0.5f}}},                   // 0 -> 2 -> 1 still reaches 1
        {0, 2, 0.0f, 1, {}},                            // removed
        {1, 0, 0.5f, 1, {{3, 0.5f}, {0, 0.5f}}},        // now nothing leads from 0 back to 1
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(::testing::Message() << rRow.nFrom << " -> " << rRow.nTo << " at " << rRow.fGain);
        EXPECT_EQ(f.Channel(rRow.nFrom).SetSend(rRow.nTo, rRow.fGain), rRow.bApplied);
        EXPECT_EQ(Records(f.Channel(rRow.nFrom)), rRow.vAfter);
        EXPECT_TRUE(MixerTest::CountsMatchRecords(f.Mixer()));
    }

    // The walk over the graph left: 1 -> 3, 1 -> 0, 2 -> 4, 2 -> 1.
    const uint32_t anWalks[][3] = {{2, 3, 0}, {2, 0, 0}, {2, 4, 0}, {2, 1, 0}, {2, 2, 1}, {1, 4, 1},
                                   {1, 0, 0}, {1, 3, 0}, {0, 1, 1}, {3, 1, 1}, {4, 2, 1}, {5, 0, 1}};
    for (const auto& rWalk : anWalks)
        EXPECT_EQ(f.Channel(rWalk[0]).NotReaching(rWalk[1]), static_cast<int>(rWalk[2]))
            << rWalk[0] << " -> " << rWalk[1];
}

TEST(ChannelSends, TheStripsMuteSilencesOnlyTheSendsAndIsMirroredWithTheOutputModule)
{
    OZMixerFixture f;
    // A (channel 1) plays input 0 on output 0 and sends everything to B (channel 0, output 2).
    f.Attach(0, RACKSPEC{kNone, 2, {}});
    f.Attach(1, RACKSPEC{0, 0, {}});
    ASSERT_EQ(f.Channel(1).SetSend(0, 1.0f), 1u);
    f.SetInput(0, 0.5f);
    OZButtonSwitch* pStripMute = f.Channel(1).GetState().switchMute.GetControl();
    OZButtonSwitch* pModuleMute = f.Channel(1).GetRack()->GetOutput()->GetOutputState().switchMute.GetControl();
    ASSERT_TRUE(pStripMute && pModuleMute);

    struct ROW
    {
        const char* pszCase;
        int nStrip;
        int nModule;
        float fHeard;   // A's own output
        float fSent;    // what B plays of A
    };
    const ROW aRows[] = {
        {"neither", 0, 0, 0.5f, 0.5f},
        {"the strip alone", 1, 0, 0.5f, 0.0f},
        {"both", 1, 1, 0.0f, 0.0f},
        {"neither again", 0, 0, 0.5f, 0.5f},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(rRow.pszCase);
        if (rRow.nStrip != rRow.nModule)
        {
            // Out of step only while the strip's own mirroring is off this switch.
            OZMethodValue1<OZChannel, int>::Disconnect(pStripMute->_evValue, &f.Channel(1), &OZChannel::SetMute);
            pStripMute->SetValue(rRow.nStrip);
            OZMethodValue1<OZChannel, int>::Connect(pStripMute->_evValue, &f.Channel(1), &OZChannel::SetMute);
        }
        else
            f.Channel(1).SetMute(rRow.nStrip);
        ASSERT_EQ(pStripMute->GetValue(), rRow.nStrip);
        ASSERT_EQ(pModuleMute->GetValue(), rRow.nModule);
        f.Buffer(16);
        EXPECT_TRUE(f.OutputIs(0, rRow.fHeard, 16));
        EXPECT_TRUE(f.OutputIs(2, rRow.fSent, 16));
        EXPECT_TRUE(f.WorkingPairsSilent(16));
    }

    // Either switch moves the other.
    pModuleMute->SetValue(1);
    EXPECT_EQ(pStripMute->GetValue(), 1);
    pStripMute->SetValue(0);
    EXPECT_EQ(pModuleMute->GetValue(), 0);
}

TEST(ChannelSends, SoloIsExclusiveAndAChannelSilencedBySoloStillSends)
{
    OZMixerFixture f;
    // A (1) plays input 0 on output 0 and sends to B (0, output 2); C (2) plays input 4 on output 4.
    f.Attach(0, RACKSPEC{kNone, 2, {}});
    f.Attach(1, RACKSPEC{0, 0, {}});
    f.Attach(2, RACKSPEC{4, 4, {}});
    ASSERT_EQ(f.Channel(1).SetSend(0, 1.0f), 1u);
    f.SetInput(0, 0.5f);
    f.SetInput(4, 0.25f);
    OZChannel* apChannels[3] = {&f.Channel(0), &f.Channel(1), &f.Channel(2)};
    const auto StripSolo = [](OZChannel* arg_pChannel) { return arg_pChannel->GetState().switchSolo.GetControl(); };
    const auto ModuleSolo = [](OZChannel* arg_pChannel) {
        return arg_pChannel->GetRack()->GetOutput()->GetOutputState().switchSolo.GetControl();
    };

    struct ROW
    {
        const char* pszCase;
        OZButtonSwitch* pSwitch;   // pressed
        int nValue;
        int anSolo[3];            // B, A, C
        uint32_t abSilenced[3];   //
        float afOut[3];           // outputs 0 (A), 4 (C), 2 (B, which plays A's send)
    };
    const ROW aRows[] = {
        {"B's strip on", StripSolo(apChannels[0]), 1, {1, 0, 0}, {0, 1, 1}, {0.0f, 0.0f, 0.5f}},
        {"C's module on", ModuleSolo(apChannels[2]), 1, {0, 0, 1}, {1, 1, 0}, {0.0f, 0.25f, 0.0f}},
        {"A's strip on", StripSolo(apChannels[1]), 1, {0, 1, 0}, {1, 0, 1}, {0.5f, 0.0f, 0.0f}},
        {"A's module off", ModuleSolo(apChannels[1]), 0, {0, 0, 0}, {0, 0, 0}, {0.5f, 0.25f, 0.5f}},
    };
    const uint32_t anOutputs[3] = {0, 4, 2};
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(rRow.pszCase);
        ASSERT_NE(rRow.pSwitch, nullptr);
        rRow.pSwitch->SetValue(rRow.nValue);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(StripSolo(apChannels[i])->GetValue(), rRow.anSolo[i]) << i;
            EXPECT_EQ(ModuleSolo(apChannels[i])->GetValue(), rRow.anSolo[i]) << i;
            EXPECT_EQ(apChannels[i]->GetRack()->GetOutput()->IsSilenced(), rRow.abSilenced[i]) << i;
        }
        f.Buffer(16);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(f.OutputIs(anOutputs[i], rRow.afOut[i], 16)) << "output " << anOutputs[i];
    }
}

TEST(ChannelSends, ACyclePlantedInTheRecordsEndsThePassLoopWithoutCarryingAudioOver)
{
    OZMixerFixture f;
    // A (0) and B (1) send to each other, B's record and A's count planted past SetSend; C (2)
    // hears A.
    f.Attach(0, RACKSPEC{0, 0, {}});
    f.Attach(1, RACKSPEC{2, 2, {}});
    f.Attach(2, RACKSPEC{kNone, 4, {}});
    ASSERT_EQ(f.Channel(0).SetSend(1, 0.5f), 1u);
    ASSERT_EQ(f.Channel(0).SetSend(2, 1.0f), 1u);
    ASSERT_EQ(f.Channel(1).SetSend(0, 0.5f), 0u);
    f.Channel(1).GetState().vSends.emplace_back(0, 0.5f);
    f.Channel(0)._SetExpectedSends(1);
    ASSERT_TRUE(MixerTest::CountsMatchRecords(f.Mixer()));
    f.SetInput(0, 0.5f);
    f.SetInput(2, 0.25f);

    // The walk ends on the cycle.
    EXPECT_EQ(f.Channel(0).NotReaching(2), 0);
    EXPECT_EQ(f.Channel(1).NotReaching(3), 1);
    EXPECT_EQ(f.Channel(2).NotReaching(0), 1);

    // No pass can run A, B or C: the loop ends, and they run in index order without what they
    // miss. B and C still hear A; what B sends to A, which has run, is dropped rather than heard in
    // the next buffer.
    for (int nBuffer = 0; nBuffer < 2; ++nBuffer)
    {
        f.Buffer(16);
        EXPECT_TRUE(f.OutputIs(0, 0.5f, 16));
        EXPECT_TRUE(f.OutputIs(2, 0.25f + 0.25f, 16));
        EXPECT_TRUE(f.OutputIs(4, 0.5f, 16));
        EXPECT_TRUE(f.WorkingPairsSilent(16));
        for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
            EXPECT_EQ(f.Channel(i).IsDone(), 1u) << i;
    }

    // Removing a send always works, also on the cycle.
    ASSERT_EQ(f.Channel(1).SetSend(0, 0.0f), 1u);
    EXPECT_TRUE(MixerTest::CountsMatchRecords(f.Mixer()));
    f.Buffer(16);
    EXPECT_TRUE(f.OutputIs(0, 0.5f, 16));
    EXPECT_TRUE(f.OutputIs(2, 0.5f, 16));
    EXPECT_TRUE(f.OutputIs(4, 0.5f, 16));
}

TEST(ChannelSends, APassLoopWithoutRacksRunsEveryChannelOnce)
{
    OZMixerFixture f;
    ASSERT_EQ(f.Mixer().GetChannelCount(), OZMixer::kChannels);
    ASSERT_EQ(f.Channel(5).SetSend(3, 0.5f), 1u);
    ASSERT_EQ(f.Channel(3).SetSend(1, 0.5f), 1u);
    f.SetInput(0, 1.0f);
    f.Buffer(64);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(f.OutputIs(i, 0.0f, 64));
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        EXPECT_EQ(f.Channel(i).IsDone(), 1u) << i;
    EXPECT_EQ(f.Mixer().GetChannel(OZMixer::kChannels), nullptr);
}
