// Read-outs that change every frame: 64 peak meters and 32 seven-segment displays painted by the CPU
// back end into a 1280 x 800 frame, in ms per frame; and what the audio thread pays per call to
// feed them (SetLevel must stay a few atomic operations).
#include "WinGL/IWinGL.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/IRenderer.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZSSEG.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"
#include "support/OZTestUiRoot.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace WINGL;

namespace {

// A 32-bit bottom-up BMP of the pixels the function gives (0xAARRGGBB).
void WriteBmp(const std::wstring& arg_sPath, uint32_t arg_nWidth, uint32_t arg_nHeight,
              uint32_t (*arg_fnPixel)(uint32_t, uint32_t))
{
    // Rows of 32-bit pixels are already multiples of four bytes, so the BMP needs no row padding:
    // 16 x 160 gives 10240 bytes.
    const uint32_t nImage = arg_nWidth * arg_nHeight * 4;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + nImage;
    info.biSize = sizeof(info);
    info.biWidth = static_cast<LONG>(arg_nWidth);
    info.biHeight = static_cast<LONG>(arg_nHeight);
    info.biPlanes = 1;
    info.biBitCount = 32;
    std::vector<uint32_t> vnPixels(arg_nWidth * arg_nHeight);
    // The function counts y from the top while the file stores the bottom row first: with a height
    // of 160, y = 0 lands in stored row 159.
    for (uint32_t y = 0; y < arg_nHeight; ++y)
        for (uint32_t x = 0; x < arg_nWidth; ++x)
            vnPixels[(arg_nHeight - 1 - y) * arg_nWidth + x] = arg_fnPixel(x, y);
    // A failed open is passed over silently here; main notices a missing stripe or glyph picture
    // only after its first frame.
    if (FILE* pFile = _wfopen(arg_sPath.c_str(), L"wb"))
    {
        std::fwrite(&file, sizeof(file), 1, pFile);
        std::fwrite(&info, sizeof(info), 1, pFile);
        std::fwrite(vnPixels.data(), 4, vnPixels.size(), pFile);
        std::fclose(pFile);
    }
}

uint32_t MeterBack(uint32_t, uint32_t)
{
    return 0xFF101010;
}

// Red at the top, greener going down: y = 0 gives 0xFFFF0000 and y = 155 gives 0xFF649B00. y must
// stay below 256, or 255 - y wraps; the picture is 156 rows high.
uint32_t MeterStripe(uint32_t, uint32_t y)
{
    return 0xFF000000 | ((255 - y) << 16) | (y << 8);
}

// x / 16 is the glyph cell, so the stripes flip from one cell to the next: on row 0, cell 0 is
// dark and cell 1 bright.
uint32_t Glyphs(uint32_t x, uint32_t y)
{
    return ((x / 16 + y) & 1) ? 0xFFFF4020 : 0xFF281010;
}

}   // namespace

