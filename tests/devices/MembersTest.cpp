// What every built-in device of the family shares, member by member: the factory makes it from its
// type with its description record, its state is written in order and read back (absent and
// non-finite values take the defaults), power off leaves the audio and the displays alone, a skin
// without a power switch still processes, a vector of one block is left alone, a block longer than
// the largest piece is processed whole, and Process allocates nothing.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "rack/device/OZDeviceFactory.h"

#include "devices/DevicesTestSupport.h"
#include "support/OZAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <typeinfo>

namespace {

using namespace DevicesTest;

// One own value of a member: its name, what a default state writes and a changed value.
struct BINDING
{
    const char* pszName;
    const char* pszDefault;
    const char* pszChanged;
};

struct MEMBER
{
    const char* pszLabel;
    const char* pszType;   // null: no type (the vintage meter)
    const std::type_info* pDeviceClass;
    uint32_t nSkinId;
    const wchar_t* pszSkin;
    const wchar_t* pszName;
    uint32_t nDeviceType;
    uint32_t nInputs, nOutputs;
    std::vector<BINDING> vBindings;
    // Attributes of a set-up in which the stimulus below changes the audio (processors) or moves a
    // meter (all but the gain and the phase inverter).
    const char* pszActive;
    bool bChangesAudio;
    std::vector<const char*> vsMeters;
    // The displays whose values power off must keep (meters, bars, lamps, read-outs).
    std::vector<const char*> vsDisplays;
};

const std::vector<MEMBER>& AllMembers()
{
    static const std::vector<MEMBER> s_vMembers = {
        {"gain",
         "gain",
         &typeid(OZGain),
         OZGain::kSkinId,
         L"gain.xml",
         L"OZ Slim Gain",
         5,
         2,
         2,
         {{"gain", "0.500000", "0.750000"}},
         "gain=\"1.0\"",
         true,
         {},
         {"barAreaGainPlus", "barAreaGainMinus", "ssegGain", "ledClip"}},
        {"noisegate",
         "noisegate",
         &typeid(OZNoiseGate),
         OZNoiseGate::kSkinId,
         L"noisegate.xml",
         L"OZ Noise Gate",
         5,
         2,
         2,
         {{"gate", "0.000000", "0.250000"}},
         "gate=\"0.5\"",
         true,
         {"peakL", "peakR"},
         {"peakL", "peakR", "barGateArea", "ledClipL", "ledClipR"}},
        {"panner",
         "panner",
         &typeid(OZPanner),
         OZPanner::kSkinId,
         L"panner.xml",
         L"OZ Slim Panner",
         7,
         2,
         2,
         {{"pan", "0.500000", "0.125000"}},
         "pan=\"0.25\"",
         true,
         {"peakL", "peakR"},
         {"peakL", "peakR", "barAreaL", "barAreaR", "ledClipL", "ledClipR"}},
        {"peakmeter",
         "peakmeter",
         &typeid(OZPeakMeterDevice),
         OZPeakMeterDevice::kSkinId,
         L"peakmeter.xml",
         L"OZ Peak Meter",
         3,
         2,
         0,
         {{"peakHold", "0.500000", "0.333300"}},
         "",
         false,
         {"peakl", "peakr"},
         {"peakl", "peakr", "ledClipL", "ledClipR"}},
        {"phaseinverter",
         "phaseinverter",
         &typeid(OZPhaseInverter),
         OZPhaseInverter::kSkinId,
         L"phaseinverter.xml",
         L"OZ Slim Phase Inverter",
         1,
         2,
         2,
         {{"invert_l", "false", "true"}, {"invert_r", "false", "true"}},
         "invert_r=\"true\"",
         true,
         {},
         {"led_invert_l", "led_invert_r"}},
        {"rmsmeter",
         "rmsmeter",
         &typeid(OZRMS),
         OZRMS::kSkinId,
         L"rmsmeter.xml",
         L"OZ RMS Meter",
         3,
         2,
         0,
         {{"rmsAtt", "0.500000", "0.900000"}},
         "",
         false,
         {"peakL", "peakR"},
         {"barL", "barR", "peakL", "peakR", "ledClipL", "ledClipR"}},
        {"vintage",
         nullptr,
         &typeid(OZVintageMeter),
         OZVintageMeter::kSkinId,
         L"oscilloscope.xml",
         L"",
         0,
         0,
         0,
         {},
         "",
         false,
         {"peakl", "peakr"},
         {"peakl", "peakr", "ledClipL", "ledClipR"}},
        {"filterHPF",
         "filterHPF",
         &typeid(OZFilterHPF),
         OZFilterHPF::kSkinId,
         L"filterHPF.xml",
         L"OZ Slim HPF",
         11,
         2,
         2,
         {{"Fc", "0.500000", "0.250000"}},
         "Fc=\"0.75\"",
         true,
         {},
         {"barPassArea", "ssegFc"}},
        {"filterLPF",
         "filterLPF",
         &typeid(OZFilterLPF),
         OZFilterLPF::kSkinId,
         L"filterLPF.xml",
         L"OZ Slim LPF",
         11,
         2,
         2,
         {{"Fc", "0.500000", "0.250000"}},
         "Fc=\"0.25\"",
         true,
         {},
         {"barPassArea", "ssegFc"}},
        {"reverb",
         "reverb",
         &typeid(OZReverb),
         OZReverb::kSkinId,
         L"reverb.xml",
         L"OZ Slim Reverb",
         6,
         2,
         2,
         {{"dry", "0.000000", "0.250000"},
          {"wet", "0.333333", "0.500000"},
          {"roomSize", "0.500000", "0.750000"},
          {"damp", "0.500000", "0.125000"},
          {"width", "1.000000", "0.500000"}},
         "dry=\"0.25\"",
         true,
         {},
         {"ssegWet", "ssegDry", "ssegDamp", "ssegRoomSize", "ssegWidth"}},
        {"correlator",
         "correlator",
         &typeid(OZPhaseCorrelator),
         OZPhaseCorrelator::kSkinId,
         L"phasecorrelator.xml",
         L"OZ Slim Phase Correlator",
         3,
         2,
         0,
         {},
         "",
         false,
         {},
         {"bar_phase_in", "bar_phase_out", "led_phase_out"}},
        {"spectrumanalyzer",
         "spectrumanalyzer",
         &typeid(OZSpectrumAnalyzer),
         OZSpectrumAnalyzer::kSkinId,
         L"spectrumanalyzer.xml",
         L"OZ Spectrum Analyzer",
         3,
         2,
         0,
         {},
         "",
         false,
         {},
         {"bin0", "bin1", "bin5", "bin31", "peakl", "peakr"}},
        // The bands' levels depend on where the detectors' sub-blocks of 128 samples fall, so the
        // bars of a long block and of short ones differ slightly: the analyser's own tests compare
        // them within a tolerance.
        {"thirdoctave",
         "spectrumanalyzerthirdoctave",
         &typeid(OZSpectrumAnalyzerThirdOctave),
         OZSpectrumAnalyzerThirdOctave::kSkinId,
         L"spectrumanalyzerthirdoctave.xml",
         L"OZ Spectrum Analyzer (1/3 Octave)",
         3,
         2,
         0,
         {{"monL", "false", "true"},
          {"monLR", "true", "false"},
          {"monR", "false", "false"},
          {"gain", "0.000000", "0.500000"},
          {"respFast", "true", "false"},
          {"respMedium", "false", "false"},
          {"respSlow", "false", "true"}},
         "",
         false,
         {},
         {}},
    };
    return s_vMembers;
}

std::string Label(const ::testing::TestParamInfo<MEMBER>& arg_rInfo)
{
    return arg_rInfo.param.pszLabel;
}

// The member's state from its element with these attributes (the vintage meter, which reads no
// element, from its default constructor).
StatePtr StateFor(const MEMBER& arg_rMember, const std::string& arg_sAttributes = std::string())
{
    if (!arg_rMember.pszType)
        return StatePtr(new OZVintageMeter::OZState());
    return StateOf(std::string("<device type=\"") + arg_rMember.pszType + "\" " + arg_sAttributes + "/>");
}

// The stimulus: left and right at different levels, with a sample of each sign.
WINAL::OZAudioBlocks Stimulus(uint32_t arg_nFrames)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(arg_nFrames, 0.05f, -0.03f);
    vBlocks[0].Samples()[arg_nFrames / 2] = -0.07f;
    vBlocks[1].Samples()[arg_nFrames / 3] = 0.02f;
    return vBlocks;
}

