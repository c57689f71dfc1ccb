// The CPU back end on real windows: the window surface follows the client area, frames reach the
// window, captures read it back, and layered windows take images. Needs a display (Xvfb).
#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

using namespace WINGL;
using GraphicsTest::At;
using GraphicsTest::Cpu;

namespace {

struct Window : ::testing::Test
{
    Window()
    {
        hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~Window() override
    {
        if (hWnd)
            DestroyWindow(hWnd);
    }
    HWND hWnd = nullptr;
};

}   // namespace

TEST_F(Window, TheWindowSurfaceFollowsTheClientAreaAndFramesReachTheWindow)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd(hWnd);
    ASSERT_TRUE(piGL.IsValid());
    OZWinGL* pGL = dynamic_cast<OZWinGL*>(piGL.PObject());
    OZSurface* pWindow = pGL->GetWindowSurface();
    EXPECT_EQ(pWindow->GetWidth(), 64u);
    EXPECT_EQ(pWindow->GetHeight(), 48u);
    EXPECT_EQ(pWindow->GetAlphaMode(), kAlphaOpaque);

    SetWindowPos(hWnd, nullptr, 0, 0, 80, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    piGL->OnResize();
    EXPECT_EQ(pWindow->GetWidth(), 80u);
    EXPECT_EQ(pWindow->GetHeight(), 60u);
    EXPECT_EQ(pWindow->GetAlphaMode(), kAlphaTransparent);
    EXPECT_EQ(pWindow->GetClip(), RECT6(0, 0, 80, 60));

    OZAutoInterface<ISurface> piRed = GraphicsTest::NewImage(*piGL, 80, 60, kAlphaTransparent, 0xFFFF0000);
    piGL->Lock();
    piGL->Clear();
    piRed->DrawAt(0, 0, nullptr);
    piGL->Unlock();
    piGL->BlitTo(0, 0, 80, 60, nullptr);
    HDC hDC = GetDC(hWnd);
    EXPECT_EQ(GetPixel(hDC, 10, 10), RGB(255, 0, 0));
    ReleaseDC(hWnd, hDC);

    OZAutoInterface<ISurface> piCapture = piGL->CreateSurfaceEmpty();
    pGL->CaptureClient(piCapture.PObject(), hWnd);
    EXPECT_EQ(piCapture->GetWidth(), 80u);
    EXPECT_EQ(piCapture->GetHeight(), 60u);
    EXPECT_EQ(Cpu(piCapture)->GetAlphaMode(), kAlphaOpaque);
    EXPECT_EQ(At(Cpu(piCapture), 40, 30) & 0x00FFFFFF, 0xFF0000u);

    pGL->CaptureWindowRect(piCapture.PObject(), 10, 10, 5, 4, hWnd);
    EXPECT_EQ(piCapture->GetWidth(), 5u);
    EXPECT_EQ(At(Cpu(piCapture), 4, 3) & 0x00FFFFFF, 0xFF0000u);

    OZAutoInterface<ISurface> piPrint = piGL->CreateSurfaceEmpty();
    pGL->PrintWindowTo(piPrint.PObject(), nullptr);
    EXPECT_EQ(piPrint->GetWidth(), 0u);
    pGL->PrintWindowTo(piPrint.PObject(), hWnd);
    EXPECT_EQ(piPrint->GetWidth(), 80u);
    EXPECT_EQ(piPrint->GetHeight(), 60u);
}

TEST_F(Window, LayeredWindowsTakeImagesAndFades)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    OZAutoInterface<ISurface> piImage = GraphicsTest::NewImage(*piGL, 32, 16, kAlphaTransparent, 0x80FF0000);
    EXPECT_EQ(GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    piGL->UpdateLayered(nullptr, piImage, 1.0f);   // no window: nothing
    piGL->UpdateLayered(hWnd, piImage, 1.0f);
    EXPECT_NE(GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    piGL->UpdateLayered(hWnd, OZAutoInterface<ISurface>(), 0.5f);   // a fade of what is shown
    EXPECT_EQ(At(Cpu(piImage), 0, 0), 0x80FF0000u);                 // the image itself stays straight
}

// A back end without a window has nowhere to show its frame: without a device context neither a
// copy nor a present reaches the screen (whose device context a null window would give).
TEST(WindowLess, FramesGoNowhereWithoutAWindow)
{
    HDC hScreen = GetDC(nullptr);
    ASSERT_NE(hScreen, nullptr) << "no display";
    const COLORREF nBefore = GetPixel(hScreen, 300, 300);
    ASSERT_NE(nBefore, CLR_INVALID);
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    OZAutoInterface<ISurface> piFrame = piGL->CreateSurfaceSized(400, 400);
    piFrame->BeginRender(kAlphaOpaque, 1);
    // A colour the screen does not show there.
    const uint32_t nColor =
        0xFF000000 | (~((GetRValue(nBefore) << 16) | (GetGValue(nBefore) << 8) | GetBValue(nBefore)) & 0xFFFFFF);
    piFrame->FillRect(0, 0, 400, 400, &nColor);
    piGL->BlitTo(0, 0, 400, 400, nullptr);
    dynamic_cast<OZWinGL*>(piGL.PObject())->_Present(nullptr);
    GdiFlush();
    EXPECT_EQ(GetPixel(hScreen, 300, 300), nBefore);
    piFrame->EndRender();
    ReleaseDC(nullptr, hScreen);
}
