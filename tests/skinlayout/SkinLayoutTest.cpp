// The layout check of the default skin: every device panel and every form (the main window's is
// checked with the program in tests/productaudio) built from its file at its own size in a real
// window drawn by the CPU back end, then walked by OZLayoutCheck: no shown control leaves its
// parent, no two shown siblings overlap unless the skin lets them, no knob is larger than its place
// and no text is wider than its field without an ellipsis. A small skin made to break each rule must
// fail. The panels are saved as layout-devices.png and the forms as layout-forms.png for people to
// look at.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZFormGL.h"
#include "gui/OZFrame.h"

#include "support/OZDeviceHarness.h"
#include "support/OZLayoutCheck.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

const uint32_t kPanel = 0xFF30353Cu;       // a device panel's inside
const uint32_t kFormPanel = 0xFF2E333Au;   // a panel form's inside
const int32_t kGap = 8;

std::vector<OZStrW> FilesIn(const OZStrW& arg_sFolder)
{
    std::vector<OZStrW> vsFiles;
    WIN32_FIND_DATAW sFound = {};
    HANDLE hFind = FindFirstFileW((arg_sFolder + L"*.xml").c_str(), &sFound);
    for (BOOL b = hFind != INVALID_HANDLE_VALUE; b; b = FindNextFileW(hFind, &sFound))
        vsFiles.push_back(sFound.cFileName);
    if (hFind != INVALID_HANDLE_VALUE)
        FindClose(hFind);
    std::sort(vsFiles.begin(), vsFiles.end());
    return vsFiles;
}

std::string Narrow(const OZStrW& arg_s)
{
    return std::string(arg_s.begin(), arg_s.end());
}

// Pictures laid side by side in rows no wider than the sheet, saved as one PNG.
class OZSheet
{
public:
    explicit OZSheet(int32_t arg_nWidth) : _nWidth(arg_nWidth) {}
    void Add(const OZScreenshot& arg_rShot)
    {
        if (_nX > 0 && _nX + arg_rShot.nWidth > _nWidth)
        {
            _nX = 0;
            _nY += _nRow + kGap;
            _nRow = 0;
        }
        _vShots.push_back({_nX, _nY, arg_rShot});
        _nX += arg_rShot.nWidth + kGap;
        _nRow = std::max(_nRow, arg_rShot.nHeight);
    }
    void Save(const wchar_t* arg_pszName) const
    {
        const int32_t nHeight = _nY + _nRow;
        std::vector<uint32_t> vPixels(static_cast<size_t>(_nWidth) * static_cast<size_t>(nHeight), 0xFF101010u);
        for (const PLACED& rPlaced : _vShots)
            for (int32_t y = 0; y < rPlaced.shot.nHeight; ++y)
                for (int32_t x = 0; x < rPlaced.shot.nWidth && rPlaced.x + x < _nWidth; ++x)
                    vPixels[static_cast<size_t>(rPlaced.y + y) * _nWidth + rPlaced.x + x] = rPlaced.shot.At(x, y);
        WindowTest::SavePixels(arg_pszName, _nWidth, nHeight, vPixels);
    }

private:
    struct PLACED
    {
        int32_t x;
        int32_t y;
        OZScreenshot shot;
    };
    int32_t _nWidth;
    int32_t _nX = 0;
    int32_t _nY = 0;
    int32_t _nRow = 0;
    std::vector<PLACED> _vShots;
};

