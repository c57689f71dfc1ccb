// The multi-image picture: the frame a value selects, playing, centring and its disabled start.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZMIP.h"

#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using GuiTest::NewChild;
using GuiTest::NewRoot;

namespace {

// A 41 x 31 MIP at (10, 10) in a panel, showing a strip of the given frame count (frames of 20 x 10).
struct MIPTREE : public GuiTest::SKINNED<OZMIP>
{
    // The base class is built first, so its `ui` already exists when piStrip is initialised. The
    // lambda and piStrip pass the same arguments to Query, which lets a test read the frame on the
    // surface that the control draws from.
    explicit MIPTREE(uint32_t arg_nFrames, const std::string& arg_sImage = "strip")
        : SKINNED("<mip rect=\"10 10 41 31\" image=\"" + arg_sImage + "\"/>", "<styles/>",
                  [&](GuiTest::OZFakeWinGL& arg_rWinGL) {
                      auto piSurface =
                          arg_rWinGL.GetServer().Query(OZStrW(arg_sImage.begin(), arg_sImage.end()), -1, -1);
                      piSurface->SetFrameCount(arg_nFrames);
                      piSurface->SetFrameWidth(20);
                      piSurface->SetFrameHeight(10);
                  }),
          piStrip(ui.piWinGL->GetServer().Query(OZStrW(arg_sImage.begin(), arg_sImage.end()), -1, -1)),
          pMIP(pControl)
    {
    }
    OZAutoInterface<WINGL::ISurface> piStrip;
    OZMIP* pMIP;
};

TEST(MIP, ValueSelectsTheFrame)
{
    MIPTREE tree(5);
    struct CASE
    {
        float fValue;
        uint32_t nFrame;
        float fStored;
    };
    // The frame is the clamped value times 4, rounded to the nearest: 0.3 gives 1.2 and frame 1,
    // 0.4 gives 1.6 and frame 2, where truncation would give 1.
    const CASE aCases[] = {{0.5f, 2, 0.5f}, {1.0f, 4, 1.0f}, {-1.0f, 0, 0.0f},
                           {2.0f, 4, 1.0f}, {0.3f, 1, 0.3f}, {0.4f, 2, 0.4f}};
    for (const CASE& c : aCases)
    {
        tree.pMIP->SetValue(c.fValue);
        EXPECT_EQ(tree.pMIP->GetFrameCounter(), c.nFrame) << c.fValue;
        EXPECT_FLOAT_EQ(tree.pMIP->GetValue(), c.fStored) << c.fValue;
        tree.pPanel->Render(0);
        EXPECT_EQ(tree.piStrip->GetFrame(), c.nFrame) << c.fValue;
    }
    // NaN must leave the stored value alone, so the expected 0.4 is the last row of the table
    // above; changing that row changes this check.
    tree.pMIP->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(tree.pMIP->GetValue(), 0.4f);
    // The value also arrives as an event.
    OZEventList list;
    list.Add(OZAutoInterface<IEvent>(static_cast<IEvent*>(static_cast<IEventValue1<float>*>(tree.pMIP))));
    list.Fire<float>(1.0f);
    EXPECT_FLOAT_EQ(tree.pMIP->GetValue(), 1.0f);
}

TEST(MIP, IsCentredAndDrawnAtItsFrameSize)
{
    MIPTREE tree(5);
    EXPECT_EQ(tree.pMIP->GetPictureRect(), OZRect(11, 11, 20, 10));   // (41 - 20) / 2 + 0.5, (31 - 10) / 2 + 0.5
    // Drops the calls recorded so far, so that the single Draw counted below belongs to this
    // render.
    tree.ui.piWinGL->vCalls.clear();
    tree.pPanel->Render(0);
    const auto vDraws = tree.ui.piWinGL->CallsOf("Draw");
    ASSERT_EQ(vDraws.size(), 1u);
    // The picture rectangle is relative to the control, so its 11 is added to the control's 10 in
    // the panel.
    EXPECT_EQ(vDraws[0].oQuad.topLeft.x, 21);
    EXPECT_EQ(vDraws[0].oQuad.topLeft.y, 21);
    EXPECT_EQ(vDraws[0].oQuad.width, 20);
}

TEST(MIP, PlayingLoopsOverAllButTheLastFrame)
{
    MIPTREE tree(5);
    tree.pMIP->SetPlay(1);
    std::vector<uint32_t> vnShown;
    // Six renders cover one full loop of frames 0 to 3 and the start of the next; the fifth frame,
    // index 4, must not appear.
    for (int i = 0; i < 6; ++i)
    {
        tree.pPanel->Render(0);
        vnShown.push_back(tree.piStrip->GetFrame());
    }
    EXPECT_EQ(vnShown, (std::vector<uint32_t>{0, 1, 2, 3, 0, 1}));

    // With one frame, the frame count minus one is 0, which can serve neither as a loop length nor
    // as a divisor for the value. Both results must stay 0 after two renders.
    MIPTREE single(1, "single");
    single.pMIP->SetPlay(1);
    single.pPanel->Render(0);
    single.pPanel->Render(0);
    EXPECT_EQ(single.pMIP->GetFrameCounter(), 0u);
    EXPECT_FLOAT_EQ(single.pMIP->GetValue(), 0.0f);
}

TEST(MIP, IsMadeDisabledAndIgnoresTheMouse)
{
    MIPTREE tree(5);
    EXPECT_EQ(tree.pMIP->IsEnabled(), 0u);
    // The point lies inside the control's rectangle, so a control that took the mouse would be the
    // captured one instead of the panel.
    tree.pPanel->MouseDown(OZPoint(15, 15), OZModifiers(1, 0, 0, 0));
    EXPECT_EQ(OZControl::_pCaptured, tree.pPanel);
    // The capture pointer is static and would otherwise carry this tree's panel into later tests.
    OZControl::_pCaptured = nullptr;
}

}   // namespace
