// The mixer panel: exclusive solo, the active channel's send knobs (values, visibility, a knob to 0
// removing the send, a hidden knob that MIDI turns), undo of a selection, the clear; and the
// project's "mixer" element: its exact form, a full mixer saved, loaded and saved again, and the
// elements a load refuses without touching the mixer.
#include "MixerSendChecks.h"
#include "MixerTestSupport.h"

#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/midi/OZMIDI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MixerTest::OZMixerFixture;

// The strip's send wheel serves the mixer too: while a channel is active, the wheel of every other
// strip stands for the active channel's send to that strip. Turning channel 9's wheel with channel
// 4 active changes the send from 4 to 9.
OZWheel* SendKnob(OZChannel& arg_rChannel)
{
    return arg_rChannel.GetState().wheelSend.GetControl();
}

// The mixer saved into a fresh project element, as text.
std::string Saved(OZMixer& arg_rMixer)
{
    OZXmlDocument doc = OZXmlDocument::New();
    // An EXPECT and not an ASSERT, since GoogleTest's ASSERT macros return without a value and do
    // not compile in a function that returns a string.
    EXPECT_TRUE(doc.Parse("<project/>"));
    OZXmlElement project = doc.GetRoot();
    // project is a handle into doc, so what the mixer adds under it appears in the text of doc.
    arg_rMixer.SaveXml(project);
    return doc.ToString();
}

// MIDI links are reached through static calls and do not belong to a fixture's mixer. They are
// written into the saved text, so links left by another test would change it; hence the clearing
// on both sides of each test.
struct MIXERXML : public ::testing::Test
{
    MIXERXML() { OZMIDI::ClearLinks(); }
    ~MIXERXML() override { OZMIDI::ClearLinks(); }
};

// Fills the mixer as a user would: values, colours, links and sends on many channels.
void Fill(OZMixerFixture& arg_rFixture)
{
    // The values differ from channel to channel, so that a load which mixed up two channels would
    // change the saved text. At the last index, 31, the volume is 0.87 and the pan 0.07, still
    // within 0 to 1.
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        OZChannel& rChannel = arg_rFixture.Channel(i);
        OZChannel::STRIPSTATE& rState = rChannel.GetState();
        rState.trackVol.GetControl()->SetValue(0.25f + 0.02f * i, 0);
        rState.wheelPan.GetControl()->SetValue(1.0f - 0.03f * i, 0);
        // The different divisors give neighbouring channels different sets of switches, colours
        // and links. Channel 17 is one that gets both links: 17 % 3 = 2 and 17 % 7 = 3.
        rState.switchMute.GetControl()->SetValue(i % 3 == 0);
        rState.switchInL.GetControl()->SetValue(i % 2);
        rState.switchFx.GetControl()->SetValue(i % 5 == 0);
        if (i % 4 == 1)
            rChannel.OnColor(OZColor(0.2f, 0.4f, 0.6f + 0.01f * i, 1.0f), 0);
        if (i % 3 == 2)
            OZMIDI::SetLink(rState.wheelPan.GetControl(), {i % 8, i % 16, 10 + i}, 1);
        if (i % 7 == 3)
            OZMIDI::SetLink(rState.switchMute.GetControl(), {0, 1, 100 + i}, 1);
        // A chain of sends forward, and some further ones: no cycle.
        if (i + 1 < OZMixer::kChannels)
        {
            EXPECT_EQ(rChannel.SetSend(i + 1, 0.5f), 1u);
        }
        // Holds for channels 0, 6, 12, 18 and 24, which send to 5, 11, 17, 23 and 29; 30 would aim
        // past the last channel. Every send goes to a higher index, so no path can lead back, and
        // SetSend must accept each one with 1.
        if (i % 6 == 0 && i + 5 < OZMixer::kChannels)
        {
            EXPECT_EQ(rChannel.SetSend(i + 5, 0.125f), 1u);
        }
    }
    arg_rFixture.Mixer().SelectChannel(&arg_rFixture.Channel(7), 0);
}

}   // namespace

