// The splash screen on its own thread, with the images this program carries: one splash at a time,
// Close during the fade-in still fades in and out, a wait for a splash has a limit and ends only that
// splash (one ended on its way in shows nothing), an empty status changes nothing, a message waits
// for its click (a click before the message counts for nothing) or for the host's close, and without
// images nobody waits.
// Every case ends with the splash's thread gone and no window of its class left. The splash with a
// message is saved as splash-message.png beside the test program.
#include "window/WindowTestSupport.h"

#include "app/OZSplash.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZResource.h"
#include "support/OZTestChild.h"
#include "support/OZTestPointer.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace WindowTest;

const wchar_t kClass[] = L"OZSplash::_hwndSplash";

// The windows of the splash's class in this process.
std::vector<HWND> SplashWindows()
{
    std::vector<HWND> vWindows;
    EnumWindows(
        [](HWND arg_hwnd, LPARAM arg_lParam) -> BOOL {
            DWORD nProcess = 0;
            GetWindowThreadProcessId(arg_hwnd, &nProcess);
            wchar_t szClass[64] = {};
            GetClassNameW(arg_hwnd, szClass, 64);
            if (nProcess == GetCurrentProcessId() && lstrcmpW(szClass, kClass) == 0)
                reinterpret_cast<std::vector<HWND>*>(arg_lParam)->push_back(arg_hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&vWindows));
    return vWindows;
}

// The splash runs on a thread of its own: the tests look at it every 10 milliseconds.
constexpr DWORD kLookMs = 10;
using OZTestPump::WaitFor;

class Splash : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Whatever a case left running goes, and its thread with it.
        if (OZSplash::GetRunning())
            EndSplash();
        OZResource::SetModule(hModuleBefore);
        EXPECT_TRUE(SplashWindows().empty());
    }

    // Starts a splash; answers a handle of its thread (the splash closes its own when it ends).
    HANDLE StartSplash()
    {
        OZSplash::Start();
        OZSplash* pSplash = OZSplash::GetRunning();
        EXPECT_NE(pSplash, nullptr);
        HANDLE hThread = nullptr;
        if (pSplash)
            DuplicateHandle(GetCurrentProcess(), pSplash->GetHandle(), GetCurrentProcess(), &hThread, SYNCHRONIZE,
                            FALSE, 0);
        hRunning = hThread;
        return hThread;
    }
    // Closes the running splash and waits for its thread; answers the milliseconds it took.
    DWORD EndSplash()
    {
        const DWORD nStart = GetTickCount();
        OZSplash::Close();
        EXPECT_EQ(OZSplash::GetRunning(), nullptr);
        if (hRunning)
        {
            EXPECT_EQ(WaitForSingleObject(hRunning, 10000), WAIT_OBJECT_0) << "the splash's thread ends";
            CloseHandle(hRunning);
            hRunning = nullptr;
        }
        return GetTickCount() - nStart;
    }
    // The splash window once its thread has made it and shown it.
    HWND ShownWindow()
    {
        OZSplash* pSplash = OZSplash::GetRunning();
        HWND hwnd = nullptr;
        WaitFor([&] { return pSplash && (hwnd = pSplash->GetWindow()) != nullptr && IsWindowVisible(hwnd); }, 10000,
                kLookMs);
        return hwnd;
    }

    const HMODULE hModuleBefore = OZResource::GetModule();
    HANDLE hRunning = nullptr;
};

