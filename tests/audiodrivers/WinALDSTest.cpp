// The DirectSound layer on Wine's null output: buffer lengths and their clamps, the rate range, the
// channel names, the worker filling halves through the callback, the lock leaving the buffer alone,
// rebuilds, and a clean end of the worker.
#include "DriverTestSupport.h"

#include "audio/WinALFactory.h"
#include "audio/drivers/dsound/OZWinALDS.h"
#include "core/objects/OZEvent.h"
#include "support/OZTestProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr uint32_t kWaitMs = 10000;

// Calls arg_fnVisit with every float of the secondary buffer, locked for the call.
void VisitBuffer(IDirectSoundBuffer8* arg_piBuffer, const std::function<void(float*, size_t)>& arg_fnVisit)
{
    DSBCAPS sCaps = {};
    // DirectSound reads dwSize to recognise the structure and fails the call if it isn't set, so
    // it must be filled in before GetCaps.
    sCaps.dwSize = sizeof(sCaps);
    arg_piBuffer->GetCaps(&sCaps);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    // Locking from offset 0 over the whole length gives one unbroken region, so all samples lie in
    // p1 and the second pair stays empty. If the lock fails the visitor isn't called:
    // BufferContents then returns an empty vector and FillBuffer changes nothing.
    if (FAILED(arg_piBuffer->Lock(0, sCaps.dwBufferBytes, &p1, &n1, &p2, &n2, 0)))
        return;
    // n1 counts bytes and a float has four: a layer of 512 frames has a buffer of 512 * 8 * 2 =
    // 8192 bytes, so the visitor gets 2048 floats, left and right interleaved.
    arg_fnVisit(static_cast<float*>(p1), n1 / 4);
    arg_piBuffer->Unlock(p1, n1, p2, n2);
}

std::vector<float> BufferContents(IDirectSoundBuffer8* arg_piBuffer)
{
    std::vector<float> vf;
    // The samples are copied out because the locked pointer is valid only until Unlock.
    VisitBuffer(arg_piBuffer, [&](float* arg_pf, size_t arg_n) { vf.assign(arg_pf, arg_pf + arg_n); });
    return vf;
}

void FillBuffer(IDirectSoundBuffer8* arg_piBuffer, float arg_fValue)
{
    VisitBuffer(arg_piBuffer, [&](float* arg_pf, size_t arg_n) { std::fill(arg_pf, arg_pf + arg_n, arg_fValue); });
}

DWORD BufferBytes(IDirectSoundBuffer8* arg_piBuffer)
{
    DSBCAPS sCaps = {};
    sCaps.dwSize = sizeof(sCaps);
    arg_piBuffer->GetCaps(&sCaps);
    return sCaps.dwBufferBytes;
}

// Waits until the play cursor of the buffer has wrapped at least arg_nWraps times.
bool WaitForWraps(IDirectSoundBuffer8* arg_piBuffer, uint32_t arg_nWraps)
{
    DWORD nLast = 0;
    arg_piBuffer->GetCurrentPosition(&nLast, nullptr);
    uint32_t nWraps = 0;
    return PumpUntil(
        [&] {
            DWORD nPlay = 0;
            arg_piBuffer->GetCurrentPosition(&nPlay, nullptr);
            // The cursor only moves backwards when it passes the end of the buffer. Two wraps
            // between two polls count as one, so the count can fall short of the real number but
            // never exceed it.
            if (nPlay < nLast)
                ++nWraps;
            nLast = nPlay;
            return nWraps >= arg_nWraps;
        },
        kWaitMs, kDriverPump);
}

// Fixture that holds one DirectSound layer at a time, together with the hook it calls and the log
// it writes to. Tests go through Open, then set the hook, then Start; Layer gives access to the
// buffer and the device's capabilities, which the general interface doesn't offer.
class WinALDS : public ::testing::Test
{
protected:
    // Drops the layer while the hook and the log still exist, since the layer's worker thread
    // calls into the hook.
    void TearDown() override { piLayer = nullptr; }

    // An empty name stands for DefaultName. The new layer is created before the assignment lets go
    // of the one held so far, so a test that calls Open twice has both alive for a moment.
    void Open(uint32_t arg_nBufferLength, const OZStrW& arg_sName = OZStrW())
    {
        piLayer =
            WINAL::CreateWinAL(WINAL::DRIVER(arg_sName.empty() ? DefaultName() : arg_sName, WINAL::kDriverDirectSound),
                               44100, arg_nBufferLength);
    }
    // Gives null if the factory returned nothing or another kind of layer, so tests check piLayer
    // before they use it.
    OZWinALDS* Layer() { return dynamic_cast<OZWinALDS*>(piLayer.PObject()); }
    static OZStrW DefaultName()
    {
        const OZVector<OZStrW> vsNames = OZWinALDS::DevicesGetAll();
        // Takes the last device because the entry for the default device is listed first; with a
        // single entry both are the same.
        return vsNames.empty() ? OZStrW(L"(none)") : vsNames.back();
    }

