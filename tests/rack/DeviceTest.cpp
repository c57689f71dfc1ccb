// The device base: the panel from the skin (screws, lamps, hooks), power, colour, expansion, the
// context menu, copies of states, engine events, and the lifecycle (deferred release, the panel
// leaving its container).
#include "core/system/OZClipboard.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZMenu.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZWheel.h"
#include "rack/VPDevice.h"
#include "rack/device/OZScrew.h"
#include "rack/midi/OZMIDI.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestListeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DeviceTest::OZDeviceHarness;

// The document dies on return, so the state has to take what it needs from the root while it is
// constructed. EXPECT is used because a gtest ASSERT cannot stand in a function that returns a
// value.
OZTestDevice::OZState StateOf(const std::string& arg_sXml)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse(arg_sXml)) << arg_sXml;
    return OZTestDevice::OZState(doc.GetRoot());
}

// Looks at direct children only, and counts classes derived from T as well.
template <class T> size_t CountChildren(OZControl* arg_pParent)
{
    size_t nCount = 0;
    for (size_t i = 0; i < arg_pParent->GetChildCount(); ++i)
        nCount += dynamic_cast<T*>(arg_pParent->GetChild(i)) ? 1 : 0;
    return nCount;
}

// Events carry the address of the IDevice part. The cast to that base comes first because, with
// several bases, it can differ from the address of the whole object.
uint64_t UserValueOf(OZTestDevice* arg_pDevice)
{
    return reinterpret_cast<uintptr_t>(static_cast<IDevice*>(arg_pDevice));
}

// Runs the device on a pair of ones and answers the left sample.
float ProcessOnes(OZTestDevice& arg_rDevice)
{
    // With ones going in, the sample that comes out is the gain itself: 0.5 at half gain, 1 when
    // the device passes the signal through.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 1.0f, 1.0f);
    arg_rDevice.Process(vBlocks, DeviceTest::Time(64));
    // Sample 63 is the last of the block.
    return vBlocks[0].Samples()[63];
}

struct DeviceFixture : public ::testing::Test
{
    DeviceFixture() { OZMIDI::ClearLinks(); }
    ~DeviceFixture() override
    {
        // The clipboard is static too, so what the menu test puts there must not reach the next
        // test.
        Clipboard::Set(nullptr);
        OZMIDI::ClearLinks();
    }
    OZDeviceHarness harness;
};

}   // namespace

