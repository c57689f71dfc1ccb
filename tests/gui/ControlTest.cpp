// The control tree: defaults of a UI object, the layout rules (limits, dock modes, anchors,
// centring), the show, move and size animations stepped directly and by their ticks, drawing and the
// child list.
#include "GuiTestSupport.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

using GuiTest::NewChild;
using GuiTest::NewRoot;
using GuiTest::OZCountingControl;

namespace {

// Returns a copy, so a rectangle read before a later SetBounds or animation step keeps its old
// values, and EXPECT_EQ compares whole rectangles.
OZRect BoundsOf(OZWinUIObject* arg_pObject)
{
    return *arg_pObject->GetBounds();
}

TEST(UIObject, NewObjectHasTheDefaults)
{
    auto piControl = NewRoot();
    EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect());
    // An empty rectangle at 0 has its right edge at -1, which fits an inclusive edge: left + width
    // - 1 = 0 + 0 - 1.
    EXPECT_EQ(piControl->GetBounds()->right, -1);
    EXPECT_EQ(*piControl->GetSize(), OZSize(0, 0));
    EXPECT_EQ(piControl->IsVisible(), 1u);
    EXPECT_EQ(piControl->IsEnabled(), 1u);
    EXPECT_EQ(piControl->GetAlpha(), 1.0f);
    EXPECT_EQ(piControl->GetDirty(), 1u);
    EXPECT_EQ(piControl->GetParent(), nullptr);
    // A duration of 0 means no show animation, so SetVisible acts at once on a control that was
    // given no animator.
    EXPECT_EQ(piControl->GetAnimShow().GetDuration(), 0u);
    EXPECT_EQ(piControl->GetAnimShow().GetMode(), OZAnimator::kSine);
    // No limits: extreme values pass unchanged.
    piControl->SetBounds(-2147483647 - 1, 2147483647, 0, 5);
    // The smallest int32_t is written as a subtraction because 2147483648 does not fit an int, so
    // it cannot be written as one negated literal.
    EXPECT_EQ(piControl->GetBounds()->left, -2147483647 - 1);
    EXPECT_EQ(piControl->GetBounds()->top, 2147483647);
}

TEST(UIObject, SetRendererWithItsOwnHolderStillReachesTheChildren)
{
    GuiTest::FAKEUI ui;
    auto piRoot = NewRoot();
    // NewChild gives up the creating reference, so this raw pointer is valid only while the
    // parent, or someone who called AddRef, holds the child.
    OZCountingControl* pChild = NewChild(piRoot.PObject());
    piRoot->SetRenderer(ui.piRenderer);
    EXPECT_EQ(pChild->GetRendererHolder(), ui.piRenderer);
    OZCountingControl* pLate = NewChild(pChild);   // a child added later gets its parent's holder
    EXPECT_EQ(pLate->GetRendererHolder(), ui.piRenderer);
    // Hands the root the very holder it already has. The grandchild must still have it afterwards,
    // so passing it on must not lose it halfway.
    piRoot->SetRenderer(piRoot->GetRendererHolder());
    EXPECT_EQ(pLate->GetRendererHolder(), ui.piRenderer);
}

TEST(Layout, SetBoundsClampsToTheLimits)
{
    struct CASE
    {
        // One input and one pair of limits serve for x, y, width and height alike, so each case
        // checks all four clamps with the same numbers.
        int32_t nMin, nMax, nIn, nOut;
    };
    // A minimum above the maximum: below the minimum gives the minimum, anything else the maximum.
    const CASE aCases[] = {{10, 5, 3, 10},   {10, 5, 9, 10},  {10, 5, 10, 5},    {10, 5, 50, 5},
                           {0, 100, 50, 50}, {0, 100, -1, 0}, {0, 100, 101, 100}};
    // The order of the two tests shows only when the limits cross. With 10 and 5, an input of 9 is
    // below the minimum and gives 10, while 10 passes that test, exceeds the maximum and gives 5.
    // Clamping in two chained steps would give the same result for both inputs.
    for (const CASE& c : aCases)
    {
        auto piControl = NewRoot();
        piControl->SetLimitsX(c.nMin, c.nMax);
        piControl->SetLimitsY(c.nMin, c.nMax);
        piControl->SetLimitsW(c.nMin, c.nMax);
        piControl->SetLimitsH(c.nMin, c.nMax);
        // The limits are set first because this call is where the values are clamped.
        piControl->SetBounds(c.nIn, c.nIn, c.nIn, c.nIn);
        EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect(c.nOut, c.nOut, c.nOut, c.nOut)) << c.nIn;
    }
}

