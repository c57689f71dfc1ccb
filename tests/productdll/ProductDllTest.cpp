// Norvane.dll opened, played and closed again and again in one host process, as a host does when the
// user removes the plug-in and adds it back: every instance passes the host's pair through its new
// project's rack, and every close ends within its bound with the module gone afterwards, or, with a
// host that keeps the module loaded, with the module still there. A start given up at any point
// (before the window, while the splash shows, at the first frame) ends too, and the instance opened
// next plays. Instances that start all the way leave no thread and no handle of an ended thread, and
// with the module kept loaded no handle at all, however many there are. A file dragged from another
// program reaches the product's window inside the host.
//
// The program's settings and data folder are set aside while a test runs, seeded with the back end
// under test and put back (a resource lock in tests/CMakeLists.txt keeps the programs that use them
// one at a time).
#include "productdll/ProductDllSupport.h"

#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZFileSystem.h"
#include "support/OZTestDragSource.h"
#include "support/OZTestFolder.h"
#include "support/OZTestProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

using E2E::kLookMs;
using E2E::WaitFor;

const wchar_t kSplashClass[] = L"OZSplash::_hwndSplash";

// One host process opens the plug-in, plays until the pair passes and closes it, many times in a row
// on the CPU back end and on Direct3D 11: no instance depends on how an earlier one ended.
TEST_F(ProductDll, EveryInstanceOfManyInOneProcessPlaysAndEveryCloseEnds)
{
    const struct
    {
        const char* pszBackEnd;
        uint32_t nAppGL;
        int nRounds;
    } aCases[] = {{"CPU", 1, 20}, {"Direct3D 11", 10, 5}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszBackEnd);
        SeedInteger(L"appGL", rCase.nAppGL);
        for (int nRound = 0; nRound < rCase.nRounds; ++nRound)
        {
            SCOPED_TRACE(nRound);
            ForgetLog();
            {
                Vst2Test::OZHost host(Dll(), 48000);
                ASSERT_TRUE(host.IsValid());
                // A later instance that does not play would not play in any round after it either.
                ASSERT_TRUE(PlaysThePair(host)) << "the instance passed silence";
                host.Reset();   // effClose
            }
            ExpectEnded(true);
            if (HasFailure())
                return;
        }
    }
}

// A host that closes the plug-in while it starts (a scan, a user who removes it at once) ends that
// start wherever it stands, and the instance it opens next plays. Both closes may come while the
// back end still comes up (the pair passes before it): they end, not necessarily within close's bound.
TEST_F(ProductDll, AStartGivenUpAtAnyPointEndsAndTheNextInstancePlays)
{
    // Looked at without a message to the product's threads (a window's text would be asked of its
    // thread): the splash by its class, the main window by the mark it carries once complete.
    const auto SplashShows = [] {
        bool bShows = false;
        EnumWindows(
            [](HWND arg_hwnd, LPARAM arg_pbShows) -> BOOL {
                DWORD nProcess = 0;
                GetWindowThreadProcessId(arg_hwnd, &nProcess);
                wchar_t szClass[64] = {};
                GetClassNameW(arg_hwnd, szClass, 64);
                if (nProcess == GetCurrentProcessId() && lstrcmpW(szClass, kSplashClass) == 0 &&
                    IsWindowVisible(arg_hwnd))
                    *reinterpret_cast<bool*>(arg_pbShows) = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&bShows));
        return bShows;
    };
    const auto MainWindowMarked = [] {
        bool bMarked = false;
        EnumWindows(
            [](HWND arg_hwnd, LPARAM arg_pbMarked) -> BOOL {
                DWORD nProcess = 0;
                GetWindowThreadProcessId(arg_hwnd, &nProcess);
                if (nProcess == GetCurrentProcessId() && GetPropW(arg_hwnd, VST2Plugin::kCloseProperty))
                    *reinterpret_cast<bool*>(arg_pbMarked) = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&bMarked));
        return bMarked;
    };
    const struct
    {
        const char* pszPoint;
        std::function<bool()> fnReached;
    } aPoints[] = {
        {"before the window", [] { return true; }},
        {"while the splash shows", [&] { return SplashShows() && !MainWindowMarked(); }},
        // The window is complete and may be closed as the user would; what follows its first frame
        // (the list scans) has not begun.
        {"during the first frame",
         [&] { return MainWindowMarked() && SplashShows() && Log().find(L"Rescan Plugins") == OZStrW::npos; }},
    };
    for (uint32_t nAppGL : {1u, 10u})
    {
        SCOPED_TRACE(nAppGL == 1 ? "CPU" : "Direct3D 11");
        SeedInteger(L"appGL", nAppGL);
        for (const auto& rPoint : aPoints)
        {
            SCOPED_TRACE(rPoint.pszPoint);
            ForgetLog();
            {
                Vst2Test::OZHost host(Dll(), 48000);
                ASSERT_TRUE(host.IsValid());
                // A point the start passes between two looks (a fast machine) is given up where the
                // start then is: the close and the next instance are checked all the same.
                if (!WaitFor(rPoint.fnReached, 60000, 1))
                    std::printf("%s: not seen, the start was given up where it was\n", rPoint.pszPoint);
                host.Reset();
            }
            ExpectEnded(false);
            ForgetLog();
            {
                Vst2Test::OZHost host(Dll(), 48000);
                ASSERT_TRUE(host.IsValid());
                EXPECT_TRUE(PlaysThePair(host)) << "the next instance passed silence";
                host.Reset();
            }
            ExpectEnded(false);
            if (HasFailure())
                return;
        }
    }
}

