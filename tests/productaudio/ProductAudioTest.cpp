// The product's audio callback fed synthetic blocks from a thread of the test (as a driver would),
// its transport with the callback's end of the material, tempo taps, the signature wheels, the
// meter threads, and the status line with the built-in layer and the test ASIO driver. The product
// runs with a settings key and data folder of its own whose "Redirect.txt" names the checkout, on
// the CPU back end.
#include "productaudio/ProductTestFixture.h"
#include "TestAsioDriverHost.h"

#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "audio/WinALFactory.h"
#include "audio/drivers/dsound/OZWinALDS.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/midi/OZMIDI.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

TEST_F(ProductAudio, ActivityLampFiresOnlyBeyondOneHundredth)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZLED* pLed = Control<OZLED>("activityaudio");
    ASSERT_NE(pLed, nullptr);
    const struct
    {
        float fSample;
        int32_t nLit;
    } aCases[] = {{0.0f, 0}, {0.01f, 0}, {-0.01f, 0}, {0.0101f, 1}, {-0.0101f, 1}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.fSample);
        pLed->SetState(0);
        OZTestDriverBuffer buffer(64);
        // The loud sample stands last in the second block: the scan looks at every block.
        buffer.vInputs[1].Samples()[63] = rCase.fSample;
        Process(buffer);
        EXPECT_EQ(pLed->GetState(), rCase.nLit);
    }
}

TEST_F(ProductAudio, MasterGainAtOneLeavesOutputsBitExactAndHalfHalves)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZWheel* pGain = Control<OZWheel>("wheel_master_gain");
    ASSERT_NE(pGain, nullptr);
    for (float fGain : {1.0f, 0.5f})
    {
        SCOPED_TRACE(fGain);
        pGain->SetValue(fGain, 1);
        OZTestDriverBuffer buffer(256);
        const float afValues[] = {0.3f, -1.7f, 1e-30f, 3.14159265f};
        // What the channels left in the outputs (no channel runs here).
        for (WINAL::OZAudioBlock& rBlock : buffer.vOutputs)
            for (uint32_t i = 0; i < buffer.nFrames; ++i)
                rBlock.Samples()[i] = afValues[i % 4];
        Process(buffer);
        for (const WINAL::OZAudioBlock& rBlock : buffer.vOutputs)
            for (uint32_t i = 0; i < buffer.nFrames; ++i)
                ASSERT_EQ(rBlock.Samples()[i], fGain == 1.0f ? afValues[i % 4] : afValues[i % 4] * 0.5f) << i;
    }
}

// The new project's rack (input module, stopped tape deck, output module) with the master gain at
// one: inside a host it hands the first input pair back on the first output pair bit for bit, in
// short blocks and the longest; stand-alone its modules keep no pair and it plays nothing.
TEST_F(ProductAudio, NewProjectRackPassesTheFirstPairInsideAHostOnly)
{
    for (const bool bHosted : {true, false})
    {
        SCOPED_TRACE(bHosted ? "hosted" : "stand-alone");
        OZProduct& rProduct = Create(bHosted);
        ASSERT_TRUE(rProduct.IsValid());
        ASSERT_EQ(rProduct.GetEngine().IsHosted(), bHosted);
        double dPhase = 0.0;
        for (const uint32_t nFrames : {64u, WINAL::kMaxBlockSize, 64u})
        {
            SCOPED_TRACE(nFrames);
            OZTestDriverBuffer buffer(nFrames);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < nFrames; ++i)
                    buffer.vInputs[c].Samples()[i] = 0.5f * static_cast<float>(std::sin(dPhase + 0.0627 * i + c));
            dPhase += 0.0627 * nFrames;
            Process(buffer);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < nFrames; ++i)
                    ASSERT_EQ(buffer.vOutputs[c].Samples()[i], bHosted ? buffer.vInputs[c].Samples()[i] : 0.0f)
                        << "output " << c << ", frame " << i;
        }
        Destroy();
    }
}

