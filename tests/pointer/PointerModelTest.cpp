// The pointer held to a model: random sequences of presses, moves (over other controls, out of the
// window and back), releases, Escape, the capture taken by another window, the window deactivated,
// the wheel and double clicks, over a window of real controls (a button, a switch, a device panel
// with its screw, a knob, a track bar, a list, an edit, a floating panel dragged by its caption over
// a docked one). After every step the window's pressed, hovered and hinted controls, its drag, its
// docking overlay and what fired are compared with what a small model of the pointer's contract says.
// The knob and the track bar tell their value through a hint law: a drag of either shows the value.
// The switch, the knob and the track bar hold values a save writes, and mark the project modified as
// the program's bound controls do: the mark shows once one of them changed, and a gesture that changes
// none leaves it as it was.
//
// The pointer is the test's own (no other program moves it, no display lock is needed) and the
// messages go straight to the window procedure, as the run loop hands them on. The seed is printed;
// NORVANE_POINTER_SEED=<seed> runs that one sequence again.
#include "window/WindowTestSupport.h"

#include "core/objects/OZDragDropData.h"
#include "core/objects/OZMethod.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZDockable.h"
#include "gui/OZHint.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZEdit.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZScrew.h"
#include "support/OZTestListeners.h"
#include "support/OZTestPointerStandIn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace WindowTest;

// The controls the model knows; kOther is any other control of the window (a background).
enum ID : int
{
    kNone = -1,
    kButton,
    kSwitch,
    kScrew,
    kDevice,   // the device panel's background: its drag starts a device drag
    kWheel,
    kHandle,   // the track bar's handle
    kItem,     // the list's first item
    kEdit,
    kCaption,   // the floating panel's caption: its drag moves the panel and may dock it
    kCount,
    kOther = 100,
};
const char* const kNames[kCount] = {"button", "switch", "screw", "device", "wheel",
                                    "handle", "item",   "edit",  "caption"};

std::string NameOf(int arg_nId)
{
    if (arg_nId == kNone)
        return "none";
    if (arg_nId == kOther)
        return "other";
    return kNames[arg_nId];
}

// Counts the releases of a control that act on it (its press began there, was not given up, and was
// let go over it), as a device's screw asks before it deletes the device.
class OZActingCounter : public IEvent
{
public:
    void Fire(uint64_t) override
    {
        if (pControl && pControl->IsReleaseActing())
            ++nActing;
    }
    OZControl* pControl = nullptr;
    uint32_t nActing = 0;
};

// The value as a hint's text, "value 42": it tells a value hint from a control's plain hint.
class OZValueLaw : public OZHint::OZLaw
{
public:
    OZStrW ToText(OZControl*, float arg_fValue) override
    {
        return OZStrW(L"value " + std::to_wstring(static_cast<int>(arg_fValue * 100.0f + 0.5f)));
    }
};

bool IsValueText(const OZStrW& arg_sText)
{
    return arg_sText.rfind(L"value ", 0) == 0;
}

