// Input through the control tree: routing to children, the hover, press and drag-target trackers,
// the drag threshold, key shortcuts, drag and drop, the context-menu request and the common skin
// keys.
#include "GuiTestSupport.h"
#include "support/OZTestPointer.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GuiTest::NewChild;
using GuiTest::NewRoot;

namespace {

// Records what reaches it; may accept drags.
class OZInputControl : public OZControl
{
public:
    explicit OZInputControl(OZControl* arg_pParent = nullptr) : OZControl(arg_pParent) {}
    void OnMouseDown(const OZPoint& arg_pt, const OZModifiers&) override { vsLog.push_back("down " + Pt(arg_pt)); }
    void OnMouseUp(const OZPoint& arg_pt, const OZModifiers&) override { vsLog.push_back("up " + Pt(arg_pt)); }
    void OnMouseMove(const OZPoint& arg_pt, const OZModifiers&) override { vsLog.push_back("move " + Pt(arg_pt)); }
    // Writes the offset from the start of the drag and marks the first call, so a test can tell a
    // drag that starts from one that goes on.
    void OnDrag(const OZSize& arg_sz, uint32_t arg_bFirst, const OZModifiers&) override
    {
        vsLog.push_back("drag " + std::to_string(arg_sz.width) + "," + std::to_string(arg_sz.height) +
                        (arg_bFirst ? " first" : ""));
    }
    // Leaves no entry in the log, so the logs show only the leaves and drops of a drag.
    uint32_t DragOver(IDragDropData*, const OZPoint&) override { return nAccept; }
    void DragLeave(IDragDropData*) override { vsLog.push_back("dragleave"); }
    void Drop(IDragDropData*, const OZPoint& arg_pt) override { vsLog.push_back("drop " + Pt(arg_pt)); }
    // Narrows the text character by character, which is enough for the plain ASCII hints used
    // here.
    void ShowHint(const OZStrW& arg_sText, uint32_t, uint32_t, const OZPoint*) override
    {
        vsLog.push_back("showhint " + std::string(arg_sText.begin(), arg_sText.end()));
    }
    void HideHint() override { vsLog.push_back("hidehint"); }

    static std::string Pt(const OZPoint& arg_pt) { return std::to_string(arg_pt.x) + "," + std::to_string(arg_pt.y); }

