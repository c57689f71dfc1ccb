// Every control of the widget set on one form (tests/window/skins/allcontrols/), in its usual states,
// in a real window drawn by a graphics back end. The screen is saved as controls-all-<back end>.png
// beside the test program for people to look at, with the combo box's drop-down open in
// controls-all-dropdown-<back end>.png. The checks ask that each control drew something where the
// layout puts it, that the states differ where their pictures do, and what the screen once showed
// wrong: the title whole and in the middle of the caption, the focused field's text, the captions
// centred, the drop-down's background over all of it.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/cpu/OZWinGLCPU.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZDC.h"
#include "gui/OZDockable.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZDisplay.h"
#include "gui/controls/OZEdit.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZMIP.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "support/OZTestListeners.h"
#include "support/OZTestPointer.h"
#include "support/OZTestPointerStandIn.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace WindowTest;
using ScreenshotCheck::NearRgb;

// The test's own pictures, by name: flat colours (AARRGGBB) of the given size.
const struct
{
    const char* pszName;
    uint32_t nWidth, nHeight;
    uint32_t nColor;
    const char* pszAttributes;
} kSolids[] = {
    {"panel", 16, 16, 0xFF1C2026, " margins=\"2 2\""},
    {"checkoff", 18, 18, 0xFF50565E, ""},
    {"checkon", 18, 18, 0xFF2A7FD4, ""},
    {"ledoff", 16, 16, 0xFF402020, ""},
    {"ledon", 16, 16, 0xFFFF3030, ""},
    {"focus", 40, 40, 0x402A7FD4, ""},
    {"field", 16, 16, 0xFFD8DCE0, " margins=\"2 2\""},
    {"fieldfoc", 16, 16, 0xFFF4F0C0, " margins=\"2 2\""},
    {"trackbg", 16, 6, 0xFF101418, ""},
    {"trackbgv", 6, 16, 0xFF101418, ""},
    {"handle", 12, 20, 0xFFC0C8D0, ""},
    {"handleovr", 12, 20, 0xFFE0E8F0, ""},
    {"ssegbg", 16, 16, 0xFF0A0C0E, ""},
    {"meterbg", 14, 16, 0xFF0A0C0E, ""},
    {"barbg", 16, 16, 0xFF0A0C0E, " margins=\"2 2\""},
    {"bar", 16, 16, 0xFF2A9F54, ""},
    {"scopebg", 16, 16, 0xFF000000, ""},
    {"scrollbg", 10, 10, 0xFF30363E, ""},
    {"scrollhandle", 10, 10, 0xFF8A929C, ""},
    {"page", 16, 16, 0xFF262C34, ""},
    {"listbg", 16, 16, 0xFF14181C, ""},
    {"item", 16, 16, 0xFF262C34, ""},
    {"itemovr", 16, 16, 0xFF3A424C, ""},
    {"itemsel", 16, 16, 0xFF2A7FD4, ""},
    {"taboff", 16, 16, 0xFF30363E, ""},
    {"tabon", 16, 16, 0xFF2A7FD4, ""},
};

const uint32_t kPanel = 0xFF1C2026;

// A 16 x 24 seven-segment glyph of the strip: 0-9, blank, empty sign, minus, plus.
bool Lit(uint32_t arg_nGlyph, uint32_t x, uint32_t y)
{
    static const uint8_t kMasks[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D,
                                     0x07, 0x7F, 0x6F, 0x00, 0x00, 0x40, 0x40};
    const bool bSegments[7] = {
        y >= 1 && y <= 2 && x >= 3 && x <= 12,    x >= 13 && x <= 14 && y >= 3 && y <= 10,
        x >= 13 && x <= 14 && y >= 13 && y <= 20, y >= 21 && y <= 22 && x >= 3 && x <= 12,
        x >= 1 && x <= 2 && y >= 13 && y <= 20,   x >= 1 && x <= 2 && y >= 3 && y <= 10,
        y >= 11 && y <= 12 && x >= 3 && x <= 12,
    };
    for (int s = 0; s < 7; ++s)
    {
        if ((kMasks[arg_nGlyph] >> s & 1) && bSegments[s])
            return true;
    }
    return arg_nGlyph == 13 && x >= 7 && x <= 8 && y >= 6 && y <= 17;
}