// The racks are needed because the silence is read from their output modules, while the solo
// switch is read from the strip.
TEST(MixerForm, SoloIsExclusiveAndSilencesEveryOtherChannel)
{
    OZMixerFixture f;
    for (uint32_t i = 0; i < 8; ++i)
        f.Attach(i, MixerTest::RACKSPEC{});
    auto Solo = [&](uint32_t i) { return f.Channel(i).GetState().switchSolo.GetValue(); };
    auto Silenced = [&](uint32_t i) { return f.Channel(i).GetRack()->GetOutput()->IsSilenced(); };
    // Channel 5 goes first and is never switched off by hand. The solo on channel 3 has to do that
    // and also silence 5 along with the others.
    f.Channel(5).GetState().switchSolo.GetControl()->SetValue(1);
    f.Channel(3).GetState().switchSolo.GetControl()->SetValue(1);
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Solo(i), i == 3 ? 1 : 0) << i;
        EXPECT_EQ(Silenced(i), i == 3 ? 0u : 1u) << i;
    }
    // Ending the solo frees every channel. It does not go back to the earlier solo on channel 5.
    f.Channel(3).GetState().switchSolo.GetControl()->SetValue(0);
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Solo(i), 0) << i;
        EXPECT_EQ(Silenced(i), 0u) << i;
    }
}

TEST(MixerForm, TheActiveChannelsSendsShowOnTheKnobsThatCanTakeThem)
{
    OZMixerFixture f;
    OZChannel& rA = f.Channel(4);
    OZChannel& rB = f.Channel(9);
    OZChannel& rC = f.Channel(2);
    // Two sends around the active channel: 4 to 9, and 2 to 4. The first shows on a knob; the
    // second only rules out a send in the opposite direction.
    ASSERT_EQ(rA.SetSend(9, 0.5f), 1u);
    ASSERT_EQ(rC.SetSend(4, 0.75f), 1u);
    f.Mixer().SelectChannel(&rA, 0);
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &rA);
    EXPECT_FLOAT_EQ(SendKnob(rB)->GetValue(), 0.5f);
    EXPECT_TRUE(SendKnob(rB)->IsVisible());
    // The 0.75 runs from C to A. The knobs show what A sends, and A sends nothing to C.
    EXPECT_FLOAT_EQ(SendKnob(rC)->GetValue(), 0.0f);
    EXPECT_FALSE(SendKnob(rC)->IsVisible());   // a send from A to C would close a cycle
    // A channel cannot send to itself, so its own knob is hidden while it is active.
    EXPECT_FALSE(SendKnob(rA)->IsVisible());
    // Channel 31 has no send yet but could take one without closing a cycle: visibility depends on
    // what is possible, not on what exists.
    EXPECT_TRUE(SendKnob(f.Channel(31))->IsVisible());
    EXPECT_EQ(rA.GetPanel()->GetState(), 1);
    EXPECT_EQ(rB.GetPanel()->GetState(), 0);
    // Selecting changed no send.
    EXPECT_EQ(rA.GetSends().size(), 1u);
    EXPECT_EQ(rC.GetSends().size(), 1u);

    // B's knob to 0 removes the send, turning it up makes it again.
    SendKnob(rB)->SetValue(0.0f, 0);
    EXPECT_TRUE(rA.GetSends().empty());
    SendKnob(rB)->SetValue(0.3f, 0);
    ASSERT_EQ(rA.GetSends().size(), 1u);
    EXPECT_FLOAT_EQ(rA.GetSend(9), 0.3f);

    // Hidden knobs that MIDI turns make no send to the channel itself or to one that reaches it.
    for (OZChannel* pHidden : {&rC, &rA})
        SendKnob(*pHidden)->SetValue(0.9f, 0);
    // Hiding a knob does not stop its value from changing, so the refusal must come where the send
    // is made. The one send left is the one to channel 9.
    EXPECT_EQ(rA.GetSends().size(), 1u);
    EXPECT_FLOAT_EQ(rA.GetSend(2), 0.0f);
    EXPECT_FLOAT_EQ(rA.GetSend(4), 0.0f);
    // Compares the counts kept by the targets with the sends recorded by the senders; the removed,
    // repeated and refused sends above must leave the two in agreement.
    EXPECT_TRUE(MixerTest::CountsMatchRecords(f.Mixer()));
}

