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
    const HWND hwnd = FindWindowW(OZPluginEditorWindow::kClassName, L"Test Gain");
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
        const HWND hwnd = FindWindowW(OZPluginEditorWindow::kClassName, L"Test Gain");
        ASSERT_NE(hwnd, nullptr);
        EXPECT_FALSE(IsWindowVisible(hwnd));
        EXPECT_EQ(log.CountText(L"Invalid editor rectangle"), nOption == kTestVst2OptionEditorRectNowhere ? 1u : 0u);
        host.Reset();
    }

    OZTestModule gain(L"Gain");
    OZHost plain(PluginPath(L"Gain"));
    EXPECT_EQ(plain->PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr), 0u);
    EXPECT_EQ(plain->PanelGet().bEditor, 0u);
    EXPECT_EQ(FindWindowW(OZPluginEditorWindow::kClassName, nullptr), nullptr);
}

}   // namespace