TEST_F(ProductAudio, PlayingSetsTheChangedBitForOneBlockAndAdvancesByFrames)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZTimeReadout& rTransport = rProduct.GetEngine().Transport();
    OZTestDriverBuffer buffer(128);
    Process(buffer);
    EXPECT_EQ(rTransport.PositionGet(), 0u);   // stopped: no advance

    rProduct._SetTransport(1);
    EXPECT_EQ(Control<OZButtonSwitch>("transplay")->GetValue(), 1);
    EXPECT_EQ(rTransport.nStatus.load(), uint32_t(OZTimeReadout::kStatusChanged | OZTimeReadout::kStatusRunning));
    Process(buffer);
    EXPECT_EQ(rTransport.nStatus.load(), uint32_t(OZTimeReadout::kStatusRunning));
    EXPECT_EQ(rTransport.PositionGet(), 128u);
    EXPECT_EQ(rTransport.SampleRateGet(), 48000u);
    Process(buffer);
    EXPECT_EQ(rTransport.PositionGet(), 256u);

    // The Space key's second press: stopped, changed for one block, no more advance.
    rProduct._SetTransport(0);
    EXPECT_EQ(rTransport.nStatus.load(), uint32_t(OZTimeReadout::kStatusChanged));
    Process(buffer);
    EXPECT_EQ(rTransport.nStatus.load(), 0u);
    EXPECT_EQ(rTransport.PositionGet(), 256u);

    // Stop goes back to the start.
    rProduct._SetTransport(1);
    rProduct._OnTransStop();
    EXPECT_EQ(rTransport.PositionGet(), 0u);
    EXPECT_EQ(rTransport.bPlaying.load(), 0u);
    EXPECT_EQ(Control<OZButtonSwitch>("transplay")->GetValue(), 0);
}

// The callback moves the position; the main window's seek bar follows within the UI's 100 ms tick,
// without any seek or stop from the UI.
TEST_F(ProductAudio, ThePositionShownFollowsPlayingWithinATick)
{
    OZLengthProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    rProduct.nLength = 48000 * 10;
    rProduct.GetEngine().Transport().Update();
    OZTrackBar* pSeek = Control<OZTrackBar>("transseek");
    ASSERT_NE(pSeek, nullptr);
    const float fStart = pSeek->GetValue();
    rProduct._SetTransport(1);
    OZTestDriverBuffer buffer(4096);
    for (int i = 0; i < 30; ++i)   // 2.56 s of 10 s
        Process(buffer);
    PumpFor(300, kRunLoop);
    EXPECT_GT(pSeek->GetValue(), fStart);
    rProduct._SetTransport(0);
}

TEST_F(ProductAudio, EndOfMaterialStopsCyclesOrRunsOnWhileRecording)
{
    OZLengthProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    rProduct.nLength = 1000;
    OZTimeReadout& rTransport = rProduct.GetEngine().Transport();
    rTransport.Update();
    ASSERT_EQ(rTransport.LengthGet(), 1000u);
    OZTestDriverBuffer buffer(512);

    // Without cycle: the callback stops the transport itself; the play switch follows on the UI thread.
    rProduct._SetTransport(1);
    Process(buffer);
    EXPECT_EQ(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, uint32_t(OZTimeReadout::kStatusRunning));
    Process(buffer);
    EXPECT_EQ(rTransport.nStatus.load(), uint32_t(OZTimeReadout::kStatusChanged));
    EXPECT_EQ(rTransport.bPlaying.load(), 0u);
    EXPECT_EQ(Control<OZButtonSwitch>("transplay")->GetValue(), 1);   // not touched off the UI thread
    PumpFor(50, kRunLoop);
    EXPECT_EQ(Control<OZButtonSwitch>("transplay")->GetValue(), 0);
    Process(buffer);
    EXPECT_EQ(rTransport.nStatus.load(), 0u);

    // With cycle: back to the start, still running.
    rProduct._OnTransStop();
    rProduct._OnTransCycle(1);
    rProduct._SetTransport(1);
    Process(buffer);
    Process(buffer);
    EXPECT_EQ(rTransport.PositionGet(), 0u);
    EXPECT_NE(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, 0u);
    Process(buffer);
    EXPECT_EQ(rTransport.PositionGet(), 512u);

    // Recording without cycle: the material grows with the recording, the transport runs on.
    rProduct._OnTransStop();
    rProduct._OnTransCycle(0);
    rProduct._OnTransRec(1);
    rProduct._SetTransport(1);
    for (int i = 0; i < 3; ++i)
        Process(buffer);
    EXPECT_EQ(rTransport.PositionGet(), 1536u);
    EXPECT_NE(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, 0u);
    EXPECT_TRUE(rProduct.GetBlinkTimer().IsRunning());
    rProduct._OnTransStop();
    EXPECT_FALSE(rProduct.GetBlinkTimer().IsRunning());
    EXPECT_EQ(rTransport.nStatus.load() & ~uint32_t(OZTimeReadout::kStatusChanged), 0u);

    // Recording with cycle: a recording transport is never rewound (its take would be overwritten
    // from the start), and the devices hear no seek.
    rProduct._OnTransCycle(1);
    rProduct._OnTransRec(1);
    rProduct._SetTransport(1);
    for (int i = 0; i < 3; ++i)
        Process(buffer);
    EXPECT_EQ(rTransport.PositionGet(), 1536u);
    EXPECT_NE(rTransport.nStatus.load() & OZTimeReadout::kStatusRunning, 0u);
    rProduct._OnTransStop();
    rProduct._OnTransCycle(0);
}

