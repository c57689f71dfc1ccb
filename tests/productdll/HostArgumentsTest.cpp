// A host started with one argument (the host's own document, as when the user opens a song of the
// host from the shell) keeps it to itself: the plug-in's start does not take the host's command line
// for a project of its own, which would show a refusal over the host at every instance and keep the
// start from ending. The host is this test program started again, with the document as its only
// argument and the program's own test picked by the environment.
#include "productdll/ProductDllSupport.h"

#include "support/OZTestChild.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

const wchar_t kChildVariable[] = L"NORVANE_PRODUCTDLL_HOST_CHILD";

// The host's side: opens the plug-in, plays and starts it all the way, and closes it. Skipped unless
// this program runs as the host started with one argument.
TEST_F(ProductDll, AsAHostStartedWithOneArgumentTheStartOpensNoProject)
{
    if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0)
        GTEST_SKIP() << "runs only as the host the next test starts";
    SeedInteger(L"appGL", 1);
    ForgetLog();
    {
        Vst2Test::OZHost host(Dll(), 48000);
        ASSERT_TRUE(host.IsValid());
        ASSERT_TRUE(PlaysThePair(host)) << "the instance passed silence";
        // Either the start ends, or it took the host's argument for a project: whichever comes first.
        EXPECT_TRUE(E2E::WaitFor(
            [&] {
                const OZStrW sLog = Log();
                return sLog.find(L"Rescan Plugins") != OZStrW::npos || sLog.find(L"Load Project") != OZStrW::npos;
            },
            60000, E2E::kLookMs))
            << "the start did not end";
        EXPECT_EQ(Log().find(L"Load Project"), OZStrW::npos) << "the host's own argument was opened as a project";
        host.Reset();   // effClose
    }
    ExpectEnded(true);
}

TEST(ProductDllHost, AHostsOnlyArgumentIsNotOpenedByThePlugIn)
{
    const OZTestFolder folder(L"host-arguments");
    const OZStrW sDocument = folder.Path(L"Song of the host.hostsong");
    OZTestFolder::WriteBytes(sDocument, "a document of the host, not of the plug-in");

    SetEnvironmentVariableW(kChildVariable, L"1");
    SetEnvironmentVariableW(L"GTEST_FILTER", L"ProductDll.AsAHostStartedWithOneArgumentTheStartOpensNoProject");
    OZTestChild host(L"tests\\test_productdll.exe");
    const bool bStarted = host.Start(L"\"" + sDocument + L"\"");
    SetEnvironmentVariableW(kChildVariable, nullptr);
    SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
    ASSERT_TRUE(bStarted);
    ASSERT_TRUE(host.Wait(180000)) << "the host did not end";
    EXPECT_EQ(host.ExitCode(), 0u) << "the host's test failed (its output is above)";
}

}   // namespace
