// The VST 2 host's editor window under Xvfb: opened on the first PanelSet, sized to the plug-in's
// rectangle, centred, idled, resized on request (from any thread), hidden on close and destroyed with
// the plug-in.
// A screenshot of the open editor goes to the build folder.
#include "Vst2TestSupport.h"
#include "plugins/OZPluginEditorWindow.h"
#include "support/OZTestLog.h"
#include "support/OZTestPump.h"
#include "window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

using namespace Vst2Test;
using OZTestPump::PumpFor;
using OZTestPump::PumpUntil;

namespace {

// The editor's idle timer runs from a plain message loop, looked at every few milliseconds.
const OZTestPump::PUMP kEditorPump = OZTestPump::PUMP().IdleMs(5);

SIZE ClientSize(HWND arg_hwnd)
{
    RECT rc = {};
    GetClientRect(arg_hwnd, &rc);
    return SIZE{rc.right, rc.bottom};
}

uint32_t CountOpcode(const OZTestModule& arg_rModule, int32_t arg_nOpcode)
{
    const std::vector<int32_t> vnOpcodes = arg_rModule.Opcodes();
    return static_cast<uint32_t>(std::count(vnOpcodes.begin(), vnOpcodes.end(), arg_nOpcode));
}

TEST(Vst2Editor, OpensSizesIdlesHidesAndCloses)
{
    OZTestModule module(L"Editor");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Editor"));
    ASSERT_TRUE(host.IsValid());
    EXPECT_EQ(host->PanelGet().bEditor, 1u);
    EXPECT_EQ(host->PanelGet().bVisible, 0u);
    EXPECT_EQ(host->PanelPosGet(1).nY, 1);

    ASSERT_EQ(host->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr), 1u);
    const HWND hwnd = OwnEditorWindow(L"Test Gain");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(module.Log().pEditorParent, static_cast<void*>(hwnd));
    EXPECT_EQ(ClientSize(hwnd).cx, 200);
    EXPECT_EQ(ClientSize(hwnd).cy, 100);
    const POINT sCentre = OZPluginEditorWindow::Placement(WINAL::IAudioPlugin::POSITION{-1, -1},
                                                          OZPluginEditorWindow::WindowSize(200, 100));
    const WINAL::IAudioPlugin::PANEL sPanel = host->PanelGet();
    EXPECT_EQ(sPanel.bVisible, 1u);
    EXPECT_EQ(sPanel.nLeft, sCentre.x);
    EXPECT_EQ(sPanel.nTop, sCentre.y);
    EXPECT_NE(GetForegroundWindow(), hwnd);   // shown without activation

    // The idle timer calls the editor and the plug-in while the thread runs its messages.
    EXPECT_TRUE(PumpUntil([&] { return module.Log().nEditorIdles > 1 && module.Log().nIdles > 1; }, 5000, kEditorPump));
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    PumpFor(100, kEditorPump);
    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = WindowTest::CaptureScreen(hwnd, nWidth, nHeight);
    WindowTest::SavePixels(L"plugins-vst2-editor.png", nWidth, nHeight, vPixels);

    // The plug-in asks for another size.
    EXPECT_EQ(module.CallHost(audioMasterSizeWindow, 300, 150), 0);
    EXPECT_EQ(ClientSize(hwnd).cx, 300);
    EXPECT_EQ(ClientSize(hwnd).cy, 150);
    EXPECT_EQ(host->PanelGet().nLeft, sCentre.x);

    // Asked from another thread (its audio thread, say): the asking thread neither waits for the
    // window's thread nor works on the window; the window's thread resizes when it runs its messages.
    std::atomic<bool> bAsked{false};
    std::thread other([&] {
        module.CallHost(audioMasterSizeWindow, 320, 160);
        bAsked = true;
    });
    for (int i = 0; i < 400 && !bAsked; ++i)
        Sleep(5);   // no messages run meanwhile
    EXPECT_TRUE(bAsked.load());
    EXPECT_EQ(ClientSize(hwnd).cx, 300);
    EXPECT_TRUE(PumpUntil([&] { return bAsked && ClientSize(hwnd).cx == 320; }, 5000, kEditorPump));
    EXPECT_EQ(ClientSize(hwnd).cy, 160);
    other.join();

    // Closing hides; showing again reuses the open editor.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(host->PanelGet().bVisible, 0u);
    EXPECT_EQ(host->PanelSet(WINAL::IAudioPlugin::POSITION{10, 20}, nullptr), 1u);
    EXPECT_EQ(host->PanelGet().bVisible, 1u);
    EXPECT_EQ(CountOpcode(module, effEditOpen), 1u);

    // Positions are only kept for the device.
    host->PanelPosSet(WINAL::IAudioPlugin::POSITION{5, 6}, WINAL::IAudioPlugin::POSITION{7, 8});
    EXPECT_EQ(host->PanelPosGet(1).nX, 5);
    EXPECT_EQ(host->PanelPosGet(1).nY, 6);
    EXPECT_EQ(host->PanelPosGet(0).nX, 7);
    EXPECT_EQ(host->PanelPosGet(0).nY, 8);

