// A VST 2 host of our own: loads the program's plug-in module with LoadLibraryW, reads its effect
// record, drives the dispatcher and processReplacing, and closes it. The test module carries a small
// test product in place of the application; the program's own Norvane.dll is loaded too.
#include "product/TestProductApi.h"

#include "support/OZTestFolder.h"
#include "support/OZTestHostBuffers.h"
#include "support/OZTestProcess.h"
#include "support/OZTestPump.h"
#include "support/OZTestUserState.h"
#include "vst2/Vst2Abi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<intptr_t> g_nHostVersion{2400};
std::atomic<intptr_t> g_nHostRate{0};   // the host's answer when asked for its rate (0: it does not say)
std::atomic<uint32_t> g_nHostCallsFromOtherThreads{0};
DWORD g_nHostThread = 0;

intptr_t HostCallback(AEffect*, int32_t arg_nOpcode, int32_t, intptr_t, void* arg_pPtr, float)
{
    if (GetCurrentThreadId() != g_nHostThread)
        ++g_nHostCallsFromOtherThreads;
    switch (arg_nOpcode)
    {
    case audioMasterVersion: return g_nHostVersion;
    case audioMasterGetVendorString: std::strcpy(static_cast<char*>(arg_pPtr), "Test Vendor"); return 1;
    case audioMasterGetProductString: std::strcpy(static_cast<char*>(arg_pPtr), "Test Host"); return 1;
    case audioMasterGetVendorVersion: return 77;
    case audioMasterGetSampleRate: return g_nHostRate;
    default: return 0;
    }
}

// The program runs on a thread of its own: the tests look at it every 2 milliseconds.
constexpr DWORD kLookMs = 2;
using OZTestPump::WaitFor;

