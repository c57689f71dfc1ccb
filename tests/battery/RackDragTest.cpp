// Devices and files reaching racks the way the user brings them, in a real window: a device pressed
// in one rack and dragged by the pointer onto another goes through the window's own drag loop
// (the panel's drag start, the window tracking the pointer, the drop on the rack under it) and moves
// there, while one let go outside the window leaves no mark behind; files dragged from another
// program (drop_source.exe, an OLE drag of a file list) land on the rack under the pointer: a device
// file as a device at the drop's place, a rack file as the rack's replacement once the drop has
// returned. The lamp over the racks is dragged to move it and clicked to hide it.
#include "support/BatteryTestSupport.h"

#include "window/WindowTestSupport.h"

#include "core/system/OZSettingsStore.h"
#include "gui/OZDockable.h"
#include "gui/controls/OZContainer.h"
#include "rack/device/OZDevice.h"
#include "support/OZTestChild.h"
#include "support/OZTestPointer.h"
#include "support/OZTestPointerStandIn.h"

#include "gui/OZWinUI.h"
#include "gui/controls/OZImage.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace BatteryTest;

IDevice* DeviceAt(OZRack* arg_pRack, size_t arg_nIndex)
{
    return arg_pRack->GetDevices()[arg_nIndex];
}

// The rack list in the default skin, docked in a frameless window at (20, 20), 780 x 560, with two
// racks side by side: channel 0's with a device of gain 0.5, channel 1's with devices of 1.0 and
// 0.25. Window and client coordinates are the same.
class RackDrag : public ::testing::Test
{
protected:
    RackDrag() : f(4, false)
    {
        OZSettingsStore::SetFilePath(DeviceTest::OZDeviceHarness::kRackListSkin,
                                     DeviceTest::RootFolder() + L"skins\\default\\forms\\battery.xml");
        auto* pWindow = new WindowTest::OZRecordingWindow(f.Harness().Renderer());
        piWindow = OZAutoInterface<WindowTest::OZRecordingWindow>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(20, 20, 780, 560);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        WindowTest::KeepOnTop(pWindow->GetHwnd());
        f.Make(pWindow);
        f.Battery().GetForm()->SetBounds(0, 0, 780, 560);
        f.Battery().Show();
        pA = f.AddRack(0, {0.5f});
        pB = f.AddRack(1, {1.0f, 0.25f});
        f.Battery()._MoveRacksTo(0);
        WindowTest::PumpFor(100, WindowTest::kRunLoop);
    }
    ~RackDrag() override
    {
        if (GetCapture() == piWindow->GetHwnd())
            ReleaseCapture();
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        f.Battery().Clear();
        Actions::Clear();
        piWindow = nullptr;
        WindowTest::PumpFor(0, WindowTest::kRunLoop);
        WindowTest::TakeQuit();
    }

    // The middle of a device's panel in window coordinates: the panel's place in its form plus each
    // form's place in its parent (client forms inside the parent's client area).
    OZPoint Middle(IDevice* arg_piDevice)
    {
        OZControl* pPanel = dynamic_cast<OZDevice*>(arg_piDevice)->GetPanel();
        const OZRect rc = pPanel->GetAbsoluteRect();
        OZPoint pt(rc.left + rc.width / 2, rc.top + rc.height / 2);
        for (OZForm* pForm = pPanel->GetForm(0); pForm && pForm->GetParentForm(); pForm = pForm->GetParentForm())
        {
            pt = OZPoint(pt.x + pForm->GetBounds()->left, pt.y + pForm->GetBounds()->top);
            if (!pForm->IsChildForm())
            {
                const OZRect& rcClient = *pForm->GetParentForm()->GetFrame().GetClient()->GetBounds();
                pt = OZPoint(pt.x + rcClient.left, pt.y + rcClient.top);
            }
        }
        return pt;
    }
    POINT OnScreen(const OZPoint& arg_rPoint) const
    {
        POINT pt = {arg_rPoint.x, arg_rPoint.y};
        ClientToScreen(piWindow->GetHwnd(), &pt);
        return pt;
    }
    // The pointer over the window's point, then the message; false when the pointer did not stay.
    bool Send(UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint)
    {
        return WindowTest::PostWithPointer(piWindow->GetHwnd(), arg_nMessage, arg_wParam, arg_rPoint);
    }

