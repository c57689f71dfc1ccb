// Every device of the family built from the default skin in a real window, drawn by the CPU back
// end, with values and levels set the way a user would see them at work. Each screen is saved as
// device-<type>.png beside the test program for people to look at; the checks ask that the panel
// shows its picture, that every text the skin names exists, and that no picture and no bound
// control is missing.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/localisation/OZLoc.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZRuler.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"

#include "devices/DevicesTestSupport.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZSkinWindow.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

using ScreenshotCheck::NearRgb;

namespace {

using namespace DevicesTest;

const uint32_t kPanel = 0xFF30353C;   // the device panel's inside

// Texts ("text", "hint") that the elements below the element name, as language keys.
void CollectTexts(const TiXmlElement* arg_pElement, std::vector<std::string>& arg_rvsKeys)
{
    for (const char* pszKey : {"text", "hint"})
    {
        if (const char* pszValue = arg_pElement->Attribute(pszKey))
            arg_rvsKeys.push_back(pszValue);
    }
    for (const TiXmlElement* pChild = arg_pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        CollectTexts(pChild, arg_rvsKeys);
}

// A signal that moves meters and bars: a sine on the left, a quieter one on the right.
void Feed(IDevice& arg_riDevice, uint32_t arg_nBuffers, float arg_fLeft, float arg_fRight)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 480);
    for (uint32_t b = 0; b < arg_nBuffers; ++b)
    {
        for (uint32_t i = 0; i < 480; ++i)
        {
            const float fPhase = 6.2831853f * 1000.0f * static_cast<float>(b * 480 + i) / 48000.0f;
            vBlocks[0].Samples()[i] = arg_fLeft * std::sin(fPhase);
            vBlocks[1].Samples()[i] = arg_fRight * std::sin(fPhase * 0.5f);
        }
        arg_riDevice.Process(vBlocks, DeviceTest::Time(480));
    }
}

struct PANEL
{
    const char* pszType;
    const wchar_t* pszSkin;
    const wchar_t* pszPicture;
    std::function<StatePtr()> fnState;
    // Sets what the screen shows, after the device is made.
    std::function<void(OZDevice&)> fnShow;
};

