// Hints in the product's main window, pictured: a start shows none until the pointer rests on a
// control; a tape deck without a file tells no format; the master knob names itself; the deck's Open
// button follows a newly loaded take at once; a file dialog takes the hint away. Each picture is
// saved beside the test program as hint-*.png.
#include "support/OZTestPointer.h"
#include "support/OZTestWav.h"
#include "support/ProductTestFixture.h"
#include "window/WindowTestSupport.h"

#include "app/product/OZProduct.h"
#include "audio/files/IAudioFile.h"
#include "core/localisation/OZLoc.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/OZHint.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace WindowTest;

class ProductHint : public ProductFixture
{
protected:
    ProductHint() : ProductFixture(L"NorvaneTest-producthint", L"ProductHint") {}

    // The product stand-alone in a window of 1152 x 900 at the screen's corner (the deck whole in its
    // list), the pointer away from it, drawn and settled.
    OZProduct& Start()
    {
        OZProduct& rProduct = Create(false);
        hwnd = rProduct.GetHwnd();
        MoveWindow(hwnd, 0, 0, 1152, 900, FALSE);
        ShowWindow(hwnd, SW_SHOW);
        KeepOnTop(hwnd);
        PumpFor(400, kRunLoop);
        return rProduct;
    }

    // The first tape deck of the first rack, once its load (if any) has ended.
    OZTapeDeck* Deck()
    {
        OZChannel* pChannel = pProduct->GetMixer()->GetChannel(0);
        OZRack* pRack = pChannel ? pChannel->GetRack() : nullptr;
        if (!pRack)
            return nullptr;
        for (IDevice* piDevice : pRack->GetDevices().Devices())
        {
            if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
            {
                WaitLoad(*pDeck);
                return pDeck;
            }
        }
        return nullptr;
    }
    static void WaitLoad(OZTapeDeck& arg_rDeck)
    {
        PumpUntil([&] { return arg_rDeck.GetHandshake() == OZTapeDeck::kDecodeIdle && !arg_rDeck.IsLoadPending(); },
                  20000, kRunLoop);
        PumpFor(0, kRunLoop);
    }

    // The pointer on the control's centre, as the user moves it there; false when another program
    // moved it meanwhile.
    bool Hover(OZControl* arg_pControl)
    {
        const OZPoint pt = CentreInWindow(arg_pControl);
        POINT ptScreen = {pt.x, pt.y};
        ClientToScreen(hwnd, &ptScreen);
        if (!GuiTest::PutPointer(ptScreen.x, ptScreen.y))
            return false;
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        PumpFor(0, kRunLoop);
        return true;
    }

    OZHint& Hint() { return pProduct->GetHint(); }
    // Waits for the hint's delay and its fade.
    bool HintComesUp()
    {
        const bool bShown = PumpUntil([&] { return Hint().IsVisible() != 0; }, 3000, kRunLoop);
        PumpFor(400, kRunLoop);
        return bShown;
    }
    // The hint's pale background in the picture: pixels of it anywhere in the window.
    static size_t HintPixels(const OZScreenshot& arg_rShot)
    {
        return ScreenshotCheck::CountIn(arg_rShot, 0, 0, arg_rShot.nWidth, arg_rShot.nHeight,
                                        ScreenshotCheck::kHintBackground);
    }

    HWND hwnd = nullptr;
};

// Nothing rests on the window at the start: no hint, whatever lies where the pointer was before.
// A deck without a file then shows no hint when the pointer rests on it (it has no name or format to
// tell), and no empty box either.
TEST_F(ProductHint, AStartShowsNoHintAndADeckWithoutAFileTellsNoFormat)
{
    // Where an earlier test or the display's start left it: the middle of the screen, where the
    // window comes up.
    GuiTest::PlacePointer(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
    OZProduct& rProduct = Start();
    ASSERT_TRUE(rProduct.IsValid());
    const OZScreenshot shotStart = SaveScreenshot(hwnd, L"hint-start.png");
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shotStart));
    EXPECT_FALSE(Hint().IsVisible());
    EXPECT_EQ(HintPixels(shotStart), 0u);

    OZTapeDeck* pDeck = Deck();
    ASSERT_NE(pDeck, nullptr);
    if (pDeck->GetDeckState().File().StatusGet() != 0)
        GTEST_SKIP() << "the engine runs here: the deck holds a new recording";
    ASSERT_TRUE(GuiTest::WithSteadyPointer([&] { return Hover(pDeck->GetPanel()); }));
    PumpFor(900, kRunLoop);
    const OZScreenshot shot = SaveScreenshot(hwnd, L"hint-deck-without-file.png");
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
    EXPECT_TRUE(pDeck->GetPanel()->GetHint().empty()) << std::wstring(pDeck->GetPanel()->GetHint());
    EXPECT_FALSE(Hint().IsVisible()) << std::wstring(Hint().GetLabel().GetText());
    EXPECT_EQ(HintPixels(shot), 0u);
}

