// The edit field: caret and selection keys, the length limit and the character set, the Windows
// clipboard (copy, cut, paste, paste listeners, blocks without a terminator), focus from a click or
// otherwise, scrolling a long text, the blink, and its skin keys.
#include "support/OZTestListeners.h"
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZEdit.h"

#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSystemClipboard.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZDC.h"
#include "gui/OZForm.h"
#include "gui/OZFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <string>

namespace {

const OZModifiers kNone;
const OZModifiers kLeft(1, 0, 0, 0);
const OZModifiers kShift(0, 0, 1, 0);
const OZModifiers kCtrl(0, 1, 0, 0);

// Stands in for a form's frame: keeps the focused control as the frame does (visible, enabled,
// capturing controls only; the old one hears the loss first).
class OZFocusHost : public OZControl
{
public:
    using OZControl::OZControl;
    void SetFocus(OZControl* arg_pControl) override
    {
        if (!arg_pControl->IsVisible() || !arg_pControl->IsEnabled() || !arg_pControl->CanCapture() ||
            arg_pControl == pFocused)
            return;
        if (OZControl* pOld = pFocused)
        {
            pOld->SetFocused(0);
            pOld->OnFocus(0);
        }
        pFocused = arg_pControl;
        arg_pControl->SetFocused(1);
        arg_pControl->OnFocus(1);
    }
    void KillFocus(OZControl* arg_pControl) override
    {
        if (arg_pControl != pFocused)
            return;
        arg_pControl->SetFocused(0);
        arg_pControl->OnFocus(0);
        pFocused = nullptr;
    }
    OZControl* pFocused = nullptr;
};

// An edit field read from a skin element inside a focus host, on the fake device.
struct EDITTREE
{
    explicit EDITTREE(const std::string& arg_sElement, const std::string& arg_sStyles = "<styles/>")
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(arg_sStyles));
        OZSkin::LoadStyles(styles.GetRoot());
        piHost = GuiTest::NewRoot<OZFocusHost>();
        piHost->SetBounds(0, 0, 300, 200);
        piHost->SetRenderer(ui.piRenderer);
        pEdit = GuiTest::NewChild<OZEdit>(piHost.PObject());
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse(arg_sElement)) << arg_sElement;
        pEdit->ReadSkin(doc.GetRoot(), nullptr);
        pEdit->Validate();
    }
    ~EDITTREE()
    {
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        OZSkin::Clear();
    }
    EDITTREE(const EDITTREE&) = delete;
    EDITTREE& operator=(const EDITTREE&) = delete;

    void Type(const std::wstring& arg_sText)
    {
        for (wchar_t c : arg_sText)
            pEdit->KeyDown(OZKey(std::towupper(c), c), kNone);
    }
    void Key(uint32_t arg_nCode, const OZModifiers& arg_rModifiers = kNone)
    {
        pEdit->KeyDown(OZKey(arg_nCode, 0), arg_rModifiers);
    }

    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFocusHost> piHost;
    OZEdit* pEdit;
};

// The pixel width of a text in the default font, as the field measures it.
int32_t WidthOf(const OZStrW& arg_sText)
{
    OZDC dc;
    OZFont font = OZSkin::FindPara("")._oFont;   // the font of a field without a paragraph style
    OZRect rc;
    OZFont::MeasureText(rc, arg_sText, font.GetHandle(), 0, DT_SINGLELINE, dc);
    return arg_sText.empty() ? 0 : rc.width;
}

// Puts the bytes on the Windows clipboard as Unicode text, exactly as given (no terminator added).
void PutRawText(const void* arg_pBytes, size_t arg_nSize)
{
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE, arg_nSize);
    std::memcpy(GlobalLock(hBlock), arg_pBytes, arg_nSize);
    GlobalUnlock(hBlock);
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, hBlock));
    CloseClipboard();
    DestroyWindow(hwnd);
}

