// A small window of forms drawn by the CPU back end: the frame's background, the caption, a client
// GL form, a client GL form that reaches above the client area (clipped at the caption), and a child
// GL form laid over everything. The frame is saved as forms-window.png beside the test program.
#include "forms/FormTestSupport.h"
#include "gui/SkinPictureScene.h"

#include "gui/OZFormGL.h"

#include <gtest/gtest.h>

using namespace FormTest;
using GuiTest::NearArgb;

namespace {

const uint32_t kBack = 0xFF203040u;
const uint32_t kCaption = 0xFF808080u;
const uint32_t kPanel = 0xFFD07020u;
const uint32_t kHigh = 0xFFC02020u;
const uint32_t kPopup = 0xFF20A040u;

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
    GuiTest::SkinPictureScene scene;
    scene.AddFlat(L"back", 16, 16, kBack);
    scene.AddFlat(L"cap", 16, 16, kCaption);
    scene.AddFlat(L"panel", 16, 16, kPanel);
    scene.AddFlat(L"high", 16, 16, kHigh);
    scene.AddFlat(L"popup", 16, 16, kPopup);
    ASSERT_TRUE(scene.Start());

    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 300, 200);
    piTop->SetRenderer(scene.Renderer());
    piTop->SetBackground(L"back", OZSkinColors());
    piTop->GetFrame().Layout(24, 0, 0, 0);
    OZCaption* pCaption = piTop->GetFrame().GetCaption();
    pCaption->SetBackgrounds(L"cap", OZSkinColors(), L"cap", OZSkinColors());
    pCaption->ShowActive(0);
    NewPanel(piTop.PObject(), 0, OZRect(20, 20, 120, 80), L"panel");
    NewPanel(piTop.PObject(), 0, OZRect(200, -10, 50, 40), L"high");   // reaches 10 pixels into the caption
    NewPanel(piTop.PObject(), 1, OZRect(160, 100, 100, 60), L"popup");

    ASSERT_TRUE(scene.Draw(300, 200, [&](int) { piTop->Paint(0); }));
    const auto Pixel = [&](int32_t arg_nX, int32_t arg_nY) { return scene.Pixel(arg_nX, arg_nY); };
    scene.Save(L"forms-window.png");

    EXPECT_TRUE(NearArgb(Pixel(10, 190), kBack));
    EXPECT_TRUE(NearArgb(Pixel(100, 10), kCaption));
    EXPECT_TRUE(NearArgb(Pixel(60, 80), kPanel));      // client (20, 20) lies below the 24-pixel caption
    EXPECT_TRUE(NearArgb(Pixel(220, 30), kHigh));      // inside the client area
    EXPECT_TRUE(NearArgb(Pixel(220, 20), kCaption));   // above it: clipped away
    EXPECT_TRUE(NearArgb(Pixel(200, 130), kPopup));    // child forms are not clipped and lie on top
    EXPECT_TRUE(NearArgb(Pixel(150, 110), kBack));
}

}   // namespace