bool SameBits(const WINAL::OZAudioBlocks& arg_rvA, const WINAL::OZAudioBlocks& arg_rvB, uint32_t arg_nFrames)
{
    if (arg_rvA.size() != arg_rvB.size())
        return false;
    for (size_t i = 0; i < arg_rvA.size(); ++i)
    {
        if (std::memcmp(arg_rvA[i].Samples(), arg_rvB[i].Samples(), arg_nFrames * sizeof(float)) != 0)
            return false;
    }
    return true;
}

// The value a display shows: a meter's position and peak, a bar's value, a lamp's state, a read-out's
// glyphs.
std::string Shown(OZDevice& arg_rDevice, const char* arg_pszName)
{
    if (auto* pMeter = arg_rDevice.GetControl<OZPeakMeter>(arg_pszName))
        return std::to_string(pMeter->GetPosition()) + "/" + std::to_string(pMeter->GetPeak()) + "/" +
               std::to_string(pMeter->HasClip());
    if (auto* pBar = arg_rDevice.GetControl<OZProgressBar>(arg_pszName))
        return std::to_string(pBar->GetValue());
    if (auto* pLed = arg_rDevice.GetControl<OZLED>(arg_pszName))
        return std::to_string(pLed->GetState());
    if (auto* pReadout = arg_rDevice.GetControl<OZSSEG>(arg_pszName))
        return Readout(pReadout);
    return "missing";
}