    std::vector<std::string> vsLog;
    // What DragOver answers: 0 refuses the drag, any other value accepts it.
    uint32_t nAccept = 0;
};

// A root of 200 by 100 with two children that overlap. A covers 10 to 59 and B covers 40 to 89 on
// both axes, and B lies on top because it was added last. The point (45, 45) is therefore in both:
// (35, 35) in A's own coordinates and (5, 5) in B's.
struct TREE
{
    TREE()
    {
        piRoot = NewRoot<OZInputControl>();
        piRoot->SetBounds(0, 0, 200, 100);
        pA = NewChild<OZInputControl>(piRoot.PObject());
        pA->SetBounds(10, 10, 50, 50);
        pB = NewChild<OZInputControl>(piRoot.PObject());
        pB->SetBounds(40, 40, 50, 50);
    }
    // The trackers are static and outlast the tree. This body runs before piRoot is released, so
    // no tracker is left pointing at a destroyed control when the next test begins.
    ~TREE() { OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr; }
    OZAutoInterface<OZInputControl> piRoot;
    // Borrowed pointers: the parent keeps its children alive. A test that removes a child and
    // still reads it has to take a reference first.
    OZInputControl* pA;
    OZInputControl* pB;
};

const OZModifiers kLeft(1, 0, 0, 0);
const OZModifiers kRight(4, 0, 0, 0);

TEST(ControlInput, PressesGoToTheTopmostVisibleEnabledChildUnderThePoint)
{
    struct CASE
    {
        const char* pszName;
        OZPoint pt;
        uint32_t bBVisible, bBEnabled;
        int nTarget;   // 0 root, 1 A, 2 B
        const char* pszLog;
    };
    // The right edge is exclusive: A starts at 10 and is 50 wide, so 59 is its last column and
    // arrives as 49. A hidden or disabled B lets the press through to A beneath it.
    const CASE aCases[] = {
        {"overlap: last child", OZPoint(45, 45), 1, 1, 2, "down 5,5"},
        {"B hidden", OZPoint(45, 45), 0, 1, 1, "down 35,35"},
        {"B disabled", OZPoint(45, 45), 1, 0, 1, "down 35,35"},
        {"edge of A", OZPoint(59, 10), 1, 1, 1, "down 49,0"},
        {"empty area", OZPoint(150, 90), 1, 1, 0, "down 150,90"},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // A new tree for each case gives empty logs and clear trackers.
        TREE tree;
        tree.pB->SetVisible(c.bBVisible);
        tree.pB->SetEnabled(c.bBEnabled);
        tree.piRoot->MouseDown(c.pt, kLeft);
        OZInputControl* apControls[] = {tree.piRoot.PObject(), tree.pA, tree.pB};
        // All three logs are compared, so a press that also reached the parent or the sibling
        // would fail.
        for (int i = 0; i < 3; ++i)
        {
            const std::vector<std::string> vsExpected =
                i == c.nTarget ? std::vector<std::string>{c.pszLog} : std::vector<std::string>{};
            EXPECT_EQ(apControls[i]->vsLog, vsExpected) << i;
        }
        EXPECT_EQ(OZControl::_pCaptured, apControls[c.nTarget]);
    }
}

TEST(ControlInput, HoverMovesBetweenChildrenWithHintsAndLeaveListeners)
{
    TREE tree;
    tree.pA->SetHint(L"a-hint", 1);
    tree.pB->SetHint(L"b-hint", 1);
    // Notes the control that reports the leave, so the test sees who was left and not just that
    // something was.
    struct LEAVE : public IEventValue2<OZControl*, const OZModifiers&>
    {
        void Fire(OZControl* arg_p, const OZModifiers&, uint64_t) override { vp.push_back(arg_p); }
        std::vector<OZControl*> vp;
    };
    LEAVE* pLeave = new LEAVE();
    tree.pA->_evMouseLeave.Add(OZAutoInterface<IEvent>(pLeave));
    // A's listener list holds its own reference, so pLeave stays readable while the tree lives.
    pLeave->Release();

    tree.piRoot->MouseMove(OZPoint(15, 15), OZModifiers());
    EXPECT_EQ(OZControl::_pHovered, tree.pA);
    // The hint comes before the move, and the move arrives in A's own coordinates.
    EXPECT_EQ(tree.pA->vsLog, (std::vector<std::string>{"showhint a-hint", "move 5,5"}));
    tree.piRoot->MouseMove(OZPoint(85, 85), OZModifiers());
    EXPECT_EQ(OZControl::_pHovered, tree.pB);
    EXPECT_EQ(tree.pA->vsLog.back(), "hidehint");
    EXPECT_EQ(pLeave->vp, std::vector<OZControl*>{tree.pA});
    EXPECT_EQ(tree.pB->vsLog.front(), "showhint b-hint");
}

TEST(ControlInput, RemovingAChildDetachesItFromTheTrackers)
{
    TREE tree;
    tree.piRoot->MouseMove(OZPoint(15, 15), OZModifiers());
    tree.piRoot->MouseDown(OZPoint(15, 15), kLeft);
    // A has to accept before DragFind runs, otherwise the drag target would move on to the root.
    // Hover, press and drag target are then all on A, each set by a call of its own.
    tree.pA->nAccept = 1;
    tree.piRoot->DragFind(nullptr, OZPoint(15, 15));
    ASSERT_EQ(OZControl::_pHovered, tree.pA);
    ASSERT_EQ(OZControl::_pCaptured, tree.pA);
    ASSERT_EQ(OZControl::_pDragTarget, tree.pA);
    // Listens with one value instead of two. Added only after the hover is in place, so the single
    // count can come only from the removal.
    struct LEAVE : public IEventValue1<const OZModifiers&>
    {
        void Fire(const OZModifiers&, uint64_t) override { ++n; }
        int n = 0;
    };
    LEAVE* pLeave = new LEAVE();
    tree.pA->_evMouseLeave.Add(OZAutoInterface<IEvent>(pLeave));
    pLeave->Release();

    // The parent drops its reference when it removes A; this one keeps A alive so that its log can
    // still be read.
    tree.pA->AddRef();
    tree.piRoot->ChildRemove(tree.pA);
    EXPECT_EQ(OZControl::_pHovered, nullptr);
    EXPECT_EQ(OZControl::_pCaptured, nullptr);
    EXPECT_EQ(OZControl::_pDragTarget, nullptr);
    EXPECT_EQ(pLeave->n, 1);
    EXPECT_EQ(tree.pA->vsLog.back(), "dragleave");
    tree.pA->Release();
}

// Many children taken out at once leave as each would alone: the trackers and the hint let go of them
// (the hovered one hears its leave once), the shadow list forgets them, they no longer reach this
// parent and are released in their order; a control asked for that is not a child is left alone.
// A parent that dies takes all its children out that way.
TEST(ControlInput, RemovingManyChildrenAtOnceDetachesEachAsRemovingOneDoes)
{
    TREE tree;
    std::vector<OZControl*> vpDied;
    // One listener for the destroy events of several controls. They share a list, so it holds the
    // order in which they die.
    struct WATCH : public IEventValue1<OZControl*>
    {
        using IEventValue1<OZControl*>::Fire;
        void Fire(OZControl* arg_p, uint64_t) override { pvp->push_back(arg_p); }
        std::vector<OZControl*>* pvp = nullptr;
    };
    WATCH* pWatch = new WATCH();
    pWatch->pvp = &vpDied;
    OZAutoInterface<IEvent> piWatch(pWatch);
    pWatch->Release();
    // A grandchild in A's top-left corner. The point (15, 15) hits it, so the hover is on a
    // control that the removal below never names and that is reached only through A.
    OZInputControl* pInner = NewChild<OZInputControl>(tree.pA);
    pInner->SetBounds(0, 0, 20, 20);
    pInner->SetHint(L"inner", 1);
    OZInputControl* pC = NewChild<OZInputControl>(tree.piRoot.PObject());
    // The shadow list is kept apart from the children. C and D are both in it; D is removed and C
    // stays, which shows that only the removed child's entry goes.
    pC->SetShadow(1);
    tree.piRoot->_ShadowAdd(pC);
    OZInputControl* pD = NewChild<OZInputControl>(tree.piRoot.PObject());
    pD->SetShadow(1);
    tree.piRoot->_ShadowAdd(pD);
    auto piStranger = NewRoot<OZInputControl>();
    for (OZControl* p : {static_cast<OZControl*>(tree.pA), static_cast<OZControl*>(tree.pB),
                         static_cast<OZControl*>(pC), static_cast<OZControl*>(pD), static_cast<OZControl*>(pInner)})
        p->_evDestroy.Add(piWatch);

    tree.piRoot->MouseMove(OZPoint(15, 15), OZModifiers());
    ASSERT_EQ(OZControl::_pHovered, pInner);
    tree.pB->nAccept = 1;
    // The press and the drag search go to B while the hover stays on the control inside A, so one
    // removal has to clear trackers that lie in different branches.
    tree.piRoot->MouseDown(OZPoint(85, 85), kLeft);
    tree.piRoot->DragFind(nullptr, OZPoint(85, 85));
    ASSERT_EQ(OZControl::_pCaptured, tree.pB);
    ASSERT_EQ(OZControl::_pDragTarget, tree.pB);
    struct LEAVE : public IEventValue1<const OZModifiers&>
    {
        void Fire(const OZModifiers&, uint64_t) override { ++n; }
        int n = 0;
    };
    LEAVE* pLeave = new LEAVE();
    pInner->_evMouseLeave.Add(OZAutoInterface<IEvent>(pLeave));
    pLeave->Release();

    // D and the hovered control inside A live on, held here; the stranger, a null and a repeat are
    // ignored.
    pD->AddRef();
    pInner->AddRef();
    // The order in the list differs from the order of the children on purpose.
    tree.piRoot->ChildrenRemove({pD, tree.pB, nullptr, piStranger.PObject(), tree.pA, pD});
    EXPECT_EQ(OZControl::_pHovered, nullptr);
    EXPECT_EQ(OZControl::_pCaptured, nullptr);
    EXPECT_EQ(OZControl::_pDragTarget, nullptr);
    EXPECT_EQ(pLeave->n, 1);
    EXPECT_EQ(pInner->vsLog.back(), "hidehint");
    // A dies before B, as they stood in the parent, although the list names B first. D is out of
    // the tree but alive through the reference taken above.
    EXPECT_EQ(vpDied, (std::vector<OZControl*>{tree.pA, tree.pB}));
    ASSERT_EQ(tree.piRoot->GetChildCount(), 1u);
    EXPECT_EQ(tree.piRoot->GetChild(0), pC);
    ASSERT_EQ(tree.piRoot->GetShadowCount(), 1u);
    EXPECT_EQ(tree.piRoot->GetShadow(0), pC);
    EXPECT_EQ(pD->GetParent(), nullptr);
    // The inner control outlives A, so A must clear its parent pointer when it dies, or it would
    // point at a destroyed control.
    EXPECT_EQ(pInner->GetParent(), nullptr);
    EXPECT_EQ(piStranger->GetChildCount(), 0u);
    pD->Release();
    pInner->Release();
    // The last references are given back in the order D, then the inner control, and each dies at
    // that moment.
    EXPECT_EQ(vpDied, (std::vector<OZControl*>{tree.pA, tree.pB, pD, pInner}));

    // The parent's end: every child goes, in order.
    vpDied.clear();
    std::vector<OZControl*> vpMany;
    for (int i = 0; i < 50; ++i)
    {
        vpMany.push_back(NewChild<OZInputControl>(tree.piRoot.PObject()));
        vpMany.back()->_evDestroy.Add(piWatch);
    }
    // Drops the last reference to the root while the list and the listener still exist, so the
    // deaths of its children can be recorded.
    tree.piRoot = nullptr;
    // C was the one child left from before, so it comes ahead of the 50 new ones: 51 deaths, in
    // the order of adding.
    vpMany.insert(vpMany.begin(), pC);
    EXPECT_EQ(vpDied, vpMany);
}

TEST(ControlInput, DragStartsBeyondTheThresholdAndThenContinues)
{
    TREE tree;   // leaves the trackers clear
    auto piHolder = NewRoot<OZInputControl>();
    OZInputControl* pControl = piHolder.PObject();
    pControl->SetBounds(0, 0, 100, 100);
    // The pointer starts at (500, 400). Offsets of (3, -3) and (-3, 3) only reach the threshold of
    // 3 and start nothing; 4 across goes beyond it. The last move returns to the start and is
    // still reported as 0,0, because the threshold no longer counts once a drag is running.
    const struct
    {
        int32_t nX, nY;
        const char* pszDrag;   // the drag record written, or empty for none
    } aMoves[] = {{503, 397, ""}, {497, 403, ""}, {504, 400, "drag 4,0 first"}, {500, 400, "drag 0,0"}};

    // A threshold of (3, 3).
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<c dragThreshold=\"3 3\"/>"));
    pControl->ReadAttributes(doc.GetRoot(), doc.GetRoot(), nullptr);
    ASSERT_EQ(pControl->GetDragThreshold(), OZSize(3, 3));

    std::vector<std::string> vsDrags;
    uint32_t bDragging = 0;
    // The drag is measured from the real screen pointer, not from the points passed in, which stay
    // at (6, 6). The result says whether the pointer stayed where it was put. The list is cleared
    // first, so the body can be run again from the start.
    const bool bSteady = GuiTest::WithSteadyPointer([&] {
        vsDrags.clear();
        // The pointer has to be in place before the press, since the press fixes the point the
        // offsets are measured from.
        bool bStayed = GuiTest::PutPointer(500, 400);
        pControl->MouseDown(OZPoint(5, 5), kLeft);
        bStayed = bStayed && GuiTest::PointerIs(500, 400);
        for (const auto& rMove : aMoves)
        {
            bStayed = bStayed && GuiTest::PutPointer(rMove.nX, rMove.nY);
            // Drops the records of the press and of earlier moves, so that only this move's drag
            // entry can be found.
            pControl->vsLog.clear();
            pControl->MouseMove(OZPoint(6, 6), kLeft);
            bStayed = bStayed && GuiTest::PointerIs(rMove.nX, rMove.nY);
            std::string sDrag;
            for (const std::string& s : pControl->vsLog)
            {
                // Looks for entries that begin with "drag"; the move entries are passed over.
                if (s.rfind("drag", 0) == 0)
                    sDrag = s;
            }
            vsDrags.push_back(sDrag);
        }
        // Read before the release, which ends the drag, and checked after the lambda, since a
        // fatal gtest assertion cannot be used in a function that returns a value.
        bDragging = pControl->IsDragging();
        pControl->MouseUp(OZPoint(6, 6), kLeft);
        return bStayed;
    });
    ASSERT_TRUE(bSteady) << "the pointer kept moving under the test";
    for (size_t i = 0; i < vsDrags.size(); ++i)
        EXPECT_EQ(vsDrags[i], aMoves[i].pszDrag) << aMoves[i].nX << "," << aMoves[i].nY;
    EXPECT_EQ(bDragging, 1u);
    EXPECT_EQ(pControl->IsDragging(), 0u);
    EXPECT_EQ(OZControl::_pCaptured, nullptr);
}

