// The form base: routing through child and client forms, hover tracking, bounds and layout with
// docking, anchors, border and state, show and close, painting with the client clip, drag search.
#include "forms/FormTestSupport.h"

#include "core/objects/OZDragDropData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace FormTest;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

std::vector<std::string> Only(const std::vector<std::string>& arg_rvs, const std::string& arg_sPart)
{
    std::vector<std::string> vs;
    for (const std::string& s : arg_rvs)
    {
        if (s.find(arg_sPart) != std::string::npos)
            vs.push_back(s);
    }
    return vs;
}

// A top form with a 20-pixel caption, a child form "popup" over (10, 10, 100, 50), a client form
// "panel" at (50, 50, 200, 200) of the client area, and a hidden child form over (300, 200, 50, 50).
struct TREE
{
    TREE()
    {
        piTop = NewTop(&vsLog);
        piTop->GetFrame().Layout(20, 0, 0, 0);
        pPopup = NewForm(piTop.PObject(), "popup", 1, &vsLog);
        pPopup->SetBounds(10, 10, 100, 50);
        pPanel = NewForm(piTop.PObject(), "panel", 0, &vsLog);
        pPanel->SetBounds(50, 50, 200, 200);
        pHidden = NewForm(piTop.PObject(), "hidden", 1, &vsLog);
        pHidden->SetBounds(300, 200, 50, 50);
        pHidden->Show(0, 0);
        vsLog.clear();
    }
    CLEAN clean;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZLogForm* pPopup;
    OZLogForm* pPanel;
    OZLogForm* pHidden;
};

TEST(Form, PressesReachTheTopmostFormUnderThePoint)
{
    TREE tree;
    tree.piTop->_evMouseDown.Add(NewListener<OZPointListener>(&tree.vsLog, std::string("listener")), 0);
    const struct
    {
        OZPoint pt;
        std::vector<std::string> vsExpected;
    } aCases[] = {
        {OZPoint(20, 20), {"top:focus popup", "popup:down 10,10"}},
        // Child forms lie over client forms; client forms are hit in client coordinates.
        {OZPoint(100, 50), {"top:focus popup", "popup:down 90,40"}},
        {OZPoint(100, 100), {"top:focus panel", "panel:down 50,30"}},
        {OZPoint(249, 269), {"top:focus panel", "panel:down 199,199"}},
        // The frame: after the form's focus, its hook and its listeners.
        {OZPoint(250, 270), {"top:focus top", "top:down 250,270", "listener 250,270"}},
        {OZPoint(320, 220), {"top:focus top", "top:down 320,220", "listener 320,220"}},
    };
    for (const auto& rCase : aCases)
    {
        tree.vsLog.clear();
        tree.piTop->MouseDown(rCase.pt, kLeft);
        tree.piTop->MouseUp(rCase.pt, OZModifiers());
        std::vector<std::string> vsGot = tree.vsLog;
        vsGot.erase(std::remove_if(vsGot.begin(), vsGot.end(),
                                   [](const std::string& s) { return s.find(":up") != std::string::npos; }),
                    vsGot.end());
        EXPECT_EQ(vsGot, rCase.vsExpected) << rCase.pt.x << "," << rCase.pt.y;
    }
    // A disabled form is passed over like a hidden one.
    tree.pPopup->SetEnabled(0);
    tree.vsLog.clear();
    tree.piTop->MouseDown(OZPoint(20, 20), kLeft);
    EXPECT_EQ(Only(tree.vsLog, "20,20"), (std::vector<std::string>{"top:down 20,20", "listener 20,20"}));
}

TEST(Form, HoverMovesBetweenFormsAndForgetsADestroyedOne)
{
    TREE tree;
    tree.piTop->MouseMove(OZPoint(20, 20), OZModifiers());
    tree.piTop->MouseMove(OZPoint(100, 100), OZModifiers());
    EXPECT_EQ(tree.vsLog, (std::vector<std::string>{"popup:move 10,10", "popup:enter", "panel:move 50,30",
                                                    "popup:leave", "panel:enter"}));
    EXPECT_EQ(OZForm::_spHover, tree.pPanel);
    tree.piTop->ChildRemove(tree.pPanel);   // the last reference: the panel dies
    EXPECT_EQ(OZForm::_spHover, nullptr);
    tree.vsLog.clear();
    tree.piTop->MouseMove(OZPoint(100, 100), OZModifiers());
    EXPECT_EQ(tree.vsLog, (std::vector<std::string>{"top:move 100,100", "top:enter"}));
}

