// The ReWire host against the test library: the shared mixer, the device list, opening and closing
// devices, the drive-audio records and events, the panel application and the bounded close.
#include "audio/OZAudioBlock.h"
#include "devices/OZTimeReadout.h"
#include "library/TestReWireControl.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/rewire/OZReWireMixer.h"
#include "support/OZTestLog.h"
#include "support/OZTestModule.h"
#include "support/OZTestPump.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include "support/OZAllocationCounter.h"
#include <string>

namespace {

// Stands in for the machine key. TearDown deletes the key above it, so nothing of a test stays in
// the user's registry.
const wchar_t kPrivateRoot[] = L"Software\\NorvaneTest-rewire\\Machine";
const wchar_t kSource[] = L"OZAudioReWire::SubPluginSet";

// Installs the test library as the machine's ReWire library for one test. The machine key is
// redirected to a key of this program's own, so test programs running side by side never meet.
class ReWireHostTest : public testing::Test
{
protected:
    // The order matters: the library is configured first, then the private key is created and put
    // in place of the machine key, and only then is the library registered. A failed assertion
    // here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(_sModule.IsLoaded()) << "NorvaneTestReWire.dll not found beside the test program";
        _sLibrary = _sModule.Path();
        _pfnConfigure = _sModule.Proc<PFNTESTREWIRECONFIGURE>("TestReWireConfigure");
        _pfnState = _sModule.Proc<PFNTESTREWIRESTATE>("TestReWireState");
        ASSERT_TRUE(_pfnConfigure && _pfnState);
        // Puts the library back to its defaults, as a test before this one may have changed them.
        Configure(TESTREWIRECONFIG{});