class Vst2Face : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nHostThread = GetCurrentThreadId();
        g_nHostVersion = 2400;
        g_nHostRate = 0;
        nThreadsBefore = OZTestProcess::ThreadCount();
        hModule = LoadLibraryW((OZTestFolder::ProgramFolder() + L"NorvaneFaceTest.dll").c_str());
        ASSERT_NE(hModule, nullptr);
        pfnMain =
            reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(hModule, "VSTPluginMain")));
        pfnStats =
            reinterpret_cast<PFNTESTPRODUCTSTATS>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductStats")));
        pfnLock =
            reinterpret_cast<PFNTESTPRODUCTACTION>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductLock")));
        pfnUnlock = reinterpret_cast<PFNTESTPRODUCTACTION>(
            reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductUnlock")));
        pfnQuit =
            reinterpret_cast<PFNTESTPRODUCTACTION>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductQuit")));
        pfnHold =
            reinterpret_cast<PFNTESTPRODUCTHOLD>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductHold")));
        ASSERT_TRUE(pfnMain && pfnStats && pfnLock && pfnUnlock && pfnQuit && pfnHold);
    }

    void TearDown() override
    {
        if (psEffect)
            Dispatch(effClose);
        if (hModule)
            FreeLibrary(hModule);
        // Nothing of the plug-in runs on after close: the application's thread has ended.
        EXPECT_TRUE(WaitFor([&] { return OZTestProcess::ThreadCount() <= nThreadsBefore; }, 2000, kLookMs))
            << OZTestProcess::ThreadCount() << " threads, " << nThreadsBefore << " before";
    }

    intptr_t Dispatch(int32_t arg_nOpcode, int32_t arg_nIndex = 0, intptr_t arg_nValue = 0, void* arg_pPtr = nullptr,
                      float arg_fOpt = 0.0f)
    {
        const intptr_t nResult =
            psEffect->dispatcher(psEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
        if (arg_nOpcode == effClose)
            psEffect = nullptr;
        return nResult;
    }

    TESTPRODUCTSTATS Stats()
    {
        TESTPRODUCTSTATS sStats;
        pfnStats(&sStats);
        return sStats;
    }

    // Creates and opens the effect and waits until its product runs.
    void OpenWithProduct()
    {
        psEffect = pfnMain(&HostCallback);
        ASSERT_NE(psEffect, nullptr);
        Dispatch(effOpen);
        ASSERT_TRUE(WaitFor([&] { return Stats().bReady != 0; }, 10000, kLookMs));
    }

    void Process(OZTestHostBuffers& arg_rIn, OZTestHostBuffers& arg_rOut, int32_t arg_nFrames)
    {
        psEffect->processReplacing(psEffect, arg_rIn.Channels(), arg_rOut.Channels(), arg_nFrames);
    }

    // One call that must give silence on every output.
    void ExpectSilentCall()
    {
        OZTestHostBuffers in(256, 0.25f);
        OZTestHostBuffers out(256, 9.0f);
        Process(in, out, 256);
        for (size_t c = 0; c < 64; ++c)
        {
            EXPECT_EQ(out.vvfData[c][0], 0.0f) << "output " << c + 1;
            EXPECT_EQ(out.vvfData[c][255], 0.0f) << "output " << c + 1;
        }
    }

    // The module's log file as text (TestProductLogOpen gave its folder).
    static std::wstring ReadLog(const wchar_t* arg_pszFolder)
    {
        HANDLE hFile = CreateFileW((std::wstring(arg_pszFolder) + L"ErrorLog.html").c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            return std::wstring();
        std::vector<wchar_t> vText(GetFileSize(hFile, nullptr) / 2);
        DWORD nRead = 0;
        ReadFile(hFile, vText.data(), static_cast<DWORD>(vText.size() * 2), &nRead, nullptr);
        CloseHandle(hFile);
        return std::wstring(vText.begin(), vText.end());
    }

    HMODULE hModule = nullptr;
    VstPluginMainProc pfnMain = nullptr;
    PFNTESTPRODUCTSTATS pfnStats = nullptr;
    PFNTESTPRODUCTACTION pfnLock = nullptr;
    PFNTESTPRODUCTACTION pfnUnlock = nullptr;
    PFNTESTPRODUCTACTION pfnQuit = nullptr;
    PFNTESTPRODUCTHOLD pfnHold = nullptr;
    AEffect* psEffect = nullptr;
    uint32_t nThreadsBefore = 0;
};

TEST_F(Vst2Face, TheModuleFindsItsResourcesInItself)
{
    using PFNMODULE = HMODULE (*)();
    auto pfnModule =
        reinterpret_cast<PFNMODULE>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductResourceModule")));
    ASSERT_NE(pfnModule, nullptr);
    EXPECT_EQ(pfnModule(), hModule);
}

TEST_F(Vst2Face, AHostAnsweringVersionZeroGetsNoEffect)
{
    g_nHostVersion = 0;
    EXPECT_EQ(pfnMain(&HostCallback), nullptr);
    auto pfnOldMain = reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(hModule, "main")));
    ASSERT_NE(pfnOldMain, nullptr);
    EXPECT_EQ(pfnOldMain(&HostCallback), nullptr);
    EXPECT_EQ(pfnMain(nullptr), nullptr);
}

TEST_F(Vst2Face, TheEffectRecordAndTheNamesAreTheProgramsOwn)
{
    auto pfnOldMain = reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(hModule, "main")));
    ASSERT_NE(pfnOldMain, nullptr);
    psEffect = pfnOldMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);

    EXPECT_EQ(psEffect->magic, kEffectMagic);
    EXPECT_EQ(psEffect->numInputs, 64);
    EXPECT_EQ(psEffect->numOutputs, 64);
    EXPECT_EQ(psEffect->uniqueID, 0x4E6D7164);   // 'N' 'm' 'q' 'd', the first in the top byte
    EXPECT_EQ(psEffect->version, 1);
    EXPECT_EQ(psEffect->flags, effFlagsCanReplacing);
    EXPECT_EQ(psEffect->numPrograms, 0);
    EXPECT_EQ(psEffect->numParams, 0);
    EXPECT_EQ(psEffect->initialDelay, 0);
    EXPECT_EQ(psEffect->ioRatio, 1.0f);
    EXPECT_NE(psEffect->object, nullptr);
    EXPECT_NE(psEffect->processReplacing, nullptr);

    struct NameCase
    {
        int32_t nOpcode;
        int32_t nSize;
        const char* pszExpected;
    };
    for (const NameCase& c : {NameCase{effGetEffectName, kVstMaxEffectNameLen, "Norvane"},
                              NameCase{effGetVendorString, kVstMaxVendorStrLen, "Ozmira"},
                              NameCase{effGetProductString, kVstMaxProductStrLen, "Norvane"}})
    {
        std::vector<char> vBuffer(c.nSize + 8, '#');
        EXPECT_EQ(Dispatch(c.nOpcode, 0, 0, vBuffer.data()), 1);
        EXPECT_STREQ(vBuffer.data(), c.pszExpected);
        for (int32_t i = static_cast<int32_t>(std::strlen(c.pszExpected)) + 1; i < c.nSize + 8; ++i)
            ASSERT_EQ(vBuffer[i], '#') << "written past the name at " << i;
    }
    EXPECT_EQ(Dispatch(effGetVendorVersion), 1360);
    EXPECT_EQ(Dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(Dispatch(effGetPlugCategory), 0);
    char szCanDo[] = "receiveVstMidiEvent";
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, szCanDo), 0);
}

