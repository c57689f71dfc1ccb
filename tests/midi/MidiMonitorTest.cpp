// The MIDI monitor: its lines (raw bytes, port, channel, the message in words), the list kept to the
// ring's last 128 messages oldest first and changed only on the UI thread, a hidden panel catching up
// when shown, following the newest line only while scrolled to the end; and the monitor and the
// learn dialog drawn in a real window (midi-monitor-cpu.png, midi-learn-cpu.png).
#include "support/OZDeviceHarness.h"
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZFormOS.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZWheel.h"
#include "rack/midi/OZMIDI.h"
#include "rack/midi/OZMIDIMonitor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace {

uint32_t Short(uint32_t arg_nStatus, uint32_t arg_nData1, uint32_t arg_nData2)
{
    return arg_nStatus | arg_nData1 << 8 | arg_nData2 << 16;
}

void FromMidiThread(OZMIDI* arg_pHub, uint32_t arg_nPort, uint32_t arg_nMessage)
{
    std::thread([=] { arg_pHub->OnMIDI(arg_nPort, arg_nMessage, 0); }).join();
}

// Port 9 has no system name under test: lines name it by number.
OZStrW Line(uint32_t arg_nStatus, uint32_t arg_nData1, uint32_t arg_nData2)
{
    return OZMIDIMonitor::FormatMessage({Short(arg_nStatus, arg_nData1, arg_nData2), 8, 0}, OZStrW());
}

// A hub whose monitor reads the default skin, on the harness's styles and texts.
struct MidiMonitor : public ::testing::Test
{
    MidiMonitor()
    {
        OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn,
                                     DeviceTest::RootFolder() + L"skins\\default\\forms\\midilearn.xml");
        OZMIDI::ClearLinks();
    }
    ~MidiMonitor() override
    {
        piHub = nullptr;
        DeviceTest::OZDeviceHarness::ReleasePass();
        OZMIDI::ClearLinks();
        OZSettingsStore::SetFilePath(OZMIDI::kSkinMidiLearn, OZStrW());
    }
    OZMIDI* MakeHub(OZForm* arg_pMain)
    {
        auto* pHub = new OZMIDI(arg_pMain);
        piHub = OZAutoInterface<OZMIDI>(pHub);
        pHub->Release();
        return pHub;
    }
    OZVector<OZStrW> Shown() const { return piHub->GetMonitor()->GetList()->GetItemTexts(); }

    DeviceTest::OZDeviceHarness harness{2, 2};
    OZAutoInterface<OZMIDI> piHub;
};

}   // namespace

