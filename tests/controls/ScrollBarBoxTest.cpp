// Scroll bars (geometry, handle drags and the fractions they report, part events) and scroll boxes
// (offsets, children moved, re-clamping, keys and wheel notches from the bars, skin keys, clipping).
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZScrollBox.h"
#include "support/OZTestListeners.h"

#include "core/objects/OZMethod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using GuiTest::NewChild;
using GuiTest::NewRoot;
using GuiTest::OZCountingControl;
using GuiTest::SKINNED;
using ValueTest::New;
using ValueTest::OZPlainCounter;

namespace {

// What the bar's listeners receive: fractions with the horizontal flag, and user values.
struct BARLOG : public IEventValue1<float>
{
    using IEventValue1<float>::Fire;
    void Fire(float arg_f, uint64_t arg_nUser) override { vFractions.push_back({arg_f, arg_nUser}); }
    std::vector<std::pair<float, uint64_t>> vFractions;
};

// A vertical bar with 16-pixel buttons beside a view 200 high.
struct BAR
{
    BAR()
    {
        piParent = NewRoot();
        piParent->SetBounds(0, 0, 100, 200);
        // The same counter is given for two of the listeners, so key and wheel events land in one
        // list, in the order they came.
        pBar = new OZScrollBar(0, piScroll, piKeys, piKeys, piClicks);
        piParent->ChildAdd(pBar);
        // The parent keeps the bar from here on, and pBar is only borrowed: it is valid for as
        // long as piParent holds its child.
        pBar->Release();
        pBar->SetThickness(16);
    }
    const OZRect& Handle() const { return *pBar->GetPart(OZScrollBar::kHandle)->GetBounds(); }
    // Fires the handle's drag event directly, without a pointer. The distance counts from where
    // the drag began, not from the previous move, and arg_bStart is 1 for the first move of a
    // drag.
    void Drag(int32_t arg_nDy, uint32_t arg_bStart)
    {
        pBar->GetPart(OZScrollBar::kHandle)->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(0, arg_nDy), arg_bStart);
    }

    OZAutoInterface<BARLOG> piScroll = New<BARLOG>();
    OZAutoInterface<OZPlainCounter> piKeys = New<OZPlainCounter>();
    OZAutoInterface<OZPlainCounter> piClicks = New<OZPlainCounter>();
    OZAutoInterface<OZCountingControl> piParent;
    OZScrollBar* pBar;
};

TEST(ScrollBar, LaysItsPartsAlongTheParentsEdge)
{
    BAR bar;
    // The bar takes the parent's full height at its right edge, 100 - 16 = 84. The parts are
    // placed relative to the bar, so the next button starts at 200 - 16 = 184.
    EXPECT_EQ(*bar.pBar->GetBounds(), OZRect(84, 0, 16, 200));
    EXPECT_EQ(*bar.pBar->GetPart(OZScrollBar::kPrev)->GetBounds(), OZRect(0, 0, 16, 16));
    EXPECT_EQ(*bar.pBar->GetPart(OZScrollBar::kNext)->GetBounds(), OZRect(0, 184, 16, 16));
    EXPECT_EQ(bar.Handle(), OZRect(0, 16, 16, 16));
    EXPECT_EQ(bar.pBar->IsVisible(), 0u);   // hidden until its owner finds content to scroll
    // Resizing the parent keeps the bar on its edge and the next button at the far end.
    bar.piParent->SetBounds(0, 0, 150, 300);
    EXPECT_EQ(*bar.pBar->GetBounds(), OZRect(134, 0, 16, 300));
    EXPECT_EQ(*bar.pBar->GetPart(OZScrollBar::kNext)->GetBounds(), OZRect(0, 284, 16, 16));
}