// Writes the pictures into the folder, and one image list of them and of the default skin's
// pictures (the surface server reads one list); answers the list's path.
OZStrW WritePictures(const OZTestFolder& arg_rFolder, const OZStrW& arg_sRoot)
{
    const OZStrW& sFolderW = arg_rFolder.Path();
    const std::string sFolder(sFolderW.begin(), sFolderW.end());
    const std::string sPath = " path=\"" + sFolder + "\"";
    std::string sList;
    for (const auto& rSolid : kSolids)
    {
        const uint32_t nColor = rSolid.nColor;
        const std::string sName = rSolid.pszName;
        OZTestFolder::WriteBytes(arg_rFolder.Path(OZStrW(sName.begin(), sName.end()) + L".png"),
                                 GraphicsTest::MakePng(rSolid.nWidth, rSolid.nHeight, true,
                                                       [nColor](uint32_t, uint32_t) { return nColor; }));
        sList += "<" + sName + sPath + rSolid.pszAttributes + ">" + sName + "</" + sName + ">";
    }
    // The meter's stripe runs from green at the bottom to red at the top.
    OZTestFolder::WriteBytes(arg_rFolder.Path(L"meterstripe.png"),
                             GraphicsTest::MakePng(10, 156, true, [](uint32_t, uint32_t y) {
                                 const uint32_t nRed = 255 * (155 - y) / 155;
                                 return 0xFF000000u | (nRed << 16) | ((255 - nRed) << 8) | 0x20;
                             }));
    OZTestFolder::WriteBytes(arg_rFolder.Path(L"glyphs.png"),
                             GraphicsTest::MakePng(16 * 14, 24, true, [](uint32_t x, uint32_t y) {
                                 return Lit(x / 16, x % 16, y) ? 0xFFFF5020u : 0xFF2A1008u;
                             }));
    // A picture with a corner mark, so that its fits tell apart.
    OZTestFolder::WriteBytes(arg_rFolder.Path(L"picture.png"),
                             GraphicsTest::MakePng(60, 60, true, [](uint32_t x, uint32_t y) {
                                 if (x < 12 && y < 12)
                                     return 0xFFFFD040u;
                                 return ((x / 10 + y / 10) % 2) ? 0xFF4060A0u : 0xFF304880u;
                             }));
    sList += "<meterstripe" + sPath + ">meterstripe</meterstripe><glyphs" + sPath +
             " frames=\"16 24 14\">glyphs</glyphs><picture" + sPath + ">picture</picture>";
    // The default skin's entries, found in its own folder.
    const std::string sDefault = OZTestFolder::ReadBytes(arg_sRoot + L"skins\\default\\images.xml");
    const size_t nOpen = sDefault.find('>', sDefault.find("<images"));
    const size_t nClose = sDefault.rfind("</images>");
    EXPECT_TRUE(nOpen != std::string::npos && nClose != std::string::npos);
    const std::string sDefaultFolder(arg_sRoot.begin(), arg_sRoot.end());
    OZTestFolder::WriteBytes(arg_rFolder.Path(L"images.xml"),
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<images path=\"" + sDefaultFolder +
                                 "skins\\default\\images\">" + sList + sDefault.substr(nOpen + 1, nClose - nOpen - 1) +
                                 "</images>");
    return arg_rFolder.Path(L"images.xml");
}

int Brightness(uint32_t arg_nColor)
{
    return static_cast<int>(((arg_nColor >> 16) & 0xFF) + ((arg_nColor >> 8) & 0xFF) + (arg_nColor & 0xFF)) / 3;
}

// The smallest rectangle holding every pixel of the area that the test takes for ink (empty: none).
template <class INK>
OZRect Ink(const std::vector<uint32_t>& arg_rvPixels, int32_t arg_nWidth, const OZRect& arg_rArea, INK arg_fnInk)
{
    int32_t nLeft = INT32_MAX, nTop = INT32_MAX, nRight = -1, nBottom = -1;
    const int32_t nHeight = static_cast<int32_t>(arg_rvPixels.size()) / arg_nWidth;
    for (int32_t y = std::max(arg_rArea.top, 0); y <= arg_rArea.bottom && y < nHeight; ++y)
    {
        for (int32_t x = std::max(arg_rArea.left, 0); x <= arg_rArea.right && x < arg_nWidth; ++x)
        {
            if (!arg_fnInk(arg_rvPixels[static_cast<size_t>(y) * arg_nWidth + x]))
                continue;
            nLeft = std::min(nLeft, x), nRight = std::max(nRight, x);
            nTop = std::min(nTop, y), nBottom = std::max(nBottom, y);
        }
    }
    return nRight < 0 ? OZRect(0, 0, 0, 0) : OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}

// How far a pixel copied from the screen may stray from the colour painted, in each of red, green, blue.
constexpr int kTolerance = 2;

struct BACKENDCASE
{
    const char* pszName;
    int32_t nApi;
    const wchar_t* pszScreenshot;
    const wchar_t* pszDropDownScreenshot;
};

class AllControls : public ::testing::TestWithParam<BACKENDCASE>
{
protected:
    void TearDown() override
    {
        piGL = nullptr;   // the window and the root hold it as long as they need it
        piWindow = nullptr;
        piRoot = nullptr;
        OZSkin::Clear();
        PumpFor(0, kRunLoop);
        TakeQuit();
    }

