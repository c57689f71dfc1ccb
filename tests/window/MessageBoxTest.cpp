// The message box: its buttons by flags (order, captions, centred row, default focus), and the box
// run modally over a real window, answered by keys and clicks posted to that window; every path
// ends the modal phase and leaves nothing of the box behind.
#include "window/WindowTestSupport.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZMessageBox.h"
#include "gui/controls/OZModalPhase.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace WindowTest;
using namespace ModalTest;

// A box 400 wide with 80 x 24 buttons 10 apart, 12 above the bottom; its template has an id.
const char* const kSkin = R"(<form rect="0 0 400 150">
  <nonclient><caption><btn type="close" rect="4 3 20 16"/></caption></nonclient>
  <client><label id="msgtext" rect="10 8 380 60"/></client>
  <buttonstyle spacing="10" bottomspace="12"><btn id="template" rect="0 0 80 24"/></buttonstyle>
</form>)";

// A template that is no button.
const char* const kLabelSkin = R"(<form rect="0 0 400 150">
  <client><label id="msgtext" rect="10 8 380 60"/></client>
  <buttonstyle><label id="template" rect="0 0 80 24"/></buttonstyle>
</form>)";

// The captions of the box's buttons, left to right, with their left edges and the focused one.
struct ROW
{
    // The three vectors run in parallel: index i in each of them is the same button.
    std::vector<OZStrW> vsCaptions;
    std::vector<int32_t> vnLefts;
    // Borrowed pointers, to be used only while the box is alive.
    std::vector<OZButton*> vpButtons;
    // Stays empty when the focus is on no button.
    OZStrW sFocused;
};

// Reads the row from the client's children in child order, skipping whatever is no button, such as
// the text label. The order is not sorted by position, so comparing the left edges as well proves
// that child order and screen order agree. The focus comes from the frame, as it may lie outside
// the client.
ROW RowOf(OZForm* arg_pBox)
{
    ROW row;
    OZControl* pClient = arg_pBox->GetFrame().GetClient();
    for (size_t i = 0; i < pClient->GetChildCount(); ++i)
    {
        if (auto* pButton = dynamic_cast<OZButton*>(pClient->GetChild(i)))
        {
            row.vsCaptions.push_back(pButton->GetText());
            row.vnLefts.push_back(pButton->GetBounds()->left);
            row.vpButtons.push_back(pButton);
        }
    }
    if (auto* pFocused = dynamic_cast<OZButton*>(arg_pBox->GetFrame().GetFocused()))
        row.sFocused = pFocused->GetText();
    return row;
}

// Each test gets its own folder with a form file for the box, and the pointers handed to the
// static OZModalPhase are taken back after it. Tests that only build a box need no window; those
// that run one call Open first.
class ModalMessageBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OZLoc::SetFolder(OZTestFolder::Root() + L"langs\\");
        // The expected captions are the English ones, so the language is fixed here.
        OZLoc::SetLanguage(L"en");
        OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox, oFolder.Path(L"messagebox.xml"));
        // The file is read when a box is created, so a test may still overwrite it before its
        // first box.
        OZTestFolder::WriteBytes(oFolder.Path(L"messagebox.xml"), kSkin);
    }
    void TearDown() override
    {
        // Timers stop first, because their callbacks refer to locals of the test body that has
        // already ended.
        StopTimers();
        // Host and main form are plain pointers to this fixture's objects and must be cleared
        // before those objects go.
        OZModalPhase::SetHost(nullptr);
        OZModalPhase::SetMainForm(nullptr);
        piWindow = nullptr;
        TakeQuit();
    }

