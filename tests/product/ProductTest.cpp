// The product object in this test program, with a settings key and data folder of its own whose
// "Redirect.txt" names the checkout as the base folder (so the real default skin and languages are
// read), on the CPU back end: start-up and teardown (the audio layer locked for good, nothing left in
// the process-wide registries, three products in a row), the registered skin files, the lamp at the
// window's centre, the window at rest, the interface-online fade and the record blink, message
// boxes, the morph law, the modal phase with plug-in editor windows, the close question on a
// modified project, and a screenshot of the main window.
#include "plugins/Vst2TestSupport.h"
#include "support/ProductTestFixture.h"
#include "window/WindowTestSupport.h"

#include "app/OZSettings.h"
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZFormGL.h"
#include "gui/OZFormOS.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZTabControl.h"
#include "plugins/OZPluginEditorWindow.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace WindowTest;

const wchar_t* const kCompany = L"NorvaneTest-product";

// The commands and registries a product fills and must leave empty again.
const char* const kCommands[] = {"app_exit", "app_project_new", "app_project_save", "appProjChanged",
                                 "app_undo", "plugins",         "browser"};

// A first start without a driver opens the settings form inside the product's constructor: the
// user closes it. What was seen is kept for the tests that ask.
struct FIRSTSTART
{
    bool bShown = false;
    bool bSplashOpen = false;
    bool bPathsPage = false;
};
FIRSTSTART g_sFirstStart;

void CALLBACK CloseFirstStartSettings(HWND, UINT, UINT_PTR, DWORD)
{
    OZProduct* pProduct = OZProduct::GetProduct();
    OZSettings::OZView* pView = pProduct ? pProduct->GetSettings()->GetView() : nullptr;
    if (!pView)
        return;
    g_sFirstStart.bShown = true;
    g_sFirstStart.bSplashOpen = OZSplash::GetRunning() != nullptr;
    if (auto* pTabs = pView->GetControl<OZTabControl>("tabs_settings"))
        g_sFirstStart.bPathsPage = pTabs->GetActiveSheet() != pTabs->GetSheet(0);
    OZWinUIContext::LookupIn("dlgCancel", pView)->Fire(0);
}

class Product : public ProductFixture
{
protected:
    Product() : ProductFixture(kCompany, L"Product") {}
    // The product goes before the host links it may name.
    ~Product() override { Destroy(); }

    // A product as CreateProduct builds it; with a host link, as inside a VST 2 host.
    OZProduct& Create(OZWinALVST2::HOSTLINK* arg_psLink = nullptr)
    {
        g_sFirstStart = FIRSTSTART();
        return CreateWith<OZProduct>(arg_psLink, &CloseFirstStartSettings);
    }

    static OZStrW Title(HWND arg_hwnd)
    {
        wchar_t szText[256] = {};
        GetWindowTextW(arg_hwnd, szText, 256);
        return szText;
    }

    // Host links outlive the product: a failed assertion leaves the teardown to the fixture.
    OZWinALVST2::HOSTLINK asLinks[3];
};

// An action of no content: it only marks the project modified through the history.
class NoEdit : public Actions::IAction
{
public:
    void Undo() override {}
    void Redo() override {}
    const OZStrW& GetName() override { return _sName; }

private:
    OZStrW _sName = L"edit";
};

