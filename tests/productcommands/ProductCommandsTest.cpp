// The product's commands in this test program: keys translated through the program's accelerator
// table as its message loop does (the transport on Space, the two-digit channel pick, undo and redo,
// the active channel's switches, Insert), the named commands of the main window's menu (every entry
// of the default skin's main.xml reaches a registered handler, and the product takes its own back out
// when it goes), the close question keeping the user workspace only after a new project, and a
// picture of the main window with the mixer and three racks.
#include "support/ProductTestFixture.h"

#include "core/files/OZResource.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "devices/OZTimeReadout.h"
#include "gui/controls/OZContainer.h"
#include "rack/OZBattery.h"
#include "rack/modules/OZOutput.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The command ids of the accelerator table that the tests send without a key.
constexpr uint32_t kCmdHelp = 32778;
constexpr uint32_t kCmdMute = 32817;
constexpr uint32_t kCmdSolo = 32818;
constexpr uint32_t kCmdInputL = 32819;
constexpr uint32_t kCmdInputR = 32820;
constexpr uint32_t kCmdFx = 32823;

class ProductCommands : public ProductFixture
{
protected:
    ProductCommands() : ProductFixture(L"NorvaneTest-productcommands", L"ProductCommands") {}

    // Presses the keys (virtual key, with Ctrl held when asked) and handles the messages with the
    // program's accelerator table, as the program's message loop does.
    struct KEY
    {
        WPARAM nKey;
        bool bCtrl;
    };
    void Press(const std::vector<KEY>& arg_vKeys)
    {
        const HACCEL hAccel = LoadAcceleratorsW(OZResource::GetModule(), MAKEINTRESOURCEW(109));
        ASSERT_NE(hAccel, nullptr) << "accelerator table 109 is in the program's resources";
        const HWND hwnd = pProduct->GetHwnd();
        BYTE abState[256] = {};
        GetKeyboardState(abState);
        for (const KEY& rKey : arg_vKeys)
        {
            // The table reads the modifier keys from the thread's key state.
            BYTE abKeys[256] = {};
            memcpy(abKeys, abState, sizeof(abKeys));
            abKeys[VK_CONTROL] = rKey.bCtrl ? 0x80 : 0;
            abKeys[VK_SHIFT] = 0;
            abKeys[VK_MENU] = 0;
            SetKeyboardState(abKeys);
            MSG msg = {hwnd, WM_KEYDOWN, rKey.nKey, 1, GetTickCount(), {}};
            OZWinUI::HandleMessage(msg, hAccel);
        }
        SetKeyboardState(abState);
        DestroyAcceleratorTable(hAccel);
    }

    OZChannel* Active() const { return pProduct->GetMixer()->GetActiveChannel(); }
    uint32_t ActiveIndex() const { return Active() ? Active()->GetIndex() : 0xFFFFFFFF; }
};

TEST_F(ProductCommands, SpaceStartsAndStopsTheTransport)
{
    Create();
    OZTimeReadout& rTransport = pProduct->GetEngine().Transport();
    ASSERT_EQ(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, 0u);
    Press({{VK_SPACE, false}});
    EXPECT_NE(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, 0u);
    EXPECT_EQ(rTransport.bPlaying.load(), 1u);
    Press({{VK_SPACE, false}});
    EXPECT_EQ(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, 0u);
    EXPECT_EQ(rTransport.bPlaying.load(), 0u);
}

TEST_F(ProductCommands, DigitKeysPickOneOrTwoDigitChannels)
{
    Create();
    Sleep(300);
    ASSERT_EQ(pProduct->GetMixer()->GetChannelCount(), 32u);
    // Keys pressed at once come within 250 ms of each other; a pause of 300 ms starts a new number.
    Press({{'1', false}, {VK_NUMPAD2, false}});
    EXPECT_EQ(ActiveIndex(), 11u) << "1 and 2: the twelfth";
    Sleep(300);
    Press({{'3', false}});
    EXPECT_EQ(ActiveIndex(), 2u) << "3 alone: the third";
    Press({{'3', false}});
    EXPECT_EQ(ActiveIndex(), 2u) << "3 and 3: a 33rd there is not";
    Sleep(300);
    Press({{'3', false}});
    EXPECT_EQ(ActiveIndex(), 2u);
    Sleep(300);
    Press({{VK_NUMPAD0, false}});
    EXPECT_EQ(ActiveIndex(), 2u) << "0 alone picks nothing";
    Press({{'5', false}});
    EXPECT_EQ(ActiveIndex(), 4u) << "0 and 5: the fifth";
}