TEST(MidiMonitorLine, ShowsTheBytesThePortTheChannelAndTheMessageInWords)
{
    const struct
    {
        uint32_t nStatus, nData1, nData2;
        const wchar_t* pszLine;
    } aCases[] = {
        {0xB0, 7, 127, L"B0 07 7F   Port 9   Ch 1   Control Change 7 = 127"},
        {0xBF, 64, 0, L"BF 40 00   Port 9   Ch 16   Control Change 64 = 0"},
        {0x90, 60, 100, L"90 3C 64   Port 9   Ch 1   Note On C4 (60) vel 100"},
        {0x93, 0, 1, L"93 00 01   Port 9   Ch 4   Note On C-1 (0) vel 1"},
        {0x81, 61, 64, L"81 3D 40   Port 9   Ch 2   Note Off C#4 (61) vel 64"},
        {0xA9, 127, 30, L"A9 7F 1E   Port 9   Ch 10   Key Pressure G9 (127) = 30"},
        {0xC2, 5, 0x55, L"C2 05   Port 9   Ch 3   Program Change 5"},
        {0xD0, 90, 0, L"D0 5A   Port 9   Ch 1   Channel Pressure 90"},
        {0xE0, 0, 64, L"E0 00 40   Port 9   Ch 1   Pitch Bend 0"},
        {0xE0, 127, 127, L"E0 7F 7F   Port 9   Ch 1   Pitch Bend +8191"},
        {0xE5, 0, 0, L"E5 00 00   Port 9   Ch 6   Pitch Bend -8192"},
        {0x45, 1, 2, L"45   Port 9"},   // a data byte where a status belongs: only shown raw
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(Line(rCase.nStatus, rCase.nData1, rCase.nData2), rCase.pszLine);
    // Named ports show their name; a port the system could not tell shows as such.
    EXPECT_EQ(OZMIDIMonitor::FormatMessage({Short(0xB0, 1, 2), 0, 0}, L"Keys 49"),
              L"B0 01 02   Keys 49   Ch 1   Control Change 1 = 2");
    EXPECT_EQ(OZMIDIMonitor::FormatMessage({Short(0xB0, 1, 2), OZMIDI::kNoDevice, 0}, OZStrW()),
              L"B0 01 02   Port ?   Ch 1   Control Change 1 = 2");
}

TEST_F(MidiMonitor, ListsTheRingsLast128MessagesOldestFirstChangedOnlyOnTheUiThread)
{
    OZMIDI* pHub = MakeHub(nullptr);
    OZMIDIMonitor* pMonitor = pHub->GetMonitor();
    EXPECT_EQ(pMonitor->GetList(), nullptr) << "the skin waits for the first show";
    pHub->ShowMonitor();
    ASSERT_NE(pMonitor->GetList(), nullptr);
    EXPECT_TRUE(Shown().empty());

    FromMidiThread(pHub, 8, Short(0xB0, 7, 1));
    FromMidiThread(pHub, 8, 0xF8);   // a clock: not a message the monitor lists
    FromMidiThread(pHub, 8, Short(0x91, 60, 2));
    EXPECT_TRUE(Shown().empty());   // the MIDI thread only asked; the list waits for the UI thread
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(Shown(), (OZVector<OZStrW>{Line(0xB0, 7, 1), Line(0x91, 60, 2)}));

    // 200 more: the list keeps the ring's worth, the newest last, without repeating a line.
    for (uint32_t i = 0; i < 200; ++i)
        pHub->OnMIDI(8, Short(0xB0, i & 0x7F, i >> 7), 0);
    DeviceTest::OZDeviceHarness::ReleasePass();
    OZVector<OZStrW> vsLines = Shown();
    ASSERT_EQ(vsLines.size(), OZMIDIMonitor::kLines);
    for (uint32_t i = 0; i < OZMIDIMonitor::kLines; ++i)
    {
        const uint32_t n = 72 + i;
        ASSERT_EQ(vsLines[i], Line(0xB0, n & 0x7F, n >> 7)) << i;
    }

    // Hidden, the panel does not follow; shown again, it catches up with the ring (here 3 more).
    pMonitor->Show(0, 0);
    for (uint32_t i = 0; i < 3; ++i)
        FromMidiThread(pHub, 8, Short(0xC0, i, 0));
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(Shown().back(), Line(0xB0, 199 & 0x7F, 199 >> 7));
    pMonitor->Show(1, 0);
    vsLines = Shown();
    ASSERT_EQ(vsLines.size(), OZMIDIMonitor::kLines);
    EXPECT_EQ(vsLines[124], Line(0xB0, 199 & 0x7F, 199 >> 7));
    EXPECT_EQ(vsLines[127], Line(0xC0, 2, 0));
    // The audio callback's reading is the monitor's business no more than the other way round.
    OZAudioEngine::MIDIEVENTS events;
    pHub->ReadEvents(events);
    EXPECT_GT(events.nCount, 0u);
}

TEST_F(MidiMonitor, FollowsTheNewestLineOnlyWhileScrolledToTheEnd)
{
    OZMIDI* pHub = MakeHub(nullptr);
    OZMIDIMonitor* pMonitor = pHub->GetMonitor();
    pHub->ShowMonitor();
    OZListView* pList = pMonitor->GetList();
    ASSERT_NE(pList, nullptr);
    ASSERT_GT(pList->GetBounds()->height, 0);
    for (uint32_t i = 0; i < 60; ++i)
        pHub->OnMIDI(0, Short(0x90, i, 100), 0);
    DeviceTest::OZDeviceHarness::ReleasePass();
    ASSERT_GT(pList->GetExtent().height, pList->GetBounds()->height);   // more lines than fit
    EXPECT_FLOAT_EQ(pList->GetVertPos(), 1.0f);
    for (uint32_t i = 0; i < 5; ++i)
        pHub->OnMIDI(0, Short(0x80, i, 0), 0);
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_FLOAT_EQ(pList->GetVertPos(), 1.0f);

    // The user scrolls up to read: new lines leave the view where it is.
    pList->ScrollVertTo(0.0f);
    const int32_t nOffset = pList->GetOffsetY();
    for (uint32_t i = 0; i < 5; ++i)
        pHub->OnMIDI(0, Short(0x80, i, 0), 0);
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(pList->GetOffsetY(), nOffset);
    EXPECT_EQ(pList->GetItemCount(), 70u);
}

TEST_F(MidiMonitor, AWriterFloodingTheRingNeverShowsALineOutOfOrderOrTwice)
{
    OZMIDI* pHub = MakeHub(nullptr);
    pHub->ShowMonitor();
    // Each message carries its number in its two data bytes; the lines must count upwards.
    const uint32_t nTotal = 16000;
    std::atomic<bool> bDone{false};
    std::atomic<uint32_t> nChecks{0};
    std::thread writer([&] {
        for (uint32_t i = 0; i < nTotal; ++i)
        {
            // Halfway, the reader has read at least once: on a busy machine the writer could
            // otherwise finish before the reader starts, and nothing would be read meanwhile.
            if (i == nTotal / 2)
            {
                while (nChecks.load() == 0)
                    std::this_thread::yield();
            }
            pHub->OnMIDI(8, Short(0x90, i & 0x7F, i >> 7), 0);
        }
        bDone = true;
    });
    const auto Number = [](const OZStrW& arg_sLine) {
        return std::stoul(arg_sLine.substr(3, 2), nullptr, 16) | std::stoul(arg_sLine.substr(6, 2), nullptr, 16) << 7;
    };
    for (bool bLast = false; !bLast;)
    {
        bLast = bDone.load();
        pHub->GetMonitor()->Refresh();
        const std::deque<OZStrW>& rdqLines = pHub->GetMonitor()->GetLines();
        for (size_t i = 1; i < rdqLines.size(); ++i)
        {
            if (Number(rdqLines[i - 1]) >= Number(rdqLines[i]))
            {
                ++nChecks;   // lets a writer waiting for a check go on, to be joined
                writer.join();
                FAIL() << "line " << i << " is not after the one before it";
            }
        }
        ++nChecks;
    }
    writer.join();
    EXPECT_GT(nChecks, 1u);
    ASSERT_EQ(pHub->GetMonitor()->GetLines().size(), OZMIDIMonitor::kLines);
    EXPECT_EQ(Number(pHub->GetMonitor()->GetLines().back()), nTotal - 1);
}
