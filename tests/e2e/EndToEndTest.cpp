// The real program driven from outside as a user would: Norvane.exe started as a process, shown,
// pictured and closed with the system close; a graphics back end that cannot start; Norvane.dll in
// the program's own VST 2 host, its window, its process calls, its close through effClose, a second
// instance and a renamed copy refused while it lives, and a later one that starts again.
//
// The program keeps its settings under HKEY_CURRENT_USER\Software\Ozmira\Norvane and its log in
// %APPDATA%\Ozmira\Norvane\: each test sets both aside, seeds what it needs (the CPU back end, no
// update check, the checkout as the base folder) and puts back what it found. The programs of this
// folder run one at a time (a resource lock in tests/CMakeLists.txt).
#include "EndToEndSupport.h"
#include "plugins/Vst2TestSupport.h"
#include "window/WindowTestSupport.h"

#include "core/files/OZFileSystem.h"
#include "support/OZTestFolder.h"
#include "support/OZTestProcess.h"
#include "support/OZTestUserState.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace {

using E2E::kLookMs;
using E2E::WaitFor;
using E2E::WindowsOf;

// The threads of this process that did not run before (arg_rvBefore) and whose start lies in no
// loaded module: threads an unloaded module left behind. The system's own service threads, which
// it starts on the first use of some services and keeps, start in its modules.
std::vector<DWORD> Abandoned(const std::vector<DWORD>& arg_rvBefore)
{
    typedef LONG(NTAPI * PFNQUERY)(HANDLE, int, void*, ULONG, ULONG*);
    const auto pfnQuery = reinterpret_cast<PFNQUERY>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    const int kStartAddress = 9;   // the thread's Win32 start address
    std::vector<DWORD> vFound;
    for (const DWORD nThread : OZTestProcess::ThreadIds())
    {
        if (std::find(arg_rvBefore.begin(), arg_rvBefore.end(), nThread) != arg_rvBefore.end())
            continue;
        void* pStart = nullptr;
        HANDLE hThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, nThread);
        if (hThread && pfnQuery)
            pfnQuery(hThread, kStartAddress, &pStart, sizeof(pStart), nullptr);
        if (hThread)
            CloseHandle(hThread);
        HMODULE hModule = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<LPCWSTR>(pStart), &hModule))
            vFound.push_back(nThread);
    }
    return vFound;
}

// A selected page tab of the default skin (a pressed button's picture).
const uint32_t kSelectedTab = 0xFF2A7FD4u;
// The glyphs of the default skin's caption buttons.
const uint32_t kGlyph = 0xFFE8ECF0u;

// The program's settings and data folder set aside while the test runs, seeded, and put back.
class EndToEnd : public E2E::UserState
{
};

