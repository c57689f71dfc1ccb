// Inside a VST 2 host the engine stays on its built-in layer, at the host's rate, and every rate the
// host sets reaches the devices as a driver's rate change does: through the engine's rate event, taken
// over on the application's thread with the host's audio thread kept out. From 44.1 to 48 to 96 kHz a
// deck playing a 44.1 kHz file keeps its pitch and length, a take being recorded ends with the header
// and the sound of the rate it was recorded at (the next take records at the new rate), the FIR filter
// and the third-octave bank are designed at the new rate, and the hosted VST 2 and VST 3 plug-ins are
// told before their next block.
#include "PluginDeviceTestSupport.h"
#include "devices/DevicesTestSupport.h"
#include "tapedeck/TapeDeckTestSupport.h"
#include "vst3/Vst3HostTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/OZWinALVST2.h"
#include "devices/OZFilterLPF.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"
#include "support/OZTestSignal.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kBlock = 256;

// Both channels of that many frames of a 440 Hz sine at half scale at the rate, from frame arg_nFirst.
WINAL::OZAudioBlocks Sine(uint32_t arg_nFrames, uint32_t arg_nRate, uint64_t arg_nFirst)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, arg_nFrames);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        vBlocks[0].Samples()[i] = vBlocks[1].Samples()[i] =
            static_cast<float>(0.5 * std::sin(2.0 * kPi * 440.0 * static_cast<double>(arg_nFirst + i) / arg_nRate));
    return vBlocks;
}

// A take as a file holds it: the rate its header gives and the left channel of its 32-bit float
// frames.
struct WAVREAD
{
    uint32_t nRate = 0;
    std::vector<float> vfLeft;
};

WAVREAD ReadWav(const OZStrW& arg_sPath)
{
    WAVREAD sRead;
    const std::string sBytes = OZTestFolder::ReadBytes(arg_sPath);
    const size_t nFmt = sBytes.find("fmt ");
    const size_t nData = sBytes.find("data");
    if (nFmt == std::string::npos || nData == std::string::npos || nFmt + 24 > sBytes.size())
        return sRead;
    uint16_t nChannels = 0, nBits = 0;
    std::memcpy(&nChannels, sBytes.data() + nFmt + 10, 2);
    std::memcpy(&sRead.nRate, sBytes.data() + nFmt + 12, 4);
    std::memcpy(&nBits, sBytes.data() + nFmt + 22, 2);
    if (nBits != 32 || nChannels == 0)
        return sRead;
    for (size_t nAt = nData + 8; nAt + 4u * nChannels <= sBytes.size(); nAt += 4u * nChannels)
    {
        float fLeft = 0.0f;
        std::memcpy(&fLeft, sBytes.data() + nAt, 4);
        sRead.vfLeft.push_back(fLeft);
    }
    return sRead;
}

// The deck's take as it comes back when the deck is reopened: the deck saved into a device file
// (which embeds the take), and the take extracted from it again.
WAVREAD ReopenedTake(OZTapeDeck& arg_rDeck, const OZStrW& arg_sDeviceFile)
{
    WAVREAD sRead;
    if (!arg_rDeck.SaveToFile(arg_sDeviceFile))
        return sRead;
    OZApplication::ASSET::_sFiles.clear();
    OZApplication::ASSET loaded = OZApplication::ASSET::Load(arg_sDeviceFile);
    const auto itTake = OZApplication::ASSET::_sFiles.find(loaded.Root().GetAttrStrW("path"));
    if (loaded.GetReadState() == OZApplication::ASSET::kReadDone && itTake != OZApplication::ASSET::_sFiles.end())
        sRead = ReadWav(itTake->second);
    for (const auto& rEntry : OZApplication::ASSET::_sFiles)
        DeleteFileW(rEntry.second.c_str());
    OZApplication::ASSET::_sFiles.clear();
    return sRead;
}

class HostRates : public ::testing::Test
{
protected:
    HostRates()
    {
        OZWinALVST2::HostLinkSet(nullptr);   // the engine has joined; nothing made later does
        TapeDeckTest::RegisterSkins();
        DevicesTest::RegisterSkins();
    }

    // The host sets its rate as its effSetSampleRate does; this thread, the application's, takes it over
    // as its messages are handled.
    void HostSets(uint32_t arg_nRate)
    {
        OZWinALVST2::RateAsk(host.sLink, arg_nRate);
        for (int i = 0; i < 2000 && !OZWinALVST2::RateSettled(host.sLink); ++i)
        {
            TapeDeckTest::Pump();
            Sleep(1);
        }
        TapeDeckTest::Pump();
    }

