// A keyboard plays hosted instruments in the product: notes delivered through the MIDI port layer's
// input callback, as a port's thread delivers them, sound in the driver's output from the block after
// they came in (at the latest) and stop likewise; each instrument hears only its own MIDI channel;
// a MIDI-learnt knob follows controller 7 meanwhile. And racks whose controls are linked to a
// controller are made and deleted while that controller streams in, without a crash or a leak.
#include "support/ProductTestFixture.h"

#include "audio/midi/OZMidiDevice.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "plugins/Vst2TestSupport.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZDeathCounter.h"
#include "support/OZFakeMidiPorts.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The fake port layer's handle of input port 0.
void* const kPort0 = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000));

uint32_t Short(uint32_t arg_nStatus, uint32_t arg_nData1, uint32_t arg_nData2)
{
    return arg_nStatus | arg_nData1 << 8 | arg_nData2 << 16;
}

// Every wheel, track bar and switch inside the control.
void ValueControls(OZWinUIObject* arg_pObject, std::vector<OZControl*>& arg_rvpFound)
{
    auto* pControl = dynamic_cast<OZControl*>(arg_pObject);
    if (dynamic_cast<OZWheel*>(arg_pObject) || dynamic_cast<OZTrackBar*>(arg_pObject) ||
        dynamic_cast<OZButtonSwitch*>(arg_pObject))
        arg_rvpFound.push_back(pControl);
    for (size_t i = 0; arg_pObject && i < arg_pObject->GetChildCount(); ++i)
        ValueControls(arg_pObject->GetChild(i), arg_rvpFound);
}

class MidiPlay : public ProductFixture
{
protected:
    MidiPlay() : ProductFixture(L"NorvaneTest-midiplay", L"MidiPlay"), system(ports) {}
    // The product closes its ports while the fake ones still answer.
    ~MidiPlay() override { Destroy(); }

    // A message of input port 0 the way the system hands it to the port layer, on a thread of its own.
    void Deliver(OZMIDI* arg_pHub, uint32_t arg_nMessage)
    {
        std::thread([=] {
            MIDI::OZDevice::_MidiInProc(kPort0, MIM_DATA, reinterpret_cast<uintptr_t>(&arg_pHub->GetPorts()),
                                        arg_nMessage, 0);
        }).join();
    }

    OZRack* ActiveRack()
    {
        OZChannel* pChannel = pProduct->GetMixer()->GetActiveChannel();
        return pChannel ? pChannel->GetRack() : nullptr;
    }

    OZFakeMidiPorts::PORTS ports{{L"Keys"}, {}, {}};
    OZFakeMidiPorts system;
};

TEST_F(MidiPlay, NotesSoundFromTheirBlockAndStopWithTheirNoteOffWhileALearntKnobFollowsController7)
{
    Vst2Test::OZTestModule vst2{L"NoteSynth"};
    ASSERT_TRUE(vst2.IsLoaded());
    Create();
    ASSERT_TRUE(pProduct->IsValid());
    OZMIDI* pHub = pProduct->GetMidi();
    pHub->OpenPorts({L"Keys"});
    if (!ActiveRack())
        pProduct->GetMixer()->RackAdd();
    OZRack* pRack = ActiveRack();
    ASSERT_NE(pRack, nullptr);
    // The VST 2 instrument listens to channel 1 of every port, the VST 3 one to channel 2.
    OZVST2::OZStateEx vst2State(Vst2Test::PluginPath(L"NoteSynth"));
    vst2State.nMidiInChannel = 0;
    OZVST3::OZStateEx vst3State(OZTestFolder::ProgramFolder() + L"Vst3TestNoteSynth.vst3");
    vst3State.nMidiInChannel = 1;
    {
        OZWinUI::OZLock lock;
        ASSERT_NE(pRack->DeviceAdd(&vst2State, 1), nullptr);
        ASSERT_NE(pRack->DeviceAdd(&vst3State, 2), nullptr);
    }
    PumpFor(0, kRunLoop);
    // The tempo knob learnt controller 7 of channel 1.
    OZWheel* pKnob = Control<OZWheel>("wheelTempo");
    ASSERT_NE(pKnob, nullptr);
    OZMIDI::SetLink(pKnob, {0, 0, 7}, 0);

    for (uint32_t nFrames : {64u, 512u})
    {
        SCOPED_TRACE(testing::Message() << nFrames << " frames");
        OZTestDriverBuffer buffer(nFrames);
        // The level of each block, and the blocks the messages came before.
        std::vector<float> vfLevels;
        auto Block = [&] {
            // A driver hands the callback silent outputs.
            buffer.ClearOutputs();
            Process(buffer);
            vfLevels.push_back(buffer.Peak());
        };
        auto FirstFrom = [&](size_t arg_nBlock, std::function<bool(float)> arg_fnIs) {
            for (size_t i = arg_nBlock; i < vfLevels.size(); ++i)
                if (arg_fnIs(vfLevels[i]))
                    return i;
            return vfLevels.size();
        };
        const auto Sounds = [](float arg_fLevel) { return arg_fLevel > 1e-3f; };
        const auto Silent = [](float arg_fLevel) { return arg_fLevel < 1e-6f; };
        for (int i = 0; i < 3; ++i)
            Block();
        EXPECT_TRUE(Silent(vfLevels.back()));

        // A note, and its note off, on each instrument's channel in turn, and one on a channel neither
        // listens to; controller 7 moves the knob between them.
        float afLevels[2] = {};
        const uint32_t anChannels[2] = {0, 1};
        for (size_t n = 0; n < 2; ++n)
        {
            const uint32_t nChannel = anChannels[n];
            const uint32_t nValue = 20 + 40 * static_cast<uint32_t>(n);
            const size_t nOn = vfLevels.size();
            Deliver(pHub, Short(0x90 | nChannel, 60, 100));
            Deliver(pHub, Short(0xB0, 7, nValue));
            for (int i = 0; i < 3; ++i)
                Block();
            EXPECT_LE(FirstFrom(nOn, Sounds), nOn + 1) << "channel " << nChannel + 1;
            afLevels[n] = vfLevels.back();
            EXPECT_TRUE(Sounds(afLevels[n])) << "channel " << nChannel + 1;
            PumpFor(0, kRunLoop);
            EXPECT_FLOAT_EQ(pKnob->GetValue(), static_cast<float>(nValue) / 127.0f);
            const size_t nOff = vfLevels.size();
            Deliver(pHub, Short(0x80 | nChannel, 60, 0));
            for (int i = 0; i < 3; ++i)
                Block();
            EXPECT_LE(FirstFrom(nOff, Silent), nOff + 1) << "channel " << nChannel + 1;
            EXPECT_TRUE(Silent(vfLevels.back())) << "channel " << nChannel + 1;
        }
        // Each instrument played its own level: the one heard was not the other's.
        EXPECT_GT(std::fabs(afLevels[0] - afLevels[1]), 1e-3f);
        const size_t nOther = vfLevels.size();
        Deliver(pHub, Short(0x92, 60, 100));
        for (int i = 0; i < 3; ++i)
            Block();
        Deliver(pHub, Short(0x82, 60, 0));
        Block();
        EXPECT_EQ(FirstFrom(nOther, Sounds), vfLevels.size()) << "nothing listens to channel 3";
    }
    EXPECT_EQ(pHub->GetDropped(), 0u);
}