TEST(ScrollBar, HandleLengthAndPosition)
{
    struct CASE
    {
        int32_t nContent;
        int32_t nMinHandle;
        float fFraction;
        uint32_t bVisible;
        int32_t nTop, nLength;
    };
    // The handle's top is 16 plus the fraction of the free track: with length 33, 16 + 0.5 x (168
    // - 33) = 83.5, cut to 83. With the minimum of 40 it is 16 + 0.5 x 128 = 80. A NaN fraction
    // puts the handle at the start instead of spoiling its position.
    const CASE aCases[] = {
        {1000, 0, 0.5f, 1, 83, 33},    // track 168, length trunc(168 x 200 / 1000)
        {1000, 0, 0.0f, 1, 16, 33},    // at the top the handle touches the previous button
        {1000, 0, 1.0f, 1, 151, 33},   // at the bottom it touches the next one
        {1000, 40, 0.5f, 1, 80, 40},   // never shorter than the minimum
        {150, 0, 0.5f, 0, 16, 16},     // content that fits hides the bar and leaves the handle
        {0, 0, 0.5f, 0, 16, 16},     {1000, 0, std::numeric_limits<float>::quiet_NaN(), 1, 16, 33},
    };
    for (const CASE& c : aCases)
    {
        BAR bar;
        bar.pBar->SetMinHandle(c.nMinHandle);
        bar.pBar->SetPosition(OZSize(50, c.nContent), c.fFraction);
        EXPECT_EQ(bar.pBar->IsVisible(), c.bVisible) << c.nContent;
        EXPECT_EQ(bar.Handle().top, c.nTop) << c.nContent << " " << c.fFraction;
        EXPECT_EQ(bar.Handle().height, c.nLength) << c.nContent;
    }
    // Not allowed: the bar stays as it is.
    BAR bar;
    // The content is far longer than the view, so only the missing permission can keep the bar
    // hidden.
    bar.pBar->SetAllowed(0);
    bar.pBar->SetPosition(OZSize(50, 1000), 0.5f);
    EXPECT_EQ(bar.pBar->IsVisible(), 0u);
}

TEST(ScrollBar, HandleDragReportsFractionsOfTheTrack)
{
    // A fraction is the handle's distance from the previous button divided by its free track of
    // 135 pixels. The bar reports it unclamped, 267/135 past the end and -33/135 before the start;
    // keeping it within range is left to the owner.
    BAR bar;
    bar.pBar->SetPosition(OZSize(50, 1000), 0.5f);
    bar.Drag(40, 1);    // from the top 83: (83 - 16 + 40) / (200 - 16 - 16 - 33)
    bar.Drag(200, 0);   // measured from where the drag began, beyond the end
    bar.Drag(-100, 0);
    ASSERT_EQ(bar.piScroll->vFractions.size(), 3u);
    EXPECT_FLOAT_EQ(bar.piScroll->vFractions[0].first, 107.0f / 135.0f);
    EXPECT_FLOAT_EQ(bar.piScroll->vFractions[1].first, 267.0f / 135.0f);
    EXPECT_FLOAT_EQ(bar.piScroll->vFractions[2].first, -33.0f / 135.0f);
    EXPECT_EQ(bar.piScroll->vFractions[0].second, 0u);   // from a vertical bar
    EXPECT_EQ(bar.Handle().top, 83);                     // the owner moves the handle, not the drag

    // A handle as long as its track has no room to move: nothing is reported.
    bar.pBar->SetMinHandle(168);
    bar.pBar->SetPosition(OZSize(50, 1000), 0.5f);
    bar.Drag(10, 1);
    EXPECT_EQ(bar.piScroll->vFractions.size(), 3u);
}

