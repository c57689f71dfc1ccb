// The mixer docked in a real window, built from the default skin by the CPU back end: its Insert
// button over the 32 strips side by side, channel 2 active with its sends shown on the strips it may
// send to, a coloured strip and a soloed one. The screen is saved as mixer-docked-cpu.png beside the
// test program for people to look at; the checks ask that the strips stand where the layout puts
// them and that the panel is drawn.
#include "MixerTestSupport.h"

#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZDockable.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZWheel.h"
#include "support/OZSkinWindow.h"
#include "rack/OZBattery.h"

#include <gtest/gtest.h>

TEST(MixerPanel, TheDockedMixerShowsItsStripsSideBySide)
{
    DeviceTest::OZDeviceHarness harness(4, 4);
    DeviceTest::OZSkinWindow window(harness, 20, 20, 760, 390);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();
    OZSettingsStore::SetFilePath(OZProductForm::kSkinMixer,
                                 DeviceTest::RootFolder() + L"skins\\default\\forms\\mixer.xml");
    {
        OZMixer mixer(pWindow, &harness.Engine(), OZAutoInterface<IEvent>());
        if (OZDockable* pBattery = mixer.GetBattery() ? mixer.GetBattery()->GetForm() : nullptr)
            pBattery->Show(0, 0);
        mixer.BuildForm();
        mixer.GetForm()->Maximize();
        pWindow->LayoutChildren();
        ASSERT_EQ(mixer.GetChannelCount(), OZMixer::kChannels);
        ASSERT_NE(mixer.GetStripHolder(), nullptr);
        for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        {
            const OZRect& rc = *mixer.GetChannel(i)->GetPanel()->GetBounds();
            EXPECT_EQ(rc.left, static_cast<int32_t>(i) * rc.width) << i;
            EXPECT_EQ(rc.top, 0) << i;
        }
        ASSERT_EQ(mixer.GetChannel(2)->SetSend(5, 0.6f), 1u);
        ASSERT_EQ(mixer.GetChannel(0)->SetSend(2, 0.3f), 1u);
        mixer.GetChannel(4)->OnColor(OZColor(0.9f, 0.5f, 0.1f, 1.0f), 0);
        mixer.GetChannel(6)->GetState().switchSolo.GetControl()->SetValue(1);
        mixer.SelectChannel(mixer.GetChannel(2), 0);
        EXPECT_FALSE(mixer.GetChannel(0)->GetState().wheelSend.GetControl()->IsVisible());
        EXPECT_TRUE(mixer.GetChannel(5)->GetState().wheelSend.GetControl()->IsVisible());
        pWindow->OnActivate();

        int32_t nWidth = 0, nHeight = 0;
        std::vector<uint32_t> vPixels;
        WindowTest::PumpUntil(
            [&] {
                vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
                return nWidth == 760 && nHeight == 390;
            },
            15000, WindowTest::kRunLoop);
        WindowTest::PumpFor(300, WindowTest::kRunLoop);
        vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
        WindowTest::SavePixels(L"mixer-docked-cpu.png", nWidth, nHeight, vPixels);
        ASSERT_EQ(static_cast<size_t>(nWidth) * nHeight, vPixels.size());
        // Something was drawn: the picture is not one flat colour.
        size_t nOther = 0;
        for (uint32_t nPixel : vPixels)
            nOther += nPixel != vPixels[0] ? 1 : 0;
        EXPECT_GT(nOther, vPixels.size() / 4);
    }
    OZSettingsStore::SetFilePath(OZProductForm::kSkinMixer, OZStrW());
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}