        // Removes what a run that ended early may have left. The result is not checked because the
        // key is normally absent.
        RegDeleteTreeW(HKEY_CURRENT_USER, kPrivateRoot);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPrivateRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_hMachine,
                                  nullptr),
                  ERROR_SUCCESS);
        // From here on this process reaches the private key wherever it opens HKEY_LOCAL_MACHINE,
        // the host's own lookup included. Other processes are not affected.
        ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, _hMachine), ERROR_SUCCESS);
        Register(_sLibrary);
    }
    void TearDown() override
    {
        // The hosts are locals of the test body and are gone by now, so a count above zero means
        // that a mixer reference was leaked.
        EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
        // The redirection is lifted before its target is closed and deleted.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        // Null when SetUp stopped before the key was created.
        if (_hMachine)
            RegCloseKey(_hMachine);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-rewire");
    }

    // Lists the library under the ReWire key; an empty path removes the entry.
    void Register(const std::wstring& arg_sPath)
    {
        HKEY hKey = nullptr;
        // Must run after the redirection in SetUp, or it would write to the real machine key. An
        // assertion that fails here leaves only this helper, not the test that called it.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ReWire::kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &hKey, nullptr),
                  ERROR_SUCCESS);
        // Deleting a value that does not exist merely returns an error, so an empty path gives the
        // same state whether or not an entry was there. The size of a string value is in bytes and
        // includes the terminating zero.
        if (arg_sPath.empty())
            RegDeleteValueW(hKey, ReWire::kRegistryValue);
        else
            RegSetValueExW(hKey, ReWire::kRegistryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(arg_sPath.c_str()),
                           static_cast<DWORD>((arg_sPath.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
    // Besides setting the behaviour it starts the library's counters again from zero, but an open
    // mixer or device stays open. Tests that reconfigure midway rely on both.
    void Configure(const TESTREWIRECONFIG& arg_rsConfig) { _pfnConfigure(&arg_rsConfig); }
    // A snapshot by value: it does not follow later calls, so tests take a new one after each
    // step.
    TESTREWIRESTATE State()
    {
        TESTREWIRESTATE sState;
        _pfnState(&sState);
        return sState;
    }
    // Goes through the same loader as any other plug-in. The result is invalid when the library
    // cannot be loaded or opened.
    static OZAutoInterface<WINAL::IAudioPlugin> Load(uint32_t arg_nRate = 48000)
    {
        return WINAL::LoadPlugin(L"ReWire", WINAL::kPluginReWire, arg_nRate);
    }

    OZTestLog _sLog{L"NorvaneTest-rewire", L"host"};
    // Keeps the library loaded for the length of a test; the two function pointers below point
    // into it and are valid only as long as it is.
    OZTestModule _sModule{L"NorvaneTestReWire.dll"};
    std::wstring _sLibrary;
    HKEY _hMachine = nullptr;
    PFNTESTREWIRECONFIGURE _pfnConfigure = nullptr;
    PFNTESTREWIRESTATE _pfnState = nullptr;
};

// Channels are packed 32 to a word, lowest bit first: channel 40 is bit 8 of word 1.
bool Bit(const uint32_t* arg_pnBits, uint32_t arg_nChannel)
{
    return (arg_pnBits[arg_nChannel / 32] >> (arg_nChannel % 32)) & 1;
}

}   // namespace

TEST_F(ReWireHostTest, HostsShareOneMixerAndTheLastClosesIt)
{
    auto piFirst = Load();
    ASSERT_TRUE(piFirst.IsValid());
    // The second host asks for another rate, yet the mixer is opened once and keeps the 48000 of
    // the first.
    auto piSecond = Load(44100);
    ASSERT_TRUE(piSecond.IsValid());
    TESTREWIRESTATE sState = State();
    EXPECT_EQ(sState.nOpens, 1u);
    EXPECT_EQ(sState.nOpenRevision, 3000000);
    EXPECT_EQ(sState.sOpen.nSize, 16u);
    EXPECT_EQ(sState.sOpen.nMode, 12u);
    EXPECT_EQ(sState.sOpen.nSampleRate, 48000u);
    EXPECT_EQ(sState.sOpen.nMaxFrames, 16384u);
    EXPECT_EQ(piFirst->PathGet().sName, L"ReWire");
    EXPECT_EQ(piFirst->PathGet().nType, OZDeviceInfo::kTypeInstrument);

    // The first host's end neither closes the mixer nor stops its idle calls for the second.
    piFirst = nullptr;
    sState = State();
    EXPECT_EQ(sState.nCloses, 0u);
    // While a host remains, the library is not even asked whether it may be closed.
    EXPECT_EQ(sState.nCloseOkPolls, 0u);
    EXPECT_TRUE(sState.bMixerOpen);
    // Taken after the first host's end, so a higher count can only come from idle calls made for
    // the second.
    const uint32_t nIdles = sState.nIdles;
    // The mixer's idle timer runs from the UI thread's messages.
    EXPECT_TRUE(OZTestPump::PumpUntil([&] { return State().nIdles > nIdles; }, 2000,
                                      OZTestPump::PUMP().Handling(OZTestPump::HANDLING::Dispatch).IdleMs(5)));
    EXPECT_EQ(piSecond->SubPluginSet(L"Test Synth"), 1u);
    EXPECT_EQ(piSecond->PathGet().nOutputs, 16u);

    // The last one closes the device, then the mixer.
    piSecond = nullptr;
    sState = State();
    EXPECT_EQ(sState.nDeviceCloses, 1u);
    EXPECT_EQ(sState.nCloses, 1u);
    EXPECT_FALSE(sState.bMixerOpen);
    EXPECT_FALSE(sState.bDeviceOpen);
    // A new host opens the mixer anew.
    auto piThird = Load();
    ASSERT_TRUE(piThird.IsValid());
    // The second opening since SetUp reset the counters, which shows that the mixer was really
    // closed in between.
    EXPECT_EQ(State().nOpens, 2u);
}

// SubPluginSet returns 0 when the wanted device cannot be had and 1 otherwise, also for a name
// that no device has. The result alone therefore does not tell whether a device is open; the panel
// and the path do.
TEST_F(ReWireHostTest, DeviceListAndSwitches)
{
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    const auto vsDevices = piHost->SubPluginsGet();
    ASSERT_EQ(vsDevices.size(), 2u);
    EXPECT_EQ(vsDevices[0].sName, L"Test Synth");
    EXPECT_EQ(vsDevices[0].nId, 0u);
    EXPECT_EQ(vsDevices[1].sName, L"Test Busy");
    EXPECT_EQ(vsDevices[1].nId, 1u);

    // Opened; another application's device; a name no device has (closes the open one).
    EXPECT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    EXPECT_TRUE(State().bDeviceOpen);
    EXPECT_EQ(piHost->PathGet().nInputs, 0u);
    EXPECT_EQ(piHost->PathGet().nOutputs, 16u);
    EXPECT_EQ(piHost->PathGet().bMidiIn, 1u);
    EXPECT_EQ(piHost->NameGet(), L"Test Synth");
    EXPECT_EQ(piHost->PanelGet().bEditor, 1u);
    EXPECT_TRUE(_sLog.Has(OZLog::kAction, L"Open ReWire Device: \"Test Synth\"", kSource));
    EXPECT_TRUE(_sLog.Has(OZLog::kPlain, L"ReWire Device was opened: \"Test Synth\"", kSource));

    // The open device is closed before the new one is tried, so a failed switch leaves the host
    // with none instead of going back to the old one.
    EXPECT_EQ(piHost->SubPluginSet(L"Test Busy"), 0u);
    EXPECT_FALSE(State().bDeviceOpen);
    EXPECT_EQ(piHost->PathGet().bMidiIn, 0u);
    EXPECT_EQ(piHost->PanelGet().bEditor, 0u);
    EXPECT_TRUE(_sLog.Has(OZLog::kWarning,
                          L"eError != ReWire::kReWireImplError_DeviceAlreadyOpen -> ReWire Device is already opened",
                          kSource));

    EXPECT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    EXPECT_EQ(piHost->SubPluginSet(L"Nobody"), 1u);
    EXPECT_FALSE(State().bDeviceOpen);
    EXPECT_EQ(piHost->PanelGet().bEditor, 0u);

    // A device that another host holds.
    auto piOther = Load();
    EXPECT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    // Both hosts use the same mixer, but a device belongs to one host at a time. The second is
    // refused and shows no editor.
    EXPECT_EQ(piOther->SubPluginSet(L"Test Synth"), 0u);
    EXPECT_EQ(piOther->PanelGet().bEditor, 0u);
}

TEST_F(ReWireHostTest, PanelApplication)
{
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    // Without a device the call still returns 1 but launches nothing.
    EXPECT_EQ(piHost->PanelSet(WINAL::IAudioPlugin::POSITION{}, nullptr), 1u);
    EXPECT_EQ(State().nPanelLaunches, 0u);

    ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    WINAL::IAudioPlugin::PANEL sPanel = piHost->PanelGet();
    // An application that is not yet launched has a panel to offer, but it is not visible and has
    // no position, which reads as -1.
    EXPECT_EQ(sPanel.bVisible, 0u);
    EXPECT_EQ(sPanel.nLeft, -1);
    EXPECT_EQ(sPanel.nTop, -1);
    EXPECT_EQ(piHost->PanelSet(WINAL::IAudioPlugin::POSITION{}, nullptr), 1u);
    sPanel = piHost->PanelGet();
    EXPECT_EQ(sPanel.bEditor, 1u);
    EXPECT_EQ(sPanel.bVisible, 1u);

    // Closing the device quits its panel first.
    piHost->SubPluginSet(L"");
    EXPECT_EQ(State().nPanelQuits, 1u);
    EXPECT_EQ(State().nDeviceCloses, 1u);
}

namespace {

// One shape of output blocks and the drive calls it should lead to. For 20000 frames and a limit
// of 16384 there are two calls, the last with the remaining 3616.
struct PROCESSCASE
{
    const char* pszName;
    size_t nBlocks;
    uint32_t nFrames;
    uint32_t nExpectedCalls;   // a block longer than the device takes goes in pieces
    uint32_t nLastFrames;
};

}   // namespace

// One host serves all rows, and the library keeps only the records of its last drive call. For a
// split block the checks on the record therefore concern the second piece.
TEST_F(ReWireHostTest, DriveAudioRecordsAndChannels)
{
    const PROCESSCASE asCases[] = {
        {"eight blocks", 8, 256, 1, 256},
        {"more blocks than the record holds", 300, 16, 1, 16},
        {"block longer than the device takes", 2, 20000, 2, 20000 - 16384},
    };
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    for (const PROCESSCASE& sCase : asCases)
    {
        SCOPED_TRACE(sCase.pszName);
        WINAL::OZAudioBlocks vInputs;
        WINAL::OZAudioBlocks vOutputs;
        WINAL::OZAudioBlocksResize(vOutputs, static_cast<uint32_t>(sCase.nBlocks), sCase.nFrames);
        OZAudioEngine::TIMEINFO sTime;
        sTime.fTempo = 120.5;
        sTime.fSampleRate = 48000.0;
        sTime.fSamplePosition = 96000.0;
        sTime.fTimeSigNumerator = 3.0;
        sTime.fTimeSigDenominator = 8.0;
        sTime.nFlags = OZTimeReadout::kStatusRunning;
        sTime.nFrames = sCase.nFrames;
        // The counter runs on through the rows, so each row compares the difference.
        const uint32_t nDrives = State().nDrives;
        piHost->Process(vInputs, vOutputs, sTime);

        const TESTREWIRESTATE sState = State();
        EXPECT_EQ(sState.nDrives - nDrives, sCase.nExpectedCalls);
        const ReWire::DRIVEAUDIOINPUT& sIn = sState.sLastIn;
        // Sizes and capacities are written out as numbers and not taken from the host's own
        // constants, so a change in what the host sends is noticed here.
        EXPECT_EQ(sIn.nSize, 2152u);
        EXPECT_EQ(sIn.nTag1, 24u);
        EXPECT_EQ(sIn.nTag2, 24u);
        EXPECT_EQ(sIn.nEventCapacity, 128u);
        EXPECT_EQ(sIn.nFrames, sCase.nLastFrames);
        EXPECT_EQ(sIn.bPlaying, 1u);
        // The tempo travels as a whole number of thousandths of a beat per minute: 120.5 becomes
        // 120500.
        EXPECT_EQ(sIn.nTempo, 120500u);
        EXPECT_EQ(sIn.nSignatureNumerator, 3u);
        EXPECT_EQ(sIn.nSignatureDenominator, 8u);
        // Two seconds at 120.5 beats per minute, in 1/15360 beat; a second piece starts 16384 frames on.
        const double fStart = 96000.0 + (sCase.nExpectedCalls - 1) * 16384.0;
        // The divisor 2.88e9 is 48000 frames times 60 seconds times the 1000 of the tempo's unit.
        // Frame 96000 gives 61696; the second piece starts at frame 112384 and gives 72225.45, cut
        // to 72225.
        EXPECT_EQ(sIn.nSongPosition, static_cast<int32_t>(std::trunc(fStart * 15360.0 * 120500.0 / 2.88e9)));
        EXPECT_EQ(sIn.anReserved2[0] | sIn.anReserved2[1] | sIn.anReserved2[2], 0u);
        EXPECT_EQ(sState.sLastOut.nSize, 64u);
        EXPECT_EQ(sState.sLastOut.nEventCapacity, 32u);
        EXPECT_EQ(sState.sLastOut.nEventCount, 0u);
        // The record has bits for 256 channels, so of 300 blocks the first 256 are requested.
        const size_t nRequested = std::min<size_t>(sCase.nBlocks, 256);
        // All 256 bits are compared, the unset ones too: a bit beyond the blocks would ask for a
        // channel that has no buffer. The assertion stops at the first wrong bit.
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(Bit(sIn.anChannelBits, i), i < nRequested) << "channel " << i;
        for (size_t i = 0; i < nRequested; ++i)
        {
            EXPECT_EQ(vOutputs[i].Samples()[0], TestReWireChannelValue(static_cast<uint32_t>(i)));
            // In the split block the last sample, 19999, belongs to the second piece, so this also
            // shows that the piece was written behind the first and not over it.
            EXPECT_EQ(vOutputs[i].Samples()[sCase.nFrames - 1], TestReWireChannelValue(static_cast<uint32_t>(i)));
        }
        // Blocks beyond the record's channels, 256 to 299 in the second row, come back silent.
        for (size_t i = nRequested; i < sCase.nBlocks; ++i)
            EXPECT_EQ(vOutputs[i].Samples()[0], 0.0f);
    }
}

// The flags hold a status other than running, so the record must say not playing while the device
// is still driven. No sample position is set, and the song position comes out as 0.
TEST_F(ReWireHostTest, TransportStoppedAndNoDevice)
{
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    WINAL::OZAudioBlocksResize(vOutputs, 2, 64);
    OZAudioEngine::TIMEINFO sTime;
    sTime.fTempo = 90.0;
    sTime.fSampleRate = 44100.0;
    sTime.nFlags = OZTimeReadout::kStatusChanged;
    sTime.nFrames = 64;
    // Without a device nothing reaches the library.
    piHost->Process(vInputs, vOutputs, sTime);
    EXPECT_EQ(State().nDrives, 0u);
    ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    WINAL::OZAudioBlocks vNone;
    // With a device open but no output blocks there is nothing to render, and the library is not
    // called either.
    piHost->Process(vInputs, vNone, sTime);
    EXPECT_EQ(State().nDrives, 0u);
    piHost->Process(vInputs, vOutputs, sTime);
    EXPECT_EQ(State().nDrives, 1u);
    EXPECT_EQ(State().sLastIn.bPlaying, 0u);
    EXPECT_EQ(State().sLastIn.nTempo, 90000u);
    EXPECT_EQ(State().sLastIn.nSongPosition, 0);
}

// The same blocks go through every call and are never cleared by the test, so silence can only
// come from the host writing zeros.
TEST_F(ReWireHostTest, WithNoDeviceOpenTheOutputsAreSilent)
{
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    WINAL::OZAudioBlocksResize(vOutputs, 2, 64);
    OZAudioEngine::TIMEINFO sTime;
    sTime.fSampleRate = 44100.0;
    sTime.nFrames = 64;
    // What the open device rendered, then each way of having none open: the blocks do not keep it.
    for (const wchar_t* pszName : {L"-", L"Nobody", L"", L"Test Busy"})
    {
        SCOPED_TRACE(testing::Message() << "\"" << std::wstring(pszName).c_str() << "\"");
        // Each round opens the device again, because the round before ended with none open.
        ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
        piHost->Process(vInputs, vOutputs, sTime);
        // Makes sure that the blocks hold rendered sound before the switch; otherwise the zeros
        // below would prove nothing.
        ASSERT_EQ(vOutputs[1].Samples()[63], TestReWireChannelValue(1));
        // The result is left unchecked because it depends on the name: an unknown one gives 1, the
        // busy device 0.
        piHost->SubPluginSet(pszName);
        EXPECT_FALSE(State().bDeviceOpen);
        piHost->Process(vInputs, vOutputs, sTime);
        EXPECT_EQ(vOutputs[0].Samples()[0], 0.0f);
        EXPECT_EQ(vOutputs[1].Samples()[63], 0.0f);
    }
}

// With one application there is nothing to choose, so the list stays empty and an empty name opens
// that application. With two devices, as in the test above, the same empty name leaves none open.
TEST_F(ReWireHostTest, ASingleApplicationOpensWithoutBeingChosen)
{
    TESTREWIRECONFIG sConfig;
    sConfig.nDeviceCount = 1;
    Configure(sConfig);
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    EXPECT_TRUE(piHost->SubPluginsGet().empty());
    // A device with nothing stored hands no name: the one application opens.
    EXPECT_EQ(piHost->SubPluginSet(OZStrW()), 1u);
    EXPECT_TRUE(State().bDeviceOpen);
    EXPECT_EQ(piHost->NameGet(), L"Test Synth");
    EXPECT_EQ(piHost->PathGet().nOutputs, 16u);
    // The user's "none" still closes it.
    EXPECT_EQ(piHost->SubPluginSet(L"-"), 1u);
    EXPECT_FALSE(State().bDeviceOpen);
}

namespace {

// A filter setting and how many events pass it. -1 lets every port or channel through; a port of
// -2 matches no event.
struct MIDICASE
{
    const char* pszName;
    int32_t nPort;
    int32_t nChannel;
    uint32_t nExpected;   // events passed of the block below
};

}   // namespace

TEST_F(ReWireHostTest, MidiEvents)
{
    // Packed messages: status in the lowest byte, then the two data bytes.
    const OZAudioEngine::MIDIEVENT asEvents[] = {
        {0x7F0AC5, 0, 0},   // program change, channel 5, program 10 (a stray second byte)
        {0x643C93, 1, 5},   // note on, channel 3
        {0x0000F8, 0, 7},   // clock: not a channel message
        {0x7F07B5, 1, 9},   // controller 7 on channel 5
        {0x0040D3, 0, 9},   // channel pressure, channel 3
        {0x402080, 0, 9},   // note off, channel 0
    };
    // Of the six events the clock never passes, which leaves five. Port 1 has the note on and the
    // controller, channel 5 the program change and the controller, and channel 3 on port 0 only
    // the pressure.
    const MIDICASE asCases[] = {
        {"every port and channel", -1, -1, 5}, {"port 1", 1, -1, 2},   {"channel 5", -1, 5, 2},
        {"channel 3 on port 0", 0, 3, 1},      {"no port", -2, -1, 0},
    };
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    WINAL::OZAudioBlocksResize(vOutputs, 2, 32);
    const OZAudioEngine::MIDIEVENTS sEvents = {asEvents, 6};
    OZAudioEngine::TIMEINFO sTime;
    sTime.pMidiEvents = &sEvents;
    sTime.fSampleRate = 44100.0;
    sTime.nFrames = 32;
    for (const MIDICASE& sCase : asCases)
    {
        SCOPED_TRACE(sCase.pszName);
        // Both filters are changed on an open device and apply from the next block on.
        piHost->MidiInDeviceSet(sCase.nPort);
        piHost->MidiInChannelSet(sCase.nChannel);
        piHost->Process(vInputs, vOutputs, sTime);
        EXPECT_EQ(State().sLastIn.nEventCount, sCase.nExpected);
    }

    // The last row let nothing through, so the filters are opened again before the contents are
    // compared.
    piHost->MidiInDeviceSet(-1);
    piHost->MidiInChannelSet(-1);
    piHost->Process(vInputs, vOutputs, sTime);
    const TESTREWIRESTATE sState = State();
    struct EXPECTED
    {
        uint16_t nChannel, nStatus, nData1, nData2;
    };
    // The status byte is split into kind and channel: 0xC5 gives 0xC0 and 5. 0x643C93 carries 0x3C
    // and 0x64, so 60 and 100. Program change and channel pressure have one data byte, so the
    // second is 0 even where the message holds a stray 0x7F.
    const EXPECTED asExpected[] = {
        {5, 0xC0, 10, 0}, {3, 0x90, 60, 100}, {5, 0xB0, 7, 127}, {3, 0xD0, 64, 0}, {0, 0x80, 32, 64}};
    // An assertion, since the loop below reads five events from the snapshot.
    ASSERT_EQ(sState.sLastIn.nEventCount, 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const ReWire::EVENT& sEvent = sState.asLastEvents[i];
        EXPECT_EQ(sEvent.nType, 10u);
        EXPECT_EQ(sEvent.nBusIndex, 0u);
        EXPECT_EQ(sEvent.nChannel, asExpected[i].nChannel);
        EXPECT_EQ(sEvent.nStatus, asExpected[i].nStatus);
        EXPECT_EQ(sEvent.nData1, asExpected[i].nData1);
        EXPECT_EQ(sEvent.nData2, asExpected[i].nData2);
        // Compared as raw bytes so that a gap left unset in the record is seen as well.
        const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&sEvent);
        for (size_t n = 2; n < 12; ++n)
            EXPECT_EQ(pBytes[n], 0u);
        EXPECT_EQ(pBytes[22] | pBytes[23], 0u);
    }

    // At most the first 128 events of a block are examined.
    OZVector<OZAudioEngine::MIDIEVENT> vMany(200, OZAudioEngine::MIDIEVENT{0x403C90, 0, 0});
    // All 200 are note messages that pass the open filters, so the limit alone brings the count
    // down to 128.
    const OZAudioEngine::MIDIEVENTS sMany = {vMany.data(), 200};
    sTime.pMidiEvents = &sMany;
    piHost->Process(vInputs, vOutputs, sTime);
    EXPECT_EQ(State().sLastIn.nEventCount, 128u);
}