TEST(Form, BoundsFollowLimitsDockModesAndAnchors)
{
    const struct
    {
        const char* pszName;
        std::function<void(OZForm&)> fnSetUp;
        OZRect rcAsked;
        OZRect rcExpected;
    } aCases[] = {
        {"centred", [](OZForm& f) { f.SetAnchors(OZForm::kAnchorHCenter); }, OZRect(3, 4, 50, 10),
         OZRect(26, 4, 50, 10)},
        {"limits", [](OZForm& f) { f.SetLimitsW(60, 90), f.SetLimitsX(0, 20); }, OZRect(30, 4, 50, 10),
         OZRect(20, 4, 60, 10)},
        {"left", [](OZForm& f) { f.SetAlign(OZForm::kAlignLeft); }, OZRect(7, 7, 30, 30), OZRect(0, 0, 30, 80)},
        {"top", [](OZForm& f) { f.SetAlign(OZForm::kAlignTop); }, OZRect(7, 7, 30, 30), OZRect(0, 0, 101, 30)},
        {"right", [](OZForm& f) { f.SetAlign(OZForm::kAlignRight); }, OZRect(70, 5, 10, 10), OZRect(70, 0, 31, 80)},
        {"bottom", [](OZForm& f) { f.SetAlign(OZForm::kAlignBottom); }, OZRect(5, 60, 10, 10), OZRect(0, 60, 101, 20)},
    };
    for (const auto& rCase : aCases)
    {
        std::vector<std::string> vsLog;
        auto piTop = NewTop(&vsLog, 101, 100);
        piTop->GetFrame().Layout(20, 0, 0, 0);   // client area 101 x 80
        OZLogForm* pForm = NewForm(piTop.PObject(), "form", 0, &vsLog);
        rCase.fnSetUp(*pForm);
        pForm->SetBounds(rCase.rcAsked.left, rCase.rcAsked.top, rCase.rcAsked.width, rCase.rcAsked.height);
        EXPECT_EQ(*pForm->GetBounds(), rCase.rcExpected) << rCase.pszName;
        // The frame covers the form.
        EXPECT_EQ(*pForm->GetFrame().GetBounds(), OZRect(0, 0, rCase.rcExpected.width, rCase.rcExpected.height))
            << rCase.pszName;
    }
}

TEST(Form, FillDockIgnoresPlaceAndFollowsTheClientArea)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 300, 200);
    OZLogForm* pForm = NewForm(piTop.PObject(), "fill", 0, &vsLog);
    pForm->SetAlign(OZForm::kAlignFill);
    pForm->Layout();
    EXPECT_EQ(*pForm->GetBounds(), OZRect(0, 0, 300, 200));
    pForm->Place(5, 5, 20, 20);
    EXPECT_EQ(*pForm->GetBounds(), OZRect(0, 0, 300, 200));
    // The parent's caption shrinks the client area; the filled form follows when laid out.
    piTop->GetFrame().Layout(30, 0, 0, 0);
    piTop->LayoutChildren();
    EXPECT_EQ(*pForm->GetBounds(), OZRect(0, 0, 300, 170));

    // An anchored form keeps its distances when the parent grows.
    OZLogForm* pAnchored = NewForm(piTop.PObject(), "anchored", 1, &vsLog);
    pAnchored->SetAnchors(OZForm::kAnchorRight | OZForm::kAnchorBottom);
    pAnchored->Place(250, 150, 40, 40);
    piTop->SetBounds(0, 0, 400, 300);
    EXPECT_EQ(*pAnchored->GetBounds(), OZRect(350, 250, 40, 40));
}

TEST(Form, MaximisedFormKeepsItsNormalBoundsAndOverhangsByItsBorder)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 400, 300);
    OZLogForm* pForm = NewForm(piTop.PObject(), "form", 1, &vsLog);
    pForm->SetBorder(4);
    pForm->SetBounds(10, 10, 100, 80);
    pForm->Maximize();
    pForm->Layout();
    EXPECT_EQ(pForm->GetState(), OZForm::kMaximized);
    // The base form keeps a maximised form at (0, 0); the size takes the border on both sides.
    EXPECT_EQ(*pForm->GetBounds(), OZRect(0, 0, 408, 308));
    EXPECT_EQ(pForm->GetNormalBounds(), OZRect(10, 10, 100, 80));
    EXPECT_EQ(*pForm->GetFrame().GetClient()->GetBounds(), OZRect(4, 4, 400, 300));
    pForm->Restore();
    pForm->LayoutChildren();
    EXPECT_EQ(*pForm->GetBounds(), OZRect(10, 10, 100, 80));
    EXPECT_EQ(*pForm->GetFrame().GetBounds(), OZRect(0, 0, 100, 80));
}

