// The main window as each graphics back end that the program may pick by itself draws it, against
// the CPU back end's picture of the same window: every pixel within a small tolerance, but for the
// read-outs that measure the machine or name the back end, and the mixer's strips with their
// controls showing. Each back end leaves three pictures beside the test program: the CPU back end's,
// its own and their difference (black where they agree, grey where read-outs are left out).
#include "support/ProductTestFixture.h"
#include "support/OZTestPointer.h"
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "WinGL/WinGLFirstChoice.h"
#include "app/product/OZProduct.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLabel.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace WindowTest;

const wchar_t* const kCompany = L"NorvaneTest-backends";

// The main window's client size: the default workspace shows its panels and the mixer's first strips.
constexpr int32_t kWidth = 1152;
constexpr int32_t kHeight = 921;
// How far a back end's pixel may stray from the CPU back end's, in each of red, green and blue:
// blending rounds differently, by a step or two.
constexpr int kTolerance = 6;
// The strips checked for their controls: the first ones, all inside the mixer's view.
constexpr uint32_t kStrips = 8;

// The main form's read-outs that differ between two starts whatever draws them: the usage bars
// (processor and memory), the lamp that fades with the time since audio last came, and the status
// line, which names the back end.
const char* const kReadouts[] = {"usagecpugui", "usagecpuaudio", "usagemem", "monitor_interfaceonline", "lbl_status"};

const char* NameOf(WINGL::eAPI arg_eApi)
{
    switch (arg_eApi)
    {
    case WINGL::eAPI_D3D11FL11: return "Direct3D11Level11_0";
    case WINGL::eAPI_D3D11FL101: return "Direct3D11Level10_1";
    case WINGL::eAPI_D3D11FL10: return "Direct3D11Level10_0";
    case WINGL::eAPI_D3D10: return "Direct3D10";
    case WINGL::eAPI_OGL: return "OpenGL";
    case WINGL::eAPI_D3D09: return "Direct3D9";
    default: return "Other";
    }
}

OZStrW WideOf(const std::string& arg_s)
{
    return OZStrW(arg_s.begin(), arg_s.end());
}

// One start's picture with what the comparison leaves out and where the strips lie.
struct PICTURE
{
    OZScreenshot shot;
    std::vector<OZRect> vrcReadouts;
    std::vector<OZRect> vrcStrips;
    OZStrW sDescription;
    OZStrW sWhy;   // why no back end started

    bool IsReadout(int32_t arg_x, int32_t arg_y) const
    {
        for (const OZRect& rc : vrcReadouts)
        {
            if (arg_x >= rc.left && arg_x < rc.left + rc.width && arg_y >= rc.top && arg_y < rc.top + rc.height)
                return true;
        }
        return false;
    }
};

bool SamePicture(const PICTURE& arg_rA, const std::vector<uint32_t>& arg_rvB)
{
    if (arg_rA.shot.vPixels.size() != arg_rvB.size())
        return false;
    for (int32_t y = 0; y < arg_rA.shot.nHeight; ++y)
        for (int32_t x = 0; x < arg_rA.shot.nWidth; ++x)
        {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(arg_rA.shot.nWidth) + x;
            if (arg_rA.shot.vPixels[i] != arg_rvB[i] && !arg_rA.IsReadout(x, y))
                return false;
        }
    return true;
}

