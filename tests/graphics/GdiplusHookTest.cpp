// The GDI+ notification hook stays with the thread that installed it: removed on that thread before
// it ends, then installed again by the next thread that needs GDI+.
#include "WinGL/cpu/OZGdiplusHook.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace WINGL;

namespace {

struct CALL
{
    bool bHook;
    DWORD nThread;
    ULONG_PTR nToken;
};

std::mutex g_mutex;
std::vector<CALL> g_vCalls;
ULONG_PTR g_nNextToken = 100;

Gdiplus::Status WINAPI FakeHook(ULONG_PTR* arg_pnToken)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    *arg_pnToken = ++g_nNextToken;
    g_vCalls.push_back(CALL{true, GetCurrentThreadId(), *arg_pnToken});
    return Gdiplus::Ok;
}

void WINAPI FakeUnhook(ULONG_PTR arg_nToken)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_vCalls.push_back(CALL{false, GetCurrentThreadId(), arg_nToken});
}

DWORD WINAPI AttachAndEnd(void* arg_pHook)
{
    static_cast<OZGdiplusHook*>(arg_pHook)->Attach();
    return 0;
}

}   // namespace

TEST(GdiplusHook, RemovedOnTheHoldingThreadAsItEndsAndTakenUpAgain)
{
    g_vCalls.clear();
    OZGdiplusHook* pHook = new OZGdiplusHook(FakeHook, FakeUnhook);   // lives as long as the process
    DWORD nFirst = 0;
    std::thread first([&] {
        nFirst = GetCurrentThreadId();
        EXPECT_TRUE(pHook->Attach());
        EXPECT_TRUE(pHook->Attach());   // held already: not installed twice
        // While this thread holds the hook, another thread does not take it.
        std::thread other([&] { EXPECT_FALSE(pHook->Attach()); });
        other.join();
    });
    first.join();

    // A thread of the system's own making gives it back the same way.
    DWORD nSecond = 0;
    HANDLE hSecond = CreateThread(nullptr, 0, &AttachAndEnd, pHook, 0, &nSecond);
    ASSERT_NE(hSecond, nullptr);
    WaitForSingleObject(hSecond, INFINITE);
    CloseHandle(hSecond);

    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_EQ(g_vCalls.size(), 4u);
    const DWORD anThreads[2] = {nFirst, nSecond};
    for (size_t i = 0; i < 2; ++i)
    {
        const CALL& rHook = g_vCalls[2 * i];
        const CALL& rUnhook = g_vCalls[2 * i + 1];
        EXPECT_TRUE(rHook.bHook) << i;
        EXPECT_EQ(rHook.nThread, anThreads[i]) << i;
        EXPECT_FALSE(rUnhook.bHook) << i;
        EXPECT_EQ(rUnhook.nThread, anThreads[i]) << i;
        EXPECT_EQ(rUnhook.nToken, rHook.nToken) << i;
    }
}
