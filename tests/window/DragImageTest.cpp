// Drag images in a real OS window: size, hot spot and tracking, replacement by a second drag, none
// for shell drops, and the end of the drag.
#include "window/WindowTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "gui/OZDragImage.h"

#include <gtest/gtest.h>

namespace {

using namespace WindowTest;

// Each test gets its own window and a 64 x 40 control as the thing dragged. The sizes are even, so
// half of each is a whole number in the hot spot checks.
class DragImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        piWindow = NewWindow(ui.piRenderer, OZRect(30, 30, 400, 300));
        piSource = GuiTest::NewRoot();
        piSource->SetRenderer(ui.piRenderer);
        piSource->SetBounds(0, 0, 64, 40);
        auto* pData = new OZDragDropData<int>(7);
        piData = OZAutoInterface<IDragDropData>(pData);
        // The creator's reference is dropped here, which leaves piData as the fixture's hold on
        // the data.
        pData->Release();
    }
    void TearDown() override
    {
        // The current image is static state and a child form of the window, so it is ended while
        // the window still exists and cannot carry over into the next test.
        OZDragImage::End();
        piWindow = nullptr;
        TakeQuit();
    }
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZRecordingWindow> piWindow;
    OZAutoInterface<GuiTest::OZCountingControl> piSource;
    OZAutoInterface<IDragDropData> piData;
};

TEST_F(DragImage, CentresTheSourcesSnapshotOnTheCursor)
{
    piWindow->DragStart(piData.PObject(), piSource.PObject());
    OZDragImage* pImage = OZDragImage::GetCurrent();
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetParentForm(), piWindow.PObject());
    EXPECT_TRUE(pImage->IsChildForm());
    EXPECT_FALSE(pImage->IsEnabled());
    EXPECT_EQ(pImage->GetBounds()->width, 64);
    EXPECT_EQ(pImage->GetBounds()->height, 40);
    // The hot spot is minus half the snapshot's size (64 / 2 = 32, 40 / 2 = 20), an offset added
    // to the cursor to get the image's top left corner.
    EXPECT_EQ(pImage->GetHotSpot().x, -32);
    EXPECT_EQ(pImage->GetHotSpot().y, -20);
    EXPECT_EQ(piSource->nPaints, 1u);   // drawn once, into the image
    OZDragImage::Track(OZPoint(100, 100));
    // 100 - 32 = 68 across and 100 - 20 = 80 down.
    EXPECT_EQ(pImage->GetBounds()->left, 68);
    EXPECT_EQ(pImage->GetBounds()->top, 80);
    EXPECT_TRUE(piWindow->IsDragging());
}

TEST_F(DragImage, SecondDragReplacesTheImage)
{
    piWindow->DragStart(piData.PObject(), piSource.PObject());
    // Counted with the first image already in the list, so an equal count after the second drag
    // means replaced, not added.
    const size_t nForms = piWindow->GetChildFormCount();
    piWindow->DragStart(piData.PObject(), piSource.PObject());
    ASSERT_NE(OZDragImage::GetCurrent(), nullptr);
    EXPECT_EQ(piWindow->GetChildFormCount(), nForms);
    EXPECT_EQ(piWindow->GetChildForm(nForms - 1), OZDragImage::GetCurrent());
}

TEST_F(DragImage, ShellDragsShowNoImageAndTheEndRemovesIt)
{
    const size_t nForms = piWindow->GetChildFormCount();
    // A null source stands for a shell drag: there is no control to take a snapshot of.
    piWindow->DragStart(piData.PObject(), nullptr);
    EXPECT_EQ(OZDragImage::GetCurrent(), nullptr);
    EXPECT_EQ(piWindow->GetChildFormCount(), nForms);

    piWindow->DragStart(piData.PObject(), piSource.PObject());
    EXPECT_EQ(piWindow->GetChildFormCount(), nForms + 1);
    // Posted, not sent, so the release goes through the message loop that PumpFor runs on the next
    // line.
    PostMessageW(piWindow->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    PumpFor(0, kRunLoop);
    EXPECT_EQ(OZDragImage::GetCurrent(), nullptr);
    EXPECT_EQ(piWindow->GetChildFormCount(), nForms);
    EXPECT_FALSE(piWindow->IsDragging());
}

}   // namespace
