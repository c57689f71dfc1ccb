// The check box: clicks toggle the value, listeners hear every change, the value shows as the off or
// on picture and nothing else changes the picture.
#include "support/OZTestListeners.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZCheckBox.h"

#include <gtest/gtest.h>

using GuiTest::Shown;
using GuiTest::SKINNED;
using ValueTest::OZPlainCounter;
using ValueTest::OZRecorder;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);
// The box covers 10 to 30 both ways, so (15, 15) hits it and (100, 100) misses it.
const char* const kBox = "<checkbox rect=\"10 10 20 20\" backoff=\"off\" backon=\"on\"/>";

// Sends the press and release through the panel, in the panel's coordinates, so the route from
// parent to box is tested too.
void Click(SKINNED<OZCheckBox>& arg_rBox)
{
    arg_rBox.pPanel->MouseDown(OZPoint(15, 15), kLeft);
    arg_rBox.pPanel->MouseUp(OZPoint(15, 15), kLeft);
}

TEST(CheckBox, ClicksToggleAndEveryChangeReachesBothListenerKinds)
{
    SKINNED<OZCheckBox> box(kBox);
    auto piValues = ValueTest::New<OZRecorder<int>>();
    auto piPlain = ValueTest::New<OZPlainCounter>();
    // The second argument is the user value handed back on each event; the last is 0 to add the
    // listener and 1 to remove it.
    box.pControl->Listen(piValues, 7, 0);
    box.pControl->Listen(piPlain, 9, 0);
    box.pControl->Listen(piPlain, 11, 0);   // listed once, with its first user value

    box.pPanel->MouseMove(OZPoint(15, 15), OZModifiers());
    Click(box);
    EXPECT_EQ(box.pControl->GetValue(), 1);
    // Shown gives 2 for the on picture and 0 for the off picture.
    EXPECT_EQ(Shown(box.pControl->GetBackgroundLook()), 2);
    Click(box);
    EXPECT_EQ(box.pControl->GetValue(), 0);
    EXPECT_EQ(Shown(box.pControl->GetBackgroundLook()), 0);
    EXPECT_EQ(piValues->vValues, (std::vector<int>{1, 0}));
    EXPECT_EQ(piValues->vnUsers, (std::vector<uint64_t>{7, 7}));
    EXPECT_EQ(piPlain->vnUsers, (std::vector<uint64_t>{9, 9}));

    // Enter clicks too; a removed listener hears nothing more.
    box.pControl->Listen(piPlain, 0, 1);
    box.pControl->KeyDown(OZKey(VK_RETURN, 0), OZModifiers());
    box.pControl->KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(box.pControl->GetValue(), 1);
    // The value listener hears the third change, while the removed one stays at its two earlier
    // calls.
    EXPECT_EQ(piValues->vValues.size(), 3u);
    EXPECT_EQ(piPlain->vnUsers.size(), 2u);
}

TEST(CheckBox, SetValueComparesIntegers)
{
    // nFrom is set before the listener is added and nTo after it, so bFires is about the second
    // change alone.
    struct CASE
    {
        int nFrom, nTo;
        bool bFires;
        int nShown;
    };
    // Going from 1 to 2 fires although the box looks checked both times, because the numbers are
    // compared and not their truth. Any value but 0 shows the on picture, negative ones included.
    const CASE aCases[] = {{0, 0, false, 0}, {1, 1, false, 2}, {1, 2, true, 2},
                           {2, 0, true, 0},  {0, -3, true, 2}, {-3, 1, true, 2}};
    for (const CASE& c : aCases)
    {
        SKINNED<OZCheckBox> box(kBox);
        box.pControl->SetValue(c.nFrom);
        auto piValues = ValueTest::New<OZRecorder<int>>();
        box.pControl->Listen(piValues, 0, 0);
        box.pControl->SetValue(c.nTo);
        EXPECT_EQ(box.pControl->GetValue(), c.nTo);
        EXPECT_EQ(piValues->vValues.size(), c.bFires ? 1u : 0u) << c.nFrom << " -> " << c.nTo;
        EXPECT_EQ(Shown(box.pControl->GetBackgroundLook()), c.nShown) << c.nFrom << " -> " << c.nTo;
    }
}

TEST(CheckBox, PointerNeverChangesThePictureAndWithoutOnPictureOffStays)
{
    SKINNED<OZCheckBox> box(kBox);
    box.pPanel->MouseMove(OZPoint(15, 15), OZModifiers());
    box.pPanel->MouseDown(OZPoint(15, 15), kLeft);
    // A held press shows the same picture as rest: only a completed click may change it.
    EXPECT_EQ(Shown(box.pControl->GetBackgroundLook()), 0);
    box.pPanel->MouseMove(OZPoint(100, 100), kLeft);
    box.pControl->MouseUp(OZPoint(100, 100), kLeft);   // released away: no click
    EXPECT_EQ(Shown(box.pControl->GetBackgroundLook()), 0);
    EXPECT_EQ(box.pControl->GetValue(), 0);

    SKINNED<OZCheckBox> bare("<checkbox rect=\"10 10 20 20\" backoff=\"off\"/>");
    bare.pControl->SetValue(1);
    EXPECT_EQ(bare.pControl->GetValue(), 1);
    // The value is kept even though there is no picture for it, so value and picture may differ
    // here.
    EXPECT_EQ(Shown(bare.pControl->GetBackgroundLook()), 0);
    const auto vDraws = bare.Paint();
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_EQ(vDraws[0].sSurface, L"off");
}

TEST(CheckBox, SkinReadsItsStyleTagAndCanStartChecked)
{
    // Both styles are named "tick". The box must take the check tag; if it took the btn tag,
    // "wide" would be drawn.
    SKINNED<OZCheckBox> box("<checkbox rect=\"0 0 20 20\" style=\"tick\" switch=\"true\" enabled=\"false\"/>",
                            "<styles><check name=\"tick\" backoff=\"off\" backon=\"on\"/>"
                            "<btn name=\"tick\" backoff=\"wide\"/></styles>");
    EXPECT_EQ(box.pControl->GetValue(), 1);
    const auto vDraws = box.Paint();   // the on picture alone, at half opacity while disabled
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_EQ(vDraws[0].sSurface, L"on");
    EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.5f);
}

}   // namespace
