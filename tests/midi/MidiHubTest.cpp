// The MIDI hub: Control Changes driving linked wheels, track bars, switches and buttons (values set
// on the MIDI thread, listeners and clicks on the UI thread), the activity lamp and the ring, ports
// beyond the table, listeners that destroy linked controls, and the learn dialog (with and without
// Shift, and cancelled).
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "gui/OZDockable.h"
#include "gui/OZFormGL.h"
#include "rack/midi/OZMIDI.h"
#include "rack/midi/OZMIDIMonitor.h"
#include "support/OZDeathCounter.h"
#include "support/OZQueuedMessages.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"
#include "support/OZTestPump.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <thread>
#include <vector>

namespace {

template <class T> OZAutoInterface<T> New()
{
    T* pControl;
    if constexpr (std::is_same<T, OZTrackBar>::value)
        pControl = new T(0, nullptr);
    else
        pControl = new T(nullptr);
    OZAutoInterface<T> piControl(pControl);
    pControl->Release();
    return piControl;
}

// What a listener saw: the threads it ran on; it runs a function each time.
struct PROBE
{
    std::vector<DWORD> vnThreads;
    std::function<void()> fn;
    void Run()
    {
        vnThreads.push_back(GetCurrentThreadId());
        if (fn)
            fn();
    }
};

// A value listener (or, fired plainly, a click listener) that reports to a probe.
template <class T> class OZProbeListener : public IEventValue1<T>
{
public:
    explicit OZProbeListener(std::shared_ptr<PROBE> arg_pProbe) : _pProbe(std::move(arg_pProbe)) {}
    using IEventValue1<T>::Fire;
    void Fire(uint64_t) override { _pProbe->Run(); }
    void Fire(T, uint64_t) override { _pProbe->Run(); }

private:
    std::shared_ptr<PROBE> _pProbe;
};

template <class T = float> OZAutoInterface<IEvent> Listener(const std::shared_ptr<PROBE>& arg_pProbe)
{
    auto* p = new OZProbeListener<T>(arg_pProbe);
    OZAutoInterface<IEvent> pi(p);
    p->Release();
    return pi;
}

std::shared_ptr<PROBE> NewProbe(std::function<void()> arg_fn = {})
{
    auto pProbe = std::make_shared<PROBE>();
    pProbe->fn = std::move(arg_fn);
    return pProbe;
}

// Stands in for the activity lamp: counts its plain fires.
class OZLampProbe : public OZControl, public IEvent
{
public:
    OZLampProbe() : OZControl(nullptr) {}
    void Fire(uint64_t) override { ++nFires; }
    std::atomic<uint32_t> nFires{0};
};

uint32_t CC(uint32_t arg_nChannel, uint32_t arg_nController, uint32_t arg_nValue)
{
    return (0xB0 | arg_nChannel) | arg_nController << 8 | arg_nValue << 16;
}

// Calls OnMIDI as a MIDI input thread does, and waits for it.
void FromMidiThread(OZMIDI* arg_pHub, uint32_t arg_nPort, uint32_t arg_nMessage)
{
    std::thread([=] { arg_pHub->OnMIDI(arg_nPort, arg_nMessage, 0); }).join();
}

struct MidiHub : public ::testing::Test
{
    MidiHub()
    {
        OZMIDI::ClearLinks();
        auto* pHub = new OZMIDI(nullptr);
        piHub = OZAutoInterface<OZMIDI>(pHub);
        pHub->Release();
        auto* pLamp = new OZLampProbe();
        piLamp = OZAutoInterface<OZLampProbe>(pLamp);
        pLamp->Release();
        OZWinUIContext::_sDefault.RegisterControl("activitymidi", pLamp);
    }
    ~MidiHub() override
    {
        OZTestPump::PumpPending();
        OZWinUIContext::_sDefault.UnregisterControl(piLamp.PObject());
        OZMIDI::ClearLinks();
        OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn, OZStrW());
    }
    OZMIDI* Hub() { return piHub.PObject(); }
    uint32_t RingCount() const { return piHub->GetRingWrite(); }

    OZAutoInterface<OZMIDI> piHub;
    OZAutoInterface<OZLampProbe> piLamp;
};

// The Shift key as this thread's keyboard state holds it.
void SetShift(bool arg_bDown)
{
    BYTE abKeys[256] = {};
    GetKeyboardState(abKeys);
    abKeys[VK_SHIFT] = arg_bDown ? 0x80 : 0;
    abKeys[VK_LSHIFT] = arg_bDown ? 0x80 : 0;
    SetKeyboardState(abKeys);
}