TEST_F(Vst2Face, BeforeOpenProcessingGivesSilenceOnEveryOutput)
{
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    ExpectSilentCall();
}

TEST_F(Vst2Face, AudioPassesThroughTheProductAtTheHostsRate)
{
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    Dispatch(effOpen);
    ASSERT_TRUE(WaitFor([&] { return Stats().bReady != 0; }, 10000, kLookMs));
    EXPECT_NE(Stats().nProductThread, GetCurrentThreadId());   // the application lives on its own thread
    EXPECT_GE(g_nHostCallsFromOtherThreads.load(), 3u);        // it asked for the host's name, vendor, version

    OZTestHostBuffers in(512, 0.25f);
    OZTestHostBuffers out(512, 9.0f);
    Process(in, out, 512);
    EXPECT_EQ(out.vvfData[0][0], 0.5f);
    EXPECT_EQ(out.vvfData[1][511], 0.5f);
    for (size_t c = 2; c < 64; ++c)
        EXPECT_EQ(out.vvfData[c][511], 0.0f) << "output " << c + 1;   // no product output: silence
    const TESTPRODUCTSTATS sStats = Stats();
    EXPECT_EQ(sStats.nCalls, 1u);
    EXPECT_EQ(sStats.nLastFrames, 512u);
    EXPECT_EQ(sStats.fLastSampleRate, 96000.0);
    EXPECT_EQ(sStats.fLastSamplePosition, 0.0);

    // The product always mixes into silence: the same call gives the same output.
    Process(in, out, 512);
    EXPECT_EQ(out.vvfData[0][100], 0.5f);

    // No frames: nothing copied, the product still called.
    OZTestHostBuffers untouched(1, 7.0f);
    Process(in, untouched, 0);
    EXPECT_EQ(Stats().nCalls, 3u);
    EXPECT_EQ(Stats().nLastFrames, 0u);
    EXPECT_EQ(untouched.vvfData[0][0], 7.0f);

    // A null output pointer is skipped; the other outputs are still written.
    OZTestHostBuffers partial(64, 9.0f);
    partial.vpfChannels[0] = nullptr;
    partial.vpfChannels[40] = nullptr;
    Process(in, partial, 64);
    EXPECT_EQ(partial.vvfData[0][0], 9.0f);
    EXPECT_EQ(partial.vvfData[1][63], 0.5f);
    EXPECT_EQ(partial.vvfData[40][0], 9.0f);
    EXPECT_EQ(partial.vvfData[41][63], 0.0f);

    // A null input pointer is heard as silence, whether the last call's input went through the blocks
    // (misaligned) or was read in place: never the previous input again.
    for (const bool bMisaligned : {true, false})
    {
        OZTestHostBuffers last(65, 0.25f);
        OZTestHostBuffers lastOut(65, 9.0f);
        if (bMisaligned)
            last.vpfChannels[1] = last.vvfData[1].data() + 1;
        Process(last, lastOut, 64);
        EXPECT_EQ(lastOut.vvfData[1][0], 0.5f);
        OZTestHostBuffers next(64, 0.125f);
        next.vpfChannels[1] = nullptr;
        OZTestHostBuffers nextOut(64, 9.0f);
        Process(next, nextOut, 64);
        EXPECT_EQ(nextOut.vvfData[0][0], 0.25f);
        EXPECT_EQ(nextOut.vvfData[1][0], 0.0f) << "misaligned before: " << bMisaligned;
        EXPECT_EQ(nextOut.vvfData[1][63], 0.0f) << "misaligned before: " << bMisaligned;
    }
}

