// Drags inside the OS window through its own path, from the button messages on: a floating panel
// dragged by its caption onto a docked one docks beside it (the dragged panel, which moves under the
// pointer, never hides the target), and a drop target that leaves the window during the drag is
// forgotten.
#include "window/WindowTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZDockable.h"
#include "gui/OZSkin.h"
#include "support/OZTestPointer.h"

#include <gtest/gtest.h>

namespace {

using namespace WindowTest;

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
    // The pointer over the window's point, then the message; false when the pointer did not stay.
    bool Send(UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint)
    {
        POINT pt = {arg_rPoint.x, arg_rPoint.y};
        ClientToScreen(piWindow->GetHwnd(), &pt);
        // The display reports each warp of the pointer late, once the next has been made: the
        // pointer is put again until the report of the last warp has come and it stays.
        bool bThere = false;
        for (int i = 0; i < 5 && !bThere; ++i)
        {
            bThere = GuiTest::PutPointer(pt.x, pt.y);
            PumpFor(30, kRunLoop);
            bThere = bThere && GuiTest::PointerIs(pt.x, pt.y);
        }
        if (!bThere)
            return false;
        PostMessageW(piWindow->GetHwnd(), arg_nMessage, arg_wParam, MAKELPARAM(arg_rPoint.x, arg_rPoint.y));
        PumpFor(0, kRunLoop);
        return GuiTest::PointerIs(pt.x, pt.y);
    }

    GuiTest::FAKEUI ui;
    OZAutoInterface<OZRecordingWindow> piWindow;
};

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

TEST_F(DragPath, FloatingPanelDraggedByItsCaptionOntoADockedOneDocksBesideIt)
{
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(R"(<styles><form name="panel" capheight="20"/>
        <docking name="global" dock_l="zl" dock_t="zt" dock_r="zr" dock_b="zb" dock_c="zc" edge="20"/>
        <splitters name="global" thickness="4"/></styles>)"));
    OZSkin::LoadStyles(styles.GetRoot());
    OZRecordingWindow& rWindow = Open();
    const bool bSteady = GuiTest::WithSteadyPointer(
        [&] {
            for (size_t i = rWindow.GetClientFormCount(); i-- > 0;)
                rWindow.ChildRemove(rWindow.GetClientForm(i));
            OZControl::_pCaptured = nullptr;
            OZDockable* pTarget = NewDockable(&rWindow, "target");
            pTarget->Maximize();
            OZDockable* pDragged = NewDockable(&rWindow, "dragged");
            pDragged->SetBounds(200, 150, 150, 90);

            // Press on the dragged panel's caption, drag it over the target's left zone, release.
            if (!Send(WM_LBUTTONDOWN, MK_LBUTTON, OZPoint(260, 160)) ||
                !Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(200, 140)) || !Send(WM_MOUSEMOVE, MK_LBUTTON, OZPoint(10, 150)))
            {
                Send(WM_LBUTTONUP, 0, OZPoint(10, 150));
                return false;
            }
            EXPECT_EQ(rWindow.GetDropForm(), pTarget);   // under the dragged panel itself
            EXPECT_EQ(pTarget->GetDockLayer()->GetZone(), static_cast<uint32_t>(OZDockable::kZoneLeft));
            if (!Send(WM_LBUTTONUP, 0, OZPoint(10, 150)))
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
