// Meters, a seven-segment read-out, a track bar, a progress bar, a ruler and a scope built from skin
// XML and drawn by the CPU back end: bars, glyphs and handles land where they should, and the frame
// is saved as controls-readouts.png beside the test program for a look.
#include "controls/ReadoutTestSupport.h"
#include "graphics/GraphicsTestSupport.h"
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
#include <cstdlib>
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

bool Near(uint32_t arg_nA, uint32_t arg_nB)
{
    for (int nShift = 0; nShift < 32; nShift += 8)
    {
        if (std::abs(static_cast<int>((arg_nA >> nShift) & 0xFF) - static_cast<int>((arg_nB >> nShift) & 0xFF)) > 2)
            return false;
    }
    return true;
}

OZStrW ProgramFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    OZStrW sPath = szPath;
    return sPath.substr(0, sPath.find_last_of(L"\\/") + 1);
}

TEST(ReadoutPicture, DrawnByTheCpuBackEnd)
{
    GraphicsTest::TempFolder oTemp;
    const auto Solid = [&](const wchar_t* arg_pszFile, uint32_t arg_nWidth, uint32_t arg_nHeight, uint32_t arg_nColor) {
        oTemp.Write(arg_pszFile, GraphicsTest::MakePng(arg_nWidth, arg_nHeight, false,
                                                       [=](uint32_t, uint32_t) { return arg_nColor; }));
    };
    Solid(L"panel.png", 20, 20, kPanel);
    Solid(L"meterbg.png", 16, 160, kMeterBack);
    oTemp.Write(L"meterstripe.png",
                GraphicsTest::MakePng(12, 156, false, [](uint32_t, uint32_t y) { return StripeAt(y); }));
    oTemp.Write(L"glyphs.png", GraphicsTest::MakePng(16 * 14, 24, false, [](uint32_t x, uint32_t y) {
                    return Lit(x / 16, x % 16, y) ? kGlyphOn : kGlyphOff;
                }));
    Solid(L"track.png", 20, 20, kTrack);
    Solid(L"handle.png", 12, 20, kHandle);
    Solid(L"barbg.png", 20, 16, kBarBack);
    Solid(L"bar.png", 196, 12, kBar);
    Solid(L"scopebg.png", 20, 20, 0xFF000000u);
    const std::string sFolder(oTemp.Path().begin(), oTemp.Path().end());
    oTemp.Write(L"images.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin path=\"" + sFolder +
                                   "\"><panel>panel</panel><meterbg margins=\"2 2\">meterbg</meterbg>"
                                   "<meterstripe>meterstripe</meterstripe><glyphs frames=\"16 24 14\">glyphs</glyphs>"
                                   "<track>track</track><handle>handle</handle><barbg margins=\"2 2\">barbg</barbg>"
                                   "<bar>bar</bar><scopebg>scopebg</scopebg></skin>");

    OZWinUI* pRoot = new OZWinUI();
    OZAutoInterface<OZWinUI> piRoot(pRoot);
    pRoot->Release();
    OZAutoInterface<WINGL::IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    ASSERT_TRUE(piGL);
    piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{oTemp.File(L"images.xml")});
    piRoot->SetRenderer(piGL);
    IRenderer* pHolder = new IRenderer(OZAutoInterface<IWinUI>(piRoot));
    OZAutoInterface<IRenderer> piRenderer(pHolder);
    pHolder->Release();

    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(kStyles));
    OZSkin::LoadStyles(styles.GetRoot());
    OZWinUIContext context;
    auto piTop = GuiTest::NewRoot();
    auto* pPanel = GuiTest::NewChild<OZControl>(piTop.PObject());
    pPanel->SetBounds(0, 0, 300, 200);
    piTop->SetRenderer(piRenderer);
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

    OZAutoInterface<WINGL::ISurface> piFrame = piGL->CreateSurfaceSized(300, 200);
    for (int nFrame = 0; nFrame < 2; ++nFrame)
    {
        if (nFrame == 1)
            pScope->PushBlock(vfWave.data(), vfWave.size(), 0);
        piFrame->BeginRender(WINGL::kAlphaTransparent, 1);
        piFrame->Clear();
        pPanel->Render(0);   // the same time: meters do not fall between the frames
        piFrame->EndRender();
    }
    WINGL::OZSurfaceCPU* pFrame = GraphicsTest::Cpu(piFrame);
    ASSERT_NE(pFrame, nullptr);
    const auto Pixel = [pFrame](int32_t arg_nX, int32_t arg_nY) { return GraphicsTest::At(pFrame, arg_nX, arg_nY); };
    OZTestFolder::WriteBytes(ProgramFolder() + L"controls-readouts.png",
                             GraphicsTest::MakePng(300, 200, false, [&](uint32_t x, uint32_t y) {
                                 return Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
                             }));

    // Meters: the full one shows its stripe at the top, the other starts two thirds down.
    EXPECT_TRUE(Near(Pixel(26, 30), StripeAt(8)));
    EXPECT_TRUE(Near(Pixel(21, 30), kMeterBack));   // the margin
    EXPECT_TRUE(Near(Pixel(46, 40), kMeterBack));
    EXPECT_TRUE(Near(Pixel(46, 150), StripeAt(128)));
    // Seven segments: a minus in the sign cell, a 4 in the last (g lit, a dark).
    EXPECT_TRUE(Near(Pixel(90 + 7, 20 + 11), kGlyphOn));
    EXPECT_TRUE(Near(Pixel(90 + 7, 20 + 1), kGlyphOff));
    EXPECT_TRUE(Near(Pixel(170 + 7, 20 + 11), kGlyphOn));
    EXPECT_TRUE(Near(Pixel(170 + 7, 20 + 1), kGlyphOff));
    EXPECT_TRUE(Near(Pixel(170 + 1, 20 + 5), kGlyphOn));
    // Track bar: the handle a quarter along the travel, the track elsewhere.
    EXPECT_TRUE(Near(Pixel(90 + 47 + 6, 70), kHandle));
    EXPECT_TRUE(Near(Pixel(250, 70), kTrack));
    // Progress bar: half full inside its margins.
    EXPECT_TRUE(Near(Pixel(170, 100), kBar));
    EXPECT_TRUE(Near(Pixel(250, 100), kBarBack));
    // The scope and the ruler leave pixels of other colours on their backgrounds.
    int nCurve = 0, nTicks = 0;
    for (int32_t y = 120; y < 180; ++y)
        for (int32_t x = 90; x < 290; ++x)
            nCurve += Near(Pixel(x, y), 0xFF000000u) ? 0 : 1;
    for (int32_t y = 20; y < 180; ++y)
        for (int32_t x = 58; x < 78; ++x)
            nTicks += Near(Pixel(x, y), kPanel) ? 0 : 1;
    EXPECT_GT(nCurve, 100);
    EXPECT_GT(nTicks, 20);
    OZSkin::Clear();
}

}   // namespace