TEST_F(ProductCommands, ChannelPickCountsTheIntervalInTicks)
{
    Create();
    struct CASE
    {
        uint32_t nDigit;
        uint32_t nTick;
        uint32_t nActive;   // the active channel's index afterwards
    };
    // From a tick far from any the keys left behind; the last case crosses the counter's wrap.
    const uint32_t t = GetTickCount() + 100000;
    const CASE kCases[] = {
        {1, t, 0},           {2, t + 249, 11},   // within the interval
        {4, t + 1000, 3},                        //
        {2, t + 1250, 1},                        // exactly 250 ms later: a new number
        {3, t + 2000, 2},                        //
        {2, t + 2100, 31},                       // 32: the last channel
        {3, t + 3000, 2},                        //
        {3, t + 3010, 2},                        // 33: none
        {9, 0xFFFFFFF0u, 8},                     //
        {1, 0x00000010u, 8},                     // 91 within 32 ticks across the wrap: none
        {0, 0x00010000u, 8},                     // a lone 0: none
    };
    for (const CASE& rCase : kCases)
    {
        pProduct->_PickChannel(rCase.nDigit, rCase.nTick);
        EXPECT_EQ(ActiveIndex(), rCase.nActive) << rCase.nDigit << " at " << rCase.nTick;
    }
}

TEST_F(ProductCommands, CtrlZAndCtrlYUndoAndRedoTheChannelPick)
{
    Create();
    Sleep(300);
    Press({{'4', false}});
    Sleep(300);
    Press({{'7', false}});
    ASSERT_EQ(ActiveIndex(), 6u);
    Press({{'Z', true}});
    EXPECT_EQ(ActiveIndex(), 3u);
    Press({{'Y', true}});
    EXPECT_EQ(ActiveIndex(), 6u);
    // Without Ctrl the same letters are no commands of this table ('Z', 'Y').
    Press({{'Z', false}});
    EXPECT_EQ(ActiveIndex(), 6u);
}

TEST_F(ProductCommands, InsertGivesARackAndTheLettersToggleTheActiveChannelsSwitches)
{
    Create();
    OZMixer& rMixer = *pProduct->GetMixer();
    rMixer.Clear();
    ASSERT_EQ(Active(), nullptr);
    // Without an active channel the switch commands do nothing.
    for (uint32_t nId : {kCmdMute, kCmdSolo, kCmdInputL, kCmdInputR, kCmdFx})
        pProduct->OnCommand(nId);
    for (uint32_t i = 0; i < rMixer.GetChannelCount(); ++i)
    {
        const OZChannel::STRIPSTATE& rState = rMixer.GetChannel(i)->GetState();
        ASSERT_EQ(rState.switchMute.GetValue() + rState.switchSolo.GetValue() + rState.switchInL.GetValue() +
                      rState.switchInR.GetValue() + rState.switchFx.GetValue(),
                  0)
            << i;
    }

    Press({{VK_INSERT, false}});
    ASSERT_NE(Active(), nullptr);
    OZChannel& rChannel = *Active();
    ASSERT_NE(rChannel.GetRack(), nullptr);

    struct CASE
    {
        WPARAM nKey;
        OZVCBtnSwitch OZChannel::STRIPSTATE::*pSwitch;
        const char* pszName;
    };
    const CASE kCases[] = {
        {'M', &OZChannel::STRIPSTATE::switchMute, "mute"},      {'S', &OZChannel::STRIPSTATE::switchSolo, "solo"},
        {'L', &OZChannel::STRIPSTATE::switchInL, "left input"}, {'R', &OZChannel::STRIPSTATE::switchInR, "right input"},
        {'F', &OZChannel::STRIPSTATE::switchFx, "fx"},
    };
    for (const CASE& rCase : kCases)
    {
        OZVCBtnSwitch& rSwitch = rChannel.GetState().*rCase.pSwitch;
        const int nBefore = rSwitch.GetValue() > 0 ? 1 : 0;
        Press({{rCase.nKey, false}});
        EXPECT_EQ(rSwitch.GetValue() > 0 ? 1 : 0, 1 - nBefore) << rCase.pszName;
        Press({{rCase.nKey, false}});
        EXPECT_EQ(rSwitch.GetValue() > 0 ? 1 : 0, nBefore) << rCase.pszName << " back";
    }
    // The strip's switches reach the rack's output module.
    Press({{'M', false}});
    EXPECT_GT(rChannel.GetRack()->GetOutput()->GetOutputState().switchMute.GetValue(), 0);
    Press({{'M', false}});
    EXPECT_EQ(rChannel.GetRack()->GetOutput()->GetOutputState().switchMute.GetValue(), 0);

    // F1 is no command.
    const uint32_t nActive = ActiveIndex();
    pProduct->OnCommand(kCmdHelp);
    EXPECT_EQ(ActiveIndex(), nActive);
}

// A handler that only counts.
class OZFired : public IEvent
{
public:
    void Fire(uint64_t) override { ++nFired; }
    uint32_t nFired = 0;
};

// Every entry of the default skin's main menu, and the named commands the product adds.
std::vector<std::string> MenuEvents()
{
    std::vector<std::string> vEvents;
    const OZXmlDocument doc = OZXmlDocument::New(RootFolder() + L"skins\\default\\forms\\main.xml");
    if (!doc.IsLoaded())
        return vEvents;
    const OZXmlElement menu = doc.GetRoot().FirstChild("nonclient").FirstChild("mainmenu");
    for (OZXmlElement sub = menu.FirstChild("submenu"); sub.IsValid(); sub = sub.NextSibling("submenu"))
        for (OZXmlElement item = sub.FirstChild("subitem"); item.IsValid(); item = item.NextSibling("subitem"))
            if (!item.GetAttrStr("event").empty())
                vEvents.push_back(item.GetAttrStr("event"));
    return vEvents;
}