TEST(Layout, DockModesAndAnchorsFollowTheParent)
{
    struct CASE
    {
        const char* pszName;
        // Dock mode: 0 leaves placement to the anchors, 1 to 4 dock to the left, top, right and
        // bottom edge, and 5 fills the parent. A control docked to an edge keeps only its
        // thickness, so the 40 x 10 child docked right lands at 200 - 40 = 160 and takes the full
        // height of 100.
        uint32_t nAlign;
        // Bit mask: 1 left, 2 top, 4 right, 8 bottom, 16 vertical centre, 32 horizontal centre. An
        // anchored edge keeps its distance to the parent's edge. When the parent grows by 50 each
        // way, left with right stretches the width from 50 to 100, while right with bottom moves
        // the child from (10, 20) to (60, 70) at its old size.
        uint32_t nAnchors;
        OZRect rcChild;    // placed in a 200 x 100 parent
        OZRect rcBefore;   // after adding
        OZRect rcAfter;    // after the parent becomes 250 x 150
    };
    const CASE aCases[] = {
        {"left", 1, 0, OZRect(5, 5, 40, 10), OZRect(0, 0, 40, 100), OZRect(0, 0, 40, 150)},
        {"top", 2, 0, OZRect(5, 5, 40, 10), OZRect(0, 0, 200, 10), OZRect(0, 0, 250, 10)},
        {"right", 3, 0, OZRect(5, 5, 40, 10), OZRect(160, 0, 40, 100), OZRect(210, 0, 40, 150)},
        {"bottom", 4, 0, OZRect(5, 5, 40, 10), OZRect(0, 90, 200, 10), OZRect(0, 140, 250, 10)},
        {"fill", 5, 0, OZRect(5, 5, 40, 10), OZRect(0, 0, 200, 100), OZRect(0, 0, 250, 150)},
        {"anchors l r", 0, 1 | 4, OZRect(10, 20, 50, 30), OZRect(10, 20, 50, 30), OZRect(10, 20, 100, 30)},
        {"anchors r b", 0, 4 | 8, OZRect(10, 20, 50, 30), OZRect(10, 20, 50, 30), OZRect(60, 70, 50, 30)},
        {"anchors t b", 0, 2 | 8, OZRect(10, 20, 50, 30), OZRect(10, 20, 50, 30), OZRect(10, 20, 50, 80)},
        {"anchors l t", 0, 1 | 2, OZRect(10, 20, 50, 30), OZRect(10, 20, 50, 30), OZRect(10, 20, 50, 30)},
        {"centred", 0, 16 | 32, OZRect(0, 0, 50, 30), OZRect(75, 35, 50, 30), OZRect(100, 60, 50, 30)},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piParent = NewRoot();
        piParent->SetBounds(0, 0, 200, 100);
        auto piChild = NewRoot();
        piChild->SetBounds(c.rcChild.left, c.rcChild.top, c.rcChild.width, c.rcChild.height);
        piChild->SetAlign(c.nAlign);
        piChild->SetAnchors(c.nAnchors);
        // Adding alone must apply the docking or centring, as no SetBounds follows on the child.
        // The centred child goes to (200 - 50) / 2 = 75 and (100 - 30) / 2 = 35.
        piParent->ChildAdd(piChild.PObject());
        EXPECT_EQ(BoundsOf(piChild.PObject()), c.rcBefore);
        // Only the parent is resized here; the child's new rectangle has to come from the parent
        // laying out its children again.
        piParent->SetBounds(0, 0, 250, 150);
        EXPECT_EQ(BoundsOf(piChild.PObject()), c.rcAfter);
    }
}

