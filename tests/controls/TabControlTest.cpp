// Tab controls: the active sheet after the skin, switching by pressing tabs, the tab-size layout,
// pages holding their controls, and the pages' bars styled from one scroll style.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZTabControl.h"

#include <gtest/gtest.h>

#include <string>

using GuiTest::SKINNED;

namespace {

const char* const kStyles = R"(<styles>
  <tabctrl name="tabs" tabsize="80 24" tabbackdef="off" tabbackact="on" scroll="bars"/>
  <tabctrl name="noscroll" tabsize="80 24" scroll="missing"/>
  <scroll name="bars" thickness="12" bkgnd="wide" backDefHandle="tall" iconNextVert="on"/>
</styles>)";

std::string ThreeTabs(const std::string& arg_sExtra, const std::string& arg_sStyle = "tabs")
{
    return "<tabcontrol style=\"" + arg_sStyle + "\" rect=\"0 0 300 200\" " + arg_sExtra +
           "><tab text=\"one\"><image rect=\"0 0 50 400\"/></tab><tab text=\"two\"/><tab text=\"three\"/></tabcontrol>";
}

// The index of the active sheet, -1 for none; every other sheet must be off and hidden.
int ActiveIndex(OZTabControl* arg_pTabs)
{
    int nActive = -1;
    for (size_t i = 0; i < arg_pTabs->GetSheetCount(); ++i)
    {
        OZTabControl::OZSheet* pSheet = arg_pTabs->GetSheet(i);
        const bool bOn = pSheet->GetTab()->GetValue() != 0;
        EXPECT_EQ(bOn, pSheet->GetPage()->IsVisible() != 0) << i;
        if (bOn)
        {
            EXPECT_EQ(nActive, -1) << "two sheets active";
            nActive = static_cast<int>(i);
        }
    }
    return nActive;
}

TEST(TabControl, ActiveSheetFromTheSkin)
{
    struct CASE
    {
        const char* pszExtra;
        int nActive;
    };
    const CASE aCases[] = {{"", 0}, {"activeTab=\"2\"", 2}, {"activeTab=\"5\"", -1}, {"activeTab=\"-1\"", -1}};
    for (const CASE& c : aCases)
    {
        SKINNED<OZTabControl> skin(ThreeTabs(c.pszExtra), kStyles);
        ASSERT_EQ(skin.pControl->GetSheetCount(), 3u) << c.pszExtra;
        EXPECT_EQ(ActiveIndex(skin.pControl), c.nActive) << c.pszExtra;
    }
}

TEST(TabControl, PressingATabSwitchesSheets)
{
    SKINNED<OZTabControl> skin(ThreeTabs(""), kStyles);
    OZTabControl* pTabs = skin.pControl;
    const auto Press = [pTabs](size_t arg_nIndex) {
        OZControl* pTab = pTabs->GetSheet(arg_nIndex)->GetTab();
        pTab->MouseDown(OZPoint(3, 3), OZModifiers(1, 0, 0, 0));
        pTab->MouseUp(OZPoint(3, 3), OZModifiers(1, 0, 0, 0));
        OZControl::_pCaptured = nullptr;
    };
    Press(0);
    EXPECT_EQ(ActiveIndex(pTabs), 0);
    Press(2);
    EXPECT_EQ(ActiveIndex(pTabs), 2);
    Press(2);   // pressing the active tab again keeps it on
    EXPECT_EQ(ActiveIndex(pTabs), 2);
    pTabs->SetActiveSheet(nullptr);
    EXPECT_EQ(ActiveIndex(pTabs), -1);
    // A sheet added by code becomes the active one.
    OZTabControl::ITab* piSheet = pTabs->AddSheet(L"four");
    EXPECT_EQ(ActiveIndex(pTabs), 3);
    EXPECT_EQ(pTabs->GetSheet(3), piSheet);
}

TEST(TabControl, TabSizeLaysOutTabsAndPages)
{
    SKINNED<OZTabControl> skin(ThreeTabs(""), kStyles);
    OZTabControl* pTabs = skin.pControl;
    EXPECT_EQ(*pTabs->GetSheet(2)->GetTab()->GetBounds(), OZRect(160, 0, 80, 24));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(*pTabs->GetSheet(i)->GetPage()->GetBounds(), OZRect(0, 24, 300, 176)) << i;
    // Pages follow the control's size.
    pTabs->SetBounds(0, 0, 320, 240);
    EXPECT_EQ(*pTabs->GetSheet(1)->GetPage()->GetBounds(), OZRect(0, 24, 320, 216));
    pTabs->SetTabSize(OZSize(60, 20));
    EXPECT_EQ(*pTabs->GetSheet(2)->GetTab()->GetBounds(), OZRect(120, 0, 60, 20));
    EXPECT_EQ(*pTabs->GetSheet(0)->GetPage()->GetBounds(), OZRect(0, 20, 320, 220));
    // The tabs' pictures come from the style.
    EXPECT_EQ(pTabs->GetSheet(1)->GetTab()->GetBackgroundLook().GetMapName(1, 0), L"off");
    EXPECT_EQ(pTabs->GetSheet(1)->GetTab()->GetBackgroundLook().GetMapName(1, 2), L"on");
}

TEST(TabControl, PagesHoldTheirControlsAndStyledBars)
{
    SKINNED<OZTabControl> skin(ThreeTabs(""), kStyles);
    OZTabControl::OZPage* pPage = skin.pControl->GetSheet(0)->GetPage();
    EXPECT_EQ(pPage->GetExtent(), OZSize(50, 400));
    OZScrollBar* pVert = pPage->GetVertBar();
    EXPECT_EQ(pVert->IsVisible(), 1u);
    EXPECT_EQ(pVert->GetBounds()->width, 12);
    EXPECT_EQ(pVert->GetLook().asNames[1], L"wide");
    EXPECT_EQ(pVert->GetPart(OZScrollBar::kHandle)->GetBackgroundLook().GetMapName(1, 0), L"tall");
    EXPECT_EQ(pVert->GetPart(OZScrollBar::kNext)->GetIconLook().GetMapName(1, 0), L"on");
    // A sheet added later is styled alike.
    skin.pControl->AddSheet(L"late");
    EXPECT_EQ(skin.pControl->GetSheet(3)->GetPage()->GetVertBar()->GetLook().asNames[1], L"wide");

    SKINNED<OZTabControl> plain(ThreeTabs("", "noscroll"), kStyles);
    OZScrollBar* pPlainVert = plain.pControl->GetSheet(0)->GetPage()->GetVertBar();
    EXPECT_EQ(pPlainVert->GetBounds()->width, 0);
    EXPECT_TRUE(pPlainVert->GetLook().asNames[1].empty());
}

}   // namespace