OZStrW LearnSkin()
{
    wchar_t szPath[MAX_PATH] = {};
    GetFullPathNameW(L"..\\..\\skins\\default\\forms\\midilearn.xml", MAX_PATH, szPath, nullptr);
    return szPath;
}

}   // namespace

TEST_F(MidiHub, ValueControlsTakeTheControllersValueAndTheirListenersRunOnTheUiThread)
{
    const float f64 = 64.0f / 127.0f;
    const struct
    {
        const char* pszKind;
        uint32_t nValue;
        float fExpected;
    } aCases[] = {
        {"wheel", 127, 1.0f}, {"wheel", 64, f64}, {"wheel", 0, 0.0f}, {"track", 127, 1.0f},
        {"track", 64, f64},   {"switch", 64, 1},  {"switch", 63, 0},  {"switch", 127, 1},
    };
    for (bool bMidiThread : {false, true})
    {
        for (const auto& rCase : aCases)
        {
            SCOPED_TRACE(std::string(rCase.pszKind) + " " + std::to_string(rCase.nValue) +
                         (bMidiThread ? " from the MIDI thread" : " on the UI thread"));
            OZAutoInterface<OZControl> piControl;
            std::function<float()> fnValue;
            auto piProbe = NewProbe();
            if (std::string(rCase.pszKind) == "wheel")
            {
                auto pi = New<OZWheel>();
                pi->SetValue(0.5f, 1);
                pi->Listen(Listener(piProbe), 0, 0);
                fnValue = [p = pi.PObject()] { return p->GetValue(); };
                piControl = pi;
            }
            else if (std::string(rCase.pszKind) == "track")
            {
                auto pi = New<OZTrackBar>();
                pi->SetValue(0.5f, 1);
                pi->Listen(Listener(piProbe), 0, 0);
                fnValue = [p = pi.PObject()] { return p->GetValue(); };
                piControl = pi;
            }
            else
            {
                auto pi = New<OZButtonSwitch>();
                pi->SetValue(rCase.nValue >= 64 ? 0 : 1);
                OZTestPump::PumpPending();
                pi->Listen(Listener<int>(piProbe), 0, 0);
                fnValue = [p = pi.PObject()] { return static_cast<float>(p->GetValue()); };
                piControl = pi;
            }
            OZMIDI::SetLink(piControl.PObject(), {2, 3, 7}, 0);
            if (bMidiThread)
                FromMidiThread(Hub(), 2, CC(3, 7, rCase.nValue));
            else
                Hub()->OnMIDI(2, CC(3, 7, rCase.nValue), 0);
            EXPECT_FLOAT_EQ(fnValue(), rCase.fExpected);
            OZTestPump::PumpPending();
            ASSERT_EQ(piProbe->vnThreads.size(), 1u);
            EXPECT_EQ(piProbe->vnThreads[0], GetCurrentThreadId());
            // Another channel or controller moves nothing.
            Hub()->OnMIDI(2, CC(4, 7, rCase.nValue >= 64 ? 0 : 127), 0);
            Hub()->OnMIDI(2, CC(3, 8, rCase.nValue >= 64 ? 0 : 127), 0);
            EXPECT_FLOAT_EQ(fnValue(), rCase.fExpected);
        }
    }
}

TEST_F(MidiHub, ALinkedButtonIsClickedByEveryValueOnTheUiThreadWhileStillLinked)
{
    auto piButton = New<OZButton>();
    auto piProbe = NewProbe();
    piButton->AddClickListener(Listener(piProbe));
    OZMIDI::SetLink(piButton.PObject(), {0, 0, 20}, 0);
    FromMidiThread(Hub(), 0, CC(0, 20, 0));
    Hub()->OnMIDI(0, CC(0, 20, 127), 0);
    EXPECT_TRUE(piProbe->vnThreads.empty());   // posted, not clicked on the MIDI thread
    OZTestPump::PumpPending();
    ASSERT_EQ(piProbe->vnThreads.size(), 2u);
    EXPECT_EQ(piProbe->vnThreads[0], GetCurrentThreadId());

    // Unlinked before the UI thread gets to it: no click.
    Hub()->OnMIDI(0, CC(0, 20, 5), 0);
    OZMIDI::Unlink(piButton.PObject());
    OZTestPump::PumpPending();
    EXPECT_EQ(piProbe->vnThreads.size(), 2u);
}

