// A small panel built from skin XML and drawn by the CPU back end: the pictures land where the
// layout puts them, text is drawn, and the frame is saved as controls-panel.png beside the test
// program for a look.
#include "gui/GuiTestSupport.h"
#include "gui/SkinPictureScene.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

using GuiTest::NearArgb;

namespace {

const uint32_t kPanel = 0xFF304060u;
const uint32_t kButton = 0xFF806020u;
const uint32_t kLedOff = 0xFF400000u;
const uint32_t kLedOn = 0xFFFF2020u;

const char* const kSkin = R"(<form>
  <container id="box" rect="0 0 300 200" bkgnd="panel">
    <btn id="play" rect="20 20 100 30" backDef="btndef"/>
    <led id="clip" rect="140 20 25 24" imgOff="ledoff" imgOn="ledon" switch="true"/>
    <label id="title" rect="20 70 150 24"/>
  </container>
</form>)";

TEST(SkinPicture, PanelDrawnByTheCpuBackEnd)
{
    // Flat pictures and their description file in a private folder.
    GuiTest::SkinPictureScene scene;
    scene.AddFlat(L"panel", 20, 20, kPanel);
    scene.AddFlat(L"btndef", 20, 20, kButton);
    scene.AddFlat(L"ledoff", 20, 20, kLedOff);
    scene.AddFlat(L"ledon", 20, 20, kLedOn);
    ASSERT_TRUE(scene.Start());

    OZSkin::Clear();
    OZWinUIContext context;
    auto piTop = GuiTest::NewRoot();
    piTop->SetBounds(0, 0, 300, 200);
    piTop->SetRenderer(scene.Renderer());
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kSkin));
    OZControl::CreateControls(doc.GetRoot(), piTop.PObject(), &context);
    context.GetControl<OZButton>("play")->SetText(L"Play");
    context.GetControl<OZLabel>("title")->SetText(L"Norvane");

    // The first frame also renders the texts.
    ASSERT_TRUE(scene.Draw(
        300, 200, [&](int) { piTop->GetChild(0)->Render(0); }, 2));
    const auto Pixel = [&](int32_t arg_nX, int32_t arg_nY) { return scene.Pixel(arg_nX, arg_nY); };
    scene.Save(L"controls-panel.png");

    EXPECT_TRUE(NearArgb(Pixel(250, 150), kPanel));
    EXPECT_TRUE(NearArgb(Pixel(112, 45), kButton));   // away from the caption at its top-left
    EXPECT_TRUE(NearArgb(Pixel(152, 32), kLedOn));    // switched on by the skin, centred in its control
    // The texts leave pixels of another colour in the label and on the button.
    const auto CountOther = [&](const OZRect& arg_rc, uint32_t arg_nBack) {
        int n = 0;
        for (int32_t y = arg_rc.top; y <= arg_rc.bottom; ++y)
            for (int32_t x = arg_rc.left; x <= arg_rc.right; ++x)
                n += NearArgb(Pixel(x, y), arg_nBack) ? 0 : 1;
        return n;
    };
    EXPECT_GT(CountOther(OZRect(20, 70, 150, 24), kPanel), 20);
    EXPECT_GT(CountOther(OZRect(20, 20, 100, 30), kButton), 20);
    EXPECT_EQ(CountOther(OZRect(180, 100, 100, 80), kPanel), 0);
    OZSkin::Clear();
}

}   // namespace
