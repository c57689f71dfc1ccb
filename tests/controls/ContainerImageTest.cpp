// Containers (state, frame fade, listeners, disabled opacity) and images (fit modes, pixels).
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZImage.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"

#include <gtest/gtest.h>

using GuiTest::NewChild;
using GuiTest::NewRoot;
using GuiTest::SKINNED;

namespace {

// Keeps the states it is told, while PLAINLOG keeps the user values. Comparing both shows that one
// event serves either kind of listener.
struct STATELOG : public IEventValue1<int>
{
    void Fire(int arg_n, uint64_t) override { vn.push_back(arg_n); }
    std::vector<int> vn;
};
struct PLAINLOG : public IEvent
{
    void Fire(uint64_t arg_nUser) override { vn.push_back(arg_nUser); }
    std::vector<uint64_t> vn;
};

TEST(Container, StateSwitchesTheFrameAndTellsListenersOnlyOnChange)
{
    SKINNED<OZContainer> box("<container rect=\"0 0 100 50\" bkgnd=\"back\" frame=\"sel\"/>");
    STATELOG* pValued = new STATELOG();
    PLAINLOG* pPlain = new PLAINLOG();
    // The event holds its own reference, so the test can release the listener below and still read
    // it through the plain pointer while the container lives.
    box.pControl->_evState.Add(OZAutoInterface<IEvent>(pValued), 5);
    box.pControl->_evState.Add(OZAutoInterface<IEvent>(pPlain), 9);
    pValued->Release();
    pPlain->Release();

    auto vDraws = box.Paint();
    ASSERT_EQ(vDraws.size(), 1u);   // the frame is invisible in state 0
    EXPECT_EQ(vDraws[0].sSurface, L"back");
    box.pControl->SetState(1);   // no "animframe": at once
    vDraws = box.Paint();
    ASSERT_EQ(vDraws.size(), 2u);
    EXPECT_EQ(vDraws[1].sSurface, L"sel");
    // Setting the state it already has must not ask for a repaint, so the count is taken before
    // and compared after.
    const uint32_t nInvalidates = box.piTop->nInvalidates;
    box.pControl->SetState(1);
    EXPECT_EQ(box.piTop->nInvalidates, nInvalidates);
    box.pControl->SetState(0);
    // The repeated SetState(1) is missing from the list: three calls, but only two changes.
    EXPECT_EQ(pValued->vn, (std::vector<int>{1, 0}));
    EXPECT_EQ(pPlain->vn, (std::vector<uint64_t>{9, 9}));
    EXPECT_EQ(box.pControl->_evState.GetIndex(), -1);
}

TEST(Container, AnimframeFromItsOwnElementFadesTheFrame)
{
    SKINNED<OZContainer> box("<container rect=\"0 0 100 50\" frame=\"sel\" animframe=\"fade\"/>",
                             "<styles><anim name=\"fade\" time=\"300\" law=\"linear\"/></styles>");
    EXPECT_EQ(box.pControl->GetFrameAnimator().GetDuration(), 300u);
    box.pControl->SetState(1);
    EXPECT_TRUE(box.Paint().empty());   // the fade has not stepped yet
    // The step is made by hand, so no clock is needed. The second argument is the address of the
    // animator, which tells the container what is being animated. Halfway through a linear fade
    // gives opacity 0.5.
    box.pControl->OnAnimation(0.5f, reinterpret_cast<uintptr_t>(&box.pControl->GetFrameAnimator()));
    const auto vDraws = box.Paint();
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.5f);
}

TEST(Container, DisabledIsDrawnAtHalfOpacity)
{
    SKINNED<OZContainer> box("<container rect=\"0 0 100 50\" bkgnd=\"back\" enabled=\"false\" alpha=\"0.8\"/>");
    const auto vDraws = box.Paint();
    ASSERT_EQ(vDraws.size(), 1u);
    // The element's own opacity is halved, not replaced: 0.8 x 0.5 = 0.4.
    EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.4f);
}

TEST(Image, FitModes)
{
    struct CASE
    {
        const char* pszElement;
        OZRect rcDraw;
    };
    // The wide picture is 64 x 32. "prop" scales it to 100 x 50 and centres it at top (100 - 50) /
    // 2 = 25; "crop" keeps its full size even in a 20 x 20 control. "Prop" with a capital is not
    // recognised and stretches like no key at all.
    const CASE aCases[] = {
        {"<image rect=\"0 0 100 100\" image=\"wide\"/>", OZRect(0, 0, 100, 100)},
        {"<image rect=\"0 0 100 100\" image=\"wide\" fit=\"prop\"/>", OZRect(0, 25, 100, 50)},
        {"<image rect=\"0 0 100 100\" image=\"tall\" fit=\"prop\"/>", OZRect(25, 0, 50, 100)},
        {"<image rect=\"0 0 20 20\" image=\"wide\" fit=\"crop\"/>", OZRect(0, 0, 64, 32)},
        {"<image rect=\"0 0 100 100\" image=\"wide\" fit=\"Prop\"/>", OZRect(0, 0, 100, 100)},
    };
    for (const CASE& c : aCases)
    {
        SKINNED<OZImage> image(c.pszElement);
        EXPECT_EQ(image.pControl->GetDrawRect(), c.rcDraw) << c.pszElement;
        const auto vDraws = image.Paint();
        ASSERT_EQ(vDraws.size(), 1u) << c.pszElement;
        EXPECT_EQ(vDraws[0].oQuad.topLeft.y, c.rcDraw.top) << c.pszElement;
        EXPECT_EQ(vDraws[0].oQuad.width, c.rcDraw.width) << c.pszElement;
        // No element here has an "enabled" key, so an image is disabled unless told otherwise, yet
        // the fit is not affected.
        EXPECT_EQ(image.pControl->IsEnabled(), 0u);
    }
}

TEST(Image, SetPixelsMakesOneSurfaceForOneSize)
{
    SKINNED<OZImage> image("<image rect=\"0 0 100 100\" fit=\"prop\"/>");
    // 800 pixels serve both shapes used below, as 40 x 20 and 20 x 40 need the same number.
    std::vector<uint32_t> vPixels(40 * 20, 0xff00ff00u);
    image.pControl->SetPixels(vPixels.data(), 40, 20);
    image.pControl->SetPixels(vPixels.data(), 40, 20);
    // The second call has the same size, so it reuses the surface of the first.
    EXPECT_EQ(image.ui.piWinGL->CountOf("CreateSurfaceSized"), 1u);
    EXPECT_EQ(image.pControl->GetDrawRect(), OZRect(0, 25, 100, 50));
    // The pixel count is the same but the shape is not, so a new surface is needed and the fit
    // turns upright: 20 x 40 becomes 50 x 100, with its left edge at 25.
    image.pControl->SetPixels(vPixels.data(), 20, 40);
    EXPECT_EQ(image.ui.piWinGL->CountOf("CreateSurfaceSized"), 2u);
    EXPECT_EQ(image.pControl->GetDrawRect(), OZRect(25, 0, 50, 100));
}

}   // namespace