TEST_F(DeviceFixture, ThePanelComesFromTheSkinWithScrewsLampsAndTheOwnersHooks)
{
    auto piSelect = ValueTest::New<ValueTest::OZPlainCounter>();
    auto piKey = ValueTest::New<ValueTest::OZPlainCounter>();
    const OZAutoInterface<IEvent> piSelectHook(piSelect), piKeyHook(piKey), piSecond;
    // The fields stand in the order select, second, key, and the middle hook is left empty. The
    // hooks and this struct are declared before the device, so they are destroyed after it.
    const IDevice::EVENTS events{&piSelectHook, &piSecond, &piKeyHook};
    const size_t nBefore = harness.Parent()->GetChildCount();
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState(), &events);

    OZContainer* pPanel = piDevice->GetPanel();
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(harness.Parent()->GetChildCount(), nBefore + 1);
    EXPECT_EQ(pPanel->GetParent(), harness.Parent());
    EXPECT_EQ(piDevice->GetWidth(), 240);
    EXPECT_EQ(piDevice->GetHeight(), 75);
    EXPECT_EQ(piDevice->IsValid(), 1u);
    EXPECT_EQ(piDevice->GetInterface(), 4u);
    const IDevice::INFO* pInfo = piDevice->GetInfo();
    EXPECT_EQ(pInfo->sName, L"Test Device");
    EXPECT_EQ(pInfo->sVendor, L"Ozmira");
    EXPECT_EQ(pInfo->nType, OZDeviceInfo::kTypeFX);
    // The flags are unsigned, so a sum of zero means that each one is zero.
    EXPECT_EQ(pInfo->bMidiIn + pInfo->b64Bit + pInfo->bPanel, 0u);

    // Two screws, each handing its releases to the device's delete event.
    ASSERT_EQ(CountChildren<OZScrew>(pPanel), 2u);
    for (size_t i = 0; i < pPanel->GetChildCount(); ++i)
    {
        if (auto* pScrew = dynamic_cast<OZScrew*>(pPanel->GetChild(i)))
        {
            // The screw's release event must hold the device's own delete event, so the check goes
            // by address.
            EXPECT_TRUE(pScrew->_evMouseUp.Contains(&piDevice->GetDeleteEvent()));
            EXPECT_EQ(pScrew->IsEnabled(), 1u);
        }
    }

    // A press on the panel ("device_select") and a key on it reach the owner's hooks.
    pPanel->MouseDown(OZPoint(200, 60), OZModifiers(1, 0, 0, 0));
    // Comparing the whole list checks two things at once: the hook ran exactly once, and it was
    // given this device's address.
    EXPECT_EQ(piSelect->vnUsers, std::vector<uint64_t>{UserValueOf(piDevice.PObject())});
    pPanel->KeyDown(OZKey('A', L'a'), OZModifiers());
    EXPECT_EQ(piKey->vnUsers, std::vector<uint64_t>{UserValueOf(piDevice.PObject())});

    // The power lamp follows the power switch.
    OZButtonSwitch* pPower = piDevice->GetControl<OZButtonSwitch>("power");
    OZLED* pLamp = piDevice->GetControl<OZLED>("led_power");
    ASSERT_TRUE(pPower && pLamp);
    EXPECT_EQ(pLamp->GetState(), 1);
    pPower->SetValue(0);
    EXPECT_EQ(pLamp->GetState(), 0);
    EXPECT_EQ(piDevice->IsPowerOn(), 0u);

    // The meters are found for Process; the clip lamps light when a meter reports clipping.
    ASSERT_EQ(piDevice->GetMeterL(), piDevice->GetControl<OZPeakMeter>("peakl"));
    ASSERT_NE(piDevice->GetMeterR(), nullptr);
    // 1.5 lies above full scale, which is 1.0. Only the right meter is driven, so the left lamp
    // must stay dark.
    piDevice->GetMeterR()->SetLevel(1.5f);
    piDevice->GetMeterR()->Validate();
    piDevice->GetMeterR()->Paint(1000);   // clipping is reported when the meter is drawn
    EXPECT_EQ(piDevice->GetControl<OZLED>("ledClipR")->GetState(), 1);
    EXPECT_EQ(piDevice->GetControl<OZLED>("ledClipL")->GetState(), 0);

    // Selection is the panel's state.
    piDevice->SetSelected(1);
    EXPECT_EQ(pPanel->GetState(), 1);
    EXPECT_EQ(piDevice->IsSelected(), 1u);
    piDevice->SetSelected(0);
    EXPECT_EQ(piDevice->IsSelected(), 0u);

    // Starts from 123 samples at 48000 Hz, so the zeros below can only come from GetTimes clearing
    // the fields.
    OZAudioTime time(123, 48000);
    piDevice->GetTimes(time);
    EXPECT_EQ(time.nSamples + time.nSampleRate + time.nMilliseconds + time.nSeconds + time.nMinutes, 0u);
}

TEST_F(DeviceFixture, PowerIsOnUnlessTheElementSaysOffAndAMissingSwitchCountsAsOn)
{
    // Power is on when the attribute is missing and for "true", "1" and "TRUE"; "false" and "0"
    // switch it off.
    const struct
    {
        const char* pszXml;
        uint32_t bOn;
    } aCases[] = {
        {"<device type=\"testdevice\" gain=\"0.5\"/>", 1},
        {"<device type=\"testdevice\" gain=\"0.5\" power=\"true\"/>", 1},
        {"<device type=\"testdevice\" gain=\"0.5\" power=\"1\"/>", 1},
        {"<device type=\"testdevice\" gain=\"0.5\" power=\"TRUE\"/>", 1},
        {"<device type=\"testdevice\" gain=\"0.5\" power=\"false\"/>", 0},
        {"<device type=\"testdevice\" gain=\"0.5\" power=\"0\"/>", 0},
    };
    for (const auto& rCase : aCases)
    {
        auto piDevice = harness.NewTestDevice(StateOf(rCase.pszXml));
        EXPECT_EQ(piDevice->IsPowerOn(), rCase.bOn) << rCase.pszXml;
        // Switched off, the device must pass its input on unchanged, so 1.0 comes out instead of
        // silence or the gain of 0.5.
        EXPECT_FLOAT_EQ(ProcessOnes(*piDevice), rCase.bOn ? 0.5f : 1.0f) << rCase.pszXml;
    }

    // A skin without a power switch, screws, meters or lamps: the device processes, and the stored
    // value is saved as it was read.
    OZSettingsStore::SetFilePath(OZTestDevice::kSkinId, DeviceTest::DataPath(L"rack\\testdevice_bare.xml"));
    // Built while the store points at the bare skin. Its state says off, but there is no switch to
    // show that.
    auto piBare = harness.NewTestDevice(StateOf("<device type=\"testdevice\" gain=\"0.5\" power=\"false\"/>"));
    // The panel is already built, so the path can go back at once. Every later device needs the
    // full skin again.
    OZSettingsStore::SetFilePath(OZTestDevice::kSkinId, DeviceTest::DataPath(L"rack\\testdevice.xml"));
    EXPECT_EQ(CountChildren<OZScrew>(piBare->GetPanel()), 0u);
    EXPECT_EQ(piBare->GetMeterL(), nullptr);
    // Without a switch the device counts as on even though its state holds "false". The next check
    // shows the gain at work, and the save further down still writes the stored value.
    EXPECT_EQ(piBare->IsPowerOn(), 1u);
    EXPECT_FLOAT_EQ(ProcessOnes(*piBare), 0.5f);
    OZXmlElement out = OZXmlElement::Create("device");
    piBare->GetState()->Save(out);
    EXPECT_EQ(out.GetAttrStr("power"), "false");
}

