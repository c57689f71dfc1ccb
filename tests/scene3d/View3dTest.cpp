// The 3D view controls: models from the skin, drag and wheel arithmetic, and what their paints set
// on the back end while the scenes draw.
#include "gui/controls/OZ3DView.h"
#include "gui/controls/OZ3dObject.h"

#include "core/files/OZResource.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "scene3d/SceneTestSupport.h"
#include "support/OZTestFolder.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>

#include <cmath>

using SceneTest::SceneBackEnd;

namespace {

// A control of type T in a 300 x 200 panel at (10, 20) of a UI whose device is the recording back
// end, built from a skin element.
template <class T> struct VIEWTREE
{
    // The order here matters: styles first, then the device, the tree and the bounds, and the skin
    // element last. By the time ReadSkin runs, the control hangs in a tree that has a renderer,
    // and the tests compare the surface server of its scenes with that of this back end.
    explicit VIEWTREE(const std::string& arg_sElement, const std::string& arg_sStyles = "<styles/>")
    {
        // The skin's styles are static state that outlives a tree, so styles from an earlier tree
        // are dropped before this one loads its own.
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(arg_sStyles));
        OZSkin::LoadStyles(styles.GetRoot());
        // The reference from new stays with this struct and is given up in the destructor, which
        // keeps the log readable for as long as the tree exists.
        pBackEnd = new SceneBackEnd();
        pBackEnd->log.nApplyResult = 1;
        piRoot = UiTest::NewRoot();
        piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(pBackEnd));
        piRenderer = UiTest::NewRenderer(piRoot);
        piTop = GuiTest::NewRoot();
        pPanel = GuiTest::NewChild<OZControl>(piTop.PObject());
        pPanel->SetBounds(10, 20, 300, 200);
        piTop->SetRenderer(piRenderer);
        pControl = GuiTest::NewChild<T>(pPanel);
        // Together with the panel's offset this puts the control at (10 + 5, 20 + 6) = (15, 26) on
        // the device, the place the paint tests look for.
        pControl->SetBounds(5, 6, 120, 80);
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse(arg_sElement)) << arg_sElement;
        pControl->ReadSkin(doc.GetRoot(), nullptr);
    }
    ~VIEWTREE()
    {
        // These static pointers may still name a control of this tree and would dangle once piTop
        // lets the controls go.
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        // The controls go first, then the root drops the renderer, and the struct's own reference
        // to the back end goes last.
        piTop = nullptr;
        piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>());
        pBackEnd->Release();
        OZSkin::Clear();
    }
    // A copy would release pBackEnd a second time.
    VIEWTREE(const VIEWTREE&) = delete;
    VIEWTREE& operator=(const VIEWTREE&) = delete;

    SceneBackEnd* pBackEnd;
    OZAutoInterface<OZWinUI> piRoot;
    OZAutoInterface<IRenderer> piRenderer;
    OZAutoInterface<GuiTest::OZCountingControl> piTop;
    OZControl* pPanel;
    T* pControl;
};

// The two differ in the first argument alone: OnDrag turns the model for kLeft and shifts its
// height for kRight.
const OZModifiers kLeft(1, 0, 0, 0);
const OZModifiers kRight(4, 0, 0, 0);

}   // namespace

TEST(View3d, LoadsEveryModelElementAsItsOwnScene)
{
    VIEWTREE<OZ3DView> tree(
        "<view3d><model id=\"BOX\"/><model id=\"NOSUCHMODEL\"/><model id=\"BOX\"/><model/></view3d>");
    // Four elements give two scenes: the unknown id and the element without an id add none, while
    // the repeated BOX gets a scene of its own.
    ASSERT_EQ(tree.pControl->GetSceneCount(), 2u);
    EXPECT_NE(tree.pControl->GetScene(0), tree.pControl->GetScene(1));
    EXPECT_EQ(static_cast<WINGL::OZ3dScene*>(tree.pControl->GetScene(1))->GetSurfaceServer(),
              tree.pBackEnd->GetSurfaceServer());
    EXPECT_EQ(tree.pControl->CanCapture(), 1u);
}