const char* const kProductCommands[] = {"help",           "plugins_rescan",  "browser_rescan", "workspace_load",
                                        "workspace_save", "workspace_reset", "controlmenu",    "mainmenu",
                                        "paths",          "bugReport",       "featureRequest", "view_mixer",
                                        "view_battery",   "view_plugins",    "view_browser",   "view_midimon"};

TEST_F(ProductCommands, EveryMainMenuEntryReachesAHandlerAndTheProductTakesItsOwnBack)
{
    const std::vector<std::string> vEvents = MenuEvents();
    ASSERT_GE(vEvents.size(), 20u) << "the main menu of skins\\default\\forms\\main.xml";
    // A name another part registered first is replaced by the product's.
    OZFired* pEarlier = new OZFired();
    OZWinUIContext::Register("help", OZAutoInterface<IEvent>(pEarlier));
    pEarlier->Release();
    Create();
    EXPECT_NE(OZWinUIContext::Lookup("help").PObject(), pEarlier);
    for (const std::string& sEvent : vEvents)
        EXPECT_TRUE(OZWinUIContext::Lookup(sEvent).IsValid()) << sEvent;
    for (const char* pszName : kProductCommands)
        EXPECT_TRUE(OZWinUIContext::Lookup(pszName).IsValid()) << pszName;

    // The commands that ask nothing of the user act at once: help does nothing, the reset loads the
    // default workspace.
    OZWinUIContext::Lookup("help")->Fire(0);
    pProduct->OnCommand(kCmdHelp);
    OZWinUIContext::Lookup("workspace_reset")->Fire(0);
    EXPECT_EQ(pProduct->GetWorkspacePath(), OZSettingsStore::GetValue(L"DefaultWorkspace"));
    // The menus' own notices are heard as what they carry.
    auto* piControlMenu = dynamic_cast<IEventValue1<OZMenu**>*>(OZWinUIContext::Lookup("controlmenu").PObject());
    ASSERT_NE(piControlMenu, nullptr);
    auto* piMainMenu = dynamic_cast<IEventValue1<OZMenu*>*>(OZWinUIContext::Lookup("mainmenu").PObject());
    ASSERT_NE(piMainMenu, nullptr);
    piMainMenu->Fire(nullptr, 0);

    Destroy();
    for (const char* pszName : kProductCommands)
        EXPECT_FALSE(OZWinUIContext::Lookup(pszName).IsValid()) << pszName;
}

TEST_F(ProductCommands, MainWindowWithTheMixerAndThreeRacks)
{
    Create();
    const HWND hwnd = pProduct->GetHwnd();
    MoveWindow(hwnd, 0, 0, 1200, 800, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    OZMixer& rMixer = *pProduct->GetMixer();
    rMixer.Clear();
    // Insert on channels 1 to 3, each made active first.
    for (uint32_t nChannel : {0u, 1u, 2u})
    {
        rMixer.SelectChannel(rMixer.GetChannel(nChannel), 0);
        pProduct->OnCommand(32813);
        EXPECT_NE(rMixer.GetChannel(nChannel)->GetRack(), nullptr) << nChannel;
    }
    uint32_t nRacks = 0;
    for (uint32_t i = 0; i < rMixer.GetChannelCount(); ++i)
        nRacks += rMixer.GetChannel(i)->GetRack() ? 1 : 0;
    EXPECT_EQ(nRacks, 3u);
    // The rack list glides to centre the active channel's rack: the middle one shows all three.
    rMixer.SelectChannel(rMixer.GetChannel(1), 1);
    PumpFor(600, kRunLoop);
    const OZScreenshot shot = SaveScreenshot(hwnd, L"productcommands_main_window_racks.png");
    // The selected rack's panel ends with the rack: below it the rack list's background shows, with no
    // empty box of the panel's colour.
    OZContainer* pPanel = rMixer.GetChannel(1)->GetRack()->GetPanel();
    ASSERT_NE(pPanel, nullptr);
    const OZPoint ptPanel = CentreInWindow(pPanel);
    const OZRect& rcPanel = *pPanel->GetBounds();
    const int32_t nLeft = ptPanel.x - rcPanel.width / 2;
    const int32_t nBottom = ptPanel.y - rcPanel.height / 2 + rcPanel.height;
    const OZRect& rcBattery = *pProduct->GetMixer()->GetBattery()->GetBox()->GetBounds();
    const int32_t nBoxBottom = CentreInWindow(pProduct->GetMixer()->GetBattery()->GetBox()).y + rcBattery.height / 2;
    ASSERT_GT(nBoxBottom, nBottom + 8) << "the rack list is no taller than the rack";
    EXPECT_EQ(ScreenshotCheck::CountIn(shot, nLeft - 2, nBottom + 4, rcPanel.width + 4, nBoxBottom - nBottom - 8,
                                       ScreenshotCheck::kRackPanel, 2),
              0u)
        << "an empty rack panel below the rack";
}

}   // namespace
