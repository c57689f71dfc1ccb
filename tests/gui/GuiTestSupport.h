#pragma once
// Small helpers of the GUI tests: controls that count what reaches them, a way to hold a new control
// only through its parent, the state a three-state look shows, and the height of a font's line.
#include "core/xml/OZXmlDocument.h"
#include "gui/OZControl.h"
#include "gui/OZDC.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZStateStyle.h"
#include "support/OZFakeWinGL.h"
#include "support/OZTestMessageWindow.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace GuiTest {

// A control that counts paints, redraw requests and visibility hooks.
class OZCountingControl : public OZControl
{
public:
    explicit OZCountingControl(OZControl* arg_pParent = nullptr) : OZControl(arg_pParent) {}
    void Paint(uint32_t) override { ++nPaints; }
    void Render(uint32_t arg_nTime) override
    {
        ++nRenders;
        OZControl::Render(arg_nTime);
    }
    void DrawShadow(uint32_t) override { ++nShadows; }
    void Invalidate() override
    {
        ++nInvalidates;
        OZControl::Invalidate();
    }
    void OnVisible(uint32_t arg_bVisible) override { vnOnVisible.push_back(arg_bVisible); }
    void OnSize(int32_t, int32_t) override { ++nOnSize; }

    uint32_t nPaints = 0;
    uint32_t nRenders = 0;   // visits of the drawing walk, drawn or not
    uint32_t nShadows = 0;
    uint32_t nInvalidates = 0;
    uint32_t nLooks = 0;   // looks changed inside (InvalidateLook below this control)
    uint32_t nOnSize = 0;
    std::vector<uint32_t> vnOnVisible;

protected:
    void _LookInside() override
    {
        ++nLooks;
        OZControl::_LookInside();
    }
};

// A new control whose only reference is its parent's.
template <class T = OZCountingControl> T* NewChild(OZControl* arg_pParent)
{
    T* pChild = new T(arg_pParent);
    pChild->Release();
    return pChild;
}

// A new control held by the returned pointer only.
template <class T = OZCountingControl> OZAutoInterface<T> NewRoot()
{
    T* pRoot = new T(nullptr);
    OZAutoInterface<T> piRoot(pRoot);
    pRoot->Release();
    return piRoot;
}

// The UI root with a fake device, and the renderer holder on it.
struct FAKEUI
{
    FAKEUI()
    {
        piRoot = UiTest::NewRoot();
        piWinGL = MakeFakeWinGL();
        piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(piWinGL));
        piRenderer = UiTest::NewRenderer(piRoot);
    }
    OZAutoInterface<OZWinUI> piRoot;
    OZAutoInterface<OZFakeWinGL> piWinGL;
    OZAutoInterface<IRenderer> piRenderer;
};

// A control of type T built from a skin element inside a 300 x 200 panel, drawn on the fake device.
// The device's surface server knows the pictures "wide" (64 x 32), "tall" (32 x 64), "off" and "on"
// (20 x 20); the prepare step may set up more before the control reads its element.
template <class T> struct SKINNED
{
    explicit SKINNED(const std::string& arg_sElement, const std::string& arg_sStyles = "<styles/>",
                     const std::function<void(OZFakeWinGL&)>& arg_fnPrepare = nullptr)
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(arg_sStyles));
        OZSkin::LoadStyles(styles.GetRoot());
        OZFakeSurfaceServer& rServer = ui.piWinGL->GetServer();
        rServer.SetImageSize(L"wide", 64, 32);
        rServer.SetImageSize(L"tall", 32, 64);
        rServer.SetImageSize(L"off", 20, 20);
        rServer.SetImageSize(L"on", 20, 20);
        if (arg_fnPrepare)
            arg_fnPrepare(*ui.piWinGL);
        piTop = NewRoot();
        pPanel = NewChild<OZControl>(piTop.PObject());
        pPanel->SetBounds(0, 0, 300, 200);
        piTop->SetRenderer(ui.piRenderer);
        pControl = NewChild<T>(pPanel);
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse(arg_sElement)) << arg_sElement;
        pControl->ReadSkin(doc.GetRoot(), nullptr);
        pControl->Validate();
    }
    ~SKINNED()
    {
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        OZSkin::Clear();
    }
    SKINNED(const SKINNED&) = delete;
    SKINNED& operator=(const SKINNED&) = delete;

    // One frame of the panel: the surface draws it made.
    std::vector<FAKECALL> Paint()
    {
        ui.piWinGL->vCalls.clear();
        pPanel->Render(0);
        return ui.piWinGL->CallsOf("Draw");
    }

    FAKEUI ui;
    OZAutoInterface<OZCountingControl> piTop;
    OZControl* pPanel;
    T* pControl;
};

// The state whose picture is fully shown, of a three-state look (-1 when none, -2 when several or
// one only partly).
inline int Shown(const OZStateStyle<3>& arg_rLook)
{
    int nShown = -1;
    for (int s = 0; s < 3; ++s)
    {
        if (arg_rLook.aAlpha[s].fCur == 1.0f)
            nShown = nShown == -1 ? s : -2;
        else if (arg_rLook.aAlpha[s].fCur != 0.0f)
            return -2;
    }
    return nShown;
}

// The height of one line of the font, as GDI draws it.
inline int32_t LineHeight(HFONT arg_hFont)
{
    OZDC dc;
    dc.SelectFont(arg_hFont);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc.GetDC(), &metrics);
    dc.RestoreFont();
    return metrics.tmHeight;
}

// Cases whose messages go to a message-only window of this thread with the test's own procedure,
// made fresh for each case with the UI's root in place; what is still queued goes with it.
class OZMessageWindowTest : public ::testing::Test
{
protected:
    OZMessageWindowTest(const wchar_t* arg_sClass, WNDPROC arg_fnProc) : _sClass(arg_sClass), _fnProc(arg_fnProc) {}
    void SetUp() override
    {
        _window.emplace(_sClass, _fnProc);
        _hWnd = _window->Get();
        ASSERT_NE(_hWnd, nullptr);
    }
    void TearDown() override { _window.reset(); }

    OZWinUI _root;
    HWND _hWnd = nullptr;

private:
    const wchar_t* const _sClass;
    const WNDPROC _fnProc;
    std::optional<OZTestMessageWindow> _window;
};

}   // namespace GuiTest