TEST(View3d, SenseComesFromTheStyleOrTheElement)
{
    const std::string sStyles = "<styles><view3d name=\"slow\" sense=\"0.5\"/></styles>";
    struct CASE
    {
        const char* pszElement;
        float fSense;
    } const aCases[] = {
        {"<view3d/>", 1.0f},
        {"<view3d sense=\"0.01\"/>", 0.01f},
        {"<view3d style=\"slow\"/>", 0.5f},
        {"<view3d style=\"slow\" sense=\"0.01\"/>", 0.5f},   // a named style is read alone
        {"<view3d style=\"unknown\" sense=\"2\"/>", 2.0f},
    };
    for (const CASE& c : aCases)
    {
        // Each case needs a new tree, because the constructor is what loads the styles and reads
        // the element.
        VIEWTREE<OZ3DView> tree(c.pszElement, sStyles);
        EXPECT_FLOAT_EQ(tree.pControl->GetSense(), c.fSense) << c.pszElement;
    }
}

TEST(View3d, DragTurnsFromTheAnglesAtItsStartAndWheelMovesTheModel)
{
    // With a sense of 0.01 a drag of 30 across gives a roll of 30 * 0.01 = 0.3, and -10 down gives
    // a pitch of -0.1.
    VIEWTREE<OZ3DView> tree("<view3d sense=\"0.01\"/>");
    OZ3DView* pView = tree.pControl;
    struct STEP
    {
        OZSize szOffset;
        uint32_t bStart;
        const OZModifiers* pModifiers;
        float fRoll, fPitch, fHeight;
    } const aSteps[] = {
        {OZSize(30, -10), 1, &kLeft, 0.3f, -0.1f, 0.0f},
        {OZSize(40, -10), 0, &kLeft, 0.4f, -0.1f, 0.0f},     // relative to the start, not the last step
        {OZSize(-20, 5), 1, &kLeft, 0.2f, -0.05f, 0.0f},     // a new drag starts from where the last ended
        {OZSize(0, 15), 1, &kRight, 0.2f, -0.05f, -15.0f},   // other buttons move the model up and down
        {OZSize(0, 25), 0, &kRight, 0.2f, -0.05f, -25.0f},
    };
    // The steps share one view and build on each other. The third starts at 0.4 and -0.1, so it
    // ends at 0.4 - 0.2 = 0.2 and -0.1 + 0.05 = -0.05. The height takes the offset with its sign
    // turned and without the sense: 15 down gives -15.
    for (const STEP& s : aSteps)
    {
        pView->OnDrag(s.szOffset, s.bStart, *s.pModifiers);
        EXPECT_NEAR(pView->GetRoll(), s.fRoll, 1e-6f);
        EXPECT_NEAR(pView->GetPitch(), s.fPitch, 1e-6f);
        EXPECT_FLOAT_EQ(pView->GetHeight(), s.fHeight);
        EXPECT_FLOAT_EQ(pView->GetYaw(), 0.0f);
        EXPECT_FLOAT_EQ(pView->GetDistance(), 0.0f);
    }

    VIEWTREE<OZ3DView> wheel("<view3d/>");
    // The distance grows by a tenth of the wheel's delta, here 120 / 10 = 12, and the view matrix
    // then has 100 - 12 = 88 left to the model.
    wheel.pControl->MouseWheel(120, OZModifiers());
    EXPECT_FLOAT_EQ(wheel.pControl->GetDistance(), 12.0f);
    // The model is 88 units from the eye and 20 below it.
    const WINGL::MATRIX view = wheel.pControl->GetViewMatrix();
    EXPECT_FLOAT_EQ(view.m[13], -20.0f);
    EXPECT_FLOAT_EQ(view.m[14], -88.0f);
    wheel.pControl->MouseWheel(-240, OZModifiers());
    // Wheel moves add up, 12 - 24 = -12, and the distance may go below zero.
    EXPECT_FLOAT_EQ(wheel.pControl->GetDistance(), -12.0f);
}