std::vector<std::string> ShownAll(OZDevice& arg_rDevice, const MEMBER& arg_rMember)
{
    std::vector<std::string> vsShown;
    for (const char* pszName : arg_rMember.vsDisplays)
        vsShown.push_back(std::string(pszName) + "=" + Shown(arg_rDevice, pszName));
    return vsShown;
}

float MeterPosition(OZDevice& arg_rDevice, const char* arg_pszName)
{
    auto* pMeter = arg_rDevice.GetControl<OZPeakMeter>(arg_pszName);
    EXPECT_NE(pMeter, nullptr) << arg_pszName;
    return pMeter ? pMeter->GetPosition() : -1.0f;
}

class Members : public OZFixture, public ::testing::WithParamInterface<MEMBER>
{
protected:
    OZAutoInterface<OZDevice> Make(const IDevice::IState& arg_rState)
    {
        return DevicesTest::Make<OZDevice>(harness, arg_rState);
    }
};

}   // namespace

TEST_P(Members, TheFactoryMakesTheMemberFromItsTypeWithItsRecord)
{
    const MEMBER& rMember = GetParam();
    const StatePtr piState = StateFor(rMember);
    ASSERT_TRUE(piState);
    auto piDevice = Make(*piState);
    ASSERT_TRUE(piDevice);
    EXPECT_TRUE(typeid(*piDevice.PObject()) == *rMember.pDeviceClass);
    EXPECT_EQ(piDevice->GetInterface(), IDevice::kInterfaceOZ);
    const IDevice::INFO* pInfo = piDevice->GetInfo();
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->sName, rMember.pszName);
    EXPECT_EQ(pInfo->nType, rMember.nDeviceType);
    EXPECT_EQ(pInfo->nInputs, rMember.nInputs);
    EXPECT_EQ(pInfo->nOutputs, rMember.nOutputs);
    EXPECT_EQ(pInfo->bMidiIn + pInfo->b64Bit + pInfo->bPanel, 0u);
    if (rMember.pszType)
    {
        EXPECT_EQ(pInfo->sVendor, L"Ozmira");
        EXPECT_FALSE(pInfo->sUrl.empty());
    }
    else
    {
        EXPECT_TRUE(pInfo->sVendor.empty() && pInfo->sUrl.empty());
    }
    // Copies (paste, undo) go through the factory's clone of the device's own state.
    const StatePtr piClone(OZDeviceFactory::CloneState(piDevice->GetState()));
    ASSERT_TRUE(piClone);
    EXPECT_TRUE(typeid(*piClone) == typeid(*piDevice->GetState()));
    auto piCopy = Make(*piClone);
    ASSERT_TRUE(piCopy);
    EXPECT_TRUE(typeid(*piCopy.PObject()) == *rMember.pDeviceClass);
}