// The outputs the product does not feed are silent after every call, however the host hands them
// over: the same buffers again, longer blocks, other buffers, or buffers that are inputs as well (the
// host processes in place and fills them with input before each call).
TEST_F(Vst2Face, OutputsTheProductDoesNotFeedAreSilentAfterEveryCall)
{
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    Dispatch(effOpen);
    ASSERT_TRUE(WaitFor([&] { return Stats().bReady != 0; }, 10000, kLookMs));
    OZTestHostBuffers in(512, 0.25f);
    OZTestHostBuffers out(512, 9.0f);
    OZTestHostBuffers other(512, 9.0f);
    auto expectSilent = [](OZTestHostBuffers& arg_rOut, int32_t arg_nFrames, const char* arg_pszCase) {
        for (size_t c = 2; c < 64; ++c)
        {
            if (!arg_rOut.vpfChannels[c])
                continue;
            for (int32_t i = 0; i < arg_nFrames; ++i)
                ASSERT_EQ(arg_rOut.vpfChannels[c][i], 0.0f) << arg_pszCase << ", output " << c + 1 << " frame " << i;
        }
    };
    Process(in, out, 256);
    expectSilent(out, 256, "first call");
    Process(in, out, 512);
    expectSilent(out, 512, "a longer block in the same buffers");
    Process(in, other, 512);
    expectSilent(other, 512, "other buffers");

    // In place: outputs 3 to 64 are inputs 3 to 64, which the host fills anew for every call.
    OZTestHostBuffers shared(512, 0.0f);
    for (int nCall = 0; nCall < 3; ++nCall)
    {
        for (size_t c = 0; c < 64; ++c)
            std::fill(shared.vvfData[c].begin(), shared.vvfData[c].end(), 0.25f);
        OZTestHostBuffers sharedOut(512, 9.0f);
        for (size_t c = 2; c < 64; ++c)
            sharedOut.vpfChannels[c] = shared.vpfChannels[c];
        Process(shared, sharedOut, 512);
        expectSilent(sharedOut, 512, "in place");
        EXPECT_EQ(sharedOut.vvfData[0][0], 0.5f);
    }
}

// The product mixes into the host's first two outputs however they are laid out: buffers of their
// own, the inputs' (a host that processes in place), off the blocks' alignment, or one buffer for
// both. Each call starts from the stale samples a host may leave in its buffers. (No scoped trace:
// its first use starts a thread of the test framework that the thread count below would see.)
TEST_F(Vst2Face, TheFirstTwoOutputsCarryTheProductsMixWhateverTheirLayout)
{
    OpenWithProduct();
    enum
    {
        kOwn,
        kInPlace,
        kMisaligned,
        kOneBuffer
    };
    for (const int nLayout : {kOwn, kInPlace, kMisaligned, kOneBuffer})
    {
        for (const int32_t nFrames : {64, 20000})
        {
            OZTestHostBuffers in(nFrames + 1, 0.0f);
            OZTestHostBuffers out(nFrames + 1, 9.0f);
            for (int nCall = 0; nCall < 2; ++nCall)
            {
                for (size_t c = 0; c < 2; ++c)
                {
                    for (int32_t i = 0; i < nFrames + 1; ++i)
                        in.vvfData[c][i] = 0.001f * static_cast<float>(i % 500) + 0.25f * c;
                    std::fill(out.vvfData[c].begin(), out.vvfData[c].end(), 9.0f);
                }
                const std::vector<std::vector<float>> vvfInput = in.vvfData;
                if (nLayout == kInPlace)
                    out.vpfChannels[0] = in.vpfChannels[0], out.vpfChannels[1] = in.vpfChannels[1];
                else if (nLayout == kMisaligned)
                    out.vpfChannels[0] = out.vvfData[0].data() + 1, out.vpfChannels[1] = out.vvfData[1].data() + 1;
                else if (nLayout == kOneBuffer)
                    out.vpfChannels[1] = out.vpfChannels[0];
                Process(in, out, nFrames);
                // The test product doubles each input; with one buffer the second output is heard.
                for (size_t c = 0; c < 2; ++c)
                {
                    const size_t nFrom = nLayout == kOneBuffer ? 1 : c;
                    for (int32_t i = 0; i < nFrames; ++i)
                        ASSERT_EQ(out.vpfChannels[c][i], 2.0f * vvfInput[nFrom][i])
                            << "layout " << nLayout << ", " << nFrames << " frames, call " << nCall << ", output "
                            << c + 1 << ", frame " << i;
                }
            }
        }
    }
}

