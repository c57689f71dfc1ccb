// The plug-in device's preset list and MIDI-in panel, and which editor a new device opens: presets
// without names show their index, one preset gives an empty disabled box, choosing an entry sets
// the preset; "none" as port is saved as an empty name and reads back as "any"; the channel wheel's
// law; a plug-in with an editor opens it instead of the generic panel.
#include "app/OZSettings.h"
#include "core/objects/OZMethod.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZWheel.h"

#include "PluginDeviceTestSupport.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives an empty text when nothing is chosen, so callers can compare without a null check.
OZStrW ChosenText(OZComboBox& arg_rBox)
{
    OZListView::IItem* pItem = arg_rBox.GetMenu().GetChosen();
    return pItem ? pItem->GetText() : OZStrW();
}

}   // namespace

TEST(PluginPresets, EntriesShowNamesOrIndexesAndChoosingOneSetsIt)
{
    // Locals are destroyed in reverse order: first the device, then the harness, and the module
    // last. The other tests with a module keep the same order.
    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
    ASSERT_TRUE(piDevice);
    OZComboBox* pPreset = piDevice->GetControl<OZComboBox>("preset");
    ASSERT_NE(pPreset, nullptr);
    EXPECT_TRUE(pPreset->IsEnabled());
    const OZVector<OZListView::IItem*> vpItems = pPreset->GetMenu().GetList().GetItems();
    ASSERT_EQ(vpItems.size(), 3u);
    EXPECT_EQ(vpItems[0]->GetText(), L"Unity");
    // The number in brackets is the zero-based index, the same one SelectById takes below, so the
    // second entry reads 1 and not 2.
    EXPECT_EQ(vpItems[1]->GetText(), L"[Preset 1]");
    EXPECT_EQ(vpItems[2]->GetText(), L"Quiet");
    EXPECT_EQ(ChosenText(*pPreset), L"Unity");
    EXPECT_EQ(piDevice->GetControl<OZGroup>("group_name")->GetTitle()->GetText(), L"Test Gain");

    // Choosing reaches the plug-in at once. The preset number in the state is looked at only after
    // StateUpdate has brought the state up to date.
    pPreset->SelectById(2);
    EXPECT_EQ(piDevice->GetPlugin()->PresetGet(), 2);
    piDevice->StateUpdate();
    EXPECT_EQ(piDevice->GetPluginState().nPreset, 2);
}

TEST(PluginPresets, ASinglePresetGivesAnEmptyDisabledBox)
{
    PluginDeviceTest::OZPluginHarness harness;
    const OZVST3::OZStateEx state(PluginDeviceTest::TestModulePath(L"Vst3TestOne.vst3"));
    auto piDevice = harness.Make<OZVST3>(state);
    ASSERT_TRUE(piDevice);
    // Guards the premise: the box is expected to be empty and disabled only because the plug-in
    // reports no more than one preset.
    ASSERT_LE(piDevice->GetPlugin()->PresetsGet().size(), 1u);
    OZComboBox* pPreset = piDevice->GetControl<OZComboBox>("preset");
    ASSERT_NE(pPreset, nullptr);
    EXPECT_FALSE(pPreset->IsEnabled());
    EXPECT_TRUE(pPreset->GetMenu().GetList().GetItems().empty());
}

