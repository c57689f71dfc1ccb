// The channel strip: built from the skin, mirrored with its rack's modules both ways, taking the
// modules' switches over when a rack arrives, its colour (own, reset, automatic), the reset of its
// state, its menu, and the rack files it accepts while they are dragged over it.
#include "MixerTestSupport.h"

#include "app/OZSettings.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/FindMatchingExtension.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

namespace {

using MixerTest::OZMixerFixture;
using MixerTest::RACKSPEC;

// Counts the notifications of a value control.
class OZCounter : public IEvent
{
public:
    // The argument is ignored: each call counts as one notification, whatever it carries.
    void Fire(uint64_t) override { ++nFires; }
    uint32_t nFires = 0;
};

// One side of a mirrored pair: its listener list, and setting and reading its value.
struct SIDE
{
    // Returns a reference, so that Add and Remove act on the control's own list and not on a copy.
    std::function<OZEventList&()> fnList;
    std::function<void(float)> fnSet;
    std::function<float()> fnGet;
};

// Fits any control with a float value and a two-argument SetValue, here the track bar as well as
// the wheels. The lambdas keep the bare pointer, so a SIDE must not be used after its control is
// gone.
template <class Control> SIDE Knob(Control* arg_pControl)
{
    // The return type is written out because a lambda without it would deduce a value and not a
    // reference, and the counter would not reach the control's list.
    return {[arg_pControl]() -> OZEventList& { return arg_pControl->_evValue; },
            [arg_pControl](float arg_f) { arg_pControl->SetValue(arg_f, 0); },
            [arg_pControl]() { return arg_pControl->GetValue(); }};
}

// Carries a switch's int as a float, so that switches and knobs share one table. 0 and 1 convert
// exactly both ways; a fraction such as 0.5 would be cut to 0.
SIDE Switch(OZButtonSwitch* arg_pControl)
{
    return {[arg_pControl]() -> OZEventList& { return arg_pControl->_evValue; },
            [arg_pControl](float arg_f) { arg_pControl->SetValue(static_cast<int>(arg_f)); },
            [arg_pControl]() { return static_cast<float>(arg_pControl->GetValue()); }};
}

// The colour the strip's panel shows.
uint32_t PanelARGB(OZChannel& arg_rChannel)
{
    // Reads the material and not the strip's nColor, so a comparison of the two shows whether a
    // colour kept in the state has reached the panel as well.
    const float* pf = arg_rChannel.GetPanel()->GetBackground().material.color;
    return OZColor(pf[0], pf[1], pf[2], pf[3]).ToARGB();
}

// The settings store under a key of this test program's own while it lives.
class OZOwnSettings
{
public:
    OZOwnSettings() { OZSettingsStore::Init(L"NorvaneTest-mixer", L"Channels"); }
    ~OZOwnSettings()
    {
        // Init runs again before the key is deleted, so the store has been given other names by
        // the time its tree goes. The result of the delete is not looked at: a key that was never
        // written is no failure.
        OZSettingsStore::Init(L"", L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-mixer");
    }
    // A copy would run the destructor a second time and delete the key while the other object
    // still relies on it.
    OZOwnSettings(const OZOwnSettings&) = delete;
    OZOwnSettings& operator=(const OZOwnSettings&) = delete;
};

}   // namespace

TEST(ChannelStrip, TheStripComesFromItsSkinWithItsNumberBlankAndItsControlsAtTheirDefaults)
{
    OZMixerFixture f;
    // The first channel, one from the middle and the last of the 32.
    for (uint32_t i : {0u, 7u, 31u})
    {
        OZChannel& rChannel = f.Channel(i);
        EXPECT_EQ(rChannel.GetIndex(), i);
        ASSERT_NE(rChannel.GetPanel(), nullptr);
        EXPECT_EQ(rChannel.GetPanel()->GetParent(), f.Strips());
        // The hint counts from one while the index counts from zero: index 7 reads "Channel 8",
        // index 31 "Channel 32".
        EXPECT_TRUE(rChannel.GetPanel()->GetHint().Equals((L"Channel " + std::to_wstring(i + 1)).c_str()));
        OZChannel::STRIPSTATE& rState = rChannel.GetState();
        EXPECT_EQ(rState.trackVol.GetControl()->GetValue(), 1.0f);
        EXPECT_EQ(rState.wheelPan.GetControl()->GetValue(), 0.5f);
        EXPECT_EQ(rState.wheelSend.GetControl()->GetValue(), 0.0f);
        for (OZVCBtnSwitch* pSwitch :
             {&rState.switchInL, &rState.switchInR, &rState.switchMute, &rState.switchSolo, &rState.switchFx})
            EXPECT_EQ(pSwitch->GetControl()->GetValue(), 0) << pSwitch->GetName();
        // A channel cannot send to itself and has at most one send per target, so kChannels - 1
        // entries is the most the list can hold. The room for them is there from the start.
        EXPECT_EQ(rChannel.GetSends().capacity(), OZMixer::kChannels - 1);
        ASSERT_NE(rChannel.GetNumber(), nullptr);
        for (size_t nCell = 0; nCell < rChannel.GetNumber()->GetCellCount(); ++nCell)
            EXPECT_EQ(rChannel.GetNumber()->GetGlyph(nCell), OZSSEG::kBlank);
        ASSERT_NE(rChannel.GetMeterL(), nullptr);
        ASSERT_NE(rChannel.GetMeterR(), nullptr);
        EXPECT_EQ(PanelARGB(rChannel), 0xFF4080C0u);   // the skin's tint
    }
    // The lamps follow their switches.
    OZChannel& rChannel = f.Channel(3);
    rChannel.SetMute(1);
    EXPECT_EQ(rChannel.GetControl<OZLED>("ledmute")->GetState(), 1);
    rChannel.SetMute(0);
    EXPECT_EQ(rChannel.GetControl<OZLED>("ledmute")->GetState(), 0);
}

// Each row sets one side and checks the other, with a counter on both lists. The counts matter as
// much as the values: a mirror that echoed a change back and forth would end on the right value
// but with too many notifications.
TEST(ChannelStrip, StripAndModulesMirrorEachOtherBothWaysAndAnUnchangedValueTellsNobody)
{
    OZMixerFixture f;
    OZChannel& rChannel = f.Channel(4);
    OZRack* pRack = f.Attach(4, RACKSPEC{0, 0, {1.0f}});
    OZChannel::STRIPSTATE& rStrip = rChannel.GetState();
    OZInput::OZState& rIn = pRack->GetInput()->GetInputState();
    OZOutput::OZState& rOut = pRack->GetOutput()->GetOutputState();

    struct ROW
    {
        const char* pszName;
        SIDE strip;
        SIDE module;
        // Must differ from what the pair holds after the attach, as fSecond must differ from
        // fFirst: an equal value notifies nobody and the counts below would fall short.
        float fFirst;    // set on the strip
        float fSecond;   // then on the module
    };
    // The input and fx switches are already 1 here, taken over from the rack, so their rows start
    // with 0; mute and solo are 0 and start with 1. The knob values are sums of powers of two,
    // which a float holds exactly, so they can be compared without a tolerance.
    const ROW aRows[] = {
        {"vol", Knob(rStrip.trackVol.GetControl()), Knob(rOut.wheelVol.GetControl()), 0.25f, 0.75f},
        {"pan", Knob(rStrip.wheelPan.GetControl()), Knob(rOut.wheelPan.GetControl()), 0.0f, 1.0f},
        {"send", Knob(rStrip.wheelSend.GetControl()), Knob(rIn.wheelSend.GetControl()), 0.5f, 0.125f},
        {"inl", Switch(rStrip.switchInL.GetControl()), Switch(rIn.switchInL.GetControl()), 0.0f, 1.0f},
        {"inr", Switch(rStrip.switchInR.GetControl()), Switch(rIn.switchInR.GetControl()), 0.0f, 1.0f},
        {"mute", Switch(rStrip.switchMute.GetControl()), Switch(rOut.switchMute.GetControl()), 1.0f, 0.0f},
        {"solo", Switch(rStrip.switchSolo.GetControl()), Switch(rOut.switchSolo.GetControl()), 1.0f, 0.0f},
        {"fx", Switch(rStrip.switchFx.GetControl()), Switch(rOut.switchFx.GetControl()), 0.0f, 1.0f},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(rRow.pszName);
        OZCounter* pStripCount = new OZCounter();
        OZCounter* pModuleCount = new OZCounter();
        const OZAutoInterface<IEvent> piStripCount(pStripCount), piModuleCount(pModuleCount);
        // The smart pointers hold the counters from here on, so the reference from new is given
        // back. The bare pointers stay good for reading nFires until the end of the loop body.
        pStripCount->Release();
        pModuleCount->Release();
        rRow.strip.fnList().Add(piStripCount);
        rRow.module.fnList().Add(piModuleCount);

        // The strip's change reaches the module, whose own change then comes back to the strip.
        // There the value is already equal and the round ends, which leaves exactly one
        // notification on each list.
        rRow.strip.fnSet(rRow.fFirst);
        EXPECT_EQ(rRow.module.fnGet(), rRow.fFirst);
        EXPECT_EQ(pStripCount->nFires, 1u);
        EXPECT_EQ(pModuleCount->nFires, 1u);
        // Both sides hold fFirst by now. Setting it again, from either side, must leave both
        // counts at 1.
        rRow.strip.fnSet(rRow.fFirst);
        rRow.module.fnSet(rRow.fFirst);
        EXPECT_EQ(pStripCount->nFires, 1u);
        EXPECT_EQ(pModuleCount->nFires, 1u);

        // The same round started from the module: one more notification on each list, so 2 and 2.
        rRow.module.fnSet(rRow.fSecond);
        EXPECT_EQ(rRow.strip.fnGet(), rRow.fSecond);
        EXPECT_EQ(pStripCount->nFires, 2u);
        EXPECT_EQ(pModuleCount->nFires, 2u);

        // The lists are handed back without the counters, so the switches turned after the loop no
        // longer reach them.
        rRow.strip.fnList().Remove(piStripCount);
        rRow.module.fnList().Remove(piModuleCount);
    }
    // fx reaches the rack's own switch, which decides whether the devices run.
    rStrip.switchFx.GetControl()->SetValue(0);
    EXPECT_EQ(pRack->GetFx(), 0u);
    rOut.switchFx.GetControl()->SetValue(1);
    EXPECT_EQ(pRack->GetFx(), 1u);

    // A rack let go no longer drives the strip, nor the strip it.
    const OZAutoInterface<OZRack> piKept(pRack);
    // piKept holds the rack past the detach. Without it rIn and rOut, which refer to states inside
    // the rack's modules, might dangle in the lines below.
    f.Detach(4);
    EXPECT_EQ(rChannel.GetRack(), nullptr);
    EXPECT_EQ(pRack->GetChannel(), nullptr);
    // The rows left mute at 0, send at 0.125 and inl at 1 on both sides. Each value set from here
    // on differs from those, so a link that survived the detach would show on the other side.
    rOut.switchMute.GetControl()->SetValue(1);
    rIn.wheelSend.GetControl()->SetValue(0.875f, 0);
    EXPECT_EQ(rStrip.switchMute.GetValue(), 0);
    EXPECT_EQ(rStrip.wheelSend.GetValue(), 0.125f);
    rStrip.switchInL.GetControl()->SetValue(0);
    EXPECT_EQ(rIn.switchInL.GetValue(), 1);
}

TEST(ChannelStrip, AnAttachedRackGivesTheStripItsInputMuteAndFxSwitchesTakesItsVolumeAndShowsItsNumber)
{
    OZMixerFixture f;
    OZChannel& rChannel = f.Channel(11);
    OZChannel::STRIPSTATE& rStrip = rChannel.GetState();
    // The strip's own volume and solo before the rack comes.
    rStrip.trackVol.GetControl()->SetValue(0.3f, 0);

    // A rack whose modules differ from the strip: inputs on (their default), output muted.
    MixerTest::OZRackStates states(RACKSPEC{0, 0, {}});
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<device type=\"output\" mute=\"true\" vol=\"0.5\"/>"));
    // The volume of 0.5 is there to lose: the strip's 0.3 must replace it in the module, while the
    // mute must go the other way, from the module to the strip.
    OZOutput::OZState muted(doc.GetRoot());
    OZVector<const IDevice::IState*> vpiStates = states.Get();
    // The output's state is the last in the list. Only the pointer is replaced, so muted and
    // states both have to live until the rack has been built from them.
    vpiStates.back() = &muted;
    // Built by hand and not by the fixture, so that the changed states can be passed in. The test
    // therefore makes the attach call itself and owns the reference from new until the Release at
    // the end.
    OZRack* pRack = new OZRack(nullptr, &f.Harness().Engine(), OZRack::HOOKS(), &rChannel, &vpiStates, L"{taken}");
    rChannel._OnRackAttached(pRack);

    EXPECT_EQ(rChannel.GetRack(), pRack);
    EXPECT_EQ(rStrip.switchInL.GetValue(), 1);
    EXPECT_EQ(rStrip.switchInR.GetValue(), 1);
    EXPECT_EQ(rStrip.switchMute.GetValue(), 1);
    EXPECT_EQ(rStrip.switchFx.GetValue(), 1);
    EXPECT_EQ(rStrip.switchSolo.GetValue(), 0);
    // Volume, balance, send and solo are the channel's own: the modules take them.
    EXPECT_EQ(rStrip.trackVol.GetValue(), 0.3f);
    EXPECT_EQ(pRack->GetOutput()->GetOutputState().wheelVol.GetValue(), 0.3f);
    OZSSEG* pNum = rChannel.GetNumber();
    ASSERT_EQ(pNum->GetCellCount(), 2u);
    // Index 11 is shown counted from one, as 12: the 1 in cell 0 and the 2 in cell 1.
    EXPECT_EQ(pNum->GetGlyph(0), 1);
    EXPECT_EQ(pNum->GetGlyph(1), 2);

    // The rack goes: no number, the skin's colour.
    rChannel.OnColor(OZColor(1.0f, 0.0f, 0.0f, 1.0f), 0);
    // The strip was given an own red just before, so the detach has to drop that colour and its
    // bColorSet flag, not merely leave the skin's tint alone.
    pRack->_DetachChannel();
    EXPECT_EQ(rChannel.GetRack(), nullptr);
    EXPECT_EQ(pNum->GetGlyph(0), OZSSEG::kBlank);
    EXPECT_EQ(pNum->GetGlyph(1), OZSSEG::kBlank);
    EXPECT_EQ(PanelARGB(rChannel), 0xFF4080C0u);
    EXPECT_EQ(rStrip.bColorSet, 0u);
    pRack->Release();
    DeviceTest::OZDeviceHarness::ReleasePass();
}

