// The transport's time readout: its digits, the end of the material it answers, the fields of a
// main form found by name when they exist, and a total asked for off the UI thread, which only
// marks it stale until Refresh.
#include "TapeDeckTestSupport.h"

#include "devices/OZTimeReadout.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"

#include <thread>

using namespace TapeDeckTest;

namespace {

class OZLongest : public IAudioMaxTimes
{
public:
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override
    {
        ++nAsked;
        arg_rsTimes = sTime;
    }
    OZAudioTime sTime;
    int nAsked = 0;
};

// The number a seven-segment field shows (blank cells left out).
int32_t Shown(const char* arg_pszName)
{
    OZSSEG* pField = OZWinUIContext::_sDefault.GetControl<OZSSEG>(arg_pszName);
    if (!pField)
        return -1;
    int32_t n = 0;
    for (size_t i = 0; i < pField->GetCellCount(); ++i)
    {
        const uint8_t nGlyph = pField->GetGlyph(i);
        if (nGlyph < 10)
            n = n * 10 + nGlyph;
    }
    return n;
}

// The main form's transport fields, registered program-wide as the main window's are.
const char* const kMainForm = R"(<form>
  <container rect="0 0 400 60">
    <sseg id="trans_min" style="device" digits="2" rect="0 0 20 16"/>
    <sseg id="trans_sec" style="device" digits="2" rect="22 0 20 16"/>
    <sseg id="trans_msec" style="device" digits="2" rect="44 0 20 16"/>
    <sseg id="transtotal_min" style="device" digits="2" rect="80 0 20 16"/>
    <sseg id="transtotal_sec" style="device" digits="2" rect="102 0 20 16"/>
    <sseg id="transtotal_msec" style="device" digits="2" rect="124 0 20 16"/>
    <track id="transseek" style="device" rect="0 24 300 20"/>
  </container>
</form>)";

struct TimeReadout : public OZFixture
{
};

}   // namespace

TEST_F(TimeReadout, Digits)
{
    const struct
    {
        uint64_t nSamples;
        uint32_t nRate;
        uint32_t nMin, nSec, nHundredths;
    } aCases[] = {
        {2880000, 48000, 1, 0, 0},          {2646000, 44100, 1, 0, 0}, {66150, 44100, 0, 1, 50},
        {48000 * 61 + 480, 48000, 1, 1, 1}, {123456, 0, 0, 0, 0},
    };
    for (const auto& c : aCases)
    {
        const OZTimeReadout::DIGITS s = OZTimeReadout::DigitsOf(c.nSamples, c.nRate);
        EXPECT_EQ(s.nMinutes, c.nMin) << c.nSamples;
        EXPECT_EQ(s.nSeconds, c.nSec) << c.nSamples;
        EXPECT_EQ(s.nHundredths, c.nHundredths) << c.nSamples;
    }
}

TEST_F(TimeReadout, AnswersTheEndOfTheMaterialUnlessItRecords)
{
    OZLongest longest;
    OZTimeReadout readout(&longest);
    readout.SampleRateSet(48000);
    // No material: no end, wherever the position is.
    EXPECT_EQ(readout.SetPosition(0), 1);
    EXPECT_EQ(readout.SetPosition(1000000), 1);

    longest.sTime = OZAudioTime(2880000, 48000);
    readout.Update();
    const struct
    {
        uint64_t nPosition;
        uint32_t bRecording;
        int nAnswer;
    } aCases[] = {
        {0, 0, 1}, {2879999, 0, 1}, {2880000, 0, 0}, {2880001, 0, 0}, {2880000, 1, 1}, {2900000, 1, 1},
    };
    for (const auto& c : aCases)
    {
        readout.bRecording = c.bRecording;
        EXPECT_EQ(readout.SetPosition(c.nPosition), c.nAnswer) << c.nPosition << " " << c.bRecording;
    }
    readout.bRecording = 0;
    readout.nStatus = OZTimeReadout::kStatusRecording | OZTimeReadout::kStatusRunning;
    EXPECT_EQ(readout.SetPosition(2880000), 1);
}

TEST_F(TimeReadout, ShowsTheMainFormsFieldsWhenTheyExist)
{
    OZLongest longest;
    longest.sTime = OZAudioTime(2880000, 48000);
    OZTimeReadout readout(&longest);
    readout.SampleRateSet(48000);
    // Without a main form nothing is shown, and nothing breaks.
    readout.Update();
    EXPECT_EQ(readout.SetPosition(1440000), 1);

    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kMainForm));
    OZControl::CreateControls(doc.GetRoot(), harness.Parent(), &OZWinUIContext::_sDefault);
    ASSERT_NE(OZWinUIContext::_sDefault.GetControl<OZSSEG>("trans_min"), nullptr);
    readout.Update();
    EXPECT_EQ(Shown("transtotal_min"), 1);
    EXPECT_EQ(Shown("transtotal_sec"), 0);
    EXPECT_EQ(Shown("transtotal_msec"), 0);
    EXPECT_EQ(Shown("trans_min"), 0);
    EXPECT_EQ(Shown("trans_sec"), 30);
    OZTrackBar* pSeek = OZWinUIContext::_sDefault.GetControl<OZTrackBar>("transseek");
    ASSERT_NE(pSeek, nullptr);
    EXPECT_FLOAT_EQ(pSeek->GetValue(), 0.5f);
    readout.SetPosition(72000);   // 1.5 s
    EXPECT_EQ(Shown("trans_sec"), 1);
    EXPECT_EQ(Shown("trans_msec"), 50);

    // Off the UI thread: the position is kept, the total only marked stale; Refresh on the UI
    // thread asks the racks and shows both.
    longest.sTime = OZAudioTime(48000 * 125, 48000);
    const int nAsked = longest.nAsked;
    std::thread([&] {
        readout.Update();
        readout.SetPosition(48000 * 62);
    }).join();
    EXPECT_EQ(longest.nAsked, nAsked);
    EXPECT_EQ(readout.IsTotalStale(), 1u);
    EXPECT_EQ(Shown("trans_min"), 0);
    readout.Refresh();
    EXPECT_EQ(longest.nAsked, nAsked + 1);
    EXPECT_EQ(readout.IsTotalStale(), 0u);
    EXPECT_EQ(Shown("transtotal_min"), 2);
    EXPECT_EQ(Shown("transtotal_sec"), 5);
    EXPECT_EQ(Shown("trans_min"), 1);
    EXPECT_EQ(Shown("trans_sec"), 2);
    EXPECT_FLOAT_EQ(pSeek->GetValue(), 62.0f / 125.0f);
}
