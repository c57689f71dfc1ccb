// The window frame: layout of caption, bars and client inside the border, sizing zones and their
// cursors, resizing by the border, focus keeping, Tab order, and keys and the wheel reaching the
// focused control wherever the pointer is.
#include "forms/FormTestSupport.h"
#include "support/OZTestPointer.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace FormTest;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

// A control that takes the keyboard and logs what reaches it.
class OZKeyControl : public OZControl
{
public:
    explicit OZKeyControl(OZControl* arg_pParent) : OZControl(arg_pParent) { _bCapture = 1; }
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers&) override { vnKeys.push_back(arg_rKey.nCode); }
    void OnKeyUp(const OZKey& arg_rKey, const OZModifiers&) override { vnKeys.push_back(1000 + arg_rKey.nCode); }
    void OnMouseWheel(int32_t arg_nDelta, const OZModifiers&) override { vnKeys.push_back(arg_nDelta); }
    void OnFocus(uint32_t arg_bOn) override { vnFocus.push_back(arg_bOn); }
    std::vector<int32_t> vnKeys;
    std::vector<uint32_t> vnFocus;
};

// A form at (100, 100) of 300 x 200 with border 4 inside an 800 x 600 top form.
struct SIZED
{
    SIZED()
    {
        piTop = NewTop(&vsLog, 800, 600);
        pForm = NewForm(piTop.PObject(), "sized", 1, &vsLog);
        pForm->SetBorder(4);
        pForm->SetBounds(100, 100, 300, 200);
    }
    CLEAN clean;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZLogForm* pForm;
};

TEST(Frame, LaysOutCaptionBarsAndClientInsideTheBorder)
{
    SIZED sized;
    OZFrame& rFrame = sized.pForm->GetFrame();
    rFrame.SetBorder(3);
    rFrame.Layout(20, 0, 0, 0);
    rFrame.SetToolBarHeight(15);
    rFrame.SetStatusBarHeight(12);
    rFrame.SetToolBarHeight(0);   // 0 changes nothing
    EXPECT_EQ(*rFrame.GetCaption()->GetBounds(), OZRect(3, 3, 294, 20));
    EXPECT_EQ(*rFrame.GetToolBar()->GetBounds(), OZRect(3, 23, 294, 15));
    EXPECT_EQ(*rFrame.GetStatusBar()->GetBounds(), OZRect(3, 185, 294, 12));
    EXPECT_EQ(*rFrame.GetClient()->GetBounds(), OZRect(3, 38, 294, 147));
    // A bigger form: the status bar keeps to the bottom, the client and bars stretch.
    sized.pForm->SetBounds(100, 100, 400, 300);
    EXPECT_EQ(*rFrame.GetCaption()->GetBounds(), OZRect(3, 3, 394, 20));
    EXPECT_EQ(*rFrame.GetToolBar()->GetBounds(), OZRect(3, 23, 394, 15));
    EXPECT_EQ(*rFrame.GetStatusBar()->GetBounds(), OZRect(3, 285, 394, 12));
    EXPECT_EQ(*rFrame.GetClient()->GetBounds(), OZRect(3, 38, 394, 247));
    // Client forms are laid out in the client area, which MapToForm moves into form coordinates.
    OZRect rc;
    sized.pForm->MapToForm(rc, OZRect(1, 2, 10, 10), 1);
    EXPECT_EQ(rc, OZRect(4, 40, 10, 10));
    sized.pForm->MapToForm(rc, OZRect(1, 2, 10, 10), 0);
    EXPECT_EQ(rc, OZRect(1, 2, 10, 10));
}