TEST(ChannelStrip, ColourFromThePaletteResetAndTheAutomaticColourOnlyWithoutAnOwnColourAndWithTheSetting)
{
    OZMixerFixture f;
    // The rows below change a setting, so the store is moved to the test's own key before the
    // first of them runs.
    const OZOwnSettings settings;
    OZChannel& rChannel = f.Channel(2);

    // The palette's colour, packed as the device colour is, and its reset.
    rChannel.OnColor(OZColor(0.999f, 0.5f, 0.0f, 1.0f), 0);
    // The components are cut and not rounded: 0.999 x 255 = 254.7 gives FE, and 0.5 x 255 = 127.5
    // gives 7F. Rounding would give FF and 80.
    EXPECT_EQ(rChannel.GetState().nColor, 0xFFFE7F00u);
    EXPECT_EQ(rChannel.GetState().bColorSet, 1u);
    EXPECT_EQ(PanelARGB(rChannel), 0xFFFE7F00u);
    // With 1 as the second argument the colour passed is ignored: the result is the skin's tint
    // and a cleared flag, not transparent black.
    rChannel.OnColor(OZColor(0.0f, 0.0f, 0.0f, 0.0f), 1);
    EXPECT_EQ(rChannel.GetState().nColor, 0xFF4080C0u);
    EXPECT_EQ(rChannel.GetState().bColorSet, 0u);
    EXPECT_EQ(PanelARGB(rChannel), 0xFF4080C0u);

    struct ROW
    {
        const char* pszCase;
        int32_t nSetting;
        bool bOwnColour;
        bool bAutomatic;   // the strip takes a random colour
    };
    const ROW aRows[] = {
        {"setting off", 0, false, false},
        {"setting on", 1, false, true},
        {"setting on, own colour", 1, true, false},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(rRow.pszCase);
        OZSettings::SetAutoColorChannels(rRow.nSetting);
        // Every row starts from the skin's colour with no own colour set, whatever the row before
        // it left behind.
        rChannel.OnColor(OZColor(), 1);
        if (rRow.bOwnColour)
            rChannel.OnColor(OZColor(0.0f, 1.0f, 0.0f, 1.0f), 0);
        // Read after the own colour is set and before the rack arrives, so it is the colour an
        // attach without the automatic choice must keep.
        const uint32_t nBefore = rChannel.GetState().nColor;
        f.Attach(2, RACKSPEC{});
        if (rRow.bAutomatic)
        {
            // The colour is random, so no exact value can be expected, only that it is opaque and
            // that it now counts as set.
            EXPECT_EQ(rChannel.GetState().bColorSet, 1u);
            EXPECT_EQ(rChannel.GetState().nColor >> 24, 0xFFu);
        }
        else
        {
            EXPECT_EQ(rChannel.GetState().nColor, nBefore);
            EXPECT_EQ(rChannel.GetState().bColorSet, rRow.bOwnColour ? 1u : 0u);
        }
        EXPECT_EQ(PanelARGB(rChannel), rChannel.GetState().nColor);
        // Empties the channel, so the next row's attach is again a rack arriving on a free strip.
        f.Detach(2);
    }
}

