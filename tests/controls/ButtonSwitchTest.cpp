// The button switch: on at the press, off at the release of a second full click over it, value
// listeners on every change, no hover look, no click handler, and its swappable second caption.
#include "support/OZTestListeners.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButtonSwitch.h"

#include "core/objects/OZWinUIContext.h"

#include <gtest/gtest.h>

#include <string>

using GuiTest::Shown;
using GuiTest::SKINNED;
using ValueTest::OZPlainCounter;
using ValueTest::OZRecorder;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);
const OZModifiers kRight(4, 0, 0, 0);
// The point (20, 15) is over the switch. Shown() gives 0 for off, 1 for wide and 2 for on, so a 1
// would mean that a hover picture had appeared.
const char* const kSwitch =
    "<btnSwitch rect=\"10 10 40 20\" backDef=\"off\" backOvr=\"wide\" backPre=\"on\" event=\"switch_clicked\"/>";

// The skin's click handler, registered before the switch reads its element.
struct CLICKHANDLER
{
    // The counter is created by its member initializer before this body runs, so a live object is
    // registered. The destructor takes the name out again before the counter is released.
    CLICKHANDLER() { OZWinUIContext::Register("switch_clicked", piClicked); }
    ~CLICKHANDLER() { OZWinUIContext::Unregister("switch_clicked"); }
    OZAutoInterface<OZPlainCounter> piClicked = ValueTest::New<OZPlainCounter>();
};

// The order of the bases matters: the click handler is built first, so its name is known when
// SKINNED reads the element, and it is torn down last, after the control.
struct SWITCHTREE : public CLICKHANDLER, public SKINNED<OZButtonSwitch>
{
    // The 3 is the user value that comes back with each notification. The final 0 adds the
    // listener; a 1 there removes it.
    SWITCHTREE() : SKINNED(kSwitch), piValues(ValueTest::New<OZRecorder<int>>()) { pControl->Listen(piValues, 3, 0); }
    OZAutoInterface<OZRecorder<int>> piValues;
};

TEST(ButtonSwitch, PressSwitchesOnAndOnlyASecondFullClickOverItSwitchesOff)
{
    // nCalls is the running total of notifications. It grows only in rows where the value changes.
    struct STEP
    {
        const char* pszAction;
        int nValue;
        size_t nCalls;
    };
    // Each row starts from the state before it. The switch remembers whether the press itself
    // turned it on: if so, the release does nothing; if it was already on, the release over it
    // turns it off. Leaving first gives up that second click, so the value stays 1 and the count
    // 3. The Enter key follows the same rule: off at its release (call 4), on at the next press
    // (call 5), and still on after that release.
    const STEP aSteps[] = {
        {"enter", 0, 0},  {"press", 1, 1},       {"release", 1, 1},        // first click: on at the press
        {"press", 1, 1},  {"release", 0, 2},                               // second click: off at the release
        {"press", 1, 3},  {"leave", 1, 3},       {"release-away", 1, 3},   // pressed, moved off: stays on
        {"enter", 1, 3},  {"press", 1, 3},       {"leave", 1, 3},         {"release-away", 1, 3},
        {"enter", 1, 3},  {"right-press", 1, 3}, {"right-release", 1, 3}, {"key-down", 1, 3},
        {"key-up", 0, 4}, {"key-down", 1, 5},    {"key-up", 1, 5},
    };
    SWITCHTREE tree;
    for (const STEP& step : aSteps)
    {
        const std::string sAction = step.pszAction;
        if (sAction == "enter")
            tree.pPanel->MouseMove(OZPoint(20, 15), OZModifiers());
        else if (sAction == "leave")
            tree.pPanel->MouseMove(OZPoint(200, 150), kLeft);
        else if (sAction == "press")
            tree.pPanel->MouseDown(OZPoint(20, 15), kLeft);
        else if (sAction == "release")
            tree.pPanel->MouseUp(OZPoint(20, 15), kLeft);
        else if (sAction == "release-away")
            tree.pControl->MouseUp(OZPoint(190, 140), kLeft);
        else if (sAction == "right-press")
            tree.pPanel->MouseDown(OZPoint(20, 15), kRight);
        else if (sAction == "right-release")
            tree.pPanel->MouseUp(OZPoint(20, 15), kRight);
        else if (sAction == "key-down")
            tree.pControl->KeyDown(OZKey(VK_RETURN, 0), OZModifiers());
        else if (sAction == "key-up")
            tree.pControl->KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
        EXPECT_EQ(tree.pControl->GetValue(), step.nValue) << sAction;
        // Catches a repeated notification of an unchanged value, which the value alone would not
        // show.
        EXPECT_EQ(tree.piValues->vValues.size(), step.nCalls) << sAction;
        EXPECT_EQ(Shown(tree.pControl->GetBackgroundLook()), step.nValue > 0 ? 2 : 0) << sAction;   // never ovr
    }
    EXPECT_TRUE(tree.piClicked->vnUsers.empty());   // the skin's click handler never runs
}