// The window's contents for one sequence: a docked panel holding the controls, and a floating panel.
class OZScene
{
public:
    OZScene(OZRecordingWindow& arg_rWindow) : _rWindow(arg_rWindow)
    {
        pTarget = NewDockable("target");
        pTarget->Maximize();
        OZControl* pClient = pTarget->GetFrame().GetClient();
        apControls[kButton] = Add(new OZButton(pClient), 60, 40, 60, 24, L"Button hint");
        auto* pSwitch = new OZButtonSwitch(pClient);
        this->pSwitch = pSwitch;
        apControls[kSwitch] = Add(pSwitch, 140, 40, 60, 24, L"Switch hint");
        auto* pDevice = new OZContainer(pClient);
        apControls[kDevice] = Add(pDevice, 220, 40, 140, 60, L"");
        apControls[kScrew] = Add(new OZScrew(pDevice), 8, 8, 16, 16, L"Screw hint");
        piLaw = ValueTest::New<OZValueLaw>();
        pWheel = new OZWheel(pClient);
        pWheel->SetHintLaw(OZAutoInterface<OZHint::OZLaw>(piLaw));
        apControls[kWheel] = Add(pWheel, 60, 110, 40, 40, L"Wheel hint");
        pBar = new OZTrackBar(1, pClient);
        pBar->SetHintLaw(OZAutoInterface<OZHint::OZLaw>(piLaw));
        Add(pBar, 120, 110, 200, 20, L"");
        pBar->GetHandle()->SetBounds(0, 0, 12, 20);   // as a skin sizes it: room to travel
        pBar->SetValue(0.5f, 1);
        apControls[kHandle] = pBar->GetHandle();
        pBar->GetHandle()->SetHint(L"Handle hint", 0);
        auto* pList = new OZListView(OZListView::kList, pClient);
        Add(pList, 60, 160, 140, 80, L"");
        OZListView::IItem* pItem = pList->AddItem(L"first");
        pList->AddItem(L"second");
        apControls[kItem] = pItem->GetControl();
        pItem->SetHint(L"Item hint");
        apControls[kEdit] = Add(new OZEdit(pClient), 220, 160, 120, 24, L"Edit hint");

        pFloating = NewDockable("floating");
        pFloating->SetBounds(230, 200, 150, 90);
        apControls[kCaption] = pFloating->GetFrame().GetCaption();
        apControls[kCaption]->SetHint(L"Caption hint", 0);

        piClicks = ValueTest::New<ValueTest::OZPlainCounter>();
        static_cast<OZButton*>(apControls[kButton])->AddClickListener(OZAutoInterface<IEvent>(piClicks));
        for (int nId : {kScrew, kItem})
        {
            apiActing[nId] = ValueTest::New<OZActingCounter>();
            apiActing[nId]->pControl = apControls[nId];
            apControls[nId]->_evMouseUp.Add(OZAutoInterface<IEvent>(apiActing[nId]), 0);
        }
        OZMethodValue2<OZScene, const OZSize&, uint32_t>::Connect(pDevice->_evDragMove, this, &OZScene::_DeviceDrag);
        // Bound as the program binds the controls of a device or a strip.
        pSwitch->Listen(Actions::Toucher(), 0, 0);
        pWheel->Listen(Actions::Toucher(), 0, 0);
        pBar->Listen(Actions::Toucher(), 0, 0);
    }
    ~OZScene()
    {
        for (size_t i = _rWindow.GetClientFormCount(); i-- > 0;)
            _rWindow.ChildRemove(_rWindow.GetClientForm(i));
    }

    // The model's control under a point of the window (the floating panel lies above the docked one).
    int At(const OZPoint& arg_rPoint) const
    {
        if (Holds(RectInWindow(&pFloating->GetFrame()), arg_rPoint))
            return Holds(RectInWindow(apControls[kCaption]), arg_rPoint) ? kCaption : kOther;
        for (int nId : {kEdit, kItem, kHandle, kWheel, kScrew, kDevice, kSwitch, kButton})
        {
            if (Holds(RectInWindow(apControls[nId]), arg_rPoint))
                return nId;
        }
        return kOther;
    }
    bool Over(int arg_nId, const OZPoint& arg_rPoint) const
    {
        return arg_nId >= 0 && arg_nId < kCount && Holds(RectInWindow(apControls[arg_nId]), arg_rPoint);
    }
    // The values a save would write.
    std::tuple<int, float, float> Values() const
    {
        return std::make_tuple(pSwitch->GetValue(), pWheel->GetValue(), pBar->GetValue());
    }
    int IdOf(const OZControl* arg_pControl) const
    {
        if (!arg_pControl)
            return kNone;
        for (int i = 0; i < kCount; ++i)
        {
            if (apControls[i] == arg_pControl)
                return i;
        }
        return kOther;
    }
    static bool Holds(const OZRect& arg_rc, const OZPoint& arg_rPoint)
    {
        return arg_rPoint.x >= arg_rc.left && arg_rPoint.x < arg_rc.left + arg_rc.width && arg_rPoint.y >= arg_rc.top &&
               arg_rPoint.y < arg_rc.top + arg_rc.height;
    }

