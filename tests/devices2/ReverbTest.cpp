// The reverb device: the read-outs of its five wheels, the impulse through the network at the
// defaults and at width 0 (a mono reverb), the dry path alone, silence with both levels at 0, and the
// tail kept through power off.
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"

#include "devices/DevicesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace DevicesTest;

class Reverb : public OZFixture
{
protected:
    OZAutoInterface<OZReverb> MakeReverb(const std::string& arg_sAttributes = std::string())
    {
        const StatePtr piState = StateOf("<device type=\"reverb\" " + arg_sAttributes + "/>");
        return DevicesTest::Make<OZReverb>(harness, *piState);
    }
};

// A read-out's number as text, without blank cells and without a plus sign.
std::string Number(OZDevice& arg_rDevice, const char* arg_pszName)
{
    std::string s = Readout(arg_rDevice.GetControl<OZSSEG>(arg_pszName));
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '+'; }), s.end());
    return s;
}

// Both outputs of a unit impulse on the left input at frame 0, over arg_nFrames frames in blocks of 256.
void Impulse(OZReverb& arg_rReverb, uint32_t arg_nFrames, std::vector<float>& arg_rvfLeft,
             std::vector<float>& arg_rvfRight)
{
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 256);
    for (uint32_t nStart = 0; nStart < arg_nFrames; nStart += 256)
    {
        std::fill(vBlocks[0].Samples(), vBlocks[0].Samples() + 256, 0.0f);
        std::fill(vBlocks[1].Samples(), vBlocks[1].Samples() + 256, 0.0f);
        if (nStart == 0)
            vBlocks[0].Samples()[0] = 1.0f;
        arg_rReverb.Process(vBlocks, DeviceTest::Time(256));
        arg_rvfLeft.insert(arg_rvfLeft.end(), vBlocks[0].Samples(), vBlocks[0].Samples() + 256);
        arg_rvfRight.insert(arg_rvfRight.end(), vBlocks[1].Samples(), vBlocks[1].Samples() + 256);
    }
}

}   // namespace

TEST_F(Reverb, TheReadoutsShowTheWheelsValues)
{
    auto piReverb = MakeReverb();
    ASSERT_TRUE(piReverb);
    // The defaults: dry silent (blank), wet 0 dB, room 84, damping 50, width 100.
    EXPECT_EQ(Number(*piReverb, "ssegDry"), "");
    EXPECT_EQ(Number(*piReverb, "ssegWet"), "0");
    EXPECT_EQ(Number(*piReverb, "ssegRoomSize"), "84");
    EXPECT_EQ(Number(*piReverb, "ssegDamp"), "50");
    EXPECT_EQ(Number(*piReverb, "ssegWidth"), "100");
    const OZReverbModel& rModel = piReverb->GetModel();
    EXPECT_FLOAT_EQ(rModel.GetWet(), 1.0f);
    EXPECT_FLOAT_EQ(rModel.GetRoomSize(), 0.84f);
    EXPECT_FLOAT_EQ(rModel.GetDamp(), 0.2f);

    const struct
    {
        const char* pszWheel;
        float fValue;
        const char* pszReadout;
        const char* pszExpected;
    } aCases[] = {
        {"dry", 0.25f, "ssegDry", "-5"},   // 20 log10(0.5) + 0.5 = -5.52, toward zero
        {"dry", 0.5f, "ssegDry", "0"},
        {"dry", 1.0f, "ssegDry", "6"},
        {"dry", 0.0f, "ssegDry", ""},
        {"wet", 1.0f, "ssegWet", "10"},
        {"wet", 0.0f, "ssegWet", ""},
        {"roomSize", 1.0f, "ssegRoomSize", "98"},
        {"roomSize", 0.0f, "ssegRoomSize", "70"},
        {"damp", 1.0f, "ssegDamp", "100"},
        {"damp", 0.0f, "ssegDamp", "0"},
        {"width", 0.25f, "ssegWidth", "25"},
    };
    for (const auto& rCase : aCases)
    {
        auto* pWheel = piReverb->GetControl<OZWheel>(rCase.pszWheel);
        ASSERT_NE(pWheel, nullptr) << rCase.pszWheel;
        pWheel->SetValue(rCase.fValue, 0);
        EXPECT_EQ(Number(*piReverb, rCase.pszReadout), rCase.pszExpected) << rCase.pszWheel << " " << rCase.fValue;
    }
    EXPECT_FLOAT_EQ(rModel.GetDry(), 0.0f);
    EXPECT_FLOAT_EQ(rModel.GetRoomSize(), 0.7f);
    EXPECT_FLOAT_EQ(rModel.GetWidth(), 0.25f);
}

