// The split box: where the ratio puts the handle and the parts, dragging the handle, taking its
// parent's place when maximised, and its "splitform" state written and built again.
#include "forms/FormTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSplitBoxGL.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <limits>

using namespace FormTest;

namespace {

struct SPLIT
{
    SPLIT(uint32_t arg_bHorizontal, int32_t arg_nWidth, int32_t arg_nHeight)
    {
        piTop = NewTop(&vsLog, 400, 400);
        pBox = new OZSplitBoxGL(arg_bHorizontal, piTop.PObject());
        pBox->Release();   // the top's list holds it
        pBox->SetSplitterThickness(5);
        pBox->SetBounds(0, 0, arg_nWidth, arg_nHeight);
    }
    // Handle top (or left), part 0 extent, part 1 start and extent along the split axis.
    std::vector<int32_t> Layout() const
    {
        const bool bH = pBox->IsHorizontal() != 0;
        const OZRect& rcHandle = *pBox->GetSplitter()->GetBounds();
        const OZRect& rc0 = *pBox->GetPart(0)->GetBounds();
        const OZRect& rc1 = *pBox->GetPart(1)->GetBounds();
        return bH ? std::vector<int32_t>{rcHandle.top, rc0.height, rc1.top, rc1.height}
                  : std::vector<int32_t>{rcHandle.left, rc0.width, rc1.left, rc1.width};
    }
    CLEAN clean;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZSplitBoxGL* pBox;
};

// A listener of the split listeners' (box, ratio) calls.
class OZSplitListener : public IEventValue2<OZSplitBoxGL*, float>
{
public:
    using IEventValue2<OZSplitBoxGL*, float>::Fire;
    void Fire(OZSplitBoxGL* arg_pBox, float arg_fRatio, uint64_t) override
    {
        vCalls.emplace_back(arg_pBox, arg_fRatio);
    }
    std::vector<std::pair<OZSplitBoxGL*, float>> vCalls;
};

TEST(SplitBox, RatioPlacesHandleAndParts)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        uint32_t bHorizontal;
        int32_t nWidth, nHeight;
        float fRatio;
        float fStored;
        std::vector<int32_t> vExpected;   // handle, part 0 extent, part 1 start, part 1 extent
    } aCases[] = {
        {1, 200, 301, 0.5f, 0.5f, {148, 148, 153, 148}}, {0, 301, 200, 0.5f, 0.5f, {148, 148, 153, 148}},
        {1, 200, 301, 1.5f, 1.0f, {296, 296, 301, 0}},   // the far end: part 1 has no extent
        {1, 200, 301, -2.0f, 0.0f, {0, 0, 5, 296}},      {0, 301, 200, kNaN, 0.0f, {0, 0, 5, 296}},
        {1, 200, 101, 0.25f, 0.25f, {24, 24, 29, 72}},
    };
    for (const auto& rCase : aCases)
    {
        SPLIT split(rCase.bHorizontal, rCase.nWidth, rCase.nHeight);
        auto piListener = NewListener<OZSplitListener>();
        split.pBox->_evSplit.Add(piListener);
        split.pBox->SetSplit(rCase.fRatio);
        EXPECT_EQ(split.pBox->GetSplit(), rCase.fStored) << rCase.fRatio;
        EXPECT_EQ(split.Layout(), rCase.vExpected) << rCase.fRatio;
        // The handle spans the box across the split axis; the parts share its extent.
        const OZRect& rcHandle = *split.pBox->GetSplitter()->GetBounds();
        EXPECT_EQ(rCase.bHorizontal ? rcHandle.width : rcHandle.height,
                  rCase.bHorizontal ? rCase.nWidth : rCase.nHeight);
        ASSERT_EQ(piListener->vCalls.size(), 1u);
        EXPECT_EQ(piListener->vCalls[0].first, split.pBox);
        EXPECT_EQ(piListener->vCalls[0].second, rCase.fStored);
    }
}

TEST(SplitBox, ResizingKeepsTheRatio)
{
    SPLIT split(0, 200, 100);
    split.pBox->SetSplit(0.25f);
    split.pBox->SetBounds(0, 0, 405, 100);
    EXPECT_EQ(split.Layout(), (std::vector<int32_t>{100, 100, 105, 300}));
}