TEST_F(Splash, SecondStartWhileOneRunsDoesNothingAndCloseWithoutOneNeither)
{
    OZSplash::Close();   // none runs
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    StartSplash();
    OZSplash* pFirst = OZSplash::GetRunning();
    const HWND hwnd = ShownWindow();
    ASSERT_NE(hwnd, nullptr);
    OZSplash::Start();
    EXPECT_EQ(OZSplash::GetRunning(), pFirst);
    Sleep(300);
    // The splash and its shadow, nothing more: topmost tool windows without input until a message.
    const std::vector<HWND> vWindows = SplashWindows();
    EXPECT_EQ(vWindows.size(), 2u);
    for (HWND hWindow : vWindows)
    {
        EXPECT_EQ(GetWindowLongPtrW(hWindow, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED),
                  WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED);
        EXPECT_FALSE(IsWindowEnabled(hWindow));
    }
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 600);
    EXPECT_EQ(rc.bottom - rc.top, 400);
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 600 + 1) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - 400 + 1) / 2);
    EndSplash();
    EXPECT_TRUE(SplashWindows().empty());

    // After Close a new Start makes a new splash.
    StartSplash();
    EXPECT_NE(ShownWindow(), nullptr);
    EndSplash();
}

TEST_F(Splash, ShadowMovesAwayFromTheCursor)
{
    StartSplash();
    const HWND hwnd = ShownWindow();
    ASSERT_NE(hwnd, nullptr);
    HWND hwndShadow = nullptr;
    for (HWND hWindow : SplashWindows())
        hwndShadow = hWindow != hwnd ? hWindow : hwndShadow;
    ASSERT_NE(hwndShadow, nullptr);
    const int nWidth = GetSystemMetrics(SM_CXSCREEN), nHeight = GetSystemMetrics(SM_CYSCREEN);
    const int nLeft = (nWidth - 600 + 1) / 2, nTop = (nHeight - 400 + 1) / 2;
    // The shadow follows within a round of the splash's loop (50 ms).
    const auto ShadowAfterCursorAt = [&](int arg_nX, int arg_nY, int arg_nExpectedX, int arg_nExpectedY) {
        SetCursorPos(arg_nX, arg_nY);
        RECT rc = {};
        WaitFor(
            [&] {
                // A late report of an earlier move takes the pointer away: it is put back.
                if (!GuiTest::PointerIs(arg_nX, arg_nY))
                    SetCursorPos(arg_nX, arg_nY);
                GetWindowRect(hwndShadow, &rc);
                return std::abs(rc.left - arg_nExpectedX) <= 1 && std::abs(rc.top - arg_nExpectedY) <= 1;
            },
            3000, kLookMs);
        return rc;
    };
    // Top-left corner: about 25 pixels to the right and down; the middle: none; bottom-right: the other way.
    RECT rc = ShadowAfterCursorAt(0, 0, nLeft + 25, nTop + 25);
    EXPECT_EQ(rc.left, nLeft + 25);
    EXPECT_EQ(rc.top, nTop + 25);
    rc = ShadowAfterCursorAt(nWidth / 2, nHeight / 2, nLeft, nTop);
    EXPECT_EQ(rc.left, nLeft);
    EXPECT_EQ(rc.top, nTop);
    rc = ShadowAfterCursorAt(nWidth - 1, nHeight - 1, nLeft - 25, nTop - 25);
    EXPECT_NEAR(rc.left, nLeft - 25, 1);
    EXPECT_NEAR(rc.top, nTop - 25, 1);
    EXPECT_EQ(rc.right - rc.left, 600);
    // The splash itself stays in the middle.
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, nLeft);
    EndSplash();
}