// Counts how often it is fired.
struct COUNTER : public IEvent
{
    void Fire(uint64_t) override { ++n; }
    int n = 0;
};

TEST(ControlInput, EveryMatchingShortcutFires)
{
    auto piControl = NewRoot<OZInputControl>();
    COUNTER* pFirst = new COUNTER();
    COUNTER* pSecond = new COUNTER();
    COUNTER* pOther = new COUNTER();
    const OZKey keyS('S', L's');
    const OZModifiers ctrl(0, 1, 0, 0);
    piControl->ShortcutAdd(OZShortcut{keyS, ctrl, OZAutoInterface<IEvent>(pFirst)});
    piControl->ShortcutAdd(OZShortcut{keyS, ctrl, OZAutoInterface<IEvent>(pSecond)});
    // The same key with one more modifier. It must not fire, so the modifiers have to match
    // exactly and not merely be contained.
    piControl->ShortcutAdd(OZShortcut{keyS, OZModifiers(0, 1, 1, 0), OZAutoInterface<IEvent>(pOther)});
    // Matches the key but carries no event; it has to be passed over without stopping the other
    // shortcuts.
    piControl->ShortcutAdd(OZShortcut{keyS, ctrl, OZAutoInterface<IEvent>()});
    piControl->KeyDown(keyS, ctrl);
    piControl->KeyDown(OZKey('S', 0), ctrl);   // another character: no match
    EXPECT_EQ(pFirst->n, 1);
    EXPECT_EQ(pSecond->n, 1);
    EXPECT_EQ(pOther->n, 0);
    pFirst->Release();
    pSecond->Release();
    pOther->Release();
}

