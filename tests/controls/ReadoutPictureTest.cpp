// Meters, a seven-segment read-out, a track bar, a progress bar, a ruler and a scope built from skin
// XML and drawn by the CPU back end: bars, glyphs and handles land where they should, and the frame
// is saved as controls-readouts.png beside the test program for a look.
#include "controls/ReadoutTestSupport.h"
#include "gui/SkinPictureScene.h"
#include "gui/controls/OZDisplay.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZRuler.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const uint32_t kPanel = 0xFF202830u;
const uint32_t kMeterBack = 0xFF101010u;
const uint32_t kGlyphOff = 0xFF281010u;
const uint32_t kGlyphOn = 0xFFFF4020u;
const uint32_t kTrack = 0xFF505050u;
const uint32_t kHandle = 0xFFE0E0E0u;
const uint32_t kBarBack = 0xFF303030u;
const uint32_t kBar = 0xFF3060E0u;

const char* const kStyles = R"(<styles>
  <para name="small" color="FFC0C0C0" fontScale="0.8"/>
  <sseg name="digits" image="glyphs"/>
  <track name="slider" handleSize="12 20" handleBkgndDef="handle"/>
</styles>)";

const char* const kSkin = R"(<form>
  <image rect="0 0 300 200" image="panel"/>
  <peakMeter id="left" rect="20 20 16 160" min_db="-60" bkgnd="meterbg" stripe="meterstripe"/>
  <peakMeter id="right" rect="40 20 16 160" min_db="-60" bkgnd="meterbg" stripe="meterstripe"/>
  <ruler id="scale" rect="58 20 20 160" symmetry="l" tickLength_01="0.4" tickInterval_px="40" min="-60" max="0"
    para="small"/>
  <sseg id="number" style="digits" rect="90 20 96 24" digits="6" sign="-" leadingZero="false"/>
  <track id="position" style="slider" rect="90 60 200 20" bkgnd="track"/>
  <progressBar id="cpu" rect="90 90 200 16" bkgnd="barbg" stripe="bar" para="small"/>
  <display id="scope" rect="90 120 200 60" bkgnd="scopebg" color_l="FF40FF40" maxscaley="25"/>
</form>)";

// The meter stripe: green at the bottom to red at the top.
uint32_t StripeAt(uint32_t arg_nRow)
{
    const uint32_t nRed = 255 * (155 - arg_nRow) / 155;
    return 0xFF000000u | (nRed << 16) | ((255 - nRed) << 8) | 0x20;
}

// A 16 x 24 seven-segment glyph: 0-9, blank, empty sign, minus, plus.
bool Lit(uint32_t arg_nGlyph, uint32_t x, uint32_t y)
{
    static const uint8_t kMasks[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D,
                                     0x07, 0x7F, 0x6F, 0x00, 0x00, 0x40, 0x40};
    const uint8_t nMask = kMasks[arg_nGlyph];
    const bool bSegments[7] = {
        y >= 1 && y <= 2 && x >= 3 && x <= 12,      // a
        x >= 13 && x <= 14 && y >= 3 && y <= 10,    // b
        x >= 13 && x <= 14 && y >= 13 && y <= 20,   // c
        y >= 21 && y <= 22 && x >= 3 && x <= 12,    // d
        x >= 1 && x <= 2 && y >= 13 && y <= 20,     // e
        x >= 1 && x <= 2 && y >= 3 && y <= 10,      // f
        y >= 11 && y <= 12 && x >= 3 && x <= 12,    // g
    };
    for (int s = 0; s < 7; ++s)
    {
        if ((nMask >> s & 1) && bSegments[s])
            return true;
    }
    return arg_nGlyph == 13 && x >= 7 && x <= 8 && y >= 6 && y <= 17;
}

// The stripe's gradient and the small font blend a little more loosely.
constexpr int kLoose = 2;

