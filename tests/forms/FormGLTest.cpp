// GL forms: the surface is repainted only after the form's own invalidation and composited every
// frame, through the show style's scale, move and opacity; fades tell their listeners at their end;
// minimise, maximise and restore; popups hide when they lose the focus.
#include "forms/FormTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/OZFormGL.h"
#include "gui/OZSkin.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormTest;

namespace {

// Drives GL forms under a top form that paints on a fake device, then reads the device's recorded
// calls to see which surfaces were repainted, where they were composited and at what opacity.
// GLTREE builds the common tree, and its Frame clears the record, paints once and counts, so each
// count belongs to a single frame. The fade and animation tests use forms without a parent and
// pump messages until a listener has heard the end. The rest check state, skin and focus directly
// on the forms.
OZFormGL* NewGL(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild)
{
    OZFormGL* pForm = new OZFormGL(arg_pParent, arg_sName, arg_bAsChild);
    // Drops the creator's reference, so the parent's is the one that keeps the form alive. The
    // returned pointer is borrowed, and a form made with no parent must not go through here.
    pForm->Release();
    return pForm;
}

// A 300 x 200 top form drawn on the fake device, with a GL form over (10, 20, 100, 50).
struct GLTREE
{
    GLTREE()
    {
        piTop = NewTop(&vsLog, 300, 200);
        piTop->SetRenderer(ui.piRenderer);
        pForm = NewGL(piTop.PObject(), "gl", 1);
        pForm->SetBounds(10, 20, 100, 50);
    }
    // One frame of the top form: the calls of one kind on one surface.
    size_t Frame(const char* arg_pszOp, const OZStrW& arg_sSurface)
    {
        // Without the clear, calls of earlier frames would be counted again, and the tests that
        // expect 0 after a repaint would fail.
        ui.piWinGL->vCalls.clear();
        piTop->Paint(0);
        size_t n = 0;
        for (const GuiTest::FAKECALL& rCall : ui.piWinGL->CallsOf(arg_pszOp))
            n += rCall.sSurface == arg_sSurface ? 1 : 0;
        return n;
    }
    // Members are destroyed in reverse order: piTop goes first, while the log it writes to and the
    // fake device it draws on still exist, and clean goes last.
    CLEAN clean;
    GuiTest::FAKEUI ui;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZFormGL* pForm;
};

// The thread's messages go through the run loop's handling; a caller's expectations report a limit
// passed.
const OZTestPump::PUMP kFormPump = OZTestPump::PUMP().Handling(OZTestPump::HANDLING::RunLoop).IdleMs(5);
using OZTestPump::PumpUntil;

TEST(FormGL, SurfaceIsRepaintedOnlyAfterItsOwnInvalidation)
{
    GLTREE tree;
    OZControl* pControl = GuiTest::NewChild<OZControl>(tree.pForm->GetFrame().GetClient());
    // The fake device names a sized surface after its dimensions, so this text picks out the
    // form's own surface among the recorded calls.
    const OZStrW sSurface = L"sized 100x50";
    EXPECT_EQ(tree.Frame("BeginRender", sSurface), 1u);
    EXPECT_EQ(tree.ui.piWinGL->CountOf("CreateSurfaceSized"), 1u);
    EXPECT_EQ(tree.Frame("BeginRender", sSurface), 0u);
    EXPECT_EQ(tree.Frame("Draw", sSurface), 1u);   // composited every frame
    tree.piTop->Invalidate();                      // the parent's redraw is not the form's
    EXPECT_EQ(tree.Frame("BeginRender", sSurface), 0u);
    // The control sits in the form's client, so its invalidation has to travel up to the form and
    // cause exactly one repaint; the frame after that paints nothing again.
    pControl->Invalidate();
    EXPECT_EQ(tree.Frame("BeginRender", sSurface), 1u);
    EXPECT_EQ(tree.Frame("BeginRender", sSurface), 0u);
    // A new size makes the surface follow on the next repaint.
    tree.pForm->SetBounds(10, 20, 120, 60);
    tree.pForm->Invalidate();
    // Called for its painting alone. The count is dropped, and the new size is read from the
    // surface itself.
    tree.Frame("BeginRender", sSurface);
    EXPECT_EQ(tree.pForm->GetSurface()->GetWidth(), 120u);
    EXPECT_EQ(tree.pForm->GetSurface()->GetHeight(), 60u);
}

TEST(FormGL, TransparentFormCostsNothingWithItsSubtree)
{
    GLTREE tree;
    OZFormGL* pInner = NewGL(tree.pForm, "inner", 0);
    pInner->SetBounds(0, 0, 40, 20);
    tree.pForm->Show(0, 0);   // the default show style fades to 0 at once
    EXPECT_EQ(tree.pForm->GetAlpha(), 0.0f);
    tree.ui.piWinGL->vCalls.clear();
    tree.piTop->Paint(0);
    EXPECT_EQ(tree.ui.piWinGL->CountOf("BeginRender"), 0u);
    EXPECT_EQ(tree.ui.piWinGL->CountOf("CreateSurfaceSized"), 0u);
    // Matching just "sized" covers a surface of either form, whatever its dimensions.
    for (const GuiTest::FAKECALL& rCall : tree.ui.piWinGL->CallsOf("Draw"))
        EXPECT_EQ(rCall.sSurface.find(L"sized"), OZStrW::npos);
}

TEST(FormGL, CompositeQuadFollowsTheShowStyleAndOpacityTheAncestors)
{
    GLTREE tree;
    OZShowStyle outer;
    outer.fAlphaOn = 0.5f;
    tree.pForm->SetShow(outer);
    OZFormGL* pInner = NewGL(tree.pForm, "inner", 1);
    pInner->SetBounds(10, 20, 30, 10);
    OZShowStyle inner;
    inner.fScaleOnX = inner.fScaleOnY = 2.0f;
    // With the anchor at the top-left corner, scaling leaves that corner in place, so the
    // translation alone moves it.
    inner.nScaleAnchor = 0;   // about the top-left corner
    inner.nTransOnX = 5;
    inner.nTransOnY = 7;
    inner.fAlphaOn = 0.8f;
    pInner->SetShow(inner);

    tree.ui.piWinGL->vCalls.clear();
    tree.piTop->Paint(0);
    std::vector<GuiTest::FAKECALL> vInner;
    for (const GuiTest::FAKECALL& rCall : tree.ui.piWinGL->CallsOf("Draw"))
    {
        if (rCall.sSurface == L"sized 30x10")
            vInner.push_back(rCall);
    }
    ASSERT_EQ(vInner.size(), 1u);
    const WINGL::QUAD& rQuad = vInner[0].oQuad;
    // Left is 10 + 5 = 15 and top 20 + 7 = 27. The doubled size of 60 x 20 then gives right 15 +
    // 60 = 75 and bottom 27 + 20 = 47. The outer form's own (10, 20) is not part of the quad.
    EXPECT_EQ(rQuad.topLeft.x, 15);
    EXPECT_EQ(rQuad.topLeft.y, 27);
    EXPECT_EQ(rQuad.bottomRight.x, 75);
    EXPECT_EQ(rQuad.bottomRight.y, 47);
    // The outer form's 0.5 times the inner form's 0.8. The product is a rounded float, hence the
    // tolerance.
    EXPECT_NEAR(vInner[0].fOpacity, 0.4f, 1e-5f);
    EXPECT_NEAR(pInner->TotalAlpha(), 0.4f, 1e-5f);

    // Draw shows the surface at half opacity and leaves the compositing as it was.
    tree.ui.piWinGL->vCalls.clear();
    pInner->Draw(OZAutoInterface<WINGL::IRenderTarget>(tree.ui.piWinGL.PObject()), OZPoint(100, 100));
    ASSERT_EQ(tree.ui.piWinGL->CountOf("Draw"), 1u);
    EXPECT_EQ(tree.ui.piWinGL->CallsOf("Draw")[0].fOpacity, 0.5f);
    // The asked point is used as it stands, without the style's translation of 5.
    EXPECT_EQ(tree.ui.piWinGL->CallsOf("Draw")[0].oQuad.topLeft.x, 100);
    pInner->Invalidate();
    tree.ui.piWinGL->vCalls.clear();
    tree.piTop->Paint(0);
    for (const GuiTest::FAKECALL& rCall : tree.ui.piWinGL->CallsOf("Draw"))
    {
        if (rCall.sSurface == L"sized 30x10")
        {
            EXPECT_NEAR(rCall.fOpacity, 0.4f, 1e-5f);
        }
    }
}

TEST(FormGL, FadeTellsItsListenersAtItsEndAndReleasesAfterIt)
{
    CLEAN clean;
    OZFormGL* pForm = new OZFormGL(nullptr, "fading", 0);
    // Hidden before the fade style is set and before the listeners are added: the later Show(1) is
    // then a real change, and this first hiding is not among the recorded values.
    pForm->Show(0, 0);
    OZShowStyle fade;
    fade.animAlpha = OZAnimator(300, nullptr, 1.0f, OZAnimator::kLinear);
    pForm->SetShow(fade);
    auto piShown = NewListener<OZValueListener<int32_t>>();
    pForm->_evVisible.Add(piShown, 0);
    auto piDestroyed = NewListener<OZValueListener<OZForm*>>();
    pForm->_evDestroy.Add(piDestroyed, 0);

    pForm->Show(1, 0);
    EXPECT_TRUE(piShown->vValues.empty());   // not at once
    EXPECT_EQ(pForm->GetAlpha(), 0.0f);
    PumpUntil([&] { return !piShown->vValues.empty(); }, 5000, kFormPump);
    EXPECT_EQ(piShown->vValues, (std::vector<int32_t>{1}));
    EXPECT_EQ(pForm->GetAlpha(), 1.0f);

    pForm->SetReleaseHidden(1);
    // Taken before hiding, so that an unchanged count afterwards proves the release waits for the
    // fade instead of being queued by Show.
    const size_t nQueued = OZWinUI::GetReleaseCount();
    pForm->Show(0, 0);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), nQueued);   // the fade runs first
    // The form is gone once this wait succeeds, so from here on only the listeners may be read,
    // not pForm.
    PumpUntil([&] { return !piDestroyed->vValues.empty(); }, 5000, kFormPump);
    EXPECT_EQ(piShown->vValues, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(piDestroyed->vValues.size(), 1u);
}

