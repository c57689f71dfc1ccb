// The ASIO driver layer against the test driver: opening and its log, the buffer switch with every
// converted sample type in both directions, the lock, unconverted types, the failures at opening,
// the rate fallback and rate changes, the message table, the plain buffer switch, and the lifetime of
// the layer's callbacks.
#include "DriverTestSupport.h"
#include "TestAsioDriverHost.h"

#include "audio/OZAudioEngine.h"
#include "audio/WinALFactory.h"
#include "audio/drivers/asio/OZWinALASIO.h"
#include "core/objects/OZMethod.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace {

const WINAL::DRIVER kTestDriver(TestAsioDriverHost::kDriverNameW, WINAL::kDriverASIO);
const OZStrW kQuotedName = L"\"" + OZStrW(TestAsioDriverHost::kDriverNameW) + L"\"";
constexpr uint32_t kRunTimeoutMs = 10000;

// Hears the layer's rate changes.
class OZRateListener : public IEventValue1<uint32_t>
{
public:
    explicit OZRateListener(std::function<void(uint32_t)> arg_fn) : _fn(std::move(arg_fn)) {}
    void Fire(uint32_t arg_nRate, uint64_t) override { _fn(arg_nRate); }

private:
    std::function<void(uint32_t)> _fn;
};

class WinALASIO : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error(); }
    void TearDown() override { piLayer = nullptr; }

    // Configures the driver and opens a layer for it through the factory.
    void Open(const TESTASIOCONFIG& arg_rsConfig, uint32_t arg_nRate = 44100)
    {
        sDriver.Configure(&arg_rsConfig);
        piLayer = WINAL::CreateWinAL(kTestDriver, arg_nRate, 0xFFFFFFFF);
    }
    // Opens a layer as Open does, starts it with the recording hook and waits until the driver has
    // delivered that many buffers.
    void OpenAndRun(const TESTASIOCONFIG& arg_rsConfig, int32_t arg_nBuffers, uint32_t arg_nRate = 44100)
    {
        Open(arg_rsConfig, arg_nRate);
        ASSERT_TRUE(piLayer.IsValid());
        piLayer->OnProcessSet(&sHook);
        piLayer->Start();
        ASSERT_TRUE(sDriver.Run(arg_nBuffers, kRunTimeoutMs));
    }
    OZWinALASIO* Layer() { return dynamic_cast<OZWinALASIO*>(piLayer.PObject()); }
    std::vector<uint8_t> Output(int32_t arg_nChannel, size_t arg_nBytes)
    {
        std::vector<uint8_t> vBytes(arg_nBytes);
        vBytes.resize(
            static_cast<size_t>(sDriver.GetOutput(arg_nChannel, vBytes.data(), static_cast<int32_t>(arg_nBytes))));
        return vBytes;
    }

    TestAsioDriverHost sDriver;
    TestLog sLog{L"WinALASIO"};
    RecordingHook sHook;
    OZAutoInterface<WINAL::IWinAL> piLayer;
};

