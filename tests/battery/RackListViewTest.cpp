// The rack list's view: the background picture (undoable, from the dialog or a dropped picture), and
// three racks in the real rack-list skin drawn by the CPU back end in a window, with the lamp placed
// from its relative position. The window is saved as battery-three-racks.png beside the test
// program for people to look at.
#include "support/BatteryTestSupport.h"

#include "support/OZSkinWindow.h"
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZDockable.h"
#include "gui/OZFormOS.h"
#include "gui/OZFrame.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZScrollBox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace BatteryTest;

OZAutoInterface<IDragDropData> Files(const FS::FILES& arg_vsFiles)
{
    OZAutoInterface<IDragDropData> piData(new OZDragDropData<const FS::FILES>(arg_vsFiles), 1);
    piData->Release();
    return piData;
}

TEST(RackListView, BackgroundIsUndoableAndTakesDroppedPictures)
{
    OZBatteryFixture f;
    auto* pImage = new OZImage(f.Harness().Parent());
    pImage->Release();   // the parent holds it
    OZWinUIContext::_sDefault.RegisterControl("battery_background", pImage);
    const auto Shown = [&] { return pImage->GetLook().asNames[1]; };

    f.Battery().SetBackground(L"c:\\first.png");
    f.Battery().SetBackground(L"c:\\second.jpg");
    EXPECT_EQ(f.Battery().GetBackground(), L"c:\\second.jpg");
    EXPECT_EQ(Shown(), L"c:\\second.jpg");
    Actions::Undo();
    EXPECT_EQ(f.Battery().GetBackground(), L"c:\\first.png");
    EXPECT_EQ(Shown(), L"c:\\first.png");
    {
        // A cancelled picture dialog clears the background (undoably too).
        OZDialogs dialogs;
        f.Battery().SetBackground(OZStrW());
        ASSERT_EQ(dialogs.vsFilters.size(), 1u);
        EXPECT_EQ(dialogs.vsFilters[0], L"Image Formats (*.jpg;*.bmp;*.png;*.tif)|*.jpg;*.bmp;*.png;*.tif|");
        EXPECT_EQ(f.Battery().GetBackground(), L"");
        EXPECT_EQ(Shown(), L"");
        Actions::Undo();
        EXPECT_EQ(Shown(), L"c:\\first.png");
    }
    // Drops on the box: only lists with a picture, and the first picture of them.
    OZControl* pBox = f.Harness().Battery();
    const OZPoint pt(5, 5);
    const struct
    {
        FS::FILES vsFiles;
        int32_t nAccept;
    } aCases[] = {
        {{L"c:\\notes.txt"}, 0},
        {{L"c:\\notes.txt", L"c:\\wall.PNG", L"c:\\other.bmp"}, 1},
    };
    for (const auto& rCase : aCases)
    {
        int32_t nAccept = 0;
        f.Battery()._OnDragOverImage({Files(rCase.vsFiles).PObject(), &pt}, nAccept);
        EXPECT_EQ(nAccept, rCase.nAccept);
    }
    pBox->_evDrop.Fire<IDragDropData*, const OZPoint&>(Files({L"c:\\notes.txt"}).PObject(), pt);
    EXPECT_EQ(f.Battery().GetBackground(), L"c:\\first.png");
    pBox->_evDrop.Fire<IDragDropData*, const OZPoint&>(
        Files({L"c:\\notes.txt", L"c:\\wall.PNG", L"c:\\other.bmp"}).PObject(), pt);
    EXPECT_EQ(f.Battery().GetBackground(), L"c:\\wall.PNG");
    OZWinUIContext::_sDefault.UnregisterControl(pImage);
}

TEST(RackListView, MenuBackgroundEntryAsksForAPictureAndSetsIt)
{
    OZBatteryFixture f;
    OZDialogs dialogs;
    dialogs.qAnswers.push_back(L"c:\\wall.png");
    OZMenu* pMenu = nullptr;
    f.Battery().PopupMenu(&pMenu);
    ASSERT_NE(pMenu, nullptr);
    OZAutoInterface<OZMenu> piMenu(pMenu);
    pMenu->Release();
    // The last entry, chosen as the menu chooses: its command with its id, no path.
    const OZVector<OZListView::IItem*> vpItems = pMenu->GetList().GetItems();
    ASSERT_FALSE(vpItems.empty());
    auto* pEntry = dynamic_cast<OZMenu::OZMenuList::IItem*>(vpItems.back());
    ASSERT_NE(pEntry, nullptr);
    ASSERT_TRUE(pEntry->GetCommand().IsValid());
    pEntry->GetCommand()->Fire(pEntry->GetId());
    EXPECT_EQ(dialogs.vsFilters.size(), 1u);
    EXPECT_EQ(f.Battery().GetBackground(), L"c:\\wall.png");
}

