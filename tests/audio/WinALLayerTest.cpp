/*
 * Drives a layer with no driver behind it, so that the tests themselves play the audio thread, the
 * editing thread and the driver. They check that a locked layer skips its hook, that Lock waits
 * for a running hook, that rate changes reach listeners on the UI thread, and that the factory
 * hands out only layers that opened. The hook and the locking thread draw numbers from one shared
 * atomic counter, which proves their order without relying on timing.
 */
#include "support/OZTestLayer.h"

#include "audio/WinALFactory.h"
#include "core/objects/OZMethod.h"

#include "support/OZTestLog.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A hook that counts its calls; optionally it holds the audio thread inside until released.
class OZCountingHook : public WINAL::IOnProcess
{
public:
    void OnProcess(const WINAL::IOnProcess::DATA& arg_rsData) override
    {
        nLastFrames = arg_rsData.nFrames;
        bBlocksGiven = arg_rsData.pvInputs && arg_rsData.pvOutputs && arg_rsData.pvInputs->size() == 2;
        if (bHold)
        {
            bInside = true;
            while (!bRelease)
                SwitchToThread();
            // Drawn as the last step of a held call, so a Lock that really waited must draw a
            // higher number afterwards.
            nReturnSeq = ++rnSequence;
        }
        // Counted at the end, so a call still held inside is not in nCalls yet.
        ++nCalls;
    }

    std::atomic<uint32_t> nCalls{0};
    std::atomic<uint32_t> nLastFrames{0};
    std::atomic<bool> bBlocksGiven{false};
    std::atomic<bool> bHold{false};
    std::atomic<bool> bInside{false};
    std::atomic<bool> bRelease{false};
    std::atomic<uint32_t> nReturnSeq{0};
    std::atomic<uint32_t>& rnSequence;

    explicit OZCountingHook(std::atomic<uint32_t>& arg_rnSequence) : rnSequence(arg_rnSequence) {}
};

// Owns one reference to the layer and gives it back with Release. The destructor body runs before
// the members are destroyed, so the hook outlives the fixture's hold on the layer that points to
// it.
struct LayerFixture : public ::testing::Test
{
    LayerFixture() : hook(nSequence)
    {
        pLayer = new OZTestLayer(WINAL::DRIVER(L"Layer", OZTestLayer::kType), 48000);
        pLayer->OnProcessSet(&hook);
    }
    ~LayerFixture() override { pLayer->Release(); }

    // Must stay declared before hook, which binds a reference to it in its constructor.
    std::atomic<uint32_t> nSequence{0};
    OZCountingHook hook;
    OZTestLayer* pLayer;
};

TEST_F(LayerFixture, NestedLockSkipsTheHookUntilTheLastUnlock)
{
    EXPECT_EQ(pLayer->Buffer(64), 1u);
    EXPECT_EQ(hook.nLastFrames, 64u);
    EXPECT_TRUE(hook.bBlocksGiven);
    EXPECT_EQ(pLayer->InProcess(), 0u);

    pLayer->Lock();
    EXPECT_EQ(pLayer->InProcess(), 1u);
    EXPECT_EQ(pLayer->Buffer(64), 0u);
    EXPECT_EQ(pLayer->InProcess(), 1u);   // a skipped buffer leaves the word as it found it
    pLayer->Lock();
    EXPECT_EQ(pLayer->Buffer(64), 0u);
    pLayer->Unlock();
    EXPECT_EQ(pLayer->Buffer(64), 0u);
    // The word reads 1 whether the layer is locked once or twice. The nesting depth is kept apart
    // from it, and only the Unlock that matches the first Lock clears it.
    EXPECT_EQ(pLayer->InProcess(), 1u);
    pLayer->Unlock();
    EXPECT_EQ(pLayer->InProcess(), 0u);
    EXPECT_EQ(pLayer->Buffer(128), 1u);
    EXPECT_EQ(hook.nCalls, 2u);

    // If this took the depth below zero, the next Lock would merely bring it back to zero and the
    // buffer after it would reach the hook.
    pLayer->Unlock();   // a stray Unlock must not break the next Lock
    pLayer->Lock();
    EXPECT_EQ(pLayer->Buffer(64), 0u);
    pLayer->Unlock();
    EXPECT_EQ(pLayer->Buffer(64), 1u);
}