TEST_F(WinALASIO, OpensTheDriverByNameAndLogsItsConfiguration)
{
    TESTASIOCONFIG sConfig;
    sConfig.nInputs = 2;
    sConfig.nOutputs = 3;
    sConfig.nMinFrames = 32;
    sConfig.nMaxFrames = 2048;
    sConfig.nPreferredFrames = 256;
    Open(sConfig, 48000);
    ASSERT_TRUE(piLayer.IsValid());

    EXPECT_EQ(piLayer->SampleRate(), 48000u);
    EXPECT_EQ(piLayer->BufferSizesGet().nMinimum, 32u);
    EXPECT_EQ(piLayer->BufferSizesGet().nMaximum, 2048u);
    EXPECT_EQ(piLayer->BufferSizesGet().Length(), 256u);
    EXPECT_EQ(piLayer->SampleFormatGet(), WINAL::kSampleFormatFloat32);
    EXPECT_EQ(piLayer->ControlPanelAvailable(), 1u);
    EXPECT_EQ(piLayer->BufferSizeSet(512), 0u);   // the driver's preferred length stays
    const OZChannelNameLists sNames = piLayer->ChannelNamesGet();
    ASSERT_EQ(sNames.vsInputs.size(), 2u);
    ASSERT_EQ(sNames.vsOutputs.size(), 3u);
    EXPECT_TRUE(sNames.vsInputs[1].Equals(L"Test In 2"));
    EXPECT_TRUE(sNames.vsOutputs[2].Equals(L"Test Out 3"));
    EXPECT_EQ(Layer()->OutputChannelsGet()[2].nIndex, 2u);
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kBuffersCreated), 5);

    for (const wchar_t* pszLine :
         {L"ASIO Driver Name: Norvane Test ASIO", L"ASIO Inputs: 2", L"ASIO Outputs: 3", L"ASIO Buffer Min: 32",
          L"ASIO Buffer Cur: 256", L"ASIO Buffer Max: 2048", L"ASIO Sample Rate: 48000",
          L"ASIO Input Sample Type: ASIOSTFloat32LSB", L"ASIO Output Sample Type: ASIOSTFloat32LSB"})
        EXPECT_TRUE(sLog.Has(pszLine)) << OZStrW(pszLine).c_str();
    EXPECT_EQ(sLog.Count(L"ASIO Output Sample Type: "), 3u);

    // The machine's driver list offers it as an ASIO driver, and so does the layer.
    bool bListed = false;
    for (const WINAL::DRIVER& rsDriver : WINAL::DriversGet())
        bListed |= rsDriver.Name() == kTestDriver.Name() && rsDriver.nType == WINAL::kDriverASIO;
    EXPECT_TRUE(bListed);
    const OZVector<OZStrW> vsDevices = piLayer->DevicesGet();
    ASSERT_EQ(vsDevices.size(), 1u);
    EXPECT_EQ(vsDevices[0], kTestDriver.Name());
}

TEST_F(WinALASIO, EverySampleTypeIsConvertedBothWaysOnTheDriversThread)
{
    const ASIOSampleType anTypes[] = {ASIOSTInt16LSB, ASIOSTInt24LSB, ASIOSTInt32LSB, ASIOSTFloat32LSB,
                                      ASIOSTFloat64LSB};
    TESTASIOCONFIG sConfig;
    sConfig.nInputs = 5;
    sConfig.nOutputs = 5;
    sConfig.nPreferredFrames = 128;
    for (int i = 0; i < 5; ++i)
        sConfig.anInputTypes[i] = sConfig.anOutputTypes[i] = anTypes[i];
    Open(sConfig, 48000);
    ASSERT_TRUE(piLayer.IsValid());
    // The last converted output type decides the reported format.
    EXPECT_EQ(piLayer->SampleFormatGet(), WINAL::kSampleFormatFloat64);

    // Each input channel's first sample is its type's most negative value (or -0.75 for floats).
    const std::vector<uint8_t> avInputs[] = {{0x00, 0x80}, {0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x80}, {}, {}};
    for (int i = 0; i < 3; ++i)
        sDriver.SetInput(i, avInputs[i].data(), static_cast<int32_t>(avInputs[i].size()));
    const float fFloat = -0.75f;
    const double dFloat = -0.75;
    sDriver.SetInput(3, &fFloat, sizeof(fFloat));
    sDriver.SetInput(4, &dFloat, sizeof(dFloat));

    sHook.fOutput = 1.0f;
    piLayer->OnProcessSet(&sHook);
    piLayer->Start();
    ASSERT_TRUE(sDriver.Run(2, kRunTimeoutMs));

    EXPECT_EQ(sHook.nCalls.load(), 2u);
    EXPECT_EQ(sHook.nFrames.load(), 128u);
    EXPECT_EQ(sHook.fPosition.load(), 128.0);   // the second buffer's position from the time record
    EXPECT_EQ(sHook.fRate.load(), 48000.0);
    EXPECT_EQ(sHook.nInputs.load(), 5u);
    EXPECT_EQ(static_cast<int64_t>(sHook.nThreadId.load()), sDriver.Counter(TestAsioDriverHost::kSwitchThread));
    EXPECT_NE(sHook.nThreadId.load(), GetCurrentThreadId());
    const float afExpectedIn[] = {-1.0f, -1.0f, -1.0f, -0.75f, -0.75f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sHook.afFirstInput[i].load(), afExpectedIn[i]) << "input " << i;

    // +1.0 in every output block reaches the driver in each type's own form, over the whole half.
    const std::vector<uint8_t> avOne[] = {
        {0xFF, 0x7F}, {0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0x7F}, {0, 0, 0x80, 0x3F}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}};
    for (int i = 0; i < 5; ++i)
    {
        const std::vector<uint8_t> vOut = Output(i, 128 * 8);
        ASSERT_EQ(vOut.size(), 128 * avOne[i].size()) << "output " << i;
        for (size_t n = 0; n < vOut.size(); ++n)
            ASSERT_EQ(vOut[n], avOne[i][n % avOne[i].size()]) << "output " << i << " byte " << n;
    }
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kOutputReadyCalls),
              1 + 2);   // the probe at opening, then each buffer
    piLayer->Stop();
}

