// Drags inside the OS window through its own path, from the button messages on: a floating panel
// dragged by its caption onto a docked one docks beside it (the dragged panel, which moves under the
// pointer, never hides the target), the same drag given up by Escape leaves nothing behind, and a drop
// target that leaves the window during the drag is forgotten.
#include "window/WindowTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZDockable.h"
#include "gui/OZSkin.h"
#include "support/OZTestPointer.h"

#include <gtest/gtest.h>

namespace {

using namespace WindowTest;

// A dockable read from the test styles: a 20-pixel caption, docking zones 20 pixels wide.
OZDockable* NewDockable(OZForm* arg_pParent, const char* arg_pszName)
{
    auto* pForm = new OZDockable(arg_pParent, arg_pszName);
    pForm->Release();   // the parent's list holds it
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse("<form style=\"panel\"/>"));
    pForm->ReadSkin(doc.GetRoot(), nullptr);
    return pForm;
}

class DragPath : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (piWindow && GetCapture() == piWindow->GetHwnd())
            ReleaseCapture();
        piWindow = nullptr;
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        OZForm::_spHover = nullptr;
        OZSkin::Clear();
        TakeQuit();
    }

    // A frameless window at (60, 60), 420 x 320: window and client coordinates are the same.
    OZRecordingWindow& Open()
    {
        piWindow = NewWindow(ui.piRenderer, OZRect(60, 60, 420, 320));
        ShowWindow(piWindow->GetHwnd(), SW_SHOWNA);
        return *piWindow;
    }
    // The test styles and the window, for panels.
    OZRecordingWindow& OpenForPanels()
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(R"(<styles><form name="panel" capheight="20"/>
            <docking name="global" dock_l="zl" dock_t="zt" dock_r="zr" dock_b="zb" dock_c="zc" edge="20"/>
            <splitters name="global" thickness="4"/></styles>)"));
        OZSkin::LoadStyles(styles.GetRoot());
        return Open();
    }
    // In the window alone, a docked target filling it and a floating panel at (200, 150), 150 x 90,
    // pressed by its caption and dragged over the target's left zone; false (the button let go) when
    // the pointer did not stay or the drag was taken away.
    bool DragOverLeftZone(OZDockable*& arg_rpTarget, OZDockable*& arg_rpDragged)
    {
        for (size_t i = piWindow->GetClientFormCount(); i-- > 0;)
            piWindow->ChildRemove(piWindow->GetClientForm(i));
        OZControl::_pCaptured = nullptr;
        arg_rpTarget = NewDockable(piWindow.PObject(), "target");
        arg_rpTarget->Maximize();
        arg_rpDragged = NewDockable(piWindow.PObject(), "dragged");
        arg_rpDragged->SetBounds(200, 150, 150, 90);
        if (Send(WM_LBUTTONDOWN, MK_LBUTTON, OZPoint(260, 160)) && Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(200, 140)) &&
            Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(10, 150)) && !DragTakenAway(*piWindow))
            return true;
        Send(WM_LBUTTONUP, 0, OZPoint(10, 150));
        return false;
    }
    // The pointer over the window's point, then the message; false when the pointer did not stay.
    bool Send(UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint)
    {
        return PostWithPointer(piWindow->GetHwnd(), arg_nMessage, arg_wParam, arg_rPoint);
    }

    GuiTest::FAKEUI ui;
    OZAutoInterface<OZRecordingWindow> piWindow;
};