TEST_F(ProductAudio, AnEndOfTransportPostedAfterTheLoopEndedDoesNotKeepTheProductAlive)
{
    OZLengthProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    rProduct.nLength = 1000;
    rProduct.GetEngine().Transport().Update();
    OZTestDriverBuffer buffer(512);
    rProduct._SetTransport(1);
    Process(buffer);
    Process(buffer);   // the end: posted to the UI thread, whose loop runs no more
    rProduct.EndPosts();
    Process(buffer);
    {
        OZWinUI::OZLock lock;
        pProduct->Release();
    }
    pProduct = nullptr;
    EXPECT_EQ(OZProduct::GetProduct(), nullptr) << "the product's destructor ran";
    PumpFor(0, kRunLoop);
}

TEST_F(ProductAudio, StatusLineFollowsTheBufferLengthOfTheDirectSoundLayer)
{
    OZProduct& rProduct = Create(false);
    ASSERT_TRUE(rProduct.IsValid());
    OZAudioEngine& rEngine = rProduct.GetEngine();
    const OZVector<WINAL::DRIVER> vsDrivers = WINAL::DriversGet();
    const auto it = std::find_if(vsDrivers.begin(), vsDrivers.end(), [](const WINAL::DRIVER& arg_rsDriver) {
        return arg_rsDriver.nType == WINAL::kDriverDirectSound;
    });
    ASSERT_NE(it, vsDrivers.end()) << "a DirectSound device under Wine";
    rEngine.Switch(*it, 44100, 1024);
    ASSERT_EQ(rEngine.AL().DriverGet().nType, WINAL::kDriverDirectSound);
    for (uint32_t nFrames : {2048u, 4096u})
    {
        rProduct.GetSettings()->SetAudioBuffer(nFrames);
        ASSERT_EQ(rEngine.AL().BufferSizesGet().Length(), nFrames);
        const OZStrW sLength = L" | " + std::to_wstring(nFrames) + L" " + OZLoc::Text(L"units_samples") + L" | ";
        EXPECT_NE(Control<OZLabel>("lbl_status")->GetText().find(sLength), OZStrW::npos) << nFrames;
    }
    rEngine.Switch(WINAL::DRIVER(L"", WINAL::kDriverNone), 0, 0);
    Destroy();
}

TEST_F(ProductAudio, TransportRecordGivesQuarterNotes)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    rProduct.GetEngine().Transport().SetPosition(96000);   // 2 s at 48000 Hz
    OZTestDriverBuffer buffer(64);
    const OZAudioEngine::MIDIEVENTS sMidi;
    OZAudioEngine::TIMEINFO sTime;
    rProduct._FillTimeInfo(buffer.Data(), OZTimeReadout::kStatusRunning, sMidi, sTime);
    EXPECT_DOUBLE_EQ(sTime.fTempo, 120.0);
    EXPECT_DOUBLE_EQ(sTime.fSamplePosition, 96000.0);
    EXPECT_DOUBLE_EQ(sTime.fTime, 2.0);
    EXPECT_DOUBLE_EQ(sTime.fPpqPosition, 4.0);
    EXPECT_DOUBLE_EQ(sTime.fTimeSigNumerator, 4.0);
    EXPECT_DOUBLE_EQ(sTime.fTimeSigDenominator, 4.0);
    EXPECT_EQ(sTime.nFlags, uint32_t(OZTimeReadout::kStatusRunning));
    EXPECT_EQ(sTime.nFrames, 64u);
    EXPECT_EQ(sTime.pMidiEvents, &sMidi);
}

