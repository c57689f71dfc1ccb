// The about box: its information text for the version kinds and the processor's SSE generations, the
// default skin's form (every text a key of the language file, the label filled), the named handler
// "about" (replaced by a later box, taken back by its own box only), and the box run modally over a
// real window drawn by the CPU back end with the default skin, closed by its OK button, twice. The
// box is saved as about-box.png beside the test program.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "app/OZAbout.h"
#include "app/OZApplication.h"
#include "app/OZVersion.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZSystem.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZFormGL.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZLabel.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace WindowTest;
using namespace ModalTest;

const uint32_t kAllSse = OZSystem::kSSE | OZSystem::kSSE2 | OZSystem::kSSE3;

// Every "text" attribute of the element and its descendants.
void CollectTexts(const OZXmlElement& arg_rElement, std::vector<OZStrW>& arg_rvsKeys)
{
    if (!arg_rElement.IsValid())
        return;
    const OZStrW sKey = arg_rElement.GetAttrStrW("text");
    if (!sKey.empty())
        arg_rvsKeys.push_back(sKey);
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
        CollectTexts(child, arg_rvsKeys);
}

// The program's version and feature mask as the test sets them, put back afterwards.
class About : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OZLoc::SetFolder(OZTestFolder::Root() + L"langs\\");
        OZLoc::SetLanguage(L"en");
        OZSettingsStore::SetFilePath(OZAbout::kFileAbout, OZTestFolder::Root() + L"skins\\default\\forms\\about.xml");
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        ASSERT_TRUE(styles.Load(OZTestFolder::Root() + L"skins\\default\\styles.xml"));
        OZSkin::LoadStyles(styles.GetRoot());
    }
    void TearDown() override
    {
        StopTimers();
        OZApplication::_sVersion = versionBefore;
        OZSystem::_sCpuFeatures = nFeaturesBefore;
        OZSkin::Clear();
    }

    const OZVersion versionBefore = OZApplication::_sVersion;
    const uint32_t nFeaturesBefore = OZSystem::_sCpuFeatures;
};

TEST_F(About, InfoTextTellsVersionKindAndSseGenerations)
{
    const struct
    {
        OZVersion version;
        uint32_t nFeatures;
        const wchar_t* pszText;
    } aCases[] = {
        {OZVersion(1, 2, 3, 4, 0), 0, L"Version 1.2.3.4 [64-bit]\n"},
        {OZVersion(1, 2, 3, 4, 0), kAllSse, L"Version 1.2.3.4 [64-bit, SSE|SSE2|SSE3]\n"},
        {OZVersion(1, 2, 3, 4, 2), 0, L"Version 1.2.3.4b [64-bit]\n"},
        {OZVersion(1, 2, 3, 4, 2), kAllSse, L"Version 1.2.3.4b [64-bit, SSE|SSE2|SSE3]\n"},
        {OZVersion(1, 2, 3, 4, 5), 0, L"Version 1.2.3.4d [64-bit]\n"},
        {OZVersion(1, 2, 3, 4, 5), kAllSse, L"Version 1.2.3.4d [64-bit, SSE|SSE2|SSE3]\n"},
        {OZVersion(0, 0, 0, 0, 0), OZSystem::kSSE | OZSystem::kSSE2, L"Version 0.0.0.0 [64-bit, SSE|SSE2]\n"},
        // Later generations are not named; a kind of no meaning adds nothing.
        {OZVersion(12, 0, 65535, 7, 3), OZSystem::kSSE41 | OZSystem::kSSE42, L"Version 12.0.65535.7 [64-bit]\n"},
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(OZAbout::_InfoText(rCase.version, rCase.nFeatures), rCase.pszText) << rCase.version.nKind;
}

TEST_F(About, DefaultSkinFormShowsTheProgramsVersionInItsLabel)
{
    // Every text the skin names is a key of the language file.
    OZXmlDocument skin = OZXmlDocument::New();
    ASSERT_TRUE(skin.Load(OZTestFolder::Root() + L"skins\\default\\forms\\about.xml"));
    std::vector<OZStrW> vsKeys;
    CollectTexts(skin.GetRoot(), vsKeys);
    EXPECT_GE(vsKeys.size(), 3u);
    for (const OZStrW& rsKey : vsKeys)
        EXPECT_NE(OZLoc::Text(rsKey).rfind(L"NL->", 0), 0u) << std::string(rsKey.begin(), rsKey.end());

    OZApplication::_sVersion = OZVersion(3, 1, 0, 27, OZVersion::kPreRelease);
    OZSystem::_sCpuFeatures = kAllSse;
    OZAbout about(nullptr);
    OZFormGL* pForm = about._CreateForm();
    auto* pInfo = OZWinUIContext::_sDefault.GetControl<OZLabel>("lbl_about_info");
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->GetText(), L"Version 3.1.0.27b [64-bit, SSE|SSE2|SSE3]\n");
    EXPECT_EQ(pForm->IsVisible(), 0u) << "built, not shown";
    EXPECT_EQ(pForm->GetFrame().GetCaption()->GetTitle()->GetText(), L"About Norvane");
    // Every control lies inside the client area.
    OZControl* pClient = pForm->GetFrame().GetClient();
    const OZRect& rcClient = *pClient->GetBounds();
    ASSERT_GE(pClient->GetChildCount(), 2u);
    for (size_t i = 0; i < pClient->GetChildCount(); ++i)
    {
        const OZRect& rc = *pClient->GetChild(i)->GetBounds();
        EXPECT_GE(rc.left, 0);
        EXPECT_GE(rc.top, 0);
        EXPECT_LE(rc.right, rcClient.width - 1);
        EXPECT_LE(rc.bottom, rcClient.height - 1);
    }
    pForm->Release();
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZLabel>("lbl_about_info"), nullptr);
}