TEST(Edit, CaretAndSelectionKeys)
{
    struct STEP
    {
        uint32_t nKey;
        wchar_t cChar;
        OZModifiers modifiers;
        const wchar_t* pszText;
        uint32_t nCaret, nAnchor;
    };
    const STEP aSteps[] = {
        {VK_LEFT, 0, kNone, L"abcd", 0, 0},     // at 0 it stays
        {VK_END, 0, kShift, L"abcd", 4, 0},     // selects to the end
        {VK_RIGHT, 0, kNone, L"abcd", 4, 4},    // at the end it stays; the selection goes
        {VK_HOME, 0, kNone, L"abcd", 0, 0},     //
        {VK_RIGHT, 0, kShift, L"abcd", 1, 0},   //
        {VK_RIGHT, 0, kShift, L"abcd", 2, 0},   //
        {VK_DELETE, 0, kNone, L"cd", 0, 0},     // deletes the selection
        {VK_DELETE, 0, kNone, L"d", 0, 0},      // the character after the caret
        {VK_END, 0, kNone, L"d", 1, 1},         //
        {VK_DELETE, 0, kNone, L"d", 1, 1},      // nothing after the end
        {VK_BACK, 0, kNone, L"", 0, 0},         // the character before the caret
        {VK_BACK, 0, kNone, L"", 0, 0},         // nothing before 0
        {'X', L'x', kNone, L"x", 1, 1},         //
        {'Y', L'y', kNone, L"xy", 2, 2},        //
        {'A', L'a', kCtrl, L"xy", 2, 0},        // selects all, types nothing
        {'Z', L'z', kNone, L"z", 1, 1},         // typing replaces the selection
        {VK_ESCAPE, 27, kNone, L"z", 1, 1},     // Escape, Tab and Alt types nothing
        {VK_TAB, 9, kNone, L"z", 1, 1},         //
        {'Q', L'q', OZModifiers(0, 0, 0, 1), L"z", 1, 1},
        {VK_HOME, 0, kNone, L"z", 0, 0},   //
        {'W', L'w', kNone, L"wz", 1, 1},   // inserted at the caret
    };
    EDITTREE edit("<edit rect=\"0 0 200 20\" maxChars=\"10\"/>");
    edit.pEdit->SetText(L"abcd");
    for (const STEP& step : aSteps)
    {
        edit.pEdit->KeyDown(OZKey(step.nKey, step.cChar), step.modifiers);
        EXPECT_EQ(edit.pEdit->GetText(), step.pszText) << step.nKey;
        EXPECT_EQ(edit.pEdit->GetCaret(), step.nCaret) << step.nKey;
        EXPECT_EQ(edit.pEdit->GetAnchor(), step.nAnchor) << step.nKey;
    }
}

TEST(Edit, LengthLimitAndCharacterSetsFilterTypingButNotPaste)
{
    struct CASE
    {
        const char* pszKeys;
        const wchar_t* pszTyped;
        const wchar_t* pszText;
    };
    const CASE aCases[] = {
        {"maxChars=\"3\"", L"abcde", L"abc"},    {"charset=\"num\"", L"a1b2-3", L"123"},
        {"charset=\"alpha\"", L"a1b2-3", L"ab"}, {"charset=\"alphanum\"", L"a1b2-3", L"a1b23"},
        {"charset=\"other\"", L"a1-", L"a1-"},   {"", L"a1 -", L"a1 -"},
    };
    for (const CASE& c : aCases)
    {
        EDITTREE edit(std::string("<edit rect=\"0 0 200 20\" ") + c.pszKeys + "/>");
        edit.Type(c.pszTyped);
        EXPECT_EQ(edit.pEdit->GetText(), c.pszText) << c.pszKeys;
        EXPECT_EQ(edit.pEdit->GetCaret(), std::wcslen(c.pszText)) << c.pszKeys;
    }
    EDITTREE digits("<edit rect=\"0 0 200 20\" charset=\"num\" maxChars=\"6\"/>");
    digits.Type(L"12");
    OZSystemClipboard::SetText(L"x9yz5");
    digits.Key('V', kCtrl);
    EXPECT_EQ(digits.pEdit->GetText(), L"12x9yz");   // pasted as it is, cut to the limit
    EXPECT_EQ(digits.pEdit->GetCaret(), 6u);
}

