// The value controls drawn by the CPU back end from skin XML: a checked box, a switch turned on, a
// wheel at its last frame and an edit field with text. The frame is saved as controls-values.png
// beside the test program for a look.
#include "gui/GuiTestSupport.h"
#include "gui/SkinPictureScene.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZEdit.h"
#include "gui/controls/OZWheel.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

using GuiTest::NearArgb;

namespace {

const uint32_t kPanel = 0xFF283038u;
const uint32_t kBoxOn = 0xFF20C040u;
const uint32_t kBoxOff = 0xFF404040u;
const uint32_t kPowerOn = 0xFFE08020u;
const uint32_t kPowerOff = 0xFF503010u;
const uint32_t kField = 0xFF101010u;
const uint32_t kFrames[] = {0xFF0000A0u, 0xFF00A000u, 0xFFA00000u, 0xFFA0A000u};

const char* const kSkin = R"(<form>
  <container rect="0 0 320 120" bkgnd="panel">
    <checkbox id="box" rect="20 20 20 20" backoff="boxoff" backon="boxon" switch="true"/>
    <btnSwitch id="power" rect="60 20 40 20" backDef="poweroff" backPre="poweron"/>
    <wheel id="gain" rect="120 10 40 40" image="knob" value="1"/>
    <edit id="name" rect="180 20 120 24" backDef="field"/>
  </container>
</form>)";

TEST(ValuePicture, ValueControlsDrawnByTheCpuBackEnd)
{
    GuiTest::SkinPictureScene scene;
    scene.AddFlat(L"panel", 20, 20, kPanel);
    scene.AddFlat(L"boxon", 20, 20, kBoxOn);
    scene.AddFlat(L"boxoff", 20, 20, kBoxOff);
    scene.AddFlat(L"poweron", 20, 20, kPowerOn);
    scene.AddFlat(L"poweroff", 20, 20, kPowerOff);
    scene.AddFlat(L"field", 20, 20, kField);
    // A strip of four 20 x 20 frames side by side.
    scene.AddImage(L"knob", GraphicsTest::MakePng(80, 20, false, [](uint32_t x, uint32_t) { return kFrames[x / 20]; }),
                   "frames=\"20 20 4\"");
    ASSERT_TRUE(scene.Start());

    OZSkin::Clear();
    OZWinUIContext context;
    auto piTop = GuiTest::NewRoot();
    piTop->SetBounds(0, 0, 320, 120);
    piTop->SetRenderer(scene.Renderer());
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kSkin));
    OZControl::CreateControls(doc.GetRoot(), piTop.PObject(), &context);
    context.GetControl<OZButtonSwitch>("power")->SetValue(1);
    OZEdit* pEdit = context.GetControl<OZEdit>("name");
    ASSERT_NE(pEdit, nullptr);
    pEdit->SetText(L"Norvane");
    ASSERT_NE(context.GetControl<OZCheckBox>("box"), nullptr);
    ASSERT_NE(context.GetControl<OZWheel>("gain"), nullptr);

    ASSERT_TRUE(scene.Draw(320, 120, [&](int) { piTop->GetChild(0)->Render(0); }));
    const auto Pixel = [&](int32_t arg_nX, int32_t arg_nY) { return scene.Pixel(arg_nX, arg_nY); };
    scene.Save(L"controls-values.png");

    EXPECT_TRUE(NearArgb(Pixel(30, 30), kBoxOn));
    EXPECT_TRUE(NearArgb(Pixel(80, 30), kPowerOn));
    EXPECT_TRUE(NearArgb(Pixel(140, 30), kFrames[3]));   // value 1: the last frame, centred
    EXPECT_TRUE(NearArgb(Pixel(250, 100), kPanel));
    int nText = 0;   // the text leaves pixels of another colour on the field
    for (int32_t y = 20; y < 44; ++y)
        for (int32_t x = 180; x < 300; ++x)
            nText += NearArgb(Pixel(x, y), kField) ? 0 : 1;
    EXPECT_GT(nText, 20);
    OZSkin::Clear();
}

}   // namespace
