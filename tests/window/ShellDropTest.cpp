// Files dragged from another program: the drop target registered for the OS window answers the
// interfaces COM asks for when it registers the target, so that a second process dragging a file list
// with OLE (the helper drop_source.exe) reaches the window through the process's drop apartment, and
// the window hands the paths to the form that takes them. A drag from a program that is slow to hand
// over its files, or over a window whose thread is busy, holds neither the window nor that program.
#include "window/WindowTestSupport.h"

#include "core/files/OZFS.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZDropThread.h"
#include "support/OZTestDragSource.h"
#include "support/OZTestProcess.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <string>
#include <vector>

namespace {

using namespace WindowTest;

TEST(ShellDrop, TargetAnswersTheInterfacesCOMAsksFor)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 200, 100));
    // The window's own side, and the relay that the process's drop apartment registers for it.
    auto* pRelay = new OZDropRelay(piWindow->GetHwnd());
    IDropTarget* const apTargets[] = {&piWindow->GetDropTarget(), pRelay};
    const struct
    {
        const char* pszName;
        const IID* pId;
        HRESULT hrExpected;
    } aCases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"IDropTarget", &IID_IDropTarget, S_OK},
        {"IMarshal", &IID_IMarshal, E_NOINTERFACE},
        {"IDataObject", &IID_IDataObject, E_NOINTERFACE},
    };
    for (IDropTarget* pTarget : apTargets)
    {
        SCOPED_TRACE(pTarget == pRelay ? "relay" : "window");
        for (const auto& rCase : aCases)
        {
            void* pObject = reinterpret_cast<void*>(1);
            EXPECT_EQ(pTarget->QueryInterface(*rCase.pId, &pObject), rCase.hrExpected) << rCase.pszName;
            if (rCase.hrExpected == S_OK)
            {
                EXPECT_EQ(pObject, pTarget) << rCase.pszName;
                static_cast<IUnknown*>(pObject)->Release();
            }
            else
            {
                EXPECT_EQ(pObject, nullptr) << rCase.pszName;
            }
        }
        EXPECT_EQ(pTarget->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    }
    // The window registered its relay: a second registration is refused as one too many.
    EXPECT_EQ(RegisterDragDrop(piWindow->GetHwnd(), pRelay), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(pRelay->Release(), 0u);
    piWindow = nullptr;
    TakeQuit();
}

TEST(ShellDrop, FileDraggedFromAnotherProgramReachesTheForm)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
    KeepOnTop(piWindow->GetHwnd());
    PumpFor(100, kRunLoop);
    RECT rc = {};
    GetWindowRect(piWindow->GetHwnd(), &rc);
    const int nX = (rc.left + rc.right) / 2, nY = (rc.top + rc.bottom) / 2;

    OZTestFolder oFolder(L"shelldrop");
    const OZStrW sFile = oFolder.Path(L"Song Project.nxp");
    OZTestFolder::WriteBytes(sFile, "project");
    OZTestDragSource source;
    ASSERT_TRUE(source.Start(nX, nY, sFile));
    // The drag reaches this window through COM, served by this thread's message loop.
    EXPECT_TRUE(PumpUntil([&] { return source.Ended(); }, 30000, kRunLoop)) << "the drag ends";
    PumpFor(100, kRunLoop);
    EXPECT_EQ(source.ExitCode(), 0u) << "the drop was taken";
    EXPECT_GT(piWindow->nOvers, 0);
    ASSERT_EQ(piWindow->vDropped.size(), 1u);
    EXPECT_EQ(piWindow->vDropped[0], FS::FILES{sFile});
    EXPECT_EQ(piWindow->GetDragData(), nullptr) << "the drag is over";
    piWindow = nullptr;
    TakeQuit();
}

// A window closed while the program dragging files over it is slow to hand over the list (an
// archive, a network folder) revokes its registration there and then, without waiting for that
// program, and nothing of the registration is left, then or once the program answers: under Wine a
// registration holds a section of shared memory until it is revoked, which a revoke made on a window
// already gone never finds.
TEST(ShellDrop, AWindowClosedWhileTheDragSourceIsSlowLeavesNothingOfItsRegistration)
{
    GuiTest::FAKEUI ui;
    OZTestFolder oFolder(L"shelldrop-slow");
    const OZStrW sFile = oFolder.Path(L"Slow Song.nxp");
    OZTestFolder::WriteBytes(sFile, "project");
    const auto Sections = [] { return OZTestProcess::HandleKinds()[L"Section"]; };
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        SCOPED_TRACE(nRound);
        const uint32_t nBefore = Sections();
        OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
        const HWND hwnd = piWindow->GetHwnd();
        KeepOnTop(hwnd);
        PumpFor(100, kRunLoop);
        RECT rc = {};
        GetWindowRect(hwnd, &rc);
        OZTestDragSource source(true);
        // The window goes during the drag: the button is let go a few steps after, over whatever is there.
        ASSERT_TRUE(source.Start((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, sFile, 10));
        ASSERT_TRUE(PumpUntil([&] { return source.Entered(); }, 30000, kRunLoop))
            << "the drag never reached the window";

        piWindow = nullptr;   // the close, while the source still holds its list back
        TakeQuit();
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(Sections(), nBefore) << "the closed window's registration is still there";
        source.Release();
        EXPECT_TRUE(PumpUntil([&] { return source.Ended(); }, 30000, kRunLoop)) << "the drag ends";
        PumpFor(100, kRunLoop);
        EXPECT_EQ(Sections(), nBefore) << "the closed window's registration came back";
        if (HasFailure())
            return;
    }
}