TEST(ScrollBar, PartsPassClicksKeysAndWheelToTheOwner)
{
    BAR bar;
    bar.pBar->GetPart(OZScrollBar::kPrev)->Click();
    bar.pBar->GetPart(OZScrollBar::kNext)->Click();
    // The user value tells the buttons apart: 1 for the previous one and 0 for the next.
    EXPECT_EQ(bar.piClicks->vnUsers, (std::vector<uint64_t>{1, 0}));
    // Keys and wheel carry the address of their bar, so an owner listening to two bars can tell
    // which one sent them. Three parts with two events each give six equal entries.
    const uint64_t nBar = reinterpret_cast<uintptr_t>(bar.pBar);
    for (uint32_t nPart = 0; nPart < 3; ++nPart)
    {
        bar.pBar->GetPart(nPart)->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
        bar.pBar->GetPart(nPart)->MouseWheel(120, OZModifiers());
    }
    EXPECT_EQ(bar.piKeys->vnUsers, std::vector<uint64_t>(6, nBar));

    // The dragged handle keeps its pressed look when the pointer slips off it.
    BAR styled;
    OZButton* pHandle = styled.pBar->GetPart(OZScrollBar::kHandle);
    pHandle->SetBackground(L"def", OZButton::kDef, 1);
    pHandle->SetBackground(L"pre", OZButton::kPre, 1);
    // Capture is set by hand because no real mouse message arrives here. While it is held, leaving
    // the handle keeps the pressed look at full alpha; once it is released, the same call fades
    // the look to 0.
    OZControl::_pCaptured = pHandle;
    pHandle->OnMouseDown(OZPoint(1, 1), OZModifiers(1, 0, 0, 0));
    pHandle->OnMouseLeave(OZModifiers(1, 0, 0, 0));
    EXPECT_FLOAT_EQ(pHandle->GetBackgroundLook().aAlpha[OZButton::kPre].fCur, 1.0f);
    // The pointer is static and outlives this bar, so it must not be left on a handle that is
    // about to go.
    OZControl::_pCaptured = nullptr;
    pHandle->OnMouseLeave(OZModifiers());
    EXPECT_FLOAT_EQ(pHandle->GetBackgroundLook().aAlpha[OZButton::kPre].fCur, 0.0f);
}

// A 300 x 200 box with 16-pixel bars and two children spanning 1000 x 1000.
struct BOX
{
    // The children sit at opposite corners of the content, so it overhangs the 300 x 200 view by
    // 700 across and 800 down. Those two numbers are the full travel behind the offsets expected
    // in the tests below.
    explicit BOX(const std::string& arg_sElement = "<scrollbox rect=\"0 0 300 200\"/>")
        : skin(arg_sElement), pBox(skin.pControl)
    {
        pBox->SetThickness(16);
        pA = NewChild(pBox);
        pA->SetBounds(0, 0, 100, 100);
        pB = NewChild(pBox);
        pB->SetBounds(900, 900, 100, 100);
        // A null extent makes the box measure its children, so this has to come after both have
        // their bounds.
        pBox->SetExtent(nullptr);
    }
    // Must stay declared before pBox, which is initialised from skin.pControl: members are
    // initialised in the order of their declaration.
    SKINNED<OZScrollBox> skin;
    OZScrollBox* pBox;
    OZCountingControl* pA;
    OZCountingControl* pB;
};