    // The form of every control (tests/window/skins/allcontrols/) on a 720 x 520 window at (20, 20)
    // drawn by the case's back end, active; null (the reason reported) when something did not come up.
    OZFormOS* Build(const OZTestFolder& arg_rFolder)
    {
        const OZStrW sPictures = WritePictures(arg_rFolder, OZTestFolder::Root());
        const OZStrW sSkin = OZTestFolder::Root() + L"tests\\window\\skins\\allcontrols\\";
        piRoot = UiTest::NewRoot();
        OZAutoInterface<IRenderer> piRenderer = UiTest::NewRenderer(piRoot);
        auto* pWindow = new OZFormOS(piRenderer);
        piWindow = OZAutoInterface<OZFormOS>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(20, 20, 720, 520);
        pWindow->Validate();
        EXPECT_NE(pWindow->GetHwnd(), nullptr);
        if (!pWindow->GetHwnd())
            return nullptr;
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        KeepOnTop(pWindow->GetHwnd());

        piGL = WINGL::CreateWinGL(static_cast<WINGL::eAPI>(GetParam().nApi), pWindow->GetHwnd(), 1);
        EXPECT_TRUE(piGL) << GetParam().pszName;
        if (!piGL)
            return nullptr;
        piRoot->SetRenderer(piGL);
        piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{sPictures});

        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        const bool bStyles = styles.Load(sSkin + L"styles.xml");
        EXPECT_TRUE(bStyles);
        OZXmlDocument form = OZXmlDocument::New();
        const bool bForm = form.Load(sSkin + L"form.xml");
        EXPECT_TRUE(bForm);
        if (!bStyles || !bForm)
            return nullptr;
        OZSkin::LoadStyles(styles.GetRoot());
        OZLoc::SetFolder(sSkin);
        OZLoc::SetLanguage(L"en");
        pWindow->ReadSkin(form.GetRoot(), &context);
        pWindow->OnActivate();
        return pWindow;
    }

    OZWinUIContext context;   // outlives the window, whose controls unregister from it
    OZAutoInterface<OZWinUI> piRoot;
    OZAutoInterface<OZFormOS> piWindow;
    OZAutoInterface<WINGL::IWinGL> piGL;
};

