// The OS window with real Win32 windows: bounds from the first messages on, input routing, the
// double-click synthesis, accelerator commands, the repaint timer, closing, and painting without a
// graphics device.
#include "gui/OZDesktop.h"
#include "window/WindowTestSupport.h"

#include "gui/OZFormGL.h"
#include "gui/OZFrame.h"
#include "gui/GuiTestSupport.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace WindowTest;

// A control that records the presses that reach it.
class OZPressedControl : public OZControl
{
public:
    explicit OZPressedControl(OZControl* arg_pParent) : OZControl(arg_pParent) {}
    void OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers&) override { vPresses.push_back(arg_rPoint); }
    std::vector<OZPoint> vPresses;
};

// A form that counts the keys that reach it.
class OZKeyForm : public OZForm
{
public:
    explicit OZKeyForm(OZForm* arg_pParent) : OZForm(arg_pParent, std::string(), 0) {}
    void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override
    {
        vKeys.push_back(arg_rKey.nCode);
        OZForm::KeyDown(arg_rKey, arg_rModifiers);
    }
    std::vector<uint32_t> vKeys;
};

class FormOS : public ::testing::Test
{
protected:
    void SetUp() override { OZFormOS::_snPressTime = 0; }
    void TearDown() override
    {
        piWindow = nullptr;
        TakeQuit();
    }

    // A frameless window at (40, 50), 320 x 200: its bounds are its window rectangle.
    OZRecordingWindow& Open()
    {
        OZRecordingWindow* pWindow = new OZRecordingWindow(ui.piRenderer);
        piWindow = OZAutoInterface<OZRecordingWindow>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(40, 50, 320, 200);
        pWindow->Validate();
        return *pWindow;
    }
    void Post(UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
    {
        PostMessageW(piWindow->GetHwnd(), arg_nMessage, arg_wParam, arg_lParam);
        PumpFor(0, kRunLoop);
    }

    GuiTest::FAKEUI ui;
    OZAutoInterface<OZRecordingWindow> piWindow;
};

TEST_F(FormOS, BoundsAreTheWindowsFromTheFirstMessageOn)
{
    OZRecordingWindow& rWindow = Open();
    ASSERT_NE(rWindow.GetHwnd(), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(rWindow.GetHwnd(), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&rWindow));
    const OZRect& rc = *rWindow.GetBounds();
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.top, 50);
    EXPECT_EQ(rc.width, 320);
    EXPECT_EQ(rc.height, 200);
    EXPECT_EQ(GetWindowLongPtrW(rWindow.GetHwnd(), GWL_STYLE) & WS_CAPTION, 0);
    wchar_t szClass[32] = {};
    GetClassNameW(rWindow.GetHwnd(), szClass, 32);
    EXPECT_STREQ(szClass, L"OZFormOS");
}

TEST_F(FormOS, PressesReachTheControlUnderThePointerOnly)
{
    OZRecordingWindow& rWindow = Open();
    OZPressedControl* pControl = GuiTest::NewChild<OZPressedControl>(rWindow.GetFrame().GetClient());
    pControl->SetBounds(100, 60, 50, 30);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 75));
    Post(WM_LBUTTONUP, 0, MAKELPARAM(110, 75));
    Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    Post(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    ASSERT_EQ(pControl->vPresses.size(), 1u);
    EXPECT_EQ(pControl->vPresses[0].x, 10);
    EXPECT_EQ(pControl->vPresses[0].y, 15);
}

TEST_F(FormOS, KeysGoToTheFocusedFormElseToTheFrame)
{
    OZRecordingWindow& rWindow = Open();
    OZKeyForm* pDialog = new OZKeyForm(&rWindow);
    pDialog->Release();
    rWindow.SetFocus(pDialog);
    Post(WM_KEYDOWN, 'A', 0);
    rWindow.KillFocus(pDialog);
    Post(WM_KEYDOWN, 'B', 0);
    // The key and the character the run loop's translation made of it; nothing of 'B'.
    EXPECT_EQ(pDialog->vKeys, (std::vector<uint32_t>{'A', 0}));
    EXPECT_EQ(rWindow.GetFocusedForm(), nullptr);
}