    TestLog sLog{L"WinALDS"};
    RecordingHook sHook;
    OZAutoInterface<WINAL::IWinAL> piLayer;
};

TEST_F(WinALDS, ListsTheDevicesAsTheMachinesDriverListDoes)
{
    const OZVector<OZStrW> vsDevices = OZWinALDS::DevicesGetAll();
    ASSERT_FALSE(vsDevices.empty()) << "Wine offers no DirectSound device: is the ALSA null output configured?";
    OZVector<OZStrW> vsListed;
    for (const WINAL::DRIVER& rsDriver : WINAL::DriversGet())
        if (rsDriver.nType == WINAL::kDriverDirectSound)
            vsListed.push_back(rsDriver.Name());
    // Compares order as well as content: the filtered part of the machine's list must run in the
    // same sequence as the layer's own list.
    EXPECT_EQ(vsListed, vsDevices);
    // The DirectSound group comes first.
    EXPECT_EQ(WINAL::DriversGet().front().nType, WINAL::kDriverDirectSound);
}

TEST_F(WinALDS, OpensWithItsLengthBroughtIntoRange)
{
    const struct
    {
        uint32_t nRequested;
        // 0xFFFFFFFF asks for the default of 8192 and is not clamped to the maximum as 100000 is.
        // 64 is raised to 128, and 1000 stays as it is, so a length needn't be a power of two.
        uint32_t nLength;
    } asCases[] = {{0xFFFFFFFFu, 8192}, {64, 128}, {100000, 16384}, {1000, 1000}};
    for (const auto& rsCase : asCases)
    {
        Open(rsCase.nRequested);
        ASSERT_TRUE(piLayer.IsValid()) << rsCase.nRequested;
        EXPECT_EQ(piLayer->BufferSizesGet().nMinimum, 128u);
        EXPECT_EQ(piLayer->BufferSizesGet().nMaximum, 16384u);
        EXPECT_EQ(piLayer->BufferSizesGet().Length(), rsCase.nLength);
        // Two halves of stereo float frames.
        EXPECT_EQ(BufferBytes(Layer()->BufferGet()), rsCase.nLength * 8 * 2) << rsCase.nRequested;
    }
    EXPECT_TRUE(sLog.Has(L"DirectSound: Driver Name: " + DefaultName()));
    EXPECT_TRUE(sLog.Has(L"DirectSound: dwMinSecondarySampleRate = "));
    EXPECT_TRUE(sLog.Has(L"DirectSound: DSCAPS_SECONDARYSTEREO = TRUE"));
}

TEST_F(WinALDS, AnswersForAStereoFloatDevice)
{
    Open(256);
    ASSERT_TRUE(piLayer.IsValid());
    EXPECT_EQ(piLayer->SampleFormatGet(), WINAL::kSampleFormatFloat32);
    EXPECT_EQ(piLayer->ControlPanelAvailable(), 0u);
    const OZChannelNameLists sNames = piLayer->ChannelNamesGet();
    EXPECT_TRUE(sNames.vsInputs.empty());
    ASSERT_EQ(sNames.vsOutputs.size(), 2u);
    EXPECT_TRUE(sNames.vsOutputs[0].Equals(L"DirectSound Out L"));
    EXPECT_TRUE(sNames.vsOutputs[1].Equals(L"DirectSound Out R"));

    const DSCAPS& rsCaps = Layer()->CapsGet();
    ASSERT_GT(rsCaps.dwMaxSecondarySampleRate, rsCaps.dwMinSecondarySampleRate);
    EXPECT_EQ(piLayer->SampleRateSupported(rsCaps.dwMinSecondarySampleRate), 1u);
    EXPECT_EQ(piLayer->SampleRateSupported(rsCaps.dwMaxSecondarySampleRate), 1u);
    EXPECT_EQ(piLayer->SampleRateSupported(rsCaps.dwMaxSecondarySampleRate + 1), 0u);
    // The rate is unsigned: with a minimum of 0, subtracting 1 would wrap round to the largest
    // value and no longer test the lower bound.
    if (rsCaps.dwMinSecondarySampleRate > 0)
    {
        EXPECT_EQ(piLayer->SampleRateSupported(rsCaps.dwMinSecondarySampleRate - 1), 0u);
    }
    EXPECT_EQ(piLayer->SampleRate(rsCaps.dwMaxSecondarySampleRate + 1), 0u);

    // A name no device has opens the default device, under the name asked for.
    Open(256, L"No Such Device");
    ASSERT_TRUE(piLayer.IsValid());
    EXPECT_TRUE(piLayer->DriverGet().Name().Equals(L"No Such Device"));
}