TEST(MixerForm, UndoingASelectionMakesThePreviousChannelActiveAgain)
{
    OZMixerFixture f;
    // Each selection is an undo step of its own, so two steps lie on the stack that the calls
    // below walk through.
    f.Mixer().SelectChannel(&f.Channel(2), 0);
    f.Mixer().SelectChannel(&f.Channel(4), 0);
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(4));
    Actions::Undo();
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(2));
    // Undo must move the mark on the panels too, not only the mixer's idea of the active channel.
    EXPECT_EQ(f.Channel(2).GetPanel()->GetState(), 1);
    EXPECT_EQ(f.Channel(4).GetPanel()->GetState(), 0);
    Actions::Redo();
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(4));
    // Back to the first selection: its previous is none, which changes nothing.
    Actions::Undo();
    Actions::Undo();
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(2));
}

TEST(MixerForm, ClearLeavesNoSendNoCountNoActiveChannelAndDefaultStrips)
{
    OZMixerFixture f;
    // Channel 0 is both a sender and a target, so Clear meets records and counts on the same
    // channel.
    ASSERT_EQ(f.Channel(0).SetSend(1, 0.5f), 1u);
    ASSERT_EQ(f.Channel(0).SetSend(2, 0.5f), 1u);
    ASSERT_EQ(f.Channel(3).SetSend(0, 0.25f), 1u);
    f.Mixer().SelectChannel(&f.Channel(0), 0);
    f.Channel(5).GetState().trackVol.GetControl()->SetValue(0.1f, 0);
    f.Mixer().Clear();
    EXPECT_EQ(f.Mixer().GetActiveChannel(), nullptr);
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        EXPECT_TRUE(f.Channel(i).GetSends().empty()) << i;
        EXPECT_EQ(f.Channel(i).GetExpectedSends(), 0u) << i;
        EXPECT_FLOAT_EQ(SendKnob(f.Channel(i))->GetValue(), 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(f.Channel(5).GetState().trackVol.GetValue(), 1.0f);
}

TEST_F(MIXERXML, TheMixerElementHasItsExactForm)
{
    OZMixerFixture f;
    OZChannel& r0 = f.Channel(0);
    r0.GetState().trackVol.GetControl()->SetValue(0.5f, 0);
    r0.GetState().switchInL.GetControl()->SetValue(1);
    r0.OnColor(OZColor(1.0f, 0.0f, 0.5f, 1.0f), 0);
    OZMIDI::SetLink(r0.GetState().wheelPan.GetControl(), {1, 2, 3}, 1);
    // Made in the order 2, then 1, to show that the sends are saved in the order they were made
    // and not by index.
    ASSERT_EQ(r0.SetSend(2, 0.25f), 1u);
    ASSERT_EQ(r0.SetSend(1, 0.5f), 1u);
    f.Mixer().SelectChannel(&f.Channel(1), 0);

    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<project/>"));
    OZXmlElement project = doc.GetRoot();
    f.Mixer().SaveXml(project);
    const OZXmlElement mixer = project.FirstChild("mixer");
    ASSERT_TRUE(mixer.IsValid());
    // The version is read back from the saved element, so the expected text does not have to
    // change with each version. The channels must carry the same tag as the mixer.
    const std::string sVer = mixer.GetAttrStr("ver");
    EXPECT_FALSE(sVer.empty());
    const std::string sTag = "app=\"518046\" ver=\"" + sVer + "\"";
    const std::string sText = doc.ToString();
    // A MIDI attribute appears only for a linked control and a colour only for an own one, so the
    // second channel has neither. The colour 1, 0, 0.5 is written with alpha first: ff, ff, 00,
    // then 7f for 127.5 cut down.
    const std::string sExpected = "<project>\n    <mixer " + sTag + " active=\"1\">\n        <channel " + sTag +
                                  " vol=\"0.500000\" pan=\"0.500000\" panmidi=\"1 2 3 0\" inl=\"true\" inr=\"false\""
                                  " mute=\"false\" solo=\"false\" fx=\"false\" send=\"0.000000\" color=\"ffff007f\">\n"
                                  "            <send mix=\"0.250000\" index=\"2\" />\n"
                                  "            <send mix=\"0.500000\" index=\"1\" />\n"
                                  "        </channel>\n        <channel " +
                                  sTag +
                                  " vol=\"1.000000\" pan=\"0.500000\" inl=\"false\" inr=\"false\" mute=\"false\""
                                  " solo=\"false\" fx=\"false\" send=\"0.000000\" />\n";
    // Only the start is compared, up to the end of the second channel. For the rest the count
    // below shows that channels at their defaults are written as well.
    EXPECT_EQ(sText.substr(0, sExpected.size()), sExpected);
    size_t nChannels = 0;
    for (OZXmlElement channel = mixer.FirstChild("channel"); channel.IsValid();
         channel = channel.NextSibling("channel"))
        ++nChannels;
    EXPECT_EQ(nChannels, 32u);
}

TEST_F(MIXERXML, AFullMixerSavedLoadedIntoAClearedOneAndSavedAgainIsByteIdentical)
{
    OZMixerFixture f;
    Fill(f);
    const std::string sFirst = Saved(f.Mixer());
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(sFirst));

    // The mixer and the links are cleared separately, so whatever is found after the load must
    // come from the document.
    f.Mixer().Clear();
    OZMIDI::ClearLinks();
    // Proves that the clear had an effect. Without this the last comparison could pass with a load
    // that does nothing.
    ASSERT_NE(Saved(f.Mixer()), sFirst);
    ASSERT_EQ(f.Mixer().Load(doc.GetRoot()), 1);
    EXPECT_TRUE(MixerTest::CountsMatchRecords(f.Mixer()));
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(7));
    // Fill gave channel 5 an own colour (5 % 4 = 1) and channel 6 none. The flag has to survive
    // the round trip, or a skin colour would come back as an own one.
    EXPECT_EQ(f.Channel(5).GetState().bColorSet, 1u);
    EXPECT_EQ(f.Channel(6).GetState().bColorSet, 0u);
    EXPECT_EQ(Saved(f.Mixer()), sFirst);
}