// Destroying the last host must not hang on a library that keeps refusing. It asks for a limited
// time, then logs an error and leaves the mixer open rather than closing it against the library's
// answer.
TEST_F(ReWireHostTest, LibraryThatNeverAllowsTheCloseIsLeftOpen)
{
    TESTREWIRECONFIG sConfig;
    sConfig.nCloseOkAfter = kTestReWireNever;
    Configure(sConfig);
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    piHost = nullptr;   // waits the bounded time
    TESTREWIRESTATE sState = State();
    // One question at once and one more after each pause: a wait of ten pauses would make eleven.
    EXPECT_EQ(sState.nCloseOkPolls, OZReWireMixer::kCloseWait / OZReWireMixer::kClosePoll + 1);
    EXPECT_EQ(sState.nCloses, 0u);
    EXPECT_TRUE(sState.bMixerOpen);
    EXPECT_TRUE(_sLog.Has(OZLog::kError, L"bCloseOK -> ReWire Mixer did not allow closing: left open",
                          L"OZAudioReWire::~OZAudioReWire"));

    // The next host takes the open mixer over, and closes it once the library agrees.
    sConfig.nCloseOkAfter = 2;
    // Sets the counters to zero while the mixer is still open, so the 0 openings below show that
    // the new host took it over.
    Configure(sConfig);
    piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    EXPECT_EQ(State().nOpens, 0u);
    EXPECT_EQ(piHost->SubPluginsGet().size(), 2u);
    piHost = nullptr;
    sState = State();
    // Two refusals, then consent on the third question.
    EXPECT_EQ(sState.nCloseOkPolls, 3u);
    EXPECT_EQ(sState.nCloses, 1u);
    EXPECT_FALSE(sState.bMixerOpen);
}