    // Unloading closes the editor and destroys the window.
    host.Reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CountOpcode(module, effEditClose), 1u);
}

using Vst2EditorOpen = OZEditorOpen;

TEST_F(Vst2EditorOpen, AnySizeAskedIsBoundToTheWorkAreaOfTheWindowsMonitor)
{
    MONITORINFO sMonitor = {};
    sMonitor.cbSize = sizeof(sMonitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &sMonitor));
    const LONG nWorkWidth = sMonitor.rcWork.right - sMonitor.rcWork.left;
    const LONG nWorkHeight = sMonitor.rcWork.bottom - sMonitor.rcWork.top;
    // Cut to the work area, and wholly inside it: a window as large as the screen shows whole only there.
    auto Fits = [&](HWND arg_hwnd) {
        RECT rc = {};
        GetWindowRect(arg_hwnd, &rc);
        const RECT& rcWork = sMonitor.rcWork;
        return rc.right - rc.left <= nWorkWidth && rc.bottom - rc.top <= nWorkHeight && rc.right > rc.left &&
               rc.left >= rcWork.left && rc.top >= rcWork.top && rc.right <= rcWork.right && rc.bottom <= rcWork.bottom;
    };
    auto WindowFits = [&] { return Fits(hwnd); };
    // Asked on the window's thread, and from another thread.
    EXPECT_EQ(module.CallHost(audioMasterSizeWindow, 100000, 100000), 0);
    EXPECT_TRUE(WindowFits());
    std::thread([&] { module.CallHost(audioMasterSizeWindow, 50000, 70000); }).join();
    PumpFor(100, kEditorPump);
    EXPECT_TRUE(WindowFits());
    // A size it can have is still what it gets.
    EXPECT_EQ(module.CallHost(audioMasterSizeWindow, 300, 150), 0);
    EXPECT_EQ(ClientSize(hwnd).cx, 300);
    EXPECT_EQ(ClientSize(hwnd).cy, 150);

    // Grown from where it stands, past the screen's right and bottom: cut, and moved inside.
    SetWindowPos(hwnd, nullptr, sMonitor.rcWork.left + nWorkWidth * 2 / 3, sMonitor.rcWork.top + nWorkHeight / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(module.CallHost(audioMasterSizeWindow, 100000, 100), 0);
    EXPECT_TRUE(WindowFits());
    EXPECT_EQ(module.CallHost(audioMasterSizeWindow, 100, 100000), 0);
    EXPECT_TRUE(WindowFits());

    // Shown at any size, at any place it was kept at: the window opens within the work area too.
    const LONG nRight = sMonitor.rcWork.right - 50;
    const LONG nBottom = sMonitor.rcWork.bottom - 50;
    const struct
    {
        WINAL::IAudioPlugin::POSITION sAt;
        int32_t nWidth, nHeight;
    } aShown[] = {{{-1, -1}, 100000, 100000},
                  {{nRight, nBottom}, 100000, 100000},
                  {{nRight, 10}, 100000, 100},
                  {{10, nBottom}, 100, 100000},
                  {{-5000, -5000}, 100000, 100000}};
    for (const auto& rShown : aShown)
    {
        SCOPED_TRACE(std::to_string(rShown.sAt.nX) + ", " + std::to_string(rShown.sAt.nY) + ": " +
                     std::to_string(rShown.nWidth) + " x " + std::to_string(rShown.nHeight));
        OZPluginEditorWindow window;
        ASSERT_TRUE(window.Create(nullptr, L"Bounded"));
        window.Show(rShown.sAt, rShown.nWidth, rShown.nHeight);
        EXPECT_TRUE(Fits(window.Handle()));
        window.Destroy();
    }
}

TEST(Vst2Editor, NoEditorOrNoRectangleShowsNothing)
{
    // No rectangle, or a pointer to no memory: the window stays hidden and nothing is read.
    for (const int32_t nOption : {kTestVst2OptionNoEditorRect, kTestVst2OptionEditorRectNowhere})
    {
        SCOPED_TRACE(nOption);
        OZTestLog log(L"NorvaneTest-plugins", L"editor-rect");
        OZTestModule module(L"Editor");
        module.pfnOption(nOption, 1);
        OZHost host(PluginPath(L"Editor"));
        ASSERT_TRUE(host.IsValid());
        EXPECT_EQ(host->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr), 0u);
        const HWND hwnd = OwnEditorWindow(L"Test Gain");
        ASSERT_NE(hwnd, nullptr);
        EXPECT_FALSE(IsWindowVisible(hwnd));
        EXPECT_EQ(log.CountText(L"Invalid editor rectangle"), nOption == kTestVst2OptionEditorRectNowhere ? 1u : 0u);
        host.Reset();
    }

    OZTestModule gain(L"Gain");
    OZHost plain(PluginPath(L"Gain"));
    EXPECT_EQ(plain->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr), 0u);
    EXPECT_EQ(plain->PanelGet().bEditor, 0u);
    EXPECT_EQ(OwnEditorWindow(), nullptr);
}

}   // namespace

