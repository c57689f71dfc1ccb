// The OS window's current cursor, which its mouse moves apply, is the cursor of the control the
// pointer last entered.
#include "forms/FormTestSupport.h"

#include "gui/OZFormOS.h"
#include "gui/controls/OZButton.h"

#include <gtest/gtest.h>

using namespace FormTest;

namespace {

TEST(CursorLink, EnteringAControlMakesItsCursorTheWindowsCurrentOne)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 200, 100);
    auto* pButton = GuiTest::NewChild<OZButton>(piTop->GetFrame().GetClient());
    pButton->SetBounds(10, 10, 50, 20);
    const HCURSOR hSaved = OZFormOS::_shCursor;

    piTop->MouseMove(OZPoint(20, 15), OZModifiers());
    EXPECT_EQ(pButton->GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
    EXPECT_EQ(OZFormOS::_shCursor, pButton->GetCursor());
    // Onto the client's own area: its arrow.
    piTop->MouseMove(OZPoint(150, 80), OZModifiers());
    EXPECT_EQ(OZFormOS::_shCursor, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    OZFormOS::_shCursor = hSaved;
}

}   // namespace
