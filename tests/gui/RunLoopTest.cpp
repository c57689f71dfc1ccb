// The UI thread's message loop: dispatch inside the UI lock, accelerators, the release pass and its
// queue.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts its destruction; may queue further objects for release when it dies.
class OZDying : public IDestroy
{
public:
    explicit OZDying(int* arg_pnDeaths) : _pnDeaths(arg_pnDeaths) {}
    ~OZDying() override
    {
        ++*_pnDeaths;
        for (IDestroy* pOther : vpQueueOnDeath)
            OZWinUI::ReleaseLater(pOther);
    }
    std::vector<IDestroy*> vpQueueOnDeath;

private:
    int* _pnDeaths;
};

void PumpOne()
{
    MSG msg = {};
    OZWinUI::HandleMessage(msg, nullptr);
}

struct WINDOWLOG
{
    std::vector<UINT> vnMessages;
    std::vector<WPARAM> vnCommands;
    int nLockFreeInside = -1;   // 1 when another thread could take the UI lock during dispatch
    IDestroy* pQueueOnCommand = nullptr;
};
WINDOWLOG g_log;

LRESULT CALLBACK LogWindowProc(HWND arg_hWnd, UINT arg_nMsg, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMsg == WM_USER || arg_nMsg == WM_KEYDOWN || arg_nMsg == WM_COMMAND)
        g_log.vnMessages.push_back(arg_nMsg);
    if (arg_nMsg == WM_USER)
    {
        std::thread other([] {
            g_log.nLockFreeInside = TryEnterCriticalSection(&OZWinUI::_csUI) ? 1 : 0;
            if (g_log.nLockFreeInside)
                LeaveCriticalSection(&OZWinUI::_csUI);
        });
        other.join();
        return 0;
    }
    if (arg_nMsg == WM_COMMAND)
    {
        g_log.vnCommands.push_back(LOWORD(arg_wParam));
        OZWinUI::ReleaseLater(g_log.pQueueOnCommand);
        return 0;
    }
    return DefWindowProcW(arg_hWnd, arg_nMsg, arg_wParam, arg_lParam);
}

class RunLoop : public GuiTest::OZMessageWindowTest
{
protected:
    RunLoop() : OZMessageWindowTest(L"NorvaneRunLoopTest", &LogWindowProc) {}
    void SetUp() override
    {
        g_log = WINDOWLOG();
        OZMessageWindowTest::SetUp();
    }
};

TEST_F(RunLoop, DispatchesInsideTheUILockUntilTheQuitMessage)
{
    PostMessageW(_hWnd, WM_USER, 0, 0);
    PostQuitMessage(0);
    OZWinUI::Run(nullptr);

    ASSERT_EQ(g_log.vnMessages, std::vector<UINT>{WM_USER});
    EXPECT_EQ(g_log.nLockFreeInside, 0);
    // Left again after the loop: another thread takes it.
    std::thread other([] {
        g_log.nLockFreeInside = TryEnterCriticalSection(&OZWinUI::_csUI) ? 1 : 0;
        if (g_log.nLockFreeInside)
            LeaveCriticalSection(&OZWinUI::_csUI);
    });
    other.join();
    EXPECT_EQ(g_log.nLockFreeInside, 1);
}

TEST_F(RunLoop, AcceleratorConsumesTheKeyAndTheReleasePassStillRuns)
{
    ACCEL accel = {FVIRTKEY, VK_F5, 4711};
    HACCEL hAccel = CreateAcceleratorTableW(&accel, 1);
    ASSERT_NE(hAccel, nullptr);
    int nDeaths = 0;
    g_log.pQueueOnCommand = new OZDying(&nDeaths);

    PostMessageW(_hWnd, WM_KEYDOWN, VK_F5, 0x003F0001);
    PostQuitMessage(0);
    OZWinUI::Run(hAccel);
    DestroyAcceleratorTable(hAccel);

    // The key became the command and was not dispatched itself.
    EXPECT_EQ(g_log.vnMessages, std::vector<UINT>{WM_COMMAND});
    EXPECT_EQ(g_log.vnCommands, std::vector<WPARAM>{4711});
    // The quit message is never handled: only the accelerator's message can have released it.
    EXPECT_EQ(nDeaths, 1);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);
}