TEST_F(MIXERXML, ABadElementIsRefusedWholeAndLeavesTheMixerAsItWas)
{
    const std::string sTag = "app=\"518046\" ver=\"1.0.0.0\"";
    // A channel element has no index of its own: its place among its siblings is its index. An
    // empty Channel("") in front therefore makes the next one channel 1.
    auto Channel = [&](const std::string& arg_sSends) { return "<channel " + sTag + ">" + arg_sSends + "</channel>"; };
    std::string s33;
    for (int i = 0; i < 33; ++i)
        s33 += Channel("");
    // The cases cover the number of channels, the send's target, the shape of the sends as a whole
    // and the mix. A send without an index counts as aimed at 0, which for the first channel is
    // itself. "nan" needs its own case because it is neither below 0 nor above 1 in a comparison.
    const struct
    {
        const char* pszCase;
        std::string sMixer;
    } aCases[] = {
        {"33 channels", s33},
        {"index 32", Channel("<send mix=\"0.5\" index=\"32\"/>")},
        {"index -1", Channel("<send mix=\"0.5\" index=\"-1\"/>")},
        {"index text", Channel("<send mix=\"0.5\" index=\"two\"/>")},
        {"self send", Channel("") + Channel("<send mix=\"0.5\" index=\"1\"/>")},
        {"self send by default index", Channel("<send mix=\"0.5\"/>")},
        {"two sends to one target", Channel("<send mix=\"0.5\" index=\"3\"/><send mix=\"0.2\" index=\"3\"/>")},
        {"cycle of two", Channel("<send mix=\"0.5\" index=\"1\"/>") + Channel("<send mix=\"0.5\" index=\"0\"/>")},
        {"cycle of three", Channel("<send mix=\"0.5\" index=\"1\"/>") + Channel("<send mix=\"0.5\" index=\"2\"/>") +
                               Channel("<send mix=\"0.5\" index=\"0\"/>")},
        {"mix above 1", Channel("<send mix=\"1.5\" index=\"1\"/>")},
        {"mix below 0", Channel("<send mix=\"-0.1\" index=\"1\"/>")},
        {"mix not a number", Channel("<send mix=\"nan\" index=\"1\"/>")},
        {"mix text", Channel("<send mix=\"loud\" index=\"1\"/>")},
    };
    OZMixerFixture f;
    // A filled mixer makes a partial load visible: a volume, send, link or selection changed
    // before the refusal would alter the saved text. The mixer is not refilled between cases, so
    // each one is held against the same text.
    Fill(f);
    const std::string sBefore = Saved(f.Mixer());
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse("<project><mixer " + sTag + " active=\"0\">" + rCase.sMixer + "</mixer></project>"));
        OZStrW sReason;
        // Check needs no mixer and explains its refusal in sReason; Load then has to refuse the
        // same document with 0.
        EXPECT_FALSE(OZMixer::Check(doc.GetRoot(), &sReason));
        EXPECT_FALSE(sReason.empty());
        EXPECT_EQ(f.Mixer().Load(doc.GetRoot()), 0);
        EXPECT_EQ(Saved(f.Mixer()), sBefore);
    }
}