int main()
{
    const OZTestFolder folder(L"bench-readouts");
    const std::wstring sFolder = folder.Path().substr(0, folder.Path().size() - 1);   // without the backslash
    WriteBmp(sFolder + L"\\meterbg.bmp", 16, 160, MeterBack);
    WriteBmp(sFolder + L"\\meterstripe.bmp", 12, 156, MeterStripe);
    WriteBmp(sFolder + L"\\glyphs.bmp", 16 * 14, 24, Glyphs);
    const std::string sNarrow(sFolder.begin(), sFolder.end());
    if (FILE* pFile = _wfopen((sFolder + L"\\images.xml").c_str(), L"wb"))
    {
        std::fprintf(pFile,
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin path=\"%s\"><meterbg margins=\"2 2\">meterbg"
                     "</meterbg><meterstripe>meterstripe</meterstripe><glyphs frames=\"16 24 14\">glyphs</glyphs>"
                     "</skin>",
                     sNarrow.c_str());
        // Closed before SetImageFiles is given the path, so the buffered text is on disk by then.
        std::fclose(pFile);
    }

    OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_CPU, nullptr, 1);
    piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{sFolder + L"\\images.xml"});
    OZAutoInterface<OZWinUI> piRoot = UiTest::NewRoot();
    piRoot->SetRenderer(piGL);
    OZAutoInterface<IRenderer> piRenderer = UiTest::NewRenderer(piRoot);

    // The displays below name the style "digits", so it is loaded before CreateControls builds
    // them.
    OZXmlDocument styles = OZXmlDocument::New();
    styles.Parse("<styles><sseg name=\"digits\" image=\"glyphs\"/></styles>");
    OZSkin::LoadStyles(styles.GetRoot());
    // Everything fits the 1280 x 800 panel without overlap: meter 63 spans x 1260 to 1276, and
    // display 31 sits at 1120, 320. A display's 128 pixels are eight glyphs of 16.
    std::string sSkin = "<form>";
    for (int i = 0; i < 64; ++i)
        sSkin += "<peakMeter id=\"m" + std::to_string(i) + "\" rect=\"" + std::to_string(20 * i) +
                 " 0 16 160\" min_db=\"-60\" bkgnd=\"meterbg\" stripe=\"meterstripe\" peakTickThickness_px=\"2\"/>";
    for (int i = 0; i < 32; ++i)
        sSkin += "<sseg id=\"s" + std::to_string(i) + "\" style=\"digits\" rect=\"" + std::to_string(160 * (i % 8)) +
                 " " + std::to_string(200 + 40 * (i / 8)) + " 128 24\" digits=\"8\" sign=\"-\"/>";
    sSkin += "</form>";

    // The smart pointer holds its own reference, so the one from new is given back at once.
    OZControl* pTop = new OZControl(nullptr);
    OZAutoInterface<OZControl> piTop(pTop);
    pTop->Release();
    OZControl* pPanel = new OZControl(pTop);
    pPanel->Release();
    pPanel->SetBounds(0, 0, 1280, 800);
    pTop->SetRenderer(piRenderer);
    OZWinUIContext context;
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Parse(sSkin);
    OZControl::CreateControls(doc.GetRoot(), pPanel, &context);
    std::vector<OZPeakMeter*> vpMeters;
    std::vector<OZSSEG*> vpDisplays;
    for (int i = 0; i < 64; ++i)
        vpMeters.push_back(context.GetControl<OZPeakMeter>("m" + std::to_string(i)));
    for (int i = 0; i < 32; ++i)
        vpDisplays.push_back(context.GetControl<OZSSEG>("s" + std::to_string(i)));

    OZAutoInterface<ISurface> piFrame = piGL->CreateSurfaceSized(1280, 800);
    // Begun once, outside fnFrame, so the measured frame is the clear and the controls' painting
    // alone.
    piFrame->BeginRender(kAlphaTransparent, 1);
    uint32_t nTime = 0;
    int32_t nFrame = 0;
    const auto fnFrame = [&] {
        ++nFrame;
        nTime += 10;
        // Levels run from 0 to 99 / 80 = 1.2375, past full scale. The step of 7 in 100 moves every
        // meter on every frame; meter 0 starts at 0.0875.
        for (size_t i = 0; i < vpMeters.size(); ++i)
            vpMeters[i]->SetLevel(static_cast<float>((nFrame * 7 + static_cast<int32_t>(i) * 13) % 100) / 80.0f);
        // The numbers take both signs: in frame 1 display 0 gets 1237 and display 31 gets
        // -3098484, which fills all eight cells with its sign.
        for (size_t i = 0; i < vpDisplays.size(); ++i)
            vpDisplays[i]->SetNumber(nFrame * 1237 - static_cast<int32_t>(i) * 99991);
        piFrame->Clear();
        pPanel->Render(nTime);
    };
    fnFrame();   // loads the pictures
    // Without this check a failed load would still yield a figure, but for frames painted without
    // their pictures. One meter and one display stand for the rest, which share the same images.
    if (!vpMeters[0]->GetStripeLook().material.textures[OZAnimStyle::kDiffuse] ||
        !vpDisplays[0]->GetCell(0)->GetLook().material.textures[OZAnimStyle::kDiffuse])
    {
        std::printf("the pictures did not load from %ls\n", sFolder.c_str());
        return 1;
    }
    OZBench::Report("64 peak meters + 32 sseg (8 cells) changing every frame", OZBench::Measure(fnFrame, 10) / 1e6,
                    "ms/frame");

    OZPeakMeter* pMeter = vpMeters[0];
    float fLevel = 0.001f;
    // Each call exceeds the last by 0.01 %, so it takes the rising path; only about one call in
    // 69,000 drops back to 0.001.
    OZBench::Report("SetLevel rising every call (audio thread)", OZBench::Measure([&] {
                        fLevel = fLevel < 1.0f ? fLevel * 1.0001f : 0.001f;
                        pMeter->SetLevel(fLevel);
                    }),
                    "ns/call");
    // Full level first, so that every 0.25 that follows is lower than what the meter was last
    // given at the start.
    pMeter->SetLevel(1.0f);
    OZBench::Report("SetLevel below the bar (audio thread)", OZBench::Measure([&] { pMeter->SetLevel(0.25f); }),
                    "ns/call");
    int32_t nNumber = 0;
    // Counting up makes each call bring a new number, so a repeated value cannot shorten the work.
    OZBench::Report("SSEG::SetNumber, 8 cells (audio thread)",
                    OZBench::Measure([&] { vpDisplays[0]->SetNumber(++nNumber); }), "ns/call");
    OZSkin::Clear();
    return 0;
}
