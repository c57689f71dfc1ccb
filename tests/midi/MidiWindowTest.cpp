// The MIDI monitor and the learn dialog as a user sees them, drawn by the CPU back end in a real
// window: the monitor docked in the window with a few messages of several kinds
// (midi-monitor-cpu.png), and the learn dialog over the window's backdrop while it waits for a
// controller (midi-learn-cpu.png). The checks ask that the lines and the dialog are there and drawn;
// the pictures are for people to look at.
#include "support/OZDeviceHarness.h"
#include "support/OZTestModal.h"
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZFormOS.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZWheel.h"
#include "rack/midi/OZMIDI.h"
#include "rack/midi/OZMIDIMonitor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A frameless window on the CPU back end with the default skin's images, and a hub over it whose
// forms read the default skin.
struct MidiWindow : public ::testing::Test
{
    MidiWindow()
    {
        OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn,
                                     DeviceTest::RootFolder() + L"skins\\default\\forms\\midilearn.xml");
        OZMIDI::ClearLinks();
        auto* pWindow = new OZFormOS(harness.Renderer());
        piWindow = OZAutoInterface<OZFormOS>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(20, 20, 640, 400);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        WindowTest::KeepOnTop(pWindow->GetHwnd());
        piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, pWindow->GetHwnd(), 1);
        if (piGL)
        {
            harness.Root().SetRenderer(piGL);
            piGL->GetSurfaceServer()->SetImageFiles(
                OZVector<OZStrW>{DeviceTest::RootFolder() + L"skins\\default\\images.xml"});
        }
        auto* pHub = new OZMIDI(pWindow);
        piHub = OZAutoInterface<OZMIDI>(pHub);
        pHub->Release();
    }
    ~MidiWindow() override
    {
        OZModalPhase::SetMainForm(nullptr);
        piHub = nullptr;
        OZMIDI::ClearLinks();
        OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn, OZStrW());
        piWindow = nullptr;
        WindowTest::PumpFor(0, WindowTest::kRunLoop);
        WindowTest::TakeQuit();
    }
    // The window's pixels once its size is right and the show animations have run.
    std::vector<uint32_t> Screen(int32_t& arg_rnWidth, int32_t& arg_rnHeight)
    {
        std::vector<uint32_t> vPixels;
        WindowTest::PumpUntil(
            [&] {
                vPixels = WindowTest::Capture(piWindow->GetHwnd(), arg_rnWidth, arg_rnHeight);
                return arg_rnWidth == 640 && arg_rnHeight == 400;
            },
            15000, WindowTest::kRunLoop);
        WindowTest::PumpFor(400, WindowTest::kRunLoop);
        return WindowTest::Capture(piWindow->GetHwnd(), arg_rnWidth, arg_rnHeight);
    }
    static size_t Distinct(const std::vector<uint32_t>& arg_rvPixels)
    {
        size_t nOther = 0;
        for (uint32_t nPixel : arg_rvPixels)
            nOther += nPixel != arg_rvPixels[0] ? 1 : 0;
        return nOther;
    }

    DeviceTest::OZDeviceHarness harness{2, 2};
    OZAutoInterface<OZFormOS> piWindow;
    OZAutoInterface<WINGL::IWinGL> piGL;
    OZAutoInterface<OZMIDI> piHub;
};

}   // namespace