TEST_F(MidiPlay, RacksWithLinkedControlsDeletedWhileTheirControllerStreamsInNeverCrashNorLeak)
{
    Create();
    ASSERT_TRUE(pProduct->IsValid());
    OZMIDI* pHub = pProduct->GetMidi();
    pHub->OpenPorts({L"Keys"});
    auto* pDeaths = new OZDeathCounter();
    OZAutoInterface<IEvent> piDeaths(pDeaths);
    pDeaths->Release();
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> nSent{0};
    std::thread port([&] {
        for (uint32_t n = 0; !bStop.load(std::memory_order_relaxed); ++n)
        {
            MIDI::OZDevice::_MidiInProc(kPort0, MIM_DATA, reinterpret_cast<uintptr_t>(&pHub->GetPorts()),
                                        Short(0xB0, 7, n & 0x7F), 0);
            nSent.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The racks come and go while the controller streams in: not before it does.
    while (nSent.load() == 0)
        std::this_thread::yield();
    const uint32_t nRounds = 1000;
    uint32_t nLinked = 0;
    for (uint32_t i = 0; i < nRounds; ++i)
    {
        {
            OZWinUI::OZLock lock;
            pProduct->GetMixer()->RackAdd();
            OZRack* pRack = ActiveRack();
            ASSERT_NE(pRack, nullptr);
            std::vector<OZControl*> vpControls;
            ValueControls(pRack->GetPanel(), vpControls);
            for (OZControl* pControl : vpControls)
            {
                pControl->_evDestroy.Add(piDeaths, 0);
                OZMIDI::SetLink(pControl, {0, 0, 7}, 1);
            }
            nLinked += static_cast<uint32_t>(vpControls.size());
            pProduct->GetMixer()->GetBattery()->RackDelete(pRack, 0);
        }
        // The deleted racks die at the end of a message; now and then the posted work runs (a while:
        // the stream posts without pause, the queue is never empty).
        if (i % 8 == 0)
            PumpAtMost(20);
    }
    // Every deleted rack is gone: none of its controls is still driven by the controller, though the
    // controller still streams and its last values may still be on their way to the UI thread.
    OZWinUI::ReleaseQueued();
    EXPECT_TRUE(OZMIDI::EntryOf({0, 0, 7}).empty()) << OZMIDI::EntryOf({0, 0, 7}).size() << " still linked";
    bStop = true;
    port.join();
    PumpFor(0, kRunLoop);
    OZWinUI::ReleaseQueued();
    PumpFor(0, kRunLoop);
    EXPECT_GT(nSent.load(), 0u);
    EXPECT_GT(nLinked, nRounds) << "the racks had linked controls";
    // Every linked control died with its rack, once the work queued for it had run.
    EXPECT_EQ(pDeaths->nDied.load(), nLinked) << "a linked control outlived its rack";
    EXPECT_TRUE(OZMIDI::EntryOf({0, 0, 7}).empty()) << OZMIDI::EntryOf({0, 0, 7}).size() << " left";
}

}   // namespace
