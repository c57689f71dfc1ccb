// The VST 3 host's process call allocates nothing and logs nothing, around blocks with events,
// parameter values going in and out, and a block longer than the largest one.
#include "module/Vst3TestModuleApi.h"
#include "plugins/vst3/OZAudioPluginVST3.h"
#include "support/OZAllocationCounter.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

TEST(Vst3Process, AllocatesAndLogsNothing)
{
    OZTestLog log(L"NorvaneTest-vst3", L"Process");
    wchar_t szPath[MAX_PATH];
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring sPath = szPath;
    sPath = sPath.substr(0, sPath.rfind(L'\\') + 1) + L"Vst3TestOne.vst3";
    HMODULE hModule = LoadLibraryW(sPath.c_str());
    ASSERT_NE(nullptr, hModule);
    auto Record =
        reinterpret_cast<Vst3TestRecordProc>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, "Vst3TestRecord")));
    ASSERT_NE(nullptr, Record);

    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    Record()->fMeter = 0.3;   // the module writes a read-only value back every block
    std::vector<OZAudioEngine::MIDIEVENT> vEvents(200, OZAudioEngine::MIDIEVENT{0x403C90, 0, 1});
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), 200};
    WINAL::OZAudioBlocks vIn, vOut;
    WINAL::OZAudioBlocksResize(vIn, 2, 20000);
    WINAL::OZAudioBlocksResize(vOut, 2, 20000);
    OZAudioEngine::TIMEINFO sTime;
    sTime.pMidiEvents = &sEvents;
    sTime.fSampleRate = 44100;
    sTime.fTempo = 120;
    sTime.nFlags = OZTimeReadout::kStatusRunning;
    sTime.nFrames = 20000;
    pHost->ParamSet(0, 0.25f);
    const size_t nEntries = log.Entries();

    {
        OZTest::OZAllocationCounter counter;
        for (int i = 0; i < 4; ++i)
            pHost->Process(vIn, vOut, sTime);
        counter.Disarm();
        EXPECT_EQ(counter.Total(), 0u) << counter.Describe();
    }
    EXPECT_EQ(nEntries, log.Entries());
    EXPECT_EQ(20000u - WINAL::kMaxBlockSize, static_cast<uint32_t>(Record()->nSamples));
    pHost->Release();
    FreeLibrary(hModule);
}
