// The colour palette over a real window: what opening it reports, a turned wheel's caption, tint,
// sample and report, reset, where it pops up near the window's edges, and that once hidden it is
// released with nothing left in the name map.
#include "window/WindowTestSupport.h"

#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZPalette.h"
#include "gui/controls/OZWheel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace WindowTest;

class OZReceiver : public OZPalette::IOnColor
{
public:
    void OnColor(const OZColor& arg_rColor, int32_t arg_bReset) override
    {
        vCalls.emplace_back(arg_rColor, arg_bReset);
    }
    std::vector<std::pair<OZColor, int32_t>> vCalls;
};

std::vector<float> Rgba(const OZColor& arg_rColor)
{
    return {arg_rColor.fRed, arg_rColor.fGreen, arg_rColor.fBlue, arg_rColor.fAlpha};
}

std::vector<float> Rgba(const WINGL::MATERIAL& arg_rMaterial)
{
    return {arg_rMaterial.color[0], arg_rMaterial.color[1], arg_rMaterial.color[2], arg_rMaterial.color[3]};
}

OZStrW CaptionOf(const char* arg_pszGroup)
{
    OZGroup* pGroup = OZWinUIContext::_sDefault.GetControl<OZGroup>(arg_pszGroup);
    return pGroup ? pGroup->GetTitle()->GetText() : L"(none)";
}

// The pointer is the display's, shared with test programs running beside this one: the window
// answers the position the test sets.
class OZPointerWindow : public OZRecordingWindow
{
public:
    explicit OZPointerWindow(const OZAutoInterface<IRenderer>& arg_piRenderer) : OZRecordingWindow(arg_piRenderer) {}
    uint32_t GetCursorPos(OZPoint& arg_rPoint, uint32_t) override
    {
        arg_rPoint = ptMouse;
        return 1;
    }
    OZPoint ptMouse;
};

class Palette : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OZSettingsStore::SetFilePath(OZModalPhase::kFileColor,
                                     OZTestFolder::Root() + L"skins\\default\\forms\\color.xml");
        auto* pWindow = new OZPointerWindow(ui.piRenderer);
        piWindow = OZAutoInterface<OZPointerWindow>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(40, 50, 640, 480);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        PumpFor(20, kRunLoop);
        nForms = pWindow->GetChildFormCount();   // the window's own (its hint)
    }
    void TearDown() override
    {
        PumpFor(20, kRunLoop);
        piWindow = nullptr;
        TakeQuit();
    }
    // Opens a palette with the mouse at that point of the window.
    OZPalette* Open(int32_t arg_nX, int32_t arg_nY, const OZColor& arg_rColor)
    {
        piWindow->ptMouse = OZPoint(arg_nX, arg_nY);
        auto* pPalette = new OZPalette(piWindow.PObject(), &receiver, arg_rColor);
        pPalette->Release();   // the window's list holds it
        return pPalette;
    }

    GuiTest::FAKEUI ui;
    OZAutoInterface<OZPointerWindow> piWindow;
    OZReceiver receiver;
    size_t nForms = 0;
};

