// How the tests and benchmarks wait on their thread's queue: a wait looked at after every message
// ends with the message that met its condition, the rest left queued.
#include "GuiTestSupport.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

int g_nHandled = 0;

LRESULT CALLBACK CountingProc(HWND arg_hWnd, UINT arg_nMsg, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMsg == WM_USER)
    {
        ++g_nHandled;
        return 0;
    }
    return DefWindowProcW(arg_hWnd, arg_nMsg, arg_wParam, arg_lParam);
}

class TestPump : public GuiTest::OZMessageWindowTest
{
protected:
    TestPump() : OZMessageWindowTest(L"NorvaneTestPumpTest", &CountingProc) {}
    void SetUp() override
    {
        g_nHandled = 0;
        OZMessageWindowTest::SetUp();
    }
};

TEST_F(TestPump, AWaitLookedAtAfterEveryMessageLeavesTheRestQueued)
{
    struct CASE
    {
        const char* pszName;
        OZTestPump::PUMP sPump;
        int nWanted;    // the messages the condition waits for
        int nHandled;   // those handled when the wait ends
    };
    const OZTestPump::PUMP run = OZTestPump::PUMP().Handling(OZTestPump::HANDLING::RunLoop).IdleMs(1);
    const CASE acCases[] = {
        {"each message, the first", OZTestPump::PUMP(run).EachMessage(), 1, 1},
        {"each message, the third", OZTestPump::PUMP(run).EachMessage(), 3, 3},
        {"each message, translated", OZTestPump::PUMP().EachMessage(), 2, 2},
        // Waits written against whole rounds keep them.
        {"whole rounds", run, 1, 5},
    };
    for (const CASE& rCase : acCases)
    {
        SCOPED_TRACE(rCase.pszName);
        g_nHandled = 0;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(PostMessageW(_hWnd, WM_USER, 0, 0));
        EXPECT_TRUE(OZTestPump::PumpUntil([&] { return g_nHandled >= rCase.nWanted; }, 1000, rCase.sPump));
        EXPECT_EQ(g_nHandled, rCase.nHandled);
        OZTestPump::PumpPending();
        EXPECT_EQ(g_nHandled, 5);
    }
}

}   // namespace
