// A host that frees Norvane.dll while another program drags a file over the product's window, in a
// process of its own: under Wine a process serves at most 63 apartments that other programs reach,
// one for each load of the module that made a drop target, and these rounds after the loads of the
// module's other tests would go past that limit.
#include "productdll/ProductDllSupport.h"

#include "support/OZTestDragSource.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using E2E::kLookMs;
using E2E::WaitFor;

// A host that closes the plug-in and frees the module while a file is dragged over its window from a
// program slow to hand over the file list (an archive, a network folder, a download): the drop
// apartment's thread waits for that program inside the module's code, and keeps the module until it
// has left it. The host lives, and the module goes once the drag is over.
TEST_F(ProductDll, AHostThatFreesTheModuleWhileADragSourceIsSlowLivesAndTheModuleGoesAfterTheDrag)
{
    SeedInteger(L"appGL", 1);
    const OZTestFolder oNoSkin(L"productdll-slowdrag");
    UseNoSkin(oNoSkin);
    const OZStrW sWorkspace = oNoSkin.Path(L"Slow Layout.nxw");
    OZTestFolder::WriteBytes(sWorkspace, "not a workspace");
    const int kRounds = 20;
    for (int nRound = 0; nRound < kRounds; ++nRound)
    {
        SCOPED_TRACE(nRound);
        ForgetLog();
        OZTestDragSource source(true);
        {
            Vst2Test::OZHost host(Dll(), 48000);
            ASSERT_TRUE(host.IsValid());
            ASSERT_TRUE(StartEnds()) << "the start did not end";
            const HWND hwnd = MainWindow();
            ASSERT_NE(hwnd, nullptr) << "no main window";
            RECT rc = {};
            GetWindowRect(hwnd, &rc);
            // The window goes during the drag: the button is let go a few steps after, over whatever is there.
            ASSERT_TRUE(source.Start((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, sWorkspace, 10));
            ASSERT_TRUE(WaitFor([&] { return source.Entered(); }, 30000, kLookMs))
                << "the drag never reached the window";
            host.Reset();   // effClose
        }                   // the host frees the module: the drop apartment's thread still waits for the source
        ExpectClosed(true);
        source.Release();
        EXPECT_TRUE(WaitFor([&] { return source.Ended(); }, 30000, kLookMs)) << "the drag ends";
        EXPECT_TRUE(WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, kLookMs))
            << "the module stays after the drag";
        if (HasFailure())
            return;
    }
}

}   // namespace
