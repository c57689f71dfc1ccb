// The main window's first frame shows the layout that stays: every panel of the default workspace, the
// MIDI monitor and the plug-in list among them, stands in that frame where it stands once the start
// has ended (the lists' entries may come later). The first frame and the settled window are saved
// beside the test program as first-frame.png and first-frame-settled.png.
#include "support/ProductTestFixture.h"
#include "window/WindowTestSupport.h"

#include "app/product/OZProduct.h"
#include "gui/OZDockable.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZContainer.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZMixer.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace WindowTest;

const char* const kPanels[] = {"plugins", "browser", "battery", "midimon", "mixer"};

// Where a panel stands in the window and whether it shows.
struct PANEL
{
    bool bShown = false;
    OZPoint ptCentre;
    OZSize szClient;
    std::string sWhy;
};

struct FRAME
{
    std::vector<PANEL> vPanels;
    OZPoint ptRack;   // the centre of the selected rack's panel
    OZScreenshot shot;
};

PANEL PanelNow(const char* arg_pszName)
{
    PANEL panel;
    OZForm* pForm = OZForm::Find(arg_pszName);
    if (!pForm)
        return panel;
    // Shown: visible and opaque, in a chain of forms that are too.
    panel.bShown = true;
    for (OZForm* p = pForm; p; p = p->GetParentForm())
    {
        panel.bShown = panel.bShown && p->IsVisible() && p->GetAlpha() > 0.99f;
        panel.sWhy += "[" + std::string(typeid(*p).name()) + " v" + std::to_string(p->IsVisible()) + " a" +
                      std::to_string(p->GetAlpha()) + "]";
    }
    OZControl* pClient = pForm->GetFrame().GetClient();
    panel.ptCentre = CentreInWindow(pClient);
    panel.szClient = OZSize(pClient->GetBounds()->width, pClient->GetBounds()->height);
    return panel;
}

FRAME FrameNow(HWND arg_hwnd)
{
    FRAME frame;
    for (const char* pszPanel : kPanels)
        frame.vPanels.push_back(PanelNow(pszPanel));
    OZProduct* pProduct = OZProduct::GetProduct();
    OZBattery* pBattery = pProduct && pProduct->GetMixer() ? pProduct->GetMixer()->GetBattery() : nullptr;
    OZRack* pRack = pBattery ? pBattery->GetSelectedRack() : nullptr;
    if (pRack && pRack->GetPanel())
        frame.ptRack = CentreInWindow(pRack->GetPanel());
    frame.shot.vPixels = Capture(arg_hwnd, frame.shot.nWidth, frame.shot.nHeight);
    return frame;
}

FRAME* g_pFirst = nullptr;

// The product whose first frame is noted as it was drawn.
class OZFirstFrameProduct : public OZLengthProduct
{
public:
    using OZLengthProduct::OZLengthProduct;
    void Render(uint32_t arg_nTime) override
    {
        const bool bFirst = !IsFirstFrameDrawn();
        OZLengthProduct::Render(arg_nTime);
        if (bFirst && IsFirstFrameDrawn() && g_pFirst && g_pFirst->vPanels.empty())
            *g_pFirst = FrameNow(GetHwnd());
    }
};

class ProductFirstFrame : public ProductFixture
{
protected:
    ProductFirstFrame() : ProductFixture(L"NorvaneTest-productfirstframe", L"ProductFirstFrame") {}
    ~ProductFirstFrame() override { g_pFirst = nullptr; }
};

TEST_F(ProductFirstFrame, ShowsTheLayoutThatStays)
{
    FRAME first;
    g_pFirst = &first;
    OZProduct& rProduct = CreateWith<OZFirstFrameProduct>(nullptr, &CancelSettingsForm);
    ASSERT_TRUE(rProduct.IsValid());
    ASSERT_TRUE(rProduct.IsStarted());
    const HWND hwnd = rProduct.GetHwnd();
    KeepOnTop(hwnd);
    PumpFor(1000, kRunLoop);
    g_pFirst = nullptr;
    ASSERT_EQ(first.vPanels.size(), std::size(kPanels)) << "no first frame was noted";
    SavePixels(L"first-frame.png", first.shot.nWidth, first.shot.nHeight, first.shot.vPixels);
    const FRAME settled = FrameNow(hwnd);
    SavePixels(L"first-frame-settled.png", settled.shot.nWidth, settled.shot.nHeight, settled.shot.vPixels);
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(first.shot));
    ASSERT_EQ(first.shot.nWidth, settled.shot.nWidth);
    ASSERT_EQ(first.shot.nHeight, settled.shot.nHeight);

    // The selected rack stands where it stays, not gliding to the middle after the first frame.
    EXPECT_EQ(first.ptRack, settled.ptRack);
    for (size_t i = 0; i < std::size(kPanels); ++i)
    {
        SCOPED_TRACE(kPanels[i]);
        const PANEL& rFirst = first.vPanels[i];
        const PANEL& rSettled = settled.vPanels[i];
        EXPECT_TRUE(rSettled.bShown);
        EXPECT_TRUE(rFirst.bShown) << rFirst.sWhy;
        EXPECT_EQ(rFirst.ptCentre, rSettled.ptCentre);
        EXPECT_EQ(rFirst.szClient, rSettled.szClient);
        // The panel's top edge (its frame and caption, above its entries) looks the same in both.
        const int32_t nLeft = rSettled.ptCentre.x - rSettled.szClient.width / 2;
        const int32_t nTop = rSettled.ptCentre.y - rSettled.szClient.height / 2 - 4;
        size_t nSame = 0, nAll = 0;
        for (int32_t y = nTop; y < nTop + 8; ++y)
        {
            for (int32_t x = nLeft; x < nLeft + rSettled.szClient.width; ++x)
            {
                if (!settled.shot.Contains(x, y))
                    continue;
                ++nAll;
                nSame += ScreenshotCheck::NearRgb(first.shot.At(x, y), settled.shot.At(x, y), 8) ? 1 : 0;
            }
        }
        EXPECT_GT(nAll, 0u);
        EXPECT_GE(nSame * 10, nAll * 9) << nSame << " of " << nAll << " pixels alike";
    }
}

}   // namespace