TEST(Frame, SizingZonesAndCursorsByPoint)
{
    SIZED sized;
    OZFrame& rFrame = sized.pForm->GetFrame();
    const struct
    {
        OZPoint pt;
        uint32_t nZone;
        uint32_t nCursor;
    } aCases[] = {
        {OZPoint(2, 2), 1, 32642},     {OZPoint(297, 2), 7, 32643},   {OZPoint(2, 197), 3, 32643},
        {OZPoint(297, 197), 9, 32642}, {OZPoint(2, 100), 2, 32644},   {OZPoint(297, 100), 8, 32644},
        {OZPoint(150, 2), 4, 32645},   {OZPoint(150, 198), 6, 32645}, {OZPoint(3, 3), 1, 32642},
        {OZPoint(4, 4), 0, 32512},     {OZPoint(150, 100), 0, 32512},
    };
    for (const auto& rCase : aCases)
    {
        EXPECT_EQ(rFrame.ZoneAt(rCase.pt), rCase.nZone) << rCase.pt.x << "," << rCase.pt.y;
        EXPECT_EQ(OZFrame::CursorOfZone(rCase.nZone), rCase.nCursor);
        if (rCase.nZone == 0)
            continue;   // inside the border the client takes the pointer
        sized.pForm->MouseMove(rCase.pt, OZModifiers());
        EXPECT_EQ(rFrame.GetZone(), rCase.nZone);
        EXPECT_EQ(rFrame.GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(rCase.nCursor)));
    }
    // Without sizing the border is plain background: the arrow, and the pointer leaves the control
    // it was over.
    rFrame.SetNoSize(1);
    sized.pForm->MouseMove(OZPoint(150, 100), OZModifiers());
    EXPECT_EQ(OZControl::_pHovered, rFrame.GetClient());
    sized.pForm->MouseMove(OZPoint(2, 2), OZModifiers());
    EXPECT_EQ(rFrame.GetZone(), 0u);
    EXPECT_EQ(rFrame.GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    EXPECT_EQ(OZControl::_pHovered, &rFrame);
}

TEST(Frame, DraggingTheBorderResizesTheForm)
{
    const struct
    {
        OZPoint pt;
        int32_t nDX, nDY;
        OZRect rcExpected;
    } aCases[] = {
        {OZPoint(2, 2), -10, -5, OZRect(90, 95, 310, 205)},   {OZPoint(297, 197), 10, 5, OZRect(100, 100, 310, 205)},
        {OZPoint(2, 100), -10, 7, OZRect(90, 100, 310, 200)}, {OZPoint(150, 198), 3, 5, OZRect(100, 100, 300, 205)},
        {OZPoint(297, 2), 6, 8, OZRect(100, 108, 306, 192)},
    };
    for (const bool bNoSize : {false, true})
    {
        for (const auto& rCase : aCases)
        {
            OZRect rcSized;
            const OZControl* pCapturedAfter = nullptr;
            const bool bSteady = GuiTest::WithSteadyPointer([&] {
                SIZED sized;
                sized.pForm->GetFrame().SetNoSize(bNoSize ? 1 : 0);
                bool bStayed = GuiTest::PutPointer(500, 400);
                sized.pForm->MouseMove(rCase.pt, OZModifiers());
                sized.pForm->MouseDown(rCase.pt, kLeft);
                bStayed = bStayed && GuiTest::PointerIs(500, 400);
                bStayed = bStayed && GuiTest::PutPointer(500 + rCase.nDX, 400 + rCase.nDY);
                sized.pForm->MouseMove(rCase.pt, kLeft);
                bStayed = bStayed && GuiTest::PointerIs(500 + rCase.nDX, 400 + rCase.nDY);
                rcSized = *sized.pForm->GetBounds();
                // The release ends the press even over the client.
                sized.pForm->MouseUp(OZPoint(150, 100), OZModifiers());
                pCapturedAfter = OZControl::_pCaptured;
                return bStayed;
            });
            ASSERT_TRUE(bSteady) << "the pointer kept moving under the test";
            EXPECT_EQ(rcSized, bNoSize ? OZRect(100, 100, 300, 200) : rCase.rcExpected)
                << rCase.pt.x << "," << rCase.pt.y << (bNoSize ? " nosize" : "");
            EXPECT_EQ(pCapturedAfter, nullptr);
        }
    }
}

TEST(Frame, DraggingTheCaptionMovesTheFormOnlyInItsNormalState)
{
    SIZED sized;
    OZLogForm* pForm = sized.pForm;
    pForm->GetFrame().Layout(20, 0, 0, 0);
    const struct
    {
        int32_t nDX, nDY;
        OZRect rcExpected;
    } aMoves[] = {{-10, -5, OZRect(90, 95, 300, 200)}, {20, 10, OZRect(120, 110, 300, 200)}};
    for (const uint32_t nState : {OZForm::kNormal, OZForm::kMaximized})
    {
        if (nState == OZForm::kMaximized)
            pForm->Maximize();
        const OZRect rcBefore = pForm->GetNormalBounds();
        std::vector<OZRect> vrcMoved;
        const bool bSteady = GuiTest::WithSteadyPointer([&] {
            vrcMoved.clear();
            if (nState == OZForm::kNormal)   // a run again starts where the first did
                pForm->SetBounds(rcBefore.left, rcBefore.top, rcBefore.width, rcBefore.height);
            bool bStayed = GuiTest::PutPointer(500, 400);
            pForm->MouseMove(OZPoint(50, 10), OZModifiers());
            pForm->MouseDown(OZPoint(50, 10), kLeft);
            bStayed = bStayed && GuiTest::PointerIs(500, 400);
            for (const auto& rMove : aMoves)
            {
                bStayed = bStayed && GuiTest::PutPointer(500 + rMove.nDX, 400 + rMove.nDY);
                pForm->MouseMove(OZPoint(50, 10), kLeft);
                bStayed = bStayed && GuiTest::PointerIs(500 + rMove.nDX, 400 + rMove.nDY);
                vrcMoved.push_back(pForm->GetNormalBounds());
            }
            pForm->MouseUp(OZPoint(50, 10), kLeft);
            return bStayed;
        });
        ASSERT_TRUE(bSteady) << "the pointer kept moving under the test";
        for (size_t i = 0; i < vrcMoved.size(); ++i)
            EXPECT_EQ(vrcMoved[i], nState == OZForm::kNormal ? aMoves[i].rcExpected : rcBefore) << i;
        EXPECT_EQ(OZControl::_pCaptured, nullptr);
    }
}