    OZBatteryFixture f;
    OZAutoInterface<WindowTest::OZRecordingWindow> piWindow;
    OZRack* pA = nullptr;
    OZRack* pB = nullptr;
};

TEST_F(RackDrag, ADevicePressedAndDraggedOntoAnotherRackMovesThereOrWithShiftCopies)
{
    // The drag: press, a first move past the threshold, the way over, the release; false when the
    // pointer did not stay, or when the drag was given up on its way or just before its release
    // (another program's window took the activation or the pointer).
    const auto Try = [&](const OZPoint& arg_rFrom, const OZPoint& arg_rTo) {
        if (!Send(WM_MOUSEMOVE, 0, arg_rFrom) || !Send(WM_LBUTTONDOWN, MK_LBUTTON, arg_rFrom))
            return false;
        if (!Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(arg_rFrom.x + 12, arg_rFrom.y + 4)) ||
            !Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint((arg_rFrom.x + arg_rTo.x) / 2, arg_rTo.y)) ||
            !Send(WM_MOUSEMOVE, MK_LBUTTON, arg_rTo) || WindowTest::DragTakenAway(*piWindow))
        {
            Send(WM_LBUTTONUP, 0, arg_rFrom);
            return false;
        }
        EXPECT_NE(piWindow->GetDragData(), nullptr) << "the panel started the window's drag";
        EXPECT_EQ(piWindow->GetDropForm(), f.Battery().GetForm());
        return WindowTest::ReleaseDrag(*piWindow, arg_rTo);
    };
    // A try that returned false may still have dropped (a copy given up is released where
    // it was pressed, and lands there; a release the pointer left at once has dropped): what it did
    // is undone, so that the next try starts from the same racks.
    const auto Drag = [&](const OZPoint& arg_rFrom, const OZPoint& arg_rTo) {
        return GuiTest::WithSteadyPointer(
            [&] {
                const std::vector<float> vfA = OZBatteryFixture::Gains(pA), vfB = OZBatteryFixture::Gains(pB);
                const bool bSteady = Try(arg_rFrom, arg_rTo);
                f.Pass();
                if (!bSteady && (OZBatteryFixture::Gains(pA) != vfA || OZBatteryFixture::Gains(pB) != vfB))
                {
                    Actions::Undo();
                    f.Pass();
                    EXPECT_EQ(OZBatteryFixture::Gains(pA), vfA) << "the given-up try's drop undone";
                    EXPECT_EQ(OZBatteryFixture::Gains(pB), vfB) << "the given-up try's drop undone";
                }
                return bSteady;
            },
            10);
    };
    IDevice* piDragged = DeviceAt(pA, 1);
    const OZPoint ptFrom = Middle(piDragged);
    const OZPoint ptTo = Middle(DeviceAt(pB, 2));   // over the second device: it goes before it
    ASSERT_GT(ptTo.x, ptFrom.x + 100) << "the racks stand side by side";
    ASSERT_TRUE(Drag(ptFrom, ptTo)) << "the pointer never stayed where the test put it";
    f.Pass();
    EXPECT_EQ(piDragged->IsSelected(), 1u) << "the press selected it";
    EXPECT_EQ(piWindow->GetDragData(), nullptr) << "the drag is over";
    EXPECT_EQ(OZBatteryFixture::Gains(pA), std::vector<float>{});
    EXPECT_EQ(OZBatteryFixture::Gains(pB), (std::vector<float>{1.0f, 0.5f, 0.25f}));
    EXPECT_EQ(DeviceAt(pB, 2), piDragged) << "moved, not copied";

    // With Shift held when the drag starts, a copy goes back to rack A (over its output module: the
    // last place) and the device stays.
    BYTE abKeys[256] = {};
    GetKeyboardState(abKeys);
    abKeys[VK_SHIFT] = abKeys[VK_LSHIFT] = 0x80;
    SetKeyboardState(abKeys);
    const bool bDragged = Drag(Middle(piDragged), Middle(DeviceAt(pA, 1)));
    abKeys[VK_SHIFT] = abKeys[VK_LSHIFT] = 0;
    SetKeyboardState(abKeys);
    ASSERT_TRUE(bDragged) << "the pointer never stayed where the test put it";
    f.Pass();
    EXPECT_EQ(OZBatteryFixture::Gains(pA), std::vector<float>{0.5f});
    EXPECT_EQ(OZBatteryFixture::Gains(pB), (std::vector<float>{1.0f, 0.5f, 0.25f}));
    EXPECT_NE(DeviceAt(pA, 1), piDragged);
}

