// The Insert key gives channels racks, pressed in a real window whose message loop translates it
// through the program's accelerator table 109: the window's command slot runs the mixer's "rack_add"
// as the product does. Without an active channel channel 0 gets a rack; an active channel without a
// rack gets one; with a rack, the first rack-less channel from it on does, or channel 0 when every
// channel from there has one (the channels before it are not searched). The new rack is the rack
// list's selected rack.
#include "support/OZDeviceHarness.h"
#include "window/WindowTestSupport.h"

#include "app/OZProductForm.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "gui/OZDockable.h"
#include "rack/OZBattery.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint32_t kCmdInsert = 32813;

// The main window's command slot as the product fills it for Insert.
class OZCommandWindow : public OZFormOS
{
public:
    using OZFormOS::OZFormOS;
    void OnCommand(uint32_t arg_nId) override
    {
        vnCommands.push_back(arg_nId);
        if (arg_nId == kCmdInsert)
            OZWinUIContext::Lookup("rack_add")->Fire(0);
    }
    std::vector<uint32_t> vnCommands;
};

}   // namespace

TEST(InsertRack, TheInsertKeyGivesTheActiveOrTheNextRacklessChannelARack)
{
    DeviceTest::OZDeviceHarness harness(4, 4);
    Actions::Clear();
    OZSettingsStore::SetFilePath(OZProductForm::kSkinMixer,
                                 DeviceTest::RootFolder() + L"skins\\default\\forms\\mixer.xml");
    auto* pWindow = new OZCommandWindow(harness.Renderer());
    OZAutoInterface<OZCommandWindow> piWindow(pWindow);
    pWindow->Release();
    pWindow->SetFramed(0);
    pWindow->SetBounds(20, 20, 640, 400);
    pWindow->Validate();
    ShowWindow(pWindow->GetHwnd(), SW_SHOW);
    const HACCEL hAccel = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    ASSERT_NE(hAccel, nullptr);
    {
        OZMixer mixer(pWindow, &harness.Engine(), OZAutoInterface<IEvent>());
        mixer.BuildForm();
        ASSERT_EQ(mixer.GetChannelCount(), OZMixer::kChannels);
        OZBattery* pBattery = mixer.GetBattery();
        ASSERT_NE(pBattery, nullptr);
        const auto PressInsert = [&] {
            const size_t nBefore = pWindow->vnCommands.size();
            PostMessageW(pWindow->GetHwnd(), WM_KEYDOWN, VK_INSERT, 0x01520001);
            PostMessageW(pWindow->GetHwnd(), WM_KEYUP, VK_INSERT, 0xC1520001);
            MSG msg = {};
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                OZWinUI::HandleMessage(msg, hAccel);
            ASSERT_EQ(pWindow->vnCommands.size(), nBefore + 1);
            EXPECT_EQ(pWindow->vnCommands.back(), kCmdInsert);
        };
        const auto Racked = [&] {
            std::vector<uint32_t> vnChannels;
            for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
                if (mixer.GetChannel(i)->GetRack())
                    vnChannels.push_back(i);
            return vnChannels;
        };
        const struct
        {
            int32_t nSelect;   // the channel made active first; -1 keeps the active one
            uint32_t nActive;
            std::vector<uint32_t> vnRacked;
        } aSteps[] = {
            {-1, 0, {0}},                  // nothing active: channel 0
            {-1, 1, {0, 1}},               // the active channel has a rack: the next one
            {5, 5, {0, 1, 5}},             // the active channel has none: it gets one
            {-1, 6, {0, 1, 5, 6}},         //
            {4, 4, {0, 1, 4, 5, 6}},       //
            {-1, 7, {0, 1, 4, 5, 6, 7}},   // 5 and 6 are skipped
            {31, 31, {0, 1, 4, 5, 6, 7, 31}},
            {-1, 0, {0, 1, 4, 5, 6, 7, 31}},   // none left from 31 on: channel 0, which has one
        };
        for (size_t i = 0; i < sizeof(aSteps) / sizeof(aSteps[0]); ++i)
        {
            SCOPED_TRACE("step " + std::to_string(i));
            if (aSteps[i].nSelect >= 0)
                mixer.SelectChannel(mixer.GetChannel(static_cast<uint32_t>(aSteps[i].nSelect)), 0);
            PressInsert();
            OZChannel* pActive = mixer.GetActiveChannel();
            ASSERT_EQ(pActive, mixer.GetChannel(aSteps[i].nActive));
            EXPECT_EQ(Racked(), aSteps[i].vnRacked);
            EXPECT_EQ(pBattery->GetSelectedRack(), pActive->GetRack());
            EXPECT_EQ(pBattery->GetRacks().size(), aSteps[i].vnRacked.size());
        }

        // Channel 0 without a rack is the one chosen from a full end, though 2 and 3 are free.
        ASSERT_EQ(pBattery->RackDelete(mixer.GetChannel(0)->GetRack(), 0), 1);
        DeviceTest::OZDeviceHarness::ReleasePass();
        mixer.SelectChannel(mixer.GetChannel(31), 0);
        PressInsert();
        EXPECT_EQ(mixer.GetActiveChannel(), mixer.GetChannel(0));
        EXPECT_EQ(Racked(), (std::vector<uint32_t>{0, 1, 4, 5, 6, 7, 31}));
        EXPECT_EQ(pBattery->GetSelectedRack(), mixer.GetChannel(0)->GetRack());

        // Insert records the rack's addition and the selection as one step: one undo takes both
        // back, and channel 31, active before the Insert, is active again.
        const int32_t nIndex = Actions::_sHistory.nIndex;
        Actions::Undo();
        DeviceTest::OZDeviceHarness::ReleasePass();
        EXPECT_EQ(Actions::_sHistory.nIndex, nIndex - 1);
        EXPECT_EQ(mixer.GetActiveChannel(), mixer.GetChannel(31));
        EXPECT_EQ(mixer.GetChannel(0)->GetRack(), nullptr);
        EXPECT_EQ(pBattery->GetRacks().size(), 6u);
        mixer.Clear();
        Actions::Clear();
    }
    DestroyAcceleratorTable(hAccel);
    OZSettingsStore::SetFilePath(OZProductForm::kSkinMixer, OZStrW());
    piWindow = nullptr;
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}