TEST_F(WinALASIO, LockedLayerSkipsTheCallbackAndPlaysSilence)
{
    TESTASIOCONFIG sConfig;
    sConfig.nOutputs = 2;
    sConfig.anOutputTypes[1] = ASIOSTInt16LSB;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(sConfig, 1));
    ASSERT_EQ(sHook.nCalls.load(), 1u);
    float fFirst = 0.0f;
    std::memcpy(&fFirst, Output(0, 4).data(), 4);
    EXPECT_EQ(fFirst, 0.5f);

    piLayer->Lock();
    piLayer->Lock();
    ASSERT_TRUE(sDriver.Run(2, kRunTimeoutMs));
    piLayer->Unlock();
    ASSERT_TRUE(sDriver.Run(1, kRunTimeoutMs));
    EXPECT_EQ(sHook.nCalls.load(), 1u);   // still held by the outer Lock
    for (int nChannel = 0; nChannel < 2; ++nChannel)
        for (uint8_t n : Output(nChannel, 256 * 4))
            ASSERT_EQ(n, 0u) << "channel " << nChannel;   // converted silence, not the driver's fill
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kOutputReadyCalls), 1 + 4);

    piLayer->Unlock();
    ASSERT_TRUE(sDriver.Run(1, kRunTimeoutMs));
    EXPECT_EQ(sHook.nCalls.load(), 2u);
    piLayer->Stop();
}

TEST_F(WinALASIO, UnconvertedTypesLeaveTheDriversHalfAndTheBlockAlone)
{
    TESTASIOCONFIG sConfig;
    sConfig.nInputs = 2;
    sConfig.nOutputs = 3;
    sConfig.anInputTypes[0] = ASIOSTInt32MSB;
    sConfig.anInputTypes[1] = ASIOSTInt16LSB;
    sConfig.anOutputTypes[0] = ASIOSTInt24LSB;
    sConfig.anOutputTypes[1] = ASIOSTInt32LSB24;
    sConfig.anOutputTypes[2] = ASIOSTDSDInt8NER8;
    sConfig.bOutputReady = 0;
    Open(sConfig);
    ASSERT_TRUE(piLayer.IsValid());
    EXPECT_EQ(piLayer->SampleFormatGet(), WINAL::kSampleFormatInt24);   // the last converted output
    EXPECT_TRUE(sLog.Has(L"ASIO Input Sample Type: ASIOSTInt32MSB"));
    EXPECT_TRUE(sLog.Has(L"ASIO Output Sample Type: ASIOSTDSDInt8NER8"));

    const uint8_t aBigEndian[] = {0x40, 0, 0, 0};
    sDriver.SetInput(0, aBigEndian, sizeof(aBigEndian));
    piLayer->OnProcessSet(&sHook);
    piLayer->Start();
    ASSERT_TRUE(sDriver.Run(2, kRunTimeoutMs));
    EXPECT_EQ(sHook.afFirstInput[0].load(), 0.0f);   // the block stays silent
    for (int nChannel : {1, 2})
        for (uint8_t n : Output(nChannel, 256 * 4))
            ASSERT_EQ(n, 0xA5) << "channel " << nChannel;                // untouched
    EXPECT_EQ(Output(0, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0x3F}));   // 0.5 x 8388607, truncated
    // A driver without outputReady support is asked once, at opening.
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kOutputReadyCalls), 1);
    piLayer->Stop();
}