// A device dragged over another rack, which marks where it would go and opens a gap there, then on
// out of the window and let go there: the mark and the gap go, and nothing moves.
TEST_F(RackDrag, ADeviceDraggedOnOutOfTheWindowAndLetGoThereLeavesNoMarkAndMovesNothing)
{
    const OZPoint ptFrom = Middle(DeviceAt(pA, 1));
    const OZPoint ptOver = Middle(DeviceAt(pB, 2));
    const OZPoint ptOutside(390, 600);   // below the window
    const auto Tops = [&] {
        std::vector<int32_t> vnTops;
        for (IDevice* piDevice : pB->GetDevices().Devices())
            vnTops.push_back(dynamic_cast<OZDevice*>(piDevice)->GetPanel()->GetBounds()->top);
        return vnTops;
    };
    const std::vector<int32_t> vnTops = Tops();
    const bool bSteady = GuiTest::WithSteadyPointer(
        [&] {
            if (!Send(WM_MOUSEMOVE, 0, ptFrom) || !Send(WM_LBUTTONDOWN, MK_LBUTTON, ptFrom) ||
                !Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptFrom.x + 12, ptFrom.y + 4)) ||
                !Send(WM_MOUSEMOVE, MK_LBUTTON, ptOver) || WindowTest::DragTakenAway(*piWindow))
            {
                Send(WM_LBUTTONUP, 0, ptOutside);
                return false;
            }
            EXPECT_NE(pB->GetGhost(), nullptr) << "the mark shows where the device would go";
            EXPECT_NE(Tops(), vnTops) << "the gap opens";
            return Send(WM_MOUSEMOVE, MK_LBUTTON, ptOutside) && Send(WM_LBUTTONUP, 0, ptOutside);
        },
        10);
    ASSERT_TRUE(bSteady) << "the pointer never stayed where the test put it";
    f.Pass();
    WindowTest::PumpFor(100, WindowTest::kRunLoop);
    EXPECT_EQ(piWindow->GetDragData(), nullptr);
    EXPECT_EQ(pB->GetGhost(), nullptr);
    EXPECT_EQ(Tops(), vnTops);
    EXPECT_EQ(OZBatteryFixture::Gains(pA), std::vector<float>{0.5f});
    EXPECT_EQ(OZBatteryFixture::Gains(pB), (std::vector<float>{1.0f, 0.25f}));
}