TEST_F(Vst2Face, WithoutMemoryForItsBlocksTheHostHearsSilenceAndTheProductIsNeverCalled)
{
    auto pfnFailBlocks =
        reinterpret_cast<PFNTESTPRODUCTHOLD>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductFailBlocks")));
    ASSERT_NE(pfnFailBlocks, nullptr);
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    pfnFailBlocks(1);
    Dispatch(effOpen);
    pfnFailBlocks(0);
    ASSERT_TRUE(WaitFor([&] { return Stats().bReady != 0; }, 10000, kLookMs));   // the application runs all the same

    ExpectSilentCall();
    EXPECT_EQ(Stats().nCalls, 0u);
}

TEST_F(Vst2Face, TheApplicationThreadLogsTheHost)
{
    auto pfnLogOpen =
        reinterpret_cast<PFNTESTPRODUCTLOGOPEN>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductLogOpen")));
    auto pfnLogClose =
        reinterpret_cast<PFNTESTPRODUCTACTION>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductLogClose")));
    ASSERT_TRUE(pfnLogOpen && pfnLogClose);
    wchar_t szFolder[MAX_PATH] = {};
    pfnLogOpen(szFolder);
    OpenWithProduct();

    const std::wstring sLog = ReadLog(szFolder);
    pfnLogClose();
    ASSERT_FALSE(sLog.empty());

    for (const wchar_t* pszEntry :
         {L"<font color=\"black\">", L"\tAudiohost Name: Test Host (Source: VST2Plugin::OnThread, ",
          L"\tAudiohost Vendor: Test Vendor (Source: VST2Plugin::OnThread, ",
          L"\tAudiohost Version: 77 (Source: VST2Plugin::OnThread, "})
        EXPECT_NE(sLog.find(pszEntry), std::wstring::npos) << testing::PrintToString(sLog);
    EXPECT_LT(sLog.find(L"Audiohost Name"), sLog.find(L"Audiohost Vendor"));
    EXPECT_LT(sLog.find(L"Audiohost Vendor"), sLog.find(L"Audiohost Version"));
}

TEST_F(Vst2Face, HostBlocksLongerThanTheBlocksGoThroughInSlices)
{
    OpenWithProduct();
    const uint32_t nFrames = 40000;
    OZTestHostBuffers in(nFrames, 0.0f);
    for (uint32_t i = 0; i < nFrames; ++i)
        in.vvfData[0][i] = in.vvfData[1][i] = static_cast<float>(i % 1000) / 1000.0f;
    OZTestHostBuffers out(nFrames, 9.0f);
    Process(in, out, static_cast<int32_t>(nFrames));

    for (uint32_t i = 0; i < nFrames; ++i)
    {
        ASSERT_EQ(out.vvfData[0][i], 2.0f * in.vvfData[0][i]) << i;
        ASSERT_EQ(out.vvfData[1][i], 2.0f * in.vvfData[1][i]) << i;
    }
    const TESTPRODUCTSTATS sStats = Stats();
    ASSERT_EQ(sStats.nCalls, 3u);
    EXPECT_EQ(sStats.anFrames[0], 16384u);
    EXPECT_EQ(sStats.anFrames[1], 16384u);
    EXPECT_EQ(sStats.anFrames[2], nFrames - 2 * 16384u);
}

