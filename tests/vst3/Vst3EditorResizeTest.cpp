// A VST 3 view that asks its frame for one size after another from a thread of its own: the editor
// window keeps only the latest size, so its thread's queue never fills with resizes, and it ends at
// the last size asked.
#include "Vst3HostTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

using namespace Steinberg;
using namespace Vst3Test;

TEST(Vst3EditorResize, AFloodFromTheViewsThreadWaitsAsOneResize)
{
    Module one{L"Vst3TestOne.vst3"};
    ASSERT_TRUE(one.Ready()) << "Vst3TestOne.vst3 beside the test program";
    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(one.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    ASSERT_EQ(1u, pHost->PanelSet(WINAL::IAudioPlugin::POSITION{40, 30}, nullptr));
    const HWND hwndEditor = GetParent(one.ViewWindow());
    ASSERT_NE(nullptr, hwndEditor);
    OZTestPump::PumpPending();

    // 500 sizes while the window's thread runs no message; the last is 333 x 177.
    std::thread view([&] {
        for (int32 i = 0; i < 500; ++i)
            one.Resize(i == 499 ? 333 : 200 + i % 101, i == 499 ? 177 : 100 + i % 53);
    });
    view.join();
    // A message the window's thread posts now waits behind one resize at most.
    constexpr UINT kProbe = WM_APP + 0x77;
    PostThreadMessageW(GetCurrentThreadId(), kProbe, 0, 0);
    uint32_t nRounds = 0;
    bool bProbe = false;
    MSG msg;
    while (!bProbe && nRounds < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ++nRounds;
        bProbe = msg.message == kProbe && !msg.hwnd;
        OZTestPump::PumpMessage(msg, OZTestPump::HANDLING::Translate);
    }
    EXPECT_TRUE(bProbe);
    EXPECT_LE(nRounds, 3u);
    RECT rcClient = {};
    EXPECT_TRUE(PumpUntil(
        [&] {
            GetClientRect(hwndEditor, &rcClient);
            return rcClient.right == 333 && rcClient.bottom == 177;
        },
        5000, kHostPump));

    one.Reset(nullptr);
    pHost->Release();
    EXPECT_FALSE(IsWindow(hwndEditor));
}