TEST_F(Product, StartsAndTearsDownLeavingNothingBehindThreeTimesInARow)
{
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        SCOPED_TRACE(nRun);
        ASSERT_EQ(OZProduct::GetProduct(), nullptr);
        for (const char* pszCommand : kCommands)
            EXPECT_FALSE(OZWinUIContext::Lookup(pszCommand).IsValid()) << pszCommand;

        OZWinALVST2::HOSTLINK& link = asLinks[nRun];
        OZProduct& rProduct = Create(&link);
        ASSERT_TRUE(rProduct.IsValid());
        const HWND hwnd = rProduct.GetHwnd();
        ASSERT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(Title(hwnd), L"Untitled - Norvane");
        EXPECT_EQ(OZProduct::GetProduct(), &rProduct);
        EXPECT_EQ(OZModalPhase::GetHost(), static_cast<OZModalPhase::IHost*>(&rProduct));
        EXPECT_EQ(OZLamp::_Find("global"), rProduct.GetLamp());
        EXPECT_TRUE(Actions::_sListener.IsValid());
        EXPECT_EQ(link.piOnProcess.load(), static_cast<WINAL::IOnProcess*>(&rProduct));
        EXPECT_NE(GetPropW(hwnd, OZProduct::kCloseProperty), nullptr);
        for (const char* pszCommand : kCommands)
            EXPECT_TRUE(OZWinUIContext::Lookup(pszCommand).IsValid()) << pszCommand;
        EXPECT_TRUE(rProduct.GetFadeTimer().IsRunning());
        // The panels in the order the design step builds them, built from their skins.
        ASSERT_EQ(rProduct.GetForms().size(), 3u);
        EXPECT_EQ(rProduct.GetForms()[0]->GetForm()->GetName(), "plugins");
        EXPECT_EQ(rProduct.GetForms()[1]->GetForm()->GetName(), "browser");
        EXPECT_EQ(rProduct.GetForms()[2]->GetForm()->GetName(), "mixer");
        EXPECT_NE(OZWinUIContext::_sDefault.GetControl<OZControl>("pluginslist"), nullptr);
        EXPECT_NE(OZWinUIContext::_sDefault.GetControl<OZControl>("browser"), nullptr);
        EXPECT_FALSE(rProduct.GetBlinkTimer().IsRunning());

        Destroy();
        // The audio layer stays locked: no host call reaches the product's remains.
        EXPECT_EQ(link.lock.LockCountGet(), 1u);
        EXPECT_FALSE(link.lock.Enter());
        link.lock.Leave();
        EXPECT_EQ(link.piOnProcess.load(), nullptr);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(OZProduct::GetProduct(), nullptr);
        EXPECT_EQ(OZModalPhase::GetHost(), nullptr);
        EXPECT_EQ(OZLamp::_Find("global"), nullptr);
        EXPECT_FALSE(Actions::_sListener.IsValid());
        for (const char* pszCommand : kCommands)
            EXPECT_FALSE(OZWinUIContext::Lookup(pszCommand).IsValid()) << pszCommand;
        TakeQuit();
    }
}

TEST_F(Product, FirstStartWithoutDriverOpensTheSettingsAfterTheSplashButNotInsideAHost)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    EXPECT_TRUE(g_sFirstStart.bShown);
    EXPECT_FALSE(g_sFirstStart.bSplashOpen);
    EXPECT_FALSE(g_sFirstStart.bPathsPage);
    EXPECT_EQ(rProduct.GetSettings()->GetView(), nullptr);
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 1u);

    // The settings command opens the first page, the paths command the paths page.
    for (bool bPaths : {false, true})
    {
        g_sFirstStart = FIRSTSTART();
        const UINT_PTR nCloser = SetTimer(nullptr, 0, 50, &CloseFirstStartSettings);
        if (bPaths)
            rProduct._ShowPathsSettings();
        else
            OZWinUIContext::Lookup("app_showsettings")->Fire(0);
        KillTimer(nullptr, nCloser);
        EXPECT_TRUE(g_sFirstStart.bShown) << bPaths;
        EXPECT_EQ(g_sFirstStart.bPathsPage, bPaths);
    }
    Destroy();
    TakeQuit();

    OZProduct& rHosted = Create(&asLinks[0]);
    ASSERT_TRUE(rHosted.IsValid());
    EXPECT_FALSE(g_sFirstStart.bShown);
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 3u);
}