TEST_P(AllControls, EveryControlDrawsInItsUsualStates)
{
    OZTestFolder oFolder(L"allcontrols");
    OZFormOS* pWindow = Build(oFolder);
    ASSERT_NE(pWindow, nullptr);

    // The states the skin cannot give.
    const auto Get = [&](const char* arg_pszId) {
        OZControl* p = context.GetControl<OZControl>(arg_pszId);
        EXPECT_NE(p, nullptr) << arg_pszId;
        return p;
    };
    context.GetControl<OZButton>("btn_hover")->OnMouseEnter(OZModifiers());
    context.GetControl<OZButton>("btn_pressed")->OnMouseDown(OZPoint(5, 5), OZModifiers(1, 0, 0, 0));
    context.GetControl<OZButtonSwitch>("switch_on")->SetValue(1);
    auto* pFocus = context.GetControl<OZEdit>("edit_focus");
    pFocus->SetFocus(pFocus);
    context.GetControl<OZMIP>("mip")->SetValue(0.75f);
    context.GetControl<OZPeakMeter>("meter_l")->SetLevel(1.0f);
    context.GetControl<OZPeakMeter>("meter_r")->SetLevel(0.1f);
    context.GetControl<OZPeakMeter>("meter_h")->SetLevel(0.3f);
    context.GetControl<OZSSEG>("sseg")->SetNumber(-1234);
    auto* pProgress = context.GetControl<OZProgressBar>("progress");
    pProgress->Fire(0.6f, 0);
    pProgress->SetText(L"60 %");
    auto* pScope = context.GetControl<OZDisplay>("scope");
    std::vector<float> vfWave(326);
    for (size_t i = 0; i < vfWave.size(); ++i)
        vfWave[i] = 0.8f * std::sin(static_cast<float>(i) * 0.06f);
    pScope->PushBlock(vfWave.data(), vfWave.size(), 0);
    context.GetControl<OZComboBox>("combo")->SelectById(0);
    auto* pList = context.GetControl<OZListView>("list");
    pList->Select(pList->GetItems()[2]);

    pScope->SetScale(1.0f, 1);
    PumpFor(100, kRunLoop);
    pScope->PushBlock(vfWave.data(), vfWave.size(), 0);
    PumpFor(300, kRunLoop);   // the fades of the states run out; the meters fall too slowly to see

    // A GPU back end under load may show its first frames late: the test reads the first frame the
    // screen shows with the panel and a button drawn.
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vPixels;
    const auto Pixel = [&](int32_t x, int32_t y) { return vPixels[static_cast<size_t>(y) * nWidth + x]; };
    // A point of a control, in window pixels, from its own top-left.
    const auto At = [&](const char* arg_pszId, int32_t arg_nX, int32_t arg_nY) {
        const OZRect rc = Get(arg_pszId)->GetAbsoluteRect();
        return Pixel(rc.left + arg_nX, rc.top + arg_nY);
    };
    PumpUntil(
        [&] {
            vPixels = Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return nWidth == 720 && nHeight == 520 && NearRgb(Pixel(705, 280), kPanel, kTolerance) &&
                   NearRgb(At("btn_plain", 4, 4), 0xFF3A424C, kTolerance);
        },
        15000, kRunLoop);
    SavePixels(GetParam().pszScreenshot, nWidth, nHeight, vPixels);
    ASSERT_EQ(nWidth, 720);
    ASSERT_EQ(nHeight, 520);

    // Every control drew something other than the panel inside its rectangle.
    for (const char* pszId :
         {"btn_plain",  "btn_hover",      "btn_pressed", "btn_disabled", "check_off", "check_on",  "switch_off",
          "switch_on",  "led_off",        "led_on",      "wheel_min",    "wheel_mid", "wheel_max", "mip",
          "group",      "label_in_group", "edit_plain",  "edit_focus",   "track_h",   "track_v",   "meter_l",
          "meter_r",    "meter_h",        "ruler",       "sseg",         "progress",  "scope",     "image_stretch",
          "image_crop", "image_prop",     "label_plain", "scrollbox",    "combo",     "list",      "tabs"})
    {
        const OZRect rc = Get(pszId)->GetAbsoluteRect();
        int nDrawn = 0;
        for (int32_t y = rc.top; y <= rc.bottom && y < nHeight; ++y)
        {
            for (int32_t x = rc.left; x <= rc.right && x < nWidth; ++x)
                nDrawn += NearRgb(Pixel(x, y), kPanel, kTolerance) ? 0 : 1;
        }
        EXPECT_GT(nDrawn, rc.width * rc.height / 50) << pszId;
    }
    // States show their own pictures.
    EXPECT_TRUE(NearRgb(At("check_off", 9, 9), 0xFF50565E, kTolerance)) << std::hex << At("check_off", 9, 9);
    EXPECT_TRUE(NearRgb(At("check_on", 9, 9), 0xFF2A7FD4, kTolerance)) << std::hex << At("check_on", 9, 9);
    EXPECT_TRUE(NearRgb(At("led_off", 8, 8), 0xFF402020, kTolerance)) << std::hex << At("led_off", 8, 8);
    EXPECT_TRUE(NearRgb(At("led_on", 8, 8), 0xFFFF3030, kTolerance)) << std::hex << At("led_on", 8, 8);
    EXPECT_TRUE(NearRgb(At("btn_plain", 4, 4), 0xFF3A424C, kTolerance)) << std::hex << At("btn_plain", 4, 4);
    EXPECT_TRUE(NearRgb(At("btn_hover", 4, 4), 0xFF4E5864, kTolerance)) << std::hex << At("btn_hover", 4, 4);
    EXPECT_TRUE(NearRgb(At("btn_pressed", 4, 4), 0xFF2A7FD4, kTolerance)) << std::hex << At("btn_pressed", 4, 4);
    EXPECT_FALSE(NearRgb(At("switch_on", 4, 4), At("switch_off", 4, 4), kTolerance));
    // The focused field's text is selected from its left edge on: its background shows at the right.
    EXPECT_TRUE(NearRgb(At("edit_focus", 140, 4), 0xFFF4F0C0, kTolerance)) << std::hex << At("edit_focus", 140, 4);
    EXPECT_TRUE(NearRgb(At("edit_plain", 4, 4), 0xFFD8DCE0, kTolerance)) << std::hex << At("edit_plain", 4, 4);
    // The progress bar is filled to 60 %; the crop fit shows the picture's corner mark at its size.
    EXPECT_TRUE(NearRgb(At("progress", 40, 14), 0xFF2A9F54, 4)) << std::hex << At("progress", 40, 14);
    EXPECT_TRUE(NearRgb(At("progress", 200, 14), 0xFF0A0C0E, 4)) << std::hex << At("progress", 200, 14);
    EXPECT_TRUE(NearRgb(At("image_crop", 5, 5), 0xFFFFD040, kTolerance)) << std::hex << At("image_crop", 5, 5);
    EXPECT_FALSE(NearRgb(At("image_crop", 5, 20), 0xFFFFD040, kTolerance));
    EXPECT_TRUE(NearRgb(At("image_stretch", 10, 10), 0xFFFFD040, kTolerance))
        << std::hex << At("image_stretch", 10, 10);
    // The list shows the third item selected.
    const OZSize& szItem = pList->GetItemsSize();
    EXPECT_TRUE(NearRgb(At("list", 20, 2 * (szItem.height + 2) + 10), 0xFF2A7FD4, kTolerance))
        << std::hex << At("list", 20, 2 * (szItem.height + 2) + 10);

    // What the screen showed wrong once. The form's title is whole (nothing of it cut at the top)
    // and in the middle of the caption bar.
    OZCaption* pCaption = pWindow->GetFrame().GetCaption();
    OZLabel* pTitle = pCaption->GetTitle();
    OZFont titleFont = pTitle->GetParaStyle()._oFont;
    const int32_t nLine = GuiTest::LineHeight(titleFont.GetHandle());
    const OZRect rcCaption = pCaption->GetAbsoluteRect();
    const OZRect rcTitle = pTitle->GetAbsoluteRect();
    EXPECT_EQ(rcTitle.height, nLine + 2);
    EXPECT_EQ(rcTitle.top - rcCaption.top, OZWinUI::CenterOffset(rcCaption.height, rcTitle.height));
    const OZRect rcTitleInk = Ink(vPixels, nWidth, rcTitle, [](uint32_t c) { return Brightness(c) > 160; });
    EXPECT_GE(rcTitleInk.height, nLine / 2) << "the title's letters are whole";
    EXPECT_GT(rcTitleInk.top, rcTitle.top) << "nothing of the title is cut at its top";
    EXPECT_LT(rcTitleInk.bottom, rcTitle.bottom);
    // The focused field shows its text, from the start of its text area.
    const OZRect rcFocus = Get("edit_focus")->GetAbsoluteRect();
    const OZRect rcFocusInk = Ink(vPixels, nWidth, rcFocus, [](uint32_t c) { return Brightness(c) < 80; });
    EXPECT_GT(rcFocusInk.width, 20) << "the focused field's text shows";
    EXPECT_LT(rcFocusInk.left, rcFocus.left + 12);
    // Button, switch and combo captions are centred.
    for (const char* pszId : {"btn_plain", "btn_hover", "btn_pressed", "switch_off", "switch_on", "combo"})
    {
        const OZRect rc = Get(pszId)->GetAbsoluteRect();
        const OZRect rcInk = Ink(vPixels, nWidth, rc, [](uint32_t c) { return Brightness(c) > 160; });
        ASSERT_GT(rcInk.width, 4) << pszId;
        EXPECT_NEAR(rcInk.left + rcInk.width / 2.0, rc.left + rc.width / 2.0, 3.0) << pszId;
        EXPECT_NEAR(rcInk.top + rcInk.height / 2.0, rc.top + rc.height / 2.0, 3.0) << pszId;
    }

    // The combo box's drop-down: its background covers it whole, and the chosen entry stands out.
    auto* pCombo = context.GetControl<OZComboBox>("combo");
    pCombo->Open();
    OZMenu& rDropDown = pCombo->GetMenu();
    const OZRect rcDrop = *rDropDown.GetBounds();
    PumpUntil(
        [&] {
            vPixels = Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return NearRgb(Pixel(rcDrop.right - 3, rcDrop.bottom - 3), 0xFF14181C, kTolerance);
        },
        5000, kRunLoop);
    SavePixels(GetParam().pszDropDownScreenshot, nWidth, nHeight, vPixels);
    EXPECT_EQ(rcDrop.height, 3 * 20);
    for (const OZPoint& pt : {OZPoint(rcDrop.right - 3, rcDrop.bottom - 3), OZPoint(rcDrop.right - 3, rcDrop.top + 25),
                              OZPoint(rcDrop.left + rcDrop.width / 2, rcDrop.bottom - 2)})
    {
        EXPECT_TRUE(NearRgb(Pixel(pt.x, pt.y), 0xFF14181C, kTolerance))
            << pt.x << "," << pt.y << " " << std::hex << Pixel(pt.x, pt.y);
    }
    const OZRect rcChosen(rcDrop.left, rcDrop.top, rcDrop.width, 20);
    const OZRect rcChosenInk = Ink(vPixels, nWidth, rcChosen, [](uint32_t c) { return NearRgb(c, 0xFFFFD24A, 40); });
    EXPECT_GT(rcChosenInk.width, 10) << "the chosen entry is written in its own colour";
    rDropDown.Show(0);

    // Unwind the press so that no capture outlives the test.
    context.GetControl<OZButton>("btn_pressed")->OnMouseUp(OZPoint(500, 500), OZModifiers());
}