// "None" lasts as long as the device. An empty name is all that is saved of it, and a device made
// from an empty name chooses "Any".
TEST(PluginMidiIn, NoPortIsSavedAsAnEmptyNameAndReadsBackAsAny)
{
    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    // Declared outside the block so that the saved state outlives the device it came from.
    std::unique_ptr<IDevice::IState> piSaved;
    {
        auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
        ASSERT_TRUE(piDevice);
        ASSERT_TRUE(piDevice->GetPlugin()->PathGet().bMidiIn);
        EXPECT_TRUE(piDevice->GetControl<OZControl>("group_MidiIn")->IsVisible());
        OZComboBox* pPort = piDevice->GetControl<OZComboBox>("midiin_device");
        ASSERT_NE(pPort, nullptr);
        const OZVector<OZListView::IItem*> vpItems = pPort->GetMenu().GetList().GetItems();
        // Fatal because the checks below index from both ends. "Any" comes first, the "-" line and
        // "None" come last, and what lies between is left open, since the ports depend on the
        // machine.
        ASSERT_GE(vpItems.size(), 3u);
        EXPECT_EQ(vpItems.front()->GetText(), L"Any");
        EXPECT_EQ(vpItems[vpItems.size() - 2]->GetText(), L"-");
        EXPECT_EQ(vpItems.back()->GetText(), L"None");
        EXPECT_EQ(ChosenText(*pPort), L"Any");

        // A name is put in first, so that finding it empty afterwards proves that choosing "None"
        // cleared it.
        piDevice->GetPluginState().sMidiInDevice = L"Some Port";
        // -2 as an unsigned 64-bit number, 18446744073709551614, is the id of the "None" entry.
        pPort->SelectById(static_cast<uint64_t>(-2));
        EXPECT_EQ(ChosenText(*pPort), L"None");
        EXPECT_TRUE(piDevice->GetPluginState().sMidiInDevice.empty());
        piDevice->StateUpdate();
        piSaved.reset(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
    }
    // Runs once the block has ended and its device handle is gone, before a second device is made
    // from the saved state.
    DeviceTest::OZDeviceHarness::ReleasePass();
    ASSERT_NE(piSaved, nullptr);
    auto piDevice = harness.Make<OZVST2>(*dynamic_cast<OZVST2::OZStateEx*>(piSaved.get()));
    ASSERT_TRUE(piDevice);
    EXPECT_EQ(ChosenText(*piDevice->GetControl<OZComboBox>("midiin_device")), L"Any");

    // A remembered port that is gone selects "any" and keeps its name.
    OZVST2::OZStateEx gone = PluginDeviceTest::Vst2State(L"Gain");
    // The box can only show "Any" for a port it does not list, but the name stays in the state, so
    // saving again does not lose the user's choice.
    gone.sMidiInDevice = L"Unplugged Port";
    auto piGone = harness.Make<OZVST2>(gone);
    ASSERT_TRUE(piGone);
    EXPECT_EQ(ChosenText(*piGone->GetControl<OZComboBox>("midiin_device")), L"Any");
    EXPECT_EQ(piGone->GetPluginState().sMidiInDevice, L"Unplugged Port");
}

// The law is floor(value * (nHighest + 1)) - 1, raised to 0 for any value above 0; exactly 0 gives
// -1, every channel. With nHighest 15 a step is 0.0625: 0.001 gives 0, 1.9 steps give 0, 2 steps
// give 1, 0.5 gives 7 and 1.0 gives 15. Channel 0 therefore takes up nearly two steps.
TEST(PluginMidiIn, TheChannelWheelLaw)
{
    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
    ASSERT_TRUE(piDevice);
    OZWheel* pWheel = piDevice->GetControl<OZWheel>("wheel_midiin_channel");
    OZSSEG* pReadout = piDevice->GetControl<OZSSEG>("sseg_midiin_channel");
    ASSERT_NE(pWheel, nullptr);
    ASSERT_NE(pReadout, nullptr);
    const int32_t nHighest = static_cast<int32_t>(piDevice->GetPlugin()->MidiInChannelMaxGet());
    // With a highest channel of 0 the table would not hold: 0.5 would be expected to give 1 / 2 -
    // 1 = -1, though it lies above 0.
    ASSERT_GT(nHighest, 0);
    struct CASE
    {
        float fValue;
        int32_t nChannel;
    };
    const float fStep = 1.0f / static_cast<float>(nHighest + 1);
    const CASE asCases[] = {
        {0.0f, -1}, {0.001f, 0}, {1.9f * fStep, 0}, {2.0f * fStep, 1}, {0.5f, (nHighest + 1) / 2 - 1}, {1.0f, nHighest},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.fValue);
        pWheel->SetValue(rCase.fValue, 0);
        // The wheel writes to the state directly, so no StateUpdate is needed before this check.
        EXPECT_EQ(piDevice->GetPluginState().nMidiInChannel, rCase.nChannel);
        // The readout counts from 1 while the state counts from 0: channel 0 shows as 1, and -1
        // stays -1.
        EXPECT_EQ(PluginDeviceTest::Shown(*pReadout), rCase.nChannel == -1 ? -1 : rCase.nChannel + 1);
    }
}