TEST_F(Vst2Face, AStructuralEditKeepsTheHostsAudioThreadOutOfTheProduct)
{
    OpenWithProduct();
    OZTestHostBuffers in(128, 0.25f);
    OZTestHostBuffers out(128, 9.0f);

    pfnLock();
    Process(in, out, 128);
    EXPECT_EQ(Stats().nCalls, 0u);
    EXPECT_EQ(out.vvfData[0][0], 0.0f);   // silence during the edit
    EXPECT_EQ(out.vvfData[1][127], 0.0f);
    pfnUnlock();

    Process(in, out, 128);
    EXPECT_EQ(Stats().nCalls, 1u);
    EXPECT_EQ(out.vvfData[0][0], 0.5f);
}

TEST_F(Vst2Face, ProcessingWhileTheAudioThreadRunsAndEditsComeAndGo)
{
    OpenWithProduct();
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> nWrong{0};
    std::thread audio([&] {
        OZTestHostBuffers in(256, 0.25f);
        OZTestHostBuffers out(256, 9.0f);
        while (!bStop)
        {
            Process(in, out, 256);
            // Either the product's doubled input or, during an edit, silence; never anything else.
            if (out.vvfData[0][17] != 0.5f && out.vvfData[0][17] != 0.0f)
                ++nWrong;
        }
    });
    for (int i = 0; i < 50; ++i)
    {
        pfnLock();
        const uint32_t nBefore = Stats().nCalls;
        Sleep(1);
        EXPECT_EQ(Stats().nCalls, nBefore);
        pfnUnlock();
        Sleep(1);
    }
    bStop = true;
    audio.join();
    EXPECT_EQ(nWrong.load(), 0u);
    EXPECT_GT(Stats().nCalls, 0u);
}

// A rate the host sets after the start reaches the product as a driver's rate change does: the
// engine's rate event fires on the product's thread with the audio thread kept out, and no call
// processes at a rate the devices were not told. Hosts set the rate again on every resume (nothing
// changes then), and a host whose rate changed while processing was off is asked for it at resume.
TEST_F(Vst2Face, TheRatesTheHostSetsReachTheProductsDevicesBeforeTheirNextBlock)
{
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(effOpen);
    Dispatch(effMainsChanged, 0, 1);
    ASSERT_TRUE(WaitFor([&] { return Stats().bReady != 0; }, 10000, kLookMs));
    EXPECT_EQ(Stats().nDeviceRate, 44100u);

    // The host's audio thread runs throughout, as it may while its dispatcher thread sets a rate.
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> nWrong{0};
    std::thread audio([&] {
        OZTestHostBuffers in(256, 0.25f);
        OZTestHostBuffers out(256, 9.0f);
        while (!bStop)
        {
            Process(in, out, 256);
            // The product's doubled input, or silence while the rate changes; never anything else.
            if (out.vvfData[0][17] != 0.5f && out.vvfData[0][17] != 0.0f)
                ++nWrong;
            Sleep(1);
        }
    });
    const struct
    {
        const char* pszStep;
        int32_t nOpcode;   // effSetSampleRate, or effMainsChanged (off, then on) with the host's answer
        float fRate;
        uint32_t nEvents;   // rate events fired by then
    } aSteps[] = {
        {"48 kHz set", effSetSampleRate, 48000.0f, 1},
        {"96 kHz set", effSetSampleRate, 96000.0f, 2},
        {"96 kHz set again", effSetSampleRate, 96000.0f, 2},
        {"resumed at the same rate", effMainsChanged, 96000.0f, 2},
        {"resumed at 48 kHz", effMainsChanged, 48000.0f, 3},
        {"44.1 kHz set, both block size and rate", effSetBlockSizeAndSampleRate, 44100.0f, 4},
    };
    // No SCOPED_TRACE: its first use starts a thread of the test framework that the fixture's thread
    // count would take for the product's.
    for (const auto& rStep : aSteps)
    {
        if (rStep.nOpcode == effMainsChanged)
        {
            Dispatch(effMainsChanged, 0, 0);
            g_nHostRate = static_cast<intptr_t>(rStep.fRate);
            Dispatch(effMainsChanged, 0, 1);
        }
        else
        {
            Dispatch(rStep.nOpcode, 0, 512, nullptr, rStep.fRate);
        }
        const uint32_t nRate = static_cast<uint32_t>(rStep.fRate);
        EXPECT_TRUE(WaitFor([&] { return Stats().nDeviceRate == nRate && Stats().nRateEvents == rStep.nEvents; }, 10000,
                            kLookMs))
            << rStep.pszStep << ": " << Stats().nDeviceRate << " Hz after " << Stats().nRateEvents << " events";
        // The next calls run at that rate.
        const uint32_t nCalls = Stats().nCalls;
        EXPECT_TRUE(WaitFor([&] { return Stats().nCalls > nCalls + 1; }, 10000, kLookMs)) << rStep.pszStep;
        EXPECT_EQ(Stats().fLastSampleRate, rStep.fRate) << rStep.pszStep;
    }
    bStop = true;
    audio.join();
    const TESTPRODUCTSTATS sStats = Stats();
    EXPECT_EQ(sStats.nRateEvents, 4u) << "a rate that did not change fired the event";
    EXPECT_EQ(sStats.nEventsOffThread, 0u);
    EXPECT_EQ(sStats.nEventsUnlocked, 0u) << "a process call could run while the devices changed rate";
    EXPECT_EQ(sStats.nCallsAtOtherRate, 0u) << "a block ran at a rate the devices were not told";
    EXPECT_EQ(nWrong.load(), 0u);
}