TEST_F(FormOS, FormRemovedWithTheFocusLeavesNoFocusedForm)
{
    // The window's pointer to the focused form is not counted: a subtree taken out of the window
    // while one of its forms has the focus must not leave it pointing at a form about to die.
    OZRecordingWindow& rWindow = Open();
    OZKeyForm* pOuter = new OZKeyForm(&rWindow);
    pOuter->Release();
    OZKeyForm* pInner = new OZKeyForm(pOuter);
    pInner->Release();
    rWindow.SetFocus(pInner);
    ASSERT_EQ(rWindow.GetFocusedForm(), pInner);
    rWindow.ChildRemove(pOuter);
    EXPECT_EQ(rWindow.GetFocusedForm(), nullptr);
    Post(WM_KEYDOWN, 'A', 0);   // reaches the frame, not the dead form
    rWindow.SetFocus(&rWindow);
    EXPECT_EQ(rWindow.GetFocusedForm(), &rWindow);
}

struct PRESS
{
    UINT nMessage;
    int16_t x, y;
    bool bLate;            // the double-click time has passed since the previous press
    bool bOther = false;   // in a second window, at the same point of it
};

struct DOUBLECASE
{
    const char* pszName;
    std::vector<PRESS> vPresses;
    size_t nDoubles;
};

const DOUBLECASE kDoubleCases[] = {
    {"TwoLeftPresses", {{WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, false}}, 1},
    {"ThirdPressStartsAnew",
     {{WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, false}},
     1},
    {"FourPressesAreTwoPairs",
     {{WM_LBUTTONDOWN, 30, 30, false},
      {WM_LBUTTONDOWN, 30, 30, false},
      {WM_LBUTTONDOWN, 30, 30, false},
      {WM_LBUTTONDOWN, 30, 30, false}},
     2},
    {"RightThenLeft", {{WM_RBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, false}}, 1},
    {"OnePixelApart", {{WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 31, 30, false}}, 0},
    {"TooLate", {{WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, true}}, 0},
    {"InTwoWindows", {{WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, false, true}}, 0},
    {"BackInTheFirstWindowAfterTheOther",
     {{WM_LBUTTONDOWN, 30, 30, false}, {WM_LBUTTONDOWN, 30, 30, false, true}, {WM_LBUTTONDOWN, 30, 30, false}},
     0},
};

class DoubleClick : public FormOS, public ::testing::WithParamInterface<DOUBLECASE>
{
};

TEST_P(DoubleClick, FollowsPairedPressesAtOnePoint)
{
    OZRecordingWindow& rWindow = Open();
    const OZAutoInterface<OZRecordingWindow> piOther = NewWindow(ui.piRenderer, OZRect(400, 50, 320, 200));
    for (const PRESS& rPress : GetParam().vPresses)
    {
        if (rPress.bLate)
            OZFormOS::_snPressTime -= OZFormOS::_snDoubleClickTime + 1;
        const HWND hwnd = rPress.bOther ? piOther->GetHwnd() : rWindow.GetHwnd();
        const WPARAM nButton = rPress.nMessage == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON;
        SendMessageW(hwnd, rPress.nMessage, nButton, MAKELPARAM(rPress.x, rPress.y));
        SendMessageW(hwnd, rPress.nMessage + 1, 0, MAKELPARAM(rPress.x, rPress.y));
    }
    EXPECT_EQ(rWindow.nPresses + piOther->nPresses, GetParam().vPresses.size());
    EXPECT_EQ(piOther->vDoubles.size(), 0u);
    ASSERT_EQ(rWindow.vDoubles.size(), GetParam().nDoubles);
    for (const OZPoint& rPoint : rWindow.vDoubles)
        EXPECT_EQ(rPoint.x, GetParam().vPresses.back().x);
}