TEST_F(MIXERXML, AnActiveOutsideTheChannelsSelectsNothingAndNoMixerLeavesItCleared)
{
    // -1 and 32 lie just outside the valid 0 to 31, and 100 well beyond.
    for (const char* pszActive : {"-1", "32", "100"})
    {
        SCOPED_TRACE(pszActive);
        OZMixerFixture f;
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse(std::string("<project><mixer app=\"518046\" active=\"") + pszActive +
                              "\"><channel app=\"518046\" vol=\"0.25\"><send mix=\"0.5\" index=\"3\"/></channel>"
                              "</mixer></project>"));
        // Unlike a send's index out of range, a bad active does not refuse the element: the rest
        // is loaded, down to the send and its target's count.
        ASSERT_EQ(f.Mixer().Load(doc.GetRoot()), 1);
        EXPECT_EQ(f.Mixer().GetActiveChannel(), nullptr);
        EXPECT_FLOAT_EQ(f.Channel(0).GetState().trackVol.GetValue(), 0.25f);
        EXPECT_FLOAT_EQ(f.Channel(0).GetSend(3), 0.5f);
        EXPECT_EQ(f.Channel(3).GetExpectedSends(), 1u);
    }
    OZMixerFixture f;
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<project/>"));
    // A project without a mixer element is a successful load, not a refusal.
    EXPECT_EQ(f.Mixer().Load(doc.GetRoot()), 1);
    EXPECT_EQ(f.Mixer().GetActiveChannel(), nullptr);
}

TEST(MixerForm, InsertWithEveryChannelHoldingARackSelectsChannelZeroAndAddsNothing)
{
    OZMixerFixture f;
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        f.Attach(i, MixerTest::RACKSPEC{});
    // Channel 12, so that the move to channel 0 and the way back by undo are both visible.
    f.Mixer().SelectChannel(&f.Channel(12), 0);
    std::vector<OZRack*> vpRacks;
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        vpRacks.push_back(f.Channel(i).GetRack());
    // The command is looked up by name and fired as an event, with no direct call into the mixer.
    OZAutoInterface<IEvent> piInsert = OZWinUIContext::Lookup("rack_add");
    ASSERT_TRUE(piInsert.IsValid());
    piInsert->Fire(0);
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(0));
    // The same pointers as before show that no rack was replaced, not only that none is missing.
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        EXPECT_EQ(f.Channel(i).GetRack(), vpRacks[i]) << i;
    // The selection is saved with the project: the Insert is one undo step, which gives back the
    // channel that was active before it.
    Actions::Undo();
    EXPECT_EQ(f.Mixer().GetActiveChannel(), &f.Channel(12));
}