TEST_F(EndToEnd, ProgramShowsItsMainWindowAndTheSystemCloseEndsItWithExitCodeZero)
{
    PROCESS_INFORMATION sProcess = {};
    ASSERT_TRUE(Start(sProcess));
    HWND hwnd = nullptr;
    const bool bShown = WaitFor(
        [&] {
            const std::vector<HWND> vFound = WindowsOf(sProcess.dwProcessId, L"Untitled - Norvane");
            hwnd = vFound.empty() ? nullptr : vFound[0];
            return hwnd && IsWindowVisible(hwnd);
        },
        60000, kLookMs);
    EXPECT_TRUE(bShown);
    if (bShown)
    {
        // A first start without a driver opens the settings over the main window; Escape closes them.
        // The pictures show it: the settings box's active caption across the middle of the window and
        // its selected page tab; then the main window, caption and transport bar.
        // The window shows before its first frame is drawn: the picture is taken once the settings are in it.
        WaitFor(
            [&] {
                Sleep(250);
                OZScreenshot shot;
                shot.vPixels = WindowTest::Capture(hwnd, shot.nWidth, shot.nHeight);
                // The selected mixer strip has the tab's blue too: the settings box's caption in the
                // middle band, below the main window's own, tells that the box is there.
                return ScreenshotCheck::CountIn(shot, shot.nWidth / 2 - 200, 120, 400, shot.nHeight / 2 - 120,
                                                ScreenshotCheck::kCaptionActive) >= 2000 &&
                       ScreenshotCheck::CountIn(shot, 0, 0, shot.nWidth, shot.nHeight, kSelectedTab) >= 500;
            },
            20000, kLookMs);
        const OZScreenshot settings = WindowTest::SaveScreenshot(hwnd, L"e2e_first_start_settings.png");
        EXPECT_TRUE(ScreenshotCheck::NotBlank(settings));
        EXPECT_TRUE(ScreenshotCheck::ColourIn(settings, settings.nWidth / 2 - 200, 0, 400, settings.nHeight / 2,
                                              ScreenshotCheck::kCaptionActive, 2000));
        EXPECT_TRUE(ScreenshotCheck::ColourIn(settings, 0, 0, settings.nWidth, settings.nHeight, kSelectedTab, 500));
        PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        Sleep(1000);   // the first frames
        WaitFor(
            [&] {
                Sleep(250);
                OZScreenshot shot;
                shot.vPixels = WindowTest::Capture(hwnd, shot.nWidth, shot.nHeight);
                return static_cast<bool>(ScreenshotCheck::MainWindowShown(shot));
            },
            10000, kLookMs);
        const OZScreenshot main = WindowTest::SaveScreenshot(hwnd, L"e2e_main_window.png");
        EXPECT_TRUE(ScreenshotCheck::NotBlank(main));
        EXPECT_TRUE(ScreenshotCheck::MainWindowShown(main));
        // The right-most panel (the MIDI monitor) is whole: its close button's cross stands in the
        // window's top-right corner under the transport bar.
        EXPECT_TRUE(ScreenshotCheck::ColourIn(main, main.nWidth - 42, 112, 42, 24, kGlyph, 8));

        // A black window of another program over the title, menu and tempo goes away: what it
        // covered is painted again, and nothing black is left there.
        RECT rcMain = {};
        GetWindowRect(hwnd, &rcMain);
        HWND hwndCover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                                         rcMain.left, rcMain.top, 256, 188, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwndCover, nullptr);
        HDC hCover = GetDC(hwndCover);
        const RECT rcCover = {0, 0, 256, 188};
        FillRect(hCover, &rcCover, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(hwndCover, hCover);
        WindowTest::PumpFor(500, WindowTest::kRunLoop);
        OZScreenshot covered;
        covered.vPixels = WindowTest::Capture(hwnd, covered.nWidth, covered.nHeight);
        DestroyWindow(hwndCover);
        size_t nBlack = 0;
        const bool bRepainted = WaitFor(
            [&] {
                WindowTest::PumpFor(250, WindowTest::kRunLoop);
                OZScreenshot shot;
                shot.vPixels = WindowTest::Capture(hwnd, shot.nWidth, shot.nHeight);
                nBlack = ScreenshotCheck::CountIn(shot, 0, 0, 256, 188, 0xFF000000u, 0);
                return nBlack < 256u * 188u / 4u && ScreenshotCheck::MainWindowShown(shot);
            },
            5000, kLookMs);
        EXPECT_GE(ScreenshotCheck::CountIn(covered, 0, 0, 256, 188, 0xFF000000u, 0), 256u * 188u / 2u)
            << "the cover never lay over the window: the check below proves nothing";
        EXPECT_TRUE(bRepainted) << nBlack << " black pixels left at the top left";
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_EQ(WaitForSingleObject(sProcess.hProcess, 30000), WAIT_OBJECT_0);
    DWORD nExit = 1;
    GetExitCodeProcess(sProcess.hProcess, &nExit);
    if (nExit == STILL_ACTIVE)
        TerminateProcess(sProcess.hProcess, 1);
    CloseHandle(sProcess.hThread);
    CloseHandle(sProcess.hProcess);
    EXPECT_EQ(nExit, 0u);
    const OZStrW sLog = Log();
    EXPECT_NE(sLog.find(L"Application is closed, Session Time: "), OZStrW::npos);
    EXPECT_EQ(sLog.find(L"NL-&gt;"), OZStrW::npos);
    EXPECT_EQ(sLog.find(L"NL->"), OZStrW::npos);
    EXPECT_NE(sLog.find(L"Show Settings"), OZStrW::npos);
    EXPECT_FALSE(HasDump());
}

TEST_F(EndToEnd, BackEndThatCannotStartEndsTheProgramWithoutALoop)
{
    Seed(0);   // no back end answers to it
    PROCESS_INFORMATION sProcess = {};
    ASSERT_TRUE(Start(sProcess));
    bool bWindowSeen = false;
    const bool bEnded = WaitFor(
        [&] {
            bWindowSeen = bWindowSeen || !WindowsOf(sProcess.dwProcessId, L"Untitled - Norvane").empty();
            // The splash tells why and waits for the user's click.
            for (HWND hwnd : WindowsOf(sProcess.dwProcessId, OZStrW(), L"OZSplash::_hwndSplash"))
                PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
            return WaitForSingleObject(sProcess.hProcess, 0) == WAIT_OBJECT_0;
        },
        30000, kLookMs);
    EXPECT_TRUE(bEnded);
    DWORD nExit = 1;
    GetExitCodeProcess(sProcess.hProcess, &nExit);
    if (!bEnded)
        TerminateProcess(sProcess.hProcess, 1);
    CloseHandle(sProcess.hThread);
    CloseHandle(sProcess.hProcess);
    EXPECT_EQ(nExit, 0u);
    EXPECT_FALSE(bWindowSeen);
    EXPECT_NE(Log().find(L"_bIsValid -&gt; Can't initialize graphics subsystem"), OZStrW::npos);
    EXPECT_FALSE(HasDump());
}

TEST_F(EndToEnd, PluginRunsInTheHostClosesWithEffCloseAndAdmitsOneInstanceAtATime)
{
    const OZStrW sDll = OZTestFolder::BuildFolder() + L"Norvane.dll";
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const OZStrW sCopy = OZStrW(szTemp) + L"NorvaneRenamedCopy.dll";
    ASSERT_TRUE(CopyFileW(sDll.c_str(), sCopy.c_str(), FALSE));
    const DWORD nSelf = GetCurrentProcessId();
    // The system starts threads of its own in a process on the first use of some services and keeps
    // them: the count after the first round is the measure for the second.
    uint32_t nThreadsBefore = 0;
    const std::wstring sRefusedClass = L"Norvane.RefusedInstance";

    // The host's audio thread keeps calling while the product starts and ends: no call may wait.
    Vst2Test::BLOCKS blocks(64, 256, 0.25f);
    DWORD nLongest = 0;
    auto process = [&](Vst2Test::OZHost& arg_rHost) {
        const DWORD nStart = GetTickCount();
        arg_rHost->Process(blocks.vIn, blocks.vOut, Vst2Test::Time(256));
        nLongest = std::max(nLongest, GetTickCount() - nStart);
    };

    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(nRound);
        Vst2Test::OZHost host(sDll);
        ASSERT_TRUE(host.IsValid());
        EXPECT_TRUE(WaitFor(
            [&] {
                process(host);
                return !WindowsOf(nSelf, L"Untitled - Norvane").empty();
            },
            60000, kLookMs));
        const HWND hwnd =
            WindowsOf(nSelf, L"Untitled - Norvane").empty() ? nullptr : WindowsOf(nSelf, L"Untitled - Norvane")[0];
        if (nRound == 0)
        {
            // While it lives a second instance, and a copy of the module under another name, are refused:
            // each shows its notice and passes silence.
            Vst2Test::OZHost second(sDll);
            Vst2Test::OZHost copy(sCopy);
            ASSERT_TRUE(second.IsValid() && copy.IsValid());
            EXPECT_TRUE(WaitFor([&] { return WindowsOf(nSelf, OZStrW(), sRefusedClass).size() == 2; }, 10000, kLookMs));
            for (Vst2Test::OZHost* pRefused : {&second, &copy})
            {
                for (WINAL::OZAudioBlock& rBlock : blocks.vOut)
                    std::fill(rBlock.Samples(), rBlock.Samples() + 256, 9.0f);
                (*pRefused)->Process(blocks.vIn, blocks.vOut, Vst2Test::Time(256));
                EXPECT_EQ(blocks.vOut[0].Samples()[0], 0.0f);
                EXPECT_EQ(blocks.vOut[1].Samples()[255], 0.0f);
            }
            EXPECT_EQ(WindowsOf(nSelf, L"Untitled - Norvane").size(), 1u);
            second.Reset();
            copy.Reset();
            EXPECT_TRUE(WaitFor([&] { return WindowsOf(nSelf, OZStrW(), sRefusedClass).empty(); }, 10000, kLookMs));
            EXPECT_NE(Log().find(L"Norvane runs already in this process: this instance passes silence"), OZStrW::npos);
            EXPECT_EQ(GetModuleHandleW(L"NorvaneRenamedCopy.dll"), nullptr);
        }
        // effClose closes the main window as Alt+X does and waits for the product within its bound.
        host.Reset();
        EXPECT_FALSE(IsWindow(hwnd));
        // The application's thread holds the module until it has left it.
        EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 10000, kLookMs));
        if (nRound == 0)
            nThreadsBefore = OZTestProcess::ThreadCount();
        else
            EXPECT_TRUE(WaitFor([&] { return OZTestProcess::ThreadCount() <= nThreadsBefore; }, 10000, kLookMs))
                << OZTestProcess::ThreadCount() << " threads, " << nThreadsBefore << " before";
    }
    EXPECT_LT(nLongest, 1000u);
    const OZStrW sLog = Log();
    EXPECT_NE(sLog.find(L"Application is closed, Session Time: "), OZStrW::npos);
    EXPECT_FALSE(HasDump());
    DeleteFileW(sCopy.c_str());
}