TEST(Frame, FocusGoesOnlyToVisibleEnabledKeyboardControls)
{
    SIZED sized;
    OZFrame& rFrame = sized.pForm->GetFrame();
    OZControl* pClient = rFrame.GetClient();
    auto* pA = GuiTest::NewChild<OZKeyControl>(pClient);
    auto* pLabel = GuiTest::NewChild<OZControl>(pClient);   // takes no keyboard
    auto* pHidden = GuiTest::NewChild<OZKeyControl>(pClient);
    pHidden->SetVisible(0);
    auto* pBox = GuiTest::NewChild<OZControl>(pClient);
    auto* pB = GuiTest::NewChild<OZKeyControl>(pBox);
    auto* pOff = GuiTest::NewChild<OZKeyControl>(pClient);
    pOff->SetEnabled(0);
    auto* pHiddenBox = GuiTest::NewChild<OZControl>(pClient);
    pHiddenBox->SetVisible(0);
    GuiTest::NewChild<OZKeyControl>(pHiddenBox);   // inside a hidden box: out of reach
    auto* pD = GuiTest::NewChild<OZKeyControl>(pClient);

    for (OZControl* pRefused : {pLabel, static_cast<OZControl*>(pHidden), static_cast<OZControl*>(pOff)})
    {
        rFrame.SetFocus(pRefused);
        EXPECT_EQ(rFrame.GetFocused(), nullptr);
    }
    // Tab walks the tree depth first and wraps around.
    std::vector<OZControl*> vpOrder;
    for (int i = 0; i < 4; ++i)
    {
        sized.pForm->KeyDown(OZKey(VK_TAB, 0), OZModifiers());
        vpOrder.push_back(rFrame.GetFocused());
    }
    EXPECT_EQ(vpOrder, (std::vector<OZControl*>{pA, pB, pD, pA}));
    EXPECT_EQ(pD->vnFocus, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(pA->IsFocused(), 1u);
    EXPECT_TRUE(pA->vnKeys.empty());   // Tab itself is not a key of the control

    // Keys reach the focused control wherever the pointer is; the wheel reaches the control under
    // the pointer, whatever has the keyboard.
    pD->SetBounds(0, 0, 1000, 1000);
    sized.pForm->MouseMove(OZPoint(290, 190), OZModifiers());
    sized.pForm->KeyDown(OZKey('X', L'x'), OZModifiers());
    sized.pForm->KeyUp(OZKey('X', L'x'), OZModifiers());
    sized.pForm->MouseWheel(-120, OZModifiers());
    EXPECT_EQ(pA->vnKeys, (std::vector<int32_t>{'X', 1000 + 'X'}));
    EXPECT_EQ(pD->vnKeys, (std::vector<int32_t>{-120}));

    // A control that goes away gives the focus up.
    pClient->ChildRemove(pA);
    EXPECT_EQ(rFrame.GetFocused(), nullptr);
    rFrame.SetFocus(pB);
    rFrame.KillFocus(pD);   // not the focused one: nothing
    EXPECT_EQ(rFrame.GetFocused(), pB);
    rFrame.KillFocus(pB);
    EXPECT_EQ(rFrame.GetFocused(), nullptr);
}

// A keyboard control that tells when it dies.
class OZMortalKeyControl : public OZKeyControl
{
public:
    explicit OZMortalKeyControl(OZControl* arg_pParent) : OZKeyControl(arg_pParent) {}
    ~OZMortalKeyControl() override { *pbDead = true; }
    bool* pbDead = nullptr;
};

TEST(Frame, AContainerThatHidesOrGoesTakesTheFocusOfWhatIsInside)
{
    SIZED sized;
    OZFrame& rFrame = sized.pForm->GetFrame();
    OZControl* pClient = rFrame.GetClient();
    auto* pOther = GuiTest::NewChild<OZKeyControl>(pClient);
    // A panel with a box inside and a field in the box, as a tab sheet or a device panel holds them.
    auto* pPanel = GuiTest::NewChild<OZControl>(pClient);
    auto* pBox = GuiTest::NewChild<OZControl>(pPanel);
    auto* pField = GuiTest::NewChild<OZMortalKeyControl>(pBox);
    bool bDead = false;
    pField->pbDead = &bDead;

    // Hidden or disabled, the panel takes the focus and the keys along; meanwhile the field cannot
    // take the focus back.
    const std::function<void(uint32_t)> aSwitches[] = {[&](uint32_t b) { pPanel->SetVisible(b); },
                                                       [&](uint32_t b) { pPanel->SetEnabled(b); }};
    for (const auto& fnSwitch : aSwitches)
    {
        rFrame.SetFocus(pField);
        ASSERT_EQ(rFrame.GetFocused(), pField);
        fnSwitch(0);
        EXPECT_EQ(rFrame.GetFocused(), nullptr);
        EXPECT_EQ(pField->IsFocused(), 0u);
        sized.pForm->KeyDown(OZKey('X', L'x'), OZModifiers());
        rFrame.SetFocus(pField);
        EXPECT_EQ(rFrame.GetFocused(), nullptr);
        fnSwitch(1);
    }
    EXPECT_TRUE(pField->vnKeys.empty());
    EXPECT_EQ(pField->vnFocus, (std::vector<uint32_t>{1, 0, 1, 0}));

    // Taken out of the tree and dying with it, the panel leaves no focus on the dead field: keys,
    // the wheel and the next focus change reach nothing that died.
    rFrame.SetFocus(pField);
    pClient->ChildRemove(pPanel);
    EXPECT_TRUE(bDead);
    EXPECT_EQ(rFrame.GetFocused(), nullptr);
    sized.pForm->KeyDown(OZKey('X', L'x'), OZModifiers());
    sized.pForm->MouseWheel(120, OZModifiers());
    rFrame.SetFocus(pOther);
    EXPECT_EQ(rFrame.GetFocused(), pOther);
}

TEST(Frame, NonClientSkinMakesTheBarsAndTheClientControls)
{
    OZWinUIContext context;   // outlives the controls registered in it
    SIZED sized;
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(R"(<form>
        <nonclient>
          <toolbar id="tools" height="18" bkgnd="toolpic"><btn id="toolbtn" rect="0 0 16 16"/></toolbar>
          <statusbar height="14" bkgnd="statuspic"/>
        </nonclient>
        <client><btn id="okbtn" rect="10 10 60 20"/></client>
      </form>)"));
    OZFrame& rFrame = sized.pForm->GetFrame();
    rFrame.ReadSkin(doc.GetRoot(), &context);
    ASSERT_NE(rFrame.GetToolBar(), nullptr);
    ASSERT_NE(rFrame.GetStatusBar(), nullptr);
    EXPECT_EQ(rFrame.GetToolBar()->GetBounds()->height, 18);
    EXPECT_EQ(rFrame.GetStatusBar()->GetBounds()->height, 14);
    EXPECT_EQ(rFrame.GetToolBar()->GetLook().asNames[OZAnimStyle::kDiffuse], L"toolpic");
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZToolBar>("tools"), rFrame.GetToolBar());
    EXPECT_NE(context.GetControl<OZControl>("toolbtn"), nullptr);
    OZControl* pOk = context.GetControl<OZControl>("okbtn");
    ASSERT_NE(pOk, nullptr);
    EXPECT_EQ(pOk->GetParent(), rFrame.GetClient());
    EXPECT_EQ(*rFrame.GetClient()->GetBounds(), OZRect(4, 22, 292, 160));
}

TEST(Frame, DeadFormLeavesNoToolBarName)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    OZLogForm* pForm = new OZLogForm(nullptr, "", 0, &vsLog);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(R"(<form><nonclient><toolbar id="deadtools" height="18"/></nonclient></form>)"));
    pForm->GetFrame().ReadSkin(doc.GetRoot(), nullptr);
    EXPECT_NE(OZWinUIContext::_sDefault.GetControl<OZToolBar>("deadtools"), nullptr);
    pForm->Release();
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZToolBar>("deadtools"), nullptr);
}

}   // namespace