// Each row breaks the opening at another point. The first three fail before the mixer is reached
// and share error 101; in the last the library loads and the mixer's own error 2 is passed on.
TEST_F(ReWireHostTest, OpenFailuresAreLoggedWithTheirError)
{
    struct CASE
    {
        const char* pszName;
        std::wstring sRegistered;
        int32_t bFailOpen;
        const wchar_t* pszError;
    };
    const CASE asCases[] = {
        {"not registered", L"", 0, L"101"},
        {"missing file", L"C:\\nowhere\\NoReWire.dll", 0, L"101"},
        {"library without the calls", L"C:\\windows\\system32\\kernel32.dll", 0, L"101"},
        {"mixer refuses to open", _sLibrary, 1, L"2"},
    };
    for (const CASE& sCase : asCases)
    {
        SCOPED_TRACE(sCase.pszName);
        // An empty path removes the entry that SetUp made; the other rows replace it.
        Register(sCase.sRegistered);
        TESTREWIRECONFIG sConfig;
        sConfig.bFailOpen = sCase.bFailOpen;
        Configure(sConfig);
        EXPECT_FALSE(Load().IsValid());
        EXPECT_TRUE(_sLog.Has(OZLog::kError,
                              OZStrW(L"nError == ReWire::kReWireError_NoError -> Can't open ReWire with ERROR = ") +
                                  sCase.pszError,
                              L"OZAudioReWire::_RwOpen"));
        // A failed open must give back its count, or a later host would take the mixer for open.
        EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
    }
    EXPECT_TRUE(
        _sLog.Has(OZLog::kWarning, L"piAudioPlugin -> Can't create AudioPlugin for \"ReWire\"", L"WINAL::LoadPlugin"));
    // A failed open leaves nothing behind: the next one loads the library afresh.
    Register(_sLibrary);
    // The last row left the library refusing to open, so its defaults are restored as well.
    Configure(TESTREWIRECONFIG{});
    EXPECT_TRUE(Load().IsValid());
}

