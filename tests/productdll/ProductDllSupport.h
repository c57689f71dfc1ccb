#pragma once
// The product's VST 2 module, Norvane.dll, in this test process as its host: what the programs that
// open, play and close it share. The program's settings and data folder are set aside while a test
// runs, seeded with the back end under test and put back (a resource lock in tests/CMakeLists.txt
// keeps the programs that use them one at a time).
#include "e2e/EndToEndSupport.h"
#include "plugins/Vst2TestSupport.h"

#include "audio/drivers/vst2/VST2Plugin.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>

// The product's main window in this process (it carries the close mark once complete; a refused
// instance's notice carries it too, and is no main window); null when there is none.
inline HWND ProductMainWindow()
{
    HWND hwnd = nullptr;
    EnumWindows(
        [](HWND arg_hwnd, LPARAM arg_phwnd) -> BOOL {
            DWORD nProcess = 0;
            GetWindowThreadProcessId(arg_hwnd, &nProcess);
            wchar_t szClass[64] = {};
            GetClassNameW(arg_hwnd, szClass, 64);
            if (nProcess != GetCurrentProcessId() || !GetPropW(arg_hwnd, VST2Plugin::kCloseProperty) ||
                lstrcmpW(szClass, L"Norvane.RefusedInstance") == 0)
                return TRUE;
            *reinterpret_cast<HWND*>(arg_phwnd) = arg_hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hwnd));
    return hwnd;
}

class ProductDll : public E2E::UserState
{
protected:
    static OZStrW Dll() { return OZTestFolder::BuildFolder() + L"Norvane.dll"; }

    // Each start begins a new log: the one read after a close is that instance's.
    void ForgetLog() { DeleteFileW((_state.DataFolder() + L"\\ErrorLog.html").c_str()); }

    // The start has gone all the way: its first frame is drawn and what follows it (the drop target,
    // the list scans) has begun.
    bool StartEnds()
    {
        return E2E::WaitFor([&] { return Log().find(L"Rescan Plugins") != OZStrW::npos; }, 60000, E2E::kLookMs);
    }

    // Feeds the host's first two inputs a sine until both come back unchanged on the first two
    // outputs (the new project's rack passes them through); false when they do not within the limit.
    static bool PlaysThePair(Vst2Test::OZHost& arg_rHost)
    {
        const uint32_t nFrames = 256;
        Vst2Test::BLOCKS blocks(64, nFrames);
        for (uint32_t c = 0; c < 2; ++c)
        {
            for (uint32_t i = 0; i < nFrames; ++i)
                blocks.vIn[c].Samples()[i] = 0.5f * std::sin(0.0627f * static_cast<float>(i) + static_cast<float>(c));
        }
        return E2E::WaitFor(
            [&] {
                for (WINAL::OZAudioBlock& rBlock : blocks.vOut)
                    std::fill(rBlock.Samples(), rBlock.Samples() + nFrames, 9.0f);
                arg_rHost->Process(blocks.vIn, blocks.vOut, Vst2Test::Time(nFrames));
                for (uint32_t c = 0; c < 2; ++c)
                {
                    if (!std::equal(blocks.vIn[c].Samples(), blocks.vIn[c].Samples() + nFrames,
                                    blocks.vOut[c].Samples()))
                        return false;
                }
                return true;
            },
            30000, 5);
    }

    static HWND MainWindow() { return ProductMainWindow(); }
    // The base folder has no skin, so that each start is short; the window, its first frame and its
    // drop target are made all the same.
    void UseNoSkin(const OZTestFolder& arg_rFolder)
    {
        OZTestFolder::WriteRedirect(_state.DataFolder(), arg_rFolder.Path(L""));
    }

    // After effClose: the application's thread ends, its product closed as the user's close would,
    // and the module is gone once every thread of the product has left it. Within close's bound (the
    // close says so in the log when it gave up waiting) where asked: a start given up early may
    // still be bringing up a slow back end when the close comes.
    void ExpectEnded(bool arg_bWithinBound)
    {
        EXPECT_TRUE(E2E::WaitFor([] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, E2E::kLookMs))
            << "a thread of the closed instance still holds the module";
        ExpectClosed(arg_bWithinBound);
    }
    // The closed instance's log says it closed as the user's close would (within close's bound where
    // asked), and no crash was reported. The close returns once the application has kept what it
    // keeps: its closing line may follow a moment later.
    void ExpectClosed(bool arg_bWithinBound)
    {
        EXPECT_TRUE(E2E::WaitFor([&] { return Log().find(L"Application is closed, Session Time: ") != OZStrW::npos; },
                                 30000, E2E::kLookMs));
        const OZStrW sLog = Log();
        if (arg_bWithinBound)
        {
            EXPECT_EQ(sLog.find(L"did not end within"), OZStrW::npos) << "the close gave up waiting";
        }
        EXPECT_FALSE(HasDump());
    }
};
