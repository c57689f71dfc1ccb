// The core inside a module that its host unloads (the program as a plug-in): what the core started
// there must not run on in, or point into, unloaded code.
#include "support/OZTestChild.h"
#include "support/TestHttpServer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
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

}   // namespace