TEST_F(MidiWindow, TheMonitorDockedInTheWindowListsTheMessages)
{
    ASSERT_TRUE(piGL);
    OZMIDIMonitor* pMonitor = piHub->GetMonitor();
    piHub->ShowMonitor();
    ASSERT_NE(pMonitor->GetList(), nullptr);
    pMonitor->Maximize();
    piWindow->LayoutChildren();
    const uint32_t aMessages[] = {0x7F07B0, 0x4007B0, 0x643C90, 0x004A91, 0x003C80, 0x0005C2,
                                  0x4000E0, 0x6A01E0, 0x1E40A9, 0x5AD0,   0x7F40B3, 0x0040B3};
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t nMessage : aMessages)
            piHub->OnMIDI(i == 1 ? 8 : 0, nMessage, 0);
    DeviceTest::OZDeviceHarness::ReleasePass();
    OZListView* pList = pMonitor->GetList();
    ASSERT_EQ(pList->GetItemCount(), 36u);
    EXPECT_EQ(pList->GetItems().back()->GetText(),
              OZMIDIMonitor::FormatMessage({0x0040B3, 0, 0}, MIDI::GetMidiName(0, 1)));
    // The newest line is in view at the list's bottom.
    const OZRect rcLast = pList->GetItems().back()->GetControl()->GetAbsoluteRect();
    const OZRect rcList = pList->GetAbsoluteRect();
    EXPECT_LE(rcLast.top + rcLast.height, rcList.top + rcList.height);
    EXPECT_GE(rcLast.top, rcList.top);
    piWindow->OnActivate();

    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = Screen(nWidth, nHeight);
    WindowTest::SavePixels(L"midi-monitor-cpu.png", nWidth, nHeight, vPixels);
    ASSERT_EQ(static_cast<size_t>(nWidth) * nHeight, vPixels.size());
    EXPECT_GT(Distinct(vPixels), vPixels.size() / 4);
}

TEST_F(MidiWindow, TheLearnDialogWaitsOverTheBackdropForAController)
{
    ASSERT_TRUE(piGL);
    OZModalPhase::SetMainForm(piWindow.PObject());
    piHub->GetMonitor()->Show(0, 0);
    auto* pWheel = new OZWheel(nullptr);
    OZAutoInterface<OZWheel> piWheel(pWheel);
    pWheel->Release();
    piWindow->OnActivate();

    std::vector<uint32_t> vPixels;
    int32_t nWidth = 0, nHeight = 0;
    OZRect rcForm;
    ModalTest::After(50, [&] {
        OZFormGL* pForm = piHub->GetLearnForm();
        ASSERT_NE(pForm, nullptr);
        rcForm = *pForm->GetBounds();
        vPixels = Screen(nWidth, nHeight);
        WindowTest::SavePixels(L"midi-learn-cpu.png", nWidth, nHeight, vPixels);
        if (OZButton* pCancel = piHub->GetControl<OZButton>("midilearn_cancel"))
            pCancel->Click();
    });
    ModalTest::After(20000, [&] {   // a safety net: the dialog must have closed long before
        if (OZFormGL* pForm = piHub->GetLearnForm())
            pForm->Close();
    });
    piHub->_OnLearn(pWheel);
    ModalTest::StopTimers();

    // Centred on the window, and drawn: its pixels differ from the backdrop around it.
    EXPECT_EQ(rcForm.width, 320);
    EXPECT_EQ(rcForm.left, (640 - rcForm.width) / 2);
    EXPECT_EQ(rcForm.top, (400 - rcForm.height) / 2);
    ASSERT_EQ(static_cast<size_t>(nWidth) * nHeight, vPixels.size());
    EXPECT_NE(vPixels[static_cast<size_t>(rcForm.top + 40) * nWidth + rcForm.left + 40], vPixels[10 * nWidth + 10]);
    EXPECT_FALSE(OZMIDI::GetLink(pWheel).IsLinked());
}

TEST_F(MidiWindow, TheMonitorLeavesTheMainFormWithTheHub)
{
    OZAutoInterface<OZMIDIMonitor> piMonitor(piHub->GetMonitor());   // to look at it afterwards
    const auto InWindow = [&] {
        for (size_t i = 0; i < piWindow->GetClientFormCount(); ++i)
            if (piWindow->GetClientForm(i) == piMonitor.PObject())
                return true;
        return false;
    };
    ASSERT_TRUE(InWindow());
    piHub->ShowMonitor();
    piHub->OnMIDI(0, 0x7F07B0, 0);
    piHub = nullptr;
    EXPECT_FALSE(InWindow());
    DeviceTest::OZDeviceHarness::ReleasePass();   // a refresh still pending finds no hub
    EXPECT_TRUE(piMonitor->GetLines().empty());
}