    OZControl* apControls[kCount] = {};
    OZAutoInterface<OZValueLaw> piLaw;
    OZButtonSwitch* pSwitch = nullptr;
    OZWheel* pWheel = nullptr;
    OZTrackBar* pBar = nullptr;
    OZDockable* pTarget = nullptr;
    OZDockable* pFloating = nullptr;
    OZAutoInterface<ValueTest::OZPlainCounter> piClicks;
    OZAutoInterface<OZActingCounter> apiActing[kCount];
    uint32_t nDeviceDrags = 0;

private:
    OZDockable* NewDockable(const char* arg_pszName)
    {
        auto* pForm = new OZDockable(&_rWindow, arg_pszName);
        pForm->Release();   // the window's list holds it
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse("<form style=\"panel\"/>"));
        pForm->ReadSkin(doc.GetRoot(), nullptr);
        return pForm;
    }
    OZControl* Add(OZControl* arg_pControl, int32_t x, int32_t y, int32_t w, int32_t h, const wchar_t* arg_pszHint)
    {
        arg_pControl->Release();   // the parent holds it
        arg_pControl->SetBounds(x, y, w, h);
        if (*arg_pszHint)
            arg_pControl->SetHint(arg_pszHint, 0);
        return arg_pControl;
    }
    // As the rack does for a device panel: a drag's first move starts a drag of the device.
    void _DeviceDrag(const OZSize&, uint32_t arg_bFirst)
    {
        if (!arg_bFirst)
            return;
        ++nDeviceDrags;
        auto* pData = new OZDragDropData<int>(7);
        _rWindow.DragStart(pData, nullptr);
        pData->Release();
    }

    OZRecordingWindow& _rWindow;
};

// What the pointer's contract says the window shows and does.
struct MODEL
{
    int nPressed = kNone;      // the control the press under way began on (kOther: a background)
    bool bHeld = false;        // the left button is down
    bool bGivenUp = false;     // the press under way was given up while the button stays down
    bool bMoved = false;       // the press moved away from where it began: a drag
    bool bPanelDrag = false;   // the floating panel is being dragged
    bool bDeviceDrag = false;
    bool bOverlay = false;   // the docked panel's overlay shows (where letting go docks)
    int nHovered = kNone;
    int nHinted = kNone;   // the control whose hint is asked for or shows
    uint32_t nClicks = 0;
    uint32_t nScrewActs = 0;
    uint32_t nItemActs = 0;
    int nSwitch = 0;
    bool bSwitchJustOn = false;
    bool bDocked = false;
    bool bHidden = false;      // a knob's or handle's drag hid the pointer
    bool bValueHint = false;   // a knob's or handle's drag shows its value
    // A press on a knob or handle where the last press was may be the second of a double click,
    // which sets the default value and shows it (whether it is rests on the clock): a hint may show.
    bool bValueMayShow = false;
    uint32_t nPuts = 0;   // the pointer put back where such a drag took it from
    POINT ptPress = {};
    bool bModified = false;   // a value a save writes changed since the start
};

class PointerModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        ASSERT_TRUE(styles.Parse(R"(<styles><form name="panel" capheight="20"/>
            <docking name="global" dock_l="zl" dock_t="zt" dock_r="zr" dock_b="zb" dock_c="zc" edge="20"/>
            <splitters name="global" thickness="4"/></styles>)"));
        OZSkin::LoadStyles(styles.GetRoot());
        // Far from where any pointer of the display goes: nothing but this test's messages reach it.
        piWindow = NewWindow(ui.piRenderer, OZRect(-3000, -3000, 420, 320));
        ShowWindow(piWindow->GetHwnd(), SW_SHOWNA);
        hwndThief =
            CreateWindowExW(0, L"STATIC", L"", WS_POPUP, -3000, -2000, 10, 10, nullptr, nullptr, nullptr, nullptr);
        POINT ptOrigin = {0, 0};
        ClientToScreen(piWindow->GetHwnd(), &ptOrigin);
        ptOrigin_ = ptOrigin;
        RECT rcClient = {};
        GetClientRect(piWindow->GetHwnd(), &rcClient);
        nWidth = rcClient.right;
        nHeight = rcClient.bottom;
    }
    void TearDown() override
    {
        if (GetCapture())
            ReleaseCapture();
        DestroyWindow(hwndThief);
        piWindow = nullptr;
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        OZForm::_spHover = nullptr;
        OZSkin::Clear();
        Actions::Clear();
        PumpFor(0, kRunLoop);
        TakeQuit();
    }

    void Deliver(UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
    {
        MSG msg = {piWindow->GetHwnd(), arg_nMessage, arg_wParam, arg_lParam, 0, {}};
        OZWinUI::HandleMessage(msg, nullptr);
        // A value the message changed, even one a later message puts back, marks the project.
        if (pScene && pScene->Values() != tValues)
        {
            m.bModified = true;
            tValues = pScene->Values();
        }
    }
    static LPARAM At(const OZPoint& arg_rPoint)
    {
        return MAKELPARAM(static_cast<uint16_t>(static_cast<int16_t>(arg_rPoint.x)),
                          static_cast<uint16_t>(static_cast<int16_t>(arg_rPoint.y)));
    }
    bool Inside(const OZPoint& arg_rPoint) const
    {
        return arg_rPoint.x >= 0 && arg_rPoint.y >= 0 && arg_rPoint.x < nWidth && arg_rPoint.y < nHeight;
    }

    // ---- the steps: each tells the window what the system would, and the model what it expects

    void Move(const OZPoint& arg_rPoint)
    {
        pointer.ptAt = {ptOrigin_.x + arg_rPoint.x, ptOrigin_.y + arg_rPoint.y};
        ptAt = arg_rPoint;
        const bool bCaptured = GetCapture() == piWindow->GetHwnd();
        // Whether the move lands over the pressed control is asked where it stood before the move
        // (a dragged panel follows only after).
        const bool bOverPressed = pScene->Over(m.nPressed, arg_rPoint);
        if (Inside(arg_rPoint) || bCaptured)
            Deliver(WM_MOUSEMOVE, m.bHeld ? MK_LBUTTON : 0, At(arg_rPoint));
        else if (pointer.TakeLeaveAsked(piWindow->GetHwnd()))
            Deliver(WM_MOUSELEAVE, 0, 0);

        if (m.nPressed != kNone)
        {
            // The press follows the pointer: only the pressed control can be hovered, while over it.
            if (pointer.ptAt.x != m.ptPress.x || pointer.ptAt.y != m.ptPress.y)
            {
                if (!m.bMoved)
                {
                    m.nHinted = kNone;   // a drag is no rest over a control
                    m.bValueMayShow = false;
                    m.bPanelDrag = m.nPressed == kCaption;
                    m.bDeviceDrag = m.nPressed == kDevice;
                    m.bHidden = m.nPressed == kWheel || m.nPressed == kHandle;
                    m.bValueHint = m.bHidden;
                    nValueHints += m.bValueHint ? 1 : 0;
                }
                m.bMoved = true;
            }
            m.nHovered = bOverPressed ? m.nPressed : kNone;
            if (m.nPressed == kOther)
                m.nHovered = kNone;
        }
        else if (Inside(arg_rPoint))
            Hover(pScene->At(arg_rPoint));
        else
            Left();
        m.bOverlay = m.bPanelDrag && Inside(arg_rPoint) && InEdgeBand(arg_rPoint);
    }
    void Hover(int arg_nId)
    {
        if (arg_nId == m.nHovered && arg_nId != kOther)
            return;
        m.bValueMayShow = false;
        if (arg_nId == kOther)
        {
            // Another control: the model's hover and hint go (whatever that control asks is its own).
            if (m.nHovered != kOther)
                m.nHinted = kNone;
            m.nHovered = kOther;
            return;
        }
        m.nHovered = arg_nId;
        m.nHinted = (arg_nId == kDevice) ? kNone : arg_nId;
    }
    void Left()
    {
        m.nHovered = kNone;
        m.nHinted = kNone;
        m.bValueMayShow = false;
    }
    bool InEdgeBand(const OZPoint& arg_rPoint) const
    {
        const OZRect rc = RectInWindow(&pScene->pTarget->GetFrame());
        const OZRect rcClient = RectInWindow(pScene->pTarget->GetDockLayer());
        if (!OZScene::Holds(rc, arg_rPoint) || !OZScene::Holds(rcClient, arg_rPoint))
            return false;
        const int32_t x = arg_rPoint.x - rcClient.left, y = arg_rPoint.y - rcClient.top;
        return x < 20 || y < 20 || x >= rcClient.width - 20 || y >= rcClient.height - 20;
    }
    void Press(const OZPoint& arg_rPoint)
    {
        Move(arg_rPoint);
        if (!Inside(arg_rPoint) || m.bHeld)
            return;
        // What lies under the pointer before the press: a double click moves a track bar's handle.
        m.nPressed = pScene->At(arg_rPoint);
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, At(arg_rPoint));
        m.bHeld = true;
        m.bGivenUp = false;
        m.bMoved = false;
        const bool bSamePlace = pointer.ptAt.x == ptLastPress.x && pointer.ptAt.y == ptLastPress.y;
        if (bSamePlace && (m.nPressed == kWheel || m.nPressed == kHandle))
            m.bValueMayShow = true;
        ptLastPress = pointer.ptAt;
        m.ptPress = pointer.ptAt;
        if (m.nPressed == kSwitch && m.nSwitch == 0)
        {
            m.nSwitch = 1;
            m.bSwitchJustOn = true;
        }
        if (m.nPressed != kNone && m.nPressed != kOther)
            m.nHovered = m.nPressed;
    }
    void Release()
    {
        if (!m.bHeld)
            return;
        Deliver(WM_LBUTTONUP, 0, At(ptAt));
        m.bHeld = false;
        if (m.bGivenUp)
            m.bGivenUp = false;
        else if (m.nPressed != kNone)
        {
            const bool bActs = pScene->Over(m.nPressed, ptAt) || m.nPressed == kOther;
            if (bActs && m.nPressed == kButton)
                ++m.nClicks;
            if (bActs && m.nPressed == kScrew)
                ++m.nScrewActs;
            if (bActs && m.nPressed == kItem)
                ++m.nItemActs;
            if (m.nPressed == kSwitch)
            {
                if (bActs && m.nSwitch > 0 && !m.bSwitchJustOn)
                    m.nSwitch = 0;
                m.bSwitchJustOn = false;
            }
            if (m.bPanelDrag && m.bOverlay)
                m.bDocked = true;
        }
        EndGesture();
    }
    void EndGesture()
    {
        // However a knob's or handle's drag ends, the pointer shows again where it was taken from.
        if (m.bHidden)
            ++m.nPuts;
        m.bHidden = false;
        m.bValueHint = false;   // however the drag ends, its value goes with it
        m.nPressed = kNone;
        m.bMoved = m.bPanelDrag = m.bDeviceDrag = m.bOverlay = false;
        if (!Inside(ptAt))
            Left();
    }
    void GiveUp()
    {
        ++nGivenUp;
        m.bSwitchJustOn = false;
        m.bGivenUp = m.bHeld;
        m.nHinted = kNone;
        m.bValueMayShow = false;
        EndGesture();
    }
    void Escape()
    {
        const bool bDrag = m.bPanelDrag || m.bDeviceDrag;
        Deliver(WM_KEYDOWN, VK_ESCAPE, 1);
        if (bDrag)
            GiveUp();
    }
    void CaptureTaken()
    {
        const bool bOurs = GetCapture() == piWindow->GetHwnd();
        SetCapture(hwndThief);
        ReleaseCapture();
        if (bOurs && m.nPressed != kNone)
            GiveUp();
    }
    void Deactivate()
    {
        const bool bOurs = GetCapture() == piWindow->GetHwnd();
        Deliver(WM_ACTIVATE, WA_INACTIVE, 0);
        if (bOurs && m.nPressed != kNone)
            GiveUp();
    }
    void Wheel()
    {
        Deliver(WM_MOUSEWHEEL, MAKEWPARAM(m.bHeld ? MK_LBUTTON : 0, static_cast<WORD>(-WHEEL_DELTA)),
                At(OZPoint(ptOrigin_.x + ptAt.x, ptOrigin_.y + ptAt.y)));
    }

    // A new scene's start: nothing changed, no mark.
    void StartUnmodified()
    {
        Actions::Clear();
        tValues = pScene->Values();
    }

    // What the window shows and did, against the model; false (with a failure) when they differ.
    bool Matches(const std::string& arg_sStep)
    {
        OZHint& rHint = piWindow->GetHint();
        const bool bHinted = rHint.GetTimer().IsRunning() || rHint.IsVisible();
        const int nPressed = pScene->IdOf(OZControl::_pCaptured);
        const int nHovered = pScene->IdOf(OZControl::_pHovered);
        std::ostringstream out;
        if (nPressed != m.nPressed && !(m.nPressed == kOther && nPressed != kNone))
            out << " pressed " << NameOf(nPressed) << " (model " << NameOf(m.nPressed) << ")";
        const bool bHoverOk = nHovered == m.nHovered || (m.nHovered == kOther && nHovered == kOther) ||
                              (m.nHovered == kOther && nHovered == kNone) ||
                              (m.nHovered == kNone && nHovered == kOther);
        if (!bHoverOk)
            out << " hovered " << NameOf(nHovered) << " (model " << NameOf(m.nHovered) << ")";
        if (m.nHinted != kNone && m.nHinted != kOther && !bHinted)
            out << " no hint (model " << NameOf(m.nHinted) << ")";
        const bool bValueShown = rHint.IsVisible() && IsValueText(rHint.GetLabel().GetText());
        if (m.bValueHint && !bValueShown)
            out << " no value hint during the drag";
        if (bHinted && (m.nHinted == kNone && m.nHovered != kOther) && !m.bValueHint && !m.bValueMayShow)
            out << " a hint (model none)";
        if (bHinted && (m.bMoved || !Inside(ptAt)) && !m.bValueHint)
            out << " a hint during a drag or outside the window";
        if ((piWindow->GetDragData() != nullptr) != (m.bPanelDrag || m.bDeviceDrag))
            out << " drag " << (piWindow->GetDragData() ? "on" : "off");
        if (!m.bDocked && (pScene->pTarget->GetDockLayer()->IsVisible() != 0) != m.bOverlay)
            out << " overlay " << pScene->pTarget->GetDockLayer()->IsVisible() << " (model " << m.bOverlay << ")";
        if (pScene->piClicks->vnUsers.size() != m.nClicks)
            out << " clicks " << pScene->piClicks->vnUsers.size() << " (model " << m.nClicks << ")";
        if (pScene->apiActing[kScrew]->nActing != m.nScrewActs)
            out << " screw acts " << pScene->apiActing[kScrew]->nActing << " (model " << m.nScrewActs << ")";
        if (pScene->apiActing[kItem]->nActing != m.nItemActs)
            out << " item acts " << pScene->apiActing[kItem]->nActing << " (model " << m.nItemActs << ")";
        if (pScene->pSwitch->GetValue() != m.nSwitch)
            out << " switch " << pScene->pSwitch->GetValue() << " (model " << m.nSwitch << ")";
        if (pointer.nPuts != m.nPuts)
            out << " pointer put back " << pointer.nPuts << " times (model " << m.nPuts << ")";
        if (m.bDocked != (pScene->pFloating->GetParentForm() != piWindow.PObject()))
            out << " docked " << !m.bDocked;
        if (Actions::IsChanged() != m.bModified)
            out << " modified " << Actions::IsChanged() << " (model " << m.bModified << ")";
        if (out.str().empty())
            return true;
        std::string sTrace;
        for (const std::string& rStep : vsSteps)
            sTrace += "\n  " + rStep;
        ADD_FAILURE() << "after " << arg_sStep << ":" << out.str() << "\nthe steps:" << sTrace;
        return false;
    }

    // Points the steps go to: each control's centre, beside it, the backgrounds, the docked panel's
    // edge bands and places outside the window.
    OZPoint PickPoint(std::mt19937& arg_rRandom)
    {
        std::uniform_int_distribution<int> pick(0, kCount + 5);
        const int n = pick(arg_rRandom);
        std::uniform_int_distribution<int> jitter(-1, 1);
        if (n < kCount)
        {
            const OZPoint pt = CentreInWindow(pScene->apControls[n]);
            return OZPoint(pt.x + jitter(arg_rRandom), pt.y + jitter(arg_rRandom));
        }
        const OZRect rcLayer = RectInWindow(pScene->pTarget->GetDockLayer());
        const int32_t nBottom = rcLayer.top + rcLayer.height;
        switch (n - kCount)
        {
        case 0: return OZPoint(rcLayer.left + rcLayer.width / 2, nBottom - 30);   // the docked panel's background
        case 1: return OZPoint(rcLayer.left + 8, 150 + jitter(arg_rRandom));      // its left edge band
        case 2: return OZPoint(rcLayer.left + 150, nBottom - 8 + jitter(arg_rRandom));   // its bottom edge band
        case 3: return OZPoint(-40, 150);                                                // left of the window
        case 4: return OZPoint(nWidth + 80 + jitter(arg_rRandom), 100);                  // right of it
        default: return OZPoint(300, 100 + jitter(arg_rRandom));                         // beside the device's screw
        }
    }

    // One sequence from the seed; false at the first step the window and the model differ.
    bool RunSequence(uint32_t arg_nSeed, uint32_t arg_nSteps)
    {
        std::mt19937 random(arg_nSeed);
        m = MODEL();
        pointer.nPuts = 0;
        vsSteps.clear();
        OZScene scene(*piWindow);
        pScene = &scene;
        StartUnmodified();
        ptAt = OZPoint(200, 200);
        Move(ptAt);
        bool bOk = Matches("the start");
        for (uint32_t i = 0; i < arg_nSteps && bOk && !m.bDocked; ++i)
        {
            std::uniform_int_distribution<int> kind(0, 99);
            const int k = kind(random);
            std::ostringstream step;
            const OZPoint pt = PickPoint(random);
            if (k < 35)
            {
                Move(pt);
                step << "move to " << pt.x << "," << pt.y;
            }
            else if (k < 55)
            {
                Press(pt);
                step << "press at " << pt.x << "," << pt.y;
            }
            else if (k < 75)
            {
                Release();
                step << "release at " << ptAt.x << "," << ptAt.y;
            }
            else if (k < 82)
            {
                Escape();
                step << "Escape";
            }
            else if (k < 87)
            {
                CaptureTaken();
                step << "capture taken";
            }
            else if (k < 91)
            {
                Deactivate();
                step << "deactivation";
            }
            else if (k < 95)
            {
                Wheel();
                step << "wheel";
            }
            else if (!m.bHeld && pScene->At(pt) != kCaption)
            {
                Press(pt);
                Release();
                Press(pt);
                Release();
                step << "double click at " << pt.x << "," << pt.y;
            }
            vsSteps.push_back(step.str());
            bOk = Matches("step " + std::to_string(i) + ", " + step.str());
        }
        if (m.bHeld)
        {
            Release();
            bOk = bOk && Matches("the last release");
        }
        nClicks += m.nClicks;
        nActs += m.nScrewActs + m.nItemActs;
        nDocked += m.bDocked ? 1 : 0;
        nDrags += scene.nDeviceDrags;
        nModified += m.bModified ? 1 : 0;
        // Nothing of the sequence stays for the next: the pointer leaves.
        Move(OZPoint(-40, 150));
        pScene = nullptr;
        if (GetCapture())
            ReleaseCapture();
        OZControl::_pCaptured = nullptr;
        return bOk;
    }

    GuiTest::FAKEUI ui;
    OZAutoInterface<OZRecordingWindow> piWindow;
    OZTestPointerStandIn pointer;
    HWND hwndThief = nullptr;
    POINT ptOrigin_ = {};
    int32_t nWidth = 0, nHeight = 0;   // the client area's
    OZPoint ptAt;
    OZScene* pScene = nullptr;
    MODEL m;
    POINT ptLastPress = {-100000, -100000};   // the window tells double clicks across sequences too
    std::vector<std::string> vsSteps;
    // What the runs went through, to show they reach what they check.
    uint32_t nClicks = 0, nActs = 0, nGivenUp = 0, nDocked = 0, nDrags = 0, nValueHints = 0, nModified = 0;
    std::tuple<int, float, float> tValues;   // the values after the last message
};