TEST(Edit, CopyCutAndPasteThroughTheWindowsClipboard)
{
    EDITTREE edit("<edit rect=\"0 0 200 20\"/>");
    edit.pEdit->SetText(L"abc");
    edit.Key(VK_END);
    OZSystemClipboard::SetText(L"keep");
    edit.Key('C', kCtrl);   // nothing selected: the clipboard keeps its text
    edit.Key('X', kCtrl);   // deletes the character before the caret, copies nothing
    EXPECT_EQ(edit.pEdit->GetText(), L"ab");
    EXPECT_EQ(OZSystemClipboard::GetText(), L"keep");

    edit.Key(VK_HOME);
    edit.Key(VK_RIGHT, kShift);
    edit.Key('C', kCtrl);
    EXPECT_EQ(OZSystemClipboard::GetText(), L"a");
    edit.Key(VK_END);
    edit.Key(VK_LEFT, kShift);   // the anchor after the caret
    edit.Key('X', kCtrl);
    EXPECT_EQ(OZSystemClipboard::GetText(), L"b");
    EXPECT_EQ(edit.pEdit->GetText(), L"a");

    // Paste listeners see the text first and may change it.
    struct UPPER : public IEventValue1<OZStrW&>
    {
        using IEventValue1<OZStrW&>::Fire;
        void Fire(OZStrW& arg_rsText, uint64_t) override
        {
            for (wchar_t& c : arg_rsText)
                c = std::towupper(c);
        }
    };
    auto piUpper = ValueTest::New<UPPER>();
    auto piPlain = ValueTest::New<ValueTest::OZPlainCounter>();
    edit.pEdit->_evPaste.Add(piUpper, 0);
    edit.pEdit->_evPaste.Add(piPlain, 4);
    edit.Key('V', kCtrl);
    EXPECT_EQ(edit.pEdit->GetText(), L"aB");
    EXPECT_EQ(piPlain->vnUsers, (std::vector<uint64_t>{4}));

    // A block another program left without a terminator is read no further than it reaches.
    const wchar_t aRaw[] = {L'x', L'y', L'z'};
    PutRawText(aRaw, sizeof(aRaw));
    edit.Key('V', kCtrl);
    // Wine: the system ends such a block with a terminator in place of its last character.
    EXPECT_TRUE(edit.pEdit->GetText() == L"aBXYZ" || edit.pEdit->GetText() == L"aBXY");
    edit.pEdit->SetText(L"aBXYZ");

    // No text on the clipboard: nothing pasted, no listener called.
    OZSystemClipboard::SetFloat(1.0f);
    edit.Key('V', kCtrl);
    EXPECT_EQ(edit.pEdit->GetText(), L"aBXYZ");
    EXPECT_EQ(piPlain->vnUsers.size(), 2u);
}

TEST(Edit, ClickPlacesTheCaretOtherFocusSelectsAllLeavingDropsTheSelection)
{
    EDITTREE edit("<edit rect=\"10 10 200 20\"/>");
    edit.pEdit->SetText(L"mmmmm");
    // Just right of the second character's end: the caret goes after it.
    edit.piHost->MouseDown(OZPoint(10 + WidthOf(L"mm") + 1, 15), kLeft);
    edit.piHost->MouseUp(OZPoint(10 + WidthOf(L"mm") + 1, 15), kLeft);
    EXPECT_TRUE(edit.pEdit->IsFocused());
    EXPECT_EQ(edit.pEdit->GetCaret(), 2u);
    EXPECT_FALSE(edit.pEdit->HasSelection());
    EXPECT_TRUE(edit.pEdit->GetBlinkTimer().IsRunning());
    // Dragging with the left button extends the selection.
    edit.pEdit->MouseMove(OZPoint(WidthOf(L"mmmm") + 1, 5), kLeft);
    EXPECT_EQ(edit.pEdit->GetCaret(), 4u);
    EXPECT_EQ(edit.pEdit->GetAnchor(), 2u);

    edit.piHost->KillFocus(edit.pEdit);
    EXPECT_EQ(edit.pEdit->GetCaret(), 4u);
    EXPECT_FALSE(edit.pEdit->HasSelection());
    EXPECT_FALSE(edit.pEdit->GetBlinkTimer().IsRunning());

    edit.piHost->SetFocus(edit.pEdit);   // not by a click: everything selected
    EXPECT_EQ(edit.pEdit->GetAnchor(), 0u);
    EXPECT_EQ(edit.pEdit->GetCaret(), 5u);
}