public:
    // A frameless window at (40, 50), 640 x 480, that the boxes run over.
    OZRecordingWindow& Open()
    {
        auto* pWindow = new OZRecordingWindow(ui.piRenderer);
        piWindow = OZAutoInterface<OZRecordingWindow>(pWindow);
        // The auto pointer holds a reference of its own, so the one from new is given back here;
        // pWindow stays usable through piWindow.
        pWindow->Release();
        // Without a frame the whole 640 x 480 belongs to the window's content, which the backdrop
        // and centring checks count on.
        pWindow->SetFramed(0);
        pWindow->SetBounds(40, 50, 640, 480);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        OZModalPhase::SetMainForm(pWindow);   // the default phase lays its backdrop over the window
        return *pWindow;
    }
    // A click in the middle of a control of the box (on a backdrop over the whole window).
    void Click(OZForm* arg_pBox, OZControl* arg_pControl) { PostClick(piWindow->GetHwnd(), arg_pBox, arg_pControl); }
    void Key(WPARAM arg_nKey) { PostKey(piWindow->GetHwnd(), arg_nKey); }

    GuiTest::FAKEUI ui;
    OZTestFolder oFolder{L"messagebox"};
    OZTestPhase phase;
    OZAutoInterface<OZRecordingWindow> piWindow;
};

TEST_F(ModalMessageBox, FlagsMakeTheButtonsInTheirOrderInACentredRow)
{
    // Flags are a sum of button bits and the default is one of them: Yes 1, No 2, OK 4, Cancel 8,
    // Retry 16, Ignore 32, Abort 64. The row does not follow the bits throughout, as Ignore stands
    // before Retry. Two buttons take 2 * 80 + 10 = 170, so they start at (400 - 170) / 2 = 115 and
    // the next is 90 further on. Seven take 620, more than the box, and the row runs over both
    // sides instead of shrinking, hence the negative lefts. Default 0 focuses no button.
    const struct
    {
        uint32_t nFlags, nDefault;
        std::vector<OZStrW> vsCaptions;
        std::vector<int32_t> vnLefts;
        OZStrW sFocused;
    } aCases[] = {
        {3, 2, {L"Yes", L"No"}, {115, 205}, L"No"},
        {48, 0, {L"Ignore", L"Retry"}, {115, 205}, L""},
        {4, 4, {L"OK"}, {160}, L"OK"},
        {11, 8, {L"Yes", L"No", L"Cancel"}, {70, 160, 250}, L"Cancel"},
        {127,
         1,
         {L"Yes", L"No", L"OK", L"Cancel", L"Ignore", L"Retry", L"Abort"},
         {-109, -19, 71, 161, 251, 341, 431},
         L"Yes"},
        {0, 0, {}, {}, L""},
    };
    for (const auto& rCase : aCases)
    {
        OZFormGL* pBox = CreateMessageBoxForm(rCase.nFlags, rCase.nDefault);
        const ROW row = RowOf(pBox);
        EXPECT_EQ(row.vsCaptions, rCase.vsCaptions) << rCase.nFlags;
        EXPECT_EQ(row.vnLefts, rCase.vnLefts) << rCase.nFlags;
        EXPECT_EQ(row.sFocused, rCase.sFocused) << rCase.nFlags;
        for (OZButton* pButton : row.vpButtons)
            EXPECT_EQ(pButton->GetBounds()->top, 150 - 12 - 24);
        EXPECT_EQ(pBox->IsVisible(), 0u) << "built, not shown";
        pBox->Release();
        // Ids and names are looked up in shared maps, so a leftover entry would let the next box
        // find a control of this one.
        EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>("msgtext"), nullptr);
        EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>("template"), nullptr);
        EXPECT_FALSE(OZWinUIContext::Lookup("dlgYes"));
    }
}

// Flags 3 ask for two buttons, but the template is a label: the box must still be built, only
// without buttons, and the template must not remain as a child or under its id.
TEST_F(ModalMessageBox, TemplateThatIsNoButtonMakesNoButtonAndStaysNowhere)
{
    OZTestFolder::WriteBytes(oFolder.Path(L"messagebox.xml"), kLabelSkin);
    OZFormGL* pBox = CreateMessageBoxForm(3, 2);
    EXPECT_TRUE(RowOf(pBox).vsCaptions.empty());
    EXPECT_EQ(pBox->GetFrame().GetClient()->GetChildCount(), 1u);   // the text alone
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>("template"), nullptr);
    pBox->Release();
}