    // Plays the deck from its start for that many engine frames, giving the disk the time it needs
    // before each block; answers the left channel.
    static std::vector<float> Play(OZTapeDeck& arg_rDeck, uint32_t arg_nFrames)
    {
        arg_rDeck._OnStop();
        WINAL::OZAudioBlocks vNone = DeviceTest::Silence(2, 0);
        arg_rDeck.Process(vNone, DeviceTest::Time(0));   // the audio side takes the head over first
        arg_rDeck._OnPlay(1);
        std::vector<float> vfPlayed;
        while (vfPlayed.size() < arg_nFrames)
        {
            for (int i = 0; i < 10000 && arg_rDeck.GetDisk().Buffered() < kBlock; ++i)
                Sleep(1);
            WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, kBlock);
            arg_rDeck.Process(vBlocks, DeviceTest::Time(kBlock));
            vfPlayed.insert(vfPlayed.end(), vBlocks[0].Samples(), vBlocks[0].Samples() + kBlock);
        }
        arg_rDeck._OnStop();
        return vfPlayed;
    }

    // Records one second of the sine at the rate, armed and playing as the user starts a take.
    static void RecordSecond(OZTapeDeck& arg_rDeck, uint32_t arg_nRate)
    {
        arg_rDeck._OnRecord(1);
        arg_rDeck._OnPlay(1);
        for (uint32_t nDone = 0; nDone < arg_nRate; nDone += kBlock)
        {
            const uint32_t nFrames = std::min(kBlock, arg_nRate - nDone);
            WINAL::OZAudioBlocks vBlocks = Sine(nFrames, arg_nRate, nDone);
            arg_rDeck.Process(vBlocks, DeviceTest::Time(nFrames));
        }
    }

    PluginDeviceTest::OZHostSide host;   // first: the harness's engine joins it
    PluginDeviceTest::OZPluginHarness plugins;
    OZTestFolder folder{L"hostrates"};
};

}   // namespace