// The program and its plug-in module carry the three images as PNG with 8-bit red, green, blue and
// alpha, in the sizes the splash lays out.
TEST(SplashImages, ProgramAndPluginModuleCarryThem)
{
    const struct
    {
        const wchar_t* pszName;
        uint32_t nWidth, nHeight;
    } aImages[] = {{L"splash", 600, 400}, {L"splashshadow", 600, 400}, {L"msgbox", 500, 350}};
    for (const wchar_t* pszModule : {L"Norvane.exe", L"Norvane.dll"})
    {
        const std::wstring sPath = OZTestChild::BuiltPath(pszModule);
        HMODULE hModule =
            LoadLibraryExW(sPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(hModule, nullptr) << std::string(sPath.begin(), sPath.end());
        for (const auto& rImage : aImages)
        {
            HRSRC hInfo = FindResourceW(hModule, rImage.pszName, L"IMG");
            ASSERT_NE(hInfo, nullptr);
            const auto* pData = static_cast<const uint8_t*>(LockResource(LoadResource(hModule, hInfo)));
            ASSERT_NE(pData, nullptr);
            ASSERT_GE(SizeofResource(hModule, hInfo), 33u);
            EXPECT_EQ(std::memcmp(pData, "\x89PNG\r\n\x1a\n", 8), 0);
            const auto BigEndian = [&](size_t arg_nAt) {
                return uint32_t(pData[arg_nAt]) << 24 | uint32_t(pData[arg_nAt + 1]) << 16 |
                       uint32_t(pData[arg_nAt + 2]) << 8 | uint32_t(pData[arg_nAt + 3]);
            };
            EXPECT_EQ(BigEndian(16), rImage.nWidth);
            EXPECT_EQ(BigEndian(20), rImage.nHeight);
            EXPECT_EQ(pData[24], 8) << "8 bits a channel";
            EXPECT_EQ(pData[25], 6) << "red, green, blue and alpha";
        }
        FreeLibrary(hModule);
    }
}

TEST_F(Splash, CloseDuringTheFadeInFadesInAndOutAndEnds)
{
    StartSplash();
    ASSERT_NE(hRunning, nullptr);
    // Closed before its thread has even made its windows: both fades of 250 ms still run.
    const DWORD nTook = EndSplash();
    EXPECT_GE(nTook, 450u);
    EXPECT_TRUE(SplashWindows().empty());
}

namespace {

// The messages the splash's windows got that show them (SWP_SHOWWINDOW), counted on its thread.
std::atomic<uint32_t> g_nShows{0};

LRESULT CALLBACK CountShows(int arg_nCode, WPARAM arg_wParam, LPARAM arg_lParam)
{
    const auto* psMessage = reinterpret_cast<const CWPSTRUCT*>(arg_lParam);
    if (arg_nCode == HC_ACTION && psMessage->message == WM_WINDOWPOSCHANGING &&
        (reinterpret_cast<const WINDOWPOS*>(psMessage->lParam)->flags & SWP_SHOWWINDOW))
        ++g_nShows;
    return CallNextHookEx(nullptr, arg_nCode, arg_wParam, arg_lParam);
}

}   // namespace

// A splash ended on its way in (a host closes the effect during the start) shows nothing more: its
// windows never show, and the steps that take a second each on a busy machine (the back end, the
// images, their first drawing) are left out, so the end waits only for the step under way.
TEST_F(Splash, EndedOnItsWayInItShowsNothingAndEnds)
{
    g_nShows = 0;
    OZAutoInterface<OZSplash> piSplash = OZSplash::Start();
    ASSERT_TRUE(piSplash.IsValid());
    const HHOOK hHook = SetWindowsHookExW(WH_CALLWNDPROC, &CountShows, nullptr, GetThreadId(piSplash->GetHandle()));
    ASSERT_NE(hHook, nullptr);
    EXPECT_TRUE(piSplash->End(10000));
    UnhookWindowsHookEx(hHook);
    EXPECT_EQ(g_nShows.load(), 0u) << "a window of the splash showed";
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_TRUE(SplashWindows().empty());
}

// A module about to be unloaded waits for the splash it closed: its thread is gone on return.
TEST_F(Splash, WaitForLastReturnsWhenTheClosedSplashsThreadHasEnded)
{
    OZSplash::WaitForLast();   // none started yet: returns at once
    StartSplash();
    ASSERT_NE(hRunning, nullptr);
    ShownWindow();
    OZSplash::Close();
    OZSplash::WaitForLast();
    EXPECT_EQ(WaitForSingleObject(hRunning, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(SplashWindows().empty());
    CloseHandle(hRunning);
    hRunning = nullptr;
    OZSplash::WaitForLast();   // a second wait has nothing left to wait for
}

// Nothing waits for a splash without a limit: a wait for one that nobody closed closes it and ends it,
// and the end of one splash leaves a newer one running.
TEST_F(Splash, WaitingForASplashNobodyClosedEndsItAndLeavesANewerOneAlone)
{
    StartSplash();
    ASSERT_NE(ShownWindow(), nullptr);
    std::atomic<bool> bReturned{false};
    std::thread waiter([&] { bReturned = OZSplash::WaitForLast(10000); });
    EXPECT_TRUE(WaitFor([&] { return bReturned.load(); }, 10000, kLookMs)) << "the wait did not end the splash";
    OZSplash::Close();   // releases a wait that would not end otherwise
    waiter.join();
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_EQ(WaitForSingleObject(hRunning, 0), WAIT_OBJECT_0);
    CloseHandle(hRunning);
    hRunning = nullptr;

    // A product's end waits for its own splash: one started since, for the next product, runs on.
    OZAutoInterface<OZSplash> piFirst = OZSplash::Start();
    ASSERT_TRUE(piFirst.IsValid());
    OZSplash::Close();
    StartSplash();
    OZSplash* pSecond = OZSplash::GetRunning();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond, piFirst.PObject());
    EXPECT_TRUE(piFirst->End(10000));
    EXPECT_EQ(OZSplash::GetRunning(), pSecond);
    EXPECT_NE(ShownWindow(), nullptr);
    EndSplash();
}

// A product's end does not wait for its splash (a host's close would wait for it): it hurries the
// splash on and goes. The splash's thread, held meanwhile in a slow step (suspended here, as a busy
// machine holds it in a window's or an image's making), ends on its own later, and nothing of the
// splash is kept after it: nobody else is left to drop it once a host has unloaded the module.
TEST_F(Splash, ASplashNobodyWaitedForLeavesNothingWhenItsThreadEnds)
{
    OZAutoInterface<OZSplash> piSplash = OZSplash::Start();
    ASSERT_TRUE(piSplash.IsValid());
    const HANDLE hOwn = piSplash->GetHandle();   // the splash's own handle, closed when it goes
    const DWORD nThread = GetThreadId(hOwn);
    HANDLE hThread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), hOwn, GetCurrentProcess(), &hThread,
                                SYNCHRONIZE | THREAD_SUSPEND_RESUME, FALSE, 0));
    ASSERT_NE(SuspendThread(hThread), static_cast<DWORD>(-1));

    EXPECT_FALSE(piSplash->End(0)) << "its thread is held: it cannot have ended";
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    piSplash = nullptr;   // the product has gone

    ResumeThread(hThread);
    EXPECT_EQ(WaitForSingleObject(hThread, 10000), WAIT_OBJECT_0) << "the hurried splash's thread did not end";
    CloseHandle(hThread);
    // Its own handle is closed with the splash: a handle of that thread would show the thread's id.
    EXPECT_TRUE(WaitFor([&] { return GetThreadId(hOwn) != nThread; }, 10000, kLookMs))
        << "the ended splash is still kept, with its thread's handle";
    EXPECT_TRUE(SplashWindows().empty());
}