TEST_F(ModalMessageBox, RunsModallyAndAnswersThePressedButton)
{
    OZRecordingWindow& rWindow = Open();
    const size_t nForms = rWindow.GetChildFormCount();   // the window's own (its hint)
    // Each answer is the bit of the pressed button, and Enter presses the default one. Escape and
    // the caption's close button give 8, the Cancel bit, even when the flags hold no Cancel
    // button: flags 3 with Escape returns 8.
    const struct
    {
        const char* pszName;
        uint32_t nFlags, nDefault;
        std::function<void(ModalMessageBox&, OZForm*, const ROW&)> fnAnswer;
        int32_t nExpected;
    } aCases[] = {
        {"enter", 3, 2, [](ModalMessageBox& t, OZForm*, const ROW&) { t.Key(VK_RETURN); }, 2},
        {"click yes", 3, 2, [](ModalMessageBox& t, OZForm* b, const ROW& r) { t.Click(b, r.vpButtons[0]); }, 1},
        {"escape", 3, 2, [](ModalMessageBox& t, OZForm*, const ROW&) { t.Key(VK_ESCAPE); }, 8},
        {"enter on cancel", 11, 8, [](ModalMessageBox& t, OZForm*, const ROW&) { t.Key(VK_RETURN); }, 8},
        {"click no", 11, 8, [](ModalMessageBox& t, OZForm* b, const ROW& r) { t.Click(b, r.vpButtons[1]); }, 2},
        {"click retry", 48, 0, [](ModalMessageBox& t, OZForm* b, const ROW& r) { t.Click(b, r.vpButtons[1]); }, 16},
        {"click abort", 64, 64, [](ModalMessageBox& t, OZForm* b, const ROW& r) { t.Click(b, r.vpButtons[0]); }, 64},
        {"enter on ok", 4, 4, [](ModalMessageBox& t, OZForm*, const ROW&) { t.Key(VK_RETURN); }, 4},
        {"close without buttons", 0, 0,
         [](ModalMessageBox& t, OZForm* b, const ROW&) {
             t.Click(b, b->GetFrame().GetCaption()->GetButton(OZCaption::kClose));
         },
         8},
        {"escape without buttons", 0, 0, [](ModalMessageBox& t, OZForm*, const ROW&) { t.Key(VK_ESCAPE); }, 8},
    };
    for (const auto& rCase : aCases)
    {
        // Declared outside the callbacks because OZMessageBox blocks: the callbacks run inside its
        // message loop and hand their findings out through these locals.
        OZForm* pSeen = nullptr;
        OZStrW sText;
        // Must be set up before the box is opened. A failed ASSERT leaves only this lambda, so no
        // answer is given and the later timer has to end the box.
        After(50, [&] {
            pSeen = rWindow.GetFocusedForm();
            ASSERT_NE(pSeen, nullptr);
            EXPECT_EQ(pSeen->IsModal(), 1u);
            // The box runs on the phase's backdrop, which covers the window.
            ASSERT_EQ(rWindow.GetChildFormCount(), nForms + 1);
            // The child form past the window's own ones is the one this run added.
            OZForm* pBackdrop = rWindow.GetChildForm(nForms);
            EXPECT_EQ(pSeen->GetParentForm(), pBackdrop);
            EXPECT_EQ(*pBackdrop->GetBounds(), OZRect(0, 0, 640, 480));
            EXPECT_EQ(pBackdrop->IsVisible(), 1u);
            if (auto* pLabel = OZWinUIContext::_sDefault.GetControl<OZLabel>("msgtext"))
                sText = pLabel->GetText();
            rCase.fnAnswer(*this, pSeen, RowOf(pSeen));
        });
        After(4000, [&] { pSeen ? (void)pSeen->Close() : PostQuitMessage(1); });   // never hang
        const int32_t nResult = OZMessageBox(rCase.nFlags, L"Delete the rack?", L"Norvane", rCase.nDefault);
        // The fallback timer refers to pSeen, which points to a finished box by now and goes out
        // of scope with this round.
        StopTimers();
        EXPECT_EQ(nResult, rCase.nExpected) << rCase.pszName;
        EXPECT_EQ(sText, L"Delete the rack?") << rCase.pszName;
        // Nothing of the box or the phase survives: not in the window, not in the name maps.
        EXPECT_EQ(rWindow.GetChildFormCount(), nForms) << rCase.pszName;
        EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>("msgtext"), nullptr);
        EXPECT_FALSE(OZWinUIContext::Lookup("dlgNo"));
        // A quit still pending here would end the next message loop before its box is answered.
        EXPECT_FALSE(TakeQuit()) << rCase.pszName;
        MSG msg;
        // Left in the queue, such a message would be delivered in the loop of the next case's box.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))   // what the answer left queued
            OZWinUI::HandleMessage(msg, nullptr);
    }
}

