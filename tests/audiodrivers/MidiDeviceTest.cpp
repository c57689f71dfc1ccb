// The MIDI port layer: names, opening by name, and the input callback driven directly as the system's
// MIDI thread would. This machine has no MIDI ports: the tests that need some stand in for the
// system's port functions.
#include "audio/midi/OZMidiDevice.h"
#include "support/OZFakeMidiPorts.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using PORTS = OZFakeMidiPorts::PORTS;

class RecordingListener : public MIDI::OZDevice::IOnMIDI, public virtual OZInterface
{
public:
    void OnMIDI(uint32_t arg_nPort, const uint32_t& arg_rnMessage, uint64_t arg_nUserValue) override
    {
        ++nCalls;
        nLastPort = arg_nPort;
        nLastMessage = arg_rnMessage;
        nLastUser = arg_nUserValue;
    }
    std::atomic<uint32_t> nCalls{0};
    uint32_t nLastPort = 0;
    uint32_t nLastMessage = 0;
    uint64_t nLastUser = 99;
};

OZAutoInterface<RecordingListener> NewListener()
{
    OZAutoInterface<RecordingListener> piListener(new RecordingListener());
    piListener->Release();   // the smart pointer keeps the only reference
    return piListener;
}

void Deliver(MIDI::OZDevice& arg_rDevice, uint32_t arg_nKind, uint32_t arg_nMessage)
{
    // No port exists here: a null handle, whose index the system cannot tell.
    MIDI::OZDevice::_MidiInProc(nullptr, arg_nKind, reinterpret_cast<uintptr_t>(&arg_rDevice), arg_nMessage, 1234);
}

TEST(MidiDevice, PortNamesAreTheSystemsInPortOrder)
{
    struct CASE
    {
        const char* pszName;
        std::vector<std::wstring> vInputs;
        std::vector<std::wstring> vOutputs;
    };
    const CASE aCases[] = {
        {"NoPorts", {}, {}},
        {"Ports", {L"Keys", L"Pads", L"Both"}, {L"Both"}},
        {"UnreadablePortHasAnEmptyName", {L"Keys", L"", L"Pads"}, {L"", L"Synth"}},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        PORTS ports{c.vInputs, c.vOutputs, {}};
        OZFakeMidiPorts system(ports);
        const OZVector<OZStrW> vInputs = MIDI::GetMidiNames(1);
        const OZVector<OZStrW> vOutputs = MIDI::GetMidiNames(0);
        EXPECT_EQ(std::vector<std::wstring>(vInputs.begin(), vInputs.end()), c.vInputs);
        EXPECT_EQ(std::vector<std::wstring>(vOutputs.begin(), vOutputs.end()), c.vOutputs);
        for (uint32_t nPort = 0; nPort < c.vInputs.size(); ++nPort)
            EXPECT_EQ(MIDI::GetMidiName(nPort, 1), c.vInputs[nPort]);
        EXPECT_TRUE(MIDI::GetMidiName(static_cast<uint32_t>(c.vInputs.size()), 1).empty());
        EXPECT_TRUE(MIDI::GetMidiName(static_cast<uint32_t>(c.vOutputs.size()), 0).empty());
    }
}

TEST(MidiDevice, NamesOpenInputsBeforeOutputsOnceEachAndCloseAllStopsAndClosesThem)
{
    PORTS ports{{L"Keys", L"Pads", L"Both"}, {L"Synth", L"Both"}, {}};
    OZFakeMidiPorts system(ports);
    MIDI::OZDevice sDevice;
    sDevice.Open(L"Both");   // an input and an output: only the input
    sDevice.Open(L"Pads");
    sDevice.Open(L"Pads");   // open already
    sDevice.Open(L"Synth");
    sDevice.Open(L"pads");   // names compare exactly
    sDevice.Open(L"");
    EXPECT_EQ(sDevice.OpenInputsGet(), (OZVector<uint32_t>{2, 1}));
    EXPECT_EQ(sDevice.OpenOutputsGet(), (OZVector<uint32_t>{0}));
    EXPECT_EQ(ports.vCalls,
              (std::vector<std::string>{"open in 2", "start in 2", "open in 1", "start in 1", "open out 0"}));

    // A note on arriving on input port 1 reaches the listener with the port's index.
    auto piListener = NewListener();
    sDevice.ListenerAdd(piListener);
    MIDI::OZDevice::_MidiInProc(reinterpret_cast<void*>(static_cast<uintptr_t>(0x1001)), MIM_DATA,
                                reinterpret_cast<uintptr_t>(&sDevice), 0x643C90, 0);
    EXPECT_EQ(piListener->nCalls.load(), 1u);
    EXPECT_EQ(piListener->nLastPort, 1u);
    EXPECT_EQ(piListener->nLastMessage, 0x643C90u);

    ports.vCalls.clear();
    sDevice.CloseAll();
    EXPECT_EQ(ports.vCalls,
              (std::vector<std::string>{"stop in 2", "close in 2", "stop in 1", "close in 1", "close out 0"}));
    EXPECT_TRUE(sDevice.OpenInputsGet().empty());
    EXPECT_TRUE(sDevice.OpenOutputsGet().empty());
    ports.vCalls.clear();
    sDevice.CloseAll();   // nothing open: nothing happens
    EXPECT_TRUE(ports.vCalls.empty());
}