TEST_F(About, SkinWithoutTheLabelBuildsTheFormWithoutText)
{
    OZTestFolder oFolder(L"about-nolabel");
    OZTestFolder::WriteBytes(oFolder.Path(L"about.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                                         "<form rect=\"0 0 200 100\"><client>"
                                                         "<label id=\"other\" rect=\"0 0 50 20\"/>"
                                                         "</client></form>");
    OZSettingsStore::SetFilePath(OZAbout::kFileAbout, oFolder.Path(L"about.xml"));
    OZAbout about(nullptr);
    OZFormGL* pForm = about._CreateForm();
    ASSERT_NE(pForm, nullptr);
    auto* pOther = OZWinUIContext::_sDefault.GetControl<OZLabel>("other");
    ASSERT_NE(pOther, nullptr);
    EXPECT_TRUE(pOther->GetText().empty());
    pForm->Release();
}

TEST_F(About, HandlerAboutBelongsToTheLatestBoxAndLeavesWithIt)
{
    OZWinUIContext::Unregister("about");
    {
        OZAbout first(nullptr);
        const OZAutoInterface<IEvent> piFirst = OZWinUIContext::Lookup("about");
        ASSERT_TRUE(piFirst);
        {
            OZAbout second(nullptr);
            const OZAutoInterface<IEvent> piSecond = OZWinUIContext::Lookup("about");
            ASSERT_TRUE(piSecond);
            EXPECT_NE(piSecond, piFirst) << "a second box replaces the first registration";
        }
        // The second box took its own handler away; the first box's was replaced, not restored.
        EXPECT_FALSE(OZWinUIContext::Lookup("about"));
        OZWinUIContext::Register("about", piFirst);
    }
    EXPECT_FALSE(OZWinUIContext::Lookup("about")) << "the box takes its handler with it";

    // A box whose name another handler took over leaves that handler alone.
    OZAbout box(nullptr);
    OZWinUIContext::Register("about", OZMethod<OZAbout>::Create(&box, &OZAbout::Show));
    const OZAutoInterface<IEvent> piOther = OZWinUIContext::Lookup("about");
    {
        OZAbout later(nullptr);
        OZWinUIContext::Register("about", piOther);
    }
    EXPECT_EQ(OZWinUIContext::Lookup("about"), piOther);
    OZWinUIContext::Unregister("about");
}

// The box over a real window: the CPU back end, the default skin's styles and pictures.
TEST_F(About, OpenedByItsHandlerCentredOverTheBackdropAndClosedByOk)
{
    OZTestLog log(L"NorvaneTest-about", L"About");
    OZAutoInterface<OZWinUI> piRoot = UiTest::NewRoot();
    OZAutoInterface<IRenderer> piRenderer = UiTest::NewRenderer(piRoot);
    auto* pWindow = new OZFormOS(piRenderer);
    OZAutoInterface<OZFormOS> piWindow(pWindow);
    pWindow->Release();
    pWindow->SetFramed(0);
    pWindow->SetBounds(30, 30, 560, 360);
    pWindow->Validate();
    ASSERT_NE(pWindow->GetHwnd(), nullptr);
    ShowWindow(pWindow->GetHwnd(), SW_SHOW);
    KeepOnTop(pWindow->GetHwnd());
    OZAutoInterface<WINGL::IWinGL> piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, pWindow->GetHwnd(), 1);
    ASSERT_TRUE(piGL);
    piRoot->SetRenderer(piGL);
    piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{OZTestFolder::Root() + L"skins\\default\\images.xml"});

    OZApplication::_sVersion = OZVersion(1, 4, 0, 210, OZVersion::kRelease);
    OZSystem::_sCpuFeatures = kAllSse;
    OZTestPhase phase;
    phase.pWindow = pWindow;
    OZAbout about(&phase);
    const OZAutoInterface<IEvent> piHandler = OZWinUIContext::Lookup("about");
    ASSERT_TRUE(piHandler);
    const size_t nFormsBefore = pWindow->GetChildFormCount();   // the window's own (its hint)

    struct SEEN
    {
        OZForm* pForm = nullptr;
        OZRect rcForm;
        OZStrW sInfo;
    };
    std::vector<SEEN> vSeen;
    // Clicks the OK button of the open box in the middle (the box lies on a layer over the window).
    const auto ClickOk = [&](OZForm* arg_pForm) {
        auto* pOk = OZWinUIContext::_sDefault.GetControl<OZButton>("btn_about_ok");
        ASSERT_NE(pOk, nullptr);
        PostClick(pWindow->GetHwnd(), arg_pForm, pOk);
    };
    for (int nShowing = 0; nShowing < 2; ++nShowing)
    {
        After(400, [&, nShowing] {
            SEEN seen;
            seen.pForm = pWindow->GetFocusedForm();
            ASSERT_NE(seen.pForm, nullptr);
            seen.rcForm = *seen.pForm->GetBounds();
            if (auto* pInfo = OZWinUIContext::_sDefault.GetControl<OZLabel>("lbl_about_info"))
                seen.sInfo = pInfo->GetText();
            vSeen.push_back(seen);
            if (nShowing == 0)
            {
                int32_t nWidth = 0, nHeight = 0;
                const std::vector<uint32_t> vPixels = Capture(pWindow->GetHwnd(), nWidth, nHeight);
                // The box's rectangle only: the window around it is the test's.
                std::vector<uint32_t> vBox;
                for (int32_t y = 0; y < seen.rcForm.height; ++y)
                {
                    for (int32_t x = 0; x < seen.rcForm.width; ++x)
                    {
                        const int32_t nX = seen.rcForm.left + x, nY = seen.rcForm.top + y;
                        vBox.push_back(nX < nWidth && nY < nHeight ? vPixels[static_cast<size_t>(nY) * nWidth + nX]
                                                                   : 0xFF000000u);
                    }
                }
                SavePixels(L"about-box.png", seen.rcForm.width, seen.rcForm.height, vBox);
            }
            ClickOk(seen.pForm);
        });
        piHandler->Fire(0);
    }
    StopTimers();
    ASSERT_EQ(vSeen.size(), 2u);
    for (const SEEN& rSeen : vSeen)
    {
        EXPECT_EQ(rSeen.rcForm, OZRect((560 - 380) / 2, (360 - 190) / 2, 380, 190));
        EXPECT_EQ(rSeen.sInfo, L"Version 1.4.0.210 [64-bit, SSE|SSE2|SSE3]\n");
    }
    EXPECT_EQ(phase.nBegins, 2);
    EXPECT_EQ(phase.nEnds, 2);
    // Nothing of either form stays: no label in the registry, no form on the window.
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZLabel>("lbl_about_info"), nullptr);
    EXPECT_EQ(pWindow->GetChildFormCount(), nFormsBefore);
    EXPECT_EQ(log.CountText(L"Can't load Surface"), 0u);
    EXPECT_EQ(log.CountText(L"Missing Control"), 0u);
    piRoot->SetRenderer(nullptr);
    piWindow = nullptr;
    PumpFor(0, kRunLoop);
    TakeQuit();
}