INSTANTIATE_TEST_SUITE_P(Presses, DoubleClick, ::testing::ValuesIn(kDoubleCases),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

TEST_F(FormOS, OnlyAcceleratorCommandsReachOnCommand)
{
    OZRecordingWindow& rWindow = Open();
    Post(WM_COMMAND, MAKEWPARAM(5, 0), 0);   // a menu
    Post(WM_COMMAND, MAKEWPARAM(7, 1), 0);   // an accelerator
    EXPECT_EQ(rWindow.vCommands, std::vector<uint32_t>{7});
}

TEST_F(FormOS, RepaintTimerPaintsOnlyAfterAnInvalidation)
{
    OZRecordingWindow& rWindow = Open();
    EXPECT_TRUE(PumpUntil([&] { return !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
    rWindow.nPaints = 0;
    const size_t nLocks = ui.piWinGL->CountOf("Lock");
    PumpFor(120, kRunLoop);   // a dozen ticks of an idle window
    EXPECT_EQ(rWindow.nPaints, 0u);
    EXPECT_EQ(ui.piWinGL->CountOf("Lock"), nLocks);

    rWindow.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return rWindow.nPaints > 0; }, 5000, kRunLoop));
    PumpFor(60, kRunLoop);
    EXPECT_EQ(rWindow.nPaints, 1u);
    EXPECT_EQ(ui.piWinGL->CountOf("Lock"), nLocks + 1);
}

TEST_F(FormOS, SystemPaintMessageDrawsTheSceneAgainBeforeShowingIt)
{
    OZRecordingWindow& rWindow = Open();
    EXPECT_TRUE(PumpUntil([&] { return !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
    PumpFor(30, kRunLoop);
    // The timer's frame is shown as drawn (the back end asks for the paint message): one paint, one
    // present.
    rWindow.nPaints = 0;
    const size_t nShown = ui.piWinGL->CountOf("OnPaint");
    rWindow.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return rWindow.nPaints > 0; }, 5000, kRunLoop));
    InvalidateRect(rWindow.GetHwnd(), nullptr, FALSE);
    UpdateWindow(rWindow.GetHwnd());
    EXPECT_EQ(rWindow.nPaints, 1u);
    EXPECT_EQ(ui.piWinGL->CountOf("OnPaint"), nShown + 1);
    // A paint message with no new frame (the window uncovered) draws one before showing it.
    InvalidateRect(rWindow.GetHwnd(), nullptr, FALSE);
    UpdateWindow(rWindow.GetHwnd());
    EXPECT_EQ(rWindow.nPaints, 2u);
    EXPECT_EQ(ui.piWinGL->CountOf("OnPaint"), nShown + 2);
}

// The rectangle of a recorded quad.
OZRect RectOf(const WINGL::QUAD& arg_rQuad)
{
    return OZRect(arg_rQuad.topLeft.x, arg_rQuad.topLeft.y, arg_rQuad.width, arg_rQuad.height);
}

bool Holds(const OZRect& arg_rOuter, const OZRect& arg_rInner)
{
    return arg_rInner.width <= 0 || arg_rInner.height <= 0 ||
           (arg_rInner.left >= arg_rOuter.left && arg_rInner.top >= arg_rOuter.top &&
            arg_rInner.right <= arg_rOuter.right && arg_rInner.bottom <= arg_rOuter.bottom);
}

TEST_F(FormOS, ChangedLooksDrawOnlyTheirPartsFromTheBackAndAnUnchangedTickDrawsNothing)
{
    ui.piWinGL->bKeepsFrames = 1;
    OZRecordingWindow& rWindow = Open();
    OZControl* pClient = rWindow.GetFrame().GetClient();
    auto* pBack = GuiTest::NewChild(pClient);
    pBack->SetBounds(0, 0, 300, 180);
    auto* pMeter = GuiTest::NewChild(pBack);
    pMeter->SetBounds(10, 10, 20, 100);
    auto* pOver = GuiTest::NewChild(pClient);   // drawn after the meter, over part of it
    pOver->SetBounds(20, 50, 60, 30);
    auto* pFar = GuiTest::NewChild(pBack);
    pFar->SetBounds(200, 100, 50, 50);
    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() > 0 && !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
    PumpFor(30, kRunLoop);
    const uint32_t nWhole = rWindow.GetWholeFrames();

    // Nothing changed: the ticks draw and show nothing.
    const size_t nCalls = ui.piWinGL->vCalls.size();
    PumpFor(120, kRunLoop);
    EXPECT_EQ(ui.piWinGL->vCalls.size(), nCalls);
    EXPECT_EQ(rWindow.GetPartFrames(), 0u);

    // The meter's look changes (as off the UI thread): one frame draws its part, everything that
    // reaches it from the back, and shows only that part.
    for (GuiTest::OZCountingControl* p : {pBack, pMeter, pOver, pFar})
        p->nPaints = 0;
    ui.piWinGL->vCalls.clear();
    std::thread([&] { pMeter->InvalidateLook(); }).join();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetPartFrames() == 1; }, 5000, kRunLoop));
    PumpFor(60, kRunLoop);
    EXPECT_EQ(rWindow.GetPartFrames(), 1u);
    EXPECT_EQ(rWindow.GetWholeFrames(), nWhole);
    const OZRect rcMeter = pMeter->GetAbsoluteRect();
    EXPECT_EQ(ui.piWinGL->CountOf("Clear"), 0u);
    const std::vector<GuiTest::FAKECALL> vCleared = ui.piWinGL->CallsOf("ClearRect");
    ASSERT_EQ(vCleared.size(), 1u);
    EXPECT_EQ(RectOf(vCleared[0].oQuad), rcMeter);
    const std::vector<GuiTest::FAKECALL> vShown = ui.piWinGL->CallsOf("UnlockParts");
    ASSERT_EQ(vShown.size(), 1u);
    EXPECT_EQ(RectOf(vShown[0].oQuad), rcMeter);
    EXPECT_EQ(ui.piWinGL->CountOf("Unlock"), 0u);
    for (const GuiTest::FAKECALL& rClip : ui.piWinGL->CallsOf("SetClip2"))
        EXPECT_TRUE(Holds(rcMeter, RectOf(rClip.oQuad))) << "every clip is cut to the part";
    EXPECT_EQ(ui.piWinGL->nClipDepth, 0);
    EXPECT_EQ(pBack->nPaints, 1u);
    EXPECT_EQ(pMeter->nPaints, 1u);
    EXPECT_EQ(pOver->nPaints, 1u);
    EXPECT_EQ(pFar->nPaints, 0u) << "a control far from the part is not drawn";

    // Any other request draws the whole window, as does a look change on a back end that keeps no
    // frames.
    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() == nWhole + 1; }, 5000, kRunLoop));
    EXPECT_EQ(pFar->nPaints, 1u);
    ui.piWinGL->bKeepsFrames = 0;
    pMeter->InvalidateLook();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() == nWhole + 2; }, 5000, kRunLoop));
    PumpFor(30, kRunLoop);
    EXPECT_EQ(rWindow.GetPartFrames(), 1u);
    EXPECT_EQ(pFar->nPaints, 2u);
}