TEST_F(WinALASIO, DriversThatCannotRunAreNotOpened)
{
    struct CASE
    {
        const char* pszName;
        int32_t nPreferred;
        int32_t bFailInit;
        std::vector<OZStrW> vsLines;
    };
    const CASE asCases[] = {
        {"BufferTooLarge",
         32768,
         0,
         {L"_sBuffer.Length() <= WINAL::kMaxBlockSize -> Audio block size too large",
          L"_GetConfiguration() -> Can't get ASIO Configuration for " + kQuotedName}},
        {"InitRefused",
         256,
         1,
         {L"nError == ASE_OK -> Can't initialize ASIO Driver for " + kQuotedName + L" with ERROR = -1000"}},
    };
    for (const CASE& rsCase : asCases)
    {
        TESTASIOCONFIG sConfig;
        sConfig.nPreferredFrames = rsCase.nPreferred;
        sConfig.nMaxFrames = 65536;
        sConfig.bFailInit = rsCase.bFailInit;
        Open(sConfig);
        EXPECT_FALSE(piLayer.IsValid()) << rsCase.pszName;
        for (const OZStrW& rsLine : rsCase.vsLines)
            EXPECT_TRUE(sLog.Has(rsLine)) << rsCase.pszName;
        // The driver went away with the layer.
        EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0) << rsCase.pszName;
    }
    EXPECT_TRUE(sLog.Has(L"Can't create IWinAL for " + kQuotedName));
    EXPECT_FALSE(sLog.Has(L"ASIO Sample Rate: "));

    piLayer = WINAL::CreateWinAL(WINAL::DRIVER(L"No Such ASIO Driver", WINAL::kDriverASIO), 44100, 0);
    EXPECT_FALSE(piLayer.IsValid());
    EXPECT_TRUE(sLog.Has(L"loadAsioDriver((PCHAR)_sDriver.Name().ToA().c_str()) -> Can't load ASIO Driver for "
                         L"\"No Such ASIO Driver\""));
}

TEST_F(WinALASIO, RefusedRateFallsBackTo44100AndSwitchesOnlyToSupportedRates)
{
    TESTASIOCONFIG sConfig;
    sConfig.afRefusedRates[0] = 96000.0;
    sConfig.nRefusedRates = 1;
    Open(sConfig, 96000);
    ASSERT_TRUE(piLayer.IsValid());
    EXPECT_EQ(piLayer->SampleRate(), 44100u);
    EXPECT_TRUE(sLog.Has(L"ASIO Sample Rate: 44100"));

    std::vector<uint32_t> vnFired;
    auto fnRate = [&](uint32_t arg_nRate) { vnFired.push_back(arg_nRate); };
    OZAutoInterface<OZRateListener> piListener(new OZRateListener(fnRate));
    piListener->Release();
    piLayer->SampleRateEvent().Add(piListener);

    EXPECT_EQ(piLayer->SampleRateSupported(96000), 0u);
    EXPECT_EQ(piLayer->SampleRateSupported(48000), 1u);
    EXPECT_EQ(piLayer->SampleRate(96000), 0u);
    EXPECT_EQ(piLayer->SampleRate(44100), 0u);   // unchanged
    EXPECT_TRUE(vnFired.empty());
    EXPECT_EQ(piLayer->SampleRate(48000), 1u);
    EXPECT_EQ(piLayer->SampleRate(), 48000u);
    EXPECT_EQ(vnFired, std::vector<uint32_t>{48000});
    EXPECT_EQ(sLog.Count(L"WINAL: ASIO: SampleRate switch: 48000"), 1u);

    // A change the driver reports on its own thread (possibly its audio thread) is handed to this
    // thread: the driver's thread neither logs nor fires. Meanwhile the callback already gets the
    // driver's new rate from the time record.
    piLayer->OnProcessSet(&sHook);
    piLayer->Start();
    sDriver.RateChange(88200.0);
    EXPECT_EQ(piLayer->SampleRate(), 48000u);
    EXPECT_EQ(sLog.Count(L"WINAL: ASIO: SampleRate switch: 88200"), 0u);
    ASSERT_TRUE(sDriver.Run(1, kRunTimeoutMs));
    EXPECT_EQ(sHook.fRate.load(), 88200.0);
    EXPECT_EQ(vnFired.size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return vnFired.size() == 2; }, 5000, kDriverPump));
    EXPECT_EQ(vnFired.back(), 88200u);
    EXPECT_EQ(piLayer->SampleRate(), 88200u);
    EXPECT_EQ(sLog.Count(L"WINAL: ASIO: SampleRate switch: 88200"), 1u);
    // A rate the driver reports but refuses to switch to changes nothing.
    sDriver.RateChange(96000.0);
    PumpFor(100, kDriverPump);
    EXPECT_EQ(piLayer->SampleRate(), 88200u);
    EXPECT_EQ(vnFired.size(), 2u);
    piLayer->Stop();
    piLayer->SampleRateEvent().Clear();
}