// The strip shows its controls: hardly a pixel of it is black, and its knobs' light faces are there.
::testing::AssertionResult StripShows(const OZScreenshot& arg_rShot, const OZRect& arg_rc)
{
    size_t nBlack = 0, nLight = 0, nAll = 0;
    for (int32_t y = arg_rc.top; y < arg_rc.top + arg_rc.height; ++y)
        for (int32_t x = arg_rc.left; x < arg_rc.left + arg_rc.width; ++x)
        {
            if (!arg_rShot.Contains(x, y))
                continue;
            const uint32_t n = arg_rShot.At(x, y);
            const uint32_t r = (n >> 16) & 0xFF, g = (n >> 8) & 0xFF, b = n & 0xFF;
            ++nAll;
            nBlack += r <= 4 && g <= 4 && b <= 4;
            nLight += r >= 200 && g >= 200 && b >= 200;
        }
    if (nAll == 0 || nBlack * 10 > nAll || nLight < 50)
        return ::testing::AssertionFailure() << "strip at (" << arg_rc.left << ", " << arg_rc.top << "): " << nBlack
                                             << " of " << nAll << " pixels black, " << nLight << " light";
    return ::testing::AssertionSuccess();
}

class BackEndPicture : public ProductFixture, public ::testing::WithParamInterface<WINGL::eAPI>
{
protected:
    BackEndPicture() : ProductFixture(kCompany, L"BackEndPicture") {}
    ~BackEndPicture() override { Destroy(); }

    // The product started stand-alone on the back end, as Norvane.exe starts (the back end exists
    // before the panels are built; no driver is chosen, so no audio runs and the meters stand
    // still), its window placed and shown, pictured once two pictures in a row agree.
    PICTURE Start(int32_t arg_nApi)
    {
        PICTURE picture;
        OZAppWinUI::SetAppGL(arg_nApi);
        OZProduct& rProduct = CreateWith<OZLengthProduct>(nullptr, &CancelSettingsForm);
        if (!rProduct.IsValid() || !piRoot->GetRenderer()->IsValid())
        {
            picture.sWhy = rProduct.IsValid() ? L"no renderer; the log: " + log.Read()
                                              : L"no valid product; the log: " + log.Read();
            return picture;
        }
        picture.sDescription = (*piRoot->GetRenderer())->GetDescription();
        const HWND hwnd = rProduct.GetHwnd();
        // The pointer off the window: no control shows its hover look or hint.
        GuiTest::PlacePointer(kWidth + 40, kHeight + 40);
        MoveWindow(hwnd, 0, 0, kWidth, kHeight, TRUE);
        ShowWindow(hwnd, SW_SHOW);
        KeepOnTop(hwnd);
        PumpFor(400, kRunLoop);
        // A new project's tape deck is named after the clock: every start shows one name.
        if (OZChannel* pActive = rProduct.GetMixer()->GetActiveChannel(); pActive && pActive->GetRack())
        {
            const OZDeviceList& rDevices = pActive->GetRack()->GetDevices();
            for (size_t i = 0; i < rDevices.Size(); ++i)
            {
                auto* pDeck = dynamic_cast<OZTapeDeck*>(rDevices[i]);
                if (OZLabel* pTitle = pDeck ? pDeck->GetControl<OZLabel>("lbl_title") : nullptr)
                {
                    OZWinUI::OZLock lock;
                    pTitle->SetText(L"TapeDeck.wav");
                }
            }
        }
        for (const char* pszName : kReadouts)
        {
            if (OZControl* pControl = Control<OZControl>(pszName))
                picture.vrcReadouts.push_back(RectInWindow(pControl));
        }
        for (uint32_t i = 0; i < kStrips; ++i)
        {
            OZChannel* pChannel = rProduct.GetMixer()->GetChannel(i);
            if (pChannel && pChannel->GetPanel())
                picture.vrcStrips.push_back(RectInWindow(pChannel->GetPanel()));
        }
        picture.shot.vPixels = Capture(hwnd, picture.shot.nWidth, picture.shot.nHeight);
        for (int nLook = 0; nLook < 40; ++nLook)
        {
            PumpFor(250, kRunLoop);
            int32_t nWidth = 0, nHeight = 0;
            std::vector<uint32_t> vNow = Capture(hwnd, nWidth, nHeight);
            const bool bStill = SamePicture(picture, vNow);
            picture.shot.vPixels.swap(vNow);
            if (bStill)
                break;
        }
        return picture;
    }

