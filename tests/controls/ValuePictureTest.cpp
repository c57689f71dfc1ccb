// The value controls drawn by the CPU back end from skin XML: a checked box, a switch turned on, a
// wheel at its last frame and an edit field with text. The frame is saved as controls-values.png
// beside the test program for a look.
#include "graphics/GraphicsTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZEdit.h"
#include "gui/controls/OZWheel.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

bool Near(uint32_t arg_nA, uint32_t arg_nB)
{
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        if (std::abs(static_cast<int>((arg_nA >> nShift) & 0xFF) - static_cast<int>((arg_nB >> nShift) & 0xFF)) > 1)
            return false;
    }
    return true;
}

OZStrW ProgramFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    OZStrW sPath = szPath;
    return sPath.substr(0, sPath.find_last_of(L"\\/") + 1);
}

TEST(ValuePicture, ValueControlsDrawnByTheCpuBackEnd)
{
    GraphicsTest::TempFolder oTemp;
    const struct
    {
        const wchar_t* pszFile;
        uint32_t nColor;
    } aImages[] = {{L"panel.png", kPanel},     {L"boxon.png", kBoxOn},       {L"boxoff.png", kBoxOff},
                   {L"poweron.png", kPowerOn}, {L"poweroff.png", kPowerOff}, {L"field.png", kField}};
    for (const auto& rImage : aImages)
    {
        const uint32_t nColor = rImage.nColor;
        oTemp.Write(rImage.pszFile,
                    GraphicsTest::MakePng(20, 20, false, [nColor](uint32_t, uint32_t) { return nColor; }));
    }
    // A strip of four 20 x 20 frames side by side.
    oTemp.Write(L"knob.png",
                GraphicsTest::MakePng(80, 20, false, [](uint32_t x, uint32_t) { return kFrames[x / 20]; }));
    const std::string sFolder(oTemp.Path().begin(), oTemp.Path().end());
    oTemp.Write(L"images.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin path=\"" + sFolder +
                    "\"><panel>panel</panel><boxon>boxon</boxon><boxoff>boxoff</boxoff><poweron>poweron</poweron>"
                    "<poweroff>poweroff</poweroff><field>field</field><knob frames=\"20 20 4\">knob</knob></skin>");

    OZWinUI* pRoot = new OZWinUI();
    OZAutoInterface<OZWinUI> piRoot(pRoot);
    pRoot->Release();
    OZAutoInterface<WINGL::IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    ASSERT_TRUE(piGL);
    piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{oTemp.File(L"images.xml")});
    piRoot->SetRenderer(piGL);
    IRenderer* pHolder = new IRenderer(OZAutoInterface<IWinUI>(piRoot));
    OZAutoInterface<IRenderer> piRenderer(pHolder);
    pHolder->Release();

    OZSkin::Clear();
    OZWinUIContext context;
    auto piTop = GuiTest::NewRoot();
    piTop->SetBounds(0, 0, 320, 120);
    piTop->SetRenderer(piRenderer);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kSkin));
    OZControl::CreateControls(doc.GetRoot(), piTop.PObject(), &context);
    context.GetControl<OZButtonSwitch>("power")->SetValue(1);
    OZEdit* pEdit = context.GetControl<OZEdit>("name");
    ASSERT_NE(pEdit, nullptr);
    pEdit->SetText(L"Norvane");
    ASSERT_NE(context.GetControl<OZCheckBox>("box"), nullptr);
    ASSERT_NE(context.GetControl<OZWheel>("gain"), nullptr);

    OZAutoInterface<WINGL::ISurface> piFrame = piGL->CreateSurfaceSized(320, 120);
    piFrame->BeginRender(WINGL::kAlphaTransparent, 1);
    piFrame->Clear();
    piTop->GetChild(0)->Render(0);
    piFrame->EndRender();
    WINGL::OZSurfaceCPU* pFrame = GraphicsTest::Cpu(piFrame);
    ASSERT_NE(pFrame, nullptr);
    const auto Pixel = [pFrame](int32_t arg_nX, int32_t arg_nY) { return GraphicsTest::At(pFrame, arg_nX, arg_nY); };
    OZTestFolder::WriteBytes(ProgramFolder() + L"controls-values.png",
                             GraphicsTest::MakePng(320, 120, false, [&](uint32_t x, uint32_t y) {
                                 return Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
                             }));

    EXPECT_TRUE(Near(Pixel(30, 30), kBoxOn));
    EXPECT_TRUE(Near(Pixel(80, 30), kPowerOn));
    EXPECT_TRUE(Near(Pixel(140, 30), kFrames[3]));   // value 1: the last frame, centred
    EXPECT_TRUE(Near(Pixel(250, 100), kPanel));
    int nText = 0;   // the text leaves pixels of another colour on the field
    for (int32_t y = 20; y < 44; ++y)
        for (int32_t x = 180; x < 300; ++x)
            nText += Near(Pixel(x, y), kField) ? 0 : 1;
    EXPECT_GT(nText, 20);
    OZSkin::Clear();
}

}   // namespace