TEST(ChannelStrip, ResetStatePutsTheControlsBackAndTakesTheSendsWithTheirCounts)
{
    OZMixerFixture f;
    OZChannel& rChannel = f.Channel(6);
    // The rack turns the strip's input and fx switches on, which gives the reset something to put
    // back there. It also provides modules that have to follow.
    f.Attach(6, RACKSPEC{0, 0, {}});
    rChannel.SetVolume(0.2f);
    rChannel.SetPan(0.9f);
    rChannel.SetSendLevel(0.4f);
    rChannel.SetMute(1);
    ASSERT_EQ(rChannel.GetState().switchInL.GetValue(), 1);   // taken from the rack
    ASSERT_EQ(rChannel.SetSend(1, 0.5f), 1u);
    ASSERT_EQ(rChannel.SetSend(9, 0.25f), 1u);

    rChannel.ResetState();
    OZChannel::STRIPSTATE& rStrip = rChannel.GetState();
    EXPECT_EQ(rStrip.trackVol.GetValue(), 1.0f);
    EXPECT_EQ(rStrip.wheelPan.GetValue(), 0.5f);
    EXPECT_EQ(rStrip.wheelSend.GetValue(), 0.0f);
    for (OZVCBtnSwitch* pSwitch :
         {&rStrip.switchInL, &rStrip.switchInR, &rStrip.switchMute, &rStrip.switchSolo, &rStrip.switchFx})
        EXPECT_EQ(pSwitch->GetValue(), 0) << pSwitch->GetName();
    // The modules followed.
    EXPECT_EQ(rChannel.GetRack()->GetOutput()->GetOutputState().wheelVol.GetValue(), 1.0f);
    EXPECT_EQ(rChannel.GetRack()->GetOutput()->GetOutputState().switchMute.GetValue(), 0);
    EXPECT_TRUE(rChannel.GetSends().empty());
    // Each SetSend above raised the count its target keeps of incoming sends. The reset has to
    // lower it on both targets; clearing only the sender's list would leave 1 on channels 1 and 9.
    EXPECT_EQ(f.Channel(1).GetExpectedSends(), 0u);
    EXPECT_EQ(f.Channel(9).GetExpectedSends(), 0u);
}