TEST_F(WinALDS, WorkerFillsHalvesThroughTheCallback)
{
    Open(512);
    ASSERT_TRUE(piLayer.IsValid());
    piLayer->OnProcessSet(&sHook);
    // Set before Start so that the first block already carries 0.5; the check of the whole buffer
    // below would trip over any other value.
    sHook.fOutput = 0.5f;
    piLayer->Start();
    // Each call covers one half, 512 of the buffer's 1024 frames, so by the fourth call the
    // earlier ones have gone through both halves.
    ASSERT_TRUE(PumpUntil([&] { return sHook.nCalls.load() >= 4; }, kWaitMs, kDriverPump));
    piLayer->Stop();
    EXPECT_EQ(sHook.nFrames.load(), 512u);
    // Still 0 after several blocks: this layer hands the callback no running position.
    EXPECT_EQ(sHook.fPosition.load(), 0.0);
    EXPECT_EQ(sHook.fRate.load(), 44100.0);
    EXPECT_EQ(sHook.nInputs.load(), 2u);   // present, never filled
    EXPECT_EQ(sHook.afFirstInput[0].load(), 0.0f);
    EXPECT_NE(sHook.nThreadId.load(), GetCurrentThreadId());
    // Both halves have been written by now: every sample of both channels is the callback's.
    for (float f : BufferContents(Layer()->BufferGet()))
        ASSERT_EQ(f, 0.5f);
}

TEST_F(WinALDS, LockedLayerNeitherCallsNorWrites)
{
    Open(256);
    ASSERT_TRUE(piLayer.IsValid());
    piLayer->OnProcessSet(&sHook);
    piLayer->Start();
    ASSERT_TRUE(PumpUntil([&] { return sHook.nCalls.load() >= 2; }, kWaitMs, kDriverPump));

    piLayer->Lock();
    // Read after Lock, so that a block processed just before the lock took hold is already in the
    // count.
    const uint32_t nCalls = sHook.nCalls.load();
    // 0.25 is neither silence nor the hook's output, so a half overwritten with either would show
    // up below.
    FillBuffer(Layer()->BufferGet(), 0.25f);
    // The buffer holds 2 * 256 frames, about 11.6 ms at 44100, so three wraps take about 35 ms and
    // pass the end of each half repeatedly.
    ASSERT_TRUE(WaitForWraps(Layer()->BufferGet(), 3));   // many notifications while locked
    EXPECT_EQ(sHook.nCalls.load(), nCalls);
    for (float f : BufferContents(Layer()->BufferGet()))
        ASSERT_EQ(f, 0.25f);   // the halves play their old samples again
    piLayer->Unlock();
    EXPECT_TRUE(PumpUntil([&] { return sHook.nCalls.load() > nCalls; }, kWaitMs, kDriverPump));
    piLayer->Stop();
}

