// The VST 3 host's process call allocates nothing and logs nothing, around blocks with events,
// parameter values going in and out, MIDI controllers the plug-in maps to parameters, and a block
// longer than the largest one.
#include "Vst3HostTestSupport.h"
#include "support/OZAllocationCounter.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

TEST(Vst3Process, AllocatesAndLogsNothing)
{
    OZTestLog log(L"NorvaneTest-vst3", L"Process");
    Vst3Test::Module module(L"Vst3TestOne.vst3");
    ASSERT_TRUE(module.IsLoaded());
    const auto Record = module.Record;
    ASSERT_NE(nullptr, Record);

    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(module.sPath, 44100);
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
}

TEST(Vst3Process, MappedControllersAndChangedValuesAllocateNothing)
{
    OZTestLog log(L"NorvaneTest-vst3", L"ProcessMapped");
    Vst3Test::Module module(L"Vst3TestMapping.vst3");
    ASSERT_TRUE(module.IsLoaded());
    const auto Record = module.Record;
    ASSERT_NE(nullptr, Record);

    OZAudioPluginVST3* pHost = new OZAudioPluginVST3(module.sPath, 44100);
    ASSERT_TRUE(pHost->IsValid());
    // Notes, controllers of every kind on every channel, in both pieces of a long block.
    std::vector<OZAudioEngine::MIDIEVENT> vEvents;
    for (uint32_t i = 0; i < 200; ++i)
    {
        const uint32_t nStatus = (i % 4 == 0 ? 0x90 : i % 4 == 1 ? 0xB0 : i % 4 == 2 ? 0xD0 : 0xE0) | (i % 16);
        vEvents.push_back(OZAudioEngine::MIDIEVENT{nStatus | ((i % 128) << 8) | (64u << 16), 0, (i * 151) % 20000});
    }
    OZAudioEngine::MIDIEVENTS sEvents{vEvents.data(), static_cast<uint32_t>(vEvents.size())};
    WINAL::OZAudioBlocks vIn, vOut;
    WINAL::OZAudioBlocksResize(vIn, 2, 20000);
    WINAL::OZAudioBlocksResize(vOut, 2, 20000);
    OZAudioEngine::TIMEINFO sTime;
    sTime.pMidiEvents = &sEvents;
    sTime.fSampleRate = 44100;
    sTime.fTempo = 120;
    sTime.nFrames = 20000;
    const size_t nEntries = log.Entries();

    for (int i = 0; i < 4; ++i)
    {
        pHost->ParamSet(static_cast<uint32_t>(i % 2), 0.1f * static_cast<float>(i));
        OZTest::OZAllocationCounter counter;
        pHost->Process(vIn, vOut, sTime);
        counter.Disarm();
        EXPECT_EQ(counter.Total(), 0u) << counter.Describe();
    }
    EXPECT_EQ(nEntries, log.Entries());
    EXPECT_GE(Record()->nPoints, 4u * 96u);   // the controllers did reach the processor
    pHost->Release();
}
