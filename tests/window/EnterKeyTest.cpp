// Enter on the focused button in a real OS window, by posted key messages: a button acts on Enter's
// release only when it saw the key go down. A dialog that ends on Enter's press (the system's file
// dialogs) leaves the release to the window below, whose focused button must not click again.
#include "window/WindowTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace WindowTest;

class OZClicks : public IEvent
{
public:
    void Fire(uint64_t) override { ++nClicks; }
    int nClicks = 0;
};

struct ENTERCASE
{
    const char* pszName;
    std::vector<UINT> vnMessages;   // WM_KEYDOWN or WM_KEYUP of Enter, in order
    int nClicks;                    // the button's clicks
    int nSwitchValue;               // an off switch's value afterwards
};

const ENTERCASE kEnterCases[] = {
    {"ReleaseAlone", {WM_KEYUP}, 0, 0},
    {"PressAndRelease", {WM_KEYDOWN, WM_KEYUP}, 1, 1},
    {"PressReleaseThenAStrayRelease", {WM_KEYDOWN, WM_KEYUP, WM_KEYUP}, 1, 1},
    {"TwoFullPresses", {WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}, 2, 0},
};

class EnterKey : public ::testing::TestWithParam<ENTERCASE>
{
protected:
    void TearDown() override { TakeQuit(); }
    GuiTest::FAKEUI ui;
};

TEST_P(EnterKey, ActsOnlyOnAReleaseItSawPressed)
{
    const ENTERCASE& r = GetParam();
    for (bool bSwitch : {false, true})
    {
        OZAutoInterface<OZRecordingWindow> piWindow = NewWindow(ui.piRenderer, OZRect(30, 30, 300, 200));
        OZControl* pClient = piWindow->GetFrame().GetClient();
        OZButton* pButton = bSwitch ? GuiTest::NewChild<OZButtonSwitch>(pClient) : GuiTest::NewChild<OZButton>(pClient);
        pButton->SetBounds(10, 10, 80, 24);
        auto* pClicks = new OZClicks();
        pButton->AddClickListener(OZAutoInterface<IEvent>(pClicks));
        pClicks->Release();
        piWindow->GetFrame().SetFocus(pButton);
        ASSERT_TRUE(pButton->IsFocused());
        for (UINT nMessage : r.vnMessages)
            PostMessageW(piWindow->GetHwnd(), nMessage, VK_RETURN, nMessage == WM_KEYDOWN ? 1 : 0xC0000001);
        PumpFor(0, kRunLoop);
        if (bSwitch)
            EXPECT_EQ(static_cast<OZButtonSwitch*>(pButton)->GetValue(), r.nSwitchValue) << "switch";
        else
            EXPECT_EQ(pClicks->nClicks, r.nClicks) << "button";
        piWindow = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, EnterKey, ::testing::ValuesIn(kEnterCases),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

}   // namespace