const std::vector<PANEL>& Panels()
{
    static const std::vector<PANEL> s_vPanels = {
        {"gain", L"gain.xml", L"device-gain.png", [] { return StateOf("<device type=\"gain\" gain=\"0.8125\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.4f, 0.1f); }},
        {"noisegate", L"noisegate.xml", L"device-noisegate.png",
         [] { return StateOf("<device type=\"noisegate\" gate=\"0.4\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.9f, 0.05f); }},
        {"panner", L"panner.xml", L"device-panner.png", [] { return StateOf("<device type=\"panner\" pan=\"0.3\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.5f, 0.3f); }},
        {"peakmeter", L"peakmeter.xml", L"device-peakmeter.png",
         [] { return StateOf("<device type=\"peakmeter\" peakHold=\"0.7\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.7f, 0.2f); }},
        {"phaseinverter", L"phaseinverter.xml", L"device-phaseinverter.png",
         [] { return StateOf("<device type=\"phaseinverter\" invert_r=\"true\"/>"); }, [](OZDevice&) {}},
        {"rmsmeter", L"rmsmeter.xml", L"device-rmsmeter.png",
         [] { return StateOf("<device type=\"rmsmeter\" rmsAtt=\"0.3\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 400, 0.6f, 0.15f); }},
        // The vintage meter on the oscilloscope's panel, opened to show the settings part too.
        {"vintagemeter", L"oscilloscope.xml", L"device-vintagemeter.png",
         [] { return StatePtr(new OZVintageMeter::OZState()); },
         [](OZDevice& rDevice) {
             Feed(rDevice, 10, 0.8f, 0.3f);
             OZContainer* pPanel = rDevice.GetPanel();
             pPanel->SetBounds(pPanel->GetBounds()->left, pPanel->GetBounds()->top, pPanel->GetBounds()->width,
                               pPanel->GetBounds()->height * 2);
             rDevice.GetControl<OZGroup>("expansion")->SetVisible(1);
         }},
        // The tape deck with a new recording, its loop limits drawn in and the play position between
        // them; then the same panel as it looks while a file loads.
        {"tapedeck", L"tapedeck.xml", L"device-tapedeck.png",
         [] { return StateOf("<device type=\"tapedeck\" vol=\"0.8\" pan=\"0.3\" loop=\"true\" stereooutr=\"0\"/>"); },
         [](OZDevice& rDevice) {
             auto& rDeck = dynamic_cast<OZTapeDeck&>(rDevice);
             rDeck.GetPositionBar()->SetLimit1(0.2f);
             rDeck.GetPositionBar()->SetLimit2(0.85f);
             rDeck.GetPositionBar()->SetValue(0.5f, 1);
             rDeck.GetControl<OZButtonSwitch>("rec")->SetValue(1);
             Feed(rDevice, 10, 0.6f, 0.2f);
         }},
        {"tapedeckdecoding", L"tapedeck.xml", L"device-tapedeck-decoding.png",
         [] { return StateOf("<device type=\"tapedeck\"/>"); },
         [](OZDevice& rDevice) {
             rDevice.GetControl<OZGroup>("group_normal")->SetVisible(0);
             rDevice.GetControl<OZGroup>("group_decode")->SetVisible(1);
             rDevice.GetControl<OZLabel>("lbl_decode")->SetText(OZLoc::Text(L"tapedeck_decode", L"flac"));
             rDevice.GetControl<OZProgressBar>("progressBar")->Fire(0.45f, 0);
             rDevice.GetControl<OZProgressBar>("progressBar")->SetText(L"45 %");
         }},
        {"filterHPF", L"filterHPF.xml", L"device-filterHPF.png",
         [] { return StateOf("<device type=\"filterHPF\" Fc=\"0.6\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.5f, 0.2f); }},
        {"filterLPF", L"filterLPF.xml", L"device-filterLPF.png",
         [] { return StateOf("<device type=\"filterLPF\" Fc=\"0.35\"/>"); },
         [](OZDevice& rDevice) {
             rDevice.GetControl<OZButtonSwitch>("dbgBtnWindow")->SetValue(1);
             Feed(rDevice, 10, 0.5f, 0.2f);
         }},
        {"reverb", L"reverb.xml", L"device-reverb.png",
         [] { return StateOf("<device type=\"reverb\" dry=\"0.4\" wet=\"0.25\" damp=\"0.3\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.5f, 0.2f); }},
        // Out-of-phase material: the lower bar and the latched warning lamp.
        {"correlator", L"phasecorrelator.xml", L"device-correlator.png",
         [] { return StateOf("<device type=\"correlator\"/>"); },
         [](OZDevice& rDevice) {
             WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(480, 0.5f, -0.2f);
             for (int n = 0; n < 300; ++n)
                 rDevice.Process(vBlocks, DeviceTest::Time(480));
         }},
        {"spectrumanalyzer", L"spectrumanalyzer.xml", L"device-spectrumanalyzer.png",
         [] { return StateOf("<device type=\"spectrumanalyzer\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.02f, 0.3f); }},
        {"spectrumanalyzerthirdoctave", L"spectrumanalyzerthirdoctave.xml", L"device-spectrumanalyzerthirdoctave.png",
         [] { return StateOf("<device type=\"spectrumanalyzerthirdoctave\" gain=\"0.3\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 200, 0.5f, 0.3f); }},
        {"oscilloscope", L"oscilloscope.xml", L"device-oscilloscope.png",
         [] { return StateOf("<device type=\"oscilloscope\" scalex_l=\"0.3\" scalex_r=\"0.3\"/>"); },
         [](OZDevice& rDevice) { Feed(rDevice, 10, 0.8f, 0.4f); }},
        // Opened through the device's own expand, settings part and all.
        {"oscilloscope_expanded", L"oscilloscope.xml", L"device-oscilloscope-expanded.png",
         [] { return StateOf("<device type=\"oscilloscope\" scalex_l=\"0.3\" btn_sync=\"true\"/>"); },
         [](OZDevice& rDevice) {
             Feed(rDevice, 10, 0.8f, 0.4f);
             rDevice.Expand();
         }},
    };
    return s_vPanels;
}

class DevicePanels : public ::testing::TestWithParam<PANEL>
{
};

std::string Label(const ::testing::TestParamInfo<PANEL>& arg_rInfo)
{
    return arg_rInfo.param.pszType;
}

}   // namespace

TEST_P(DevicePanels, ThePanelDrawsFromTheDefaultSkinWithEveryTextAndPicture)
{
    const PANEL& rPanel = GetParam();
    OZTestLog log{L"NorvaneTest-devices", L"panels"};
    DeviceTest::OZDeviceHarness harness(2, 2);
    RegisterSkins();
    OZMIDI::ClearLinks();

    // Every text the skin names is a key of the language file.
    OZXmlDocument skin = OZXmlDocument::New();
    ASSERT_TRUE(skin.Load(SkinPath(rPanel.pszSkin)));
    std::vector<std::string> vsKeys;
    CollectTexts(skin.GetRoot().PElement(), vsKeys);
    EXPECT_FALSE(vsKeys.empty());
    for (const std::string& rsKey : vsKeys)
    {
        const OZStrW sText = OZLoc::Text(OZStrW(rsKey.begin(), rsKey.end()));
        EXPECT_NE(sText.rfind(L"NL->", 0), 0u) << rsKey;
    }

    DeviceTest::OZSkinWindow window(harness, 30, 30, 260, 220);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();

    OZControl* pHolder = new OZControl(pWindow->GetFrame().GetClient());
    pHolder->Release();
    pHolder->SetBounds(10, 10, 240, 200);
    {
        const StatePtr piState = rPanel.fnState();
        ASSERT_TRUE(piState);
        auto piDevice = DevicesTest::Make<OZDevice>(harness, *piState, pHolder);
        ASSERT_TRUE(piDevice);
        rPanel.fnShow(*piDevice);
        pWindow->OnActivate();

        const OZRect rcPanel = *piDevice->GetPanel()->GetBounds();
        // A point of the panel's own background, between the power switch and the device's controls.
        const OZPoint ptPanel(10 + 52, 10 + 70);
        int32_t nWidth = 0, nHeight = 0;
        std::vector<uint32_t> vPixels;
        const auto Pixel = [&](const OZPoint& arg_rPoint) {
            return vPixels[static_cast<size_t>(arg_rPoint.y) * nWidth + arg_rPoint.x];
        };
        WindowTest::PumpUntil(
            [&] {
                vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
                return nWidth == 260 && nHeight == 220 && NearRgb(Pixel(ptPanel), kPanel);
            },
            15000, WindowTest::kRunLoop);
        WindowTest::PumpFor(300, WindowTest::kRunLoop);   // the meters' first fall and the lamps' fades
        vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
        WindowTest::SavePixels(rPanel.pszPicture, nWidth, nHeight, vPixels);
        ASSERT_EQ(nWidth, 260);
        ASSERT_EQ(nHeight, 220);
        EXPECT_TRUE(NearRgb(Pixel(ptPanel), kPanel)) << std::hex << Pixel(ptPanel);
        EXPECT_EQ(rcPanel.width, 240);
        // A ruler with ticks along its top keeps its labels out of the ticks' band and off its ticks'
        // ends: light pixels in the band and the row below it stand only in the ticks' columns, a
        // column or two for each.
        auto* pRuler = piDevice->GetControl<OZRuler>("ruler");
        if (pRuler && pRuler->IsHorizontal() && pRuler->GetSides() == OZRuler::kLeading && pRuler->GetInterval() > 0)
        {
            const OZRect& rcRuler = *pRuler->GetBounds();
            const OZPoint ptRuler = WindowTest::CentreInWindow(pRuler);
            const int32_t nLeft = ptRuler.x - rcRuler.width / 2, nTop = ptRuler.y - rcRuler.height / 2;
            const int32_t nBand = static_cast<int32_t>(static_cast<float>(rcRuler.height) * pRuler->GetTickLength());
            int32_t nColumns = 0;
            for (int32_t x = nLeft; x < nLeft + rcRuler.width; ++x)
            {
                bool bLight = false;
                for (int32_t y = nTop; y <= nTop + nBand; ++y)
                    bLight = bLight || (Pixel(OZPoint(x, y)) & 0xFF) > 0x80;
                nColumns += bLight ? 1 : 0;
            }
            const int32_t nTicks = rcRuler.width / static_cast<int32_t>(pRuler->GetInterval()) + 1;
            EXPECT_GT(nColumns, 0) << "no ticks";
            EXPECT_LE(nColumns, 2 * nTicks) << "labels run into the ticks";
        }
    }
    EXPECT_EQ(log.CountText(L"Can't load Surface"), 0u) << std::string(rPanel.pszType);
    EXPECT_EQ(log.CountText(L"Missing Control"), 0u) << std::string(rPanel.pszType);
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, DevicePanels, ::testing::ValuesIn(Panels()), Label);

// Two panels made from the same skin share the names of their pictures: a picture changed on a
// control of one panel shows there alone, and the other panel draws exactly as it did.
TEST(DevicePanelsOfOneSkin, APictureChangedOnOnePanelShowsThereAloneAndTheOtherDrawsAsItDid)
{
    OZTestLog log{L"NorvaneTest-devices", L"panels-shared"};
    DeviceTest::OZDeviceHarness harness(2, 2);
    RegisterSkins();
    OZMIDI::ClearLinks();
    DeviceTest::OZSkinWindow window(harness, 30, 30, 260, 220);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();
    const int32_t anTops[2] = {10, 110};
    OZAutoInterface<OZDevice> apiDevices[2];
    for (int i = 0; i < 2; ++i)
    {
        OZControl* pHolder = new OZControl(pWindow->GetFrame().GetClient());
        pHolder->Release();
        pHolder->SetBounds(10, anTops[i], 240, 90);
        const StatePtr piState = StateOf("<device type=\"gain\" gain=\"0.8125\"/>");
        ASSERT_TRUE(piState);
        apiDevices[i] = DevicesTest::Make<OZDevice>(harness, *piState, pHolder);
        ASSERT_TRUE(apiDevices[i]);
    }
    pWindow->OnActivate();

    // Each panel's pixels, cut out of the window's picture.
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vPixels;
    const auto Panel = [&](int arg_nPanel) {
        std::vector<uint32_t> vPanel;
        for (int32_t y = anTops[arg_nPanel]; y < anTops[arg_nPanel] + 76 && y < nHeight; ++y)
            vPanel.insert(vPanel.end(), vPixels.begin() + y * nWidth + 10, vPixels.begin() + y * nWidth + 250);
        return vPanel;
    };
    const OZPoint ptPanel(10 + 52, anTops[1] + 70);
    WindowTest::PumpUntil(
        [&] {
            vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return nWidth == 260 && nHeight == 220 && NearRgb(vPixels[ptPanel.y * nWidth + ptPanel.x], kPanel);
        },
        15000, WindowTest::kRunLoop);
    WindowTest::PumpFor(300, WindowTest::kRunLoop);   // the lamps' fades
    vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
    WindowTest::SavePixels(L"device-gain-twice.png", nWidth, nHeight, vPixels);
    ASSERT_EQ(nWidth, 260);
    ASSERT_EQ(nHeight, 220);
    const std::vector<uint32_t> vFirst = Panel(0);
    ASSERT_TRUE(ScreenshotCheck::NotBlank(OZScreenshot{240, 76, vFirst}));
    EXPECT_EQ(Panel(1), vFirst) << "two panels of one skin draw alike";

    // The second panel's power switch takes another picture in every state.
    auto* pSwitch = apiDevices[1]->GetControl<OZButtonSwitch>("power");
    ASSERT_NE(pSwitch, nullptr);
    for (uint32_t nState = 0; nState < 3; ++nState)
        pSwitch->SetBackground(L"screw", nState, OZAnimStyle::kDiffuse);
    pSwitch->Invalidate();
    const bool bChanged = WindowTest::PumpUntil(
        [&] {
            vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return nWidth == 260 && nHeight == 220 && Panel(1) != vFirst;
        },
        15000, WindowTest::kRunLoop);
    WindowTest::PumpFor(300, WindowTest::kRunLoop);
    vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
    WindowTest::SavePixels(L"device-gain-twice-changed.png", nWidth, nHeight, vPixels);
    EXPECT_TRUE(bChanged) << "the changed picture shows on the second panel";
    EXPECT_EQ(Panel(0), vFirst) << "the first panel draws as it did";
    EXPECT_EQ(pSwitch->GetBackgroundLook().GetMapName(OZAnimStyle::kDiffuse, 0), L"screw");
    EXPECT_NE(
        apiDevices[0]->GetControl<OZButtonSwitch>("power")->GetBackgroundLook().GetMapName(OZAnimStyle::kDiffuse, 0),
        L"screw");

    apiDevices[0] = OZAutoInterface<OZDevice>();
    apiDevices[1] = OZAutoInterface<OZDevice>();
    EXPECT_EQ(log.CountText(L"Can't load Surface"), 0u);
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}