TEST_F(ProductAudio, EachBlockTakesTheMidiThatCameInSinceTheLastOne)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZMIDI* pHub = rProduct.GetMidi();
    ASSERT_NE(pHub, nullptr);
    OZTestDriverBuffer buffer(64);
    Process(buffer);
    const uint32_t nStart = pHub->GetRingWrite();
    // As a port's input thread delivers them: a note on and its note off.
    std::thread([&] {
        pHub->OnMIDI(0, 0x7F3C90, 0);
        pHub->OnMIDI(0, 0x003C80, 0);
    }).join();
    EXPECT_EQ(pHub->GetRingWrite(), (nStart + 2) % OZMIDI::kRingSize);
    Process(buffer);
    EXPECT_EQ(pHub->GetRingRead(), pHub->GetRingWrite()) << "the block read both";
    Process(buffer);
    EXPECT_EQ(pHub->GetRingRead(), pHub->GetRingWrite());
}

TEST_F(ProductAudio, TapsSetTheTempoFromTheirDistance)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    rProduct.SetTempo(100.0);
    const struct
    {
        uint32_t nTime;
        double dTempo;
    } aTaps[] = {
        {10000, 100.0},   // the first tap only stores its time
        {10500, 120.0},   // 500 ms
        {10600, 360.0},   // 100 ms asks for 600
        {13000, 360.0},   // more than 2 s later: a new measurement
        {14000, 60.0},
    };
    for (const auto& rTap : aTaps)
    {
        SCOPED_TRACE(rTap.nTime);
        rProduct._TapAt(rTap.nTime);
        EXPECT_DOUBLE_EQ(rProduct.GetTempo(), rTap.dTempo);
    }
    EXPECT_FLOAT_EQ(Control<OZWheel>("wheelTempo")->GetValue(), 60.0f / 360.0f);
}

TEST_F(ProductAudio, SignatureWheelsSpanOneToEight)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZWheel* pWheelN = Control<OZWheel>("wheelSignatureN");
    OZWheel* pWheelD = Control<OZWheel>("wheelSignatureD");
    ASSERT_NE(pWheelN, nullptr);
    ASSERT_NE(pWheelD, nullptr);
    EXPECT_FLOAT_EQ(pWheelN->GetValue(), 0.5f);   // 4/4 at start-up

    pWheelN->SetValue(1.0f, 0);   // the user turns it: its listener runs
    EXPECT_DOUBLE_EQ(rProduct.GetSignatureN(), 8.0);
    pWheelN->SetValue(0.0f, 0);
    EXPECT_DOUBLE_EQ(rProduct.GetSignatureN(), 1.0);
    EXPECT_FLOAT_EQ(pWheelN->GetValue(), 0.125f);
    pWheelD->SetValue(1.0f, 0);
    EXPECT_DOUBLE_EQ(rProduct.GetSignatureD(), 8.0);
    EXPECT_DOUBLE_EQ(rProduct.GetSignatureN(), 1.0);
}

TEST_F(ProductAudio, MeterThreadsEndWithinOneSleep)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    EXPECT_TRUE(rProduct.MeterThreadsRunning());
    PumpFor(1200, kRunLoop);   // both threads sleep now
    const auto tStart = std::chrono::steady_clock::now();
    rProduct._StopMeterThreads();
    const auto nMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_LT(nMs, 500);
    EXPECT_FALSE(rProduct.MeterThreadsRunning());
}