TEST_P(AllControls, ChangedLooksDrawOnlyTheirPartsAndShowWhatAWholeFrameShows)
{
    OZTestFolder oFolder(L"allcontrols-parts");
    OZFormOS* pWindow = Build(oFolder);
    ASSERT_NE(pWindow, nullptr);
    ASSERT_EQ(piGL->KeepsFrames(), 1u) << GetParam().pszName;
    int32_t nWidth = 0, nHeight = 0;
    // The window settles: the first frames shown, the fades of the first states run out.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<uint32_t> vPixels = Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return nWidth == 720 && nHeight == 520 && NearRgb(vPixels[280 * 720 + 705], kPanel, kTolerance);
        },
        15000, kRunLoop));
    PumpFor(300, kRunLoop);
    const std::vector<uint32_t> vBefore = Capture(pWindow->GetHwnd(), nWidth, nHeight);
    const uint32_t nWhole = pWindow->GetWholeFrames();
    const uint32_t nParts = pWindow->GetPartFrames();

    // A mark in the panel far from every control that changes: a frame that drew there would wipe
    // it out. Only the CPU back end's window image can be written from here.
    auto* pCpu = dynamic_cast<WINGL::OZWinGLCPU*>(piGL.PObject());
    auto* pImage = pCpu ? dynamic_cast<WINGL::OZSurfaceCPU*>(pCpu->GetWindowSurface()) : nullptr;
    const auto Mark = [&]() -> uint32_t& {
        return pImage->GetPixels()[static_cast<size_t>(280) * pImage->GetPitch() + 705];
    };
    if (pImage)
        Mark() = 0xFF00FF00u;

    // Levels, numbers, a trace, a filled bar with its caption and a lamp change, as the audio and
    // meter threads change them.
    auto* pScope = context.GetControl<OZDisplay>("scope");
    std::vector<float> vfWave(326);
    for (size_t i = 0; i < vfWave.size(); ++i)
        vfWave[i] = 0.8f * std::sin(static_cast<float>(i) * 0.06f);
    std::thread([&] {
        context.GetControl<OZSSEG>("sseg")->SetNumber(-1234);
        context.GetControl<OZProgressBar>("progress")->Fire(0.6f, 0);
        context.GetControl<OZProgressBar>("progress")->SetText(L"60 %");
        pScope->PushBlock(vfWave.data(), vfWave.size(), 0);
    }).join();
    context.GetControl<OZMIP>("mip")->SetValue(0.75f);
    ASSERT_TRUE(PumpUntil([&] { return pWindow->GetPartFrames() > nParts; }, 5000, kRunLoop));
    pScope->PushBlock(vfWave.data(), vfWave.size(), 0);   // the trace's first block only sizes its history
    PumpFor(300, kRunLoop);
    // A frame of parts is shown as it is drawn, not through a paint message (each costs the window
    // server several round trips): the window is left with nothing to repaint.
    ASSERT_TRUE(OZTestPump::WaitFor([&] { return piGL->IsBehind() == 0; }, 5000, 5));
    const uint32_t nShown = pWindow->GetPartFrames();
    context.GetControl<OZSSEG>("sseg")->SetNumber(-1235);
    pWindow->Paint(GetTickCount());
    EXPECT_EQ(pWindow->GetPartFrames(), nShown + 1);
    EXPECT_FALSE(GetUpdateRect(pWindow->GetHwnd(), nullptr, FALSE)) << "no paint message is asked for";
    context.GetControl<OZSSEG>("sseg")->SetNumber(-1234);
    PumpFor(100, kRunLoop);
    EXPECT_EQ(pWindow->GetWholeFrames(), nWhole) << "no frame drew the whole window";
    if (pImage)
    {
        EXPECT_EQ(Mark(), 0xFF00FF00u) << "the frames drew only the changed parts";
    }
    std::vector<uint32_t> vParts;
    ASSERT_TRUE(PumpUntil(
        [&] {
            vParts = Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return nWidth == 720 && nHeight == 520;
        },
        5000, kRunLoop));
    const std::string sName = GetParam().pszName;
    SavePixels((L"controls-parts-" + std::wstring(sName.begin(), sName.end()) + L".png").c_str(), nWidth, nHeight,
               vParts);

    // The same state drawn whole.
    pWindow->Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return pWindow->GetWholeFrames() > nWhole; }, 5000, kRunLoop));
    PumpFor(100, kRunLoop);
    if (pImage)
    {
        EXPECT_NE(Mark(), 0xFF00FF00u) << "a whole frame draws over the mark";
    }
    std::vector<uint32_t> vWhole;
    ASSERT_TRUE(PumpUntil(
        [&] {
            vWhole = Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return nWidth == 720 && nHeight == 520 && NearRgb(vWhole[280 * 720 + 705], kPanel, kTolerance);
        },
        5000, kRunLoop));
    ASSERT_EQ(vParts.size(), vWhole.size());
    size_t nChanged = 0, nDiffer = 0;
    for (size_t i = 0; i < vWhole.size(); ++i)
    {
        nChanged += NearRgb(vBefore[i], vWhole[i], kTolerance) ? 0 : 1;
        // The mark was never shown (the frames showed only their parts) but may be on the screen.
        if (pImage && i == 280 * 720 + 705)
            continue;
        nDiffer += NearRgb(vParts[i], vWhole[i], kTolerance) ? 0 : 1;
    }
    EXPECT_GT(nChanged, 1000u) << "the looks changed";
    EXPECT_EQ(nDiffer, 0u) << "the frames of parts show what a whole frame shows";
}