TEST_F(RackDrag, FilesDraggedFromAnotherProgramLandOnTheRackUnderThePointer)
{
    // A device file (the device of gain 0.25 saved) onto rack A's device: inserted before it.
    const OZStrW sDevice = f.Harness().TempFolder().Path(L"Quarter Gain.nxd");
    DeviceAt(pB, 2)->SaveToFile(sDevice);
    POINT pt = OnScreen(Middle(DeviceAt(pA, 1)));
    {
        OZTestChild child(L"drop-source\\drop_source.exe");
        ASSERT_TRUE(child.Start(std::to_wstring(pt.x) + L" " + std::to_wstring(pt.y) + L" \"" + sDevice + L"\""));
        EXPECT_TRUE(WindowTest::PumpUntil([&] { return child.Wait(0); }, 30000, WindowTest::kRunLoop))
            << "the drag ends";
        WindowTest::PumpFor(100, WindowTest::kRunLoop);
        EXPECT_EQ(child.ExitCode(), 0u) << "the drop was taken";
    }
    EXPECT_EQ(OZBatteryFixture::Gains(pA), (std::vector<float>{0.25f, 0.5f}));

    // A rack file onto rack B: channel 1's rack is replaced by the file's after the drop returns
    // (rack B holds devices, so the user is asked first and says yes). A late report of the first
    // drag's pointer can end the drag over rack A, which the same file then replaces: that is the
    // window server's doing, not the drop's, so the drag is made again.
    ASSERT_TRUE(pA->_WriteFile(f.Harness().TempFolder().Path(L"Two Devices.nxr")));
    const OZStrW sB = pB->GetUniqueId();
    for (int nTry = 0; nTry < 4 && OZRack::Find(sB); ++nTry)
    {
        const OZStrW sA = f.Channel(0).GetRack()->GetUniqueId();
        pt = OnScreen(Middle(DeviceAt(pB, 1)));
        OZAnswers answers({"dlgYes"});
        OZTestChild child(L"drop-source\\drop_source.exe");
        ASSERT_TRUE(child.Start(std::to_wstring(pt.x) + L" " + std::to_wstring(pt.y) + L" \"" +
                                f.Harness().TempFolder().Path(L"Two Devices.nxr") + L"\""));
        EXPECT_TRUE(WindowTest::PumpUntil([&] { return child.Wait(0); }, 30000, WindowTest::kRunLoop))
            << "the drag ends";
        // The question, its answer and the load follow the drop: on a loaded machine they take seconds.
        WindowTest::PumpUntil([&] { return !OZRack::Find(sB) || !OZRack::Find(sA); }, 20000, WindowTest::kRunLoop);
        EXPECT_EQ(child.ExitCode(), 0u) << "the drop was taken";
        EXPECT_EQ(answers.Shown(), 1u);
        if (OZRack::Find(sB))
        {
            ASSERT_EQ(OZRack::Find(sA), nullptr) << "the dropped rack file replaced no rack";
            std::printf("the drag ended over rack A: made again\n");
        }
    }
    EXPECT_EQ(OZRack::Find(sB), nullptr);
    ASSERT_NE(f.Channel(1).GetRack(), nullptr);
    EXPECT_EQ(OZBatteryFixture::Gains(f.Channel(1).GetRack()), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(OZBatteryFixture::Gains(f.Channel(0).GetRack()), (std::vector<float>{0.25f, 0.5f}));
}

// The lamp's gestures, told to the window as the system would with a pointer of the test's own: a
// click hides the lamp; a drag moves it and leaves it shown, wherever it is let go; a drag given up
// leaves the next click hiding it.
TEST_F(RackDrag, TheLampDraggedMovesAndStaysShownAndAClickHidesIt)
{
    OZTestPointerStandIn pointer;
    OZImage* pLamp = f.Battery().GetLampControl();
    ASSERT_NE(pLamp, nullptr);
    const HWND hwnd = piWindow->GetHwnd();
    const auto Deliver = [&](UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint) {
        pointer.Deliver(hwnd, arg_nMessage, arg_wParam, arg_rPoint);
    };
    const auto GiveUp = [&] {
        MSG msg = {hwnd, WM_CAPTURECHANGED, 0, 0, 0, {}};   // another window took the pointer
        OZWinUI::HandleMessage(msg, nullptr);
    };
    const OZSize szBy(40, 30);
    const struct
    {
        const char* pszCase;
        bool bDrag;         // the press moves by szBy, and the lamp with it
        bool bGiveUp;       // the press is given up before its release
        OZPoint ptLetGo;    // where let go, relative to the press
        bool bClickAfter;   // a click on the lamp follows where it now stands
        bool bShown;
        bool bMoved;   // by szBy
    } aCases[] = {
        {"a click", false, false, OZPoint(0, 0), false, false, false},
        {"a drag let go over the lamp", true, false, OZPoint(40, 30), false, true, true},
        {"a drag let go away from the lamp", true, false, OZPoint(300, 200), false, true, true},
        {"a drag let go outside the window", true, false, OZPoint(-2000, 40), false, true, true},
        {"a drag given up, then a click", true, true, OZPoint(40, 30), true, false, true},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        f.Battery()._fLampX = 0.5f;
        f.Battery()._fLampY = 0.5f;
        f.Battery().LampUpdate();
        if (!pLamp->IsVisible())
            f.Battery().ToggleLamp();
        ASSERT_EQ(pLamp->IsVisible(), 1u);
        const OZRect rcBefore = *pLamp->GetBounds();
        const OZPoint ptPress = WindowTest::CentreInWindow(pLamp);
        Deliver(WM_MOUSEMOVE, 0, ptPress);
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, ptPress);
        const OZPoint ptDragged(ptPress.x + szBy.width, ptPress.y + szBy.height);
        if (rCase.bDrag)
        {
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptPress.x + szBy.width / 2, ptPress.y + szBy.height / 2));
            Deliver(WM_MOUSEMOVE, MK_LBUTTON, ptDragged);
        }
        if (rCase.bGiveUp)
            GiveUp();
        Deliver(WM_LBUTTONUP, 0, OZPoint(ptPress.x + rCase.ptLetGo.x, ptPress.y + rCase.ptLetGo.y));
        if (rCase.bClickAfter)
        {
            const OZPoint ptLamp = WindowTest::CentreInWindow(pLamp);
            Deliver(WM_MOUSEMOVE, 0, ptLamp);
            Deliver(WM_LBUTTONDOWN, MK_LBUTTON, ptLamp);
            Deliver(WM_LBUTTONUP, 0, ptLamp);
        }
        EXPECT_EQ(pLamp->IsVisible(), rCase.bShown ? 1u : 0u);
        const OZRect& rcAfter = *pLamp->GetBounds();
        if (!rCase.bGiveUp)
        {
            EXPECT_EQ(rcAfter.left != rcBefore.left || rcAfter.top != rcBefore.top, rCase.bMoved);
        }
        if (rCase.bMoved)
        {
            EXPECT_EQ(OZPoint(rcAfter.left, rcAfter.top),
                      OZPoint(rcBefore.left + szBy.width, rcBefore.top + szBy.height));
        }
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
}

