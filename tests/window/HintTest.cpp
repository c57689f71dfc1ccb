// Hints in a real OS window: placement by mode and clamping into the window, the delay and its
// cancellation, and clicks passing through a shown hint.
#include "window/WindowTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "gui/OZFormGL.h"
#include "gui/OZFrame.h"
#include "gui/OZHint.h"
#include "gui/controls/OZLabel.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>

namespace {

using namespace WindowTest;

// One row of the placement table: a mode, a point, the sizes of hint and parent, and the top-left
// corner they must give. Placement works from these numbers alone, so the rows need no window.
struct PLACECASE
{
    // Becomes part of the gtest name of the case, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* pszName;
    uint32_t nMode;
    OZPoint ptAt;
    OZSize szHint;
    OZSize szParent;
    OZPoint ptExpected;
};

// Mode 1 adds 16 to both coordinates; mode 0 adds 16 to x and lifts the hint by its height, 100 -
// 20 = 80. Modes 2 and 3 centre it in whole pixels: 100 - 81 / 2 = 60. The result is then held
// inside the parent: 1900 + 16 becomes 1920 - 120 = 1800. For a hint larger than the window, 300 -
// 400 = -100 ends at 0, so the zero limit wins over the right and bottom limits.
const PLACECASE kPlaceCases[] = {
    {"RightBelowTheCursor", 1, {100, 100}, {80, 20}, {1920, 1040}, {116, 116}},
    {"RightAbove", 0, {100, 100}, {80, 20}, {1920, 1040}, {116, 80}},
    {"CentredAbove", 2, {100, 100}, {81, 30}, {1920, 1040}, {60, 70}},
    {"CentredBelow", 3, {100, 100}, {80, 20}, {1920, 1040}, {60, 100}},
    {"AnyOtherModeAtThePoint", 9, {100, 100}, {80, 20}, {1920, 1040}, {100, 100}},
    {"KeptLeftOfTheRightEdge", 1, {1900, 100}, {120, 20}, {1920, 1040}, {1800, 116}},
    {"AboveTheTopClampedToZero", 2, {50, 10}, {80, 30}, {1920, 1040}, {10, 0}},
    {"KeptAboveTheBottomEdge", 1, {100, 1030}, {80, 20}, {1920, 1040}, {116, 1020}},
    {"LeftOfTheWindowClampedToZero", 2, {10, 100}, {80, 20}, {1920, 1040}, {0, 80}},
    {"LargerThanTheWindowAtTheTopLeft", 1, {100, 100}, {400, 300}, {300, 200}, {0, 0}},
};

class HintPlacement : public ::testing::TestWithParam<PLACECASE>
{
};

TEST_P(HintPlacement, LiesByModeInsideTheWindow)
{
    const PLACECASE& r = GetParam();
    const OZPoint pt = OZHint::Placement(r.nMode, r.ptAt, r.szHint, r.szParent);
    EXPECT_EQ(pt.x, r.ptExpected.x);
    EXPECT_EQ(pt.y, r.ptExpected.y);
}

INSTANTIATE_TEST_SUITE_P(Modes, HintPlacement, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

// A control that counts presses.
class OZPressCount : public OZControl
{
public:
    explicit OZPressCount(OZControl* arg_pParent) : OZControl(arg_pParent) {}
    // Counts the press alone and not the release, so one full click adds exactly one.
    void OnMouseDown(const OZPoint&, const OZModifiers&) override { ++nPresses; }
    uint32_t nPresses = 0;
};

class Hint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        piWindow = NewWindow(ui.piRenderer, OZRect(30, 30, 400, 300));
        hint = &piWindow->GetHint();
    }
    void TearDown() override
    {
        // The window goes before TakeQuit, so a quit message left by its closing is taken too and
        // cannot end the message loop of the next test.
        piWindow = nullptr;
        TakeQuit();
    }
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZRecordingWindow> piWindow;
    // Borrowed from the window, so it is valid only while piWindow holds that window.
    OZHint* hint = nullptr;
};

TEST_F(Hint, IsAHiddenDisabledChildFormOfTheWindow)
{
    EXPECT_EQ(hint->GetParentForm(), piWindow.PObject());
    EXPECT_TRUE(hint->IsChildForm());
    EXPECT_FALSE(hint->IsVisible());
    EXPECT_FALSE(hint->IsEnabled());
}

TEST_F(Hint, DelayedRequestShowsAfterTheOneShotTimer)
{
    const OZPoint pt(50, 60);
    // The third argument chooses the delay: 0 starts the timer and leaves the hint hidden, 1 shows
    // it within the call.
    piWindow->ShowHint(L"Volume", 1, 0, &pt);
    EXPECT_FALSE(hint->IsVisible());
    EXPECT_TRUE(hint->GetTimer().IsRunning());
    EXPECT_TRUE(hint->GetTimer().IsOneShot());
    EXPECT_EQ(hint->GetTimer().GetInterval(), 500u);
    EXPECT_TRUE(PumpUntil([&] { return hint->IsVisible() != 0; }, 5000, kRunLoop));
    EXPECT_EQ(hint->GetLabel().GetText(), L"Volume");
    // Mode 1 puts the hint 16 right of and below the point: 50 + 16 = 66 and 60 + 16 = 76.
    EXPECT_EQ(hint->GetBounds()->left, 66);
    EXPECT_EQ(hint->GetBounds()->top, 76);
    EXPECT_GT(hint->GetBounds()->width, 0);
    EXPECT_FALSE(hint->GetTimer().IsRunning());
}