TEST_F(PointerModel, RandomGesturesKeepThePointersContract)
{
    uint32_t nFirst = std::random_device()();
    uint32_t nRuns = 500;
    if (const char* pszSeed = std::getenv("NORVANE_POINTER_SEED"))
    {
        nFirst = static_cast<uint32_t>(std::strtoul(pszSeed, nullptr, 10));
        nRuns = 1;
    }
    std::printf("pointer model: seeds %u to %u (NORVANE_POINTER_SEED=<seed> runs one again)\n", nFirst,
                nFirst + nRuns - 1);
    for (uint32_t i = 0; i < nRuns; ++i)
    {
        const uint32_t nSeed = nFirst + i;
        if (!RunSequence(nSeed, 24))
        {
            ADD_FAILURE() << "seed " << nSeed << " (NORVANE_POINTER_SEED=" << nSeed << ")";
            break;
        }
    }
    std::printf("pointer model: %u clicks, %u screw and item releases that acted, %u gestures given up, %u device "
                "drags, %u panels docked, %u value hints, %u sequences that modified\n",
                nClicks, nActs, nGivenUp, nDrags, nDocked, nValueHints, nModified);
    if (nRuns == 1)
        return;   // one sequence replayed need not reach everything
    EXPECT_GT(nClicks, 0u);
    EXPECT_GT(nActs, 0u);
    EXPECT_GT(nGivenUp, 0u);
    EXPECT_GT(nDrags, 0u);
    EXPECT_GT(nDocked, 0u);
    EXPECT_GT(nValueHints, 0u);
    EXPECT_GT(nModified, 0u);
    EXPECT_LT(nModified, nRuns) << "some sequences change nothing a save writes";
}