// Enter in the open box presses its OK button (the button holds the focus), as Escape closes it; the
// box is pictured as it opens, about-box-enter.png, its OK button marked as the one Enter presses.
TEST_F(About, EnterPressesOk)
{
    OZTestLog log(L"NorvaneTest-about", L"About");
    OZAutoInterface<OZWinUI> piRoot = UiTest::NewRoot();
    OZAutoInterface<IRenderer> piRenderer = UiTest::NewRenderer(piRoot);
    OZAutoInterface<OZFormOS> piWindow = NewOwnerWindow(piRenderer);
    OZFormOS* pWindow = piWindow.PObject();
    KeepOnTop(pWindow->GetHwnd());
    OZAutoInterface<WINGL::IWinGL> piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, pWindow->GetHwnd(), 1);
    ASSERT_TRUE(piGL);
    piRoot->SetRenderer(piGL);
    piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{OZTestFolder::Root() + L"skins\\default\\images.xml"});

    OZTestPhase phase;
    phase.pWindow = pWindow;
    OZAbout about(&phase);
    bool bOkFocused = false, bOpenAfterEnter = false, bFallback = false;
    OZScreenshot shot;
    OZRect rcBox;
    After(400, [&] {
        OZForm* pBox = pWindow->GetFocusedForm();
        auto* pOk = OZWinUIContext::_sDefault.GetControl<OZButton>("btn_about_ok");
        bOkFocused = pOk && pOk->IsFocused();
        if (pBox)
            rcBox = *pBox->GetBounds();
        shot = SaveScreenshot(pWindow->GetHwnd(), L"about-box-enter.png");
        PostKey(pWindow->GetHwnd(), VK_RETURN);
        // Runs only while the box is still open: Enter did not close it.
        After(1000, [&, pBox] {
            bOpenAfterEnter = true;
            if (pBox)
                pBox->Close();
        });
    });
    After(5000, [&] {
        bFallback = true;
        PostQuitMessage(1);
    });
    about.Show();
    StopTimers();
    TakeQuit();
    EXPECT_FALSE(bOpenAfterEnter);
    EXPECT_FALSE(bFallback);
    EXPECT_TRUE(bOkFocused);
    EXPECT_EQ(phase.nEnds, 1);
    // The box stood in the picture over the window, its caption and its light dialog face.
    EXPECT_TRUE(ScreenshotCheck::NotBlank(shot));
    EXPECT_GT(rcBox.width, 0);
    EXPECT_TRUE(
        ScreenshotCheck::ColourIn(shot, rcBox.left, rcBox.top, rcBox.width, 24, ScreenshotCheck::kCaptionActive, 200) ||
        ScreenshotCheck::ColourIn(shot, rcBox.left, rcBox.top, rcBox.width, 24, ScreenshotCheck::kCaptionInactive,
                                  200));
    piRoot->SetRenderer(nullptr);
    piWindow = nullptr;
    PumpFor(0, kRunLoop);
    TakeQuit();
}

}   // namespace
