// Every control takes a system cursor as it is made; loading one costs far more than the control
// (list views of thousands of items, every skin load), so each cursor is loaded once for the program.
#include "controls/ReadoutTestSupport.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZEdit.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "support/OZTestImportPatch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<uintptr_t, int>& Loads()
{
    static std::map<uintptr_t, int> s_mLoads;
    return s_mLoads;
}

HCURSOR WINAPI CountingLoadCursor(HINSTANCE arg_hInstance, LPCWSTR arg_pszName)
{
    using PFN = HCURSOR(WINAPI*)(HINSTANCE, LPCWSTR);
    static const auto s_pfnReal =
        reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "LoadCursorW")));
    if (!arg_hInstance && IS_INTRESOURCE(arg_pszName))
        ++Loads()[reinterpret_cast<uintptr_t>(arg_pszName)];
    return s_pfnReal(arg_hInstance, arg_pszName);
}

TEST(SystemCursor, EachIsLoadedOnceHoweverManyControlsTakeIt)
{
    Loads().clear();
    std::string sControls;
    for (int i = 0; i < 100; ++i)
        sControls += R"(<btn rect="0 0 10 10"/><edit rect="0 0 10 10"/><wheel rect="0 0 10 10"/>)"
                     R"(<track rect="0 0 50 10" altCursor="true"/><label rect="0 0 10 10"/>)";
    OZTestImportPatch patch("user32.dll", "LoadCursorW", reinterpret_cast<void*>(&CountingLoadCursor));
    ASSERT_TRUE(patch.IsSet());
    GuiTest::BUILT<OZControl> built(sControls);
    ASSERT_EQ(built.pPanel->GetChildCount(), 500u);

    for (const auto& rLoad : Loads())
        EXPECT_LE(rLoad.second, 1) << "cursor " << rLoad.first;
    // The cursors the controls hold are the system's own.
    for (size_t i = 0; i < 5; ++i)
    {
        auto* pControl = dynamic_cast<OZControl*>(built.pPanel->GetChild(i));
        ASSERT_NE(pControl, nullptr);
        EXPECT_NE(pControl->GetCursor(), nullptr) << i;
    }
    EXPECT_EQ(dynamic_cast<OZControl*>(built.pPanel->GetChild(0))->GetCursor(),
              LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
    EXPECT_EQ(dynamic_cast<OZControl*>(built.pPanel->GetChild(1))->GetCursor(),
              LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)));
    EXPECT_EQ(dynamic_cast<OZControl*>(built.pPanel->GetChild(4))->GetCursor(),
              LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    EXPECT_EQ(dynamic_cast<OZTrackBar*>(built.pPanel->GetChild(3))->GetHandle()->GetCursor(),
              LoadCursorW(nullptr, MAKEINTRESOURCEW(32644)));
}

}   // namespace
