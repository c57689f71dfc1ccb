// A host that loads Norvane.dll for each instance and frees it when the instance closes, in a process
// of its own: under Wine a process serves at most 63 apartments that other programs reach, one for
// each load of the module, and this program's host itself loads no multimedia library, so that what
// the module loads, and leaves, shows.
#include "productdll/ProductDllSupport.h"

#include "support/OZTestFolder.h"
#include "support/OZTestProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// What each load of the module leaves in the process until it ends: the system keeps the endpoint
// through which other programs reach the module's drop apartment (an event and a named pipe). The
// module itself leaves nothing (see the bare reload below).
const uint32_t kSystemsPerReload = 2;
// Once in a few hundred starts a step of a dozen handles and two threads appears and stays, with the
// module kept loaded as well: allowed once, far below what one handle left per reload adds up to.
const uint32_t kOnceInALongRun = 16;

// A host opens an instance, lets it start all the way and closes it, then frees the module, again and
// again. Each reload leaves no more than the system's part, no registry key, and the multimedia
// library is not in the process once the module has gone (nothing here opens a MIDI port).
TEST_F(ProductDll, AHostThatReloadsTheModuleForEachInstanceKeepsOnlyTheSystemsHandlesAndNoMultimediaLibrary)
{
    SeedInteger(L"appGL", 1);
    const OZTestFolder oNoSkin(L"productdll-reload");
    UseNoSkin(oNoSkin);
    ASSERT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr) << "the host itself loaded the multimedia library";
    // Well below the apartments' limit, and enough reloads that a leak of one handle per reload shows.
    const uint32_t kRounds = 40;
    std::map<std::wstring, uint32_t> mFirst;
    std::map<std::wstring, uint32_t> mPrevious;
    uint32_t nFirst = 0;
    for (uint32_t nRound = 0; nRound < kRounds; ++nRound)
    {
        SCOPED_TRACE(nRound);
        ForgetLog();
        {
            Vst2Test::OZHost host(Dll(), 48000);
            ASSERT_TRUE(host.IsValid());
            ASSERT_TRUE(StartEnds()) << "the start did not end";
            host.Reset();   // effClose
        }                   // the host frees the module
        ExpectEnded(true);
        if (GetModuleHandleW(L"Norvane.dll"))
            return;
        EXPECT_EQ(GetModuleHandleW(L"winmm.dll"), nullptr) << "the multimedia library stays after the module";
        // Per round, what changed: the figures a leak's owner is found by.
        const std::map<std::wstring, uint32_t> mNow = OZTestProcess::HandleKinds();
        std::printf("round %u: %u handles, %u threads:", nRound, OZTestProcess::HandleCount(),
                    OZTestProcess::ThreadCount());
        for (const auto& rKind : mNow)
        {
            const uint32_t nBefore = mPrevious.count(rKind.first) ? mPrevious.at(rKind.first) : 0;
            if (nBefore != rKind.second)
                std::printf(" %ls %+d", rKind.first.c_str(), static_cast<int>(rKind.second - nBefore));
        }
        std::printf("\n");
        std::fflush(stdout);
        mPrevious = mNow;
        // The first load brings what stays for the process's life (the host's first window, the
        // system's libraries): counted from after it.
        if (nRound == 0)
        {
            mFirst = mNow;
            nFirst = OZTestProcess::HandleCount();
        }
    }
    const uint32_t nReloads = kRounds - 1;
    const uint32_t nLast = OZTestProcess::HandleCount();
    ASSERT_GT(nFirst, 0u) << "the handle table cannot be read";
    EXPECT_LE(nLast, nFirst + kSystemsPerReload * nReloads + kOnceInALongRun)
        << "after " << nReloads << " reloads: " << nFirst << " -> " << nLast << " handles";
    EXPECT_EQ(mPrevious[L"Key"], mFirst[L"Key"]) << "registry keys left by reloads";
    // The module's thread library keeps a record (a handle on the thread and an event) of the
    // host's thread that closed the instance; the module leaves later on the application's thread,
    // and that record must not stay behind with the host's thread.
    EXPECT_LE(mPrevious[L"Thread"], mFirst[L"Thread"] + 1) << "thread handles left by reloads";
}

// A host that only loads the module and frees it again (a scan, a host checking its plug-ins), a
// hundred times: the module leaves at most one handle per two loads. The thread library linked into
// the module made the lock of its thread-local keys with the first key and never destroyed it: two
// semaphores per load, until the module destroyed it as it leaves.
TEST(ProductDllBareReload, AHostThatOnlyLoadsAndFreesTheModuleKeepsNoHandleOfIt)
{
    const OZStrW sDll = OZTestFolder::BuildFolder() + L"Norvane.dll";
    // The first load brings what stays for the process's life (the system's libraries).
    HMODULE hFirst = LoadLibraryW(sDll.c_str());
    ASSERT_NE(hFirst, nullptr);
    FreeLibrary(hFirst);
    const std::map<std::wstring, uint32_t> mBefore = OZTestProcess::HandleKinds();
    const uint32_t nBefore = OZTestProcess::HandleCount();
    ASSERT_GT(nBefore, 0u) << "the handle table cannot be read";
    const uint32_t kReloads = 100;
    for (uint32_t i = 0; i < kReloads; ++i)
    {
        HMODULE hModule = LoadLibraryW(sDll.c_str());
        ASSERT_NE(hModule, nullptr);
        FreeLibrary(hModule);
    }
    EXPECT_EQ(GetModuleHandleW(L"Norvane.dll"), nullptr);
    std::map<std::wstring, uint32_t> mAfter = OZTestProcess::HandleKinds();
    const uint32_t nAfter = OZTestProcess::HandleCount();
    std::printf("%u reloads: %u -> %u handles:", kReloads, nBefore, nAfter);
    for (const auto& rKind : mAfter)
    {
        const uint32_t nKindBefore = mBefore.count(rKind.first) ? mBefore.at(rKind.first) : 0;
        if (nKindBefore != rKind.second)
            std::printf(" %ls %+d", rKind.first.c_str(), static_cast<int>(rKind.second - nKindBefore));
    }
    std::printf("\n");
    std::fflush(stdout);
    EXPECT_LE(nAfter, nBefore + kReloads / 2) << "handles left by " << kReloads << " loads";
    EXPECT_LE(mAfter[L"Semaphore"], mBefore.count(L"Semaphore") ? mBefore.at(L"Semaphore") : 0)
        << "the thread library's semaphores stay after the module";
}

}   // namespace