    // The CPU back end's picture, taken once for every back end of the program.
    const PICTURE& Reference()
    {
        static PICTURE s_reference;
        if (s_reference.shot.vPixels.empty())
        {
            s_reference = Start(WINGL::eAPI_CPU);
            Destroy();
            TakeQuit();
        }
        return s_reference;
    }
};

TEST_P(BackEndPicture, DrawsTheMainWindowAsTheCpuBackEndDoes)
{
    const WINGL::eAPI eApi = GetParam();
    const std::string sName = NameOf(eApi);
    if (!WINGL::IsAvailable(eApi))
        GTEST_SKIP() << sName << " cannot be created on this system, so the program never picks it here";

    const PICTURE& rReference = Reference();
    ASSERT_EQ(rReference.sDescription, L"CPU");
    ASSERT_EQ(rReference.shot.nWidth, kWidth);
    ASSERT_EQ(rReference.shot.nHeight, kHeight);
    SavePixels(WideOf("backend_" + sName + "_cpu.png").c_str(), kWidth, kHeight, rReference.shot.vPixels);
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(rReference.shot));
    ASSERT_EQ(rReference.vrcStrips.size(), kStrips);
    for (const OZRect& rc : rReference.vrcStrips)
        EXPECT_TRUE(StripShows(rReference.shot, rc)) << "CPU";

    const PICTURE picture = Start(eApi);
    ASSERT_FALSE(picture.sDescription.empty())
        << "no back end started: " << std::string(picture.sWhy.begin(), picture.sWhy.end());
    EXPECT_NE(picture.sDescription, L"CPU");
    ASSERT_EQ(picture.shot.nWidth, kWidth);
    ASSERT_EQ(picture.shot.nHeight, kHeight);
    SavePixels(WideOf("backend_" + sName + ".png").c_str(), kWidth, kHeight, picture.shot.vPixels);

    // The difference: black where the two agree, the difference four times over where they do not.
    std::vector<uint32_t> vDifference(picture.shot.vPixels.size(), 0xFF000000u);
    size_t nOff = 0;
    int32_t nFirstX = -1, nFirstY = -1;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            if (rReference.IsReadout(x, y) || picture.IsReadout(x, y))
            {
                vDifference[i] = 0xFF404040u;
                continue;
            }
            const uint32_t a = rReference.shot.vPixels[i], b = picture.shot.vPixels[i];
            uint32_t nPixel = 0xFF000000u;
            for (int nShift = 0; nShift < 24; nShift += 8)
            {
                const int nDiff =
                    std::abs(static_cast<int>((a >> nShift) & 0xFF) - static_cast<int>((b >> nShift) & 0xFF));
                nPixel |= static_cast<uint32_t>(std::min(255, nDiff * 4)) << nShift;
            }
            vDifference[i] = nPixel;
            if (!ScreenshotCheck::NearRgb(a, b, kTolerance))
            {
                if (nOff++ == 0)
                    nFirstX = x, nFirstY = y;
            }
        }
    SavePixels(WideOf("backend_" + sName + "_difference.png").c_str(), kWidth, kHeight, vDifference);
    EXPECT_EQ(nOff, 0u) << "pixels further than " << kTolerance << " from the CPU back end's; the first at (" << nFirstX
                        << ", " << nFirstY << ")";

    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(picture.shot));
    ASSERT_EQ(picture.vrcStrips.size(), kStrips);
    for (const OZRect& rc : picture.vrcStrips)
        EXPECT_TRUE(StripShows(picture.shot, rc)) << sName;
}

INSTANTIATE_TEST_SUITE_P(FirstChoices, BackEndPicture, ::testing::ValuesIn(WINGL::g_aeFirstChoice),
                         [](const ::testing::TestParamInfo<WINGL::eAPI>& arg_rInfo) {
                             return std::string(NameOf(arg_rInfo.param));
                         });

}   // namespace
