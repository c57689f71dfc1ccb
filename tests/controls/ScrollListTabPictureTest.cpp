// A scroll box, a list view and a tab control built from skin XML and drawn by the CPU back end:
// the bars, the selected item and the active tab show where the layout puts them. The frame is
// saved as controls-scroll-list-tabs.png beside the test program for a look.
#include "gui/GuiTestSupport.h"
#include "gui/SkinPictureScene.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZTabControl.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

using GuiTest::NearArgb;

namespace {

const struct
{
    const wchar_t* pszName;
    uint32_t nColor;
} kImages[] = {{L"panel", 0xFF203040u}, {L"page", 0xFF304050u}, {L"bar", 0xFF606060u},    {L"handle", 0xFFC0C0C0u},
               {L"item", 0xFF405020u},  {L"sel", 0xFFE0A020u},  {L"taboff", 0xFF502020u}, {L"tabon", 0xFFD04040u}};

uint32_t Color(const wchar_t* arg_pszName)
{
    for (const auto& rImage : kImages)
    {
        if (OZStrW(rImage.pszName) == arg_pszName)
            return rImage.nColor;
    }
    return 0;
}

const char* const kStyles = R"(<styles>
  <scroll name="bars" thickness="10" bkgnd="bar" backDefHandle="handle"/>
  <list name="items" itemssize="0 20" itemsspacing="0 2" itemsbackdef="item" itemsbackact="sel" scroll="bars"/>
  <tabctrl name="tabs" tabsize="60 20" tabbackdef="taboff" tabbackact="tabon" scroll="bars"/>
</styles>)";

const char* const kSkin = R"(<form>
  <scrollbox id="box" rect="0 0 140 100" scroll="bars"><image rect="0 0 130 300" image="panel"/></scrollbox>
  <list id="list" style="items" rect="150 0 150 100">
    <item text="a"/><item text="b"/><item text="c"/><item text="d"/><item text="e"/>
  </list>
  <tabcontrol id="tabs" style="tabs" rect="0 110 300 90">
    <tab text="one"><image rect="0 0 290 60" image="page"/></tab><tab text="two"/>
  </tabcontrol>
</form>)";

TEST(ScrollListTabPicture, DrawnByTheCpuBackEnd)
{
    GuiTest::SkinPictureScene scene;
    for (const auto& rImage : kImages)
        scene.AddFlat(rImage.pszName, 20, 20, rImage.nColor);
    ASSERT_TRUE(scene.Start());

    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(kStyles));
    OZSkin::LoadStyles(styles.GetRoot());
    OZWinUIContext context;
    auto piTop = GuiTest::NewRoot();
    auto* pPanel = GuiTest::NewChild<OZControl>(piTop.PObject());
    pPanel->SetBounds(0, 0, 300, 200);
    piTop->SetRenderer(scene.Renderer());
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kSkin));
    OZControl::CreateControls(doc.GetRoot(), pPanel, &context);
    OZListView* pList = context.GetControl<OZListView>("list");
    ASSERT_NE(pList, nullptr);
    pList->Select(pList->GetItems()[4]);   // scrolls the list down to show it
    ASSERT_NE(context.GetControl<OZTabControl>("tabs"), nullptr);

    ASSERT_TRUE(scene.Draw(
        300, 200, [&](int) { pPanel->Render(0); }, 2));
    const auto Pixel = [&](int32_t arg_nX, int32_t arg_nY) { return scene.Pixel(arg_nX, arg_nY); };
    scene.Save(L"controls-scroll-list-tabs.png");

    // Scroll box: content beside a vertical bar whose handle sits at the top of its track.
    EXPECT_TRUE(NearArgb(Pixel(60, 50), Color(L"panel")));
    EXPECT_TRUE(NearArgb(Pixel(135, 60), Color(L"bar")));
    EXPECT_TRUE(NearArgb(Pixel(135, 20), Color(L"handle")));
    // List: item e (88 to 107 on the plane) scrolled up by 8 to end at the list's bottom edge, selected.
    EXPECT_TRUE(NearArgb(Pixel(280, 95), Color(L"sel")));
    EXPECT_TRUE(NearArgb(Pixel(280, 75), Color(L"item")));
    EXPECT_FALSE(NearArgb(Pixel(280, 79), Color(L"item")));    // the spacing between d and e
    EXPECT_TRUE(NearArgb(Pixel(295, 50), Color(L"handle")));   // the list scrolled to its end
    // Tabs: the first one on, the second off, the first page below them.
    EXPECT_TRUE(NearArgb(Pixel(57, 127), Color(L"tabon")));
    EXPECT_TRUE(NearArgb(Pixel(117, 127), Color(L"taboff")));
    EXPECT_TRUE(NearArgb(Pixel(100, 160), Color(L"page")));
    OZSkin::Clear();
}

}   // namespace
