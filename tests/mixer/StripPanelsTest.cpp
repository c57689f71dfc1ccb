// Four channel strips drawn in a real window by the CPU back end with the default skin's pictures: a
// strip without a rack, one with a rack (its number shown, muted and soloed, its meters up), one in a
// colour of its own, one with both inputs and fx on. The screen is saved as mixer-strips-cpu.png
// beside the test program for people to look at; the checks ask that the strips show their tints and
// switches where the skin puts them.
#include "MixerTestSupport.h"

#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZSkinWindow.h"
#include "gui/controls/OZPeakMeter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using ScreenshotCheck::NearRgb;

namespace {

int Red(uint32_t arg_nPixel)
{
    return static_cast<int>((arg_nPixel >> 16) & 0xFF);
}

int Blue(uint32_t arg_nPixel)
{
    return static_cast<int>(arg_nPixel & 0xFF);
}

const uint32_t kSwitchOn = 0xFFE09A2A;    // a switch that is on
const uint32_t kSwitchOff = 0xFF3A424C;   // and off

}   // namespace

TEST(StripPanels, FourStripsDrawInTheirTintsWithTheirSwitches)
{
    DeviceTest::OZDeviceHarness harness(4, 4);
    DeviceTest::OZSkinWindow window(harness, 20, 20, 4 * 64 + 20, 340);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();

    OZControl* pStrips = new OZControl(pWindow->GetFrame().GetClient());
    pStrips->Release();
    pStrips->SetBounds(10, 10, 4 * 64, 320);
    {
        OZMixer mixer(nullptr, &harness.Engine(), OZAutoInterface<IEvent>());
        OZXmlDocument doc = OZXmlDocument::New(DeviceTest::DataPath(L"mixer\\mixer.xml"));
        mixer.BuildChannels(doc.GetRoot().FirstChild("channelstyle"), pStrips);
        // Side by side; the strips past the fourth lie outside the window.
        for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
            mixer.GetChannel(i)->GetPanel()->SetBounds(static_cast<int32_t>(i) * 64, 0, 64, 320);

        const auto NewRack = [&](uint32_t arg_nChannel) {
            const MixerTest::OZRackStates states(MixerTest::RACKSPEC{0, 0, {}});
            OZChannel* pChannel = mixer.GetChannel(arg_nChannel);
            OZRack* pRack = new OZRack(nullptr, &harness.Engine(), OZRack::HOOKS(), pChannel, &states.Get(),
                                       L"{strip-" + std::to_wstring(arg_nChannel) + L"}");
            OZAutoInterface<OZRack> piRack(pRack);
            pRack->Release();
            pChannel->_OnRackAttached(pRack);
            return piRack;
        };
        OZAutoInterface<OZRack> piSecond = NewRack(1);
        OZAutoInterface<OZRack> piFourth = NewRack(3);
        OZChannel& rSecond = *mixer.GetChannel(1);
        rSecond.SetMute(1);
        rSecond.GetState().switchSolo.GetControl()->SetValue(1);
        rSecond.SetInputL(0);
        rSecond.SetInputR(0);
        rSecond.SetFx(0);
        rSecond.GetMeterL()->SetLevel(0.5f);
        rSecond.GetMeterR()->SetLevel(0.9f);
        mixer.GetChannel(2)->OnColor(OZColor(0.9f, 0.2f, 0.1f, 1.0f), 0);
        OZChannel& rFourth = *mixer.GetChannel(3);
        rFourth.SetVolume(0.4f);
        rFourth.SetPan(0.2f);
        rFourth.SetSendLevel(0.7f);
        pWindow->OnActivate();

        const auto Point = [&](uint32_t arg_nChannel, const char* arg_pszId, int32_t arg_nX, int32_t arg_nY) {
            const OZRect rc = mixer.GetChannel(arg_nChannel)->GetControl<OZControl>(arg_pszId)->GetAbsoluteRect();
            return OZPoint(rc.left + arg_nX, rc.top + arg_nY);
        };
        // A point of each strip's panel that no control covers: below the number, beside the lamps.
        const auto PanelPoint = [](uint32_t arg_nChannel) {
            return OZPoint(10 + static_cast<int32_t>(arg_nChannel) * 64 + 60, 10 + 26);
        };
        const OZPoint ptMuteOn = Point(1, "mute", 2, 15);
        const OZPoint ptSoloOn = Point(1, "solo", 2, 15);
        const OZPoint ptFxOff = Point(1, "fx", 2, 15);
        const OZPoint ptInputOn = Point(3, "inl", 2, 15);
        const OZPoint ptFxOn = Point(3, "fx", 2, 15);
        const OZPoint ptMuteOff = Point(0, "mute", 2, 15);
        int32_t nWidth = 0, nHeight = 0;
        std::vector<uint32_t> vPixels;
        const auto Pixel = [&](const OZPoint& arg_rPoint) {
            return vPixels[static_cast<size_t>(arg_rPoint.y) * nWidth + arg_rPoint.x];
        };
        WindowTest::PumpUntil(
            [&] {
                vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
                return nWidth == 4 * 64 + 20 && nHeight == 340 && NearRgb(Pixel(ptMuteOn), kSwitchOn) &&
                       NearRgb(Pixel(ptFxOn), kSwitchOn);
            },
            15000, WindowTest::kRunLoop);
        WindowTest::SavePixels(L"mixer-strips-cpu.png", nWidth, nHeight, vPixels);
        ASSERT_EQ(nWidth, 4 * 64 + 20);
        ASSERT_EQ(nHeight, 340);
        EXPECT_TRUE(NearRgb(Pixel(ptMuteOn), kSwitchOn)) << std::hex << Pixel(ptMuteOn);
        EXPECT_TRUE(NearRgb(Pixel(ptSoloOn), kSwitchOn)) << std::hex << Pixel(ptSoloOn);
        EXPECT_TRUE(NearRgb(Pixel(ptFxOff), kSwitchOff)) << std::hex << Pixel(ptFxOff);
        EXPECT_TRUE(NearRgb(Pixel(ptInputOn), kSwitchOn)) << std::hex << Pixel(ptInputOn);
        EXPECT_TRUE(NearRgb(Pixel(ptFxOn), kSwitchOn)) << std::hex << Pixel(ptFxOn);
        EXPECT_TRUE(NearRgb(Pixel(ptMuteOff), kSwitchOff)) << std::hex << Pixel(ptMuteOff);
        // The skin's blue tint, and the own colour's red.
        EXPECT_GT(Blue(Pixel(PanelPoint(0))), Red(Pixel(PanelPoint(0)))) << std::hex << Pixel(PanelPoint(0));
        EXPECT_GT(Red(Pixel(PanelPoint(2))), Blue(Pixel(PanelPoint(2)))) << std::hex << Pixel(PanelPoint(2));
    }
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}