TEST(Layout, HorizontalCentreRoundsHalfUp)
{
    auto piParent = NewRoot();
    piParent->SetBounds(0, 0, 101, 40);
    OZCountingControl* pChild = NewChild(piParent.PObject());
    pChild->SetAnchors(32);
    // The left of 0 passed here is overridden by the centring: (101 - 50) / 2 = 25.5, which
    // becomes 26. Plain integer division would give 25.
    pChild->SetBounds(0, 0, 50, 10);
    EXPECT_EQ(pChild->GetBounds()->left, 26);
}

TEST(Layout, SetBoundsReportsMovesAndSizesOnce)
{
    auto piControl = NewRoot<OZCountingControl>();
    struct LISTENER : public IEventValue1<const OZPoint&>
    {
        void Fire(const OZPoint& arg_pt, uint64_t) override { vpt.push_back(arg_pt); }
        std::vector<OZPoint> vpt;
    };
    LISTENER* pMoves = new LISTENER();
    piControl->_evMove.Add(OZAutoInterface<IEvent>(pMoves));
    // The event holds its own reference from Add, so the creating one is given up. The pointer
    // stays usable below because the control, and with it the event, lives to the end of the case.
    pMoves->Release();
    piControl->SetBounds(5, 6, 10, 10);
    piControl->SetBounds(5, 6, 10, 10);   // unchanged: nothing
    piControl->SetBounds(5, 6, 20, 10);   // size only
    ASSERT_EQ(pMoves->vpt.size(), 1u);
    EXPECT_EQ(pMoves->vpt[0], OZPoint(5, 6));
    // The first call changes the size from 0 x 0 to 10 x 10 and the third widens it to 20, which
    // makes two hook calls beside the single move.
    EXPECT_EQ(piControl->nOnSize, 2u);
    EXPECT_TRUE(piControl->GetDirty() & OZWinUIObject::kDirtySize);
}

// Steps the hiding by hand: opacity follows the animation, while the visibility hook and the
// queued release wait for the last step.
TEST(Animation, ShowAnimatorStepsOpacityAndEndsWithVisibilityAndRelease)
{
    auto piParent = NewRoot();
    OZCountingControl* pChild = NewChild(piParent.PObject());
    pChild->AddRef();   // kept alive to look at it after its release
    pChild->SetReleaseHidden(1);
    // The linear mode makes the expected opacity easy to work out: a step at 0.25 leaves 1 - 0.25
    // = 0.75.
    pChild->SetAnimShow(OZAnimator(200, nullptr, 1.0f, OZAnimator::kLinear));
    pChild->SetVisible(0);
    EXPECT_EQ(pChild->IsVisible(), 0u);
    EXPECT_EQ(pChild->GetAlpha(), 1.0f);   // the animation carries the change
    // The release count is static and so shared by the cases of one process. It is 0 here only if
    // earlier cases emptied the queue.
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);

    // OnAnimation tells the control's animators apart by this user value, which is the address of
    // the animator inside the control. A copy of the animator would have another address and would
    // not match.
    const uint64_t nShow = reinterpret_cast<uintptr_t>(&pChild->GetAnimShow());
    pChild->OnAnimation(0.25f, nShow);
    EXPECT_FLOAT_EQ(pChild->GetAlpha(), 0.75f);
    EXPECT_TRUE(pChild->vnOnVisible.empty());
    pChild->OnAnimation(1.0f, nShow);
    EXPECT_FLOAT_EQ(pChild->GetAlpha(), 0.0f);
    EXPECT_EQ(pChild->vnOnVisible, std::vector<uint32_t>{0});
    // The release is queued only because SetReleaseHidden was turned on, and only once the opacity
    // has reached its end.
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 1u);

    piParent->ChildRemove(pChild);   // the queued reference leaves with the entry
    pChild->Release();
    MSG msg = {};
    // A blank message is enough to run the release pass, which empties the shared queue for the
    // cases that follow.
    OZWinUI::HandleMessage(msg, nullptr);
}