TEST_F(Hint, HideBeforeTheDelayCancelsIt)
{
    const OZPoint pt(50, 60);
    piWindow->ShowHint(L"Pan", 1, 0, &pt);
    piWindow->HideHint();
    EXPECT_FALSE(hint->GetTimer().IsRunning());
    // Waits past the 500 ms delay, so a timer that was still alive would have shown the hint by
    // now.
    PumpFor(700, kRunLoop);
    EXPECT_FALSE(hint->IsVisible());
}

TEST_F(Hint, ImmediateRequestNearTheCornerStaysInside)
{
    // Unclamped, mode 1 would start the hint at (411, 311), outside the 400 x 300 window on both
    // axes.
    const OZPoint pt(395, 295);
    piWindow->ShowHint(L"A longer hint text", 1, 1, &pt);
    ASSERT_TRUE(hint->IsVisible());
    const OZRect& rc = *hint->GetBounds();
    EXPECT_GE(rc.left, 0);
    EXPECT_GE(rc.top, 0);
    EXPECT_LE(rc.left + rc.width, 400);
    EXPECT_LE(rc.top + rc.height, 300);
    EXPECT_FALSE(hint->GetTimer().IsRunning());
    piWindow->HideHint();
    EXPECT_FALSE(hint->IsVisible());
}

TEST_F(Hint, ClicksOnAShownHintReachWhatLiesBelow)
{
    OZPressCount* pControl = GuiTest::NewChild<OZPressCount>(piWindow->GetFrame().GetClient());
    pControl->SetBounds(0, 0, 400, 300);
    const OZPoint pt(100, 100);
    piWindow->ShowHint(L"Gain", 4, 1, &pt);   // mode 4: the hint's top-left at the point
    ASSERT_TRUE(hint->IsVisible());
    // The click lies 5 pixels in from the hint's corner, over both the hint and the control.
    PostMessageW(piWindow->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(105, 105));
    PostMessageW(piWindow->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(105, 105));
    PumpFor(0, kRunLoop);
    EXPECT_EQ(pControl->nPresses, 1u);
}

TEST_F(Hint, FollowsItsControlsTextAndGoesWithTheControl)
{
    OZControl* pClient = piWindow->GetFrame().GetClient();
    OZControl* pPanel = GuiTest::NewChild<OZControl>(pClient);
    pPanel->SetBounds(0, 0, 300, 200);
    OZControl* pDeck = GuiTest::NewChild<OZControl>(pPanel);
    pDeck->SetBounds(20, 20, 200, 100);
    pDeck->SetHint(L"old.wav", 1);
    PostMessageW(piWindow->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    ASSERT_TRUE(PumpUntil([&] { return hint->IsVisible() != 0; }, 5000, kRunLoop));
    EXPECT_EQ(hint->GetLabel().GetText(), L"old.wav");

    // A load gives the control a new text: the old one goes at once, the new one comes.
    pDeck->SetHint(L"new.wav", 1);
    EXPECT_FALSE(hint->IsVisible());
    ASSERT_TRUE(PumpUntil([&] { return hint->IsVisible() != 0; }, 5000, kRunLoop));
    EXPECT_EQ(hint->GetLabel().GetText(), L"new.wav");

    // The panel holding the control goes: so does the hint.
    pClient->ChildRemove(pPanel);
    EXPECT_FALSE(hint->IsVisible());
    PumpFor(700, kRunLoop);
    EXPECT_FALSE(hint->IsVisible());
}

TEST_F(Hint, AModalPromptTakesTheHintAway)
{
    OZControl* pControl = GuiTest::NewChild<OZControl>(piWindow->GetFrame().GetClient());
    pControl->SetBounds(0, 0, 400, 300);
    pControl->SetHint(L"Gain", 1);
    PostMessageW(piWindow->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    ASSERT_TRUE(PumpUntil([&] { return hint->IsVisible() != 0; }, 5000, kRunLoop));
    auto* pPrompt = new OZFormGL(piWindow.PObject(), "prompt", 1);
    // Starts as true so that the test fails if the callback never runs.
    bool bShownDuringPrompt = true;
    ModalTest::After(100, [&] {
        bShownDuringPrompt = hint->IsVisible() != 0;
        pPrompt->Close();
    });
    // Ends the modal loop if closing the prompt does not; StopTimers must follow ShowModal, or
    // this quit would hit a later test.
    ModalTest::After(5000, [] { PostQuitMessage(1); });
    pPrompt->ShowModal(nullptr);
    ModalTest::StopTimers();
    EXPECT_FALSE(bShownDuringPrompt);
    piWindow->ChildRemove(pPrompt);
    pPrompt->Release();
}

}   // namespace