TEST(SplitBox, DraggingTheHandleMovesItAndStopsAtBothEnds)
{
    SPLIT split(1, 200, 301);
    split.pBox->SetSplit(0.5f);   // handle at 148
    OZSplitBoxGL::OZSplitter* pHandle = split.pBox->GetSplitter();
    const struct
    {
        int32_t nOffset;
        uint32_t bStart;
        int32_t nHandle;
    } aSteps[] = {
        {74, 1, 222},     // (148 + 74) / 296
        {-74, 0, 74},     // still measured from where the drag began
        {1000, 0, 296},   // beyond the far end: stops there
        {-1000, 0, 0},    // beyond the near end
        {37, 1, 37},      // a new drag starts where the handle is now
    };
    for (const auto& rStep : aSteps)
    {
        pHandle->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(7, rStep.nOffset), rStep.bStart);
        EXPECT_EQ(pHandle->GetBounds()->top, rStep.nHandle) << rStep.nOffset;
        EXPECT_EQ(split.pBox->GetPart(0)->GetBounds()->height, rStep.nHandle);
    }
    // A box no larger than its handle has no travel: a drag leaves it alone.
    split.pBox->SetBounds(0, 0, 200, 5);
    const float fBefore = split.pBox->GetSplit();
    pHandle->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(0, 3), 1);
    EXPECT_EQ(split.pBox->GetSplit(), fBefore);
}