// The releases the model test found acting where they should not, one by one: a press given up
// (Escape during a drag, the capture taken by another window, the window deactivated) and then let go
// over a button, a device's screw or a list item acts on none of them; the pressed device panel and
// the window are left as if nothing had been pressed.
TEST_F(PointerModel, AReleaseAfterAGiveUpActsNowhere)
{
    enum WAY
    {
        kEscape,
        kCapture,
        kDeactivate,
    };
    struct CASE
    {
        const char* pszName;
        WAY eWay;
        int nOver;
    };
    const CASE aCases[] = {
        {"Escape, let go over the button", kEscape, kButton},
        {"Escape, let go over the screw", kEscape, kScrew},
        {"capture taken, let go over the button", kCapture, kButton},
        {"capture taken, let go over the screw", kCapture, kScrew},
        {"deactivated, let go over the list item", kDeactivate, kItem},
        {"deactivated, let go over the switch", kDeactivate, kSwitch},
    };
    for (const CASE& rCase : aCases)
    {
        m = MODEL();
        OZScene scene(*piWindow);
        pScene = &scene;
        // A press on the device panel's background (away from its screw) becomes a drag of the device.
        const OZRect rcDevice = RectInWindow(scene.apControls[kDevice]);
        const OZPoint ptDevice(rcDevice.left + rcDevice.width - 20, rcDevice.top + rcDevice.height - 12);
        ASSERT_EQ(scene.At(ptDevice), kDevice) << rCase.pszName;
        Press(ptDevice);
        Move(OZPoint(ptDevice.x - 30, ptDevice.y + 40));
        EXPECT_NE(piWindow->GetDragData(), nullptr) << rCase.pszName;
        switch (rCase.eWay)
        {
        case kEscape: Escape(); break;
        case kCapture: CaptureTaken(); break;
        case kDeactivate: Deactivate(); break;
        }
        EXPECT_EQ(piWindow->GetDragData(), nullptr) << rCase.pszName;
        EXPECT_EQ(OZControl::_pCaptured, nullptr) << rCase.pszName;
        const OZPoint ptOver = CentreInWindow(scene.apControls[rCase.nOver]);
        Move(ptOver);
        Release();
        EXPECT_EQ(scene.piClicks->vnUsers.size(), 0u) << rCase.pszName;
        EXPECT_EQ(scene.apiActing[kScrew]->nActing, 0u) << rCase.pszName;
        EXPECT_EQ(scene.apiActing[kItem]->nActing, 0u) << rCase.pszName;
        EXPECT_EQ(scene.pSwitch->GetValue(), 0) << rCase.pszName;
        EXPECT_EQ(OZControl::_pCaptured, nullptr) << rCase.pszName;
        Move(OZPoint(-40, 150));
        pScene = nullptr;
    }
}