TEST_F(Product, RegistersEverySkinFileBelowTheBaseFolder)
{
    Create();
    const OZStrW sBase = OZTestFolder::Base();
    const struct
    {
        uint32_t nId;
        const wchar_t* pszPath;
    } aFiles[] = {
        {0, L"forms\\battery.xml"},
        {1, L"forms\\mixer.xml"},
        {2, L"forms\\plugins.xml"},
        {3, L"forms\\browser.xml"},
        {5, L"forms\\settings.xml"},
        {10, L"forms\\messagebox.xml"},
        {13, L"forms\\videoplayer.xml"},
        {15, L"forms\\multitrack.xml"},
        {16, L"devices\\vst2.xml"},
        {24, L"devices\\equalizer.xml"},
        {28, L"devices\\spectrumanalyzerthirdoctave.xml"},
        {37, L"devices\\peakmeter.xml"},
    };
    for (const auto& rFile : aFiles)
        EXPECT_EQ(OZSettingsStore::GetFilePath(rFile.nId), sBase + L"skins\\default\\" + rFile.pszPath) << rFile.nId;
    for (uint32_t nId : {7u, 8u, 29u, 38u})
        EXPECT_EQ(OZSettingsStore::GetFilePath(nId), OZStrW()) << nId;
}

TEST_F(Product, EverySkinFileThatIsThereLoadsWithoutMissingTextOrPicture)
{
    OZProduct& rProduct = Create();
    ShowWindow(rProduct.GetHwnd(), SW_SHOW);
    uint32_t nRead = 0;
    for (uint32_t nId = 0; nId < 40; ++nId)
    {
        const OZStrW sPath = OZSettingsStore::GetFilePath(nId);
        if (sPath.empty() || GetFileAttributesW(sPath.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;   // the skin files of parts this program does not carry yet
        SCOPED_TRACE(nId);
        OZXmlDocument document = OZXmlDocument::New();
        ASSERT_TRUE(document.Load(sPath));
        const OZXmlElement root = document.GetRoot();
        ASSERT_TRUE(root.IsValid());
        OZFormGL* pForm = new OZFormGL(&rProduct, "", 1);
        pForm->SetBounds(0, 0, 400, 300);
        if (root.GetName() == "form")
            pForm->ReadSkin(root, nullptr);
        else
            OZControl::CreateControls(root, pForm->GetFrame().GetClient(), nullptr);
        pForm->Show(1, 0);
        rProduct.Invalidate();
        PumpFor(60, kRunLoop);
        rProduct.ChildRemove(pForm);
        pForm->Release();
        ++nRead;
    }
    EXPECT_GE(nRead, 25u);
    PumpFor(50, kRunLoop);
    EXPECT_EQ(log.CountText(L"NL->"), 0u);
    EXPECT_EQ(log.CountText(L"Can't load Surface"), 0u);
}

TEST_F(Product, MainWindowRedrawsAtThePeriodTheStoredSpeedGivesFromTheStart)
{
    OZSettingsStore::SetFloat(L"videoPerformance", 0.5f);
    OZProduct& rProduct = Create();
    EXPECT_EQ(rProduct.GetRepaintPeriod(), 110u);
}

// A program at rest spends next to nothing on drawing. Once a new project's racks glided to their place and the
// interface lamp came up, a second of silence through the callback (as a running driver gives it) is drawn in at
// most a few frames (the usage meters change their text twice a second and once), and the window's ticks come at
// the idle period. A readout or lamp that marks itself changed while it shows the same would draw at every tick.
TEST_F(Product, MainWindowAtRestDrawsAFewFramesASecondAndTicksAtTheIdlePeriod)
{
    for (const bool bHosted : {false, true})
    {
        SCOPED_TRACE(bHosted ? "hosted" : "stand-alone");
        OZProduct& rProduct = Create(bHosted ? &asLinks[0] : nullptr);
        ASSERT_TRUE(rProduct.IsValid());
        {
            OZWinUI::OZLock lock;
            rProduct.AppProjNew();
        }
        std::atomic<bool> bAudio{true};
        std::thread audio([&] {
            OZTestDriverBuffer buffer(480);
            while (bAudio.load())
            {
                rProduct.OnProcess(buffer.Data());
                Sleep(5);
            }
        });
        const auto atRest = [&] { return rProduct.GetTickPeriod() == OZFormOS::kIdleTickPeriod; };
        const bool bRested = PumpUntil(atRest, 5000, kRunLoop);
        const uint32_t nFrames = rProduct.GetWholeFrames() + rProduct.GetPartFrames();
        const uint32_t nWhole = rProduct.GetWholeFrames();
        PumpFor(1000, kRunLoop);
        const uint32_t nDrawn = rProduct.GetWholeFrames() + rProduct.GetPartFrames() - nFrames;
        const uint32_t nDrawnWhole = rProduct.GetWholeFrames() - nWhole;
        // Ticks that found nothing to draw for a while: the ticks are idle again.
        const bool bRestsAgain = PumpUntil(atRest, 1000, kRunLoop);
        bAudio.store(false);
        audio.join();
        EXPECT_TRUE(bRested);
        EXPECT_TRUE(bRestsAgain);
        EXPECT_LE(nDrawn, 5u) << nDrawnWhole << " whole";
        EXPECT_EQ(nDrawnWhole, 0u);
        Destroy();
    }
}

TEST_F(Product, LampStaysAtTheMiddleOfTheWindow)
{
    OZProduct& rProduct = Create();
    const HWND hwnd = rProduct.GetHwnd();
    for (const SIZE& rSize : {SIZE{640, 480}, SIZE{501, 301}, SIZE{800, 333}})
    {
        MoveWindow(hwnd, 10, 20, rSize.cx, rSize.cy, FALSE);
        PumpFor(0, kRunLoop);
        EXPECT_EQ(rProduct.GetLamp()->_nX, rSize.cx / 2);
        EXPECT_EQ(rProduct.GetLamp()->_nY, rSize.cy / 2);
    }
}

TEST_F(Product, InterfaceOnlineLampFadesWithTheAudioAndRecordCaptionBlinks)
{
    OZProduct& rProduct = Create();
    rProduct.GetFadeTimer().Stop();   // the ticks come from the test
    OZControl* pLamp = OZWinUIContext::_sDefault.GetControl<OZControl>("monitor_interfaceonline");
    ASSERT_NE(pLamp, nullptr);
    pLamp->SetAlpha(0.0f);
    const uint64_t nFade = reinterpret_cast<uint64_t>(&rProduct.GetFadeTimer());
    for (int nTick = 1; nTick <= 10; ++nTick)
    {
        // The audio callback runs on a thread of its own between two ticks.
        std::thread([&] { rProduct.OnProcess(WINAL::IOnProcess::DATA()); }).join();
        rProduct.OnTimer(100, nFade);
        if (nTick < 10)
        {
            EXPECT_LT(pLamp->GetAlpha(), 1.0f) << nTick;
        }
    }
    EXPECT_EQ(pLamp->GetAlpha(), 1.0f);
    for (int nTick = 1; nTick <= 10; ++nTick)
    {
        rProduct.OnTimer(100, nFade);
        if (nTick < 10)
        {
            EXPECT_GT(pLamp->GetAlpha(), 0.0f) << nTick;
        }
    }
    EXPECT_EQ(pLamp->GetAlpha(), 0.0f);

    OZButtonSwitch* pRecord = OZWinUIContext::_sDefault.GetControl<OZButtonSwitch>("transrec");
    ASSERT_NE(pRecord, nullptr);
    const uint64_t nBlink = reinterpret_cast<uint64_t>(&rProduct.GetBlinkTimer());
    EXPECT_EQ(pRecord->GetStashedCaption(), L"");
    rProduct.OnTimer(500, nBlink);
    EXPECT_EQ(pRecord->GetStashedCaption(), OZLoc::Text(L"trans_rec"));
    rProduct.OnTimer(500, nBlink);
    EXPECT_EQ(pRecord->GetStashedCaption(), L"");
}

TEST_F(Product, MessageWithoutButtonsAnswersCancelAndMorphLaw)
{
    OZProduct& rProduct = Create();
    const size_t nForms = rProduct.GetChildFormCount();
    EXPECT_EQ(rProduct.ShowMessage(0, L"text", L"caption", 0), 8u);
    EXPECT_EQ(rProduct.GetChildFormCount(), nForms);

    const struct
    {
        float fT, fExpected;
    } aLaw[] = {{0.0f, 0.0f}, {0.5f, std::sin(1.57f) * 0.5f}, {0.25f, std::sin(0.785f) * 0.5f}, {1.0f, 0.0f}};
    for (const auto& rCase : aLaw)
        EXPECT_FLOAT_EQ(rProduct.GetOffset(rCase.fT), rCase.fExpected) << rCase.fT;
    EXPECT_NEAR(rProduct.GetOffset(0.5f), 0.4999999f, 1e-6f);
}

TEST_F(Product, ModalPhaseHidesOnlyTheVisibleEditorWindowAndShowsItAgain)
{
    OZProduct& rProduct = Create();
    Vst2Test::OZTestModule module(L"Editor");
    ASSERT_TRUE(module.IsLoaded());
    Vst2Test::OZHost first(Vst2Test::PluginPath(L"Editor"));
    Vst2Test::OZHost second(Vst2Test::PluginPath(L"Editor"));
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    ASSERT_EQ(first->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, rProduct.GetHwnd()), 1u);
    ASSERT_EQ(second->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, rProduct.GetHwnd()), 1u);
    OZVector<HWND> vEditors;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND arg_hwnd, LPARAM arg_pList) -> BOOL {
            wchar_t szClass[260] = {};
            GetClassNameW(arg_hwnd, szClass, 260);
            if (OZStrW(szClass) == OZPluginEditorWindow::kClassName)
                reinterpret_cast<OZVector<HWND>*>(arg_pList)->push_back(arg_hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&vEditors));
    ASSERT_EQ(vEditors.size(), 2u);
    ShowWindow(vEditors[0], SW_SHOW);
    ShowWindow(vEditors[1], SW_HIDE);

    const size_t nForms = rProduct.GetChildFormCount();
    OZForm* pBackdrop = rProduct.ModalBegin();
    ASSERT_NE(pBackdrop, nullptr);
    EXPECT_EQ(rProduct.GetChildFormCount(), nForms + 1);
    const OZRect& rcMain = *rProduct.GetBounds();
    const int32_t nBorder = rProduct.GetBorder();
    EXPECT_EQ(pBackdrop->GetBounds()->left, nBorder);
    EXPECT_EQ(pBackdrop->GetBounds()->width, rcMain.width - 2 * nBorder);
    EXPECT_EQ(pBackdrop->GetBounds()->height, rcMain.height - 2 * nBorder);
    EXPECT_FALSE(IsWindowVisible(vEditors[0]));
    EXPECT_FALSE(IsWindowVisible(vEditors[1]));
    ASSERT_EQ(rProduct.GetModalHidden().size(), 1u);
    EXPECT_EQ(rProduct.GetModalHidden()[0], vEditors[0]);

    rProduct.ModalEnd();
    EXPECT_TRUE(IsWindowVisible(vEditors[0]));
    EXPECT_FALSE(IsWindowVisible(vEditors[1]));
    EXPECT_TRUE(rProduct.GetModalHidden().empty());
    first.Reset();
    second.Reset();
}