TEST(SplitBox, HandleShowsTheSizingCursorOfItsDirection)
{
    SPLIT horizontal(1, 100, 100), vertical(0, 100, 100);
    EXPECT_EQ(horizontal.pBox->GetSplitter()->GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
    EXPECT_EQ(vertical.pBox->GetSplitter()->GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    // Its absolute rectangle is the box's place in the parent plus its own offset.
    vertical.pBox->SetBounds(30, 40, 100, 100);
    vertical.pBox->SetSplit(0.5f);
    const OZRect rc = vertical.pBox->GetSplitter()->GetAbsoluteRect();
    const OZRect& rcClient = *vertical.piTop->GetFrame().GetClient()->GetBounds();
    EXPECT_EQ(rc.left, rcClient.left + 30 + 47);
    EXPECT_EQ(rc.top, rcClient.top + 40);
    EXPECT_EQ(rc.height, 100);
}

TEST(SplitBox, MaximisedBoxLiesBeneathItsSiblingsOverTheClientArea)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 300, 200);
    OZLogForm* pBefore = NewForm(piTop.PObject(), "before", 0, &vsLog);
    auto* pBox = new OZSplitBoxGL(0, piTop.PObject());
    pBox->Release();
    OZLogForm* pAfter = NewForm(piTop.PObject(), "after", 0, &vsLog);
    pBox->SetBorder(3);
    pBox->Maximize();
    ASSERT_EQ(piTop->GetClientFormCount(), 3u);
    EXPECT_EQ(piTop->GetClientForm(0), pBox);
    EXPECT_EQ(piTop->GetClientForm(1), pBefore);
    EXPECT_EQ(piTop->GetClientForm(2), pAfter);
    const OZRect& rcClient = *piTop->GetFrame().GetClient()->GetBounds();
    // Widened by the border on every side (a form's maximised bounds start at its origin).
    EXPECT_EQ(pBox->GetBounds()->width, rcClient.width + 6);
    EXPECT_EQ(pBox->GetBounds()->height, rcClient.height + 6);
    EXPECT_EQ(pBox->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
}

TEST(SplitBox, PartsTakeFormsMaximisedAndGiveThemBack)
{
    SPLIT split(0, 200, 100);
    split.pBox->SetSplit(0.5f);
    OZLogForm* pForm = NewForm(split.piTop.PObject(), "docked", 0, &split.vsLog);
    pForm->SetAlign(OZForm::kAlignLeft);
    pForm->SetAnchors(OZForm::kAnchorRight);
    split.pBox->PartAdd(pForm, 1);
    split.pBox->PartAdd(nullptr, 0);
    split.pBox->PartAdd(split.pBox, 0);
    EXPECT_EQ(pForm->GetParentForm(), split.pBox->GetPart(1));
    EXPECT_EQ(pForm->GetAlign(), static_cast<uint32_t>(OZForm::kAlignNone));
    EXPECT_EQ(pForm->GetAnchors(), 0u);
    EXPECT_EQ(pForm->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
    EXPECT_EQ(split.pBox->GetPart(0)->GetClientFormCount(), 0u);

    OZAutoInterface<OZLogForm> piHold(pForm);
    split.pBox->PartRemove(pForm, 0);   // not in part 0: stays
    EXPECT_EQ(pForm->GetParentForm(), split.pBox->GetPart(1));
    split.pBox->PartRemove(pForm, 7);   // any non-zero index is part 1
    EXPECT_EQ(pForm->GetParentForm(), nullptr);
}

// The attribute names of an element, in document order.
std::vector<std::string> AttributeNames(const OZXmlElement& arg_rElement)
{
    std::vector<std::string> vsNames;
    for (const TiXmlAttribute* p = arg_rElement.PElement()->FirstAttribute(); p; p = p->Next())
        vsNames.push_back(p->Name());
    return vsNames;
}

TEST(SplitBox, SplitformIsWrittenAndBuiltAgain)
{
    SPLIT split(1, 200, 301);
    OZLogForm* pUpper = new OZLogForm(nullptr, "upper", 0, &split.vsLog);
    OZLogForm* pLower = new OZLogForm(nullptr, "lower", 0, &split.vsLog);
    OZAutoInterface<OZLogForm> piUpper(pUpper), piLower(pLower);
    pUpper->Release(), pLower->Release();
    split.pBox->PartAdd(pUpper, 0);
    split.pBox->PartAdd(pLower, 1);
    split.pBox->Maximize();
    split.pBox->SetSplit(0.25f);
    split.pBox->SetCaption(L"Ansicht \u00fc");

    OZXmlElement workspace = OZXmlElement::Create("workspace");
    split.pBox->SaveState(workspace);
    const OZXmlElement element = workspace.FirstChild();
    ASSERT_EQ(element.GetName(), "splitform");
    EXPECT_EQ(AttributeNames(element),
              (std::vector<std::string>{"caption", "bounds", "visible", "enabled", "split", "state", "horz"}));
    EXPECT_EQ(element.GetAttrStrW("caption"), L"Ansicht \u00fc");
    EXPECT_EQ(element.GetAttrStr("bounds"), "0 0 200 301");
    EXPECT_EQ(element.GetAttrStr("state"), "max");
    EXPECT_EQ(element.GetAttrStr("horz"), "true");
    EXPECT_FLOAT_EQ(element.GetAttrFloat("split"), 0.25f);
    // The two parts, in order, each holding the state of the form docked in it.
    const OZXmlElement part0 = element.FirstChild();
    const OZXmlElement part1 = part0.NextSibling();
    ASSERT_TRUE(part0.IsValid() && part1.IsValid());
    EXPECT_FALSE(part1.NextSibling().IsValid());
    EXPECT_EQ(part0.FirstChild("form").GetAttrStr("id"), "upper");
    EXPECT_EQ(part1.FirstChild("form").GetAttrStr("id"), "lower");

    // Built again elsewhere from the element: the named forms move into the new box's parts.
    OZXmlElement copy = OZXmlElement(element.PElement()->Clone()->ToElement(), 1);
    std::vector<std::string> vsLog;
    auto piOther = NewTop(&vsLog, 300, 500);
    copy.SetAttrStr("state", "normal");
    copy.SetAttrStr("bounds", "5 6 200 301");
    OZSplitBoxGL* pBuilt = OZSplitBoxGL::FromState(copy, piOther.PObject(), 0);
    ASSERT_NE(pBuilt, nullptr);
    EXPECT_EQ(pBuilt->GetParentForm(), piOther.PObject());
    EXPECT_EQ(pBuilt->IsHorizontal(), 1u);
    EXPECT_FLOAT_EQ(pBuilt->GetSplit(), 0.25f);
    EXPECT_EQ(*pBuilt->GetBounds(), OZRect(5, 6, 200, 301));
    EXPECT_EQ(pUpper->GetParentForm(), pBuilt->GetPart(0));
    EXPECT_EQ(pLower->GetParentForm(), pBuilt->GetPart(1));
    EXPECT_EQ(split.pBox->GetPart(0)->GetClientFormCount(), 0u);
    EXPECT_EQ(OZSplitBoxGL::FromState(OZXmlElement::Create("form"), piOther.PObject(), 0), nullptr);
}

TEST(SplitBox, NestedSplitformBuildsNestedBoxes)
{
    std::vector<std::string> vsLog;
    CLEAN clean;
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(R"(<splitform bounds="0 0 300 200" split="0.5" state="normal" horz="false">
        <form><form id="left"/></form>
        <form><splitform bounds="0 0 100 100" split="0.75" state="max" horz="true">
            <form><form id="top"/></form><form><form id="missing"/></form></splitform></form>
      </splitform>)"));
    auto piTop = NewTop(&vsLog, 300, 200);
    OZLogForm* pLeft = NewForm(piTop.PObject(), "left", 0, &vsLog);
    OZLogForm* pUpper = NewForm(piTop.PObject(), "top", 0, &vsLog);
    OZSplitBoxGL* pBox = OZSplitBoxGL::FromState(doc.GetRoot(), piTop.PObject(), 0);
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pLeft->GetParentForm(), pBox->GetPart(0));
    ASSERT_EQ(pBox->GetPart(1)->GetClientFormCount(), 1u);
    auto* pInner = dynamic_cast<OZSplitBoxGL*>(pBox->GetPart(1)->GetClientForm(0));
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(pInner->IsHorizontal(), 1u);
    EXPECT_FLOAT_EQ(pInner->GetSplit(), 0.75f);
    EXPECT_EQ(pUpper->GetParentForm(), pInner->GetPart(0));
    EXPECT_EQ(pInner->GetPart(1)->GetClientFormCount(), 0u);
}

// A box has no surface: what its parts hold is drawn into the nearest form above that has one, so a
// rectangle maps through every box's own place, however deep the boxes nest.
TEST(SplitBox, RectanglesInNestedBoxesMapThroughEveryBoxsPlace)
{
    std::vector<std::string> vsLog;
    CLEAN clean;
    auto piTop = NewTop(&vsLog, 400, 300);
    auto* pOuter = new OZSplitBoxGL(0, piTop.PObject());
    pOuter->Release();   // the top's list holds it
    pOuter->SetSplitterThickness(5);
    pOuter->SetBounds(40, 30, 300, 200);
    pOuter->SetSplit(0.5f);
    auto* pInner = new OZSplitBoxGL(1, nullptr);
    pInner->SetSplitterThickness(5);
    pOuter->PartAdd(pInner, 1);
    pInner->Release();   // the part's list holds it
    pInner->SetSplit(0.5f);

    const OZRect& rcPart1 = *pOuter->GetPart(1)->GetBounds();
    const OZRect& rcInner = *pInner->GetBounds();
    const OZRect& rcInnerPart1 = *pInner->GetPart(1)->GetBounds();
    ASSERT_GT(rcPart1.left, 0);
    ASSERT_GT(rcInnerPart1.top, 0);
    OZRect rcExpected;
    piTop->MapToForm(rcExpected,
                     OZRect(40 + rcPart1.left + rcInner.left + rcInnerPart1.left,
                            30 + rcPart1.top + rcInner.top + rcInnerPart1.top, 10, 10),
                     1);
    OZRect rcMapped;
    pInner->GetPart(1)->MapToForm(rcMapped, OZRect(0, 0, 10, 10), 1);
    EXPECT_EQ(rcMapped.left, rcExpected.left);
    EXPECT_EQ(rcMapped.top, rcExpected.top);
}

// The forms above a form, counted up to a limit that only a loop reaches.
int AncestorCount(const OZForm* arg_pForm)
{
    int n = 0;
    for (const OZForm* p = arg_pForm->GetParentForm(); p && n < 100; p = p->GetParentForm())
        ++n;
    return n;
}

TEST(SplitBox, SplitformNamingAFormThatHoldsTheBoxLeavesThatFormWhereItIs)
{
    // A workspace file written by hand or damaged names the forms the box is built in: moving them
    // into the box would put a form inside itself, and every walk up the parents would loop.
    std::vector<std::string> vsLog;
    CLEAN clean;
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(R"(<splitform bounds="0 0 300 200" split="0.5" state="normal" horz="false">
        <form><form id="panel"/><form id="top"/></form>
        <form><splitform bounds="0 0 100 100" split="0.5" state="max" horz="true">
            <form><form id="panel"/></form><form><form id="side"/></form></splitform></form>
      </splitform>)"));
    auto piTop = NewTop(&vsLog, 400, 300);
    OZLogForm* pPanel = NewForm(piTop.PObject(), "panel", 0, &vsLog);
    OZLogForm* pSide = NewForm(piTop.PObject(), "side", 0, &vsLog);
    OZSplitBoxGL* pBox = OZSplitBoxGL::FromState(doc.GetRoot(), pPanel, 0);
    ASSERT_NE(pBox, nullptr);
    ASSERT_EQ(AncestorCount(pBox), 2);   // the panel, then the top
    EXPECT_EQ(pBox->GetParentForm(), pPanel);
    EXPECT_EQ(pPanel->GetParentForm(), piTop.PObject());
    EXPECT_EQ(piTop->GetParentForm(), nullptr);
    EXPECT_EQ(pBox->GetPart(0)->GetClientFormCount(), 0u);
    // The nested box was built and took the form it may take.
    ASSERT_EQ(pBox->GetPart(1)->GetClientFormCount(), 1u);
    auto* pInner = dynamic_cast<OZSplitBoxGL*>(pBox->GetPart(1)->GetClientForm(0));
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(pInner->GetPart(0)->GetClientFormCount(), 0u);
    EXPECT_EQ(pSide->GetParentForm(), pInner->GetPart(1));
    pBox->Invalidate();   // walks the parents: ends

    // Nor does any form take one of its ancestors among its children.
    pInner->GetPart(0)->ChildAdd(pPanel, 0);
    pBox->PartAdd(pBox, 1);
    pPanel->ChildAdd(piTop.PObject(), 1);
    EXPECT_EQ(AncestorCount(pSide), 6);
    EXPECT_EQ(pPanel->GetParentForm(), piTop.PObject());
    EXPECT_EQ(piTop->GetParentForm(), nullptr);
}

}   // namespace
