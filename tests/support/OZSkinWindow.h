#pragma once
// A real window for the panel tests: an unframed OS window at the given place, shown above other
// programs' windows, drawn by the CPU back end with the default skin's pictures, under the device
// harness's UI root. Panels go into Client() (or a holder made there); the test pumps and reads
// the window's pixels.
//
//     DeviceTest::OZDeviceHarness harness(4, 4);
//     DeviceTest::OZSkinWindow window(harness, 20, 20, 260, 264);
//     ASSERT_TRUE(window.IsReady());
//     OZControl* pHolder = window.NewHolder(10, 10, 240, 244);
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "gui/OZFormOS.h"
#include "gui/OZFrame.h"
#include "support/OZDeviceHarness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace DeviceTest {

class OZSkinWindow
{
public:
    OZSkinWindow(OZDeviceHarness& arg_rHarness, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
    {
        OZFormOS* pWindow = new OZFormOS(arg_rHarness.Renderer());
        _piWindow = OZAutoInterface<OZFormOS>(pWindow);
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
        pWindow->Validate();
        EXPECT_NE(pWindow->GetHwnd(), nullptr);
        if (!pWindow->GetHwnd())
            return;
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        WindowTest::KeepOnTop(pWindow->GetHwnd());
        _piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, pWindow->GetHwnd(), 1);
        EXPECT_TRUE(_piGL);
        if (!_piGL)
            return;
        arg_rHarness.Root().SetRenderer(_piGL);
        _piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{RootFolder() + L"skins\\default\\images.xml"});
    }

    // Whether the window and its back end came up (the constructor has reported what did not).
    bool IsReady() const { return _piGL.IsValid(); }

    OZFormOS* Form() const { return _piWindow.PObject(); }
    HWND Hwnd() const { return _piWindow->GetHwnd(); }
    OZControl* Client() const { return _piWindow->GetFrame().GetClient(); }
    const OZAutoInterface<WINGL::IWinGL>& GL() const { return _piGL; }

    // Lets the window go before the rest of the test's objects (the back end stays until the end).
    void DropWindow() { _piWindow = nullptr; }

    // A plain control in the client area that panels can be put into; the window holds it.
    OZControl* NewHolder(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) const
    {
        OZControl* pHolder = new OZControl(Client());
        pHolder->Release();
        pHolder->SetBounds(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
        return pHolder;
    }

private:
    OZAutoInterface<OZFormOS> _piWindow;
    OZAutoInterface<WINGL::IWinGL> _piGL;
};

}   // namespace DeviceTest