TEST_F(LayerFixture, LockReturnsOnlyAfterTheRunningHookHasReturned)
{
    // Set before the audio thread starts, so that its very first call is held.
    hook.bHold = true;
    std::thread audio([&] { pLayer->Buffer(256); });
    // Waits until the hook is really inside; otherwise Lock could win the race and the test would
    // prove nothing.
    while (!hook.bInside)
        SwitchToThread();

    std::atomic<uint32_t> nLockSeq{0};
    std::thread editor([&] {
        pLayer->Lock();
        nLockSeq = ++nSequence;
    });
    Sleep(50);   // give the editor time to start spinning; the order below holds either way
    // The hook is still held here, so Lock cannot have returned, however long the sleep was.
    EXPECT_EQ(nLockSeq.load(), 0u);
    hook.bRelease = true;
    audio.join();
    editor.join();
    // With a correct wait the hook draws 1 and the editor 2.
    EXPECT_GT(nLockSeq.load(), hook.nReturnSeq.load());
    // The lock outlives the thread that took it: the editor has ended, and the Unlock below comes
    // from the test's thread.
    EXPECT_EQ(pLayer->InProcess(), 1u);
    pLayer->Unlock();
    EXPECT_EQ(pLayer->InProcess(), 0u);
}

TEST_F(LayerFixture, ARunningAudioThreadNeverEntersALockedLayer)
{
    std::atomic<bool> bStop{false};
    std::thread audio([&] {
        while (!bStop)
        {
            pLayer->Buffer(64);
            SwitchToThread();
        }
    });
    for (int nEdit = 0; nEdit < 20; ++nEdit)
    {
        pLayer->Lock();
        // Read only after Lock has returned, when no call can be in progress. A value taken before
        // it could miss a call that was just finishing.
        const uint32_t nBefore = hook.nCalls;
        Sleep(2);
        EXPECT_EQ(hook.nCalls.load(), nBefore);
        pLayer->Unlock();
    }
    const uint32_t nAfter = hook.nCalls;
    while (hook.nCalls == nAfter)
        SwitchToThread();   // the callback runs again once the edits are over
    bStop = true;
    audio.join();
    // Read after the join, so that no buffer can be under way.
    EXPECT_EQ(pLayer->InProcess(), 0u);
}

TEST_F(LayerFixture, ListenKeepsOneEntryPerListener)
{
    struct OZTarget
    {
        void On() {}
    } target;
    OZAutoInterface<IEvent> piListener = OZMethod<OZTarget>::Create(&target, &OZTarget::On);
    pLayer->Listen(piListener, 1, 0);
    // The same listener with another second argument must not add an entry. The empty listener
    // after it is ignored, and the single removal at the end therefore leaves none.
    pLayer->Listen(piListener, 2, 0);
    pLayer->Listen(OZAutoInterface<IEvent>(), 0, 0);
    EXPECT_EQ(pLayer->ListenerCount(), 1u);
    pLayer->Listen(piListener, 0, 1);
    EXPECT_EQ(pLayer->ListenerCount(), 0u);
}

TEST_F(LayerFixture, BaseRefusesWhatALayerDoesNotSupport)
{
    EXPECT_EQ(pLayer->SampleRate(), 48000u);
    // With an argument SampleRate asks for a change, and the base answers 0 for refused; without
    // one it reads the current rate.
    EXPECT_EQ(pLayer->SampleRate(96000), 0u);
    EXPECT_EQ(pLayer->BufferSizeSet(512), 0u);
    EXPECT_EQ(pLayer->SampleRateSupported(44100), 0u);
    EXPECT_EQ(pLayer->ControlPanelAvailable(), 0u);
    EXPECT_EQ(pLayer->BufferSizesGet().Length(), 0u);
    EXPECT_TRUE(pLayer->DriverGet().Name().Equals(L"Layer"));
}

// Notes the thread of each call next to its rate, so the test can tell where the event was fired
// and not just that it was.
class OZRateListener
{
public:
    void OnRate(uint32_t arg_nRate)
    {
        vRates.push_back(arg_nRate);
        vThreads.push_back(GetCurrentThreadId());
    }
    std::vector<uint32_t> vRates;
    std::vector<DWORD> vThreads;
};

