// The core inside a module that its host unloads (the program as a plug-in): what the core started
// there must not run on in, or point into, unloaded code.
#include "support/OZTestChild.h"
#include "support/OZTestProcess.h"
#include "support/TestHttpServer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

LONG WINAPI HostFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

// A request still waiting for the site keeps its module loaded until it ends, and the module's crash
// guard gives the process its previous filter back when the module goes.
TEST(ModuleUnload, RequestKeepsItsModuleAndCrashGuardLeavesWithIt)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetHandler([](const TESTHTTPREQUEST&) {
        TESTHTTPANSWER answer;
        answer.bStall = true;
        return answer;
    });
    const LPTOP_LEVEL_EXCEPTION_FILTER pOriginal = SetUnhandledExceptionFilter(&HostFilter);

    HMODULE hModule = LoadLibraryW(OZTestChild::BuiltPath(L"moduleunload-child\\unload_module.dll").c_str());
    ASSERT_NE(hModule, nullptr);
    using PFNSTART = void (*)(const wchar_t*, uint32_t);
    using PFNINSTALL = void (*)();
    const PFNSTART pfnStart =
        reinterpret_cast<PFNSTART>(reinterpret_cast<void*>(GetProcAddress(hModule, "UnloadModuleStartRequest")));
    const PFNINSTALL pfnInstall =
        reinterpret_cast<PFNINSTALL>(reinterpret_cast<void*>(GetProcAddress(hModule, "UnloadModuleInstallCrashGuard")));
    ASSERT_NE(pfnStart, nullptr);
    ASSERT_NE(pfnInstall, nullptr);
    pfnInstall();
    pfnStart((server.Url() + L"/stall").c_str(), 1000);
    ASSERT_TRUE(server.WaitForRequests(1, 30000));

    // The host lets the module go while the request waits for its answer. Were the module unloaded
    // now, the request's thread would return into unloaded code when its time-out ends.
    FreeLibrary(hModule);
    EXPECT_NE(GetModuleHandleW(L"unload_module.dll"), nullptr);
    bool bUnloaded = false;
    for (int i = 0; i < 600 && !bUnloaded; ++i)
    {
        Sleep(50);
        bUnloaded = GetModuleHandleW(L"unload_module.dll") == nullptr;
    }
    EXPECT_TRUE(bUnloaded);
    if (bUnloaded)
    {
        EXPECT_EQ(SetUnhandledExceptionFilter(&HostFilter), &HostFilter);
    }

    SetUnhandledExceptionFilter(pOriginal);
    server.Stop();
}

// A splash still running when its host lets the module go keeps the module until its thread has left
// it: a product's end never has to wait for the splash without a limit.
TEST(ModuleUnload, SplashKeepsItsModuleUntilItsThreadHasEnded)
{
    HMODULE hModule = LoadLibraryW(OZTestChild::BuiltPath(L"moduleunload-child\\unload_module.dll").c_str());
    ASSERT_NE(hModule, nullptr);
    using PFNSPLASH = void (*)();
    const PFNSPLASH pfnStart =
        reinterpret_cast<PFNSPLASH>(reinterpret_cast<void*>(GetProcAddress(hModule, "UnloadModuleStartSplash")));
    const PFNSPLASH pfnClose =
        reinterpret_cast<PFNSPLASH>(reinterpret_cast<void*>(GetProcAddress(hModule, "UnloadModuleCloseSplash")));
    ASSERT_NE(pfnStart, nullptr);
    ASSERT_NE(pfnClose, nullptr);
    pfnStart();

    FreeLibrary(hModule);
    const bool bKept = GetModuleHandleW(L"unload_module.dll") != nullptr;
    EXPECT_TRUE(bKept) << "the splash's thread runs in an unloaded module";
    if (!bKept)
        return;
    pfnClose();
    bool bUnloaded = false;
    for (int i = 0; i < 600 && !bUnloaded; ++i)
    {
        Sleep(50);
        bUnloaded = GetModuleHandleW(L"unload_module.dll") == nullptr;
    }
    EXPECT_TRUE(bUnloaded);
}