// A frame of parts walks no branch of the tree that lies wholly away from its part, and a branch
// that moves (or whose inside moves) into a part is walked and drawn there in the next one.
TEST_F(FormOS, AFrameOfPartsWalksNoBranchAwayFromItAndFollowsWhatMoves)
{
    ui.piWinGL->bKeepsFrames = 1;
    OZRecordingWindow& rWindow = Open();
    OZControl* pClient = rWindow.GetFrame().GetClient();
    auto* pMeter = GuiTest::NewChild(pClient);
    pMeter->SetBounds(10, 10, 20, 60);
    auto* pBranch = GuiTest::NewChild(pClient);   // reaches the meter's part through one child
    pBranch->SetBounds(0, 0, 300, 160);
    auto* pNear = GuiTest::NewChild(pBranch);
    pNear->SetBounds(5, 5, 40, 40);
    auto* pFarBox = GuiTest::NewChild(pBranch);
    pFarBox->SetBounds(200, 90, 60, 50);
    auto* pFarLeaf = GuiTest::NewChild(pFarBox);
    pFarLeaf->SetBounds(10, 10, 20, 20);
    auto* pAway = GuiTest::NewChild(pClient);   // a whole branch away from it
    pAway->SetBounds(120, 10, 60, 50);
    auto* pAwayLeaf = GuiTest::NewChild(pAway);
    pAwayLeaf->SetBounds(10, 10, 20, 20);
    auto* pLower = GuiTest::NewChild(pClient);   // a second meter, below the branch away
    pLower->SetBounds(130, 110, 20, 40);
    const auto Settle = [&] {
        ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() > 0 && !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
        PumpFor(30, kRunLoop);
    };
    const auto PartFrame = [&](GuiTest::OZCountingControl* arg_pChanged) {
        const uint32_t nParts = rWindow.GetPartFrames();
        arg_pChanged->InvalidateLook();
        ASSERT_TRUE(PumpUntil([&] { return rWindow.GetPartFrames() == nParts + 1; }, 5000, kRunLoop));
        PumpFor(30, kRunLoop);
    };
    rWindow.Invalidate();
    Settle();
    std::vector<GuiTest::OZCountingControl*> vpAll = {pMeter,   pBranch, pNear,     pFarBox,
                                                      pFarLeaf, pAway,   pAwayLeaf, pLower};
    const auto Reset = [&] {
        for (GuiTest::OZCountingControl* p : vpAll)
            p->nRenders = p->nPaints = 0;
    };

    Reset();
    PartFrame(pMeter);
    EXPECT_EQ(pMeter->nPaints, 1u);
    EXPECT_EQ(pBranch->nRenders, 1u);
    EXPECT_EQ(pNear->nPaints, 1u);
    EXPECT_EQ(pFarBox->nRenders, 0u) << "a branch inside a reached one is left out when it lies away";
    EXPECT_EQ(pFarLeaf->nRenders, 0u);
    EXPECT_EQ(pAway->nRenders, 0u) << "a branch away from the part is not walked";
    EXPECT_EQ(pAwayLeaf->nRenders, 0u);

    // The branch inside moves over the meter (a whole frame follows the move).
    pFarBox->SetBounds(0, 0, 100, 100);
    Settle();
    Reset();
    PartFrame(pMeter);
    EXPECT_EQ(pFarBox->nRenders, 1u);
    EXPECT_EQ(pFarLeaf->nPaints, 1u) << "what moved into the part is drawn there";
    EXPECT_EQ(pAway->nRenders, 0u);

    // The second meter's part reaches neither the branch away nor anything in it, until a control
    // comes into that branch and reaches out of it over the meter.
    Reset();
    PartFrame(pLower);
    EXPECT_EQ(pAway->nRenders, 0u);
    auto* pCome = GuiTest::NewChild(pAway);
    pCome->SetBounds(10, 40, 20, 70);
    vpAll.push_back(pCome);
    Settle();
    Reset();
    PartFrame(pLower);
    EXPECT_EQ(pAway->nRenders, 1u);
    EXPECT_EQ(pCome->nPaints, 1u);
}