TEST(ControlInput, DragTargetAndDropFollowTheTreeUnderThePoint)
{
    {
        // Nobody accepts: the target moves outwards to the control asked first, each leaving in turn.
        TREE tree;
        EXPECT_EQ(tree.piRoot->DragFind(nullptr, OZPoint(45, 45)), 0u);
        // The search returns 0, yet the root stays recorded as the target.
        EXPECT_EQ(OZControl::_pDragTarget, tree.piRoot.PObject());
        EXPECT_EQ(tree.pB->vsLog, std::vector<std::string>{"dragleave"});
        EXPECT_EQ(tree.pA->vsLog, std::vector<std::string>{"dragleave"});
    }
    {
        // The child under the point accepts by its own answer or by a listener.
        TREE tree;
        // A's own answer of 7 does not travel up; the root turns it into 1. B, asked directly
        // below, returns its listener's 9 unchanged.
        tree.pA->nAccept = 7;
        EXPECT_EQ(tree.piRoot->DragFind(nullptr, OZPoint(15, 15)), 1u);   // the parent reports acceptance
        EXPECT_EQ(OZControl::_pDragTarget, tree.pA);
        struct DDMOVE : public IEventDDMove
        {
            uint32_t DragMove(IDragDropData*, const OZPoint& arg_pt, uint64_t) override
            {
                // B itself refuses with 0, so the answer depends on the listener, which sees the
                // point in B's coordinates.
                return arg_pt.x > 20 ? 9 : 0;
            }
        };
        DDMOVE* pMove = new DDMOVE();
        tree.pB->_evDragOver.Add(OZAutoInterface<IEvent>(pMove));
        pMove->Release();
        EXPECT_EQ(tree.pB->DragFind(nullptr, OZPoint(30, 5)), 9u);
        EXPECT_EQ(OZControl::_pDragTarget, tree.pB);
        // The target is shared by all controls, so B taking it makes its sibling A leave, although
        // this search never went through the root.
        EXPECT_EQ(tree.pA->vsLog.back(), "dragleave");
        EXPECT_EQ(tree.pB->DragFind(nullptr, OZPoint(60, 5)), 0u);   // outside B
    }
    {
        // A drop reaches the control, then the topmost child under the point.
        TREE tree;
        tree.piRoot->DragFind(nullptr, OZPoint(45, 45));
        tree.piRoot->DragDrop(nullptr, OZPoint(45, 45));
        // Nobody accepted, so the root was the target: it first hears the leave and then the drop.
        // After that only B, the topmost child, gets the drop, in its own coordinates; A lies
        // under the point too and gets none.
        EXPECT_EQ(tree.piRoot->vsLog, (std::vector<std::string>{"dragleave", "drop 45,45"}));
        EXPECT_EQ(tree.pB->vsLog.back(), "drop 5,5");
        EXPECT_EQ(tree.pA->vsLog, std::vector<std::string>{"dragleave"});
        EXPECT_EQ(OZControl::_pDragTarget, nullptr);
    }
}