TEST(Animation, HidingWithoutShowAnimatorQueuesAtOnce)
{
    auto piParent = NewRoot();
    OZCountingControl* pChild = NewChild(piParent.PObject());
    struct LISTENER : public IEventValue1<int32_t>
    {
        void Fire(int32_t arg_n, uint64_t) override { vn.push_back(arg_n); }
        std::vector<int32_t> vn;
    };
    LISTENER* pVisible = new LISTENER();
    pChild->_evVisible.Add(OZAutoInterface<IEvent>(pVisible));
    pVisible->Release();
    pChild->SetReleaseHidden(1);
    pChild->SetVisible(0);
    // With no duration set there are no steps to wait for, so SetVisible itself drops the opacity
    // to 0, fires the event and queues the release.
    EXPECT_EQ(pChild->GetAlpha(), 0.0f);
    EXPECT_EQ(pVisible->vn, std::vector<int32_t>{0});
    // The OnVisible hook is called by the last step of an animated change; this immediate path
    // reports through _evVisible alone.
    EXPECT_TRUE(pChild->vnOnVisible.empty());
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 1u);
    // The pass drops the parent's reference: the child dies and leaves the list.
    pChild->AddRef();
    piParent->ChildRemove(pChild);
    MSG msg = {};
    OZWinUI::HandleMessage(msg, nullptr);
    EXPECT_EQ(piParent->GetChildCount(), 0u);
}

TEST(Animation, MoveAndSizeAnimatorsGlideToTheTarget)
{
    auto piControl = NewRoot();
    piControl->SetBounds(0, 0, 10, 10);
    piControl->SetAnimMove(OZAnimator(100, nullptr, 1.0f, OZAnimator::kLinear));
    piControl->SetAnimSize(OZAnimator(100, nullptr, 1.0f, OZAnimator::kLinear));
    // Place only sets the target when animators are present, whereas SetBounds above took effect
    // directly.
    piControl->Place(100, 50, 30, 20);
    EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect(0, 0, 10, 10));   // nothing until the animators step

    const uint64_t nMove = reinterpret_cast<uintptr_t>(&piControl->GetAnimMove());
    const uint64_t nSize = reinterpret_cast<uintptr_t>(&piControl->GetAnimSize());
    piControl->OnAnimation(0.5f, nMove);
    piControl->OnAnimation(0.5f, nSize);
    // Halfway, the position is half of (100, 50). The size is half of the target 30 x 20, so 15 x
    // 10, and not 20 x 15, the midpoint from the old 10 x 10.
    EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect(50, 25, 15, 10));
    piControl->OnAnimation(1.0f, nMove);
    piControl->OnAnimation(1.0f, nSize);
    EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect(100, 50, 30, 20));
    piControl->OnAnimation(0.3f, 12345);   // another user value: nothing
    EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect(100, 50, 30, 20));
}

// A control taking an animator without a duration (which never ticks) and then a timed one is
// carried to its target by the timed one's ticks.
TEST(Animation, ATimedAnimatorTakenAfterOneWithoutDurationStepsTheControl)
{
    auto piControl = NewRoot();
    piControl->SetBounds(0, 0, 10, 10);
    piControl->SetAnimMove(OZAnimator(0, nullptr, 1.0f, OZAnimator::kLinear));
    piControl->SetAnimMove(OZAnimator(50, nullptr, 1.0f, OZAnimator::kLinear));
    piControl->Place(100, 50, 10, 10);
    EXPECT_EQ(BoundsOf(piControl.PObject()), OZRect(0, 0, 10, 10));
    // Nothing calls OnAnimation by hand here, so the ticks must arrive while the pump runs. The
    // bounds are read afresh at each check, and the wait succeeds only at the exact target.
    EXPECT_TRUE(OZTestPump::PumpUntil([&] { return BoundsOf(piControl.PObject()) == OZRect(100, 50, 10, 10); }));
    EXPECT_FALSE(piControl->GetAnimMove().IsRunning());
}