TEST_F(Palette, OpeningSetsTheWheelsAndReportsEachMix)
{
    OZPalette* pPalette = Open(100, 100, OZColor(0.2f, 0.4f, 0.6f, 0.3f));
    EXPECT_EQ(pPalette->IsVisible(), 1u);
    EXPECT_EQ(pPalette->GetParentForm(), piWindow.PObject());
    EXPECT_EQ(piWindow->GetFocusedForm(), pPalette);
    // The wheels were connected before being set: red alone, then green, then blue; alpha 1.
    ASSERT_EQ(receiver.vCalls.size(), 3u);
    EXPECT_EQ(Rgba(receiver.vCalls[0].first), (std::vector<float>{0.2f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Rgba(receiver.vCalls[1].first), (std::vector<float>{0.2f, 0.4f, 0.0f, 1.0f}));
    EXPECT_EQ(Rgba(receiver.vCalls[2].first), (std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f}));
    for (const auto& rCall : receiver.vCalls)
        EXPECT_EQ(rCall.second, 0);
    EXPECT_EQ(CaptionOf("groupred"), L"51");
    EXPECT_EQ(CaptionOf("groupgreen"), L"102");
    EXPECT_EQ(CaptionOf("groupblue"), L"153");
}

TEST_F(Palette, TurningAWheelTintsItAndReportsTheSample)
{
    Open(100, 100, OZColor(0.0f, 0.25f, 1.0f, 1.0f));
    receiver.vCalls.clear();
    OZWheel* pRed = OZWinUIContext::_sDefault.GetControl<OZWheel>("color_red");
    ASSERT_NE(pRed, nullptr);
    pRed->SetValue(0.5f, 0);
    EXPECT_EQ(CaptionOf("groupred"), L"127");
    EXPECT_EQ(Rgba(pRed->GetLook().material), (std::vector<float>{0.5f, 0.0f, 0.0f, 1.0f}));
    OZWheel* pBlue = OZWinUIContext::_sDefault.GetControl<OZWheel>("color_blue");
    EXPECT_EQ(Rgba(pBlue->GetLook().material), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    OZImage* pSample = OZWinUIContext::_sDefault.GetControl<OZImage>("sample");
    ASSERT_NE(pSample, nullptr);
    EXPECT_EQ(Rgba(pSample->GetLook().material), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
    ASSERT_EQ(receiver.vCalls.size(), 1u);
    EXPECT_EQ(Rgba(receiver.vCalls[0].first), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
    EXPECT_EQ(receiver.vCalls[0].second, 0);
    // A wheel already at its value reports nothing.
    pRed->SetValue(0.5f, 0);
    EXPECT_EQ(receiver.vCalls.size(), 1u);
}

TEST_F(Palette, ResetReportsWhiteClosesAndLeavesNothingBehind)
{
    Open(100, 100, OZColor(0.1f, 0.2f, 0.3f, 1.0f));
    receiver.vCalls.clear();
    OZButton* pReset = OZWinUIContext::_sDefault.GetControl<OZButton>("color_reset");
    ASSERT_NE(pReset, nullptr);
    // A real click, posted to the window.
    const OZRect rc = pReset->GetAbsoluteRect();
    const OZRect& rcPalette = *piWindow->GetChildForm(nForms)->GetBounds();
    const LPARAM lPoint = MAKELPARAM(rcPalette.left + rc.left + rc.width / 2, rcPalette.top + rc.top + rc.height / 2);
    PostMessageW(piWindow->GetHwnd(), WM_MOUSEMOVE, 0, lPoint);
    PostMessageW(piWindow->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
    PostMessageW(piWindow->GetHwnd(), WM_LBUTTONUP, 0, lPoint);
    ASSERT_TRUE(PumpUntil([&] { return !receiver.vCalls.empty(); }, 2000, kRunLoop));
    ASSERT_EQ(receiver.vCalls.size(), 1u);
    EXPECT_EQ(Rgba(receiver.vCalls[0].first), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(receiver.vCalls[0].second, 1);
    // Hidden, then released after the message: gone from the window and from the name map.
    ASSERT_TRUE(PumpUntil([&] { return piWindow->GetChildFormCount() == nForms; }, 2000, kRunLoop));
    for (const char* pszName : {"sample", "groupred", "color_red", "color_green", "color_blue", "color_reset"})
        EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>(pszName), nullptr) << pszName;
    EXPECT_EQ(piWindow->GetFocusedForm(), nullptr);
}

TEST_F(Palette, LosingTheFocusHidesAndReleasesIt)
{
    OZPalette* pPalette = Open(100, 100, OZColor());
    piWindow->SetFocus(piWindow.PObject());
    EXPECT_EQ(pPalette->IsVisible(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return piWindow->GetChildFormCount() == nForms; }, 2000, kRunLoop));
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>("color_red"), nullptr);
}

TEST_F(Palette, PopsUpBesideTheMouseAndStaysInsideTheWindow)
{
    const struct
    {
        int32_t nMouseX, nMouseY;
        int32_t nLeft, nTop;
    } aCases[] = {
        {100, 100, 116, 116},                     // 16 right of and below the mouse
        {630, 470, 444, 348},                     // near the bottom-right corner: the window's size less the palette's
        {600, 20, 444, 36},                       // near the right edge only
        {300, 479, 316, 348}, {-30, -20, 0, 0},   // left of and above the window
    };
    for (const auto& rCase : aCases)
    {
        OZPalette* pPalette = Open(rCase.nMouseX, rCase.nMouseY, OZColor());
        const OZRect& rc = *pPalette->GetBounds();
        EXPECT_EQ(rc.width, 196);
        EXPECT_EQ(rc.height, 132);
        EXPECT_EQ(rc.left, rCase.nLeft) << rCase.nMouseX << "," << rCase.nMouseY;
        EXPECT_EQ(rc.top, rCase.nTop) << rCase.nMouseX << "," << rCase.nMouseY;
        // Beyond the window's left and top edges, and far right.
        pPalette->PopupAt(-14, -3);
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        pPalette->PopupAt(5000, 7);
        EXPECT_EQ(rc.left, 444);
        EXPECT_EQ(rc.top, 7);
        pPalette->Show(0, 1);
        ASSERT_TRUE(PumpUntil([&] { return piWindow->GetChildFormCount() == nForms; }, 2000, kRunLoop));
    }
}

}   // namespace