TEST_F(RunLoop, QuitPostedBeforeRunReturnsWithoutLockOrReleasePass)
{
    int nDeaths = 0;
    OZDying* pQueued = new OZDying(&nDeaths);
    OZWinUI::ReleaseLater(pQueued);

    // Another thread holds the UI lock: a loop that took it would wait until the holder lets go.
    std::atomic<int> nState{0};   // 1 holding, 2 let go
    std::thread holder([&nState] {
        EnterCriticalSection(&OZWinUI::_csUI);
        nState = 1;
        for (int i = 0; i < 500 && nState == 1; ++i)
            Sleep(10);
        nState = 2;
        LeaveCriticalSection(&OZWinUI::_csUI);
    });
    while (nState == 0)
        Sleep(1);
    PostQuitMessage(0);
    OZWinUI::Run(nullptr);
    const int nStateAtReturn = nState;
    nState = 3;
    holder.join();

    EXPECT_EQ(nStateAtReturn, 1);
    EXPECT_EQ(nDeaths, 0);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 1u);
    PumpOne();
    EXPECT_EQ(nDeaths, 1);
}

TEST(ReleaseQueue, ReleasesEachEntryOnceAfterTheMessage)
{
    struct CASE
    {
        const char* pszName;
        int nLaterCalls;    // ReleaseLater with the object
        int nQueueCalls;    // QueueRelease with the object
        int nExtraRefs;     // references the test holds besides the one given up
        int nDeathsAfter;   // destructions after one message
        size_t nEntries;    // queue entries before the message
    };
    const CASE aCases[] = {
        {"later twice queues once", 2, 0, 0, 1, 1},
        {"queue twice releases twice", 0, 2, 1, 1, 2},
        {"queue once with a reference kept", 0, 1, 1, 0, 1},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        int nDeaths = 0;
        OZDying* pObject = new OZDying(&nDeaths);
        for (int i = 0; i < c.nExtraRefs; ++i)
            pObject->AddRef();
        for (int i = 0; i < c.nLaterCalls; ++i)
            OZWinUI::ReleaseLater(pObject);
        for (int i = 0; i < c.nQueueCalls; ++i)
            OZWinUI::QueueRelease(pObject);
        EXPECT_EQ(OZWinUI::GetReleaseCount(), c.nEntries);
        PumpOne();
        EXPECT_EQ(nDeaths, c.nDeathsAfter);
        EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);
        if (nDeaths == 0)
            pObject->Release();
    }
}

TEST(ReleaseQueue, NullIsIgnored)
{
    OZWinUI::ReleaseLater(nullptr);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);
    PumpOne();
}

TEST(ReleaseQueue, ObjectsQueuedByAReleaseAreNeitherLostNorReadFromMovedStorage)
{
    int nDeaths = 0;
    OZDying* pFirst = new OZDying(&nDeaths);
    // Enough new entries to move the queue's storage while the pass walks it.
    for (int i = 0; i < 100; ++i)
        pFirst->vpQueueOnDeath.push_back(new OZDying(&nDeaths));
    OZWinUI::ReleaseLater(pFirst);
    PumpOne();
    EXPECT_EQ(nDeaths, 101);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);
}

TEST(ReleaseQueue, AnObjectDestroyedElsewhereLeavesTheQueue)
{
    auto piParent = GuiTest::NewRoot();
    GuiTest::OZCountingControl* pChild = GuiTest::NewChild(piParent.PObject());
    OZWinUI::ReleaseLater(pChild);
    piParent->ChildRemove(pChild);   // the parent's reference was the only one
    PumpOne();                       // must not release the dead child again
    EXPECT_EQ(piParent->GetChildCount(), 0u);
}

}   // namespace