TEST_F(WinALDS, LengthAndRateChangesRebuildTheBufferAndPlayOn)
{
    Open(128);
    ASSERT_TRUE(piLayer.IsValid());
    piLayer->OnProcessSet(&sHook);
    piLayer->Start();

    EXPECT_EQ(piLayer->BufferSizeSet(100), 0u);   // clamped to the 128 in use
    // 20000 is clamped to 16384, which differs from the 128 in use, so the call reports a change.
    // Asking for 16384 afterwards reports none.
    EXPECT_EQ(piLayer->BufferSizeSet(20000), 1u);
    EXPECT_EQ(piLayer->BufferSizesGet().Length(), 16384u);
    EXPECT_EQ(BufferBytes(Layer()->BufferGet()), 16384u * 8 * 2);
    EXPECT_EQ(piLayer->BufferSizeSet(16384), 0u);
    // There is no second Start: blocks of the new length arrive only if the rebuilt buffer was set
    // playing again. One half now lasts about 370 ms.
    ASSERT_TRUE(PumpUntil([&] { return sHook.nFrames.load() == 16384u; }, kWaitMs, kDriverPump));

    std::vector<uint32_t> vnRates;
    class OZRateListener : public IEventValue1<uint32_t>
    {
    public:
        explicit OZRateListener(std::vector<uint32_t>& arg_rvnRates) : _rvnRates(arg_rvnRates) {}
        void Fire(uint32_t arg_nRate, uint64_t) override { _rvnRates.push_back(arg_nRate); }

    private:
        std::vector<uint32_t>& _rvnRates;
    };
    OZAutoInterface<OZRateListener> piListener(new OZRateListener(vnRates));
    // Gives up the reference that came with new, leaving the listener to piListener and, once
    // added, to the event.
    piListener->Release();
    piLayer->SampleRateEvent().Add(piListener);
    ASSERT_EQ(piLayer->SampleRateSupported(48000), 1u);
    EXPECT_EQ(piLayer->SampleRate(44100), 0u);
    EXPECT_EQ(piLayer->SampleRate(48000), 1u);
    EXPECT_EQ(piLayer->SampleRate(), 48000u);
    // Checked without pumping messages: the event fires inside SampleRate, and the earlier request
    // for the unchanged 44100 fired nothing.
    EXPECT_EQ(vnRates, std::vector<uint32_t>{48000});
    EXPECT_TRUE(sLog.Has(L"WINAL: DirectSound: SampleRate switch: 48000"));
    WAVEFORMATEX sFormat = {};
    // The buffer is fetched from the layer again because the rate change rebuilt it; a pointer
    // taken earlier would not show the new format.
    Layer()->BufferGet()->GetFormat(&sFormat, sizeof(sFormat), nullptr);
    EXPECT_EQ(sFormat.nSamplesPerSec, 48000u);
    EXPECT_EQ(sFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
    ASSERT_TRUE(PumpUntil([&] { return sHook.fRate.load() == 48000.0; }, kWaitMs, kDriverPump));
    piLayer->Stop();
    // The listener refers to the local vnRates, while the layer lives on until TearDown, so it has
    // to leave the event before this function returns.
    piLayer->SampleRateEvent().Clear();
}

TEST_F(WinALDS, WorkerEndsWithTheLayerStartedOrNot)
{
    // Counted before the first layer opens, so that a worker left behind by either round raises
    // the later count above it.
    const uint32_t nBefore = OZTestProcess::ThreadCount();
    for (bool bStart : {false, true})
    {
        Open(256);
        ASSERT_TRUE(piLayer.IsValid());
        piLayer->OnProcessSet(&sHook);
        if (bStart)
        {
            piLayer->Start();
            // Makes sure the worker has really run a block before the layer is dropped without a
            // Stop; the other round drops a layer that was never started.
            ASSERT_TRUE(PumpUntil([&] { return sHook.nCalls.load() >= 1; }, kWaitMs, kDriverPump));
        }
        piLayer = nullptr;
    }
    // DirectSound's own threads may come and go; the layers' workers must not stay.
    EXPECT_TRUE(PumpUntil([&] { return OZTestProcess::ThreadCount() <= nBefore; }, kWaitMs, kDriverPump))
        << OZTestProcess::ThreadCount() << " threads, " << nBefore << " before";
}

}   // namespace

// A stored device that is gone plays on the default device (the entry DirectSound lists without a
// GUID, listed first): the layer names that one as what plays and keeps the stored name as its
// driver, so the device is used again once it is back. A listed device plays under its own name.
TEST_F(WinALDS, NamesTheDefaultDeviceAsWhatPlaysWhenItsOwnIsGone)
{
    const OZVector<OZStrW> vsDevices = OZWinALDS::DevicesGetAll();
    ASSERT_FALSE(vsDevices.empty()) << "a DirectSound device under Wine";
    const struct
    {
        OZStrW sStored;
        OZStrW sPlaying;
    } aCases[] = {
        {vsDevices.front(), vsDevices.front()},
        {vsDevices.back(), vsDevices.back()},
        {L"A device that is gone", vsDevices.front()},
    };
    for (const auto& rCase : aCases)
    {
        // Names the stored device in every failure message of this round, including those from the
        // lines that don't print it.
        SCOPED_TRACE(testing::PrintToString(rCase.sStored));
        Open(1024, rCase.sStored);
        ASSERT_TRUE(piLayer);
        EXPECT_EQ(piLayer->DriverGet().sName, rCase.sStored);
        // For the missing device this differs from the driver name checked above: the stored name
        // is kept, while the first listed entry is reported as playing.
        EXPECT_EQ(piLayer->DevicePlayingGet(), rCase.sPlaying);
        piLayer = nullptr;
    }
}