// Windows opened while the drop apartment's thread still waits on another program's slow data (the
// drag began over a window closed since) do not wait for that program: each registration is asked
// and the window goes on, holding nothing of the system's meanwhile. Once the program answers, the
// registrations of the windows that went are dropped, and the one of a window still open is made:
// a drag over it reaches it.
TEST(ShellDrop, AWindowOpenedWhileTheThreadWaitsOnASlowDragSourceDoesNotWaitForIt)
{
    GuiTest::FAKEUI ui;
    OZTestFolder oFolder(L"shelldrop-slow-next");
    const OZStrW sFile = oFolder.Path(L"Slow Song.nxp");
    OZTestFolder::WriteBytes(sFile, "project");
    OZAutoInterface<OZFileWindow> piFirst = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
    KeepOnTop(piFirst->GetHwnd());
    PumpFor(100, kRunLoop);
    RECT rc = {};
    GetWindowRect(piFirst->GetHwnd(), &rc);
    const int nX = (rc.left + rc.right) / 2, nY = (rc.top + rc.bottom) / 2;
    OZTestDragSource slow(true);
    ASSERT_TRUE(slow.Start(nX, nY, sFile, 10));
    ASSERT_TRUE(PumpUntil([&] { return slow.Entered(); }, 30000, kRunLoop)) << "the drag never reached the window";
    piFirst = nullptr;   // the close, while the source still holds its list back
    TakeQuit();

    const auto Events = [] { return OZTestProcess::HandleKinds()[L"Event"]; };
    const uint32_t nEvents = Events();
    for (int nWindow = 0; nWindow < 3; ++nWindow)
    {
        SCOPED_TRACE(nWindow);
        const HWND hwnd =
            CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        auto* pRelay = new OZDropRelay(hwnd);
        const ULONGLONG nAsked = GetTickCount64();
        EXPECT_EQ(OZDropThread::Register(pRelay), S_FALSE) << "made while the thread waits on the other program";
        // The thread's wait limit, which only a wait for it reaches.
        EXPECT_LT(GetTickCount64() - nAsked, OZDropThread::kRequestWaitMs) << "the registration waited for the thread";
        pRelay->Close();
        pRelay->Release();
        DestroyWindow(hwnd);
    }
    EXPECT_EQ(Events(), nEvents) << "registrations not yet served hold events";

    // A window opened meanwhile that stays through the answer, away from where the slow drag ends.
    OZAutoInterface<OZFileWindow> piNext = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(420, 60, 300, 200));
    KeepOnTop(piNext->GetHwnd());
    PumpFor(100, kRunLoop);
    slow.Release();
    EXPECT_TRUE(PumpUntil([&] { return slow.Ended(); }, 30000, kRunLoop)) << "the slow drag ends";
    GetWindowRect(piNext->GetHwnd(), &rc);
    OZTestDragSource source;
    ASSERT_TRUE(source.Start((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, sFile));
    EXPECT_TRUE(PumpUntil([&] { return source.Ended(); }, 30000, kRunLoop)) << "the drag ends";
    PumpFor(100, kRunLoop);
    EXPECT_EQ(source.ExitCode(), 0u) << "the drop was taken";
    ASSERT_EQ(piNext->vDropped.size(), 1u) << "the window opened meanwhile takes no drop";
    EXPECT_EQ(piNext->vDropped[0], FS::FILES{sFile});
    piNext = nullptr;
    TakeQuit();
}

// A drag over a window whose thread is busy (a long load, a box) is answered at once, "no drop" while
// the window has not answered: the other program goes on with its drag and ends it. The window, once
// back, serves what the drag left for it and takes no drop it never answered.
TEST(ShellDrop, ADragOverAWindowWhoseThreadIsBusyIsAnsweredAtOnce)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
    KeepOnTop(piWindow->GetHwnd());
    PumpFor(100, kRunLoop);
    RECT rc = {};
    GetWindowRect(piWindow->GetHwnd(), &rc);
    OZTestFolder oFolder(L"shelldrop-busy");
    const OZStrW sFile = oFolder.Path(L"Busy Song.nxp");
    OZTestFolder::WriteBytes(sFile, "project");
    OZTestDragSource source;
    // Forty steps over the window, then the button is let go whatever it answered.
    ASSERT_TRUE(source.Start((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, sFile, 40));
    // This thread, the window's, serves nothing meanwhile.
    EXPECT_TRUE(source.Ended(60000)) << "the drag waited for the busy window";
    EXPECT_EQ(source.ExitCode(), 1u) << "a drop the window never answered is refused";
    PumpFor(200, kRunLoop);
    EXPECT_TRUE(piWindow->vDropped.empty());
    EXPECT_EQ(piWindow->GetDragData(), nullptr) << "the drag is over";
    piWindow = nullptr;
    TakeQuit();
}

}   // namespace