TEST_F(MidiHub, SystemMessagesAreIgnoredAndEveryOtherMessageBlinksTheLampAndEntersTheRing)
{
    auto piWheel = New<OZWheel>();
    OZMIDI::SetLink(piWheel.PObject(), {0, 0, 1}, 0);
    for (uint32_t nSystem : {0xF8u, 0xFEu, 0xF0u | 0xB0u << 8})
        FromMidiThread(Hub(), 0, nSystem);
    EXPECT_EQ(piLamp->nFires.load(), 0u);
    EXPECT_EQ(RingCount(), 0u);

    FromMidiThread(Hub(), 1, 0x403C90);   // note on
    FromMidiThread(Hub(), 0, CC(0, 1, 127));
    EXPECT_EQ(piLamp->nFires.load(), 2u);
    ASSERT_EQ(RingCount(), 2u);
    const OZMIDI::MESSAGE* pRing = Hub()->GetRing();
    EXPECT_EQ(pRing[0].nMessage, 0x403C90u);
    EXPECT_EQ(pRing[0].nPort, 1u);
    EXPECT_EQ(pRing[0].nFrameOffset, 0u);
    EXPECT_EQ(pRing[1].nMessage, CC(0, 1, 127));
    EXPECT_FLOAT_EQ(piWheel->GetValue(), 1.0f);
}

TEST_F(MidiHub, PortsFromEightOnOnlyLightTheLampAndEnterTheRing)
{
    auto piWheel = New<OZWheel>();
    OZMIDI::SetLink(piWheel.PObject(), {0, 0, 7}, 0);
    for (uint32_t nPort : {8u, 9u, 200u, 0xFFFFFFFFu})
        FromMidiThread(Hub(), nPort, CC(0, 7, 127));
    EXPECT_FLOAT_EQ(piWheel->GetValue(), 0.0f);
    EXPECT_EQ(piLamp->nFires.load(), 4u);
    ASSERT_EQ(RingCount(), 4u);
    EXPECT_EQ(Hub()->GetRing()[0].nPort, 8u);
    EXPECT_EQ(Hub()->GetRing()[3].nPort, 0xFFFFFFFFu);
}

TEST_F(MidiHub, TheRingWrapsAt128AndAConcurrentReaderGetsEveryMessageInOrder)
{
    // Alone: the reader gets the run up to the ring's end, then the rest from its start.
    auto Note = [](uint32_t i) { return 0x90 | (i & 0x7F) << 8 | (i >> 7 & 0x7F) << 16; };
    OZAudioEngine::MIDIEVENTS events;
    for (uint32_t i = 0; i < 100; ++i)
        Hub()->OnMIDI(0, Note(i), 0);
    Hub()->ReadEvents(events);
    EXPECT_EQ(events.nCount, 100u);
    for (uint32_t i = 100; i < 140; ++i)
        Hub()->OnMIDI(0, Note(i), 0);
    EXPECT_EQ(RingCount(), 12u);
    Hub()->ReadEvents(events);
    ASSERT_EQ(events.nCount, 28u);
    EXPECT_EQ(events.pEvents[0].nMessage, Note(100));
    EXPECT_EQ(events.pEvents[27].nMessage, Note(127));
    Hub()->ReadEvents(events);
    ASSERT_EQ(events.nCount, 12u);
    EXPECT_EQ(events.pEvents, Hub()->GetRing());
    EXPECT_EQ(events.pEvents[11].nMessage, Note(139));
    Hub()->ReadEvents(events);
    EXPECT_EQ(events.nCount, 0u);

    // A writer thread kept at most half a ring ahead (the reader copies a run out after the read
    // position has moved past it, as a callback uses its block's events), the reader as the audio
    // callback reads it.
    const uint32_t nTotal = 5000;
    std::atomic<bool> bDone{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < nTotal; ++i)
        {
            while ((Hub()->GetRingWrite() - Hub()->GetRingRead() + 128) % 128 >= 64)
                YieldProcessor();
            Hub()->OnMIDI(i % 8, Note(i), 0);
        }
        bDone = true;
    });
    std::vector<uint32_t> vnSeen;
    for (;;)
    {
        const bool bLast = bDone.load();
        Hub()->ReadEvents(events);
        for (uint32_t i = 0; i < events.nCount; ++i)
        {
            const OZMIDI::MESSAGE& rEvent = events.pEvents[i];
            vnSeen.push_back((rEvent.nMessage >> 8 & 0x7F) | (rEvent.nMessage >> 16 & 0x7F) << 7);
            EXPECT_EQ(rEvent.nPort, vnSeen.back() % 8);
        }
        if (bLast && events.nCount == 0)
            break;
    }
    writer.join();
    ASSERT_EQ(vnSeen.size(), nTotal);
    for (uint32_t i = 0; i < nTotal; ++i)
        ASSERT_EQ(vnSeen[i], i);
}