// The host suspends processing (effMainsChanged off) and resumes it: the engine says so at once, and
// each suspend is announced on the product's thread, where VST 3 devices hand over the edits that
// waited for a block.
TEST_F(Vst2Face, TheHostsSuspendsReachTheProductsThread)
{
    OpenWithProduct();
    Dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(Stats().bHostSuspended, 0u);
    for (uint32_t nSuspend = 1; nSuspend <= 2; ++nSuspend)
    {
        Dispatch(effMainsChanged, 0, 0);
        EXPECT_EQ(Stats().bHostSuspended, 1u) << nSuspend;
        EXPECT_TRUE(WaitFor([&] { return Stats().nSuspendEvents == nSuspend; }, 10000, kLookMs))
            << Stats().nSuspendEvents << " events after suspend " << nSuspend;
        Dispatch(effMainsChanged, 0, 1);
        EXPECT_EQ(Stats().bHostSuspended, 0u) << nSuspend;
    }
    EXPECT_EQ(Stats().nSuspendEventsOffThread, 0u);
}

TEST_F(Vst2Face, UntilTheProductExistsAndAfterItIsGoneTheHostHearsSilence)
{
    pfnHold(1);   // the product is still being built
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    Dispatch(effOpen);
    OZTestHostBuffers in(64, 0.25f);
    OZTestHostBuffers out(64, 9.0f);
    Process(in, out, 64);
    EXPECT_EQ(out.vvfData[0][0], 0.0f);
    EXPECT_EQ(Stats().nCalls, 0u);

    pfnHold(0);
    ASSERT_TRUE(WaitFor([&] { return Stats().bReady != 0; }, 10000, kLookMs));
    Process(in, out, 64);
    EXPECT_EQ(out.vvfData[0][0], 0.5f);

    // The user closes the application inside the host: the product dies, the host runs on.
    pfnQuit();
    ASSERT_TRUE(WaitFor([&] { return Stats().bReady == 0; }, 10000, kLookMs));
    for (int i = 0; i < 20; ++i)
    {
        std::fill(out.vvfData[0].begin(), out.vvfData[0].end(), 9.0f);
        Process(in, out, 64);
        EXPECT_EQ(out.vvfData[0][0], 0.0f);
        Sleep(1);
    }
}

TEST_F(Vst2Face, ClosingWhileTheProductIsStillBeingBuiltWaitsForTheApplication)
{
    pfnHold(1);
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    Dispatch(effOpen);
    ASSERT_TRUE(WaitFor([&] { return Stats().nProductThread != 0; }, 10000, kLookMs));
    std::thread builder([&] {
        Sleep(100);
        pfnHold(0);   // construction finishes while the host is closing
    });
    Dispatch(effClose);   // returns once the application's thread has ended
    builder.join();
    EXPECT_EQ(Stats().bReady, 0u);
}

