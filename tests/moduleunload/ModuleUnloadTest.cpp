// The core inside a module that its host unloads (the program as a plug-in): what the core started
// there must not run on in, or point into, unloaded code.
#include "support/OZTestChild.h"
#include "support/OZTestProcess.h"
#include "support/TestHttpServer.h"

#include "core/files/OZFileSystem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

const wchar_t kHost[] = L"moduleunload-child\\unload_host.exe";
// The host's exit codes (tests/moduleunload/host/UnloadHost.cpp): which of its handlers ended it.
const uint32_t kHostFilter = 0xF000;
const uint32_t kHostAbort = 0xA000;
const uint32_t kFilterAgainRan = 1;
const uint32_t kAbortAgainRan = 2;

// Runs the host with its steps and ending; the exit code, or 0xFFFFFFFF when it did not end (a
// handler that calls into a freed module faults again and again). The module's crash path writes a
// dump and sends it first, which on a machine busy with other test programs can take more than a
// minute: the host is given the crash path's own bound.
uint32_t RunHost(const std::wstring& arg_sSteps, const std::wstring& arg_sEnding)
{
    OZTestChild host(kHost);
    if (!host.Start(L"\"" + arg_sSteps + L"\" " + arg_sEnding) || !host.Wait(180000))
        return 0xFFFFFFFF;
    return host.ExitCode();
}

// Whatever the module puts into its host's process goes with it or keeps its code mapped: a host
// that frees it in any order, with another module's handlers above or below it, or its own set
// again on top of it, still ends through its own handlers on its own abort and its own fault.
TEST(ModuleUnload, AHostThatFreesTheModuleInAnyOrderEndsThroughItsOwnHandlers)
{
    const struct
    {
        const wchar_t* pszSteps;
        uint32_t nAgain;   // the handlers the host set again, which run first
    } asCases[] = {
        // Another module chained above it, freed after it or before it, or kept.
        {L"A+ B+ A- B-", 0},
        {L"A+ B+ B- A-", 0},
        {L"A+ B+ A-", 0},
        // Another module below it.
        {L"B+ A+ A- B-", 0},
        {L"B+ A+ B- A-", 0},
        // The product ends before the host frees the module (as effClose ends it).
        {L"A+ B+ A. A- B-", 0},
        {L"A+ B+ A. A-", 0},
        {L"B+ A+ B. A. B- A-", 0},
        // The host sets its own again after the module's, then frees the module.
        {L"A+ H A-", 1},
        {L"A+ H A. A-", 1},
        {L"A+ B+ H A- B-", 1},
    };
    for (const auto& rsCase : asCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(rsCase.pszSteps)));
        EXPECT_EQ(RunHost(rsCase.pszSteps, L"fault"), kHostFilter | (rsCase.nAgain ? kFilterAgainRan : 0))
            << "the host's fault";
        EXPECT_EQ(RunHost(rsCase.pszSteps, L"abort"), kHostAbort | (rsCase.nAgain ? kAbortAgainRan : 0))
            << "the host's abort";
    }
}

// Inside a host the crash path takes only what is the module's own: a fault in its code or in a
// call it makes into a plug-in leaves a dump and is sent; the host's own fault or abort goes
// straight on to the host's handlers, with no dump and nothing sent.
TEST(ModuleUnload, TheModulesCrashPathTakesOnlyItsOwnFaultsAndItsPluginCalls)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", server.Url().c_str());
    const std::wstring sFolder = OZFileSystem::GetUserDataFolder(L"NorvaneTest-moduleunload", L"Crash");
    ASSERT_FALSE(sFolder.empty());
    const auto Clean = [&] {
        for (const wchar_t* pszName : {L"ErrorLog.html", L"prevErrorLog.html", L"crashdump.dmp"})
            DeleteFileW((sFolder + pszName).c_str());
    };
    const struct
    {
        const wchar_t* pszEnding;
        uint32_t nExit;
        bool bReported;
    } asCases[] = {
        {L"fault", kHostFilter, false},
        {L"abort", kHostAbort, false},
        {L"module-fault", kHostFilter, true},
        {L"call-fault", kHostFilter, true},
    };
    for (const auto& rsCase : asCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(rsCase.pszEnding)));
        Clean();
        const size_t nBefore = server.Requests().size();
        EXPECT_EQ(RunHost(L"A+ L", rsCase.pszEnding), rsCase.nExit);
        EXPECT_NE(GetFileAttributesW((sFolder + L"ErrorLog.html").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the module's log was opened";
        EXPECT_EQ(GetFileAttributesW((sFolder + L"crashdump.dmp").c_str()) != INVALID_FILE_ATTRIBUTES,
                  rsCase.bReported);
        EXPECT_EQ(server.Requests().size() - nBefore, rsCase.bReported ? 2u : 0u) << "log and dump sent";
    }
    Clean();
    RemoveDirectoryW(sFolder.c_str());
    RemoveDirectoryW(OZFileSystem::GetFolder(sFolder.substr(0, sFolder.size() - 1)).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-moduleunload");
    SetEnvironmentVariableW(L"NORVANE_SITE_URL", nullptr);
    server.Stop();
}

}   // namespace