// Gestures that end away from where they began, pictured: a press on a button whose hint shows,
// dragged out of the window and let go there, and the same press given up (another window took the
// pointer) with the button still down. Neither leaves a hint, a hover or a pressed look behind, and
// neither clicks. The pointer is the test's own: the messages say where it is.
TEST_P(AllControls, GesturesEndedOutsideOrGivenUpLeaveNoHintHoverOrPressedLook)
{
    OZTestFolder oFolder(L"allcontrols");
    OZFormOS* pWindow = Build(oFolder);
    ASSERT_NE(pWindow, nullptr);
    GuiTest::PlacePointer(2, 2);   // away from the window: the display's pointer sends it nothing
    OZTestPointerStandIn pointer;
    auto* pButton = context.GetControl<OZButton>("btn_plain");
    ASSERT_NE(pButton, nullptr);
    pButton->SetHint(L"Plays", 0);
    auto piClicks = ValueTest::New<ValueTest::OZPlainCounter>();
    pButton->AddClickListener(OZAutoInterface<IEvent>(piClicks));
    HWND hwnd = pWindow->GetHwnd();
    HWND hwndOther = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
    const auto Deliver = [&](UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint) {
        pointer.Deliver(hwnd, arg_nMessage, arg_wParam, arg_rPoint);
    };
    const OZRect rc = pButton->GetAbsoluteRect();
    const OZPoint ptButton(rc.left + rc.width / 2, rc.top + rc.height / 2);
    const OZPoint ptOutside(-60, ptButton.y);
    const OZPoint ptBlank(700, 500);
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vPixels;
    const auto ButtonLook = [&] { return vPixels[static_cast<size_t>(rc.top + 4) * nWidth + rc.left + 4]; };
    const std::string sName = GetParam().pszName;
    const std::wstring sBackEnd(sName.begin(), sName.end());

    struct CASE
    {
        const char* pszName;
        const wchar_t* pszPicture;
        bool bGiveUp;   // else the press is let go outside the window
    };
    const CASE aCases[] = {
        {"let go outside", L"gesture-let-go-outside-", false},
        {"given up", L"gesture-given-up-", true},
    };
    for (const CASE& rCase : aCases)
    {
        // The pointer rests on the button until its hint shows, then presses and drags out.
        Deliver(WM_MOUSEMOVE, 0, ptBlank);
        Deliver(WM_MOUSEMOVE, 0, ptButton);
        EXPECT_TRUE(pWindow->GetHint().GetTimer().IsRunning() || pWindow->GetHint().IsVisible()) << rCase.pszName;
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, ptButton);
        Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptButton.x + 40, ptButton.y));
        EXPECT_FALSE(pWindow->GetHint().IsVisible()) << rCase.pszName << ": a drag hides the hint";
        if (rCase.bGiveUp)
        {
            // Another window takes the pointer; the button stays down and comes up over the button.
            SetCapture(hwndOther);
            ReleaseCapture();
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, ptBlank);
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, ptButton);
            Deliver(WM_LBUTTONUP, 0, ptButton);
            Deliver(WM_MOUSEMOVE, 0, ptBlank);
        }
        else
        {
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, ptOutside);
            Deliver(WM_LBUTTONUP, 0, ptOutside);   // no move follows: the pointer stays outside
        }
        PumpFor(700, kRunLoop);   // a hint asked for would show by now; the looks' fades run out
        vPixels = Capture(hwnd, nWidth, nHeight);
        SavePixels((rCase.pszPicture + sBackEnd + L".png").c_str(), nWidth, nHeight, vPixels);
        ASSERT_EQ(nWidth, 720);
        EXPECT_FALSE(pWindow->GetHint().IsVisible()) << rCase.pszName;
        EXPECT_FALSE(pWindow->GetHint().GetTimer().IsRunning()) << rCase.pszName;
        EXPECT_EQ(OZControl::_pCaptured, nullptr) << rCase.pszName;
        EXPECT_NE(OZControl::_pHovered, pButton) << rCase.pszName;
        // The press left the button focused, which its style shows in the hover colour: neither the
        // hover nor the pressed look stays on.
        EXPECT_FALSE(NearRgb(ButtonLook(), 0xFF2A7FD4, kTolerance)) << rCase.pszName << std::hex << " " << ButtonLook();
        EXPECT_EQ(pButton->GetBackgroundLook().aAlpha[OZButton::kOvr].fCur, 0.0f) << rCase.pszName;
        EXPECT_EQ(pButton->GetBackgroundLook().aAlpha[OZButton::kPre].fCur, 0.0f) << rCase.pszName;
        EXPECT_EQ(piClicks->vnUsers.size(), 0u) << rCase.pszName;
    }
    DestroyWindow(hwndOther);
}

