// The VST 3 host's process call allocates nothing and logs nothing: every allocation of this test
// program is counted while the counting thread is armed, around blocks with events, parameter values
// going in and out, and a block longer than the largest one.
#include "module/Vst3TestModuleApi.h"
#include "plugins/vst3/OZAudioPluginVST3.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<DWORD> g_nArmedThread{0};
std::atomic<uint64_t> g_nAllocations{0};

void* CountedAllocate(size_t arg_nSize)
{
    const DWORD nArmed = g_nArmedThread.load(std::memory_order_relaxed);
    if (nArmed && nArmed == GetCurrentThreadId())
        g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(arg_nSize ? arg_nSize : 1);
}

}   // namespace

void* operator new(size_t arg_nSize)
{
    void* p = CountedAllocate(arg_nSize);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t arg_nSize)
{
    return operator new(arg_nSize);
}
void* operator new(size_t arg_nSize, const std::nothrow_t&) noexcept
{
    return CountedAllocate(arg_nSize);
}
void* operator new[](size_t arg_nSize, const std::nothrow_t&) noexcept
{
    return CountedAllocate(arg_nSize);
}
void operator delete(void* arg_p) noexcept
{
    std::free(arg_p);
}
void operator delete[](void* arg_p) noexcept
{
    std::free(arg_p);
}
void operator delete(void* arg_p, size_t) noexcept
{
    std::free(arg_p);
}
void operator delete[](void* arg_p, size_t) noexcept
{
    std::free(arg_p);
}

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

    g_nAllocations = 0;
    g_nArmedThread = GetCurrentThreadId();
    for (int i = 0; i < 4; ++i)
        pHost->Process(vIn, vOut, sTime);
    g_nArmedThread = 0;

    EXPECT_EQ(0u, g_nAllocations.load());
    EXPECT_EQ(nEntries, log.Entries());
    EXPECT_EQ(20000u - WINAL::kMaxBlockSize, static_cast<uint32_t>(Record()->nSamples));
    pHost->Release();
    FreeLibrary(hModule);
}