TEST(ReadoutPicture, DrawnByTheCpuBackEnd)
{
    GuiTest::SkinPictureScene scene;
    scene.AddFlat(L"panel", 20, 20, kPanel);
    scene.AddFlat(L"meterbg", 16, 160, kMeterBack, "margins=\"2 2\"");
    scene.AddImage(L"meterstripe",
                   GraphicsTest::MakePng(12, 156, false, [](uint32_t, uint32_t y) { return StripeAt(y); }));
    scene.AddImage(
        L"glyphs",
        GraphicsTest::MakePng(16 * 14, 24, false,
                              [](uint32_t x, uint32_t y) { return Lit(x / 16, x % 16, y) ? kGlyphOn : kGlyphOff; }),
        "frames=\"16 24 14\"");
    scene.AddFlat(L"track", 20, 20, kTrack);
    scene.AddFlat(L"handle", 12, 20, kHandle);
    scene.AddFlat(L"barbg", 20, 16, kBarBack, "margins=\"2 2\"");
    scene.AddFlat(L"bar", 196, 12, kBar);
    scene.AddFlat(L"scopebg", 20, 20, 0xFF000000u);
    ASSERT_TRUE(scene.Start());

    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(kStyles));
    OZSkin::LoadStyles(styles.GetRoot());
    OZWinUIContext context;
    auto piTop = GuiTest::NewRoot();
    auto* pPanel = GuiTest::NewChild<OZControl>(piTop.PObject());
    pPanel->SetBounds(0, 0, 300, 200);
    piTop->SetRenderer(scene.Renderer());
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kSkin));
    OZControl::CreateControls(doc.GetRoot(), pPanel, &context);

    context.GetControl<OZPeakMeter>("left")->SetLevel(1.0f);
    context.GetControl<OZPeakMeter>("right")->SetLevel(0.1f);   // -20 dB: two thirds
    context.GetControl<OZSSEG>("number")->SetNumber(-1234);
    context.GetControl<OZTrackBar>("position")->SetValue(0.25f, 0);
    context.GetControl<OZProgressBar>("cpu")->Fire(0.5f, 0);
    context.GetControl<OZProgressBar>("cpu")->SetText(L"CPU 50 %");
    auto* pScope = context.GetControl<OZDisplay>("scope");
    pScope->SetScale(1.0f, 1);   // 25 pixels per unit
    std::vector<float> vfWave(200);
    for (size_t i = 0; i < vfWave.size(); ++i)
        vfWave[i] = std::sin(static_cast<float>(i) * 0.1f);
    pScope->PushBlock(vfWave.data(), vfWave.size(), 0);   // the shape, taken over at the first frame

    ASSERT_TRUE(scene.Draw(
        300, 200,
        [&](int arg_nFrame) {
            if (arg_nFrame == 1)
                pScope->PushBlock(vfWave.data(), vfWave.size(), 0);
            pPanel->Render(0);   // the same time: meters do not fall between the frames
        },
        2));
    const auto Pixel = [&](int32_t arg_nX, int32_t arg_nY) { return scene.Pixel(arg_nX, arg_nY); };
    scene.Save(L"controls-readouts.png");

    // Meters: the full one shows its stripe at the top, the other starts two thirds down.
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(26, 30), StripeAt(8), kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(21, 30), kMeterBack, kLoose));   // the margin
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(46, 40), kMeterBack, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(46, 150), StripeAt(128), kLoose));
    // Seven segments: a minus in the sign cell, a 4 in the last (g lit, a dark).
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(90 + 7, 20 + 11), kGlyphOn, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(90 + 7, 20 + 1), kGlyphOff, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(170 + 7, 20 + 11), kGlyphOn, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(170 + 7, 20 + 1), kGlyphOff, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(170 + 1, 20 + 5), kGlyphOn, kLoose));
    // Track bar: the handle a quarter along the travel, the track elsewhere.
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(90 + 47 + 6, 70), kHandle, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(250, 70), kTrack, kLoose));
    // Progress bar: half full inside its margins.
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(170, 100), kBar, kLoose));
    EXPECT_TRUE(GuiTest::NearArgb(Pixel(250, 100), kBarBack, kLoose));
    // The scope and the ruler leave pixels of other colours on their backgrounds.
    int nCurve = 0, nTicks = 0;
    for (int32_t y = 120; y < 180; ++y)
        for (int32_t x = 90; x < 290; ++x)
            nCurve += GuiTest::NearArgb(Pixel(x, y), 0xFF000000u, kLoose) ? 0 : 1;
    for (int32_t y = 20; y < 180; ++y)
        for (int32_t x = 58; x < 78; ++x)
            nTicks += GuiTest::NearArgb(Pixel(x, y), kPanel, kLoose) ? 0 : 1;
    EXPECT_GT(nCurve, 100);
    EXPECT_GT(nTicks, 20);
    // The ruler's labels stand whole in the band right of its ticks (x 66 to 77): text there, none in
    // its last column, where a label too wide for the band would be cut.
    int nLabels = 0, nAtEdge = 0;
    for (int32_t y = 20; y < 180; ++y)
    {
        for (int32_t x = 66; x < 78; ++x)
            nLabels += GuiTest::NearArgb(Pixel(x, y), kPanel, 24) ? 0 : 1;
        nAtEdge += GuiTest::NearArgb(Pixel(77, y), kPanel, 24) ? 0 : 1;
    }
    EXPECT_GT(nLabels, 20);
    EXPECT_EQ(nAtEdge, 0) << "a label cut at the ruler's edge";
    OZSkin::Clear();
}

}   // namespace
