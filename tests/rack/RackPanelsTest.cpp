// A rack of the input module, a device and the output module drawn in a real window by the CPU back
// end with the default skin's pictures. The screen is saved as rack-panels-cpu.png beside the test
// program for people to look at; the checks ask that the module panels and switches show their
// pictures where the stacking puts them.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZPeakMeter.h"
#include "rack/OZRack.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZSkinWindow.h"
#include "support/OZDeviceHarness.h"
#include "support/OZScreenshotCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>

using ScreenshotCheck::NearRgb;

namespace {

const uint32_t kModule = 0xFF30353C;      // the module panel's inside
const uint32_t kSwitchOn = 0xFFE09A2A;    // a switch that is on
const uint32_t kSwitchOff = 0xFF3A424C;   // and off

}   // namespace

TEST(RackPanels, TheModulesAndADeviceDrawStackedInTheirPictures)
{
    DeviceTest::OZDeviceHarness harness(4, 4);
    DeviceTest::OZSkinWindow window(harness, 20, 20, 260, 264);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();

    // The racks' container, in the window.
    OZControl* pBattery = new OZControl(pWindow->GetFrame().GetClient());
    pBattery->Release();
    pBattery->SetBounds(10, 10, 240, 244);
    OZWinUIContext::_sDefault.RegisterControl("battery", pBattery);
    {
        OZInput::OZState input;
        input.nInPair = 0;
        OZOutput::OZState output;
        output.nOutPair = 1;
        const OZTestDevice::OZState device;
        OZVector<const IDevice::IState*> vpiStates{&input, &device, &output};
        auto piRack = harness.NewRack(&vpiStates);
        piRack->GetInput()->GetControl<OZButtonSwitch>("inr")->SetValue(0);
        piRack->GetOutput()->GetControl<OZButtonSwitch>("mute")->SetValue(1);
        piRack->GetInput()->GetMeterL()->SetLevel(0.5f);
        piRack->GetOutput()->GetMeterR()->SetLevel(0.9f);
        pWindow->OnActivate();

        const auto Point = [&](IDevice* arg_piDevice, const char* arg_pszId, int32_t arg_nX, int32_t arg_nY) {
            const OZRect rc =
                dynamic_cast<OZDevice*>(arg_piDevice)->GetControl<OZControl>(arg_pszId)->GetAbsoluteRect();
            return OZPoint(rc.left + arg_nX, rc.top + arg_nY);
        };
        const OZPoint ptInputPanel(10 + 200, 10 + 70);
        const OZPoint ptOutputPanel(10 + 200, 10 + 84 + 75 + 70);
        const OZPoint ptLeftOn = Point(piRack->GetInput(), "inl", 3, 3);
        const OZPoint ptRightOff = Point(piRack->GetInput(), "inr", 3, 3);
        const OZPoint ptMuteOn = Point(piRack->GetOutput(), "mute", 3, 3);
        int32_t nWidth = 0, nHeight = 0;
        std::vector<uint32_t> vPixels;
        const auto Pixel = [&](const OZPoint& arg_rPoint) {
            return vPixels[static_cast<size_t>(arg_rPoint.y) * nWidth + arg_rPoint.x];
        };
        WindowTest::PumpUntil(
            [&] {
                vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
                return nWidth == 260 && nHeight == 264 && NearRgb(Pixel(ptInputPanel), kModule) &&
                       NearRgb(Pixel(ptMuteOn), kSwitchOn);
            },
            15000, WindowTest::kRunLoop);
        WindowTest::SavePixels(L"rack-panels-cpu.png", nWidth, nHeight, vPixels);
        ASSERT_EQ(nWidth, 260);
        ASSERT_EQ(nHeight, 264);
        EXPECT_TRUE(NearRgb(Pixel(ptInputPanel), kModule)) << std::hex << Pixel(ptInputPanel);
        EXPECT_TRUE(NearRgb(Pixel(ptOutputPanel), kModule)) << std::hex << Pixel(ptOutputPanel);
        EXPECT_TRUE(NearRgb(Pixel(ptLeftOn), kSwitchOn)) << std::hex << Pixel(ptLeftOn);
        EXPECT_TRUE(NearRgb(Pixel(ptRightOff), kSwitchOff)) << std::hex << Pixel(ptRightOff);
        EXPECT_TRUE(NearRgb(Pixel(ptMuteOn), kSwitchOn)) << std::hex << Pixel(ptMuteOn);
    }
    OZWinUIContext::_sDefault.UnregisterControl(pBattery);
    OZWinUIContext::_sDefault.RegisterControl("battery", harness.Battery());
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}