TEST(ScrollBox, ScrollingMovesEveryChildButTheBars)
{
    BOX box;
    EXPECT_EQ(box.pBox->GetExtent(), OZSize(1000, 1000));
    EXPECT_EQ(box.pBox->GetVertBar()->IsVisible(), 1u);
    // Half of the 800 pixels of travel gives an offset of -400, which is added to the place of
    // each child: the second one goes from 900 to 500. The bars are children too but stay at the
    // edge.
    box.pBox->ScrollVertTo(0.5f);
    EXPECT_EQ(box.pBox->GetOffsetY(), -400);
    EXPECT_EQ(box.pA->GetBounds()->top, -400);
    EXPECT_EQ(box.pB->GetBounds()->top, 500);
    EXPECT_FLOAT_EQ(box.pBox->GetVertPos(), 0.5f);
    EXPECT_EQ(box.pBox->GetVertBar()->GetBounds()->top, 0);
    box.pBox->ScrollHorzTo(2.0f);   // clamped
    EXPECT_EQ(box.pBox->GetOffsetX(), -700);
    EXPECT_EQ(box.pA->GetBounds()->left, -700);
    EXPECT_EQ(box.pBox->GetHorzBar()->GetBounds()->left, 0);
    // The content is measured on the unscrolled plane.
    box.pBox->SetExtent(nullptr);
    EXPECT_EQ(box.pBox->GetExtent(), OZSize(1000, 1000));
    // A NaN fraction, as a degenerate drag could give, counts as the start.
    box.pBox->ScrollVertTo(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(box.pBox->GetOffsetY(), 0);
}

TEST(ScrollBox, ContentThatFitsDoesNotScroll)
{
    BOX box;
    // The content now ends at 150 both ways, inside the 300 x 200 view. With no travel, any
    // fraction leaves the offsets at 0 and the reported position is 0, not the fraction asked for.
    box.pB->SetBounds(100, 100, 50, 50);
    box.pBox->SetExtent(nullptr);
    EXPECT_EQ(box.pBox->GetExtent(), OZSize(150, 150));
    box.pBox->ScrollVertTo(0.7f);
    box.pBox->ScrollHorzTo(0.7f);
    EXPECT_EQ(box.pBox->GetOffsetY(), 0);
    EXPECT_EQ(box.pBox->GetOffsetX(), 0);
    EXPECT_EQ(box.pBox->GetVertPos(), 0.0f);
    EXPECT_EQ(box.pBox->GetVertBar()->IsVisible(), 0u);
    EXPECT_EQ(box.pBox->GetHorzBar()->IsVisible(), 0u);
    EXPECT_EQ(box.pA->GetBounds()->top, 0);
    // Hidden children take no room.
    box.pB->SetBounds(900, 900, 100, 100);
    box.pB->SetVisible(0);
    box.pBox->SetExtent(nullptr);
    EXPECT_EQ(box.pBox->GetExtent(), OZSize(100, 100));
}

TEST(ScrollBox, ShrinkingContentReclampsTheOffset)
{
    BOX box;
    box.pBox->ScrollVertTo(1.0f);
    EXPECT_EQ(box.pBox->GetOffsetY(), -800);
    EXPECT_EQ(box.pB->GetBounds()->top, 100);
    // Bounds are set in scrolled coordinates: at an offset of -800 a top of -300 is 500 on the
    // plane, and the child's 100 pixels end at 600.
    box.pB->SetBounds(900, 100 - 400, 100, 100);   // the content now ends at 600 on the plane
    // One pixel more in width is enough to count as a resize, which measures the content again and
    // clamps the offset.
    box.pBox->SetBounds(0, 0, 301, 200);
    EXPECT_EQ(box.pBox->GetExtent().height, 600);
    // Content of 600 in a view of 200 leaves 400 pixels of travel, so the offset goes from -800 to
    // -400 and every child moves down by the difference.
    EXPECT_EQ(box.pBox->GetOffsetY(), -400);
    EXPECT_EQ(box.pA->GetBounds()->top, -400);
    EXPECT_EQ(box.pB->GetBounds()->top, -300 + 400);

    // A fixed extent survives a resize.
    box.pBox->SetExtentFixed(1);
    const OZSize szFixed(300, 5000);
    box.pBox->SetExtent(&szFixed);
    box.pBox->SetBounds(0, 0, 300, 250);
    EXPECT_EQ(box.pBox->GetExtent(), szFixed);
}

TEST(ScrollBox, KeysWheelAndClicksFromTheBars)
{
    struct CASE
    {
        const char* pszName;
        uint32_t bHorzBar;
        uint32_t nKey;   // 0: the wheel with the delta below
        int32_t nDelta;
        float fHorz, fVert;
    };
    // Each case starts from 0.5 on both axes, so a move on the wrong axis shows as well. A step is
    // 0.1 of the travel, and an arrow key across its bar's axis does nothing. A forward notch goes
    // back on the vertical bar but onward on the horizontal one.
    const CASE aCases[] = {
        {"End on the vertical bar", 0, VK_END, 0, 0.5f, 1.0f},
        {"Home on the horizontal bar", 1, VK_HOME, 0, 0.0f, 0.5f},
        {"Left on the vertical bar", 0, VK_LEFT, 0, 0.5f, 0.5f},
        {"Up on the horizontal bar", 1, VK_UP, 0, 0.5f, 0.5f},
        {"Page Down moves a step", 0, VK_NEXT, 0, 0.5f, 0.6f},
        {"Right on the horizontal bar", 1, VK_RIGHT, 0, 0.6f, 0.5f},
        {"Numpad minus", 1, VK_SUBTRACT, 0, 0.4f, 0.5f},
        {"Numpad plus", 0, VK_ADD, 0, 0.5f, 0.6f},
        {"another key", 0, 'A', 0, 0.5f, 0.5f},
        {"forward notch, vertical", 0, 0, 120, 0.5f, 0.4f},
        {"forward notch, horizontal", 1, 0, 120, 0.6f, 0.5f},
        {"two notches back, vertical", 0, 0, -240, 0.5f, 0.7f},
    };
    for (const CASE& c : aCases)
    {
        BOX box;
        box.pBox->ScrollHorzTo(0.5f);
        box.pBox->ScrollVertTo(0.5f);
        OZScrollBar* pBar = c.bHorzBar ? box.pBox->GetHorzBar() : box.pBox->GetVertBar();
        // The input enters at the handle, as it does when the handle has the focus, and so runs
        // through the bar to the box that listens to it.
        OZButton* pHandle = pBar->GetPart(OZScrollBar::kHandle);
        if (c.nKey)
            pHandle->KeyDown(OZKey(c.nKey, 0), OZModifiers());
        else
            pHandle->MouseWheel(c.nDelta, OZModifiers());
        // Offsets are whole pixels, so a position read back can miss the fraction by about one
        // part in 700; the tolerance covers that but not a wrong step.
        EXPECT_NEAR(box.pBox->GetHorzPos(), c.fHorz, 0.005f) << c.pszName;
        EXPECT_NEAR(box.pBox->GetVertPos(), c.fVert, 0.005f) << c.pszName;
    }
    BOX box;
    // Two steps down make 0.2. Across, one step on and two back would end at -0.1, and the box
    // stops at 0.
    box.pBox->GetVertBar()->GetPart(OZScrollBar::kNext)->Click();
    box.pBox->GetVertBar()->GetPart(OZScrollBar::kNext)->Click();
    box.pBox->GetHorzBar()->GetPart(OZScrollBar::kNext)->Click();
    box.pBox->GetHorzBar()->GetPart(OZScrollBar::kPrev)->Click();
    box.pBox->GetHorzBar()->GetPart(OZScrollBar::kPrev)->Click();
    EXPECT_NEAR(box.pBox->GetVertPos(), 0.2f, 0.005f);
    EXPECT_EQ(box.pBox->GetHorzPos(), 0.0f);
}

TEST(ScrollBox, HandleDragScrollsTheBox)
{
    BOX box;
    OZScrollBar* pBar = box.pBox->GetVertBar();
    // A copy, because the drag moves the handle and the old top is compared with the new one at
    // the end.
    const OZRect rcHandle = *pBar->GetPart(OZScrollBar::kHandle)->GetBounds();
    // The free track is 200 - 32 - 33 = 135 pixels. Half of it, 67 in whole numbers, gives 67/135
    // or about 0.496, hence the tolerance of 0.01.
    const int32_t nTrack = 200 - 16 - 16 - rcHandle.height;
    pBar->GetPart(OZScrollBar::kHandle)->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(0, nTrack / 2), 1);
    EXPECT_NEAR(box.pBox->GetVertPos(), 0.5f, 0.01f);
    EXPECT_GT(pBar->GetPart(OZScrollBar::kHandle)->GetBounds()->top, rcHandle.top);
}

