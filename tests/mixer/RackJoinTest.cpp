// A rack that joins a channel, by any way there is (Insert, a rack file replacing the rack, the undo
// of its delete, the redo of its insert, a project load), takes the channel's whole state at once:
// the mixer's solo (silenced while another channel is soloed, its lamp showing the channel's own
// solo, whatever the rack was saved with), the strip's volume and balance; and the driver output is
// what the strip shows.
#include "MixerTestSupport.h"

#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using MixerTest::OZMixerFixture;
using MixerTest::RACKSPEC;

constexpr uint32_t kJoining = 2;   // the channel the rack joins
constexpr uint32_t kOther = 1;
constexpr uint32_t kNobody = 99;
constexpr uint32_t kPair = 2;   // its driver input and output pair
constexpr float kVolume = 0.25f;
constexpr float kPan = 0.75f;

OZButtonSwitch* StripSolo(OZMixerFixture& arg_rFixture, uint32_t arg_nChannel)
{
    return arg_rFixture.Channel(arg_nChannel).GetState().switchSolo.GetControl();
}

// A rack file of the two modules whose output module was saved soloed, at half volume.
OZStrW SoloedRackFile(OZMixerFixture& arg_rFixture)
{
    const OZStrW sPath = arg_rFixture.Harness().TempFolder().Path(L"soloed.nxr");
    MixerTest::OZRackStates states(RACKSPEC{});
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse("<device type=\"output\" solo=\"true\" vol=\"0.5\"/>"));
    OZOutput::OZState soloed(doc.GetRoot());
    OZVector<const IDevice::IState*> vpiStates = states.Get();
    vpiStates.back() = &soloed;
    EXPECT_TRUE(arg_rFixture.Harness().NewRack(&vpiStates, L"{soloed}")->_WriteFile(sPath));
    return sPath;
}

void Insert(OZMixerFixture& arg_rFixture)
{
    arg_rFixture.Mixer().SelectChannel(&arg_rFixture.Channel(kJoining), 0);
    arg_rFixture.Mixer().RackAdd();
}

// A way a rack joins: the steps before it, the channel the case singles out (soloed, or active,
// kNobody for none) and the join.
struct ROW
{
    const char* pszCase;
    uint32_t nChannel;
    std::function<void(OZMixerFixture&)> fnBefore;
    std::function<void(OZMixerFixture&)> fnJoin;
};

// The steps before and of a join that the tables share.
void Nothing(OZMixerFixture&)
{
}

void RackFirst(OZMixerFixture& arg_rFixture)
{
    ASSERT_EQ(arg_rFixture.Channel(kJoining).RackAdd(), 1);
}

void LoadSoloed(OZMixerFixture& arg_rFixture)
{
    ASSERT_EQ(arg_rFixture.Channel(kJoining).RackLoad(SoloedRackFile(arg_rFixture), 0), 1);
}

void RackDeleted(OZMixerFixture& arg_rFixture)
{
    ASSERT_EQ(arg_rFixture.Channel(kJoining).RackAdd(), 1);
    ASSERT_EQ(arg_rFixture.Mixer().GetBattery()->RackDelete(arg_rFixture.Channel(kJoining).GetRack(), 0), 1);
    DeviceTest::OZDeviceHarness::ReleasePass();
}

void InsertUndone(OZMixerFixture& arg_rFixture)
{
    ASSERT_EQ(arg_rFixture.Channel(kJoining).RackAdd(), 1);
    Actions::Undo();
    DeviceTest::OZDeviceHarness::ReleasePass();
    ASSERT_EQ(arg_rFixture.Channel(kJoining).GetRack(), nullptr);
}

void Redo(OZMixerFixture&)
{
    Actions::Redo();
}

void UndoUntilTheRackIsBack(OZMixerFixture& arg_rFixture)
{
    // The delete may be followed by the selection of the rack the row snapped to.
    for (int n = 0; n < 3 && !arg_rFixture.Channel(kJoining).GetRack(); ++n)
        Actions::Undo();
}

}   // namespace