TEST(FormGL, HiddenFormIsReleasedWhenTheLastPartOfItsAnimationEnds)
{
    // Context menus are released once hidden; a show style that only scales, turns or moves them
    // (no fade) must release them too, after the longest of its animations.
    const struct
    {
        const char* pszName;
        // Durations in milliseconds, one for each animated part; 0 leaves that part without a
        // running time.
        uint32_t nAlpha, nScale, nAngle, nTrans;
    } aCases[] = {
        {"scale", 0, 200, 0, 0},
        {"turn", 0, 0, 200, 0},
        {"move", 0, 0, 0, 200},
        {"fade shorter than the move", 60, 0, 0, 250},
        {"scale shorter than the fade", 250, 60, 0, 0},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        CLEAN clean;
        // With no parent, the creator's reference is the form's own. The test never calls Release,
        // because SetReleaseHidden hands that over to the hiding.
        OZFormGL* pForm = new OZFormGL(nullptr, "menu", 0);
        OZShowStyle show;
        show.animAlpha = OZAnimator(rCase.nAlpha, nullptr, 1.0f, OZAnimator::kLinear);
        show.animScale = OZAnimator(rCase.nScale, nullptr, 1.0f, OZAnimator::kLinear);
        show.animAngle = OZAnimator(rCase.nAngle, nullptr, 1.0f, OZAnimator::kLinear);
        show.animTrans = OZAnimator(rCase.nTrans, nullptr, 1.0f, OZAnimator::kLinear);
        // Hidden values for scale, angle and position, so that the timed parts have an end state
        // to run to.
        show.fScaleOffX = show.fScaleOffY = 0.5f;
        show.fAngleOff = 1.0f;
        show.nTransOffY = 30;
        pForm->SetShow(show);
        auto piDestroyed = NewListener<OZValueListener<OZForm*>>();
        pForm->_evDestroy.Add(piDestroyed, 0);
        pForm->SetReleaseHidden(1);

        const DWORD nStart = GetTickCount();
        pForm->Show(0, 0);
        EXPECT_TRUE(piDestroyed->vValues.empty());   // the animation runs first
        PumpUntil([&] { return !piDestroyed->vValues.empty(); }, 5000, kFormPump);
        ASSERT_EQ(piDestroyed->vValues.size(), 1u);
        // The longest part lasts 200 or 250 ms; 190 leaves room for the coarse steps of
        // GetTickCount. In the mixed rows a release at the end of the 60 ms part would still fail.
        // The unsigned difference stays right if the counter wraps.
        EXPECT_GE(GetTickCount() - nStart, 190u);   // not before the longest part ended
    }
}