TEST(ScrollBox, BarsStayLastInTheChildList)
{
    BOX box;
    // This child is added when the bars already exist, and must still be placed before them;
    // otherwise it would be drawn over the bars.
    NewChild(box.pBox)->SetBounds(10, 10, 5, 5);
    const size_t n = box.pBox->GetChildCount();
    EXPECT_EQ(box.pBox->GetChild(n - 2), box.pBox->GetHorzBar());
    EXPECT_EQ(box.pBox->GetChild(n - 1), box.pBox->GetVertBar());
}

TEST(ScrollBox, AnimatedScrollMovesTheHandleAtOnceAndTheContentOverTime)
{
    BOX box;
    OZAnimator glide(300, nullptr, 1.0f, OZAnimator::kLinear);
    box.pBox->SetScrollAnim(glide);
    box.pBox->ScrollHorzTo(1.0f);
    // The scroll has only set the target so far: the content waits for the animation, while the
    // handle is already at the far end. Its right edge is the last pixel it covers, hence the
    // extra 1.
    EXPECT_EQ(box.pBox->GetOffsetX(), 0);
    EXPECT_EQ(box.pBox->GetHorzBar()->GetPart(OZScrollBar::kHandle)->GetBounds()->right, 300 - 16 - 1);
    // Has to be a reference: the box recognises an animation by the address of its animator, and a
    // copy would have another one.
    OZAnimator& rAnim = box.pBox->GetScrollAnim(1);
    // The steps are given by hand, so no clock is needed: progress 0.5 over a travel of 700 gives
    // -350.
    box.pBox->OnAnimation(0.5f, reinterpret_cast<uintptr_t>(&rAnim));
    EXPECT_EQ(box.pBox->GetOffsetX(), -350);
    box.pBox->OnAnimation(1.0f, reinterpret_cast<uintptr_t>(&rAnim));
    EXPECT_EQ(box.pBox->GetOffsetX(), -700);
    EXPECT_EQ(box.pA->GetBounds()->left, -700);
    rAnim.Stop();
}