TEST_F(Reverb, AnImpulseOnTheLeftReachesBothSidesAfterTheirCombs)
{
    auto piReverb = MakeReverb();
    ASSERT_TRUE(piReverb);
    std::vector<float> vfL, vfR;
    Impulse(*piReverb, 2048, vfL, vfR);
    for (uint32_t i = 0; i < 1116; ++i)
    {
        ASSERT_EQ(vfL[i], 0.0f) << i;
        ASSERT_EQ(vfR[i], 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(vfL[1116], 0.015f);
    EXPECT_FLOAT_EQ(vfR[1139], 0.015f);
    EXPECT_EQ(vfL[1139], 0.0f);
    EXPECT_EQ(vfR[1116], 0.0f);

    // Width 0: each side gets half of both, a mono reverb.
    auto piMono = MakeReverb("width=\"0\"");
    ASSERT_TRUE(piMono);
    vfL.clear();
    vfR.clear();
    Impulse(*piMono, 2048, vfL, vfR);
    for (uint32_t i : {1116u, 1139u})
    {
        EXPECT_FLOAT_EQ(vfL[i], 0.0075f) << i;
        EXPECT_FLOAT_EQ(vfR[i], 0.0075f) << i;
    }
}

TEST_F(Reverb, TheDryPathAloneAndSilenceWithBothLevelsAtZero)
{
    auto piDry = MakeReverb("dry=\"0.25\" wet=\"0\"");
    ASSERT_TRUE(piDry);
    for (int nBlock = 0; nBlock < 20; ++nBlock)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.4f, 0.2f);
        piDry->Process(vBlocks, DeviceTest::Time(256));
        for (uint32_t i = 0; i < 256; ++i)
        {
            ASSERT_FLOAT_EQ(vBlocks[0].Samples()[i], 0.2f) << nBlock << " " << i;
            ASSERT_FLOAT_EQ(vBlocks[1].Samples()[i], 0.1f) << nBlock << " " << i;
        }
    }
    auto piSilent = MakeReverb("dry=\"0\" wet=\"0\"");
    ASSERT_TRUE(piSilent);
    for (int nBlock = 0; nBlock < 20; ++nBlock)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.9f, -0.7f);
        piSilent->Process(vBlocks, DeviceTest::Time(256));
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_TRUE(vBlocks[0].Samples()[i] == 0.0f && vBlocks[1].Samples()[i] == 0.0f) << nBlock << " " << i;
    }
}

TEST_F(Reverb, TheTailOutlastsAPowerBreak)
{
    auto piReverb = MakeReverb();
    ASSERT_TRUE(piReverb);
    std::vector<float> vfL, vfR;
    Impulse(*piReverb, 512, vfL, vfR);   // the impulse is in the combs, nothing out yet
    auto* pPower = piReverb->GetControl<OZButtonSwitch>("power");
    pPower->SetValue(0);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, 256);
    piReverb->Process(vBlocks, DeviceTest::Time(256));
    pPower->SetValue(1);
    // The network stood still for one block: comb 0 answers 1116 processed frames after the impulse.
    vfL.clear();
    vfR.clear();
    Impulse(*piReverb, 1024, vfL, vfR);
    // Impulse() puts a second impulse at its start, 512 frames after the first.
    EXPECT_FLOAT_EQ(vfL[1116 - 512], 0.015f);
}