// Inside a host the message of a failed start waits for a click only until the host closes the
// effect: nobody is left to click it then.
TEST_F(Splash, MessageStopsWaitingWhenTheHostClosesTheEffect)
{
    StartSplash();
    const HWND hwnd = ShownWindow();
    ASSERT_NE(hwnd, nullptr);
    OZWinALVST2::HOSTLINK sHost;
    std::atomic<bool> bReturned{false};
    std::thread product([&] {
        OZWinALVST2::HostLinkSet(&sHost);
        OZSplash::SetStatus(L"Norvane can't start its graphics.");
        OZWinALVST2::HostLinkSet(nullptr);
        bReturned = true;
    });
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(hwnd) != FALSE; }, 10000, kLookMs)) << "the message shows";
    EXPECT_FALSE(bReturned.load());
    sHost.bCloseAsked.store(1);
    EXPECT_TRUE(WaitFor([&] { return bReturned.load(); }, 10000, kLookMs)) << "the message still waits";
    if (!bReturned)
    {
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 175));
        PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(250, 175));
    }
    product.join();
    EndSplash();
}

TEST_F(Splash, EmptyStatusNeitherShowsAMessageNorWaits)
{
    StartSplash();
    const HWND hwnd = ShownWindow();
    ASSERT_NE(hwnd, nullptr);
    const DWORD nStart = GetTickCount();
    OZSplash::SetStatus(L"");
    EXPECT_LT(GetTickCount() - nStart, 50u);
    Sleep(200);
    EXPECT_FALSE(IsWindowEnabled(hwnd)) << "no message";
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 600);
    EndSplash();
}