TEST(ScrollBox, SkinBuildsChildrenStylesTheBarsAndClipsThem)
{
    const char* const kStyles = R"(<styles>
      <scroll name="thin" thickness="12" bkgnd="wide" backDefHandle="off" iconPrevVert="tall"
              minhandlevert="30"/>
      <scrollbox name="plain" vertbar="true"/>
    </styles>)";
    // The two images together span 500 x 400 in a 200 x 100 box, so both axes have something to
    // scroll. That makes the hidden horizontal bar the doing of its key and not of content that
    // fits.
    SKINNED<OZScrollBox> skin(R"(<scrollbox style="plain" scroll="thin" rect="0 0 200 100" bkgnd="wide"
        horzbar="false"><image rect="0 0 50 400"/><image rect="0 0 500 50"/></scrollbox>)",
                              kStyles);
    OZScrollBox* pBox = skin.pControl;
    EXPECT_EQ(pBox->GetExtent(), OZSize(500, 400));
    EXPECT_EQ(pBox->GetFit(), OZImage::kCrop);
    EXPECT_EQ(pBox->GetDrawRect(), OZRect(0, 0, 64, 32));
    OZScrollBar* pVert = pBox->GetVertBar();
    EXPECT_EQ(pVert->IsVisible(), 1u);
    EXPECT_EQ(pBox->GetHorzBar()->IsVisible(), 0u);   // "horzbar" false
    EXPECT_EQ(*pVert->GetBounds(), OZRect(188, 0, 12, 100));
    EXPECT_EQ(pVert->GetFit(), OZImage::kStretch);
    EXPECT_EQ(pVert->GetMinHandle(), 30);
    // The track is 100 - 12 - 12 = 76 pixels, and a quarter of it for 100 of 400 would be 19, so
    // the minimum of 30 from the style decides.
    EXPECT_EQ(pVert->GetPart(OZScrollBar::kHandle)->GetBounds()->height, 30);
    EXPECT_EQ(pVert->GetPart(OZScrollBar::kHandle)->GetBackgroundLook().GetMapName(1, 0), L"off");
    // A key ending in "Vert" reaches the vertical bar only, so the same button of the horizontal
    // bar has no icon.
    EXPECT_EQ(pVert->GetPart(OZScrollBar::kPrev)->GetIconLook().GetMapName(1, 2), L"tall");
    EXPECT_TRUE(pBox->GetHorzBar()->GetPart(OZScrollBar::kPrev)->GetIconLook().GetMapName(1, 0).empty());

    // The children are drawn inside the box's clip; the bars come after them.
    skin.ui.piWinGL->vCalls.clear();
    skin.pPanel->Render(0);
    const auto& vCalls = skin.ui.piWinGL->vCalls;
    // The size of the list stands for "not found". A missing clip fails the assertion below, and a
    // missing bar or pop fails one of the order checks.
    size_t nClip = vCalls.size(), nPop = vCalls.size(), nBar = vCalls.size();
    for (size_t i = 0; i < vCalls.size(); ++i)
    {
        if (vCalls[i].sOp == "SetClip2")
            nClip = i;
        else if (vCalls[i].sOp == "PopClip")
            nPop = i;
        else if (vCalls[i].sOp == "Draw" && vCalls[i].sSurface == L"wide" && vCalls[i].oQuad.width == 12)
            nBar = i;
    }
    ASSERT_LT(nClip, vCalls.size());
    EXPECT_EQ(vCalls[nClip].oQuad.width, 200);
    EXPECT_LT(nClip, nBar);
    EXPECT_LT(nBar, nPop);
    // Back at zero, so each clip that was pushed during the frame was popped again.
    EXPECT_EQ(skin.ui.piWinGL->nClipDepth, 0);
}

