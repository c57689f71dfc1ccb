#pragma once
// Read-out controls built the way skins build them: one element through the control factory into a
// 300 x 200 panel on the fake device, with a way to paint the panel at a given time.
#include "gui/GuiTestSupport.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace GuiTest {

template <class T> struct BUILT
{
    // An empty element builds only the panel.
    explicit BUILT(const std::string& arg_sElement, const std::function<void(OZFakeWinGL&)>& arg_fnPrepare = nullptr,
                   const std::string& arg_sStyles = "<styles/>")
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(arg_sStyles));
        OZSkin::LoadStyles(styles.GetRoot());
        if (arg_fnPrepare)
            arg_fnPrepare(*ui.piWinGL);
        piTop = NewRoot();
        pPanel = NewChild<OZControl>(piTop.PObject());
        pPanel->SetBounds(0, 0, 300, 200);
        piTop->SetRenderer(ui.piRenderer);
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse("<form>" + arg_sElement + "</form>")) << arg_sElement;
        p = dynamic_cast<T*>(OZControl::CreateControls(doc.GetRoot(), pPanel, &context));
        EXPECT_TRUE(p || arg_sElement.empty()) << arg_sElement;
    }
    ~BUILT()
    {
        OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
        OZSkin::Clear();
    }
    BUILT(const BUILT&) = delete;
    BUILT& operator=(const BUILT&) = delete;

    // One frame of the panel at the time; the calls of that kind it made.
    std::vector<FAKECALL> Paint(uint32_t arg_nTime = 0, const char* arg_pszOp = "DrawRect")
    {
        ui.piWinGL->vCalls.clear();
        pPanel->Render(arg_nTime);
        return ui.piWinGL->CallsOf(arg_pszOp);
    }
    // Redraw requests of either kind: of everything, or of a changed look only.
    uint32_t Invalidates() const { return piTop->nInvalidates + piTop->nLooks; }

    FAKEUI ui;
    OZWinUIContext context;
    OZAutoInterface<OZCountingControl> piTop;
    OZControl* pPanel = nullptr;
    T* p = nullptr;
};

// The x, y, width and height of a quad.
inline std::vector<int32_t> Rect(const WINGL::QUAD& arg_rQuad)
{
    return {arg_rQuad.topLeft.x, arg_rQuad.topLeft.y, arg_rQuad.width, arg_rQuad.height};
}

// The source rectangle a DrawRect call recorded.
inline std::vector<int32_t> Source(const FAKECALL& arg_rCall)
{
    return {arg_rCall.anValues[0], arg_rCall.anValues[1], arg_rCall.anValues[2], arg_rCall.anValues[3]};
}

}   // namespace GuiTest
