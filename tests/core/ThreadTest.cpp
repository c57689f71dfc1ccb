#include "core/threads/OZThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// Records the order of the two bodies and the thread they ran on.
class OZTraceListener : public OZThread::IOnThread
{
public:
    void OnThread(uint64_t arg_nUserValue) override
    {
        sTrace += "listener" + std::to_string(arg_nUserValue) + ";";
        nThreadId = GetCurrentThreadId();
    }
    std::string sTrace;
    DWORD nThreadId = 0;
};

class OZTraceThread : public OZThread
{
public:
    OZTraceThread(uint32_t arg_bSuspended, IOnThread* arg_pListener, uint64_t arg_nUser, std::string* arg_psTrace,
                  HANDLE arg_hGate = nullptr, HANDLE arg_hDestroyed = nullptr, DWORD* arg_pnDestroyThread = nullptr)
        : OZThread(arg_bSuspended, arg_pListener, arg_nUser),
          _psTrace(arg_psTrace),
          _hGate(arg_hGate),
          _hDestroyed(arg_hDestroyed),
          _pnDestroyThread(arg_pnDestroyThread)
    {
    }
    ~OZTraceThread() override
    {
        if (_pnDestroyThread)
            *_pnDestroyThread = GetCurrentThreadId();
        if (_hDestroyed)
            SetEvent(_hDestroyed);
    }

protected:
    void _OnThread(uint64_t arg_nUserValue) override
    {
        if (_hGate)
            WaitForSingleObject(_hGate, 10000);
        *_psTrace += "own" + std::to_string(arg_nUserValue) + ";";
    }

private:
    std::string* _psTrace;
    HANDLE _hGate;
    HANDLE _hDestroyed;
    DWORD* _pnDestroyThread;
};

uint32_t CountOf(IInterface* arg_p)
{
    arg_p->AddRef();
    return arg_p->Release();
}

TEST(Thread, RunsOwnBodyThenListenerAndEndsWithZero)
{
    std::string sTrace;
    OZTraceListener listener;   // counted object kept alive on the stack for the run
    OZTraceThread* pThread = new OZTraceThread(1, &listener, 7, &sTrace);
    EXPECT_EQ(CountOf(pThread), 2u);   // the creator's and the thread's
    pThread->Resume();
    pThread->Wait();
    EXPECT_EQ(sTrace, "own7;");
    EXPECT_EQ(listener.sTrace, "listener7;");
    EXPECT_NE(listener.nThreadId, GetCurrentThreadId());
    DWORD nExit = 99;
    ASSERT_TRUE(GetExitCodeThread(static_cast<HANDLE>(pThread->GetHandle()), &nExit));
    EXPECT_EQ(nExit, 0u);
    EXPECT_EQ(CountOf(pThread), 1u);   // the thread gave its reference back
    pThread->Wait();                   // a finished thread: returns at once
    pThread->Release();
}

TEST(Thread, PlainThreadWithNoListenerEnds)
{
    OZThread* pThread = new OZThread(0, nullptr, 0);
    pThread->Wait();
    DWORD nExit = 99;
    ASSERT_TRUE(GetExitCodeThread(static_cast<HANDLE>(pThread->GetHandle()), &nExit));
    EXPECT_EQ(nExit, 0u);
    pThread->Release();
}

TEST(Thread, NeverResumedThreadIsNeverWaitedForAndNeverRuns)
{
    std::string sTrace;
    {
        // Embedded by value, as owners embed their meter threads: destroyed without Resume.
        OZTraceThread thread(1, nullptr, 1, &sTrace);
        ASSERT_NE(thread.GetHandle(), nullptr);
        thread.Wait();
    }
    Sleep(50);
    EXPECT_EQ(sTrace, "");
}

TEST(Thread, CreatorReleasingEarlyLeavesTheObjectToTheWorker)
{
    std::string sTrace;
    HANDLE hGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hDestroyed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD nDestroyThread = 0;
    // Suspended until built: a derived thread started from the base constructor could run its body
    // before the derived part exists.
    OZTraceThread* pThread = new OZTraceThread(1, nullptr, 3, &sTrace, hGate, hDestroyed, &nDestroyThread);
    pThread->Resume();
    pThread->Release();   // the body is still waiting at the gate
    EXPECT_EQ(WaitForSingleObject(hDestroyed, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(hGate);
    ASSERT_EQ(WaitForSingleObject(hDestroyed, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(sTrace, "own3;");
    EXPECT_NE(nDestroyThread, 0u);
    EXPECT_NE(nDestroyThread, GetCurrentThreadId());
    CloseHandle(hGate);
    CloseHandle(hDestroyed);
}

}   // namespace