// A device still busy with the frame shown last: a changed look waits, marked, for a tick when it
// is not (nothing is drawn meanwhile), and then draws its part; a whole frame does not wait.
TEST_F(FormOS, ChangedLooksWaitWhileTheDeviceIsBehindAndAWholeFrameDoesNot)
{
    ui.piWinGL->bKeepsFrames = 1;
    OZRecordingWindow& rWindow = Open();
    auto* pMeter = GuiTest::NewChild(rWindow.GetFrame().GetClient());
    pMeter->SetBounds(10, 10, 20, 100);
    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() > 0 && !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
    PumpFor(30, kRunLoop);
    const uint32_t nWhole = rWindow.GetWholeFrames();

    ui.piWinGL->bBehind = 1;
    ui.piWinGL->vCalls.clear();
    pMeter->InvalidateLook();
    PumpFor(120, kRunLoop);
    EXPECT_EQ(rWindow.GetPartFrames(), 0u);
    EXPECT_TRUE(ui.piWinGL->vCalls.empty()) << "nothing is drawn while the device is behind";

    ui.piWinGL->bBehind = 0;
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetPartFrames() == 1; }, 5000, kRunLoop));
    const std::vector<GuiTest::FAKECALL> vShown = ui.piWinGL->CallsOf("UnlockParts");
    ASSERT_EQ(vShown.size(), 1u);
    EXPECT_EQ(RectOf(vShown[0].oQuad), pMeter->GetAbsoluteRect());

    ui.piWinGL->bBehind = 1;
    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() == nWhole + 1; }, 5000, kRunLoop));
    ui.piWinGL->bBehind = 0;
}