TEST_P(Members, TheStateIsWrittenInOrderWithLinksAndReadBack)
{
    const MEMBER& rMember = GetParam();
    ATTRIBUTES vExpected = {{"power", "false"}, {"powermidi", "0 1 7 0"}};
    std::string sAttributes = "power=\"false\" powermidi=\"0 1 7 0\" ";
    for (size_t i = 0; i < rMember.vBindings.size(); ++i)
    {
        const BINDING& rBinding = rMember.vBindings[i];
        sAttributes += std::string(rBinding.pszName) + "=\"" + rBinding.pszChanged + "\" ";
        vExpected.emplace_back(rBinding.pszName, rBinding.pszChanged);
        if (i == 0)
        {
            // The first value is learned: its link follows it.
            sAttributes += std::string(rBinding.pszName) + "midi=\"2 3 4 0\" ";
            vExpected.emplace_back(std::string(rBinding.pszName) + "midi", "2 3 4 0");
        }
    }
    if (rMember.pszType)
        vExpected.insert(vExpected.begin(), {"type", rMember.pszType});
    else
        vExpected.clear();   // the vintage meter writes nothing at all

    const StatePtr piState = StateFor(rMember, sAttributes);
    ASSERT_TRUE(piState);
    auto piDevice = Make(*piState);
    ASSERT_TRUE(piDevice);
    // Neither a colour nor the expanded flag is kept by these members.
    piDevice->OnColor(OZColor(0.2f, 0.4f, 0.6f, 1.0f), 0);
    piDevice->GetDeviceState().SetExpanded(1);
    const ATTRIBUTES vSaved = Saved(*piDevice);
    EXPECT_EQ(vSaved, vExpected);

    // Written, read back and written again: the same attributes.
    OZXmlElement rack = OZXmlElement::Create("rack");
    piDevice->SaveXml(rack);
    const StatePtr piRead(IDevice::CreateState(rack.FirstChild()));
    if (!rMember.pszType)
    {
        EXPECT_EQ(piRead, nullptr);   // no type: the vintage meter never comes back from a file
        return;
    }
    ASSERT_TRUE(piRead);
    EXPECT_TRUE(typeid(*piRead) == typeid(*piState));
    OZMIDI::ClearLinks();
    auto piReread = Make(*piRead);
    ASSERT_TRUE(piReread);
    EXPECT_EQ(Saved(*piReread), vExpected);
}

TEST_P(Members, AbsentAndNonFiniteValuesTakeTheDefaults)
{
    const MEMBER& rMember = GetParam();
    if (!rMember.pszType)
        GTEST_SKIP() << "reads no element";
    ATTRIBUTES vDefaults = {{"type", rMember.pszType}, {"power", "true"}};
    for (const BINDING& rBinding : rMember.vBindings)
        vDefaults.emplace_back(rBinding.pszName, rBinding.pszDefault);
    for (const char* pszValue : {"", "nan", "NaN", "inf", "-inf", "1e999", "-1e999"})
    {
        std::string sAttributes;
        if (*pszValue)
        {
            // Only numbers: a switch reads every text but "true" and "1" as off.
            for (const BINDING& rBinding : rMember.vBindings)
            {
                const std::string sDefault = rBinding.pszDefault;
                if (sDefault != "true" && sDefault != "false")
                    sAttributes += std::string(rBinding.pszName) + "=\"" + pszValue + "\" ";
            }
        }
        const StatePtr piState = StateFor(rMember, sAttributes);
        ASSERT_TRUE(piState) << pszValue;
        auto piDevice = Make(*piState);
        ASSERT_TRUE(piDevice) << pszValue;
        EXPECT_EQ(Saved(*piDevice), vDefaults) << "values \"" << pszValue << "\"";
    }
}