// An application that does not end (here: its product is never finished) must not hang the host in
// its close: the wait ends, is logged, and the module stays loaded while the application's thread
// still runs its code, however often the host lets go of it. Once the application ends, the module
// goes.
TEST_F(Vst2Face, CloseWaitsForTheApplicationBoundedAndTheModuleStaysWhileItRuns)
{
    auto pfnLogOpen =
        reinterpret_cast<PFNTESTPRODUCTLOGOPEN>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductLogOpen")));
    auto pfnLogClose =
        reinterpret_cast<PFNTESTPRODUCTACTION>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductLogClose")));
    auto pfnCloseWait =
        reinterpret_cast<PFNTESTPRODUCTHOLD>(reinterpret_cast<void*>(GetProcAddress(hModule, "TestProductCloseWait")));
    ASSERT_TRUE(pfnLogOpen && pfnLogClose && pfnCloseWait);
    wchar_t szFolder[MAX_PATH] = {};
    pfnLogOpen(szFolder);
    pfnCloseWait(200);
    pfnHold(1);
    psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    Dispatch(effOpen);
    ASSERT_TRUE(WaitFor([&] { return Stats().nProductThread != 0; }, 10000, kLookMs));

    // Should the close wait for good, the application is let go after a while, so the test ends.
    HANDLE hClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread rescue([&] {
        if (WaitForSingleObject(hClosed, 10000) != WAIT_OBJECT_0)
            pfnHold(0);
    });
    Dispatch(effClose);
    const bool bBuilt = Stats().bReady != 0;
    SetEvent(hClosed);
    rescue.join();
    CloseHandle(hClosed);
    EXPECT_FALSE(bBuilt);   // close returned while the application was still starting
    const std::wstring sLog = ReadLog(szFolder);
    EXPECT_NE(sLog.find(L"The application did not end within 200 ms: the effect closes, the application ends on its "
                        L"own (Source: VST2Plugin::close, "),
              std::wstring::npos)
        << testing::PrintToString(sLog);
    pfnCloseWait(0);
    pfnLogClose();

    FreeLibrary(hModule);
    hModule = nullptr;
    ASSERT_NE(GetModuleHandleW(L"NorvaneFaceTest.dll"), nullptr);   // the application's thread holds it
    pfnHold(0);   // the product is built; the quit message posted at close ends its loop
    EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"NorvaneFaceTest.dll") == nullptr; }, 10000, kLookMs));
}

TEST(Vst2FaceModule, NorvaneDllLoadsOpensPassesSilenceAndCloses)
{
    // The module's program keeps its settings and log where the real program does: set aside.
    OZTestUserState userState(L"vst2face", OZTestFolder::Base());
    g_nHostThread = GetCurrentThreadId();
    g_nHostVersion = 2400;
    const uint32_t nThreadsBefore = OZTestProcess::ThreadCount();
    HMODULE hModule = LoadLibraryW((OZTestFolder::BuildFolder() + L"Norvane.dll").c_str());
    ASSERT_NE(hModule, nullptr);
    auto pfnMain =
        reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(hModule, "VSTPluginMain")));
    ASSERT_NE(pfnMain, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(hModule, "main")), reinterpret_cast<void*>(pfnMain));
    AEffect* psEffect = pfnMain(&HostCallback);
    ASSERT_NE(psEffect, nullptr);
    EXPECT_EQ(psEffect->uniqueID, VstFourCC('N', 'm', 'q', 'd'));
    EXPECT_EQ(psEffect->numInputs, 64);
    psEffect->dispatcher(psEffect, effOpen, 0, 0, nullptr, 0.0f);
    OZTestHostBuffers in(256, 0.25f);
    OZTestHostBuffers out(256, 9.0f);
    psEffect->processReplacing(psEffect, in.Channels(), out.Channels(), 256);
    EXPECT_EQ(out.vvfData[0][0], 0.0f);
    psEffect->dispatcher(psEffect, effClose, 0, 0, nullptr, 0.0f);
    FreeLibrary(hModule);
    // The module starts the whole program, which close ends through its window; a program still
    // starting when close gives up waiting ends on its own, and its thread holds the module until it
    // has left it. The system may keep threads of its own that the program's start made.
    EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"Norvane.dll") == nullptr; }, 30000, kLookMs));
    (void)nThreadsBefore;
}

}   // namespace
