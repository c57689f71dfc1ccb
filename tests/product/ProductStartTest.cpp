// The end of the product's start, with the splash running as CreateProduct starts it: the splash is
// up until the main window draws its first frame and closes with it; a first start's settings form
// and the list scans come only after that frame, from the message loop.
#include "support/ProductTestFixture.h"
#include "window/WindowTestSupport.h"

#include "app/OZSettings.h"
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/log/OZLog.h"
#include "core/objects/OZWinUIContext.h"
#include "gui/controls/OZListView.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

namespace {

using namespace WindowTest;

// What was seen at the main window's first frame and when the settings form came up.
struct SEEN
{
    int nFrames = 0;
    bool bSplashBeforeFirstFrame = false;
    bool bSplashAfterFirstFrame = true;
    bool bScannedBeforeFirstFrame = true;
    bool bSettingsShown = false;
    bool bFrameBeforeSettings = false;
    bool bWindowPaintedAtSettings = false;
    bool bSplashAtSettings = true;
};
SEEN g_sSeen;
OZTestLog* g_pLog = nullptr;

// The product with its paints watched; what it does is the product's own.
class OZWatchedProduct : public OZProduct
{
public:
    using OZProduct::OZProduct;
    void Render(uint32_t arg_nTime) override
    {
        const bool bFirst = !IsFirstFrameDrawn();
        if (bFirst)
        {
            g_sSeen.bSplashBeforeFirstFrame = OZSplash::GetRunning() != nullptr;
            g_sSeen.bScannedBeforeFirstFrame =
                g_pLog->Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins");
        }
        OZProduct::Render(arg_nTime);
        ++g_sSeen.nFrames;
        if (bFirst)
            g_sSeen.bSplashAfterFirstFrame = OZSplash::GetRunning() != nullptr;
    }
};

// The user answers the settings form of a first start with Cancel; what stood then is noted.
void CALLBACK NoteAndCancelSettings(HWND, UINT, UINT_PTR, DWORD)
{
    OZProduct* pProduct = OZProduct::GetProduct();
    OZSettings::OZView* pView = pProduct ? pProduct->GetSettings()->GetView() : nullptr;
    if (!pView || g_sSeen.bSettingsShown)
        return;
    g_sSeen.bSettingsShown = true;
    g_sSeen.bFrameBeforeSettings = g_sSeen.nFrames > 0;
    const HWND hwnd = pProduct->GetHwnd();
    g_sSeen.bWindowPaintedAtSettings = IsWindowVisible(hwnd) && pProduct->IsFirstFrameDrawn();
    g_sSeen.bSplashAtSettings = OZSplash::GetRunning() != nullptr;
    OZWinUIContext::LookupIn("dlgCancel", pView)->Fire(0);
}

class ProductStart : public ProductFixture
{
protected:
    ProductStart() : ProductFixture(L"NorvaneTest-productstart", L"ProductStart")
    {
        g_sSeen = SEEN();
        g_pLog = &log;
    }
    ~ProductStart() override
    {
        Destroy();
        TakeQuit();
        OZSplash::Close();
        OZSplash::WaitForLast();
        g_pLog = nullptr;
    }

    // As CreateProduct builds it: the splash first, then the product under the UI lock; stand-alone,
    // or inside the host whose link is given. The start's end is left to the caller's pump.
    OZWatchedProduct& Build(OZWinALVST2::HOSTLINK* arg_psLink)
    {
        OZSplash::Start();
        OZWinALVST2::HostLinkSet(arg_psLink);
        OZProduct::_sbPluginMode = arg_psLink ? 1 : 0;
        OZWatchedProduct* pMade = nullptr;
        {
            OZWinUI::OZLock lock;
            pMade = new OZWatchedProduct(piRenderer);
            pProduct = pMade;
        }
        return *pMade;
    }
    void EndBuild()
    {
        OZProduct::_sbPluginMode = 0;
        OZWinALVST2::HostLinkSet(nullptr);
    }
};

TEST_F(ProductStart, FirstStartSettingsOpenOnlyAfterTheMainWindowsFirstFrameWithTheSplashGone)
{
    const UINT_PTR nAnswer = SetTimer(nullptr, 0, 50, &NoteAndCancelSettings);
    OZWatchedProduct& rProduct = Build(nullptr);
    ASSERT_TRUE(rProduct.IsValid());

    // The constructor has returned: the window has not painted yet, so neither the settings nor the
    // scans have come, and the splash is still up.
    EXPECT_FALSE(g_sSeen.bSettingsShown);
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 0u);
    EXPECT_FALSE(rProduct.IsFirstFrameDrawn());
    EXPECT_NE(OZSplash::GetRunning(), nullptr);

    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    KillTimer(nullptr, nAnswer);
    EndBuild();

    EXPECT_TRUE(g_sSeen.bSettingsShown);
    EXPECT_TRUE(g_sSeen.bFrameBeforeSettings);
    EXPECT_TRUE(g_sSeen.bWindowPaintedAtSettings);
    EXPECT_FALSE(g_sSeen.bSplashAtSettings);
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 1u);
    EXPECT_EQ(rProduct.GetSettings()->GetView(), nullptr);
}

// Inside a host (no settings form): the splash is up while the window is built and at its first
// frame, and goes with that frame, not later; the list scans follow the frame and fill the lists.
TEST_F(ProductStart, SplashStaysUntilTheFirstFrameAndTheListsFillAfterIt)
{
    OZWatchedProduct& rProduct = Build(&link);
    ASSERT_TRUE(rProduct.IsValid());
    EXPECT_NE(OZSplash::GetRunning(), nullptr);
    EXPECT_FALSE(log.Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));

    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    EndBuild();
    EXPECT_GE(g_sSeen.nFrames, 1);
    EXPECT_TRUE(g_sSeen.bSplashBeforeFirstFrame);
    EXPECT_FALSE(g_sSeen.bSplashAfterFirstFrame);
    EXPECT_FALSE(g_sSeen.bScannedBeforeFirstFrame);
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_TRUE(log.Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));
    EXPECT_TRUE(log.Has(OZLog::kAction, L"Rescan Browser", L"OZProduct::_RescanBrowser"));
    ASSERT_NE(rProduct.GetPluginList(), nullptr);
    EXPECT_GT(rProduct.GetPluginList()->GetItemCount(), 0u);   // the built-in plug-ins at least
    EXPECT_FALSE(log.Has(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"));
}

// A main window that paints no frame (taken off the screen before its first paint) still ends the
// start: the splash goes and the scans run.
TEST_F(ProductStart, MainWindowWithoutAFrameStillEndsTheStart)
{
    OZWatchedProduct& rProduct = Build(&link);
    ASSERT_TRUE(rProduct.IsValid());
    ShowWindow(rProduct.GetHwnd(), SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    EndBuild();
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_TRUE(log.Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));
}

}   // namespace