// A first frame given up while it is drawn (a host closing the start under load) stops at the next
// control, nested or not, and is not counted as drawn; the next frame is drawn whole and asks nothing.
TEST_F(FormOS, AFirstFrameGivenUpStopsAtTheNextControlAndTheNextFrameIsWhole)
{
    static std::atomic<bool> s_bAsked{false};
    static std::atomic<int> s_nAsks{0};
    s_bAsked = false;
    s_nAsks = 0;
    // Asks the start's question when painted.
    struct OZAskingControl : GuiTest::OZCountingControl
    {
        using OZCountingControl::OZCountingControl;
        void Paint(uint32_t arg_nTime) override
        {
            OZCountingControl::Paint(arg_nTime);
            s_bAsked = true;
        }
    };
    OZRecordingWindow& rWindow = Open();
    OZControl* pClient = rWindow.GetFrame().GetClient();
    auto* pBefore = GuiTest::NewChild(pClient);
    pBefore->SetBounds(0, 0, 20, 20);
    auto* pPanel = GuiTest::NewChild(pClient);
    pPanel->SetBounds(30, 0, 200, 100);
    auto* pAsking = GuiTest::NewChild<OZAskingControl>(pPanel);
    pAsking->SetBounds(0, 0, 20, 20);
    auto* pSibling = GuiTest::NewChild(pPanel);
    pSibling->SetBounds(30, 0, 20, 20);
    auto* pAfter = GuiTest::NewChild(pClient);
    pAfter->SetBounds(0, 120, 20, 20);
    rWindow.SetFirstFrameStop([] {
        s_nAsks.fetch_add(1);
        return s_bAsked.load();
    });
    const uint32_t nWhole = rWindow.GetWholeFrames();

    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return pAsking->nPaints > 0; }, 5000, kRunLoop));
    EXPECT_EQ(pBefore->nPaints, 1u);
    EXPECT_EQ(pSibling->nPaints, 0u) << "a nested control was drawn after the frame was given up";
    EXPECT_EQ(pAfter->nPaints, 0u) << "a control was drawn after the frame was given up";
    EXPECT_EQ(rWindow.GetWholeFrames(), nWhole) << "a frame given up was counted as drawn";

    // Should the window stay after all, the next tick draws it whole, without the question.
    const int nAsks = s_nAsks.load();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() == nWhole + 1; }, 5000, kRunLoop));
    EXPECT_EQ(pSibling->nPaints, 1u);
    EXPECT_EQ(pAfter->nPaints, 1u);
    EXPECT_EQ(s_nAsks.load(), nAsks) << "a frame after the first asked";
}

TEST_F(FormOS, AChangedLookInsideAGlFormRedrawsItsPartOfTheFormsSurfaceAndOfTheWindow)
{
    ui.piWinGL->bKeepsFrames = 1;
    OZRecordingWindow& rWindow = Open();
    auto* pForm = new OZFormGL(&rWindow, std::string(), 0);
    pForm->Release();   // the window's list holds it
    pForm->SetBounds(40, 30, 200, 120);
    auto* pMeter = GuiTest::NewChild(pForm->GetFrame().GetClient());
    pMeter->SetBounds(10, 20, 16, 60);
    auto* pFar = GuiTest::NewChild(pForm->GetFrame().GetClient());
    pFar->SetBounds(150, 80, 30, 30);
    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() > 0 && !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
    PumpFor(30, kRunLoop);
    ASSERT_TRUE(pForm->GetSurface());
    pMeter->nPaints = 0;
    pFar->nPaints = 0;
    ui.piWinGL->vCalls.clear();

    pMeter->InvalidateLook();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetPartFrames() == 1; }, 5000, kRunLoop));
    PumpFor(60, kRunLoop);
    const OZRect rcInForm = pMeter->GetAbsoluteRect();
    OZRect rcForm;
    rWindow.MapToForm(rcForm, *pForm->GetBounds(), 1);
    const OZRect rcInWindow(rcForm.left + rcInForm.left, rcForm.top + rcInForm.top, rcInForm.width, rcInForm.height);
    // The window's part first, then, inside it, the form's own surface.
    const std::vector<GuiTest::FAKECALL> vCleared = ui.piWinGL->CallsOf("ClearRect");
    ASSERT_EQ(vCleared.size(), 2u);
    EXPECT_EQ(RectOf(vCleared[0].oQuad), rcInWindow);
    EXPECT_EQ(RectOf(vCleared[1].oQuad), rcInForm);
    EXPECT_EQ(ui.piWinGL->CountOf("BeginRender"), 1u);
    EXPECT_EQ(ui.piWinGL->CountOf("SurfaceClear"), 0u);
    EXPECT_EQ(ui.piWinGL->CountOf("Clear"), 0u);
    const std::vector<GuiTest::FAKECALL> vShown = ui.piWinGL->CallsOf("UnlockParts");
    ASSERT_EQ(vShown.size(), 1u);
    EXPECT_EQ(RectOf(vShown[0].oQuad), rcInWindow);
    EXPECT_EQ(pMeter->nPaints, 1u);
    EXPECT_EQ(pFar->nPaints, 0u);
    EXPECT_EQ(ui.piWinGL->nClipDepth, 0);
}