namespace {

// One round of this thread's message loop: the next message its queue hands out, handled; false
// when none is queued.
bool PumpOneRound(MSG& arg_rMsg)
{
    if (!PeekMessageW(&arg_rMsg, nullptr, 0, 0, PM_REMOVE))
        return false;
    OZTestPump::PumpMessage(arg_rMsg, OZTestPump::HANDLING::Translate);
    return true;
}

// A message the test posts to its own thread to see how many rounds it waits behind.
constexpr UINT kProbe = WM_APP + 0x77;

}   // namespace

// An editor whose own thread asks for one size after another: the window keeps only the latest, so
// its thread's queue never fills with resizes, it goes on painting and serving its timers and posts
// however fast the plug-in asks, and it ends at the last size asked.
TEST_F(Vst2EditorOpen, AFloodOfResizesKeepsTheWindowServedAndEndsAtTheLastSize)
{
    PumpFor(50, kEditorPump);
    const auto LastAsked = [&] {
        return ClientSize(hwnd).cx == module.Log().nLastResizeWidth &&
               ClientSize(hwnd).cy == module.Log().nLastResizeHeight;
    };

    // Hundreds of sizes asked while the window's thread runs no message: a message it posts
    // afterwards waits behind one resize at most.
    MSG msg;
    module.pfnOption(kTestVst2OptionResizeFlood, 0);
    for (int i = 0; i < 20000 && module.Log().nResizesAsked < 500; ++i)
        Sleep(1);
    module.pfnOption(kTestVst2OptionResizeFlood, -1);
    EXPECT_GE(module.Log().nResizesAsked, 500u);
    PostThreadMessageW(GetCurrentThreadId(), kProbe, 0, 0);
    uint32_t nRounds = 0;
    bool bProbe = false;
    while (!bProbe && nRounds < 100000 && PumpOneRound(msg))
    {
        ++nRounds;
        bProbe = msg.message == kProbe && !msg.hwnd;
    }
    EXPECT_TRUE(bProbe);
    EXPECT_LE(nRounds, 3u);
    EXPECT_TRUE(PumpUntil(LastAsked, 5000, kEditorPump));

    // Asked on and on, about every millisecond and as fast as the thread can, while the window's
    // thread runs its loop: its timer keeps ticking, its window is painted, and a message it posts
    // (at each tick) waits behind a resize at most; when the asking stops, the last size is the
    // window's.
    for (const intptr_t nPause : {1, 0})
    {
        SCOPED_TRACE(nPause);
        const UINT_PTR nTimer = SetTimer(nullptr, 0, 10, nullptr);
        ASSERT_NE(nTimer, 0u);
        InvalidateRect(hwnd, nullptr, FALSE);
        const uint32_t nAskedBefore = module.Log().nResizesAsked;
        module.pfnOption(kTestVst2OptionResizeFlood, nPause);
        uint32_t nTicks = 0, nProbes = 0, nWaitedMost = 0, nSincePost = 0;
        bool bPainted = false;
        // The limit only ends a test that has failed. On a loaded machine the plug-in's thread may
        // not have run yet when the ticks are in: the loop goes on until it has asked.
        const ULONGLONG nGiveUp = GetTickCount64() + 30000;
        while ((nTicks < 3 || nProbes < 3 || !bPainted || module.Log().nResizesAsked == nAskedBefore) &&
               GetTickCount64() < nGiveUp)
        {
            if (!PumpOneRound(msg))
            {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            ++nSincePost;
            if (msg.message == kProbe && !msg.hwnd)
            {
                ++nProbes;
                nWaitedMost = std::max(nWaitedMost, nSincePost);
            }
            if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == nTimer)
            {
                ++nTicks;
                PostThreadMessageW(GetCurrentThreadId(), kProbe, 0, 0);
                nSincePost = 0;
            }
            bPainted = bPainted || !GetUpdateRect(hwnd, nullptr, FALSE);
        }
        const uint32_t nAskedMeanwhile = module.Log().nResizesAsked - nAskedBefore;
        module.pfnOption(kTestVst2OptionResizeFlood, -1);
        KillTimer(nullptr, nTimer);
        EXPECT_GT(nAskedMeanwhile, 0u);
        EXPECT_GE(nTicks, 3u);
        EXPECT_TRUE(bPainted);
        EXPECT_GE(nProbes, 3u);
        EXPECT_LE(nWaitedMost, 3u);
        EXPECT_TRUE(PumpUntil(LastAsked, 5000, kEditorPump));
    }
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    PumpFor(100, kEditorPump);
    int32_t nWidth = 0, nHeight = 0;
    const std::vector<uint32_t> vPixels = WindowTest::CaptureScreen(hwnd, nWidth, nHeight);
    WindowTest::SavePixels(L"plugins-vst2-editor-after-resizes.png", nWidth, nHeight, vPixels);
    host.Reset();
    EXPECT_FALSE(IsWindow(hwnd));
}