TEST(PluginEditors, APluginWithAnEditorOpensItInsteadOfTheGenericPanel)
{
    Vst2Test::OZTestModule module{L"Editor"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Editor"));
    ASSERT_TRUE(piDevice);
    // Creating the device has settled both switches: the internal editor is on and the external
    // one off. The null generic panel below shows that it was not opened in its place.
    EXPECT_EQ(piDevice->GetPluginState().nEditorIntVis, 1);
    EXPECT_EQ(piDevice->GetPluginState().nEditorExtVis, 0);
    EXPECT_EQ(piDevice->GetGenericPanel(), nullptr);
    // Showing the device's editor again shows the plug-in's own, not the generic panel.
    piDevice->PanelShow(static_cast<HWND>(nullptr));
    EXPECT_EQ(piDevice->GetGenericPanel(), nullptr);
}

TEST(PluginKeys, CtrlCCopiesTheDeviceThroughTheRackListsCopy)
{
    // Stands in for the rack list: it counts the calls and keeps the last device number it was
    // given.
    struct OZCopies
    {
        void OnCopy(uintptr_t arg_nDevice)
        {
            ++nCopies;
            nDevice = arg_nDevice;
        }
        int nCopies = 0;
        uintptr_t nDevice = 0;
    } copies;
    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
    ASSERT_TRUE(piDevice);
    // The rack list registers its copy after the devices exist: the key finds it when pressed.
    OZWinUIContext::Register("devcopy", OZMethod<OZCopies, uintptr_t>::Create(&copies, &OZCopies::OnCopy));
    // 0x43 is the key code of C. The two presses differ only in the third modifier, which is
    // Shift, so the copy must ask for Ctrl without Shift and not just for Ctrl.
    piDevice->GetPanel()->KeyDown(OZKey(0x43, 0), OZModifiers(0, 1, 1, 0));   // Ctrl+Shift+C: not it
    EXPECT_EQ(copies.nCopies, 0);
    piDevice->GetPanel()->KeyDown(OZKey(0x43, 0), OZModifiers(0, 1, 0, 0));
    EXPECT_EQ(copies.nCopies, 1);
    // The device arrives as a number, so the address has to match bit for bit. The cast to IDevice
    // comes first because a base class pointer may differ from the pointer to the whole object.
    EXPECT_EQ(copies.nDevice, reinterpret_cast<uintptr_t>(static_cast<IDevice*>(piDevice.PObject())));
    // The registered method points to the local copies object and must not stay behind after the
    // test. Only EXPECTs stand between Register and this line, so a failed check does not skip it.
    OZWinUIContext::Unregister("devcopy");
}

TEST(PluginColour, AStoredColourIsKeptAndAutomaticColoursOnlyWhenAsked)
{
    OZTestLog log{L"NorvaneTest-plugindevices", L"colour"};   // a settings store of the test's own
    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    const int32_t nWas = OZSettings::GetAutoColorDevices();
    struct CASE
    {
        const char* pszName;
        int32_t bAuto;
        bool bStored;
        bool bColoured;
    };
    // A device ends up coloured when a colour is stored or automatic colours are on; only the
    // third case has neither.
    const CASE asCases[] = {
        {"stored, automatic off", 0, true, true},
        {"stored, automatic on", 1, true, true},
        {"none, automatic off", 0, false, false},
        {"none, automatic on", 1, false, true},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        OZSettings::SetAutoColorDevices(rCase.bAuto);
        ASSERT_EQ(OZSettings::GetAutoColorDevices(), rCase.bAuto);
        OZVST2::OZStateEx state = PluginDeviceTest::Vst2State(L"Gain");
        state.nEditorExtVis = 0;
        if (rCase.bStored)
            state.SetColor(0xFF8040C0, 1);
        auto piDevice = harness.Make<OZVST2>(state);
        ASSERT_TRUE(piDevice);
        const OZPlugin::OZState& rState = piDevice->GetPluginState();
        EXPECT_EQ(rState.HasColor() != 0, rCase.bColoured);
        if (rCase.bStored)
        {
            // Checked with automatic colours on as well: the stored colour must not be replaced.
            // For a colour picked automatically only its presence is checked, not its value.
            EXPECT_EQ(rState.GetColor(), 0xFF8040C0u);
        }
        const OZXmlElement written = PluginDeviceTest::Written(*piDevice->GetState());
        // The attribute is written only when there is a colour, so a device without one does not
        // gain one by being saved.
        EXPECT_EQ(!written.GetAttrStr("color").empty(), rCase.bColoured);
    }
    OZSettings::SetAutoColorDevices(nWas);
}