LONG WINAPI HostFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

void HostAbort(int)
{
}

// A host that keeps the module loaded (it holds a reference of its own, as most hosts do while any
// instance of a module lives) closes the plug-in and opens it again at once, many times: each instance
// starts afresh in the module the previous one left, plays and ends. Each closed instance has given
// the host its exception filter and abort handler back (a module the host loads next chains to the
// host's own, not to a module it may free first). Then the host lets the module go.
TEST_F(ProductDll, InstancesReopenedWithTheModuleStillLoadedPlayAndEnd)
{
    SeedInteger(L"appGL", 1);
    const LPTOP_LEVEL_EXCEPTION_FILTER pOriginalFilter = SetUnhandledExceptionFilter(&HostFilter);
    void (*const pfnOriginalAbort)(int) = std::signal(SIGABRT, &HostAbort);
    const HMODULE hHeld = LoadLibraryW(Dll().c_str());
    ASSERT_NE(hHeld, nullptr);
    for (int nRound = 0; nRound < 8; ++nRound)
    {
        SCOPED_TRACE(nRound);
        ForgetLog();
        const uint32_t nThreads = OZTestProcess::ThreadCount();
        {
            Vst2Test::OZHost host(Dll(), 48000);
            ASSERT_TRUE(host.IsValid());
            ASSERT_TRUE(PlaysThePair(host)) << "the instance passed silence";
            // Every second instance goes all the way through its start (window, drop target, scans).
            if (nRound % 2 == 1)
            {
                EXPECT_TRUE(StartEnds()) << "the start did not end";
            }
            host.Reset();   // effClose: the host's own reference keeps the module
        }
        ExpectClosed(true);
        EXPECT_NE(GetModuleHandleW(L"Norvane.dll"), nullptr);
        // Once the instance's threads have left (bounded: a thread the system keeps only delays it).
        WaitFor([&] { return OZTestProcess::ThreadCount() <= nThreads; }, 10000, kLookMs);
        const LPTOP_LEVEL_EXCEPTION_FILTER pFilter = SetUnhandledExceptionFilter(&HostFilter);
        EXPECT_EQ(pFilter, &HostFilter) << "the closed instance's filter stays in the host";
        if (pFilter != &HostFilter)
            SetUnhandledExceptionFilter(pFilter);
        void (*const pfnAbort)(int) = std::signal(SIGABRT, &HostAbort);
        EXPECT_EQ(pfnAbort, &HostAbort) << "the closed instance's abort handler stays in the host";
        if (pfnAbort != &HostAbort)
            std::signal(SIGABRT, pfnAbort);
        if (HasFailure())
            break;
    }
    FreeLibrary(hHeld);
    SetUnhandledExceptionFilter(pOriginalFilter);
    std::signal(SIGABRT, pfnOriginalAbort);
    EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, kLookMs))
        << "a thread of a closed instance still holds the module";
}

// Instances that start all the way (window, first frame, drop target, scans) and close, one after the
// other in one process: none leaves a thread, nor a handle on a thread that has ended (a splash's,
// a start's, one's that let the module go just as another thread did), behind it. The process's whole
// handle count is printed: under Wine it still grows by two handles per instance, since this host
// unloads the module after each: the platform keeps the endpoint of each load's drop apartment (an
// event and a named pipe). Handles of ended threads that the earlier tests of this program left are
// counted before.
TEST_F(ProductDll, InstancesStartedAllTheWayLeaveNoThreadNorHandleOfAnEndedThread)
{
    SeedInteger(L"appGL", 1);
    uint32_t nThreads = 0, nHandles = 0;
    const uint32_t nEndedBefore = OZTestProcess::EndedThreadHandles();
    const int kRounds = 20;
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        SCOPED_TRACE(nRound);
        ForgetLog();
        {
            Vst2Test::OZHost host(Dll(), 48000);
            ASSERT_TRUE(host.IsValid());
            ASSERT_TRUE(StartEnds()) << "the start did not end";
            host.Reset();
        }
        ExpectEnded(true);
        EXPECT_EQ(OZTestProcess::EndedThreadHandles(), nEndedBefore);
        if (nRound == 0)
        {
            nThreads = OZTestProcess::ThreadCount();
            nHandles = OZTestProcess::HandleCount();
        }
        if (HasFailure())
            return;
    }
    // Threads of the product that have not left yet would show here: they have all left the module.
    EXPECT_EQ(OZTestProcess::ThreadCount(), nThreads);
    std::printf("%d instances: %u handles after the first close, %u after the last\n", kRounds, nHandles,
                OZTestProcess::HandleCount());
}

