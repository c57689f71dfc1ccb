/*
 * Exercises how the audio engine changes its layer and which events it raises, with a test layer
 * that notes its creation as "+name" and its destruction as "-name" in a shared history. The
 * listener hangs on the engine's switch and rate events and records the history's length at each
 * switch, which shows what had happened before the event. A layer's rate change travels through
 * the engine to the rate event, at once on the test's thread but only after pumping when it comes
 * from another. The history outlives a test, so tests that read it clear it first.
 */
#include "support/OZTestLayer.h"

#include "audio/OZAudioEngine.h"
#include "core/objects/OZMethod.h"

#include "support/OZTestLog.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class OZNullHook : public WINAL::IOnProcess
{
public:
    // The hook matters only by its address, which the tests compare with what a layer or a host
    // link holds.
    void OnProcess(const WINAL::IOnProcess::DATA&) override {}
};

// Listens to both engine events and notes, at each switch, which test layers exist.
class OZEngineListener
{
public:
    void OnSwitch(const OZAudioEngine& arg_rEngine)
    {
        ++nSwitches;
        // Only the length is needed: compared with the final history, it tells which entries came
        // before the event.
        vHistoryAtSwitch.push_back(OZTestLayer::History().size());
        // Keeps the address so that a test can check that the event passes the engine itself.
        pEngine = &arg_rEngine;
    }
    void OnRate(const OZAudioEngine& arg_rEngine)
    {
        ++nRates;
        pEngine = &arg_rEngine;
    }

    int nSwitches = 0;
    int nRates = 0;
    // One entry per switch, so index 1 belongs to the second.
    std::vector<size_t> vHistoryAtSwitch;
    const OZAudioEngine* pEngine = nullptr;
};

// Members are built in the order declared and destroyed in reverse. The layer type is thus
// registered before the engine exists, and the engine dies first, while the hook and the listener
// it refers to are still there.
struct EngineFixture : public ::testing::Test
{
    EngineFixture() : engine(&hook, nullptr)
    {
        // Entries left by an earlier test would otherwise spoil the exact comparisons.
        OZTestLayer::History().clear();
        OZMethodValue1<OZEngineListener, const OZAudioEngine&>::Connect(engine.SwitchEvent(), &listener,
                                                                        &OZEngineListener::OnSwitch);
        OZMethodValue1<OZEngineListener, const OZAudioEngine&>::Connect(engine.RateEvent(), &listener,
                                                                        &OZEngineListener::OnRate);
    }

    // The cast throws std::bad_cast while the built-in layer is active, so call this only after a
    // switch that succeeded. Fetch it anew after each switch, since the old layer may be gone.
    OZTestLayer& Layer() { return dynamic_cast<OZTestLayer&>(engine.AL()); }

    OZTestLayer::OZRegistration registration;
    OZNullHook hook;
    OZEngineListener listener;
    OZAudioEngine engine;
};

// The built-in layer answers every question with empty or zero values, except for two named
// channels each way, so callers need no null check on AL().
TEST_F(EngineFixture, WithoutADriverTheBuiltInLayerAnswers)
{
    WINAL::IWinAL& rAL = engine.AL();
    EXPECT_TRUE(rAL.DriverGet().Name().empty());
    EXPECT_EQ(rAL.DriverGet().nType, 0u);
    EXPECT_EQ(rAL.SampleRate(), 0u);
    EXPECT_EQ(rAL.SampleRateSupported(44100), 0u);
    EXPECT_EQ(rAL.SampleFormatGet(), 0u);
    EXPECT_TRUE(rAL.DevicesGet().empty());
    EXPECT_EQ(rAL.BufferSizesGet().nMaximum, 0u);
    const OZChannelNameLists sNames = rAL.ChannelNamesGet();
    ASSERT_EQ(sNames.vsInputs.size(), 2u);
    ASSERT_EQ(sNames.vsOutputs.size(), 2u);
    EXPECT_TRUE(sNames.vsInputs[0].Equals(L"Input L"));
    EXPECT_TRUE(sNames.vsInputs[1].Equals(L"Input R"));
    EXPECT_TRUE(sNames.vsOutputs[0].Equals(L"Output L"));
    EXPECT_TRUE(sNames.vsOutputs[1].Equals(L"Output R"));
    EXPECT_EQ(rAL.AddRef(), 0u);   // it lives inside the engine, uncounted
    EXPECT_EQ(rAL.Release(), 0u);

    // The second Lock on the same thread must not block, so the lock is recursive and takes as
    // many Unlock calls as Lock calls.
    rAL.Lock();   // a real lock with nobody processing: returns at once
    rAL.Lock();
    rAL.Unlock();
    rAL.Unlock();

    // A default driver record has an empty name and type 0, just as the built-in layer reports, so
    // the engine takes it for the driver already in use.
    engine.Switch(WINAL::DRIVER(), 44100, 512);   // the built-in record matches: nothing happens
    EXPECT_EQ(listener.nSwitches, 0);
}