TEST_F(MidiHub, AFullRingDropsAndCountsTheNewestWhileTheBlocksCopyAndTheMonitorKeepTheirs)
{
    OZTestLog log(L"NorvaneTest-midi", L"ring");
    auto Note = [](uint32_t i) { return 0x90 | (i & 0x7F) << 8 | (i >> 7 & 0x7F) << 16; };
    // No block reads for a while: the ring takes what it holds, the rest is dropped and counted, and
    // the MIDI thread never waits.
    std::thread([&] {
        for (uint32_t i = 0; i < 130; ++i)
            Hub()->OnMIDI(0, Note(i), 0);
    }).join();
    EXPECT_EQ(Hub()->GetDropped(), 3u);
    EXPECT_EQ(Hub()->GetHistoryTotal(), 130u) << "the monitor still sees every message";
    EXPECT_EQ(Hub()->GetHistory()[129 % OZMIDI::kRingSize].nMessage, Note(129));

    // A block takes the oldest run into its own copy; messages written while it plays leave the copy
    // alone, though they reuse the ring's slots.
    OZAudioEngine::MIDIEVENTS events;
    OZMIDI::MESSAGE aCopy[OZMIDI::kRingSize];
    Hub()->ReadEvents(events, aCopy);
    ASSERT_EQ(events.nCount, OZMIDI::kRingSize - 1);
    EXPECT_EQ(events.pEvents, aCopy);
    std::thread([&] {
        for (uint32_t i = 200; i < 300; ++i)
            Hub()->OnMIDI(0, Note(i), 0);
    }).join();
    for (uint32_t i = 0; i < events.nCount; ++i)
        ASSERT_EQ(events.pEvents[i].nMessage, Note(i)) << i;
    EXPECT_EQ(Hub()->GetDropped(), 3u);
    Hub()->ReadEvents(events, aCopy);
    ASSERT_EQ(events.nCount, 1u);   // up to the ring's end
    EXPECT_EQ(events.pEvents[0].nMessage, Note(200));
    Hub()->ReadEvents(events, aCopy);
    ASSERT_EQ(events.nCount, 99u);   // the rest from its start, in order
    EXPECT_EQ(events.pEvents[98].nMessage, Note(299));

    // The count is shown from the UI thread, once per change.
    EXPECT_EQ(log.Count(OZLog::kWarning, L"MIDI input too fast: 3 events dropped", L"OZMIDI::_RingWrite"), 0u);
    OZTestPump::PumpPending();
    EXPECT_EQ(log.Count(OZLog::kWarning, L"MIDI input too fast: 3 events dropped", L"OZMIDI::_RingWrite"), 1u);
    OZTestPump::PumpPending();
    EXPECT_EQ(log.Count(OZLog::kWarning, L"MIDI input too fast: 3 events dropped", L"OZMIDI::_RingWrite"), 1u);
}

// The hub deleted outright, as the product deletes it, right after a burst that overflowed the ring
// (200 notes before any block: 73 dropped): the report of the count, posted to the UI thread, goes
// with the hub. Nothing queued names the hub's memory (kept, so that a message left behind is seen
// rather than guessed from a crash), and no report comes afterwards.
TEST_F(MidiHub, AHubDeletedRightAfterABurstLeavesNoPostedWorkBehind)
{
    OZTestLog log(L"NorvaneTest-midi", L"gone");
    OZTestPump::PumpPending();
    void* pMemory = ::operator new(sizeof(OZMIDI));
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        auto* pHub = new (pMemory) OZMIDI(nullptr);
        std::thread([&] {
            for (uint32_t i = 0; i < 200; ++i)
                pHub->OnMIDI(0, 0x90 | (i & 0x7F) << 8 | 0x40 << 16, 0);
        }).join();
        ASSERT_EQ(pHub->GetDropped(), 73u);
        pHub->~OZMIDI();
        EXPECT_EQ(OZQueuedMessages::Naming(pMemory, sizeof(OZMIDI)), 0u) << nRound;
        if (HasFailure())
            break;   // the next round's hub would take the message
        OZTestPump::PumpPending();
    }
    ::operator delete(pMemory);
    EXPECT_EQ(log.Count(OZLog::kWarning, L"MIDI input too fast: 73 events dropped", L"OZMIDI::_RingWrite"), 0u);
}