TEST_F(DragPath, FloatingPanelDraggedByItsCaptionOntoADockedOneDocksBesideIt)
{
    OZRecordingWindow& rWindow = OpenForPanels();
    const bool bSteady = GuiTest::WithSteadyPointer(
        [&] {
            // Press on the dragged panel's caption, drag it over the target's left zone, release.
            OZDockable *pTarget = nullptr, *pDragged = nullptr;
            if (!DragOverLeftZone(pTarget, pDragged))
                return false;
            EXPECT_EQ(rWindow.GetDropForm(), pTarget);   // under the dragged panel itself
            EXPECT_EQ(pTarget->GetDockLayer()->GetZone(), static_cast<uint32_t>(OZDockable::kZoneLeft));
            if (!ReleaseDrag(rWindow, OZPoint(10, 150)))
                return false;

            EXPECT_EQ(rWindow.GetDragData(), nullptr);
            EXPECT_EQ(pTarget->GetDockLayer()->IsVisible(), 0u);
            // A split box took the target's place: the dragged panel on the left, the target right.
            EXPECT_EQ(rWindow.GetClientFormCount(), 1u);
            auto* pBox = rWindow.GetClientFormCount() == 1
                             ? dynamic_cast<OZDockable::OZSplitBoxGLEx*>(rWindow.GetClientForm(0))
                             : nullptr;
            if (!pBox)
            {
                ADD_FAILURE() << "no split box";
                return true;
            }
            EXPECT_EQ(pBox->IsHorizontal(), 0u);
            EXPECT_EQ(pDragged->GetParentForm(), pBox->GetPart(0));
            EXPECT_EQ(pTarget->GetParentForm(), pBox->GetPart(1));
            EXPECT_EQ(pDragged->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
            return true;
        },
        20);
    EXPECT_TRUE(bSteady) << "the pointer never stayed where the test put it";
}

// A floating panel's drag given up by Escape over a docked one: the overlay goes, nothing docks, and
// the panel no longer follows the pointer while the button stays down.
TEST_F(DragPath, FloatingPanelsDragGivenUpByEscapeLeavesNoOverlayAndStopsFollowing)
{
    OZRecordingWindow& rWindow = OpenForPanels();
    const bool bSteady = GuiTest::WithSteadyPointer(
        [&] {
            OZDockable *pTarget = nullptr, *pDragged = nullptr;
            if (!DragOverLeftZone(pTarget, pDragged))
                return false;
            EXPECT_TRUE(pTarget->GetDockLayer()->IsVisible());
            PostMessageW(rWindow.GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
            PumpFor(0, kRunLoop);
            EXPECT_EQ(rWindow.GetDragData(), nullptr);
            EXPECT_EQ(pTarget->GetDockLayer()->IsVisible(), 0u);
            const OZRect rcGivenUp = *pDragged->GetBounds();
            const bool bThere = Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(100, 60));
            EXPECT_EQ(rWindow.GetDragData(), nullptr);
            EXPECT_EQ(pTarget->GetDockLayer()->IsVisible(), 0u);
            EXPECT_EQ(pDragged->GetBounds()->left, rcGivenUp.left);
            EXPECT_EQ(pDragged->GetBounds()->top, rcGivenUp.top);
            if (!Send(WM_LBUTTONUP, 0, OZPoint(100, 60)) || !bThere)
                return false;
            // Nothing docked: both stand as they stood.
            EXPECT_EQ(pDragged->GetParentForm(), &rWindow);
            EXPECT_EQ(pDragged->GetState(), static_cast<uint32_t>(OZForm::kNormal));
            EXPECT_EQ(pTarget->GetParentForm(), &rWindow);
            return true;
        },
        20);
    EXPECT_TRUE(bSteady) << "the pointer never stayed where the test put it";
}

// A form that takes every drag and counts the drops.
class OZTakingForm : public OZForm
{
public:
    explicit OZTakingForm(OZForm* arg_pParent) : OZForm(arg_pParent, std::string(), 0) {}
    ~OZTakingForm() override { *pbDead = true; }
    uint32_t DragOver(IDragDropData*, const OZPoint&) override { return 1; }
    bool* pbDead = nullptr;
};

TEST_F(DragPath, DropTargetThatLeavesTheWindowDuringTheDragIsForgotten)
{
    OZRecordingWindow& rWindow = Open();
    const bool bSteady = GuiTest::WithSteadyPointer([&] {
        bool bDead = false;
        auto* pForm = new OZTakingForm(&rWindow);
        pForm->Release();   // the window's list holds it
        pForm->pbDead = &bDead;
        pForm->SetBounds(20, 20, 200, 150);
        auto* pData = new OZDragDropData<int>(7);
        rWindow.DragStart(pData, nullptr);
        pData->Release();
        if (!Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(60, 60)))
        {
            rWindow.ChildRemove(pForm);
            Send(WM_LBUTTONUP, 0, OZPoint(60, 60));
            return false;
        }
        EXPECT_EQ(rWindow.GetDropForm(), pForm);
        // It leaves and dies before the drop: the release drops on nothing.
        rWindow.ChildRemove(pForm);
        EXPECT_TRUE(bDead);
        EXPECT_EQ(rWindow.GetDropForm(), nullptr);
        Send(WM_LBUTTONUP, 0, OZPoint(60, 60));
        EXPECT_EQ(rWindow.GetDragData(), nullptr);
        return true;
    });
    EXPECT_TRUE(bSteady) << "the pointer never stayed where the test put it";
}

}   // namespace