TEST(Edit, FocusThroughAFormsFrame)
{
    GuiTest::FAKEUI ui;
    OZSkin::Clear();
    OZForm* pForm = new OZForm(nullptr, "editing", 0);
    OZAutoInterface<OZForm> piForm(pForm);
    pForm->Release();
    pForm->SetBounds(0, 0, 300, 200);
    OZEdit* apEdits[2] = {new OZEdit(nullptr), new OZEdit(nullptr)};
    for (int i = 0; i < 2; ++i)
    {
        pForm->ClientAdd(apEdits[i]);
        apEdits[i]->Release();
        apEdits[i]->SetBounds(10, 10 + 30 * i, 120, 20);
        apEdits[i]->SetText(L"mmmm");
    }
    OZFrame& rFrame = pForm->GetFrame();
    const OZRect* pClient = rFrame.GetClient()->GetBounds();
    const OZPoint ptClick(pClient->left + 10 + WidthOf(L"m") + 1, pClient->top + 15);
    rFrame.MouseDown(ptClick, kLeft);
    rFrame.MouseUp(ptClick, kLeft);
    EXPECT_TRUE(apEdits[0]->IsFocused());
    EXPECT_EQ(apEdits[0]->GetCaret(), 1u);
    EXPECT_FALSE(apEdits[0]->HasSelection());
    rFrame.KeyDown(OZKey('X', L'x'), kNone);   // keys reach the focused field
    EXPECT_EQ(apEdits[0]->GetText(), L"mxmmm");

    rFrame.KeyDown(OZKey(VK_TAB, 9), kNone);   // Tab moves the focus: the next field selects all
    EXPECT_FALSE(apEdits[0]->IsFocused());
    EXPECT_FALSE(apEdits[0]->HasSelection());
    EXPECT_EQ(apEdits[0]->GetCaret(), 2u);
    EXPECT_TRUE(apEdits[1]->IsFocused());
    EXPECT_EQ(apEdits[1]->GetAnchor(), 0u);
    EXPECT_EQ(apEdits[1]->GetCaret(), 4u);
    OZControl::_pHovered = OZControl::_pCaptured = nullptr;
}

TEST(Edit, FieldFocusedBeforeItsFirstPaintShowsItsText)
{
    // A form that opens with a focused field: the focus selects the whole text before the field was
    // ever drawn, and the text must stay in view.
    GuiTest::FAKEUI ui;
    OZSkin::Clear();
    auto piHost = GuiTest::NewRoot<OZFocusHost>();
    piHost->SetBounds(0, 0, 300, 200);
    piHost->SetRenderer(ui.piRenderer);
    OZEdit* pEdit = GuiTest::NewChild<OZEdit>(piHost.PObject());
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<edit rect=\"10 10 150 24\" text=\"focused\"/>"));
    pEdit->ReadSkin(doc.GetRoot(), nullptr);
    ASSERT_NE(pEdit->GetText(), L"");
    piHost->SetFocus(pEdit);
    EXPECT_EQ(pEdit->GetAnchor(), 0u);
    EXPECT_EQ(pEdit->GetCaret(), static_cast<uint32_t>(pEdit->GetText().size()));
    EXPECT_EQ(pEdit->GetScroll(), 0);
    EXPECT_EQ(pEdit->GetCaretX(), WidthOf(pEdit->GetText()));

    // The first paint draws the text from the start of the text area.
    ui.piWinGL->vCalls.clear();
    pEdit->Validate();
    const std::vector<GuiTest::FAKECALL> vTexts = ui.piWinGL->CallsOf("DrawText");
    ASSERT_EQ(vTexts.size(), 1u);
    EXPECT_EQ(vTexts[0].sSurface, pEdit->GetText());
    EXPECT_EQ(vTexts[0].oQuad.topLeft.x, 0) << "the text's left edge in the text area";
}