TEST(FormGL, MinimiseHidesAndMaximiseCoversTheParentsClientArea)
{
    GLTREE tree;
    tree.pForm->SetBorder(3);
    tree.pForm->Maximize();
    EXPECT_EQ(tree.pForm->GetState(), OZForm::kMaximized);
    // The border of 3 hangs over each edge of the 300 x 200 client area: the origin is -3, and the
    // size is 300 + 2 * 3 by 200 + 2 * 3.
    EXPECT_EQ(*tree.pForm->GetBounds(), OZRect(-3, -3, 306, 206));
    EXPECT_EQ(tree.pForm->GetNormalBounds(), OZRect(10, 20, 100, 50));
    tree.pForm->Restore();
    EXPECT_EQ(*tree.pForm->GetBounds(), OZRect(10, 20, 100, 50));
    // The frame is in the form's own coordinates, so it starts at (0, 0), and it has followed the
    // restored size without a separate layout call.
    EXPECT_EQ(*tree.pForm->GetFrame().GetBounds(), OZRect(0, 0, 100, 50));

    tree.pForm->Minimize();
    EXPECT_EQ(tree.pForm->GetState(), OZForm::kMinimized);
    EXPECT_EQ(tree.pForm->IsVisible(), 0u);
    tree.pForm->Restore();   // only a maximised form restores; Show brings it back
    EXPECT_EQ(tree.pForm->GetState(), OZForm::kMinimized);
    EXPECT_EQ(tree.pForm->IsVisible(), 0u);
    tree.pForm->Show(1, 1);
    EXPECT_EQ(tree.pForm->IsVisible(), 1u);
}