TEST_F(Product, CloseQuestionOnAModifiedProjectKeepsTheWindowOnCancel)
{
    OZProduct& rProduct = Create();
    const HWND hwnd = rProduct.GetHwnd();
    ShowWindow(hwnd, SW_SHOW);
    NoEdit edit;
    Actions::Do(&edit);
    EXPECT_EQ(Title(hwnd), L"Untitled* - Norvane");

    // The save prompt runs its own loop: the key waits in the queue for it.
    PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    EXPECT_EQ(rProduct.CanClose(), 0u);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(log.CountText(L"Application is closed, Session Time: "), 0u);

    Actions::Clear();
    rProduct._OnProjChanged();
    EXPECT_EQ(Title(hwnd), L"Untitled - Norvane");
    EXPECT_EQ(rProduct.CanClose(), 1u);
    EXPECT_EQ(log.CountText(L"Application is closed, Session Time: "), 1u);
}

TEST_F(Product, MainWindowScreenshot)
{
    OZProduct& rProduct = Create();
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1000, 640, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    PumpFor(400, kRunLoop);
    const OZScreenshot shot = SaveScreenshot(hwnd, L"product_main_window.png");
    EXPECT_TRUE(ScreenshotCheck::NotBlank(shot));
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
    EXPECT_EQ(shot.nWidth, 1000);
}

}   // namespace