TEST(Drawing, ChildrenShowingLessThanTwoByTwoPixelsAreNotDrawn)
{
    GuiTest::FAKEUI ui;
    auto piTop = NewRoot();
    OZCountingControl* pPanel = NewChild(piTop.PObject());
    pPanel->SetBounds(0, 0, 100, 50);
    struct CASE
    {
        OZRect rc;
        uint32_t nDrawn;
    };
    // The panel is 100 x 50. A child at (98, 48) shows columns 98 and 99 and rows 48 and 49, just
    // enough to be drawn; at x = 99 one column is left, and at x = -9 with width 10 only column 0.
    // At (-8, -8) two of each remain.
    const CASE aCases[] = {{OZRect(10, 10, 20, 20), 1}, {OZRect(98, 48, 10, 10), 1}, {OZRect(99, 10, 10, 10), 0},
                           {OZRect(10, 49, 10, 10), 0}, {OZRect(-9, 0, 10, 10), 0},  {OZRect(-8, -8, 10, 10), 1},
                           {OZRect(200, 0, 10, 10), 0}};
    // Keeps the children in the order of the cases, so one index serves for both the control and
    // its expected count.
    std::vector<OZAutoInterface<OZCountingControl>> vpChildren;
    for (const CASE& c : aCases)
    {
        auto piChild = NewRoot();
        piChild->SetShadow(1);   // shadow casters are listed by the parent they join
        piChild->SetBounds(c.rc.left, c.rc.top, c.rc.width, c.rc.height);
        pPanel->ChildAdd(piChild.PObject());
        vpChildren.push_back(piChild);
    }
    piTop->SetRenderer(ui.piRenderer);
    // The panel is rendered and not the top control, because a control without a parent draws
    // nothing.
    pPanel->Render(0);
    EXPECT_EQ(pPanel->nPaints, 1u);
    for (size_t i = 0; i < vpChildren.size(); ++i)
    {
        EXPECT_EQ(vpChildren[i]->nPaints, aCases[i].nDrawn) << i;
        EXPECT_EQ(vpChildren[i]->nShadows, aCases[i].nDrawn) << i;
    }
}

TEST(Drawing, TransparentOrDetachedControlsDrawNothing)
{
    GuiTest::FAKEUI ui;
    auto piTop = NewRoot();
    OZCountingControl* pPanel = NewChild(piTop.PObject());
    pPanel->Render(0);   // no renderer holder yet
    piTop->SetRenderer(ui.piRenderer);
    pPanel->SetAlpha(0.0f);
    pPanel->Render(0);
    // One check covers both refused calls: the one without a renderer holder and the one at
    // opacity 0.
    EXPECT_EQ(pPanel->nPaints, 0u);
    pPanel->SetAlpha(0.5f);
    pPanel->Render(0);
    EXPECT_EQ(pPanel->nPaints, 1u);
    EXPECT_EQ(pPanel->GetDirty(), 0u);   // validated before painting
    piTop->Render(0);                    // no parent: nothing
    EXPECT_EQ(piTop->nPaints, 0u);
}

TEST(Drawing, OffTreeDrawPaintsAtTheOffsetAndPutsBoundsAndParentBack)
{
    struct OZWHERE : public OZControl
    {
        explicit OZWHERE(OZControl* arg_pParent) : OZControl(arg_pParent) {}
        // Rectangle and parent are recorded during the paint, since Draw has put both back by the
        // time it returns.
        void Paint(uint32_t) override
        {
            vrcPainted.push_back(GetAbsoluteRect());
            vpParents.push_back(GetParent());
        }
        std::vector<OZRect> vrcPainted;
        std::vector<OZWinUIObject*> vpParents;
    };
    GuiTest::FAKEUI ui;
    auto piTop = NewRoot();
    OZWHERE* pControl = NewChild<OZWHERE>(piTop.PObject());
    pControl->SetBounds(10, 20, 30, 40);
    OZWHERE* pChild = NewChild<OZWHERE>(pControl);
    pChild->SetBounds(2, 3, 5, 5);
    piTop->SetRenderer(ui.piRenderer);

    pControl->Draw(nullptr, OZPoint(100, 200));   // no target: nothing
    EXPECT_TRUE(pControl->vrcPainted.empty());
    pControl->Draw(OZAutoInterface<WINGL::IRenderTarget>(ui.piWinGL), OZPoint(100, 200));
    ASSERT_EQ(pControl->vrcPainted.size(), 1u);
    // The offset replaces the control's own position and is not added to it: the result is (100,
    // 200), not (110, 220). The size stays.
    EXPECT_EQ(pControl->vrcPainted[0], OZRect(100, 200, 30, 40));
    EXPECT_EQ(pControl->vpParents[0], nullptr);
    ASSERT_EQ(pChild->vrcPainted.size(), 1u);
    // The child's own (2, 3) is added to the offset: 100 + 2 and 200 + 3.
    EXPECT_EQ(pChild->vrcPainted[0], OZRect(102, 203, 5, 5));   // the children follow
    EXPECT_EQ(BoundsOf(pControl), OZRect(10, 20, 30, 40));
    EXPECT_EQ(pControl->GetParent(), piTop.PObject());
}