// A host that scans its plug-ins opens each and closes it again at once: whenever the close comes
// during the start, the start ends and the product closes through its own close, as the user's would.
TEST_F(EndToEnd, PluginClosedWhileItStartsEndsTheStartAndClosesThroughTheProductsClose)
{
    const OZStrW sDll = OZTestFolder::BuildFolder() + L"Norvane.dll";
    for (const DWORD nAfter : {0u, 50u, 400u})
    {
        SCOPED_TRACE(nAfter);
        // Each start begins a new log: the one read afterwards is this round's.
        DeleteFileW((_state.DataFolder() + L"\\ErrorLog.html").c_str());
        {
            Vst2Test::OZHost host(sDll);
            ASSERT_TRUE(host.IsValid());
            Sleep(nAfter);
            host.Reset();
        }
        EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 10000, kLookMs));
        const OZStrW sLog = Log();
        EXPECT_NE(sLog.find(L"Application is closed, Session Time: "), OZStrW::npos);
        EXPECT_EQ(sLog.find(L"did not end within"), OZStrW::npos);
    }
    EXPECT_FALSE(HasDump());
}

// A sine of a given frequency, continued from block to block.
struct SINE
{
    explicit SINE(uint32_t arg_nFrames) : blocks(64, arg_nFrames) {}
    // The next block of the sine on inputs 1 and 2 (the other inputs silent); outputs set to a value
    // no path through the product writes.
    void Next()
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            float* pf = blocks.vIn[c].Samples();
            for (uint32_t i = 0; i < blocks.vIn[c].Frames(); ++i)
                pf[i] = 0.5f * static_cast<float>(std::sin(dPhase + 0.0627 * i + c));
        }
        dPhase += 0.0627 * blocks.vIn[0].Frames();
        for (WINAL::OZAudioBlock& rBlock : blocks.vOut)
            std::fill(rBlock.Samples(), rBlock.Samples() + rBlock.Frames(), 9.0f);
    }
    // Outputs 1-2 equal inputs 1-2 sample for sample; outputs 3-64 silent. The first sample that
    // differs, or -1.
    int64_t FirstDifference() const
    {
        for (uint32_t c = 0; c < 64; ++c)
        {
            const float* pfOut = blocks.vOut[c].Samples();
            for (uint32_t i = 0; i < blocks.vOut[c].Frames(); ++i)
            {
                const float fExpected = c < 2 ? blocks.vIn[c].Samples()[i] : 0.0f;
                if (pfOut[i] != fExpected)
                    return int64_t(c) * 100000 + i;
            }
        }
        return -1;
    }
    Vst2Test::BLOCKS blocks;
    double dPhase = 0.0;
};

