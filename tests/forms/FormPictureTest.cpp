// A small window of forms drawn by the CPU back end: the frame's background, the caption, a client
// GL form, a client GL form that reaches above the client area (clipped at the caption), and a child
// GL form laid over everything. The frame is saved as forms-window.png beside the test program.
#include "forms/FormTestSupport.h"
#include "graphics/GraphicsTestSupport.h"

#include "gui/OZFormGL.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace FormTest;

namespace {

const uint32_t kBack = 0xFF203040u;
const uint32_t kCaption = 0xFF808080u;
const uint32_t kPanel = 0xFFD07020u;
const uint32_t kHigh = 0xFFC02020u;
const uint32_t kPopup = 0xFF20A040u;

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

OZFormGL* NewPanel(OZForm* arg_pParent, uint32_t arg_bAsChild, const OZRect& arg_rc, const wchar_t* arg_pszPicture)
{
    OZFormGL* pForm = new OZFormGL(arg_pParent, "", arg_bAsChild);
    pForm->Release();
    pForm->SetBounds(arg_rc.left, arg_rc.top, arg_rc.width, arg_rc.height);
    pForm->SetBackground(arg_pszPicture, OZSkinColors());
    return pForm;
}

TEST(FormPicture, WindowOfFormsDrawnByTheCpuBackEnd)
{
    CLEAN clean;
    GraphicsTest::TempFolder oTemp;
    const struct
    {
        const wchar_t* pszFile;
        uint32_t nColor;
    } aImages[] = {{L"back.png", kBack},
                   {L"cap.png", kCaption},
                   {L"panel.png", kPanel},
                   {L"high.png", kHigh},
                   {L"popup.png", kPopup}};
    for (const auto& rImage : aImages)
    {
        const uint32_t nColor = rImage.nColor;
        oTemp.Write(rImage.pszFile,
                    GraphicsTest::MakePng(16, 16, false, [nColor](uint32_t, uint32_t) { return nColor; }));
    }
    const std::string sFolder(oTemp.Path().begin(), oTemp.Path().end());
    oTemp.Write(L"images.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin path=\"" + sFolder +
                                   "\"><back>back</back><cap>cap</cap><panel>panel</panel><high>high</high>"
                                   "<popup>popup</popup></skin>");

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

    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 300, 200);
    piTop->SetRenderer(piRenderer);
    piTop->SetBackground(L"back", OZSkinColors());
    piTop->GetFrame().Layout(24, 0, 0, 0);
    OZCaption* pCaption = piTop->GetFrame().GetCaption();
    pCaption->SetBackgrounds(L"cap", OZSkinColors(), L"cap", OZSkinColors());
    pCaption->ShowActive(0);
    NewPanel(piTop.PObject(), 0, OZRect(20, 20, 120, 80), L"panel");
    NewPanel(piTop.PObject(), 0, OZRect(200, -10, 50, 40), L"high");   // reaches 10 pixels into the caption
    NewPanel(piTop.PObject(), 1, OZRect(160, 100, 100, 60), L"popup");

    OZAutoInterface<WINGL::ISurface> piFrame = piGL->CreateSurfaceSized(300, 200);
    piFrame->BeginRender(WINGL::kAlphaTransparent, 1);
    piFrame->Clear();
    piTop->Paint(0);
    piFrame->EndRender();
    WINGL::OZSurfaceCPU* pFrame = GraphicsTest::Cpu(piFrame);
    ASSERT_NE(pFrame, nullptr);
    const auto Pixel = [pFrame](int32_t arg_nX, int32_t arg_nY) { return GraphicsTest::At(pFrame, arg_nX, arg_nY); };
    OZTestFolder::WriteBytes(ProgramFolder() + L"forms-window.png",
                             GraphicsTest::MakePng(300, 200, false, [&](uint32_t x, uint32_t y) {
                                 return Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
                             }));

    EXPECT_TRUE(Near(Pixel(10, 190), kBack));
    EXPECT_TRUE(Near(Pixel(100, 10), kCaption));
    EXPECT_TRUE(Near(Pixel(60, 80), kPanel));      // client (20, 20) lies below the 24-pixel caption
    EXPECT_TRUE(Near(Pixel(220, 30), kHigh));      // inside the client area
    EXPECT_TRUE(Near(Pixel(220, 20), kCaption));   // above it: clipped away
    EXPECT_TRUE(Near(Pixel(200, 130), kPopup));    // child forms are not clipped and lie on top
    EXPECT_TRUE(Near(Pixel(150, 110), kBack));
}

}   // namespace
