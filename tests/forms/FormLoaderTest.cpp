// The form loader: a dialog file read in its key order (dialog handlers first, visible before the
// bounds, the caption and its buttons, the controls last), the dialog results, and the "form" state
// element written back.
#include "forms/FormTestSupport.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormTest;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

OZXmlDocument LoadSkin(const wchar_t* arg_pszFile)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Load(OZStrW(L"skins\\") + arg_pszFile)) << "run from the test folder";
    return doc;
}

// Notes whether the form was already visible when it was first moved.
class OZMoveWatch : public IEventValue1<const OZPoint&>
{
public:
    explicit OZMoveWatch(OZForm* arg_pForm) : _pForm(arg_pForm) {}
    using IEventValue1<const OZPoint&>::Fire;
    void Fire(const OZPoint&, uint64_t) override { vnVisible.push_back(_pForm->IsVisible()); }
    std::vector<uint32_t> vnVisible;

private:
    OZForm* _pForm;
};

struct SKIN
{
    SKIN()
    {
        OZSkin::Clear();
        OZXmlDocument styles = LoadSkin(L"styles.xml");
        OZSkin::LoadStyles(styles.GetRoot());
        piTop = NewTop(&vsLog, 400, 300);
    }
    ~SKIN() { OZSkin::Clear(); }
    CLEAN clean;
    OZWinUIContext context;   // outlives the forms and controls registered in it
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
};

TEST(FormLoader, DialogFileIsReadInItsKeyOrder)
{
    SKIN skin;
    OZLogForm* pDialog = NewForm(skin.piTop.PObject(), "ask", 1, &skin.vsLog);
    pDialog->Show(0, 0);
    auto piWatch = NewListener<OZMoveWatch>(pDialog);
    pDialog->_evMove.Add(piWatch, 0);
    OZXmlDocument doc = LoadSkin(L"dialog.xml");
    pDialog->ReadSkin(doc.GetRoot(), &skin.context);

    // "visible" comes before "rect": the form is shown when it is placed.
    EXPECT_EQ(piWatch->vnVisible, (std::vector<uint32_t>{1}));
    EXPECT_EQ(*pDialog->GetBounds(), OZRect(40, 30, 200, 120));
    OZFrame& rFrame = pDialog->GetFrame();
    EXPECT_EQ(pDialog->GetBorder(), 4);
    EXPECT_EQ(rFrame.GetBorder(), 4);
    EXPECT_EQ(rFrame.IsNoSize(), 1u);
    EXPECT_EQ(rFrame.GetLook().asNames[OZAnimStyle::kDiffuse], L"dialogback");
    OZCaption* pCaption = rFrame.GetCaption();
    EXPECT_EQ(*pCaption->GetBounds(), OZRect(4, 4, 192, 20));
    EXPECT_EQ(pCaption->GetBackgroundName(0), L"capoff");
    EXPECT_EQ(pCaption->GetBackgroundName(1), L"capon");
    // Shown with notify, the dialog took the focus: its caption shows the active background.
    EXPECT_EQ(pCaption->GetBackground().asNames[OZAnimStyle::kDiffuse], L"capon");
    EXPECT_EQ(skin.piTop->pFocused, pDialog);
    EXPECT_EQ(pCaption->GetTitle()->GetText(), OZLoc::Text(L"Ask", OZStrW(), OZStrW()));
    // The close button counts its x from the caption's right edge; "max" is never made with nosize.
    OZCaption::OZCapBtn* pClose = pCaption->GetButton(OZCaption::kClose);
    ASSERT_NE(pClose, nullptr);
    EXPECT_EQ(*pClose->GetBounds(), OZRect(172, 2, 16, 16));
    EXPECT_EQ(pClose->GetBackgroundLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kOvr), L"btnon");
    EXPECT_EQ(pClose->GetIconLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kDef), L"cross");
    EXPECT_EQ(pCaption->GetButton(OZCaption::kMaximize), nullptr);
    ASSERT_NE(rFrame.GetStatusBar(), nullptr);
    EXPECT_EQ(*rFrame.GetClient()->GetBounds(), OZRect(4, 24, 192, 82));

    // The handlers were entered before the controls were built: the button closes the dialog.
    OZControl* pRetry = skin.context.GetControl<OZControl>("retry");
    ASSERT_NE(pRetry, nullptr);
    EXPECT_EQ(pRetry->GetParent(), rFrame.GetClient());
    pDialog->MouseDown(OZPoint(20, 40), kLeft);
    pDialog->MouseUp(OZPoint(20, 40), kLeft);
    EXPECT_EQ(pDialog->GetModalResult(), 16u);
    EXPECT_EQ(pDialog->IsVisible(), 0u);
}