// A long column inside the box (a rack of 50 devices, 100 pixels each) draws only the devices the
// box shows: those far from its view are not walked, so they are neither drawn nor made ready to
// draw. Scrolled, the box draws those that came into view.
TEST(ScrollBox, DrawsOnlyTheChildrenItsViewReaches)
{
    BOX box;
    OZCountingControl* pColumn = NewChild(box.pBox);
    pColumn->SetBounds(150, 0, 100, 5000);
    std::vector<OZCountingControl*> vpDevices;
    for (int32_t i = 0; i < 50; ++i)
    {
        vpDevices.push_back(NewChild(pColumn));
        vpDevices.back()->SetBounds(0, i * 100, 100, 100);
    }
    // Measured again after the column is filled, or the box would still scroll over 1000 pixels
    // instead of 5000.
    box.pBox->SetExtent(nullptr);
    // The travel is 5000 - 200 = 4800, so the three positions show devices 0 and 1, then 24 and
    // 25, then 48 and 49.
    for (const float fScroll : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(fScroll);
        box.pBox->ScrollVertTo(fScroll);
        // The counters add up over frames, so they are cleared after scrolling and just before the
        // one render that is checked.
        for (OZCountingControl* pDevice : vpDevices)
            pDevice->nPaints = pDevice->nRenders = 0;
        box.skin.pPanel->Render(0);
        const OZRect rcBox = box.pBox->GetAbsoluteRect();
        size_t nVisited = 0;
        for (size_t i = 0; i < vpDevices.size(); ++i)
        {
            const OZRect rc = vpDevices[i]->GetAbsoluteRect();
            const bool bInside = rc.top >= rcBox.top && rc.bottom <= rcBox.bottom;
            // A margin of one device height on each side is left open: a device just outside the
            // view may be walked or not, but one beyond the margin must not be.
            const bool bFar = rc.bottom < rcBox.top - 100 || rc.top > rcBox.bottom + 100;
            if (bInside)
            {
                EXPECT_EQ(vpDevices[i]->nPaints, 1u) << i;
            }
            if (bFar)
            {
                EXPECT_EQ(vpDevices[i]->nRenders, 0u) << i;
            }
            nVisited += vpDevices[i]->nRenders;
        }
        EXPECT_GE(nVisited, 1u);
        // Two devices fill the view and one neighbour on each side may be walked, so five is a
        // loose limit, still far below the 50 in the column.
        EXPECT_LE(nVisited, 5u);
    }
    EXPECT_EQ(box.skin.ui.piWinGL->nClipDepth, 0);
}

TEST(ScrollBox, UnknownScrollStyleLeavesTheBarsUnstyled)
{
    SKINNED<OZScrollBox> skin(R"(<scrollbox scroll="none" rect="0 0 200 100"><image rect="0 0 50 400"/></scrollbox>)");
    OZScrollBar* pVert = skin.pControl->GetVertBar();
    // With no style found the bars have no thickness and no images, yet the box is built and
    // measures its content as usual.
    EXPECT_EQ(pVert->GetBounds()->width, 0);
    EXPECT_TRUE(pVert->GetLook().asNames[1].empty());
    EXPECT_EQ(skin.pControl->GetExtent(), OZSize(50, 400));
}

}   // namespace