TEST(ControlInput, ContextMenuRequestGoesUpToTheFirstControlWithMenuListeners)
{
    TREE tree;
    struct MENU : public IEventValue1<OZMenu**>
    {
        // Keeps the user value, which is the address of the control whose attributes named the
        // listener, so the test can tell who was asked.
        void Fire(OZMenu**, uint64_t arg_nUser) override { vn.push_back(arg_nUser); }
        std::vector<uint64_t> vn;
    };
    MENU* pMenu = new MENU();
    // The attribute refers to the listener by name, so it has to be registered before
    // ReadAttributes looks it up.
    OZWinUIContext::Register("test_menu", OZAutoInterface<IEvent>(pMenu));
    pMenu->Release();
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<c onMenu=\"test_menu\"/>"));
    tree.piRoot->ReadAttributes(doc.GetRoot(), doc.GetRoot(), nullptr);

    tree.piRoot->MouseDown(OZPoint(45, 45), kRight);
    tree.piRoot->MouseUp(OZPoint(45, 45), kRight);   // B has no listener: its parent is asked
    // The menu key makes a request without any mouse press; it is the second of the two expected
    // entries.
    tree.piRoot->KeyUp(OZKey(VK_APPS, 0), OZModifiers());
    tree.piRoot->MouseDown(OZPoint(45, 45), kLeft);
    tree.piRoot->MouseUp(OZPoint(45, 45), kLeft);   // other buttons ask nothing
    // A release with no press of its own, or away from the pressed control, asks nothing either.
    tree.piRoot->MouseUp(OZPoint(45, 45), kRight);
    tree.piRoot->MouseDown(OZPoint(45, 45), kRight);
    tree.pB->MouseUp(OZPoint(400, 400), kRight);   // the pressed control's release, away from it
    // The release ends the capture even though it asks for no menu.
    EXPECT_EQ(OZControl::_pCaptured, nullptr);
    EXPECT_EQ(pMenu->vn, (std::vector<uint64_t>{reinterpret_cast<uintptr_t>(tree.piRoot.PObject()),
                                                reinterpret_cast<uintptr_t>(tree.piRoot.PObject())}));
    // The registry is static, so the name is taken out again and later tests do not find this
    // listener.
    OZWinUIContext::Unregister("test_menu");
}