// A window of its own with the CPU back end and the default skin's pictures, for one panel or form
// after another.
class SkinLayout : public ::testing::Test
{
protected:
    SkinLayout()
    {
        auto* pWindow = new OZFormOS(harness.Renderer());
        piWindow = OZAutoInterface<OZFormOS>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(0, 0, 900, 760);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        WindowTest::KeepOnTop(pWindow->GetHwnd());
        piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, pWindow->GetHwnd(), 1);
        harness.Root().SetRenderer(piGL);
        piGL->GetSurfaceServer()->SetImageFiles(
            OZVector<OZStrW>{DeviceTest::RootFolder() + L"skins\\default\\images.xml"});
    }
    ~SkinLayout() override
    {
        piWindow = nullptr;
        WindowTest::PumpFor(0, WindowTest::kRunLoop);
        WindowTest::TakeQuit();
    }

    // Draws what the window holds and answers the rectangle's pixels once they stand still.
    OZScreenshot Picture(const OZRect& arg_rc)
    {
        const HWND hwnd = piWindow->GetHwnd();
        piWindow->OnActivate();
        OZScreenshot shot;
        std::vector<uint32_t> vLast;
        WindowTest::PumpUntil(
            [&] {
                int32_t nWidth = 0, nHeight = 0;
                std::vector<uint32_t> vNow = WindowTest::Capture(hwnd, nWidth, nHeight);
                const bool bStill = !vNow.empty() && vNow == vLast;
                vLast.swap(vNow);
                if (bStill)
                {
                    shot.nWidth = arg_rc.width;
                    shot.nHeight = arg_rc.height;
                    shot.vPixels.resize(static_cast<size_t>(arg_rc.width) * static_cast<size_t>(arg_rc.height));
                    for (int32_t y = 0; y < arg_rc.height; ++y)
                        for (int32_t x = 0; x < arg_rc.width; ++x)
                            shot.vPixels[static_cast<size_t>(y) * arg_rc.width + x] =
                                x + arg_rc.left < nWidth && y + arg_rc.top < nHeight
                                    ? vLast[static_cast<size_t>(y + arg_rc.top) * nWidth + x + arg_rc.left]
                                    : 0xFF000000u;
                }
                WindowTest::PumpFor(120, WindowTest::kRunLoop);
                return bStill;
            },
            8000, WindowTest::kRunLoop);
        return shot;
    }

    // The panel of a device skin file built in a holder of the panel's size; the check walks it.
    OZScreenshot CheckPanel(const OZStrW& arg_sFile, OZLayoutCheck& arg_rCheck)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Load(arg_sFile)) << Narrow(arg_sFile);
        const OZXmlElement root = doc.GetRoot();
        const OZRect rcPanel = root.FirstChild().GetAttrRect("rect", nullptr, OZRect(0, 0, 0, 0));
        OZControl* pHolder = new OZControl(piWindow->GetFrame().GetClient());
        pHolder->Release();
        pHolder->SetBounds(kGap, kGap, rcPanel.width, rcPanel.height);
        OZControl::CreateControls(root, pHolder, nullptr);
        const OZScreenshot shot = Picture(OZRect(0, 0, rcPanel.width + 2 * kGap, rcPanel.height + 2 * kGap));
        const std::string sName = Narrow(arg_sFile.substr(arg_sFile.find_last_of(L'\\') + 1));
        arg_rCheck.Controls(*pHolder, sName, &root);
        EXPECT_TRUE(ScreenshotCheck::NotBlank(shot)) << sName;
        EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, kGap, kGap, rcPanel.width, rcPanel.height, kPanel, 100)) << sName;
        piWindow->GetFrame().GetClient()->ChildRemove(pHolder);
        return shot;
    }

    DeviceTest::OZDeviceHarness harness{2, 2};
    OZTestLog log{L"NorvaneTest-skinlayout", L"layout"};
    OZAutoInterface<OZFormOS> piWindow;
    OZAutoInterface<WINGL::IWinGL> piGL;
};

}   // namespace

TEST_F(SkinLayout, EveryDevicePanelOfTheDefaultSkinIsLaidOutWhole)
{
    const OZStrW sFolder = DeviceTest::RootFolder() + L"skins\\default\\devices\\";
    const std::vector<OZStrW> vsFiles = FilesIn(sFolder);
    ASSERT_GE(vsFiles.size(), 20u);
    OZSheet sheet(1000);
    for (const OZStrW& rsFile : vsFiles)
    {
        // A panel file the default skin leaves empty (no device of the program reads it).
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Load(sFolder + rsFile)) << Narrow(rsFile);
        if (!doc.GetRoot().FirstChild().IsValid())
            continue;
        OZLayoutCheck check;
        sheet.Add(CheckPanel(sFolder + rsFile, check));
        EXPECT_TRUE(check.Faults().empty()) << check.Report();
    }
    sheet.Save(L"layout-devices.png");
}