TEST_F(Splash, MessageWaitsForItsClickAndAnEarlierClickCountsForNothing)
{
    StartSplash();
    const HWND hwnd = ShownWindow();
    ASSERT_NE(hwnd, nullptr);
    // A click on the plain splash is no answer to a message that comes later.
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(300, 200));
    Sleep(400);

    std::atomic<bool> bReturned{false};
    std::atomic<bool> bEarly{false};
    std::atomic<bool> bShown{false};
    RECT rcMessage = {};
    std::thread clicker([&] {
        // The message shows once the window takes input.
        bShown = WaitFor([&] { return IsWindowEnabled(hwnd) != FALSE; }, 10000, kLookMs);
        Sleep(300);
        bEarly = bReturned.load();
        GetWindowRect(hwnd, &rcMessage);
        int32_t nWidth = 0, nHeight = 0;
        const std::vector<uint32_t> vPixels = CaptureScreen(hwnd, nWidth, nHeight);
        SavePixels(L"splash-message.png", nWidth, nHeight, vPixels);
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 175));
        PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(250, 175));
    });
    OZSplash::SetStatus(L"Norvane can't start its graphics. Please update the graphics driver and try again.");
    bReturned = true;
    clicker.join();
    EXPECT_TRUE(bShown);
    EXPECT_FALSE(bEarly) << "the caller waited for the click";
    EXPECT_EQ(rcMessage.right - rcMessage.left, 500);
    EXPECT_EQ(rcMessage.bottom - rcMessage.top, 350);
    EXPECT_EQ(rcMessage.left, (GetSystemMetrics(SM_CXSCREEN) - 500 + 1) / 2);
    // The shadow is hidden from the message on.
    size_t nVisible = 0;
    for (HWND hWindow : SplashWindows())
        nVisible += IsWindowVisible(hWindow) ? 1 : 0;
    EXPECT_EQ(nVisible, 1u);

    // Acknowledged once: a further message returns at once.
    const DWORD nStart = GetTickCount();
    OZSplash::SetStatus(L"again");
    EXPECT_LT(GetTickCount() - nStart, 50u);
    EndSplash();
}

TEST_F(Splash, WithoutImagesNobodyWaitsAndTheSplashStillEnds)
{
    // A module that carries none of the images.
    OZResource::SetModule(GetModuleHandleW(L"kernel32.dll"));
    StartSplash();
    ASSERT_NE(hRunning, nullptr);
    const DWORD nStart = GetTickCount();
    OZSplash::SetStatus(L"Norvane can't start its graphics.");
    EXPECT_LT(GetTickCount() - nStart, 5000u);
    for (HWND hWindow : SplashWindows())
        EXPECT_FALSE(IsWindowVisible(hWindow));
    EndSplash();
    OZSplash::SetStatus(L"none runs");   // returns at once
}

}   // namespace