TEST(Tree, AddingIsOnceAndMovesAChildFromItsOldParent)
{
    auto piA = NewRoot();
    auto piB = NewRoot();
    OZCountingControl* pChild = NewChild(piA.PObject());
    pChild->SetShadow(1);
    // The constructor has already joined the child to this parent, so this is a second add and
    // must not list it twice.
    piA->ChildAdd(pChild);
    EXPECT_EQ(piA->GetChildCount(), 1u);
    // The first parent holds the child's only reference, so the child must be held for the new
    // parent before the old one lets go, or it would die during the move.
    piB->ChildAdd(pChild);
    EXPECT_EQ(piA->GetChildCount(), 0u);
    EXPECT_EQ(piB->GetChildCount(), 1u);
    // The shadow was switched on after the child joined its first parent; the new parent lists it
    // on joining.
    EXPECT_EQ(piB->GetShadowCount(), 1u);
    EXPECT_EQ(pChild->GetParent(), piB.PObject());
    EXPECT_EQ(piB->GetAbsoluteRect(), OZRect());
}

TEST(Tree, FrontAndBackReorderTheDrawingList)
{
    auto piParent = NewRoot();
    OZCountingControl* p1 = NewChild(piParent.PObject());
    OZCountingControl* p2 = NewChild(piParent.PObject());
    OZCountingControl* p3 = NewChild(piParent.PObject());
    // The front is the end of the list: 1, 2, 3 becomes 2, 3, 1, and sending the third to the back
    // then gives 3, 2, 1.
    piParent->ChildToFront(p1);
    EXPECT_EQ(piParent->GetChild(2), p1);
    piParent->ChildToBack(p3);
    EXPECT_EQ(piParent->GetChild(0), p3);
    EXPECT_EQ(piParent->GetChild(1), p2);
}

TEST(Tree, RemovedChildThatLivesOnNoLongerReachesItsOldParent)
{
    OZCountingControl* pChild = nullptr;
    {
        auto piParent = NewRoot();
        pChild = NewChild(piParent.PObject());
        // Without this reference the removal would destroy the child, as the parent held the only
        // one.
        pChild->AddRef();
        piParent->ChildRemove(pChild);
        EXPECT_EQ(pChild->GetParent(), nullptr);
    }
    pChild->Invalidate();   // the old parent is gone: must not be reached
    pChild->Release();
}

TEST(Tree, AbsoluteRectAddsTheAncestorsOrigins)
{
    auto piTop = NewRoot();
    OZCountingControl* pMid = NewChild(piTop.PObject());
    pMid->SetBounds(10, 20, 100, 100);
    OZCountingControl* pLeaf = NewChild(pMid);
    pLeaf->SetBounds(3, 4, 5, 6);
    // The middle control's origin (10, 20) is added to the leaf's (3, 4), giving (13, 24); the top
    // control sits at 0 and adds nothing. The size is the leaf's own.
    EXPECT_EQ(pLeaf->GetAbsoluteRect(), OZRect(13, 24, 5, 6));
}

TEST(Tree, DestroyingAParentTellsListenersAndReleasesTheChildren)
{
    // Declared outside the block because the listener writes to it while the parent and child are
    // being destroyed at the block's end.
    bool bChildDied = false;
    struct WATCH : public IEventValue1<OZControl*>
    {
        void Fire(OZControl*, uint64_t) override { *pbDied = true; }
        bool* pbDied = nullptr;
    };
    {
        auto piParent = NewRoot();
        OZCountingControl* pChild = NewChild(piParent.PObject());
        WATCH* pWatch = new WATCH();
        pWatch->pbDied = &bChildDied;
        pChild->_evDestroy.Add(OZAutoInterface<IEvent>(pWatch));
        pWatch->Release();
    }
    EXPECT_TRUE(bChildDied);
}

}   // namespace