// Inside a host the new project's rack comes first: the host's pair passes through it while the rest
// of the start (the graphics back end, the list scans after it) is still under way, so the plug-in
// list's scan is not in the log yet when the first pair comes back. Off: it reads an order of two
// threads by the clock, and on a quiet machine the whole start ends before the first pair is seen;
// bench/ProductVst2Close.cpp shows the figure instead.
TEST_F(EndToEnd, DISABLED_PluginPassesTheHostsPairBeforeTheRestOfItsStart)
{
    const OZStrW sDll = OZTestFolder::BuildFolder() + L"Norvane.dll";
    OZStrW sLogAtFirstPair;
    {
        Vst2Test::OZHost host(sDll, 48000);
        ASSERT_TRUE(host.IsValid());
        SINE sine(256);
        uint32_t nBlocks = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                sine.Next();
                host->Process(sine.blocks.vIn, sine.blocks.vOut, Vst2Test::Time(256));
                ++nBlocks;
                if (sine.FirstDifference() >= 0)
                    return false;
                sLogAtFirstPair = Log();
                return true;
            },
            60000, kLookMs))
            << nBlocks << " blocks";
        EXPECT_FALSE(sLogAtFirstPair.empty());   // the product's log was open
        EXPECT_EQ(sLogAtFirstPair.find(L"Rescan Plugins"), OZStrW::npos) << "the start had ended";
        // The start then ends as before: the lists are scanned.
        EXPECT_TRUE(WaitFor([&] { return Log().find(L"Plugins Rescan: ") != OZStrW::npos; }, 60000, kLookMs));
    }
    EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 10000, kLookMs));
    EXPECT_FALSE(HasDump());
}