TEST_F(DeviceFixture, TheColourIsKeptAtEightBitsAndResetTakesTheSkinsBack)
{
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    // Points into the panel's live material, so the later reads see each change without fetching
    // it again.
    const float* pfPanel = piDevice->GetPanel()->GetBackground().material.color;
    const OZColor skin = OZColor::FromARGB(0xffc08040);
    EXPECT_FLOAT_EQ(piDevice->GetDefaultColor().fRed, skin.fRed);
    EXPECT_FLOAT_EQ(piDevice->GetDefaultColor().fBlue, skin.fBlue);

    // Each channel is multiplied by 255 and cut off, not rounded: 254.7 becomes 254 (fe), 127.5
    // becomes 127 (7f) and 63.75 becomes 63 (3f). Rounding would give ff, 80 and 40.
    piDevice->OnColor(OZColor(0.999f, 0.5f, 0.25f, 1.0f), 0);
    EXPECT_EQ(piDevice->GetDeviceState().GetColor(), 0xfffe7f3fu);
    EXPECT_EQ(piDevice->GetDeviceState().HasColor(), 1u);
    // The panel shows the eight-bit value rather than the 0.999 passed in, so it looks the same
    // after a save and a load.
    EXPECT_FLOAT_EQ(pfPanel[0], 254.0f / 255.0f);
    EXPECT_FLOAT_EQ(pfPanel[2], 63.0f / 255.0f);
    OZXmlElement coloured = OZXmlElement::Create("device");
    piDevice->GetState()->Save(coloured);
    EXPECT_EQ(coloured.GetAttrStr("color"), "fffe7f3f");

    // The 1 asks for a reset. The grey passed along is ignored and the panel returns to the skin's
    // colour.
    piDevice->OnColor(OZColor(0.1f, 0.1f, 0.1f, 1.0f), 1);
    EXPECT_EQ(piDevice->GetDeviceState().HasColor(), 0u);
    EXPECT_FLOAT_EQ(pfPanel[0], skin.fRed);
    EXPECT_FLOAT_EQ(pfPanel[1], skin.fGreen);
    OZXmlElement reset = OZXmlElement::Create("device");
    piDevice->GetState()->Save(reset);
    // After a reset no colour is written.
    EXPECT_EQ(reset.GetAttrStr("color"), "");

    // A stored colour tints the panel as it is built.
    auto piLoaded = harness.NewTestDevice(StateOf("<device type=\"testdevice\" color=\"ff102030\"/>"));
    const float* pfLoaded = piLoaded->GetPanel()->GetBackground().material.color;
    // Hex 10 is 16 and hex 30 is 48, in the order alpha, red, green, blue.
    EXPECT_FLOAT_EQ(pfLoaded[0], 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(pfLoaded[2], 48.0f / 255.0f);
    EXPECT_EQ(piLoaded->GetDeviceState().HasColor(), 1u);
}

TEST_F(DeviceFixture, AStateSavedExpandedComesBackExpanded)
{
    // The expansion doubles the height from 75 to 150. A missing attribute means collapsed.
    const struct
    {
        const char* pszXml;
        int32_t nHeight;
        uint32_t bExpanded;
    } aCases[] = {
        {"<device type=\"testdevice\" expanded=\"true\"/>", 150, 1},
        {"<device type=\"testdevice\" expanded=\"false\"/>", 75, 0},
        {"<device type=\"testdevice\"/>", 75, 0},
    };
    for (const auto& rCase : aCases)
    {
        auto piDevice = harness.NewTestDevice(StateOf(rCase.pszXml));
        EXPECT_EQ(piDevice->GetHeight(), rCase.nHeight) << rCase.pszXml;
        EXPECT_EQ(piDevice->GetDeviceState().GetExpanded(), rCase.bExpanded) << rCase.pszXml;
        EXPECT_EQ(piDevice->GetControl<OZGroup>("expansion")->IsVisible(), rCase.bExpanded) << rCase.pszXml;
        // The flag doubles as the expected number of calls: one for a state saved expanded, none
        // for a collapsed one.
        EXPECT_EQ(piDevice->nExpands, rCase.bExpanded) << rCase.pszXml;
    }
}

TEST_F(DeviceFixture, DestroyQueuesOnceAndTheDeviceLeavesWithItsPanel)
{
    // The parent and the engine may have children and listeners of their own, so the checks below
    // compare with these starting counts.
    const size_t nChildren = harness.Parent()->GetChildCount();
    const size_t nSwitchListeners = harness.Engine().SwitchEvent().GetCount();
    const size_t nRateListeners = harness.Engine().RateEvent().GetCount();
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    EXPECT_EQ(harness.Engine().SwitchEvent().GetCount(), nSwitchListeners + 1);
    EXPECT_EQ(harness.Engine().RateEvent().GetCount(), nRateListeners + 1);
    const OZContainer* pPanel = piDevice->GetPanel();

    // Detach gives up the smart pointer without releasing, so the release pass drops the last
    // reference and destroys the device.
    OZTestDevice* pDevice = piDevice.Detach();   // the queue gets the only reference
    const size_t nQueued = OZWinUI::GetReleaseCount();
    pDevice->Destroy();
    // The second call must not queue the device again, or the pass would release a reference that
    // no longer exists.
    pDevice->Destroy();
    EXPECT_EQ(OZWinUI::GetReleaseCount(), nQueued + 1);
    EXPECT_EQ(harness.Parent()->GetChildCount(), nChildren + 1);   // nothing happens before the pass
    // pDevice must not be used from here on. The old panel pointer serves below merely as an
    // address to look for among the children.
    OZDeviceHarness::ReleasePass();
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);
    EXPECT_EQ(harness.Parent()->GetChildCount(), nChildren);
    for (size_t i = 0; i < harness.Parent()->GetChildCount(); ++i)
        EXPECT_NE(harness.Parent()->GetChild(i), pPanel);
    EXPECT_EQ(harness.Engine().SwitchEvent().GetCount(), nSwitchListeners);
    EXPECT_EQ(harness.Engine().RateEvent().GetCount(), nRateListeners);
    // A listener left behind would be called on the destroyed device here.
    harness.SwitchDriver(L"Test Two", 2, 2);   // nobody left to tell
}