TEST(View3d, PaintDrawsTheScenesInPerspectiveAndRestoresTheBackEnd)
{
    VIEWTREE<OZ3DView> tree("<view3d><model id=\"BOX\"/></view3d>");
    tree.pControl->OnDrag(OZSize(0, 10), 1, kRight);
    const WINGL::OZSurface* pTarget = tree.pBackEnd->GetCurrentTarget();
    // The matrix is copied by value, so the comparison at the end is with the state before the
    // paint even though pTarget is the same surface.
    const WINGL::MATRIX projectionBefore = pTarget->GetMatrix(WINGL::kMatrixProjection);
    const uint32_t bDepthBefore = tree.pBackEnd->GetRenderState(WINGL::kRenderDepth);
    const uint32_t bCullBefore = tree.pBackEnd->GetRenderState(WINGL::kRenderCull);

    tree.pControl->Paint(0);
    // A failed assert ends the test here, before vStates[0] is read from an empty log.
    ASSERT_EQ(tree.pBackEnd->log.vnDraws, std::vector<uint32_t>{2880});
    const auto& rState = tree.pBackEnd->log.vStates[0];
    EXPECT_EQ(rState.rcViewport, OZRect(15, 26, 120, 80));
    EXPECT_EQ(rState.bDepth, 1u);
    EXPECT_EQ(rState.bCull, 1u);
    // The view control places its model through the viewport and the view matrix and leaves the
    // world matrix at identity, unlike OZ3dObject, which moves the world.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(rState.world.m[i], WINGL::MatrixIdentity().m[i]);
    EXPECT_FLOAT_EQ(rState.view.m[13], -10.0f);   // 20 below the eye, raised by the drag of 10
    EXPECT_FLOAT_EQ(rState.view.m[14], -100.0f);

    EXPECT_EQ(tree.pBackEnd->GetRenderState(WINGL::kRenderDepth), bDepthBefore);
    EXPECT_EQ(tree.pBackEnd->GetRenderState(WINGL::kRenderCull), bCullBefore);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(pTarget->GetMatrix(WINGL::kMatrixProjection).m[i], projectionBefore.m[i]);
}

TEST(Object3d, DrawsItsModelFileAtTheControlsPlace)
{
    const OZStrW sPath = OZ3dObject::GetModelPath();
    ASSERT_FALSE(sPath.empty());
    {
        // Without the model file there is nothing to draw.
        DeleteFileW(sPath.c_str());
        VIEWTREE<OZ3dObject> tree("<object3d/>");
        EXPECT_EQ(tree.pControl->GetScene(), nullptr);
        tree.pControl->Paint(0);
        EXPECT_TRUE(tree.pBackEnd->log.vnDraws.empty());
    }
    const OZResource::BYTES box = OZResource::LoadBytes(L"BOX", L"3DS");
    ASSERT_NE(box.pData, nullptr);
    // The file has to be in place before the next tree is built, since GetScene is asked right
    // after construction.
    OZTestFolder::WriteBytes(sPath, std::string(static_cast<const char*>(box.pData), box.nSize));
    {
        VIEWTREE<OZ3dObject> tree("<object3d/>");
        ASSERT_NE(tree.pControl->GetScene(), nullptr);
        EXPECT_EQ(static_cast<WINGL::OZ3dScene*>(tree.pControl->GetScene())->GetSurfaceServer(),
                  tree.pBackEnd->GetSurfaceServer());
        tree.pControl->Paint(0);
        ASSERT_EQ(tree.pBackEnd->log.vStates.size(), 1u);
        const WINGL::MATRIX& rWorld = tree.pBackEnd->log.vStates[0].world;
        // The control's device position (15, 26) arrives as the translation of the world matrix.
        EXPECT_FLOAT_EQ(rWorld.m[12], 15.0f);
        EXPECT_FLOAT_EQ(rWorld.m[13], 26.0f);
        EXPECT_FLOAT_EQ(rWorld.m[14], 0.0f);
        // The world matrix is given back.
        EXPECT_FLOAT_EQ(tree.pBackEnd->GetCurrentTarget()->GetMatrix(WINGL::kMatrixWorld).m[12], 0.0f);
    }
    DeleteFileW(sPath.c_str());
}

TEST(View3d, FactoryBuildsBothControlsFromTheirTags)
{
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<x/>"));
    for (const char* pszTag : {"view3d", "object3d"})
    {
        OZControl* pControl = OZControl::CreateControl(pszTag, doc.GetRoot(), nullptr);
        ASSERT_NE(pControl, nullptr) << pszTag;
        // Both casts are compared with the tag, so a tag that built the other control would fail
        // twice.
        EXPECT_EQ(dynamic_cast<OZ3DView*>(pControl) != nullptr, std::string(pszTag) == "view3d");
        EXPECT_EQ(dynamic_cast<OZ3dObject*>(pControl) != nullptr, std::string(pszTag) == "object3d");
        // No parent was given that could hold the control, so the test gives up the reference
        // itself.
        pControl->Release();
    }
}