// A panel dragged by its caption over a docked panel's edge shows the docking overlay there; given
// up (Escape) or let go outside the window, the drag leaves no overlay behind and docks nothing.
TEST_P(AllControls, APanelDragGivenUpOrLetGoOutsideLeavesNoOverlay)
{
    OZTestFolder oFolder(L"allcontrols");
    OZFormOS* pWindow = Build(oFolder);
    ASSERT_NE(pWindow, nullptr);
    GuiTest::PlacePointer(2, 2);   // away from the window: the display's pointer sends it nothing
    OZTestPointerStandIn pointer;
    // The skin's styles with docking panels whose overlay is a solid blue.
    std::string sStyles =
        OZTestFolder::ReadBytes(OZTestFolder::Root() + L"tests\\window\\skins\\allcontrols\\styles.xml");
    const size_t nEnd = sStyles.rfind("</styles>");
    ASSERT_NE(nEnd, std::string::npos);
    sStyles.insert(nEnd, R"(<form name="dockpanel" capheight="20"/>
        <docking name="global" dock_l="checkon" dock_t="checkon" dock_r="checkon" dock_b="checkon" dock_c="checkon"
                 edge="30"/>)");
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(sStyles.c_str()));
    OZSkin::LoadStyles(styles.GetRoot());
    const auto NewPanel = [&](const char* arg_pszName) {
        auto* pPanel = new OZDockable(pWindow, arg_pszName);
        pPanel->Release();   // the window's list holds it
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse("<form style=\"dockpanel\"/>"));
        pPanel->ReadSkin(doc.GetRoot(), nullptr);
        return pPanel;
    };
    OZDockable* pTarget = NewPanel("target");
    pTarget->Maximize();
    OZDockable* pDragged = NewPanel("dragged");
    HWND hwnd = pWindow->GetHwnd();
    const auto Deliver = [&](UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint) {
        pointer.Deliver(hwnd, arg_nMessage, arg_wParam, arg_rPoint);
    };
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vPixels;
    // How much of the window's right half shows the overlay's blue (the dragged panel is on the left).
    const auto Overlay = [&] {
        vPixels = Capture(hwnd, nWidth, nHeight);
        int nBlue = 0;
        for (int32_t y = 0; y < nHeight; y += 4)
        {
            for (int32_t x = nWidth / 2; x < nWidth; x += 4)
                nBlue += NearRgb(vPixels[static_cast<size_t>(y) * nWidth + x], 0xFF2A7FD4, 24) ? 1 : 0;
        }
        return nBlue;
    };
    const OZPoint ptBand(12, 300);   // in the docked panel's left band
    const std::string sName = GetParam().pszName;
    const std::wstring sBackEnd(sName.begin(), sName.end());
    PumpFor(300, kRunLoop);
    const int nBefore = Overlay();   // the skin's own blue (the switch, a tab)

    struct CASE
    {
        const char* pszName;
        const wchar_t* pszPicture;
        bool bEscape;   // else the drag is let go outside the window
    };
    const CASE aCases[] = {
        {"given up", L"panel-drag-given-up-", true},
        {"let go outside", L"panel-drag-let-go-outside-", false},
    };
    for (const CASE& rCase : aCases)
    {
        pDragged->SetBounds(420, 300, 200, 120);
        const OZPoint ptCaption = CentreInWindow(pDragged->GetFrame().GetCaption());
        Deliver(WM_MOUSEMOVE, 0, ptCaption);
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, ptCaption);
        Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptCaption.x - 20, ptCaption.y));
        Deliver(WM_MOUSEMOVE, MK_LBUTTON, ptBand);
        EXPECT_TRUE(pTarget->GetDockLayer()->IsVisible()) << rCase.pszName;
        // A GPU back end under load may show its frames late: the picture is the first that shows it.
        int nDuring = 0;
        PumpUntil([&] { return (nDuring = Overlay()) > nBefore + 1000; }, 10000, kRunLoop);
        if (rCase.bEscape)
            SavePixels((L"panel-drag-over-edge-" + sBackEnd + L".png").c_str(), nWidth, nHeight, vPixels);
        EXPECT_GT(nDuring, nBefore + 1000) << rCase.pszName << ": the overlay shows over the edge";
        if (rCase.bEscape)
        {
            MSG escape = {hwnd, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
            OZWinUI::HandleMessage(escape, nullptr);
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptBand.x, ptBand.y + 10));
            Deliver(WM_LBUTTONUP, 0, OZPoint(ptBand.x, ptBand.y + 10));   // over the band: given up, no drop
        }
        else
        {
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(-60, ptBand.y));
            Deliver(WM_LBUTTONUP, 0, OZPoint(-60, ptBand.y));
        }
        int nAfter = 0;
        PumpFor(300, kRunLoop);
        PumpUntil([&] { return (nAfter = Overlay()) <= nBefore + 10; }, 10000, kRunLoop);
        SavePixels((rCase.pszPicture + sBackEnd + L".png").c_str(), nWidth, nHeight, vPixels);
        EXPECT_LE(nAfter, nBefore + 10) << rCase.pszName;
        EXPECT_FALSE(pTarget->GetDockLayer()->IsVisible()) << rCase.pszName;
        EXPECT_EQ(pWindow->GetDragData(), nullptr) << rCase.pszName;
        EXPECT_EQ(pDragged->GetParentForm(), pWindow) << rCase.pszName << ": nothing docked";
        EXPECT_EQ(OZControl::_pCaptured, nullptr) << rCase.pszName;
        if (!rCase.bEscape)
        {
            EXPECT_EQ(OZControl::_pHovered, nullptr) << rCase.pszName << ": the pointer is outside";
        }
    }
}

const BACKENDCASE kBackEnds[] = {
    {"Cpu", WINGL::eAPI_CPU, L"controls-all-cpu.png", L"controls-all-dropdown-cpu.png"},
    {"Direct3D11", WINGL::eAPI_D3D11FL11, L"controls-all-d3d11.png", L"controls-all-dropdown-d3d11.png"},
};

INSTANTIATE_TEST_SUITE_P(BackEnds, AllControls, ::testing::ValuesIn(kBackEnds),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

}   // namespace