TEST_F(EndToEnd, PluginPassesASineThroughTheDefaultRackAndAnUnsavedEditAsksOnClose)
{
    const OZStrW sDll = OZTestFolder::BuildFolder() + L"Norvane.dll";
    const DWORD nSelf = GetCurrentProcessId();
    const std::vector<DWORD> vThreadsBefore = OZTestProcess::ThreadIds();
    Vst2Test::OZHost host(sDll, 48000);
    ASSERT_TRUE(host.IsValid());
    DWORD nLongest = 0;
    auto process = [&](SINE& arg_rSine) {
        arg_rSine.Next();
        const DWORD nStart = GetTickCount();
        host->Process(arg_rSine.blocks.vIn, arg_rSine.blocks.vOut,
                      Vst2Test::Time(static_cast<uint32_t>(arg_rSine.blocks.vIn[0].Frames())));
        nLongest = std::max(nLongest, GetTickCount() - nStart);
    };

    SINE small(64), large(20000);
    HWND hwnd = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            process(small);
            const std::vector<HWND> vFound = WindowsOf(nSelf, L"Untitled - Norvane");
            hwnd = vFound.empty() ? nullptr : vFound[0];
            return hwnd && IsWindowVisible(hwnd);
        },
        60000, kLookMs));
    // Once the new project's rack is built the sine comes back unchanged, in blocks of either size.
    EXPECT_TRUE(WaitFor(
        [&] {
            process(small);
            return small.FirstDifference() < 0;
        },
        10000, kLookMs));
    for (SINE* pSine : {&small, &large, &small, &large})
    {
        for (int nBlock = 0; nBlock < 4; ++nBlock)
        {
            process(*pSine);
            const int64_t nAt = pSine->FirstDifference();
            EXPECT_EQ(nAt, -1) << pSine->blocks.vIn[0].Frames() << " frames; output "
                               << (nAt < 0 ? 0.0f : pSine->blocks.vOut[nAt / 100000].Samples()[nAt % 100000])
                               << ", input "
                               << (nAt < 0 ? 0.0f : pSine->blocks.vIn[nAt / 100000].Samples()[nAt % 100000]);
        }
    }

    // Insert, as the user presses it, while the host's calls go on: a rack is added and the
    // project is modified; no call waits for the edit.
    PostMessageW(hwnd, WM_KEYDOWN, VK_INSERT, 0x00520001);
    PostMessageW(hwnd, WM_KEYUP, VK_INSERT, 0xC0520001);
    EXPECT_TRUE(WaitFor(
        [&] {
            process(small);
            return !WindowsOf(nSelf, L"Untitled* - Norvane").empty();
        },
        10000, kLookMs));
    // The rack Insert added listens to no input and plays to no output: the sine still comes back
    // unchanged once the edit is done.
    for (int nBlock = 0; nBlock < 200; ++nBlock)
    {
        SINE& rSine = nBlock % 2 ? small : large;
        process(rSine);
        ASSERT_EQ(rSine.FirstDifference(), -1) << "block " << nBlock << " after the edit";
    }
    EXPECT_LT(nLongest, 1000u);

    // effClose: the save prompt comes; the user answers No and the product ends within close's
    // bound. No is the middle of Yes, No, Cancel, in the middle of the main window's width; the box
    // of skins\default\forms\messagebox.xml (150 high) stands in the middle of the window, its row
    // of 26-pixel buttons 36 above the frame's bottom and 22 lower for the caption.
    RECT rc = {};
    GetClientRect(hwnd, &rc);
    const LPARAM nNo = MAKELPARAM(rc.right / 2, rc.bottom / 2 - 150 / 2 + 22 + (150 - 36 - 26) + 26 / 2);
    std::atomic<bool> bClosed{false};
    std::atomic<bool> bPictured{false};
    // Whether the product still waited for the user when the first answer came: the window stands
    // and nothing logged the close yet. Without the prompt it would have closed at once.
    std::atomic<int> nAsked{-1};
    std::thread user([&] {
        Sleep(1000);
        while (!bClosed && IsWindow(hwnd))
        {
            if (!bPictured.exchange(true))
            {
                nAsked = IsWindow(hwnd) && Log().find(L"Application is closed, Session Time: ") == OZStrW::npos;
                WindowTest::SaveScreenshot(hwnd, L"e2e_plugin_close_prompt.png");
            }
            PostMessageW(hwnd, WM_MOUSEMOVE, 0, nNo);
            PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, nNo);
            PostMessageW(hwnd, WM_LBUTTONUP, 0, nNo);
            Sleep(700);
        }
    });
    const ULONGLONG nStart = GetTickCount64();
    host.Reset();
    const ULONGLONG nClose = GetTickCount64() - nStart;
    bClosed = true;
    user.join();
    EXPECT_EQ(nAsked.load(), 1) << "the close did not wait for the save-changes prompt";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_LT(nClose, 5000u);
    EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 10000, kLookMs));
    EXPECT_TRUE(WaitFor([&] { return Abandoned(vThreadsBefore).empty(); }, 10000, kLookMs))
        << Abandoned(vThreadsBefore).size() << " threads left by the module";
    const OZStrW sLog = Log();
    EXPECT_NE(sLog.find(L"Application is closed, Session Time: "), OZStrW::npos);
    EXPECT_EQ(sLog.find(L"did not end within"), OZStrW::npos);
    EXPECT_FALSE(HasDump());
}

}   // namespace