TEST(ControlInput, CommonSkinKeys)
{
    // Styles are held statically, so whatever an earlier test loaded is dropped first; the same
    // call at the end leaves nothing behind.
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse("<styles><anim name=\"slow\" time=\"300\"/><anim name=\"quick\" time=\"50\"/></styles>"));
    // Has to come before the attributes are read, since animShow and animmove only name an
    // animation defined here.
    OZSkin::LoadStyles(styles.GetRoot());
    COUNTER* pDown = new COUNTER();
    OZWinUIContext::Register("test_down", OZAutoInterface<IEvent>(pDown));
    pDown->Release();

    auto piParent = NewRoot<OZInputControl>();
    // The parent needs its size first, because the child's rectangle is worked out from the
    // parent's width.
    piParent->SetBounds(0, 0, 200, 100);
    OZInputControl* pControl = NewChild<OZInputControl>(piParent.PObject());
    OZXmlDocument element = OZXmlDocument::New();
    ASSERT_TRUE(element.Parse("<c style=\"s\" hint=\"no_such_key\" rect=\"pw-10 10 40 20\" onMouseDown=\"test_down\" "
                              "animShow=\"unknown\" animmove=\"quick\" alpha=\"0.5\" enabled=\"false\"/>"));
    OZXmlDocument style = OZXmlDocument::New();
    ASSERT_TRUE(style.Parse("<s hintrt=\"true\" anchors=\"r\" animShow=\"slow\" dragThreshold=\"2 5\" "
                            "onMouseDown=\"test_other\"/>"));
    // The style goes first and the element second. Where both have a key the element wins:
    // onMouseDown is taken from the element, whose listener is registered.
    pControl->ReadAttributes(style.GetRoot(), element.GetRoot(), nullptr);
    pControl->ReadAttributes(style.GetRoot(), element.GetRoot(), nullptr);   // a second read adds no listener

    // A hint key without a translation is shown as the key itself inside a marker, not as an empty
    // hint.
    EXPECT_EQ(pControl->GetHint(), L"NL->no_such_key!");
    EXPECT_EQ(pControl->GetHintFlag(), 0u);
    EXPECT_EQ(pControl->GetAnchors(), 4u);
    // The value "pw-10" places the right edge 10 before the parent's width: 200 - 10 - 40 = 150.
    EXPECT_EQ(*pControl->GetBounds(), OZRect(150, 10, 40, 20));
    EXPECT_EQ(pControl->IsEnabled(), 0u);
    EXPECT_FLOAT_EQ(pControl->GetAlpha(), 0.5f);
    EXPECT_EQ(pControl->GetAnimShow().GetDuration(), 300u);   // the element's name is unknown: the style's
    EXPECT_EQ(pControl->GetAnimMove().GetDuration(), 50u);
    // Neither the style nor the element names a size animation, so its duration is 0.
    EXPECT_EQ(pControl->GetAnimSize().GetDuration(), 0u);
    EXPECT_EQ(pControl->GetDragThreshold(), OZSize(2, 5));
    EXPECT_EQ(pControl->_evMouseDown.GetCount(), 1u);
    piParent->SetBounds(0, 0, 300, 100);   // anchored right
    // The parent grew by 100, and the right anchor keeps the distance to its right edge: 150 + 100
    // = 250.
    EXPECT_EQ(pControl->GetBounds()->left, 250);

    OZWinUIContext::Unregister("test_down");
    OZSkin::Clear();
}

}   // namespace