TEST_P(Members, PowerOffLeavesTheAudioAndEveryDisplayAlone)
{
    const MEMBER& rMember = GetParam();
    const StatePtr piState = StateFor(rMember, rMember.pszActive);
    auto piDevice = Make(*piState);
    ASSERT_TRUE(piDevice);
    auto* pPower = piDevice->GetControl<OZButtonSwitch>("power");
    ASSERT_NE(pPower, nullptr);
    pPower->SetValue(0);
    EXPECT_EQ(piDevice->GetControl<OZLED>("led_power")->GetState(), 0);
    const std::vector<std::string> vsBefore = ShownAll(*piDevice, rMember);

    // A sample above full scale too: no clip lamp lights either.
    WINAL::OZAudioBlocks vBlocks = Stimulus(64);
    vBlocks[0].Samples()[5] = 4.0f;
    WINAL::OZAudioBlocks vInput = Stimulus(64);
    vInput[0].Samples()[5] = 4.0f;
    piDevice->Process(vBlocks, DeviceTest::Time(64));
    EXPECT_TRUE(SameBits(vBlocks, vInput, 64));
    EXPECT_EQ(ShownAll(*piDevice, rMember), vsBefore);

    // And on again: the same buffer is processed.
    pPower->SetValue(1);
    piDevice->Process(vBlocks, DeviceTest::Time(64));
    EXPECT_EQ(!SameBits(vBlocks, vInput, 64), rMember.bChangesAudio);
}

TEST_P(Members, WithoutAPowerSwitchInItsSkinTheDeviceProcesses)
{
    const MEMBER& rMember = GetParam();
    RegisterSkinWithout(folder, rMember.nSkinId, rMember.pszSkin, {"power", "led_power"});
    // Even a state saved switched off: with no switch there is no way to switch it on.
    StatePtr piState = StateFor(rMember, std::string(rMember.pszActive) + " power=\"false\"");
    dynamic_cast<OZDevice::OZDeviceState&>(*piState).GetPower().SetValue(0);
    auto piDevice = Make(*piState);
    ASSERT_TRUE(piDevice);
    EXPECT_EQ(piDevice->GetControl<OZButtonSwitch>("power"), nullptr);
    EXPECT_EQ(piDevice->IsPowerOn(), 1u);

    WINAL::OZAudioBlocks vBlocks = Stimulus(64);
    const WINAL::OZAudioBlocks vInput = Stimulus(64);
    piDevice->Process(vBlocks, DeviceTest::Time(64));
    EXPECT_EQ(!SameBits(vBlocks, vInput, 64), rMember.bChangesAudio);
    for (const char* pszMeter : rMember.vsMeters)
        EXPECT_GT(MeterPosition(*piDevice, pszMeter), 0.0f) << pszMeter;
    // The state still writes the value it holds.
    if (rMember.pszType)
    {
        EXPECT_EQ(Saved(*piDevice)[1], (std::pair<std::string, std::string>("power", "false")));
    }
}

TEST_P(Members, AVectorOfFewerBlocksThanTheDeviceReadsIsLeftAlone)
{
    const MEMBER& rMember = GetParam();
    const StatePtr piState = StateFor(rMember, rMember.pszActive);
    auto piDevice = Make(*piState);
    ASSERT_TRUE(piDevice);
    for (uint32_t nCount : {0u, 1u})
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Blocks(nCount, 64, 0.5f);
        piDevice->Process(vBlocks, DeviceTest::Time(64));
        EXPECT_TRUE(SameBits(vBlocks, DeviceTest::Blocks(nCount, 64, 0.5f), 64)) << nCount;
        for (const char* pszMeter : rMember.vsMeters)
        {
            // The vintage meter reads what there is: one block drives its left meter.
            const bool bMoves = nCount == 1 && !rMember.pszType && std::string(pszMeter) == "peakl";
            EXPECT_EQ(MeterPosition(*piDevice, pszMeter) > 0.0f, bMoves) << nCount << " " << pszMeter;
        }
    }
}