TEST_F(ModalMessageBox, ShellsPhaseIsBegunAndEndedOnce)
{
    phase.pWindow = &Open();
    const size_t nForms = piWindow->GetChildFormCount();
    // With a host set, the box uses it for the phase even though Open has also named a main form.
    OZModalPhase::SetHost(&phase);
    // Closing the form without pressing a button counts as Cancel, so the call returns 8.
    After(50, [&] { piWindow->GetFocusedForm()->Close(); });
    After(4000, [] { PostQuitMessage(1); });
    EXPECT_EQ(OZMessageBox(3, L"?", L"Norvane", 2), 8);
    StopTimers();
    EXPECT_EQ(phase.nBegins, 1);
    EXPECT_EQ(phase.nEnds, 1);
    EXPECT_EQ(piWindow->GetChildFormCount(), nForms);
    EXPECT_FALSE(TakeQuit());
}

TEST_F(ModalMessageBox, CentresOnTheLayerAndShowsTitleAndText)
{
    OZRecordingWindow& rWindow = Open();
    OZRect rcBox;
    OZStrW sTitle;
    After(50, [&] {
        OZForm* pBox = rWindow.GetFocusedForm();
        ASSERT_NE(pBox, nullptr);
        // Bounds and title are copied here, as the box is gone once OZMessageBox returns.
        rcBox = *pBox->GetBounds();
        sTitle = pBox->GetFrame().GetCaption()->GetTitle()->GetText();
        pBox->Close();
    });
    EXPECT_EQ(OZMessageBox(4, L"text", L"Norvane", 4), 8);
    EXPECT_EQ(rcBox, OZRect(120, 165, 400, 150));   // (640 - 400) / 2, (480 - 150) / 2
    EXPECT_EQ(sTitle, L"Norvane");
}

TEST_F(ModalMessageBox, DefaultSkinHasTheTextAndAButtonTemplateInsideTheBox)
{
    // Replaces the test form from SetUp with the default skin's own, so exact positions are
    // unknown and only limits are checked.
    OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox,
                                 OZTestFolder::Root() + L"skins\\default\\forms\\messagebox.xml");
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Load(OZTestFolder::Root() + L"skins\\default\\styles.xml"));
    // The styles are loaded before the box is built from the form that goes with them.
    OZSkin::LoadStyles(styles.GetRoot());
    OZFormGL* pBox = CreateMessageBoxForm(11, 8);
    EXPECT_GT(pBox->GetFrame().GetCaption()->GetBounds()->height, 0);
    EXPECT_NE(OZWinUIContext::_sDefault.GetControl<OZLabel>("msgtext"), nullptr);
    const ROW row = RowOf(pBox);
    ASSERT_EQ(row.vpButtons.size(), 3u);
    const OZRect& rcClient = *pBox->GetFrame().GetClient()->GetBounds();
    for (OZButton* pButton : row.vpButtons)
    {
        const OZRect& rc = *pButton->GetBounds();
        EXPECT_GE(rc.left, 0);
        // The right and bottom edges may reach the last column and row of the client but not pass
        // them: in a client 400 wide that is 399.
        EXPECT_LE(rc.right, rcClient.width - 1);
        EXPECT_LE(rc.bottom, rcClient.height - 1);
    }
    pBox->Release();
    // The styles are shared by the whole process, so they are dropped again for the tests that
    // follow.
    OZSkin::Clear();
}

}   // namespace