// A knob's or a track bar handle's drag shows the value while it lasts, and the value goes with the
// gesture however it ends: let go where the drag took the pointer, elsewhere in the window or outside
// it, or given up by another window taking the capture or the activation.
TEST_F(PointerModel, AValueHintShowsDuringADragAndGoesWithTheGesture)
{
    enum END
    {
        kLetGo,
        kLetGoElsewhere,
        kLetGoOutside,
        kCaptureTaken,
        kDeactivated,
    };
    const char* const apszEnds[] = {"let go", "let go elsewhere", "let go outside the window", "capture taken",
                                    "deactivated"};
    for (int nId : {kWheel, kHandle})
    {
        for (END eEnd : {kLetGo, kLetGoElsewhere, kLetGoOutside, kCaptureTaken, kDeactivated})
        {
            const std::string sCase = NameOf(nId) + ", " + apszEnds[eEnd];
            SCOPED_TRACE(sCase);
            m = MODEL();
            pointer.nPuts = 0;
            vsSteps.clear();
            OZScene scene(*piWindow);
            pScene = &scene;
            StartUnmodified();
            // Each press a pixel beside the last: two in a row at one point would be a double click.
            const OZPoint ptCentre = CentreInWindow(scene.apControls[nId]);
            const OZPoint ptPress(ptCentre.x + eEnd % 2, ptCentre.y);
            Press(ptPress);
            Move(OZPoint(ptPress.x + 30, ptPress.y - 20));
            EXPECT_TRUE(Matches("the drag"));
            OZHint& rHint = piWindow->GetHint();
            EXPECT_TRUE(rHint.IsVisible() && IsValueText(rHint.GetLabel().GetText())) << "the value shows";
            switch (eEnd)
            {
            case kLetGo: break;
            case kLetGoElsewhere: Move(OZPoint(300, 100)); break;
            case kLetGoOutside: Move(OZPoint(-40, 150)); break;
            case kCaptureTaken: CaptureTaken(); break;
            case kDeactivated: Deactivate(); break;
            }
            Release();
            EXPECT_TRUE(Matches("the end"));
            EXPECT_FALSE(rHint.IsVisible() || rHint.GetTimer().IsRunning()) << "no hint after the gesture";
            Move(OZPoint(-40, 150));
            if (GetCapture())
                ReleaseCapture();
            OZControl::_pCaptured = nullptr;
            pScene = nullptr;
        }
    }
}

}   // namespace