TEST_F(MidiHub, AListenerThatDestroysLinkedControlsNeitherDeadlocksNorReachesThem)
{
    // A button whose click destroys the other buttons of its controller, as a rack deletion does.
    auto piFirst = New<OZButton>();
    auto piSecond = New<OZButton>();
    auto piThird = New<OZButton>();
    auto piSecondProbe = NewProbe();
    piSecond->AddClickListener(Listener(piSecondProbe));
    OZButton* pThird = piThird.PObject();
    auto piDelete = NewProbe([&] {
        piSecond = nullptr;
        piThird = nullptr;
    });
    piFirst->AddClickListener(Listener(piDelete));
    for (OZControl* p : {static_cast<OZControl*>(piFirst.PObject()), static_cast<OZControl*>(piSecond.PObject()),
                         static_cast<OZControl*>(pThird)})
        OZMIDI::SetLink(p, {1, 0, 64}, 1);
    FromMidiThread(Hub(), 1, CC(0, 64, 127));
    OZTestPump::PumpPending();
    EXPECT_EQ(piDelete->vnThreads.size(), 1u);
    EXPECT_TRUE(piSecondProbe->vnThreads.empty());
    EXPECT_EQ(OZMIDI::EntryOf({1, 0, 64}).size(), 1u);

    // A wheel whose listener, called on the UI thread, destroys the next wheel of its controller.
    auto piWheelA = New<OZWheel>();
    auto piWheelB = New<OZWheel>();
    auto piKill = NewProbe([&] { piWheelB = nullptr; });
    piWheelA->Listen(Listener(piKill), 0, 0);
    OZMIDI::SetLink(piWheelA.PObject(), {0, 5, 5}, 1);
    OZMIDI::SetLink(piWheelB.PObject(), {0, 5, 5}, 1);
    Hub()->OnMIDI(0, CC(5, 5, 100), 0);
    EXPECT_EQ(piKill->vnThreads.size(), 1u);
    EXPECT_FALSE(piWheelB.IsValid());
    EXPECT_EQ(OZMIDI::EntryOf({0, 5, 5}).size(), 1u);
}

TEST_F(MidiHub, ControlsMadeLinkedAndReleasedWhileTheirControllerArrivesNeverCrashNorLeak)
{
    // The kinds the MIDI thread sets itself; each is made, linked and let go on the UI thread while a
    // MIDI thread sends its controller without pause.
    const std::vector<std::pair<const char*, std::function<OZControl*()>>> vMakers = {
        {"wheel", [] { return static_cast<OZControl*>(new OZWheel(nullptr)); }},
        {"track bar", [] { return static_cast<OZControl*>(new OZTrackBar(0, nullptr)); }},
        {"switch", [] { return static_cast<OZControl*>(new OZButtonSwitch(nullptr)); }},
    };
    auto* pDeaths = new OZDeathCounter();
    OZAutoInterface<IEvent> piDeaths(pDeaths);
    pDeaths->Release();
    for (const auto& rMaker : vMakers)
    {
        SCOPED_TRACE(rMaker.first);
        pDeaths->nDied = 0;
        std::atomic<bool> bStop{false};
        std::atomic<uint32_t> nSent{0};
        std::thread midi([&] {
            for (uint32_t n = 0; !bStop.load(std::memory_order_relaxed); ++n)
            {
                Hub()->OnMIDI(0, CC(0, 7, n & 0x7F), 0);
                nSent.fetch_add(1, std::memory_order_relaxed);
            }
        });
        // The controls come and go while the controller streams in: not before it does.
        while (nSent.load() == 0)
            std::this_thread::yield();
        const uint32_t nRounds = 1000;
        for (uint32_t i = 0; i < nRounds; ++i)
        {
            OZControl* pControl = rMaker.second();
            pControl->_evDestroy.Add(piDeaths, 0);
            OZMIDI::SetLink(pControl, {0, 0, 7}, 1);
            // Some live long enough for their own posted work to run, most die at once.
            if (i % 16 == 0)
                OZTestPump::PumpPending();
            pControl->Release();
        }
        bStop = true;
        midi.join();
        OZTestPump::PumpPending();
        EXPECT_GT(nSent.load(), 0u);
        EXPECT_EQ(pDeaths->nDied.load(), nRounds) << "a control that outlives its last reference leaks";
        EXPECT_TRUE(OZMIDI::EntryOf({0, 0, 7}).empty());
    }
}