TEST_F(WinALASIO, NoBlockRunsWhileTheRateChanges)
{
    TESTASIOCONFIG sConfig;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(sConfig, 1));
    // The listeners set their plug-ins up again; buffers that the driver delivers meanwhile are not
    // processed. Both ways in: the user's switch and the driver's own report.
    uint32_t nDuring = 0;
    std::vector<uint32_t> vnFired;
    OZAutoInterface<OZRateListener> piListener(new OZRateListener([&](uint32_t arg_nRate) {
        vnFired.push_back(arg_nRate);
        const uint32_t nBefore = sHook.nCalls.load();
        EXPECT_TRUE(sDriver.Run(3, kRunTimeoutMs));
        nDuring += sHook.nCalls.load() - nBefore;
    }));
    piListener->Release();
    piLayer->SampleRateEvent().Add(piListener);
    EXPECT_EQ(piLayer->SampleRate(48000), 1u);
    sDriver.RateChange(88200.0);
    EXPECT_TRUE(PumpUntil([&] { return vnFired.size() == 2; }, 5000, kDriverPump));
    EXPECT_EQ(vnFired, (std::vector<uint32_t>{48000, 88200}));
    EXPECT_EQ(nDuring, 0u);
    // Afterwards blocks run again, at the new rate.
    const uint32_t nAfter = sHook.nCalls.load();
    ASSERT_TRUE(sDriver.Run(1, kRunTimeoutMs));
    EXPECT_EQ(sHook.nCalls.load(), nAfter + 1);
    EXPECT_EQ(sHook.fRate.load(), 88200.0);
    piLayer->Stop();
    piLayer->SampleRateEvent().Clear();
}