// The master knob's hint names it before its value.
TEST_F(ProductHint, TheMasterKnobsHintNamesIt)
{
    OZProduct& rProduct = Start();
    ASSERT_TRUE(rProduct.IsValid());
    OZWheel* pMaster = Control<OZWheel>("wheel_master_gain");
    ASSERT_NE(pMaster, nullptr);
    pMaster->SetValue(1.0f, 0);
    ASSERT_TRUE(GuiTest::WithSteadyPointer([&] { return Hover(pMaster) && HintComesUp(); }));
    const OZScreenshot shot = SaveScreenshot(hwnd, L"hint-master-knob.png");
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
    EXPECT_EQ(Hint().GetLabel().GetText(),
              OZLoc::Text(L"main_master") + L": 100% (0.0 " + OZLoc::Text(L"units_db") + L")");
    // The hint stands above the knob, in the picture.
    const OZRect& rc = *Hint().GetBounds();
    EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, rc.left, rc.top, rc.width, rc.height, ScreenshotCheck::kHintBackground,
                                          static_cast<size_t>(rc.width * rc.height / 3)));
}

// The pointer rests on the deck's Open button while a new take comes in (the deck gives its panel the
// take's name and format, as a finished load does): the hint that shows then names the new take, not
// the old one.
TEST_F(ProductHint, TheOpenButtonsHintFollowsTheLoadedTakeAtOnce)
{
    OZProduct& rProduct = Start();
    ASSERT_TRUE(rProduct.IsValid());
    OZTapeDeck* pDeck = Deck();
    ASSERT_NE(pDeck, nullptr);
    pDeck->GetPanel()->SetHint(L"OldTake.wav\n[16-bits, 44100 Hz, Stereo]", 0);
    auto* pOpen = pDeck->GetControl<OZButton>("open");
    ASSERT_NE(pOpen, nullptr);
    ASSERT_TRUE(pOpen->GetHint().empty());
    ASSERT_TRUE(GuiTest::WithSteadyPointer([&] { return Hover(pOpen) && HintComesUp(); }));
    ASSERT_EQ(Hint().GetLabel().GetText().rfind(L"OldTake.wav\n", 0), 0u) << std::wstring(Hint().GetLabel().GetText());

    const OZStrW sNew = L"NewTake.wav\n[32-bits IEEE Float, 22050 Hz, Mono]";
    pDeck->GetPanel()->SetHint(sNew, 0);
    PumpFor(900, kRunLoop);
    const OZScreenshot shot = SaveScreenshot(hwnd, L"hint-open-button-new-take.png");
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
    EXPECT_TRUE(Hint().IsVisible());
    EXPECT_EQ(Hint().GetLabel().GetText(), sNew);
    const OZRect& rc = *Hint().GetBounds();
    EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, rc.left, rc.top, rc.width, rc.height, ScreenshotCheck::kHintBackground,
                                          static_cast<size_t>(rc.width * rc.height / 3)));
}

// What the test saw while the system's open dialog stood over the window.
struct DIALOGSEEN
{
    bool bDialog = false;
    bool bHintShown = true;
    OZScreenshot shot;
};
DIALOGSEEN* g_pDialogSeen = nullptr;
HWND g_hwndMain = nullptr;

BOOL CALLBACK FindDialog(HWND arg_hwnd, LPARAM arg_lParam)
{
    wchar_t szClass[16] = {};
    GetClassNameW(arg_hwnd, szClass, 16);
    if (std::wstring(szClass) == L"#32770" && IsWindowVisible(arg_hwnd))
    {
        *reinterpret_cast<HWND*>(arg_lParam) = arg_hwnd;
        return FALSE;
    }
    return TRUE;
}

// Once the dialog is up and the window has drawn behind it: looks, then cancels the dialog.
void CALLBACK LookAndCancel(HWND, UINT, UINT_PTR arg_nId, DWORD)
{
    HWND hwndDialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&hwndDialog));
    if (!hwndDialog || !g_pDialogSeen)
        return;
    static int s_nTicks = 0;
    if (++s_nTicks < 6)   // a few frames of the window behind the dialog
        return;
    s_nTicks = 0;
    KillTimer(nullptr, arg_nId);
    OZProduct* pProduct = OZProduct::GetProduct();
    g_pDialogSeen->bDialog = true;
    g_pDialogSeen->bHintShown = pProduct && pProduct->GetHint().IsVisible();
    g_pDialogSeen->shot = SaveScreenshot(g_hwndMain, L"hint-beside-file-dialog.png");
    PostMessageW(hwndDialog, WM_COMMAND, IDCANCEL, 0);
}

// The user clicks the deck's Open button while its hint shows: the system's dialog opens, and the hint
// is gone while it stands.
TEST_F(ProductHint, AFileDialogTakesTheHintAway)
{
    OZProduct& rProduct = Start();
    ASSERT_TRUE(rProduct.IsValid());
    OZTapeDeck* pDeck = Deck();
    ASSERT_NE(pDeck, nullptr);
    auto* pOpen = pDeck->GetControl<OZButton>("open");
    ASSERT_NE(pOpen, nullptr);
    pOpen->SetHint(L"Open a file", 1);
    ASSERT_TRUE(GuiTest::WithSteadyPointer([&] { return Hover(pOpen) && HintComesUp(); }));

    DIALOGSEEN seen;
    g_pDialogSeen = &seen;
    g_hwndMain = hwnd;
    const UINT_PTR nTimer = SetTimer(nullptr, 0, 100, &LookAndCancel);
    ClickAt(hwnd, CentreInWindow(pOpen));
    PumpUntil([&] { return seen.bDialog; }, 20000, kRunLoop);
    KillTimer(nullptr, nTimer);
    g_pDialogSeen = nullptr;
    PumpFor(200, kRunLoop);
    ASSERT_TRUE(seen.bDialog) << "no dialog came up";
    EXPECT_FALSE(seen.bHintShown);
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(seen.shot));
    EXPECT_EQ(HintPixels(seen.shot), 0u);
}

}   // namespace