TEST_F(MidiHub, LearningLinksTheNextControlChangeReplacingOrWithShiftJoiningTheControllersControls)
{
    OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn, LearnSkin());
    for (bool bShift : {false, true})
    {
        SCOPED_TRACE(bShift ? "with Shift" : "without Shift");
        OZMIDI::ClearLinks();
        auto piOld = New<OZWheel>();
        auto piNew = New<OZWheel>();
        OZMIDI::SetLink(piOld.PObject(), {3, 2, 11}, 0);
        OZFormGL* pSeen = nullptr;
        ModalTest::After(30, [&] {
            pSeen = Hub()->GetLearnForm();
            EXPECT_EQ(Hub()->GetLearnTarget(), piNew.PObject());
            SetShift(bShift);
            FromMidiThread(Hub(), 0, 0x90);             // not a Control Change: still learning
            FromMidiThread(Hub(), 9, CC(2, 11, 100));   // beyond the table: still learning
            FromMidiThread(Hub(), 3, CC(2, 11, 127));   // learned
            FromMidiThread(Hub(), 3, CC(2, 12, 50));    // too late to be learned
        });
        ModalTest::After(3000, [&] {   // a safety net: the dialog must have closed long before
            if (OZFormGL* pForm = Hub()->GetLearnForm())
                pForm->Close();
        });
        Hub()->_OnLearn(piNew.PObject());
        SetShift(false);
        EXPECT_NE(pSeen, nullptr);
        EXPECT_EQ(Hub()->GetLearnForm(), nullptr);
        EXPECT_EQ(Hub()->GetLearnTarget(), nullptr);
        const OZVector<OZControl*> vpEntry = OZMIDI::EntryOf({3, 2, 11});
        if (bShift)
            EXPECT_EQ(vpEntry, (OZVector<OZControl*>{piOld.PObject(), piNew.PObject()}));
        else
            EXPECT_EQ(vpEntry, (OZVector<OZControl*>{piNew.PObject()}));
        EXPECT_EQ(OZMIDI::GetLink(piNew.PObject()), (OZMIDI::LINK{3, 2, 11}));
        EXPECT_FLOAT_EQ(piNew->GetValue(), 1.0f);   // the learned message moved it at once
        EXPECT_TRUE(OZMIDI::EntryOf({3, 2, 12}).empty());
        ModalTest::StopTimers();
    }
}

TEST_F(MidiHub, ALearnDialogClosedByTheUserLinksNothing)
{
    OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn, LearnSkin());
    auto piWheel = New<OZWheel>();
    ModalTest::After(30, [&] {
        ASSERT_NE(Hub()->GetLearnForm(), nullptr);
        OZButton* pCancel = Hub()->GetControl<OZButton>("midilearn_cancel");
        ASSERT_NE(pCancel, nullptr);
        pCancel->Click();
    });
    ModalTest::After(3000, [&] {
        if (OZFormGL* pForm = Hub()->GetLearnForm())
            pForm->Close();
    });
    Hub()->_OnLearn(piWheel.PObject());
    ModalTest::StopTimers();
    EXPECT_EQ(Hub()->GetLearnTarget(), nullptr);
    FromMidiThread(Hub(), 0, CC(0, 7, 127));
    OZTestPump::PumpPending();
    EXPECT_FALSE(OZMIDI::GetLink(piWheel.PObject()).IsLinked());
    EXPECT_FLOAT_EQ(piWheel->GetValue(), 0.0f);
}

TEST_F(MidiHub, TheMonitorIsShownByItsHandlerAndTheMenuEventsLearnAndReset)
{
    ASSERT_NE(Hub()->GetMonitor(), nullptr);
    EXPECT_EQ(Hub()->GetMonitor()->GetName(), "midimon");
    Hub()->GetMonitor()->Show(0, 0);
    OZAutoInterface<IEvent> piShow = OZWinUIContext::LookupIn("midimon", Hub());
    ASSERT_TRUE(piShow.IsValid());
    piShow->Fire(0);
    EXPECT_TRUE(Hub()->GetMonitor()->IsVisible());

    auto piWheel = New<OZWheel>();
    OZMIDI::SetLink(piWheel.PObject(), {0, 1, 2}, 0);
    Hub()->GetResetEvent()->Fire(reinterpret_cast<uintptr_t>(piWheel.PObject()));
    EXPECT_FALSE(OZMIDI::GetLink(piWheel.PObject()).IsLinked());
}