TEST_F(WinALASIO, DriverMessagesAreAnsweredByTheTable)
{
    Open(TESTASIOCONFIG());
    ASSERT_TRUE(piLayer.IsValid());
    struct CASE
    {
        int32_t nSelector;
        int32_t nValue;
        int32_t nAnswer;
        const wchar_t* pszLogged;
    };
    const CASE asCases[] = {
        {kAsioSelectorSupported, kAsioEngineVersion, 1, nullptr},
        {kAsioSelectorSupported, kAsioResetRequest, 1, nullptr},
        {kAsioSelectorSupported, kAsioBufferSizeChange, 0, nullptr},
        {kAsioSelectorSupported, kAsioResyncRequest, 1, nullptr},
        {kAsioSelectorSupported, kAsioLatenciesChanged, 1, nullptr},
        {kAsioSelectorSupported, kAsioSupportsTimeInfo, 1, nullptr},
        {kAsioSelectorSupported, kAsioSupportsTimeCode, 1, nullptr},
        {kAsioSelectorSupported, kAsioMMCCommand, 0, nullptr},
        {kAsioSelectorSupported, kAsioSupportsInputMonitor, 1, nullptr},
        {kAsioSelectorSupported, kAsioOverload, 0, nullptr},
        {kAsioEngineVersion, 0, 2, nullptr},
        {kAsioResetRequest, 0, 1, L"Not Implemented: ASIO: kAsioResetRequest"},
        {kAsioBufferSizeChange, 512, 0, L"Not Implemented: ASIO: kAsioBufferSizeChange"},
        {kAsioResyncRequest, 0, 1, L"Not Implemented: ASIO: kAsioResyncRequest"},
        {kAsioLatenciesChanged, 0, 1, L"Not Implemented: ASIO: kAsioLatenciesChanged"},
        {kAsioSupportsTimeInfo, 0, 1, nullptr},
        {kAsioSupportsTimeCode, 0, 0, nullptr},
        {kAsioMMCCommand, 0, 0, L"Not Implemented: ASIO: kAsioMMCCommand"},
        {kAsioSupportsInputMonitor, 0, 0, nullptr},
        {kAsioSupportsInputGain, 0, 0, L"Not Implemented: ASIO: kAsioSupportsInputGain"},
        {kAsioSupportsInputMeter, 0, 0, L"Not Implemented: ASIO: kAsioSupportsInputMeter"},
        {kAsioSupportsOutputGain, 0, 0, L"Not Implemented: ASIO: kAsioSupportsOutputGain"},
        {kAsioSupportsOutputMeter, 0, 0, L"Not Implemented: ASIO: kAsioSupportsOutputMeter"},
        {kAsioOverload, 0, 0, L"Not Implemented: ASIO: kAsioOverload"},
        {16, 0, 0, nullptr},
        {0, 0, 0, nullptr},
        {-5, 0, 0, nullptr},
    };
    // From a thread of the driver's (which may be its audio thread) the line is written by this
    // thread; called on this thread, at once.
    for (const CASE& rsCase : asCases)
    {
        const size_t nBefore = rsCase.pszLogged ? sLog.Count(rsCase.pszLogged) : 0;
        EXPECT_EQ(sDriver.Message(rsCase.nSelector, rsCase.nValue), rsCase.nAnswer)
            << "selector " << rsCase.nSelector << " value " << rsCase.nValue;
        if (rsCase.pszLogged)
        {
            EXPECT_EQ(sLog.Count(rsCase.pszLogged), nBefore) << "selector " << rsCase.nSelector;
            EXPECT_TRUE(PumpUntil([&] { return sLog.Count(rsCase.pszLogged) == nBefore + 1; }, 5000, kDriverPump))
                << "selector " << rsCase.nSelector;
        }
        EXPECT_EQ(OZWinALASIO::_ASIOCallback_AsioMessages(rsCase.nSelector, rsCase.nValue, nullptr, nullptr),
                  rsCase.nAnswer)
            << "selector " << rsCase.nSelector << " value " << rsCase.nValue;
        if (rsCase.pszLogged)
        {
            EXPECT_EQ(sLog.Count(rsCase.pszLogged), nBefore + 2) << "selector " << rsCase.nSelector;
        }
    }
    EXPECT_EQ(sLog.Count(L"Not Implemented: ASIO: "), 20u);

    // Overloads reported buffer after buffer while this thread is busy come to one line, and the
    // next one after it is written to a line of its own.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sDriver.Message(kAsioOverload, 0), 0);
    PumpFor(100, kDriverPump);
    EXPECT_EQ(sLog.Count(L"Not Implemented: ASIO: kAsioOverload"), 3u);
    sDriver.Message(kAsioOverload, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return sLog.Count(L"Not Implemented: ASIO: kAsioOverload") == 4u; }, 5000, kDriverPump));

    // A reset request changes nothing: the layer keeps its buffers.
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kBuffersCreated), 4);
}