TEST_F(SkinLayout, EveryFormOfTheDefaultSkinIsLaidOutWhole)
{
    const OZStrW sFolder = DeviceTest::RootFolder() + L"skins\\default\\forms\\";
    OZSheet sheet(1200);
    size_t nForms = 0;
    for (const OZStrW& rsFile : FilesIn(sFolder))
    {
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Load(sFolder + rsFile)) << Narrow(rsFile);
        const OZXmlElement root = doc.GetRoot();
        // The main window's form is laid out with its workspace by the program (tests/productaudio).
        // Forms without a size are those the default skin leaves empty.
        if (root.GetName() != "form" || root.GetAttrStr("style") == "main" || root.GetAttrStr("rect").empty())
            continue;
        ++nForms;
        const std::string sName = Narrow(rsFile);
        OZLayoutCheck check;
        OZScreenshot shot;
        {
            OZFormGL* pForm = new OZFormGL(piWindow.PObject(), "", 0);
            OZAutoInterface<OZFormGL> piForm(pForm);
            pForm->Release();
            pForm->ReadSkin(root, nullptr);
            pForm->Show(1, 1);
            const OZRect rcForm = *pForm->GetBounds();
            pForm->SetBounds(kGap, kGap, rcForm.width, rcForm.height);
            shot = Picture(OZRect(0, 0, rcForm.width + 2 * kGap, rcForm.height + 2 * kGap));
            check.Form(*pForm, sName, &root);
            EXPECT_TRUE(ScreenshotCheck::NotBlank(shot)) << sName;
            // The form's caption or, for a popup, its panel colour at its top left.
            EXPECT_TRUE(
                ScreenshotCheck::ColourIn(shot, kGap, kGap, rcForm.width, std::min(rcForm.height, 24), kFormPanel, 4) ||
                ScreenshotCheck::ColourIn(shot, kGap, kGap, rcForm.width, 24, 0xFF323840u, 100))
                << sName;
            pForm->Close();
        }
        WindowTest::PumpFor(50, WindowTest::kRunLoop);
        sheet.Add(shot);
        EXPECT_TRUE(check.Faults().empty()) << check.Report();
    }
    EXPECT_GE(nForms, 10u);
    sheet.Save(L"layout-forms.png");
}

TEST_F(SkinLayout, ASkinMadeToBreakTheLayoutFailsTheCheckOncePerFault)
{
    OZLayoutCheck check;
    const OZScreenshot shot = CheckPanel(DeviceTest::DataPath(L"skinlayout\\broken.xml"), check);
    WindowTest::SavePixels(L"layout-broken.png", shot.nWidth, shot.nHeight, shot.vPixels);
    const std::vector<std::string>& rvsFaults = check.Faults();
    const auto Count = [&](const char* arg_pszPart) {
        return std::count_if(rvsFaults.begin(), rvsFaults.end(),
                             [&](const std::string& rs) { return rs.find(arg_pszPart) != std::string::npos; });
    };
    EXPECT_EQ(Count("OZWheel (4 18 24 24): its picture"), 1) << check.Report();
    EXPECT_EQ(Count("layout_check_a_name_far_too_long_for_its_field"), 1) << check.Report();
    EXPECT_EQ(Count("OZButton (60 44 80 20): leaves its parent"), 1) << check.Report();
    EXPECT_EQ(Count("OZLED (118 8 12 12): overlaps"), 1) << check.Report();
    EXPECT_EQ(rvsFaults.size(), 4u) << check.Report();
}
