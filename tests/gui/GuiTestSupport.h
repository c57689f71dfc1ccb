#pragma once
// Small helpers of the GUI tests: controls that count what reaches them, and a way to hold a new
// control only through its parent.
#include "gui/OZControl.h"
#include "gui/OZWinUI.h"
#include "support/OZFakeWinGL.h"

#include <cstdint>

namespace GuiTest {

// A control that counts paints, redraw requests and visibility hooks.
class OZCountingControl : public OZControl
{
public:
    explicit OZCountingControl(OZControl* arg_pParent = nullptr) : OZControl(arg_pParent) {}
    void Paint(uint32_t) override { ++nPaints; }
    void DrawShadow(uint32_t) override { ++nShadows; }
    void Invalidate() override
    {
        ++nInvalidates;
        OZControl::Invalidate();
    }
    void OnVisible(uint32_t arg_bVisible) override { vnOnVisible.push_back(arg_bVisible); }
    void OnSize(int32_t, int32_t) override { ++nOnSize; }

    uint32_t nPaints = 0;
    uint32_t nShadows = 0;
    uint32_t nInvalidates = 0;
    uint32_t nOnSize = 0;
    std::vector<uint32_t> vnOnVisible;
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
        OZWinUI* pRoot = new OZWinUI();
        piRoot = OZAutoInterface<OZWinUI>(pRoot);
        pRoot->Release();
        piWinGL = MakeFakeWinGL();
        piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(piWinGL));
        IRenderer* pHolder = new IRenderer(OZAutoInterface<IWinUI>(piRoot));
        piRenderer = OZAutoInterface<IRenderer>(pHolder);
        pHolder->Release();
    }
    OZAutoInterface<OZWinUI> piRoot;
    OZAutoInterface<OZFakeWinGL> piWinGL;
    OZAutoInterface<IRenderer> piRenderer;
};

}   // namespace GuiTest