// A docked panel reads its skin when it first shows, maximised in its place by then: it goes on
// filling the place (the MIDI monitor stood at its skin's width, cut at the main window's edge).
TEST(FormLoader, AMaximisedFormReadingItsSkinKeepsFillingItsParent)
{
    SKIN skin;
    OZLogForm* pPanel = NewForm(skin.piTop.PObject(), "panel", 0, &skin.vsLog);
    pPanel->Maximize();
    OZXmlDocument doc = LoadSkin(L"dialog.xml");
    pPanel->ReadSkin(doc.GetRoot(), &skin.context);
    const OZRect& rcClient = *skin.piTop->GetFrame().GetClient()->GetBounds();
    const int32_t b = pPanel->GetBorder();
    EXPECT_EQ(pPanel->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
    EXPECT_EQ(pPanel->GetBounds()->width, rcClient.width + 2 * b);
    EXPECT_EQ(pPanel->GetBounds()->height, rcClient.height + 2 * b);
}

TEST(FormLoader, WithoutCaptionHeightTheCaptionKeysAreIgnored)
{
    SKIN skin;
    OZLogForm* pForm = NewForm(skin.piTop.PObject(), "plain", 0, &skin.vsLog);
    OZXmlDocument doc = LoadSkin(L"plain.xml");
    pForm->ReadSkin(doc.GetRoot(), nullptr);
    OZCaption* pCaption = pForm->GetFrame().GetCaption();
    EXPECT_EQ(pCaption->GetBounds()->height, 0);
    EXPECT_EQ(pCaption->GetBackgroundName(0), L"");
    EXPECT_EQ(pForm->GetBorder(), 2);
    EXPECT_EQ(*pForm->GetBounds(), OZRect(5, 6, 50, 40));
    // Without nosize the maximise button is made: x 4 from the right of a 46-wide caption.
    OZCaption::OZCapBtn* pMax = pCaption->GetButton(OZCaption::kMaximize);
    ASSERT_NE(pMax, nullptr);
    EXPECT_EQ(pMax->GetBounds()->left, 26);
    // A null element reads nothing at all.
    pForm->ReadSkin(OZXmlElement(), nullptr);
    EXPECT_EQ(*pForm->GetBounds(), OZRect(5, 6, 50, 40));
}

TEST(FormLoader, DialogHandlersGiveTheirResultsAndLeaveWithTheirForm)
{
    SKIN skin;
    const struct
    {
        const char* pszName;
        uint32_t nResult;
    } aHandlers[] = {{"dlgYes", 1},     {"dlgNo", 2},     {"dlgOk", 4},    {"dlgCancel", 8},
                     {"dlgIgnore", 32}, {"dlgRetry", 16}, {"dlgAbort", 64}};
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<form/>"));
    for (OZWinUIContext* pContext : {&skin.context, static_cast<OZWinUIContext*>(nullptr)})
    {
        OZLogForm* pForm = new OZLogForm(nullptr, "", 0, &skin.vsLog);
        pForm->ReadSkin(doc.GetRoot(), pContext);
        for (const auto& rHandler : aHandlers)
        {
            OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(rHandler.pszName, pContext);
            ASSERT_TRUE(piHandler.IsValid()) << rHandler.pszName;
            pForm->Show(1, 0);
            piHandler->Fire(0);
            EXPECT_EQ(pForm->GetModalResult(), rHandler.nResult) << rHandler.pszName;
            EXPECT_EQ(pForm->IsVisible(), 0u) << rHandler.pszName;
        }
        // A later form takes the names over; the first form's death leaves them to it.
        OZLogForm* pLater = new OZLogForm(nullptr, "", 0, &skin.vsLog);
        pLater->ReadSkin(doc.GetRoot(), pContext);
        pForm->Release();
        ASSERT_TRUE(OZWinUIContext::LookupIn("dlgOk", pContext).IsValid());
        OZWinUIContext::LookupIn("dlgOk", pContext)->Fire(0);
        EXPECT_EQ(pLater->GetModalResult(), 4u);
        pLater->Release();
        for (const auto& rHandler : aHandlers)
            EXPECT_FALSE(OZWinUIContext::LookupIn(rHandler.pszName, pContext).IsValid()) << rHandler.pszName;
    }
}

TEST(FormLoader, NamedFormsAreFoundWhileTheyLive)
{
    CLEAN clean;
    OZLogForm* pFirst = new OZLogForm(nullptr, "mixer", 0, nullptr);
    EXPECT_EQ(OZForm::Find("mixer"), pFirst);
    EXPECT_EQ(OZForm::Find("unknown"), nullptr);
    pFirst->Release();
    EXPECT_EQ(OZForm::Find("mixer"), nullptr);
}

TEST(FormLoader, StateElementRecordsClientFormsWithTheirNormalBounds)
{
    CLEAN clean;
    std::vector<std::string> vsLog;
    auto piTop = NewTop(&vsLog, 400, 300);
    OZLogForm* pPanel = NewForm(piTop.PObject(), "panel", 0, &vsLog);
    pPanel->SetBounds(1, 2, 30, 40);
    pPanel->SetEnabled(0);
    OZLogForm* pBig = NewForm(piTop.PObject(), "big", 0, &vsLog);
    pBig->SetBounds(10, 20, 100, 50);
    pBig->Maximize();
    pBig->Layout();
    OZLogForm* pHint = NewForm(piTop.PObject(), "hint", 1, &vsLog);   // child forms are not written
    pHint->Show(0, 0);
    OZLogForm* pSmall = NewForm(pPanel, "small", 0, &vsLog);
    pSmall->SetBounds(3, 4, 5, 6);
    pSmall->Minimize();

    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<workspace/>"));
    OZXmlElement root = doc.GetRoot();
    piTop->SaveState(root);
    const std::string sText = doc.ToString();
    // Each element's attributes in the order id, bounds, visible, enabled, state; a client form's
    // element inside its parent's.
    const char* const apszExpected[] = {
        R"(<form id="top" bounds="0 0 400 300" visible="true" enabled="true" state="normal")",
        R"(<form id="panel" bounds="1 2 30 40" visible="true" enabled="false" state="normal")",
        R"(<form id="small" bounds="3 4 5 6" visible="true" enabled="true" state="min")",
        R"(<form id="big" bounds="10 20 100 50" visible="true" enabled="true" state="max")",
    };
    size_t nAt = 0;
    for (const char* pszExpected : apszExpected)
    {
        const size_t nFound = sText.find(pszExpected, nAt);
        ASSERT_NE(nFound, std::string::npos) << pszExpected << "\n" << sText;
        nAt = nFound;
    }
    EXPECT_EQ(sText.find("hint"), std::string::npos);
    // The top form's element is the workspace's last child and holds the client forms in order.
    OZXmlElement top = root.FirstChild("form");
    ASSERT_TRUE(top.IsValid());
    EXPECT_EQ(top.GetAttrStr("id"), "top");
    EXPECT_EQ(top.FirstChild("form").GetAttrStr("id"), "panel");
    EXPECT_EQ(top.FirstChild("form").NextSibling("form").GetAttrStr("id"), "big");
}

}   // namespace
