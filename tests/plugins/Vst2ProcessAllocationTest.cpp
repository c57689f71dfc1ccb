// The VST 2 host's process call allocates nothing and logs nothing, not even for the plug-in's own
// calls back into the host: every allocation of this test program is counted while the counting
// thread is armed.
#include "Vst2TestSupport.h"
#include "core/log/OZLog.h"
#include "support/OZTestLog.h"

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

namespace {

using namespace Vst2Test;

TEST(Vst2Process, AllocatesAndLogsNothing)
{
    OZTestLog log(L"NorvaneTest-plugins", L"vst2-process");
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    module.pfnOption(kTestVst2OptionAskInProcess, 1);
    std::vector<OZAudioEngine::MIDIEVENT> vEvents(200, OZAudioEngine::MIDIEVENT{0x403C90, 0, 1});
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), 200};
    BLOCKS blocks(2, 20000, 0.5f);
    OZAudioEngine::TIMEINFO sTime = Time(20000, &sEvents);
    sTime.nFlags = OZTimeReadout::kStatusRunning | OZTimeReadout::kStatusChanged;
    host->MidiInChannelSet(0);

    g_nAllocations = 0;
    g_nArmedThread = GetCurrentThreadId();
    for (uint32_t nFrames : {64u, 256u, 1024u, 20000u})
    {
        sTime.nFrames = nFrames;
        host->Process(blocks.vIn, blocks.vOut, sTime);
    }
    g_nArmedThread = 0;
    EXPECT_EQ(g_nAllocations.load(), 0u);

    // The count sees what this thread allocates.
    g_nArmedThread = GetCurrentThreadId();
    std::vector<float> vProbe(3);
    g_nArmedThread = 0;
    EXPECT_EQ(g_nAllocations.load(), 1u);
    EXPECT_EQ(module.Log().nProcessCalls, 5u);
    EXPECT_EQ(module.Log().nLastEvents, 128);
    EXPECT_EQ(log.Read().find(L"askedWhileProcessing"), OZStrW::npos);
    EXPECT_EQ(log.Read().find(L"kVstBarsValid"), OZStrW::npos);

    // The same questions off the audio thread are logged.
    char szCanDo[] = "askedWhileProcessing";
    module.CallHost(audioMasterCanDo, 0, 0, szCanDo);
    module.CallHost(audioMasterGetTime, 0, kVstBarsValid);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: CanDo: askedWhileProcessing",
                        L"OZAudioPluginVST2::_AudioMasterCanDo"),
              1u);
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Not Implemented: VST2: TimeInfo: kVstBarsValid",
                        L"OZAudioPluginVST2::_AudioMasterGetTime"),
              1u);
}

}   // namespace