TEST(ButtonSwitch, SetValueStoresAsGivenAndTellsEveryChange)
{
    SWITCHTREE tree;
    // The 2 is kept and not turned into 1; the picture only asks whether the value is above 0.
    tree.pControl->SetValue(2);
    EXPECT_EQ(tree.pControl->GetValue(), 2);
    EXPECT_EQ(Shown(tree.pControl->GetBackgroundLook()), 2);
    tree.pControl->SetValue(1);
    tree.pControl->SetValue(1);
    tree.pControl->SetValue(-1);   // not above 0: off
    EXPECT_EQ(Shown(tree.pControl->GetBackgroundLook()), 0);
    // Four calls but three entries: the second SetValue(1) changed nothing and was not told. Going
    // from 2 to 1 is told, although the switch looks on both times.
    EXPECT_EQ(tree.piValues->vValues, (std::vector<int>{2, 1, -1}));
    EXPECT_EQ(tree.piValues->vnUsers, (std::vector<uint64_t>{3, 3, 3}));

    // A switch listening to another follows it; the follower's own listeners hear it too.
    SKINNED<OZButtonSwitch> follower(kSwitch);
    auto piFollowerValues = ValueTest::New<OZRecorder<int>>();
    follower.pControl->Listen(piFollowerValues, 0, 0);
    // The cast picks the control's value interface as the listener. The removal below uses the
    // same cast, so it names the very same pointer.
    tree.pControl->Listen(OZAutoInterface<IEvent>(static_cast<IEditorBOOL*>(follower.pControl)), 0, 0);
    // The first switch stood at -1, so this is a change and reaches the follower.
    tree.pControl->SetValue(1);
    EXPECT_EQ(follower.pControl->GetValue(), 1);
    EXPECT_EQ(piFollowerValues->vValues, (std::vector<int>{1}));
    // Once removed, the follower misses the change to 0 and keeps its 1.
    tree.pControl->Listen(OZAutoInterface<IEvent>(static_cast<IEditorBOOL*>(follower.pControl)), 0, 1);
    tree.pControl->SetValue(0);
    EXPECT_EQ(follower.pControl->GetValue(), 1);
}

TEST(ButtonSwitch, SwapsItsCaptionWithTheStashedOne)
{
    SKINNED<OZButtonSwitch> button("<btnSwitch rect=\"0 0 40 20\" backDef=\"off\"/>");
    button.pControl->SetText(L"Rec");
    // Nothing is stashed yet, so the first swap leaves the caption empty.
    button.pControl->SwapCaption();
    EXPECT_EQ(button.pControl->GetText(), L"");
    EXPECT_EQ(button.pControl->GetStashedCaption(), L"Rec");
    // The swap must mark the text as changed, or the old caption texture would stay on the button.
    EXPECT_TRUE(button.pControl->GetDirty() & OZWinUIObject::kDirtyText);
    // A second swap undoes the first, so neither caption is lost.
    button.pControl->SwapCaption();
    EXPECT_EQ(button.pControl->GetText(), L"Rec");
    EXPECT_EQ(button.pControl->GetStashedCaption(), L"");
}

}   // namespace