TEST_F(WinALASIO, PlainBufferSwitchAsksForTheTimeAndLogsAFailureOnce)
{
    TESTASIOCONFIG sConfig;
    sConfig.bTimeInfo = 0;
    sConfig.nPreferredFrames = 64;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(sConfig, 3, 48000));
    EXPECT_EQ(sHook.nCalls.load(), 3u);
    EXPECT_EQ(sHook.fPosition.load(), 128.0);   // asked of the driver for the third buffer
    EXPECT_EQ(sHook.fRate.load(), 48000.0);
    piLayer->Stop();
    piLayer = nullptr;
    EXPECT_FALSE(sLog.Has(L"Can't retrieve"));

    sConfig.bFailSamplePosition = 1;
    sConfig.bFailSampleRate = 1;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(sConfig, 20, 48000));
    EXPECT_EQ(sHook.nCalls.load(), 23u);   // processing goes on
    EXPECT_EQ(sHook.fPosition.load(), 0.0);
    EXPECT_EQ(sHook.fRate.load(), 48000.0);   // never a rate of 0
    // Logged by the UI thread, once for the layer however many buffers failed.
    EXPECT_TRUE(
        PumpUntil([&] { return sLog.Has(L"0 -> Can't retrieve 'samplePosition' for ASIO"); }, 5000, kDriverPump));
    ASSERT_TRUE(sDriver.Run(20, kRunTimeoutMs));
    piLayer->Stop();
    piLayer = nullptr;
    EXPECT_EQ(sLog.Count(L"0 -> Can't retrieve 'samplePosition' for ASIO"), 1u);
    EXPECT_EQ(sLog.Count(L"0 -> Can't retrieve 'sampleRate' for ASIO"), 1u);
}

TEST_F(WinALASIO, DestroyedLayerFreesTheDriverAndIgnoresLateCallbacks)
{
    TESTASIOCONFIG sConfig;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(sConfig, 1));
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 1);
    piLayer = nullptr;
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0);
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kRunning), 0);

    // A driver that still calls after the layer died reaches nothing.
    OZWinALASIO::_ASIOCallback_BufferSwitch(0, ASIOTrue);
    ASIOTime sTime = {};
    EXPECT_EQ(OZWinALASIO::_ASIOCallback_BufferSwitchTimeInfo(&sTime, 1, ASIOTrue), nullptr);
    OZWinALASIO::_ASIOCallback_SampleRateDidChange(48000.0);
    EXPECT_EQ(sHook.nCalls.load(), 1u);
    // A late message from the driver's thread is answered, and its line is not written there.
    const size_t nLines = sLog.Count(L"Not Implemented: ASIO: kAsioOverload");
    std::thread lateMessage(
        [] { EXPECT_EQ(OZWinALASIO::_ASIOCallback_AsioMessages(kAsioOverload, 0, nullptr, nullptr), 0); });
    lateMessage.join();
    PumpFor(100, kDriverPump);
    EXPECT_EQ(sLog.Count(L"Not Implemented: ASIO: kAsioOverload"), nLines);

    // The next layer loads the driver again.
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(sConfig, 1));
    EXPECT_EQ(sHook.nCalls.load(), 2u);
}

// The engine opens the driver by name and the product's callback runs on the driver's thread.
TEST_F(WinALASIO, EngineRunsTheProductOnTheDriversThread)
{
    TESTASIOCONFIG sConfig;
    sDriver.Configure(&sConfig);
    sHook.fOutput = std::numeric_limits<float>::quiet_NaN();   // copy inputs to outputs
    const float afIn[4] = {0.25f, -0.5f, 0.125f, 1.0f};
    sDriver.SetInput(1, afIn, sizeof(afIn));
    {
        OZAudioEngine engine(&sHook, nullptr);
        engine.Switch(kTestDriver, 44100, 0xFFFFFFFF);
        ASSERT_EQ(engine.AL().DriverGet().nType, WINAL::kDriverASIO);
        ASSERT_TRUE(sDriver.Run(2, kRunTimeoutMs));
        EXPECT_EQ(sHook.nCalls.load(), 2u);
        EXPECT_NE(sHook.nThreadId.load(), GetCurrentThreadId());
        float afOut[4] = {};
        ASSERT_EQ(sDriver.GetOutput(1, afOut, sizeof(afOut)), static_cast<int32_t>(sizeof(afOut)));
        EXPECT_EQ(std::vector<float>(afOut, afOut + 4), std::vector<float>(afIn, afIn + 4));
    }
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0);
}

}   // namespace