// The program's file dialogs, the system's own, leave the current folder where it was, whichever
// folder the user picks in them: a name read relative to it would otherwise name another file.
TEST(SystemFileDialogs, LeaveTheCurrentFolderWhereItWas)
{
    OZTestFolder here(L"e2e-dialog-here");
    OZTestFolder there(L"e2e-dialog-there");
    OZTestCurrentFolder current;
    ASSERT_TRUE(OZTestCurrentFolder::Move(here.Path()));
    OZTestFolder::WriteBytes(there.Path(L"picked.nxp"), "a project");
    for (const bool bSave : {false, true})
    {
        SCOPED_TRACE(bSave ? "save" : "open");
        const OZStrW sPicked = there.Path(bSave ? L"new.nxp" : L"picked.nxp");
        std::thread user([&] { E2E::AnswerFileDialog(GetCurrentProcessId(), sPicked); });
        const OZStrW sAnswer = bSave ? OZFileSystem::SaveFileDialog(nullptr, OZStrW(), L"Projects?.nxp")
                                     : OZFileSystem::OpenFileDialog(nullptr, OZStrW(), L"Projects?.nxp");
        user.join();
        EXPECT_TRUE(sAnswer.size() == sPicked.size() &&
                    CompareStringOrdinal(sAnswer.c_str(), -1, sPicked.c_str(), -1, TRUE) == CSTR_EQUAL)
            << std::wstring(sAnswer);
        EXPECT_EQ(std::wstring(OZFileSystem::GetCurrentFolder()), std::wstring(here.Path()));
    }
}