TEST_F(FormOS, RepaintPeriodCanBeChanged)
{
    OZRecordingWindow& rWindow = Open();
    rWindow.SetRepaintPeriod(40);
    EXPECT_EQ(rWindow.GetRepaintPeriod(), 40u);
    rWindow.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
}

// A window left alone ticks at the idle pace after a while of ticks with nothing to draw; a change
// made off the UI thread meanwhile is drawn all the same and brings the ticks back to the repaint
// period, as input does. A repaint period as long as the idle pace is kept.
TEST_F(FormOS, AWindowLeftAloneTicksAtTheIdlePaceUntilAChangeOrInput)
{
    ui.piWinGL->bKeepsFrames = 1;
    OZRecordingWindow& rWindow = Open();
    auto* pMeter = GuiTest::NewChild(rWindow.GetFrame().GetClient());
    pMeter->SetBounds(10, 10, 20, 100);
    rWindow.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetWholeFrames() > 0 && !rWindow.NeedsRedraw(); }, 5000, kRunLoop));
    EXPECT_EQ(rWindow.GetTickPeriod(), rWindow.GetRepaintPeriod());
    const auto Idle = [&] { return rWindow.GetTickPeriod() == OZFormOS::kIdleTickPeriod; };
    ASSERT_TRUE(PumpUntil(Idle, 10000, kRunLoop));
    // A loaded machine gives fewer ticks, never more.
    const uint32_t nCalls = rWindow.nPaintCalls;
    PumpFor(1000, kRunLoop);
    EXPECT_LT(rWindow.nPaintCalls - nCalls, 1000 / rWindow.GetRepaintPeriod() / 2) << "the ticks kept their pace";
    EXPECT_EQ(rWindow.GetPartFrames(), 0u);

    std::thread([&] { pMeter->InvalidateLook(); }).join();
    ASSERT_TRUE(PumpUntil([&] { return rWindow.GetPartFrames() == 1; }, 5000, kRunLoop));
    EXPECT_EQ(rWindow.GetTickPeriod(), rWindow.GetRepaintPeriod());

    ASSERT_TRUE(PumpUntil(Idle, 10000, kRunLoop));
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(300, 190));
    EXPECT_EQ(rWindow.GetTickPeriod(), rWindow.GetRepaintPeriod());

    rWindow.SetRepaintPeriod(OZFormOS::kIdleTickPeriod * 2);
    PumpFor(OZFormOS::kIdleAfter + 10 * OZFormOS::kIdleTickPeriod, kRunLoop);
    EXPECT_EQ(rWindow.GetTickPeriod(), OZFormOS::kIdleTickPeriod * 2);
}