TEST_F(HostRates, EveryRateTheHostSetsReachesDecksTakesFiltersAndHostedPluginsBeforeTheirNextBlock)
{
    DeviceTest::OZDeviceHarness& rHarness = plugins.harness;
    ASSERT_TRUE(rHarness.Engine().IsHosted());
    ASSERT_EQ(rHarness.Engine().AL().SampleRate(), 44100u);

    const OZStrW sSine = folder.Path(L"sine44100.wav");
    TapeDeckTest::WriteWavFloat(sSine, 441000, 2, 44100, [](uint32_t i, uint32_t) {
        return static_cast<float>(0.5 * std::sin(2.0 * kPi * 440.0 * i / 44100.0));
    });
    auto piPlayer = TapeDeckTest::Make<OZTapeDeck>(rHarness, OZTapeDeck::OZState(sSine));
    ASSERT_TRUE(piPlayer);
    ASSERT_TRUE(TapeDeckTest::WaitLoad(*piPlayer.PObject()));
    auto piRecorder = TapeDeckTest::Make<OZTapeDeck>(rHarness, OZTapeDeck::OZState());
    ASSERT_TRUE(piRecorder);
    const DevicesTest::StatePtr piFilterState = DevicesTest::StateOf("<device type=\"filterLPF\" Fc=\"0.5\"/>");
    auto piFilter = DevicesTest::Make<OZFilterLPF>(rHarness, *piFilterState);
    ASSERT_TRUE(piFilter);
    const DevicesTest::StatePtr piAnalyzerState =
        DevicesTest::StateOf("<device type=\"spectrumanalyzerthirdoctave\"/>");
    auto piAnalyzer = DevicesTest::Make<OZSpectrumAnalyzerThirdOctave>(rHarness, *piAnalyzerState);
    ASSERT_TRUE(piAnalyzer);
    EXPECT_EQ(piAnalyzer->GetSampleRate(), 44100.0f);
    Vst2Test::OZTestModule gain(L"Gain");
    ASSERT_TRUE(gain.IsLoaded());
    auto piVst2 = plugins.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
    ASSERT_TRUE(piVst2);
    Vst3Test::Module one(L"Vst3TestOne.vst3");
    ASSERT_TRUE(one.Ready());
    auto piVst3 = plugins.Make<OZVST3>(OZVST3::OZStateEx(PluginDeviceTest::TestModulePath(L"Vst3TestOne.vst3")));
    ASSERT_TRUE(piVst3);

    // The rate the VST 2 plug-in was told last (0: never).
    const auto Vst2Told = [&] {
        float fRate = 0.0f;
        for (uint32_t i = 0; i < gain.Log().nCalls && i < 1024; ++i)
            if (gain.Log().asCalls[i].nOpcode == effSetSampleRate ||
                gain.Log().asCalls[i].nOpcode == effSetBlockSizeAndSampleRate)
                fRate = gain.Log().asCalls[i].fOpt;
        return static_cast<uint32_t>(fRate);
    };
    // One block through each plug-in device, at the engine's rate.
    const auto PluginBlocks = [&](uint32_t arg_nRate) {
        for (OZPlugin* pPlugin : {static_cast<OZPlugin*>(piVst2.PObject()), static_cast<OZPlugin*>(piVst3.PObject())})
        {
            WINAL::OZAudioBlocks vBlocks = Sine(kBlock, arg_nRate, 0);
            OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(kBlock);
            sTime.fSampleRate = arg_nRate;
            pPlugin->Process(vBlocks, sTime);
        }
    };
    PluginBlocks(44100);
    EXPECT_EQ(Vst2Told(), 44100u);
    EXPECT_EQ(one.Record()->fSetupRate, 44100.0);

    uint32_t nRecorded = 44100;   // the rate of the take being recorded
    RecordSecond(*piRecorder.PObject(), nRecorded);
    for (const uint32_t nRate : {48000u, 96000u})
    {
        SCOPED_TRACE(std::to_string(nRate) + " Hz");
        const uint32_t nVst2Blocks = gain.Log().nProcessCalls;
        const uint32_t nVst3Blocks = one.Record()->nBlocks;
        HostSets(nRate);
        ASSERT_EQ(rHarness.Engine().AL().SampleRate(), nRate);

        // The plug-ins were told before any block at the new rate.
        EXPECT_EQ(Vst2Told(), nRate);
        EXPECT_EQ(one.Record()->fSetupRate, static_cast<double>(nRate));
        EXPECT_EQ(gain.Log().nProcessCalls, nVst2Blocks);
        EXPECT_EQ(one.Record()->nBlocks, nVst3Blocks);
        PluginBlocks(nRate);
        EXPECT_EQ(one.Record()->sContext.sampleRate, static_cast<double>(nRate));

        EXPECT_EQ(piFilter->GetSampleRate(), static_cast<float>(nRate));
        EXPECT_NEAR(piFilter->GetKernel().Taps()[0], 2.0f * 1268.75f / static_cast<float>(nRate), 1e-7f);
        EXPECT_EQ(piAnalyzer->GetSampleRate(), static_cast<float>(nRate)) << "the third-octave bank's design";

        // The file plays at its own pitch and length, converted.
        OZTapeDeck& rPlayer = *piPlayer.PObject();
        EXPECT_NEAR(static_cast<double>(rPlayer.GetPlayHead().Get().nLength), 10.0 * nRate, 1.0);
        EXPECT_TRUE(rPlayer.GetDisk().Converts());
        const std::vector<float> vfPlayed = Play(rPlayer, nRate / 2);
        EXPECT_NEAR(OZTestSignal::Frequency(vfPlayed) * nRate, 440.0, 0.44);

        // The take being recorded has ended, and holds the second at the rate it was recorded at.
        OZTapeDeck& rRecorder = *piRecorder.PObject();
        OZTapeDeck::OZState& rTake = rRecorder.GetDeckState();
        EXPECT_EQ(rTake.switchRec.GetValue(), 0);
        EXPECT_EQ(rTake.switchPlay.GetValue(), 0);
        EXPECT_EQ(rTake.File().SampleRateGet(), nRecorded);
        const WAVREAD sTake = ReopenedTake(rRecorder, folder.Path(L"take" + std::to_wstring(nRate) + L".nxd"));
        EXPECT_EQ(sTake.nRate, nRecorded) << "the take's header";
        EXPECT_NEAR(static_cast<double>(sTake.vfLeft.size()), static_cast<double>(nRecorded), kBlock);
        EXPECT_NEAR(OZTestSignal::Frequency(sTake.vfLeft) * sTake.nRate, 440.0, 0.44) << "the take's pitch";

        // The next take records at the new rate.
        rRecorder._NewRecordingName();
        EXPECT_EQ(rTake.File().SampleRateGet(), nRate);
        nRecorded = nRate;
        RecordSecond(rRecorder, nRecorded);
    }
    // Setting the same rate again (hosts do at every resume) changes nothing: the take goes on.
    HostSets(96000);
    EXPECT_EQ(piRecorder->GetDeckState().switchRec.GetValue(), 1);
    piRecorder->_OnStop();
}
