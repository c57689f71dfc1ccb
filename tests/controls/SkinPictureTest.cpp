// A small panel built from skin XML and drawn by the CPU back end: the pictures land where the
// layout puts them, text is drawn, and the frame is saved as controls-panel.png beside the test
// program for a look.
#include "graphics/GraphicsTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(SkinPicture, PanelDrawnByTheCpuBackEnd)
{
    // Flat pictures and their description file in a private folder.
    GraphicsTest::TempFolder oTemp;
    const struct
    {
        const wchar_t* pszFile;
        uint32_t nColor;
    } aImages[] = {{L"panel.png", kPanel}, {L"btndef.png", kButton}, {L"ledoff.png", kLedOff}, {L"ledon.png", kLedOn}};
    for (const auto& rImage : aImages)
    {
        const uint32_t nColor = rImage.nColor;
        oTemp.Write(rImage.pszFile,
                    GraphicsTest::MakePng(20, 20, false, [nColor](uint32_t, uint32_t) { return nColor; }));
    }
    const std::string sFolder(oTemp.Path().begin(), oTemp.Path().end());
    oTemp.Write(L"images.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin path=\"" + sFolder +
                                   "\"><panel>panel</panel><btndef>btndef</btndef><ledoff>ledoff</ledoff>"
                                   "<ledon>ledon</ledon></skin>");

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
    piTop->SetBounds(0, 0, 300, 200);
    piTop->SetRenderer(piRenderer);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kSkin));
    OZControl::CreateControls(doc.GetRoot(), piTop.PObject(), &context);
    context.GetControl<OZButton>("play")->SetText(L"Play");
    context.GetControl<OZLabel>("title")->SetText(L"Norvane");

    OZAutoInterface<WINGL::ISurface> piFrame = piGL->CreateSurfaceSized(300, 200);
    for (int nFrame = 0; nFrame < 2; ++nFrame)   // the first frame also renders the texts
    {
        piFrame->BeginRender(WINGL::kAlphaTransparent, 1);
        piFrame->Clear();
        piTop->GetChild(0)->Render(0);
        piFrame->EndRender();
    }
    WINGL::OZSurfaceCPU* pFrame = GraphicsTest::Cpu(piFrame);
    ASSERT_NE(pFrame, nullptr);
    const auto Pixel = [pFrame](int32_t arg_nX, int32_t arg_nY) { return GraphicsTest::At(pFrame, arg_nX, arg_nY); };

    OZTestFolder::WriteBytes(ProgramFolder() + L"controls-panel.png",
                             GraphicsTest::MakePng(300, 200, false, [&](uint32_t x, uint32_t y) {
                                 return Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
                             }));

    EXPECT_TRUE(Near(Pixel(250, 150), kPanel));
    EXPECT_TRUE(Near(Pixel(112, 45), kButton));   // away from the caption at its top-left
    EXPECT_TRUE(Near(Pixel(152, 32), kLedOn));    // switched on by the skin, centred in its control
    // The texts leave pixels of another colour in the label and on the button.
    const auto CountOther = [&](const OZRect& arg_rc, uint32_t arg_nBack) {
        int n = 0;
        for (int32_t y = arg_rc.top; y <= arg_rc.bottom; ++y)
            for (int32_t x = arg_rc.left; x <= arg_rc.right; ++x)
                n += Near(Pixel(x, y), arg_nBack) ? 0 : 1;
        return n;
    };
    EXPECT_GT(CountOther(OZRect(20, 70, 150, 24), kPanel), 20);
    EXPECT_GT(CountOther(OZRect(20, 20, 100, 30), kButton), 20);
    EXPECT_EQ(CountOther(OZRect(180, 100, 100, 80), kPanel), 0);
    OZSkin::Clear();
}

}   // namespace