// The block is both too long for one call and too full of events, 200 against 128, so splitting
// and cutting happen inside the measured call. All buffers are sized before it.
TEST_F(ReWireHostTest, ProcessAllocatesNothing)
{
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    WINAL::OZAudioBlocksResize(vOutputs, 16, 20000);
    OZVector<OZAudioEngine::MIDIEVENT> vEvents(200, OZAudioEngine::MIDIEVENT{0x403C90, 0, 0});
    const OZAudioEngine::MIDIEVENTS sEvents = {vEvents.data(), 200};
    OZAudioEngine::TIMEINFO sTime;
    sTime.pMidiEvents = &sEvents;
    sTime.fTempo = 128.0;
    sTime.fSampleRate = 44100.0;
    sTime.nFlags = OZTimeReadout::kStatusRunning;
    sTime.nFrames = 20000;
    const uint32_t nDrives = State().nDrives;
    EXPECT_NO_ALLOCATION(piHost->Process(vInputs, vOutputs, sTime));
    // Two drive calls show that the measured call did the whole work and did not return early.
    EXPECT_EQ(State().nDrives - nDrives, 2u);
}

// A library that claims more devices, channels and output events than any real one: the lists and
// buffers stay bounded, each cut is logged once, and the device still plays.
TEST_F(ReWireHostTest, LyingCountsAreCut)
{
    TESTREWIRECONFIG sConfig;
    // The largest signed 32-bit number, 2147483647, as the log line below prints it.
    sConfig.nDeviceCount = 0x7FFFFFFF;
    sConfig.nOutputEvents = 0xFFFFFFFF;
    sConfig.nChannels = 100000;
    Configure(sConfig);
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    const auto vsDevices = piHost->SubPluginsGet();
    ASSERT_EQ(vsDevices.size(), 1024u);
    // The last entry that is kept: 1024 devices are numbered 0 to 1023.
    EXPECT_EQ(vsDevices[1023].sName, L"Test Device 1023");
    const OZStrW sCut = L"nCount <= nLimit -> Plugin reports more than ";
    EXPECT_EQ(_sLog.Count(OZLog::kWarning,
                          sCut + L"1024 classes (2147483647), only the first 1024 are used for \"ReWire\"",
                          L"OZAudioReWire::_RwGetDeviceInfos"),
              1u);

    // Opened twice, so the cuts of events and channels are met twice while each warning may appear
    // only once.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);
    EXPECT_EQ(piHost->PathGet().nOutputs, 256u);
    EXPECT_EQ(_sLog.Count(OZLog::kWarning,
                          sCut + L"4096 events (4294967295), only the first 4096 are used for \"ReWire\"", kSource),
              1u);
    EXPECT_EQ(_sLog.Count(OZLog::kWarning, sCut + L"256 channels (100000), only the first 256 are used for \"ReWire\"",
                          kSource),
              1u);

    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    // As many blocks as channels are kept, so the last one, 255, is rendered and checked.
    WINAL::OZAudioBlocksResize(vOutputs, 256, 32);
    OZAudioEngine::TIMEINFO sTime;
    sTime.fSampleRate = 44100.0;
    sTime.nFrames = 32;
    piHost->Process(vInputs, vOutputs, sTime);
    // The event buffer follows the device's claim only up to the limit. The well-behaved device
    // above has 32.
    EXPECT_EQ(State().sLastOut.nEventCapacity, 4096u);
    EXPECT_EQ(vOutputs[255].Samples()[31], TestReWireChannelValue(255));
}