TEST_P(Members, ABlockLongerThanThePiecesIsProcessedWhole)
{
    const MEMBER& rMember = GetParam();
    const uint32_t nFrames = 20000;
    const StatePtr piState = StateFor(rMember, rMember.pszActive);
    auto piWhole = Make(*piState);
    auto piSteps = Make(*piState);
    ASSERT_TRUE(piWhole && piSteps);
    // A signal that differs from frame to frame, so that every frame's result shows.
    WINAL::OZAudioBlocks vWhole = DeviceTest::Silence(2, nFrames);
    for (uint32_t i = 0; i < nFrames; ++i)
    {
        vWhole[0].Samples()[i] = 0.4f * std::sin(0.001f * static_cast<float>(i));
        vWhole[1].Samples()[i] = 0.05f * std::cos(0.0007f * static_cast<float>(i));
    }
    vWhole[0].Samples()[nFrames - 1] = 0.9f;   // the loudest sample is the very last one
    WINAL::OZAudioBlocks vInput = DeviceTest::Silence(2, nFrames);
    for (int c = 0; c < 2; ++c)
        std::memcpy(vInput[c].Samples(), vWhole[c].Samples(), nFrames * sizeof(float));
    piWhole->Process(vWhole, DeviceTest::Time(nFrames));

    // The same signal in buffers of 1000 frames through a twin.
    WINAL::OZAudioBlocks vStep = DeviceTest::Silence(2, 1000);
    for (uint32_t nStart = 0; nStart < nFrames; nStart += 1000)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy(vStep[c].Samples(), vInput[c].Samples() + nStart, 1000 * sizeof(float));
        piSteps->Process(vStep, DeviceTest::Time(1000));
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ(std::memcmp(vStep[c].Samples(), vWhole[c].Samples() + nStart, 1000 * sizeof(float)), 0)
                << "channel " << c << " frames from " << nStart;
        }
    }
    EXPECT_EQ(ShownAll(*piWhole, rMember), ShownAll(*piSteps, rMember));
    for (const char* pszMeter : rMember.vsMeters)
        EXPECT_GT(MeterPosition(*piWhole, pszMeter), 0.0f) << pszMeter;
    if (auto* pRms = dynamic_cast<OZRMS*>(piWhole.PObject()))
    {
        auto* pSteps = dynamic_cast<OZRMS*>(piSteps.PObject());
        EXPECT_EQ(pRms->GetMeanSquareL(), pSteps->GetMeanSquareL());
        EXPECT_EQ(pRms->GetMeanSquareR(), pSteps->GetMeanSquareR());
        EXPECT_GT(pRms->GetMeanSquareL(), 0.0f);
    }
}

TEST_P(Members, ProcessAllocatesNothingOnTheAudioThread)
{
    const MEMBER& rMember = GetParam();
    const StatePtr piState = StateFor(rMember, rMember.pszActive);
    auto piDevice = Make(*piState);
    ASSERT_TRUE(piDevice);
    // Loud enough for every lamp and bar; then a quiet buffer.
    WINAL::OZAudioBlocks vLoud = DeviceTest::Pair(512, 1.5f, -1.5f);
    WINAL::OZAudioBlocks vQuiet = Stimulus(512);
    uint64_t nAllocations = 1;
    std::string sWhat;
    std::thread audio([&] {
        OZTest::OZAllocationCounter counter;
        for (int i = 0; i < 8; ++i)
            piDevice->Process(i % 2 ? vQuiet : vLoud, DeviceTest::Time(512));
        counter.Disarm();
        nAllocations = counter.Total();
        sWhat = counter.Describe();
    });
    audio.join();
    EXPECT_EQ(nAllocations, 0u) << sWhat;
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, Members, ::testing::ValuesIn(AllMembers()), Label);