// The built-in layer has no name, so the line starts with the separator; the host's blocks are of its
// own length, which the layer does not know, so the line names none rather than a false 0.
TEST_F(ProductAudio, StatusLineOfTheBuiltInLayerStartsWithTheSeparatorAndNamesNoBufferLength)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    ASSERT_TRUE(rProduct.GetEngine().IsHosted());
    rProduct._UpdateStatus();
    OZLabel* pStatus = Control<OZLabel>("lbl_status");
    ASSERT_NE(pStatus, nullptr);
    WINAL::IWinAL& riLayer = rProduct.GetEngine().AL();
    const OZStrW sExpected =
        L" | " + std::to_wstring(riLayer.SampleRate()) + L" " + OZLoc::Text(L"units_hz") + L" | CPU";
    EXPECT_EQ(pStatus->GetText(), sExpected);
    EXPECT_EQ(pStatus->GetText().find(L"NL->"), OZStrW::npos);
}

// A stored DirectSound device that is gone: the default device plays, and the line names it and
// the stored one that was not found.
TEST_F(ProductAudio, StatusLineNamesTheDeviceThatPlaysForADirectSoundDeviceThatIsGone)
{
    OZProduct& rProduct = Create(false);
    ASSERT_TRUE(rProduct.IsValid());
    OZAudioEngine& rEngine = rProduct.GetEngine();
    const OZVector<OZStrW> vsDevices = OZWinALDS::DevicesGetAll();
    ASSERT_FALSE(vsDevices.empty()) << "a DirectSound device under Wine";
    rEngine.Switch(WINAL::DRIVER(L"A device that is gone", WINAL::kDriverDirectSound), 44100, 1024);
    ASSERT_EQ(rEngine.AL().DriverGet().nType, WINAL::kDriverDirectSound);
    rProduct._UpdateStatus();
    const OZStrW sStatus = Control<OZLabel>("lbl_status")->GetText();
    const OZStrW sExpected = L"DirectSound | " + vsDevices.front() +
                             L" (A device that is gone was not found) | 44100 " + OZLoc::Text(L"units_hz") + L" | ";
    EXPECT_EQ(sStatus.substr(0, sExpected.size()), sExpected) << testing::PrintToString(sStatus);
    rEngine.Switch(WINAL::DRIVER(L"", WINAL::kDriverNone), 0, 0);
    Destroy();
}

// A stand-alone start whose settings were cancelled runs no driver: the line says so, and shows no
// rate or buffer length that no driver has.
TEST_F(ProductAudio, StatusLineSaysWhenNoDriverRuns)
{
    OZProduct& rProduct = Create(false);
    ASSERT_TRUE(rProduct.IsValid());
    ASSERT_FALSE(WINAL::DriverIsSet(rProduct.GetEngine().AL().DriverGet()));
    rProduct._UpdateStatus();
    OZLabel* pStatus = Control<OZLabel>("lbl_status");
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetText(), L"No driver is running. | CPU");
}

TEST_F(ProductAudio, StatusLineFollowsTheTestAsioDriver)
{
    TestAsioDriverHost sDriver;
    ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error();
    TESTASIOCONFIG sConfig;
    sConfig.fRate = 48000.0;
    sDriver.Configure(&sConfig);
    // Stored as the settings store keeps it, so that the start-up opens it and asks nothing.
    OZSettingsStore::SetInt(L"audiotype", static_cast<int32_t>(WINAL::kDriverASIO));
    OZSettingsStore::SetString(L"audioname", TestAsioDriverHost::kDriverNameW);
    OZProduct& rProduct = Create(false);
    ASSERT_TRUE(rProduct.IsValid());
    rProduct.GetEngine().Switch(WINAL::DRIVER(TestAsioDriverHost::kDriverNameW, WINAL::kDriverASIO), 48000, 256);
    ASSERT_EQ(rProduct.GetEngine().AL().DriverGet().nType, WINAL::kDriverASIO);
    WINAL::IWinAL& riLayer = rProduct.GetEngine().AL();
    const OZStrW sExpected = OZStrW(L"ASIO | ") + TestAsioDriverHost::kDriverNameW + L" | " +
                             std::to_wstring(riLayer.SampleRate()) + L" " + OZLoc::Text(L"units_hz") + L" | " +
                             std::to_wstring(riLayer.BufferSizesGet().nLength) + L" " + OZLoc::Text(L"units_samples") +
                             L" | CPU";
    // The engine's switch event updated the line.
    EXPECT_EQ(Control<OZLabel>("lbl_status")->GetText(), sExpected);
    rProduct.GetEngine().Switch(WINAL::DRIVER(L"", WINAL::kDriverNone), 0, 0);
    Destroy();
}

}   // namespace