TEST_F(DeviceFixture, SetRackMovesThePanelAndWithoutAContainerTakesItOut)
{
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    OZContainer* pPanel = piDevice->GetPanel();
    OZControl* pOther = new OZControl(harness.Parent());
    // Drops the creator's reference; the parent keeps the control alive for the rest of the test.
    pOther->Release();
    piDevice->SetRack(nullptr, pOther);
    EXPECT_EQ(pPanel->GetParent(), pOther);
    EXPECT_EQ(pOther->GetChildCount(), 1u);
    // Without a container the panel leaves its parent but is not destroyed, so height and position
    // can still be used below.
    piDevice->SetRack(nullptr, nullptr);
    EXPECT_EQ(pPanel->GetParent(), nullptr);
    EXPECT_EQ(pOther->GetChildCount(), 0u);
    EXPECT_EQ(piDevice->GetHeight(), 75);   // the device keeps its panel
    piDevice->SetTop(30);
    EXPECT_EQ(pPanel->GetBounds()->top, 30);
    EXPECT_EQ(pPanel->GetBounds()->left, 0);
}

TEST_F(DeviceFixture, DriverSwitchesAndRateChangesReachTheDevice)
{
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    harness.SwitchDriver(L"Test Two", 2, 2);
    EXPECT_EQ(piDevice->nEngineSwitches, 1u);
    harness.Layer().RateChanged(44100);
    // The whole list is compared, so a rate reported twice would fail as well.
    EXPECT_EQ(piDevice->vnRates, std::vector<uint32_t>{44100});
}