TEST_F(FormOS, PaintMessageWithoutADeviceValidatesTheWindow)
{
    OZAutoInterface<IWinUI> piRoot = UiTest::NewRoot();
    OZAutoInterface<IRenderer> piBare = UiTest::NewRenderer(piRoot);
    OZAutoInterface<OZRecordingWindow> piBareWindow = NewWindow(piBare, OZRect(10, 10, 200, 100));
    const HWND hwnd = piBareWindow->GetHwnd();
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(FormOS, MaximisedSizeOverhangsTheWorkAreaByTheBorder)
{
    OZRecordingWindow& rWindow = Open();
    rWindow.SetBorder(4);
    MINMAXINFO info = {};
    SendMessageW(rWindow.GetHwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const OZDesktop desktop;
    const OZRect& rcWork = desktop.GetWorkArea();
    EXPECT_EQ(info.ptMaxPosition.x, rcWork.left - 4);
    EXPECT_EQ(info.ptMaxPosition.y, rcWork.top - 4);
    EXPECT_EQ(info.ptMaxSize.x, rcWork.width + 8);
    EXPECT_EQ(info.ptMaxSize.y, rcWork.height + 8);
}

TEST_F(FormOS, RestoreActsOnlyOnAMaximisedWindow)
{
    OZRecordingWindow& rWindow = Open();
    rWindow.Restore();
    EXPECT_EQ(rWindow.GetState(), OZForm::kNormal);
    EXPECT_EQ(rWindow.GetBounds()->width, 320);
    rWindow.Maximize();
    PumpFor(0, kRunLoop);
    EXPECT_EQ(rWindow.GetState(), OZForm::kMaximized);
    EXPECT_EQ(rWindow.GetNormalBounds().width, 320);   // kept for the return
    rWindow.Restore();
    PumpFor(0, kRunLoop);
    EXPECT_EQ(rWindow.GetState(), OZForm::kNormal);
    EXPECT_EQ(rWindow.GetBounds()->width, 320);
}

TEST_F(FormOS, CloseAsksCanCloseThenDestroysAndEndsTheLoop)
{
    OZRecordingWindow& rWindow = Open();
    const HWND hwnd = rWindow.GetHwnd();
    rWindow.bMayClose = 0;
    Post(WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(TakeQuit());
    rWindow.bMayClose = 1;
    Post(WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(rWindow.GetHwnd(), nullptr);
    EXPECT_TRUE(TakeQuit());
}

// A thread that made windows with drop targets (a product's thread inside a host) gives back COM and
// OLE once they are gone, however many windows took them: its apartment does not outlive it. Windows
// it makes afterwards take them again and register their drops.
TEST_F(FormOS, ThreadEndGivesBackTheCOMAndOLEStateItsWindowsTook)
{
    struct SEEN
    {
        bool bRegistered = false, bComAfterWindows = false, bComAfterEnd = true;
        bool bRegisteredAgain = false, bComAfterSecondEnd = true;
    } sSeen;
    const auto HasCom = [] {
        APTTYPE nType;
        APTTYPEQUALIFIER nQualifier;
        return CoGetApartmentType(&nType, &nQualifier) != CO_E_NOTINITIALIZED;
    };
    const auto OpenWindows = [&](bool arg_bDropLater) {
        std::vector<OZAutoInterface<OZRecordingWindow>> vpiWindows;
        for (int i = 0; i < 3; ++i)
        {
            OZRecordingWindow* pWindow = new OZRecordingWindow(ui.piRenderer);
            vpiWindows.emplace_back(pWindow);
            pWindow->Release();
            pWindow->SetFramed(0);
            pWindow->SetDropLater(arg_bDropLater && i == 0 ? 1 : 0);
            pWindow->SetBounds(40 + 10 * i, 50, 120, 80);
            pWindow->Validate();
            pWindow->RegisterDropTarget();
        }
        bool bAll = true;
        for (const auto& piWindow : vpiWindows)
            bAll = bAll && piWindow->IsDropRegistered();
        return bAll;
    };
    std::thread thread([&] {
        sSeen.bRegistered = OpenWindows(true);
        sSeen.bComAfterWindows = HasCom();   // the windows are gone: their thread still holds it
        OZFormOS::ThreadEnd();
        sSeen.bComAfterEnd = HasCom();
        sSeen.bRegisteredAgain = OpenWindows(false);
        OZFormOS::ThreadEnd();
        sSeen.bComAfterSecondEnd = HasCom();
    });
    thread.join();
    EXPECT_TRUE(sSeen.bRegistered);
    EXPECT_TRUE(sSeen.bComAfterWindows);
    EXPECT_FALSE(sSeen.bComAfterEnd) << "the thread ends with its apartment open";
    EXPECT_TRUE(sSeen.bRegisteredAgain);
    EXPECT_FALSE(sSeen.bComAfterSecondEnd);
}

}   // namespace