TEST_F(LayerFixture, RateChangesFromADriverThreadAreFiredOnTheUiThread)
{
    OZRateListener listener;
    OZMethodValue1<OZRateListener, uint32_t>::Connect(pLayer->SampleRateEvent(), &listener, &OZRateListener::OnRate);

    pLayer->RateChanged(44100);   // on the UI thread: at once
    ASSERT_EQ(listener.vRates.size(), 1u);

    std::thread driver([&] {
        pLayer->RateChanged(96000);
        pLayer->RateChanged(88200);
    });
    // Joined before anything is pumped, so both notifications are still waiting when the count is
    // checked.
    driver.join();
    EXPECT_EQ(listener.vRates.size(), 1u);   // nothing fires on the driver's thread
    // Only the event is delayed. RateChanged stores the rate itself at once, so the last value is
    // already readable before the listener hears of it.
    EXPECT_EQ(pLayer->SampleRate(), 88200u);
    OZTestPump::PumpPending();
    ASSERT_EQ(listener.vRates.size(), 3u);   // once per notification, in order
    EXPECT_EQ(listener.vRates[1], 96000u);
    EXPECT_EQ(listener.vRates[2], 88200u);
    for (DWORD nThread : listener.vThreads)
        EXPECT_EQ(nThread, GetCurrentThreadId());
}

TEST(WinALFactory, UnknownTypesGiveNoLayerAndLogTheDriver)
{
    OZTestLog log(L"NorvaneTest-audio", L"Factory");
    for (uint32_t nType : {0u, 1u, 4u})
    {
        OZAutoInterface<WINAL::IWinAL> piWinAL = WINAL::CreateWinAL(WINAL::DRIVER(L"Nothing", nType), 44100, 512);
        EXPECT_FALSE(piWinAL.IsValid()) << nType;
        EXPECT_TRUE(piWinAL.IsOwned());
    }
    // One entry for each of the three types tried; the match covers both the text and the source.
    EXPECT_EQ(log.Count(OZLog::kError, L"piWinAL -> Can't create IWinAL for \"Nothing\"", L"WINAL::CreateWinAL"), 3u)
        << testing::PrintToString(log.Read());
}

TEST(WinALFactory, CreatesRegisteredLayersAndDropsThoseThatDidNotOpen)
{
    OZTestLayer::OZRegistration registration;
    // The history is static and shared by all tests in the process, so entries left by earlier
    // layers must go before the count below.
    OZTestLayer::History().clear();

    OZAutoInterface<WINAL::IWinAL> piWinAL = WINAL::CreateWinAL(WINAL::DRIVER(L"Open", OZTestLayer::kType), 44100, 0);
    ASSERT_TRUE(piWinAL.IsValid());
    EXPECT_EQ(piWinAL->SampleRate(), 44100u);
    // AddRef returns the new count. The Release that follows takes this extra reference back, so
    // the smart pointer stays the sole owner.
    EXPECT_EQ(piWinAL->AddRef(), 2u);   // the smart pointer holds the only other reference
    piWinAL->Release();

    OZAutoInterface<WINAL::IWinAL> piClosed =
        WINAL::CreateWinAL(WINAL::DRIVER(L"Closed", OZTestLayer::kTypeClosed), 44100, 0);
    EXPECT_FALSE(piClosed.IsValid());
    // The three entries are +Open, +Closed and -Closed. The open layer adds no fourth, because
    // piWinAL still holds it.
    ASSERT_EQ(OZTestLayer::History().size(), 3u);
    EXPECT_EQ(OZTestLayer::History()[2], L"-Closed");   // destroyed at once

    const OZVector<WINAL::DRIVER> vDrivers = WINAL::DriversGet();
    ASSERT_GE(vDrivers.size(), 2u);
    // Registration appends to the end of the layer table and the closed type lists no names, so
    // the last two drivers are the two names of kType.
    const WINAL::DRIVER& rsFirst = vDrivers[vDrivers.size() - 2];
    EXPECT_TRUE(rsFirst.Name().Equals(L"Test One"));
    EXPECT_EQ(rsFirst.nType, OZTestLayer::kType);
    EXPECT_TRUE(vDrivers.back().Name().Equals(L"Test Two"));
}

}   // namespace