TEST(MidiDevice, EmptyOrUnknownNamesOpenNothing)
{
    MIDI::OZDevice sDevice;
    sDevice.Open(OZStrW());
    sDevice.Open(L"No Such Port");
    EXPECT_TRUE(sDevice.OpenInputsGet().empty());
    EXPECT_TRUE(sDevice.OpenOutputsGet().empty());
    sDevice.CloseAll();   // nothing open: nothing happens
    sDevice.CloseAll();
}

TEST(MidiDevice, ShortMessagesReachEveryListenerOnce)
{
    MIDI::OZDevice sDevice;
    auto piFirst = NewListener();
    auto piSecond = NewListener();
    sDevice.ListenerAdd(piFirst);
    sDevice.ListenerAdd(piSecond);
    sDevice.ListenerAdd(piFirst);   // already listed
    // The list holds one reference of each, whatever the number of adds.
    EXPECT_EQ(piFirst->AddRef(), 3u);
    piFirst->Release();

    Deliver(sDevice, MIM_DATA, 0x643C90);   // note on, note 60, velocity 100
    for (auto* pListener : {piFirst.PObject(), piSecond.PObject()})
    {
        EXPECT_EQ(pListener->nCalls.load(), 1u);
        EXPECT_EQ(pListener->nLastMessage, 0x643C90u);
        EXPECT_EQ(pListener->nLastPort, 0xFFFFFFFFu);   // the system knows no such handle
        EXPECT_EQ(pListener->nLastUser, 0u);
    }
}

TEST(MidiDevice, OtherNotificationsNeverReachListeners)
{
    MIDI::OZDevice sDevice;
    auto piListener = NewListener();
    sDevice.ListenerAdd(piListener);
    for (uint32_t nKind : {MIM_OPEN, MIM_CLOSE, MIM_LONGDATA, MIM_ERROR, MIM_LONGERROR, MIM_MOREDATA})
        Deliver(sDevice, nKind, 0x90);
    // A short message without the layer as instance data.
    MIDI::OZDevice::_MidiInProc(nullptr, MIM_DATA, 0, 0x90, 0);
    EXPECT_EQ(piListener->nCalls.load(), 0u);
}

TEST(MidiDevice, ListenerWithoutOwnershipIsNotCounted)
{
    RecordingListener* pOwner = new RecordingListener();
    {
        MIDI::OZDevice sDevice;
        sDevice.ListenerAdd(OZAutoInterface<MIDI::OZDevice::IOnMIDI>(pOwner, 0));
        EXPECT_EQ(pOwner->AddRef(), 2u);   // only the creator's reference, plus this one
        pOwner->Release();
        Deliver(sDevice, MIM_DATA, 0xB0);
        EXPECT_EQ(pOwner->nCalls.load(), 1u);
    }
    EXPECT_EQ(pOwner->Release(), 0u);
}

TEST(MidiDevice, CallbacksOfTwoPortsAtOnceEachReachEveryListener)
{
    // Two system callback threads walk the list at the same time: neither disturbs the other's walk.
    MIDI::OZDevice sDevice;
    std::vector<OZAutoInterface<RecordingListener>> vpiListeners;
    for (int i = 0; i < 8; ++i)
    {
        vpiListeners.push_back(NewListener());
        sDevice.ListenerAdd(vpiListeners.back());
    }
    const uint32_t nMessages = 20000;
    auto fnPort = [&] {
        for (uint32_t i = 0; i < nMessages; ++i)
            Deliver(sDevice, MIM_DATA, 0x90);
    };
    std::thread sPortA(fnPort);
    std::thread sPortB(fnPort);
    sPortA.join();
    sPortB.join();
    for (const auto& piListener : vpiListeners)
        EXPECT_EQ(piListener->nCalls.load(), 2 * nMessages);
}

TEST(MidiDevice, ListenersAddedWhileMessagesArriveAreReachedSafely)
{
    // The owner registers after opening its ports, so the list grows while the callback walks it.
    MIDI::OZDevice sDevice;
    std::vector<OZAutoInterface<RecordingListener>> vpiListeners;
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> nDelivered{0};
    std::thread sPort([&] {
        while (!bStop.load())
        {
            Deliver(sDevice, MIM_DATA, 0x90);
            ++nDelivered;
        }
    });
    for (int i = 0; i < 400; ++i)
    {
        vpiListeners.push_back(NewListener());
        sDevice.ListenerAdd(vpiListeners.back());
        if (i % 50 == 0)
        {
            const uint32_t nNow = nDelivered.load();
            while (nDelivered.load() < nNow + 2)
                std::this_thread::yield();
        }
    }
    bStop = true;
    sPort.join();
    Deliver(sDevice, MIM_DATA, 0x80);
    // Every walk saw a whole list: a listener added earlier got every message a later one got.
    for (size_t i = 1; i < vpiListeners.size(); ++i)
        ASSERT_GE(vpiListeners[i - 1]->nCalls.load(), vpiListeners[i]->nCalls.load()) << i;
    EXPECT_GE(vpiListeners.front()->nCalls.load(), 2u);
    EXPECT_EQ(vpiListeners.back()->nLastMessage, 0x80u);
}

}   // namespace