TEST(RackListView, ThreeRacksInTheRackListSkin)
{
    OZBatteryFixture f(4, false);
    OZSettingsStore::SetFilePath(DeviceTest::OZDeviceHarness::kRackListSkin,
                                 DeviceTest::RootFolder() + L"skins\\default\\forms\\battery.xml");
    DeviceTest::OZSkinWindow window(f.Harness(), 20, 20, 780, 560);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();

    f.Make(pWindow);
    OZDockable* pForm = f.Battery().GetForm();
    ASSERT_NE(pForm, nullptr);
    auto* pBox = dynamic_cast<OZScrollBox*>(f.Battery().GetBox());
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->GetParent(), pForm->GetFrame().GetClient());
    EXPECT_TRUE(pBox->IsExtentFixed());
    pForm->SetBounds(10, 10, 760, 520);
    f.Battery().Show();

    // The lamp: the middle of the top edge by default, centred on its light, and it follows a resize.
    ASSERT_NE(f.Battery().GetLampControl(), nullptr);
    EXPECT_EQ(f.Battery().GetLamp()._nX, 380);
    EXPECT_EQ(f.Battery().GetLamp()._nY, 0);
    EXPECT_EQ(f.Battery().GetLamp()._nHeight, 100);
    EXPECT_EQ(f.Battery().GetLampControl()->GetBounds()->left, 380 - 48);
    EXPECT_EQ(f.Battery().GetLampControl()->GetBounds()->top, -48);
    f.Battery()._fLampX = 0.25f;
    f.Battery()._fLampY = 0.5f;
    pForm->SetBounds(10, 10, 700, 500);
    EXPECT_EQ(f.Battery().GetLamp()._nX, 175);
    EXPECT_EQ(f.Battery().GetLamp()._nY, 250);
    // Dragging the lamp moves its light and stores its place relative to the form.
    const OZRect rcLamp = *f.Battery().GetLampControl()->GetBounds();
    f.Battery()._OnLampDrag(OZSize(0, 0), 1);
    f.Battery()._OnLampDrag(OZSize(70, -50), 0);
    EXPECT_EQ(f.Battery().GetLamp()._nX, 175 + 70);
    EXPECT_EQ(f.Battery().GetLamp()._nY, 250 - 50);
    EXPECT_NEAR(f.Battery()._fLampX, (rcLamp.left + 70 + 48) / 700.0f, 1e-5);
    EXPECT_NEAR(f.Battery()._fLampY, (rcLamp.top - 50 + 48) / 500.0f, 1e-5);
    f.Battery()._fLampX = 0.5f;
    f.Battery()._fLampY = 0.0f;
    pForm->SetBounds(10, 10, 760, 520);

    f.AddRack(0, {0.5f});
    OZRack* pMiddle = f.AddRack(1, {1.0f, 0.25f});
    f.AddRack(3);
    f.Battery().SelectRack(pMiddle, 0);
    f.Battery()._MoveRacksTo(20);
    EXPECT_EQ(pMiddle->GetPanel()->GetParent(), pBox);
    EXPECT_EQ(pMiddle->GetPanel()->GetState(), 1);
    // Every rack's panel, and so its frame, ends with its rack; the box scrolls over the tallest rack.
    int32_t nTallest = pBox->GetBounds()->height;
    for (OZRack* pRack : f.Battery().GetRacks())
    {
        EXPECT_EQ(pRack->GetPanel()->GetBounds()->height, static_cast<int32_t>(pRack->GetHeight()));
        nTallest = std::max(nTallest, static_cast<int32_t>(pRack->GetHeight()));
    }
    EXPECT_EQ(pBox->GetExtent().height, nTallest);
    ASSERT_LT(static_cast<int32_t>(pMiddle->GetHeight()) + 20, pBox->GetBounds()->height);

    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vPixels;
    WindowTest::PumpUntil(
        [&] {
            vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return false;
        },
        1500, WindowTest::kRunLoop);
    WindowTest::SavePixels(L"battery-three-racks.png", nWidth, nHeight, vPixels);
    ASSERT_EQ(nWidth, 780);
    ASSERT_EQ(nHeight, 560);
    // Below the selected rack's output module the background shows across the rack's whole width:
    // no empty box of the panel's colour.
    const OZScreenshot shot{nWidth, nHeight, vPixels};
    const OZRect& rcMiddle = *pMiddle->GetPanel()->GetBounds();
    const OZPoint ptMiddle = WindowTest::CentreInWindow(pMiddle->GetPanel());
    const int32_t nLeft = ptMiddle.x - rcMiddle.width / 2;
    const int32_t nBottom = ptMiddle.y - rcMiddle.height / 2 + rcMiddle.height;
    ASSERT_LT(nBottom + 20, nHeight);
    EXPECT_EQ(
        ScreenshotCheck::CountIn(shot, nLeft - 2, nBottom + 4, rcMiddle.width + 4, 16, ScreenshotCheck::kRackPanel, 2),
        0u)
        << "an empty rack panel below the rack";

    // The lamp dragged out past the view's right edge stops there and glows on the edge.
    f.Battery().ToggleLamp();
    ASSERT_EQ(f.Battery().GetLampControl()->IsVisible(), 1u);
    f.Battery()._OnLampDrag(OZSize(0, 0), 1);
    f.Battery()._OnLampDrag(OZSize(2000, 30), 0);
    const OZRect rcView = WindowTest::RectInWindow(pForm->GetFrame().GetClient());
    const OZPoint ptLamp = WindowTest::CentreInWindow(f.Battery().GetLampControl());
    EXPECT_EQ(ptLamp.x, rcView.left + rcView.width - 1);
    WindowTest::PumpUntil(
        [&] {
            vPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
            return false;
        },
        1000, WindowTest::kRunLoop);   // the lamp's fade in has ended
    WindowTest::SavePixels(L"battery-lamp-past-the-edge.png", nWidth, nHeight, vPixels);
    const OZScreenshot shotLamp{nWidth, nHeight, vPixels};
    const auto Red = [&](int32_t arg_nX) { return static_cast<int>((shotLamp.At(arg_nX, ptLamp.y) >> 16) & 0xFF); };
    EXPECT_GT(Red(ptLamp.x - 2), Red(ptLamp.x - 150) + 0x30)
        << ScreenshotCheck::Hex(shotLamp.At(ptLamp.x - 2, ptLamp.y)) << " at the lamp, "
        << ScreenshotCheck::Hex(shotLamp.At(ptLamp.x - 150, ptLamp.y)) << " away from it";

    f.Battery().Clear();
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}

}   // namespace