// The engine decides by name and type alone whether a driver is already open. The rate and buffer
// size passed along count only when a layer is really opened.
TEST_F(EngineFixture, SwitchOpensHooksUpFiresAndStartsAndIgnoresTheSameDriver)
{
    engine.Switch(WINAL::DRIVER(L"First", OZTestLayer::kType), 48000, 256);
    EXPECT_EQ(listener.nSwitches, 1);
    EXPECT_EQ(listener.pEngine, &engine);
    EXPECT_TRUE(engine.AL().DriverGet().Name().Equals(L"First"));
    EXPECT_EQ(Layer().Hook(), &hook);
    EXPECT_EQ(Layer().nStarts, 1u);
    EXPECT_EQ(engine.AL().SampleRate(), 48000u);

    // The same name and type: no close, no open, no event, whatever rate and buffer.
    engine.Switch(WINAL::DRIVER(L"First", OZTestLayer::kType), 96000, 1024);
    // Had the layer been reopened, its start count would be that of a new object and the rate
    // would read 96000.
    EXPECT_EQ(listener.nSwitches, 1);
    EXPECT_EQ(Layer().nStarts, 1u);
    EXPECT_EQ(engine.AL().SampleRate(), 48000u);
    // Same name, other case: another driver.
    engine.Switch(WINAL::DRIVER(L"first", OZTestLayer::kType), 48000, 256);
    EXPECT_EQ(listener.nSwitches, 2);
}

// Two layers never exist side by side during a switch: the old one is destroyed first, and
// listeners are told only once the new one stands.
TEST_F(EngineFixture, TheOldLayerDiesBeforeTheNewOneIsBuiltAndBeforeTheEvent)
{
    engine.Switch(WINAL::DRIVER(L"A", OZTestLayer::kType), 44100, 0);
    engine.Switch(WINAL::DRIVER(L"B", OZTestLayer::kType), 44100, 0);
    const std::vector<std::wstring> vExpected = {L"+A", L"-A", L"+B"};
    EXPECT_EQ(OZTestLayer::History(), vExpected);
    ASSERT_EQ(listener.vHistoryAtSwitch.size(), 2u);
    // Three entries at the second event mean that +A, -A and +B were all written before it fired.
    EXPECT_EQ(listener.vHistoryAtSwitch[1], 3u);
}

// The old layer is given up before the new one is tried, so a failure does not return to it but
// ends on the built-in layer. Listeners hear of it all the same, because the layer they knew is
// gone.
TEST_F(EngineFixture, AFailedSwitchFallsBackToTheBuiltInLayerAndStillFires)
{
    OZTestLog log(L"NorvaneTest-audio", L"Engine");
    engine.Switch(WINAL::DRIVER(L"A", OZTestLayer::kType), 44100, 0);
    engine.Switch(WINAL::DRIVER(L"Gone", OZTestLayer::kTypeClosed), 44100, 0);
    EXPECT_EQ(log.Count(OZLog::kError, L"piWinAL -> Can't create IWinAL for \"Gone\"", L"WINAL::CreateWinAL"), 1u);
    EXPECT_EQ(log.Count(OZLog::kError,
                        L"_aiWinAL = WINAL::CreateWinAL(arg_rsDriver, arg_nSampleRate, arg_nAudioBuffer) -> "
                        L"Can't create 'IWinAL' for \"Gone\"",
                        L"OZAudioEngine::Switch"),
              1u)
        << testing::PrintToString(log.Read());
    const OZStrW sLog = log.Read();
    EXPECT_LT(sLog.find(L"WINAL::CreateWinAL"), sLog.find(L"OZAudioEngine::Switch"));   // the factory's line first
    // The layer for "Gone" was built and destroyed again within the failed attempt, after A had
    // already gone.
    const std::vector<std::wstring> vExpected = {L"+A", L"-A", L"+Gone", L"-Gone"};
    EXPECT_EQ(OZTestLayer::History(), vExpected);
    EXPECT_EQ(listener.nSwitches, 2);
    EXPECT_TRUE(engine.AL().DriverGet().Name().empty());
    EXPECT_EQ(engine.AL().SampleRate(), 0u);

    // The built-in layer is active before and after this call, yet the event fires: the requested
    // record does not match the empty one, so the switch is attempted and fails.
    engine.Switch(WINAL::DRIVER(L"Unknown", 4), 44100, 0);
    EXPECT_EQ(listener.nSwitches, 3);
    EXPECT_TRUE(engine.AL().DriverGet().Name().empty());
}