TEST(ChannelStrip, TheMenuOffersTheColourAndRackLoadAndOnlyDraggedRackFilesAreAccepted)
{
    OZMixerFixture f;
    OZChannel& rChannel = f.Channel(0);
    OZMenu* pMenu = nullptr;
    // The caller receives the menu with a reference of its own, which it has to release when done.
    rChannel.PopupMenu(&pMenu);
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->GetList().GetItemTexts(), (OZVector<OZStrW>{L"Colour...", L"-", L"Load rack..."}));
    pMenu->Release();

    struct ROW
    {
        FS::FILES vsFiles;
        const wchar_t* pszFound;   // FindMatchingExtension with ".nxr.nsr"
    };
    // The match ignores case, and the order of the files decides, not the order of the extensions:
    // second.nsr wins over third.nxr although .nxr is named first. A dot in a folder's name, as in
    // a.nxr\noextension, is no extension.
    const ROW aRows[] = {
        {{L"C:\\a\\Drums.nxr"}, L"C:\\a\\Drums.nxr"},
        {{L"C:\\a\\old.NSR"}, L"C:\\a\\old.NSR"},
        {{L"C:\\a\\gain.nxd", L"C:\\a\\b.wav", L"C:\\a\\second.nsr", L"C:\\a\\third.nxr"}, L"C:\\a\\second.nsr"},
        {{L"C:\\a\\gain.nxd"}, L""},
        {{L"C:\\a.nxr\\noextension"}, L""},
        {{}, L""},
    };
    for (const ROW& rRow : aRows)
    {
        EXPECT_TRUE(FindMatchingExtension(rRow.vsFiles, L".nxr.nsr").Equals(rRow.pszFound));
        EXPECT_TRUE(FindMatchingExtension(rRow.vsFiles, L"").empty());
        auto* pData = new OZDragDropData<const FS::FILES>(rRow.vsFiles);
        const OZAutoInterface<IDragDropData> piData(pData);
        pData->Release();
        const OZPoint pt(1, 1);
        // Holds plain pointers to the payload and the point, so both have to outlive the call.
        const DRAGDROPSTRUCT sDrag = {pData, &pt};
        int32_t nAccept = 0;
        // nAccept goes in as 0 and is raised only for a payload with a rack file in it, so a
        // refusal leaves it untouched or at 0.
        rChannel._OnDragOver(sDrag, nAccept);
        EXPECT_EQ(nAccept, rRow.pszFound[0] ? 1 : 0);
    }
    // Other payloads are not files.
    auto* pOther = new OZDragDropData<int>(3);
    const OZAutoInterface<IDragDropData> piOther(pOther);
    pOther->Release();
    const OZPoint pt(1, 1);
    int32_t nAccept = 0;
    rChannel._OnDragOver(DRAGDROPSTRUCT{pOther, &pt}, nAccept);
    EXPECT_EQ(nAccept, 0);
}