// A worker thread of the program's that runs on after its owner stopped waiting for it (a decoder
// given up after its time) keeps its module loaded until it has ended: the host letting the module go
// meanwhile would leave the thread returning into unloaded code.
TEST(ModuleUnload, AWorkerKeepsItsModuleUntilItHasEnded)
{
    HMODULE hModule = LoadLibraryW(OZTestChild::BuiltPath(L"moduleunload-child\\unload_module.dll").c_str());
    ASSERT_NE(hModule, nullptr);
    using PFNSTART = HANDLE (*)(HANDLE);
    const PFNSTART pfnStart =
        reinterpret_cast<PFNSTART>(reinterpret_cast<void*>(GetProcAddress(hModule, "UnloadModuleStartWorker")));
    ASSERT_NE(pfnStart, nullptr);
    const HANDLE hGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE hThread = pfnStart(hGo);
    ASSERT_NE(hThread, nullptr);

    FreeLibrary(hModule);
    const bool bKept = GetModuleHandleW(L"unload_module.dll") != nullptr;
    EXPECT_TRUE(bKept) << "the worker waits in an unloaded module";
    if (!bKept)
        return;   // the worker must not wake into unloaded code while the test runs
    SetEvent(hGo);
    EXPECT_EQ(WaitForSingleObject(hThread, 30000), WAIT_OBJECT_0);
    bool bUnloaded = false;
    for (int i = 0; i < 600 && !bUnloaded; ++i)
    {
        bUnloaded = GetModuleHandleW(L"unload_module.dll") == nullptr;
        if (!bUnloaded)
            Sleep(50);
    }
    EXPECT_TRUE(bUnloaded);
    CloseHandle(hThread);
    CloseHandle(hGo);
}

// A thread of the module that lets it go as its last step while its host lets go of its own hold at
// the same moment: whichever is last unloads the module. When the host's release came between the
// thread's and the thread's end, the module had left before the thread ended, and the thread library
// linked into the module never gave back what it kept of that thread (a handle on it, an event): the
// thread gives it back before it lets go. The host's release is swept over a short span after the
// thread starts to let go, so that some rounds land in that gap.
TEST(ModuleUnload, AThreadLettingTheModuleGoAsItsHostDoesLeavesNothingOfItself)
{
    const std::wstring sModule = OZTestChild::BuiltPath(L"moduleunload-child\\unload_module.dll");
    using PFNSTART = HANDLE (*)(HANDLE);
    // The first load brings what stays for the process's life.
    HMODULE hFirst = LoadLibraryW(sModule.c_str());
    ASSERT_NE(hFirst, nullptr);
    FreeLibrary(hFirst);
    const uint32_t nEndedBefore = OZTestProcess::EndedThreadHandles();
    const uint32_t kRounds = 200;
    uint32_t nUnloadedByTheHost = 0;
    for (uint32_t nRound = 0; nRound < kRounds; ++nRound)
    {
        HMODULE hModule = LoadLibraryW(sModule.c_str());
        ASSERT_NE(hModule, nullptr);
        const PFNSTART pfnStart = reinterpret_cast<PFNSTART>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "UnloadModuleStartThreadLettingGo")));
        ASSERT_NE(pfnStart, nullptr);
        const HANDLE hGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const HANDLE hThread = pfnStart(hGo);
        ASSERT_NE(hThread, nullptr);
        LARGE_INTEGER nFrequency = {}, nStart = {}, nNow = {};
        QueryPerformanceFrequency(&nFrequency);
        // 0 to 150 microseconds after the thread is told to go.
        const LONGLONG nDelay = nFrequency.QuadPart * (nRound % 31) * 5 / 1000000;
        SetEvent(hGo);
        QueryPerformanceCounter(&nStart);
        do
            QueryPerformanceCounter(&nNow);
        while (nNow.QuadPart - nStart.QuadPart < nDelay);
        FreeLibrary(hModule);
        if (!GetModuleHandleW(L"unload_module.dll"))
            ++nUnloadedByTheHost;
        ASSERT_EQ(WaitForSingleObject(hThread, 30000), WAIT_OBJECT_0);
        CloseHandle(hThread);
        CloseHandle(hGo);
        ASSERT_EQ(GetModuleHandleW(L"unload_module.dll"), nullptr);
    }
    std::printf("%u rounds, %u unloaded by the host: handles on ended threads %u -> %u\n", kRounds, nUnloadedByTheHost,
                nEndedBefore, OZTestProcess::EndedThreadHandles());
    std::fflush(stdout);
    EXPECT_EQ(OZTestProcess::EndedThreadHandles(), nEndedBefore);
}

}   // namespace