TEST_F(DeviceFixture, TheMenusPasteEntriesFollowTheClipboard)
{
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    // The caller owns the menu and releases it at the end. The list below is a reference into it
    // and is valid only until then.
    OZMenu* pMenu = piDevice->_OnPopupMenu();
    ASSERT_NE(pMenu, nullptr);
    OZMenu::OZMenuList& rList = pMenu->GetList();
    EXPECT_EQ(rList.GetItemTexts(), (OZVector<OZStrW>{L"Copy", L"Cut", L"Paste", L"Replace", L"-", L"Delete", L"-",
                                                      L"Colour...", L"-", L"Save device..."}));
    // The items have to be updated before they are read, because their state depends on what the
    // clipboard holds at that moment.
    const auto Enabled = [&rList]() {
        rList.UpdateItems();
        std::vector<uint32_t> vbEnabled;
        for (OZListView::IItem* piItem : rList.GetItems())
            vbEnabled.push_back(dynamic_cast<OZMenu::OZMenuList::IItem*>(piItem)->IsEnabled());
        return vbEnabled;
    };
    // One flag per entry in the order of the texts above. The separators at 4, 6 and 8 always read
    // 0; the two lists differ only at 2 and 3, Paste and Replace.
    const std::vector<uint32_t> vbEmpty{1, 1, 0, 0, 0, 1, 0, 1, 0, 1};
    const std::vector<uint32_t> vbDevices{1, 1, 1, 1, 0, 1, 0, 1, 0, 1};

    // The rack list's handlers hear the device the menu is for.
    auto* piPaste = dynamic_cast<OZMenu::OZMenuList::IItem*>(rList.GetItems()[2]);
    EXPECT_EQ(piPaste->GetId(), UserValueOf(piDevice.PObject()));

    Clipboard::Set(nullptr);
    EXPECT_EQ(Enabled(), vbEmpty);
    // Two kinds of content count as devices: a single VPDevice, and the list of states set further
    // down. A float leaves both entries disabled.
    Clipboard::Set(new Clipboard::OZContainer<VPDevice>(VPDevice()));
    EXPECT_EQ(Enabled(), vbDevices);
    Clipboard::SetFloat(0.5f);
    EXPECT_EQ(Enabled(), vbEmpty);
    Clipboard::Set(new Clipboard::OZContainer<OZVector<const IDevice::IState*>>({piDevice->GetState()}));
    EXPECT_EQ(Enabled(), vbDevices);
    pMenu->Release();
}

TEST_F(DeviceFixture, ADeviceFromACopiedStateLeavesTheFirstDevicesControlsAlone)
{
    auto piFirst = harness.NewTestDevice(OZTestDevice::OZState());
    OZWheel* pFirstGain = piFirst->GetControl<OZWheel>("gain");
    pFirstGain->SetValue(0.3f, 0);

    // Copied after the wheel was moved, so the copy must carry 0.3 and not the default.
    const OZTestDevice::OZState copy(piFirst->GetTestState());
    auto piSecond = harness.NewTestDevice(copy);
    OZWheel* pSecondGain = piSecond->GetControl<OZWheel>("gain");
    ASSERT_NE(pSecondGain, pFirstGain);
    EXPECT_FLOAT_EQ(pSecondGain->GetValue(), 0.3f);
    // Moving the second wheel must not reach back to the first. The samples then show that each
    // device also processes with its own gain, 0.3 and 0.9.
    pSecondGain->SetValue(0.9f, 0);
    EXPECT_FLOAT_EQ(pFirstGain->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(ProcessOnes(*piFirst), 0.3f);
    EXPECT_FLOAT_EQ(ProcessOnes(*piSecond), 0.9f);

    // Each state's list names its own bindings.
    OZTestDevice::OZState& rSecond = piSecond->GetTestState();
    // Addresses again: a list copied as it stood would name the first state's power and gain.
    EXPECT_EQ(rSecond.GetBindings(),
              (OZVProtoControl::LIST{&rSecond.GetPower(), static_cast<OZVProtoControl*>(&rSecond.GetGain())}));
    // The copied gain must be tied to the second device and not to the one it was copied from.
    EXPECT_EQ(rSecond.GetGain().GetContext(), static_cast<OZWinUIContext*>(piSecond.PObject()));
}