TEST(Edit, LongTextScrollsToKeepTheCaretInside)
{
    EDITTREE edit("<edit rect=\"0 0 60 20\"/>");
    edit.piHost->SetFocus(edit.pEdit);
    const int32_t nArea = edit.pEdit->GetTextArea().right - edit.pEdit->GetTextArea().left;
    for (int i = 0; i < 30; ++i)
    {
        edit.Type(L"m");
        EXPECT_GE(edit.pEdit->GetCaretX(), 0);
        EXPECT_LE(edit.pEdit->GetCaretX(), nArea);
    }
    EXPECT_LT(edit.pEdit->GetScroll(), -WidthOf(std::wstring(20, L'm')));
    edit.Key(VK_HOME);
    EXPECT_EQ(edit.pEdit->GetScroll(), 0);
    EXPECT_EQ(edit.pEdit->GetCaretX(), 0);
}

TEST(Edit, CaretBlinksOnlyWhileFocused)
{
    EDITTREE edit("<edit rect=\"0 0 100 20\" backDef=\"off\"/>");
    edit.pEdit->SetText(L"ab");
    const auto Draws = [&edit] {
        edit.ui.piWinGL->vCalls.clear();
        edit.pEdit->Render(0);
        return edit.ui.piWinGL->CallsOf("Draw").size();
    };
    EXPECT_EQ(Draws(), 2u);   // background and text
    edit.piHost->SetFocus(edit.pEdit);
    EXPECT_EQ(Draws(), 3u);   // and the caret
    edit.pEdit->OnTimer(500, 0);
    EXPECT_EQ(edit.pEdit->GetCaretPhase(), 0u);
    EXPECT_EQ(Draws(), 2u);
    edit.Key(VK_LEFT);   // a moved caret shows at once
    EXPECT_EQ(edit.pEdit->GetCaretPhase(), 1u);
    EXPECT_EQ(Draws(), 3u);
}

TEST(Edit, SkinKeysAndTextListeners)
{
    struct TEXTS : public IEventValue1<const OZStrW&>
    {
        using IEventValue1<const OZStrW&>::Fire;
        void Fire(const OZStrW& arg_sText, uint64_t) override { vsTexts.push_back(arg_sText); }
        std::vector<OZStrW> vsTexts;
    };
    auto piTexts = ValueTest::New<TEXTS>();
    OZWinUIContext::Register("edit_changed", piTexts);
    EDITTREE edit("<edit rect=\"0 0 100 20\" style=\"field\" text=\"no_key\" event=\"edit_changed\"/>",
                  "<styles><edit name=\"field\" selColor=\"ff00ff00\" blinkTime=\"250\" maxChars=\"2\" "
                  "text=\"ignored\"/></styles>");
    OZWinUIContext::Unregister("edit_changed");
    EXPECT_EQ(edit.pEdit->GetText(), L"NL->no_key!");   // "maxChars" and "text" are the element's own
    EXPECT_EQ(edit.pEdit->GetSelectionColor(), 0xFF00FF00u);
    EXPECT_EQ(edit.pEdit->GetBlinkTimer().GetInterval(), 250u);
    edit.pEdit->SetText(L"NL->no_key!");
    edit.pEdit->SetText(L"b");
    // The handler is attached after the skin's text is set; it hears changes only.
    EXPECT_EQ(piTexts->vsTexts, std::vector<OZStrW>{L"b"});
    EXPECT_EQ(edit.pEdit->GetText(), L"b");
}

}   // namespace