// A device that will not close stays the host's own: it is neither forgotten open nor replaced,
// and the switch is refused until it closes.
TEST_F(ReWireHostTest, ADeviceThatWillNotCloseIsKept)
{
    TESTREWIRECONFIG sConfig;
    // The third device gives the test something to switch to.
    sConfig.nDeviceCount = 3;
    Configure(sConfig);
    auto piHost = Load();
    ASSERT_TRUE(piHost.IsValid());
    ASSERT_EQ(piHost->SubPluginSet(L"Test Synth"), 1u);

    // Set only after the device is open. Reconfiguring does not close it, so the host now holds a
    // device it cannot get rid of.
    sConfig.bRefuseDeviceClose = 1;
    Configure(sConfig);
    // Switching to another device and switching to none both have to close the open one first, and
    // both are refused.
    for (const wchar_t* pszName : {L"Test Second", L""})
    {
        SCOPED_TRACE(testing::Message() << "switch to \"" << OZStrW(pszName).c_str() << "\"");
        EXPECT_EQ(piHost->SubPluginSet(pszName), 0u);
        EXPECT_TRUE(State().bDeviceOpen);
        // The new device must not be opened beside the old one.
        EXPECT_FALSE(State().bSecondOpen);
        EXPECT_EQ(piHost->NameGet(), L"Test Synth");
        EXPECT_EQ(piHost->PanelGet().bEditor, 1u);
    }
    EXPECT_TRUE(_sLog.Has(OZLog::kError, L"bCloseOK -> ReWire Device Close Error", L"OZAudioReWire::_RwDeviceClose"));
    // One message for each of the two refused switches.
    EXPECT_EQ(
        _sLog.Count(OZLog::kError, L"_nRwDeviceHandle == 0 -> ReWire Device is still open: \"Test Synth\"", kSource),
        2u);
    // It still plays.
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    WINAL::OZAudioBlocksResize(vOutputs, 2, 16);
    OZAudioEngine::TIMEINFO sTime;
    sTime.fSampleRate = 44100.0;
    sTime.nFrames = 16;
    // The refused switches must leave the handle and channels usable, so the device renders as
    // before.
    piHost->Process(vInputs, vOutputs, sTime);
    EXPECT_EQ(vOutputs[1].Samples()[15], TestReWireChannelValue(1));

    // Once it lets go, the switch goes through, and the end of the host closes the new one.
    sConfig.bRefuseDeviceClose = 0;
    Configure(sConfig);
    EXPECT_EQ(piHost->SubPluginSet(L"Test Second"), 1u);
    EXPECT_FALSE(State().bDeviceOpen);
    EXPECT_TRUE(State().bSecondOpen);
    EXPECT_EQ(piHost->NameGet(), L"Test Second");
    // Ending the host closes the device it holds now, not the one it started with.
    piHost = nullptr;
    EXPECT_FALSE(State().bSecondOpen);
}