// A host that keeps the module loaded opens, plays and closes the plug-in 200 times, each instance
// going all the way through its start (window, first frame, drop target, scans): every one plays and
// closes, and the process holds as many handles after the last close as after the first, give or take
// a few. The platform keeps what an apartment exported to other programs until the process ends (under
// Wine a pipe and an event), and past 64 of them the process's RPC server stops: drop targets
// registered on each instance's own thread left two handles per instance, and the 64th start never
// ended.
TEST_F(ProductDll, TwoHundredInstancesWithTheModuleLoadedAllPlayAndLeaveTheHandleCountAsTheFirstLeft)
{
    SeedInteger(L"appGL", 1);
    const OZTestFolder oNoSkin(L"productdll-noskin");
    UseNoSkin(oNoSkin);
    const HMODULE hHeld = LoadLibraryW(Dll().c_str());
    ASSERT_NE(hHeld, nullptr);
    const int kInstances = 200;
    const uint32_t kFew = 8;
    const auto OneInstance = [&] {
        ForgetLog();
        Vst2Test::OZHost host(Dll(), 48000);
        if (!host.IsValid())
            return testing::AssertionFailure() << "the plug-in did not open";
        if (!PlaysThePair(host))
            return testing::AssertionFailure() << "the instance passed silence";
        // A start that hangs (the registration of its drop target) fails here, within the limit.
        if (!StartEnds())
            return testing::AssertionFailure() << "the start did not end";
        host.Reset();   // effClose: the host's own reference keeps the module
        return testing::AssertionSuccess();
    };
    uint32_t nAfterFirst = 0;
    int nPlayed = 0;
    for (int nRound = 0; nRound < kInstances; ++nRound)
    {
        SCOPED_TRACE(nRound);
        const testing::AssertionResult result = OneInstance();
        EXPECT_TRUE(result);
        if (!result)
            break;
        ++nPlayed;
        ExpectClosed(true);
        if (nRound == 0)
            nAfterFirst = OZTestProcess::HandleCount();
        if (HasFailure())
            break;
    }
    const uint32_t nAfterLast = OZTestProcess::HandleCount();
    FreeLibrary(hHeld);
    EXPECT_EQ(nPlayed, kInstances);
    EXPECT_LE(nAfterLast, nAfterFirst + kFew) << nPlayed << " instances played";
    std::printf("%d instances: %u handles after the first close, %u after the last\n", nPlayed, nAfterFirst,
                nAfterLast);
}

// Inside a host the product's window takes files dragged from another program: the drop target that
// the process's drop apartment registered for it hands the drag to the product's own thread, the
// source hears that the drop was taken, and the product opens the dropped workspace (which is none:
// the log says so, and no box waits).
TEST_F(ProductDll, AWorkspaceDraggedFromAnotherProgramOntoTheWindowInAHostReachesTheProduct)
{
    SeedInteger(L"appGL", 1);
    const OZTestFolder oFolder(L"productdll-drop");
    const OZStrW sWorkspace = oFolder.Path(L"Dropped Layout.nxw");
    OZTestFolder::WriteBytes(sWorkspace, "not a workspace");
    ForgetLog();
    {
        Vst2Test::OZHost host(Dll(), 48000);
        ASSERT_TRUE(host.IsValid());
        ASSERT_TRUE(StartEnds()) << "the start did not end";
        const HWND hwnd = MainWindow();
        ASSERT_NE(hwnd, nullptr) << "no main window";
        RECT rc = {};
        GetWindowRect(hwnd, &rc);
        const int nX = (rc.left + rc.right) / 2, nY = (rc.top + rc.bottom) / 2;

        OZTestDragSource source;
        ASSERT_TRUE(source.Start(nX, nY, sWorkspace));
        EXPECT_TRUE(WaitFor([&] { return source.Ended(); }, 30000, kLookMs)) << "the drag ends";
        EXPECT_EQ(source.ExitCode(), 0u) << "the product's window took the drop";
        EXPECT_TRUE(
            WaitFor([&] { return Log().find(L"Load Workspace: &quot;" + sWorkspace + L"&quot;") != OZStrW::npos; },
                    20000, kLookMs))
            << "the dropped workspace was not loaded";
        // The load was a change all the same: effClose keeps it for the next start and asks nobody.
        host.Reset();
    }
    ExpectEnded(true);
}

}   // namespace