// On the test's own thread the event fires within the call. From another thread it waits until the
// test's thread pumps its messages, so listeners are not called on the driver's thread.
TEST_F(EngineFixture, EachRateNotificationOfTheLayerFiresTheRateEventOnce)
{
    engine.Switch(WINAL::DRIVER(L"A", OZTestLayer::kType), 44100, 0);
    Layer().RateChanged(48000);
    EXPECT_EQ(listener.nRates, 1);
    EXPECT_EQ(listener.pEngine, &engine);

    std::thread driver([&] { Layer().RateChanged(96000); });
    // After the join the notification has been made, so the unchanged count below shows that it is
    // queued and not merely late.
    driver.join();
    EXPECT_EQ(listener.nRates, 1);
    OZTestPump::PumpPending();
    EXPECT_EQ(listener.nRates, 2);
    EXPECT_EQ(engine.AL().SampleRate(), 96000u);

    // A layer dropped with a notification still queued: nothing fires for it.
    std::thread late([&] { Layer().RateChanged(44100); });
    // The join has to come before the switch, as the thread still uses the layer that the switch
    // destroys.
    late.join();
    engine.Switch(WINAL::DRIVER(L"B", OZTestLayer::kType), 44100, 0);
    OZTestPump::PumpPending();
    EXPECT_EQ(listener.nRates, 2);
}

// The test takes its own references to two layers, so they outlive the switch and the engine. It
// then checks that the engine has removed its handler from each.
TEST(AudioEngine, ALayerKeptAliveElsewhereNoLongerReachesTheEngine)
{
    OZTestLayer::OZRegistration registration;
    OZNullHook hook;
    OZEngineListener listener;
    OZTestLayer* pOld = nullptr;
    OZTestLayer* pLast = nullptr;
    {
        OZAudioEngine engine(&hook, nullptr);
        OZMethodValue1<OZEngineListener, const OZAudioEngine&>::Connect(engine.RateEvent(), &listener,
                                                                        &OZEngineListener::OnRate);
        engine.Switch(WINAL::DRIVER(L"Old", OZTestLayer::kType), 44100, 0);
        pOld = &dynamic_cast<OZTestLayer&>(engine.AL());
        // Without this reference the next switch would destroy the layer and leave pOld dangling;
        // the Release at the end pairs with it.
        pOld->AddRef();
        engine.Switch(WINAL::DRIVER(L"Last", OZTestLayer::kType), 44100, 0);
        pOld->RateChanged(48000);   // the engine has moved on: its rate event stays quiet
        EXPECT_EQ(listener.nRates, 0);
        EXPECT_EQ(pOld->SampleRateEvent().GetCount(), 0u);

        pLast = &dynamic_cast<OZTestLayer&>(engine.AL());
        pLast->AddRef();
        pLast->RateChanged(48000);
        // The layer in use still gets through, so the silence of the old one comes from the switch
        // and not from a missing connection.
        EXPECT_EQ(listener.nRates, 1);
    }
    // The engine is gone; its layer lives on and must not call into it.
    EXPECT_EQ(pLast->SampleRateEvent().GetCount(), 0u);
    pLast->RateChanged(96000);
    EXPECT_EQ(listener.nRates, 1);
    pOld->Release();
    pLast->Release();
}

// The host link lives outside the inner block because the engine still writes to it while being
// destroyed.
TEST(AudioEngine, InsideAHostItOpensNoDriverAndLocksTheWordTheHostProcessesUnder)
{
    OZTestLayer::OZRegistration registration;
    OZTestLayer::History().clear();
    OZNullHook hook;
    OZEngineListener listener;
    OZWinALVST2::HOSTLINK sHost;
    {
        // The engine picks the link up in its constructor, so it needs to be set only around that
        // line. Clearing it afterwards does not detach the engine.
        OZWinALVST2::HostLinkSet(&sHost);   // as the VST 2 face does on its application thread
        OZAudioEngine engine(&hook, nullptr);
        OZWinALVST2::HostLinkSet(nullptr);
        OZMethodValue1<OZEngineListener, const OZAudioEngine&>::Connect(engine.SwitchEvent(), &listener,
                                                                        &OZEngineListener::OnSwitch);
        EXPECT_EQ(sHost.piOnProcess.load(), &hook);

        // A project or the stored settings name a driver: the host keeps driving the audio.
        engine.Switch(WINAL::DRIVER(L"Driver", OZTestLayer::kType), 44100, 0);
        EXPECT_TRUE(OZTestLayer::History().empty());
        EXPECT_EQ(listener.nSwitches, 0);
        EXPECT_TRUE(engine.AL().DriverGet().Name().empty());

        engine.AL().Lock();   // a rack edit keeps the host's process call out
        // Enter reports whether the host may process, and Leave follows it even when the answer
        // was no.
        EXPECT_FALSE(sHost.lock.Enter());
        sHost.lock.Leave();
        engine.AL().Unlock();
        EXPECT_TRUE(sHost.lock.Enter());
        sHost.lock.Leave();
    }
    EXPECT_EQ(sHost.piOnProcess.load(), nullptr);   // the engine's callback is withdrawn with it
}

}   // namespace