TEST(FormGL, SkinGivesLampShadowAndShowStyle)
{
    GLTREE tree;
    // Styles are shared by the whole process, so they are cleared here and again at the end to
    // keep tests from seeing each other's.
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(R"(<styles>
        <show name="half" alphaon="0.5"/>
        <form name="glstyle" lamp="sun" altitude="12" show="half"/>
      </styles>)"));
    // The styles must be loaded before ReadSkin, which takes lamp, altitude and show style from
    // "glstyle", while the shadow and the rectangle come from the form element itself.
    OZSkin::LoadStyles(styles.GetRoot());
    // Created after the styles were loaded yet still found by the form, so the name "sun" is
    // looked up no earlier than ReadSkin.
    OZLamp* pLamp = new OZLamp("sun");
    pLamp->_nX = 150;
    pLamp->_nY = -200;
    pLamp->_nHeight = 100;
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(R"(<form style="glstyle" shadow="shade" rect="10 20 100 50"/>)"));
    tree.pForm->ReadSkin(doc.GetRoot(), nullptr);
    EXPECT_EQ(tree.pForm->GetLamp(), pLamp);
    EXPECT_EQ(tree.pForm->GetAltitude(), 12);
    EXPECT_EQ(tree.pForm->GetShadowLook().asNames[OZAnimStyle::kDiffuse], L"shade");
    EXPECT_EQ(tree.pForm->GetShow().fAlphaOn, 0.5f);
    // The show style's opacity applies as soon as the skin is read, with no call to Show.
    EXPECT_EQ(tree.pForm->GetAlpha(), 0.5f);

    // The shadow is drawn before the surface, at the form's opacity.
    tree.ui.piWinGL->vCalls.clear();
    tree.piTop->Paint(0);
    std::vector<OZStrW> vsDrawn;
    for (const GuiTest::FAKECALL& rCall : tree.ui.piWinGL->CallsOf("Draw"))
    {
        if (rCall.sSurface == L"shade" || rCall.sSurface == L"sized 100x50")
        {
            vsDrawn.push_back(rCall.sSurface);
            EXPECT_EQ(rCall.fOpacity, 0.5f);
        }
    }
    // The vector keeps the drawing order, so this also fails if the shadow is drawn after the
    // surface and covers it.
    EXPECT_EQ(vsDrawn, (std::vector<OZStrW>{L"shade", L"sized 100x50"}));
    tree.pForm->SetShadow(L"shade", 12, nullptr);   // without a lamp: no shadow
    tree.pForm->Invalidate();
    tree.ui.piWinGL->vCalls.clear();
    tree.piTop->Paint(0);
    for (const GuiTest::FAKECALL& rCall : tree.ui.piWinGL->CallsOf("Draw"))
        EXPECT_NE(rCall.sSurface, L"shade");
    // Gives up the test's reference, after SetShadow has already replaced the form's lamp with
    // none.
    pLamp->Release();
    OZSkin::Clear();
}

TEST(FormGL, PopupHidesWhenAnotherFormTakesTheFocus)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 300, 200);
    OZLogForm* pOther = NewForm(piTop.PObject(), "other", 0, &vsLog);
    pOther->SetBounds(150, 100, 100, 80);
    OZFormPopup* pPopup = new OZFormPopup(piTop.PObject());
    // The parent holds the popup from here on, as with NewGL.
    pPopup->Release();
    EXPECT_EQ(pPopup->IsVisible(), 0u);
    EXPECT_EQ(pPopup->IsChildForm(), 1u);
    pPopup->SetBounds(10, 10, 80, 60);
    // The second argument asks for notification, through which the popup gets the focus that it
    // must later lose.
    pPopup->Show(1, 1);
    EXPECT_EQ(piTop->pFocused, pPopup);
    // (160, 110) lies inside the other form, which starts at (150, 100), and outside the popup,
    // which ends at (90, 70). The press therefore moves the focus, and losing it hides the popup.
    piTop->MouseDown(OZPoint(160, 110), OZModifiers(1, 0, 0, 0));
    piTop->MouseUp(OZPoint(160, 110), OZModifiers());
    EXPECT_EQ(piTop->pFocused, pOther);
    EXPECT_EQ(pPopup->IsVisible(), 0u);
}

}   // namespace