// The lamp stays within reach. Dragged past any edge of the rack list's view, or out of the window,
// it stops with its centre on the view's last pixel there; a place outside the view (an older or
// edited workspace's, or no number at all) is brought inside, and so is the lamp of a view made
// smaller. Wherever it ends, a click on it still takes it (and hides it).
TEST_F(RackDrag, TheLampStaysWithinReachOfThePointer)
{
    OZTestPointerStandIn pointer;
    OZImage* pLamp = f.Battery().GetLampControl();
    ASSERT_NE(pLamp, nullptr);
    OZDockable* pForm = f.Battery().GetForm();
    OZControl* pView = pForm->GetFrame().GetClient();
    const HWND hwnd = piWindow->GetHwnd();
    const auto Deliver = [&](UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint) {
        pointer.Deliver(hwnd, arg_nMessage, arg_wParam, arg_rPoint);
    };
    const auto Centre = [&] {
        const OZRect& rc = *pLamp->GetBounds();
        return OZPoint(rc.left + rc.width / 2, rc.top + rc.height / 2);
    };
    const auto Inside = [&](int32_t arg_nX, int32_t arg_nY) {
        const OZRect& rcView = *pView->GetBounds();
        return OZPoint(std::clamp(arg_nX, 0, rcView.width - 1), std::clamp(arg_nY, 0, rcView.height - 1));
    };
    const auto Place = [&](float arg_fX, float arg_fY) {
        f.Battery()._fLampX = arg_fX;
        f.Battery()._fLampY = arg_fY;
        f.Battery().LampUpdate();
        if (!pLamp->IsVisible())
            f.Battery().ToggleLamp();
    };
    // Where the lamp stands: inside the view, its light with it, its stored place a share of the form
    // from 0 to 1; and a click there reaches it.
    const auto ExpectWithinReach = [&](const OZPoint& arg_rExpected) {
        EXPECT_EQ(Centre(), arg_rExpected);
        EXPECT_EQ(OZPoint(f.Battery().GetLamp()._nX, f.Battery().GetLamp()._nY), Centre());
        for (float fShare : {f.Battery()._fLampX, f.Battery()._fLampY})
        {
            EXPECT_GE(fShare, 0.0f);
            EXPECT_LE(fShare, 1.0f);
        }
        const OZPoint ptLamp = WindowTest::CentreInWindow(pLamp);
        Deliver(WM_MOUSEMOVE, 0, ptLamp);
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, ptLamp);
        Deliver(WM_LBUTTONUP, 0, ptLamp);
        EXPECT_EQ(pLamp->IsVisible(), 0u) << "a click on the lamp took it";
        if (GetCapture() == hwnd)
            ReleaseCapture();
    };

    const struct
    {
        const char* pszCase;
        OZSize szBy;   // the drag from the lamp's centre
    } aDrags[] = {
        {"past the left edge", OZSize(-2000, 10)},     {"past the right edge", OZSize(2000, -10)},
        {"past the top edge", OZSize(20, -2000)},      {"past the bottom edge", OZSize(-20, 2000)},
        {"past two edges at once", OZSize(-900, 900)}, {"within the view", OZSize(60, 40)},
    };
    for (const auto& rCase : aDrags)
    {
        SCOPED_TRACE(rCase.pszCase);
        Place(0.5f, 0.5f);
        const OZPoint ptFrom = Centre();
        const OZPoint ptPress = WindowTest::CentreInWindow(pLamp);
        Deliver(WM_MOUSEMOVE, 0, ptPress);
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, ptPress);
        Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptPress.x + rCase.szBy.width / 2, ptPress.y + rCase.szBy.height / 2));
        Deliver(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(ptPress.x + rCase.szBy.width, ptPress.y + rCase.szBy.height));
        Deliver(WM_LBUTTONUP, 0, OZPoint(ptPress.x + rCase.szBy.width, ptPress.y + rCase.szBy.height));
        EXPECT_EQ(pLamp->IsVisible(), 1u) << "a drag leaves the lamp shown";
        ExpectWithinReach(Inside(ptFrom.x + rCase.szBy.width, ptFrom.y + rCase.szBy.height));
    }

    const OZRect rcForm = *pForm->GetBounds();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* pszCase;
        float fX, fY;             // as stored
        float fShareX, fShareY;   // as brought inside
    } aStored[] = {
        {"left of the view", -0.5f, 0.5f, 0.0f, 0.5f}, {"right of it", 1.75f, 0.25f, 1.0f, 0.25f},
        {"above it", 0.25f, -3.0f, 0.25f, 0.0f},       {"below it", 0.75f, 7.5f, 0.75f, 1.0f},
        {"no numbers", fNaN, fInf, 0.5f, 0.0f},        {"the far corner", 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& rCase : aStored)
    {
        SCOPED_TRACE(rCase.pszCase);
        Place(rCase.fX, rCase.fY);
        EXPECT_FLOAT_EQ(f.Battery()._fLampX, rCase.fShareX);
        EXPECT_FLOAT_EQ(f.Battery()._fLampY, rCase.fShareY);
        ExpectWithinReach(Inside(static_cast<int32_t>(rcForm.width * rCase.fShareX),
                                 static_cast<int32_t>(rcForm.height * rCase.fShareY)));
    }

    // The view made smaller keeps the lamp inside; made large again, the lamp goes back to its share.
    Place(0.9f, 0.9f);
    pForm->SetBounds(rcForm.left, rcForm.top, rcForm.width / 2, rcForm.height / 2);
    ExpectWithinReach(
        Inside(static_cast<int32_t>(rcForm.width / 2 * 0.9f), static_cast<int32_t>(rcForm.height / 2 * 0.9f)));
    Place(1.0f, 1.0f);
    pForm->SetBounds(rcForm.left, rcForm.top, rcForm.width / 2, rcForm.height / 2 + 7);
    ExpectWithinReach(Inside(rcForm.width / 2, rcForm.height / 2 + 7));
    Place(0.9f, 0.9f);
    pForm->SetBounds(rcForm.left, rcForm.top, rcForm.width, rcForm.height);
    ExpectWithinReach(Inside(static_cast<int32_t>(rcForm.width * 0.9f), static_cast<int32_t>(rcForm.height * 0.9f)));
}

}   // namespace