TEST(Form, ShowAndCloseTellListenersFocusAndTheReleaseQueue)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog);
    OZLogForm* pForm = NewForm(piTop.PObject(), "dialog", 1, &vsLog);
    auto piShown = NewListener<OZValueListener<int32_t>>();
    pForm->_evVisible.Add(piShown, 0);

    pForm->bCanClose = 0;
    EXPECT_EQ(pForm->Close(), 0u);
    EXPECT_EQ(pForm->IsVisible(), 1u);
    pForm->bCanClose = 1;
    EXPECT_EQ(pForm->Close(), 1u);
    EXPECT_EQ(pForm->IsVisible(), 0u);
    EXPECT_EQ(pForm->GetAlpha(), 0.0f);
    pForm->Show(0, 1);   // no change: nothing happens
    pForm->Show(1, 1);
    EXPECT_EQ(piShown->vValues, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Only(vsLog, "focus"), (std::vector<std::string>{"top:killfocus dialog", "top:focus dialog"}));
    EXPECT_EQ(piTop->pFocused, pForm);

    // A form hidden for good is released once, after the message.
    OZLogForm* pLoose = new OZLogForm(nullptr, "loose", 0, &vsLog);
    auto piDestroyed = NewListener<OZValueListener<OZForm*>>();
    pLoose->_evDestroy.Add(piDestroyed, 0);
    pLoose->SetReleaseHidden(1);
    const size_t nQueued = OZWinUI::GetReleaseCount();
    pLoose->Show(0, 1);
    pLoose->Show(1, 0);
    pLoose->Show(0, 0);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), nQueued + 1);
    EXPECT_TRUE(piDestroyed->vValues.empty());
    MSG msg = {};
    OZWinUI::HandleMessage(msg, nullptr);
    EXPECT_EQ(piDestroyed->vValues.size(), 1u);
}

TEST(Form, PaintClipsClientFormsAndDrawsChildFormsAboveThem)
{
    CLEAN clean;
    GuiTest::FAKEUI ui;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 300, 200);
    piTop->GetFrame().Layout(20, 0, 0, 0);
    piTop->SetRenderer(ui.piRenderer);
    OZLogForm* pPanel = NewForm(piTop.PObject(), "panel", 0, &vsLog);
    pPanel->SetBounds(10, 10, 100, 100);
    OZLogForm* pSliver = NewForm(piTop.PObject(), "sliver", 0, &vsLog);
    pSliver->SetBounds(299, 10, 50, 50);   // one pixel column inside: not drawn
    OZLogForm* pPopup = NewForm(piTop.PObject(), "popup", 1, &vsLog);
    pPopup->SetBounds(0, 0, 40, 40);
    OZLogForm* pFaded = NewForm(piTop.PObject(), "faded", 1, &vsLog);
    pFaded->SetBounds(0, 0, 40, 40);
    pFaded->Show(0, 0);   // alpha 0: skipped with its subtree

    vsLog.clear();
    ui.piWinGL->vCalls.clear();
    piTop->Paint(0);
    EXPECT_EQ(vsLog, (std::vector<std::string>{"top:paint", "panel:paint", "popup:paint"}));
    const std::vector<GuiTest::FAKECALL> vClips = ui.piWinGL->CallsOf("SetClip2");
    ASSERT_FALSE(vClips.empty());
    // The top form's clip is the client area in form coordinates: below the caption.
    EXPECT_EQ(vClips.front().oQuad.topLeft.y, 20);
    EXPECT_EQ(ui.piWinGL->nClipDepth, 0);
}

TEST(Form, DragSearchFindsTheDeepestTakerAndSkipsADraggedForm)
{
    TREE tree;
    class OZTaker : public IEventDDMove
    {
    public:
        uint32_t DragMove(IDragDropData*, const OZPoint&, uint64_t) override { return 1; }
    };
    auto piTaker = NewListener<OZTaker>();
    tree.pPanel->_evDragOver.Add(piTaker, 0);
    OZDragDropData<int>* pData = new OZDragDropData<int>(7);
    OZAutoInterface<IDragDropData> piData(pData);
    pData->Release();

    EXPECT_EQ(tree.piTop->DragFind(piData.PObject(), OZPoint(100, 100)), tree.pPanel);
    EXPECT_EQ(OZForm::_sptDrop, OZPoint(50, 30));
    // Over the popup, which takes nothing, and over the top form's bare frame: no taker.
    EXPECT_EQ(tree.piTop->DragFind(piData.PObject(), OZPoint(20, 20)), nullptr);
    EXPECT_EQ(tree.piTop->DragFind(piData.PObject(), OZPoint(350, 20)), nullptr);

    // A dragged panel is never its own target: the search looks through it.
    OZDragDropData<OZForm*>* pSelf = new OZDragDropData<OZForm*>(tree.pPanel);
    OZAutoInterface<IDragDropData> piSelf(pSelf);
    pSelf->Release();
    tree.piTop->_evDragOver.Add(piTaker, 0);
    EXPECT_EQ(tree.piTop->DragFind(piSelf.PObject(), OZPoint(100, 100)), tree.piTop.PObject());

    // The drop reaches the form's listeners with the stored point.
    auto piDrops = NewListener<OZValueListener<const OZPoint&>>();
    tree.pPanel->_evDrop.Add(piDrops, 0);
    EXPECT_EQ(tree.piTop->DragFind(piData.PObject(), OZPoint(60, 80)), tree.pPanel);
    tree.pPanel->DragDrop(piData.PObject());
    EXPECT_EQ(piDrops->vValues, (std::vector<OZPoint>{OZPoint(10, 10)}));
}

}   // namespace