TEST(RackJoin, ARackJoiningAChannelTakesTheMixersSoloAndTheStripsVolumeAndBalanceAtOnce)
{
    const ROW aRows[] = {
        {"Insert while another channel is soloed", kOther, Nothing, Insert},
        {"Insert on the soloed channel", kJoining, Nothing, Insert},
        {"a rack file saved soloed replacing the rack while another is soloed", kOther, RackFirst, LoadSoloed},
        {"a rack file saved soloed with nothing soloed", kNobody, RackFirst, LoadSoloed},
        {"the undo of its delete while another is soloed", kOther, RackDeleted, UndoUntilTheRackIsBack},
        {"the redo of its insert while another is soloed", kOther, InsertUndone, Redo},
        {"a project load with another channel soloed", kOther, RackFirst,
         [](OZMixerFixture& f) {
             OZXmlDocument doc = OZXmlDocument::New();
             ASSERT_TRUE(doc.Parse("<project/>"));
             OZXmlElement project = doc.GetRoot();
             f.Mixer().SaveXml(project);
             f.Mixer().Clear();
             ASSERT_EQ(f.Mixer().Load(project), 1);
         }},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(rRow.pszCase);
        OZMixerFixture f;
        rRow.fnBefore(f);
        if (rRow.nChannel != kNobody)
            StripSolo(f, rRow.nChannel)->SetValue(1);
        OZChannel& rChannel = f.Channel(kJoining);
        rChannel.GetState().trackVol.GetControl()->SetValue(kVolume, 0);
        rChannel.GetState().wheelPan.GetControl()->SetValue(kPan, 0);
        rRow.fnJoin(f);
        DeviceTest::OZDeviceHarness::ReleasePass();

        OZRack* pRack = rChannel.GetRack();
        ASSERT_NE(pRack, nullptr);
        OZOutput* pOutput = pRack->GetOutput();
        OZOutput::OZState& rOut = pOutput->GetOutputState();
        // The mixer's solo stands as it was, and the rack follows it.
        EXPECT_EQ(f.Mixer().GetSoloed(), rRow.nChannel == kNobody ? nullptr : &f.Channel(rRow.nChannel));
        EXPECT_EQ(rOut.switchSolo.GetValue(), rRow.nChannel == kJoining ? 1 : 0);
        EXPECT_EQ(rChannel.GetState().switchSolo.GetValue(), rRow.nChannel == kJoining ? 1 : 0);
        EXPECT_EQ(pOutput->IsSilenced(), rRow.nChannel == kOther ? 1u : 0u);
        // The strip's volume and balance are the rack's.
        EXPECT_EQ(rChannel.GetState().trackVol.GetValue(), kVolume);
        EXPECT_EQ(rOut.wheelVol.GetValue(), kVolume);
        EXPECT_EQ(rOut.wheelPan.GetValue(), kPan);

        // What reaches the driver: silence while another channel is soloed, else the input at the
        // strip's balance (0.25 left, 0.75 right of 0.5 each) and volume; the same once solo is off.
        pRack->GetInput()->GetInputState().nInPair.store(kPair);
        rOut.nOutPair.store(kPair);
        f.SetInput(kPair, 0.5f);
        f.SetInput(kPair + 1, 0.5f);
        const float fLeft = 0.5f * 0.5f * kVolume, fRight = 1.5f * 0.5f * kVolume;
        const bool bHeard = rRow.nChannel != kOther;
        f.Buffer(16);
        EXPECT_TRUE(f.OutputIs(kPair, bHeard ? fLeft : 0.0f, 16));
        EXPECT_TRUE(f.OutputIs(kPair + 1, bHeard ? fRight : 0.0f, 16));
        if (rRow.nChannel != kNobody)
            StripSolo(f, rRow.nChannel)->SetValue(0);
        f.Buffer(16);
        EXPECT_TRUE(f.OutputIs(kPair, fLeft, 16));
        EXPECT_TRUE(f.OutputIs(kPair + 1, fRight, 16));
    }
}

TEST(RackJoin, ARackJoiningAChannelShowsItsSendKnobWhereTheStripShowsItsOwn)
{
    const ROW aRows[] = {
        {"a rack file read with another channel active", kOther, RackFirst, LoadSoloed},
        {"a rack file read on the active channel", kJoining, RackFirst, LoadSoloed},
        {"a rack file read with no channel active", kNobody, RackFirst, LoadSoloed},
        {"the redo of its insert with another channel active", kOther, InsertUndone, Redo},
        {"the redo of its insert on the active channel", kJoining, InsertUndone, Redo},
        {"the undo of its delete with another channel active", kOther, RackDeleted, UndoUntilTheRackIsBack},
        {"Insert, which makes the channel the active one", kOther, Nothing, Insert},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(rRow.pszCase);
        OZMixerFixture f;
        // Chosen first: a selection made after an undo would take the redo away.
        if (rRow.nChannel != kNobody)
            f.Mixer().SelectChannel(&f.Channel(rRow.nChannel), 0);
        rRow.fnBefore(f);
        rRow.fnJoin(f);
        DeviceTest::OZDeviceHarness::ReleasePass();

        OZChannel& rChannel = f.Channel(kJoining);
        OZRack* pRack = rChannel.GetRack();
        ASSERT_NE(pRack, nullptr);
        const OZWheel* pStrip = rChannel.GetState().wheelSend.GetControl();
        ASSERT_NE(pStrip, nullptr);
        // The channel may send to another active channel; never to itself.
        const OZChannel* pActive = f.Mixer().GetActiveChannel();
        SCOPED_TRACE(pActive ? "active channel " + std::to_string(pActive->GetIndex()) : std::string("none active"));
        EXPECT_EQ(pStrip->IsVisible(), pActive == &rChannel ? 0u : 1u);
        for (const char* pszName : {"send", "lbl_send"})
        {
            SCOPED_TRACE(pszName);
            const OZControl* pKnob = pRack->GetInput()->GetControl<OZControl>(pszName);
            ASSERT_NE(pKnob, nullptr);
            EXPECT_EQ(pKnob->IsVisible(), pStrip->IsVisible());
        }
    }
}
