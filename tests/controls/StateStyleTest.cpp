// The multi-state look: selection at once and animated, cross-fades from mid-fade, Unselect, and
// drawing through the recording device.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZStateStyle.h"

#include <gtest/gtest.h>

namespace {

// Exercises a look that holds one picture set and one alpha per state and fades between states.
// Select and Unselect set where the alphas are heading, either at once or for later steps, Step
// moves them, and Draw turns the visible states into draw calls. This helper gives each state a
// diffuse picture named after its index, except the one passed in. The default of 99 lies beyond
// the state counts used here, so no state is left out.
template <uint32_t N> OZStateStyle<N> LookWithPictures(uint32_t arg_nWithout = 99)
{
    OZStateStyle<N> look(1.0f);
    for (uint32_t s = 0; s < N; ++s)
    {
        if (s != arg_nWithout)
            look.SetMapName(L"pic" + std::to_wstring(s), OZAnimStyle::kDiffuse, s);
    }
    return look;
}

TEST(StateStyle, StartsWithStateZeroAtTheGivenAlpha)
{
    OZStateStyle<3> look(0.5f);
    EXPECT_FLOAT_EQ(look.aAlpha[0].fCur, 0.5f);
    EXPECT_FLOAT_EQ(look.aAlpha[1].fCur, 0.0f);
    EXPECT_FLOAT_EQ(look.aAlpha[2].fCur, 0.0f);
    EXPECT_FLOAT_EQ(look.aScale[2].fCurX, 1.0f);
    EXPECT_TRUE(look.SetMapName(L"a", OZAnimStyle::kNormal, 2));
    // Setting the name a slot already holds reports false, meaning nothing changed.
    EXPECT_FALSE(look.SetMapName(L"a", OZAnimStyle::kNormal, 2));
    // Names lie in one flat array with six slots per state, so state 2 starts at 2 x 6 = 12.
    EXPECT_EQ(look.asNames[OZAnimStyle::kNormal + 12], L"a");
}

TEST(StateStyle, SelectAtOnceShowsOnlyTheSelectedState)
{
    auto look = LookWithPictures<2>();
    // Set before Select, which copies the offset into the state's translation.
    look.aShows[1].nTransOnX = 7;
    ASSERT_TRUE(look.Select(1, 1));
    EXPECT_FLOAT_EQ(look.aAlpha[1].fCur, 1.0f);
    EXPECT_FLOAT_EQ(look.aAlpha[0].fCur, 0.0f);
    EXPECT_EQ(look.aTrans[1].nCurX, 7);
    // Start equals current, so no movement is left over for later steps.
    EXPECT_EQ(look.aTrans[1].nStartX, 7);
}

TEST(StateStyle, SelectingAStateWithoutPictureChangesNothing)
{
    auto look = LookWithPictures<3>(2);
    EXPECT_FALSE(look.Select(2, 1));
    // State 5 is outside the three states and is refused like one without a picture.
    EXPECT_FALSE(look.Select(5, 1));
    EXPECT_FLOAT_EQ(look.aAlpha[0].fCur, 1.0f);
    EXPECT_FLOAT_EQ(look.aAlpha[2].fTarget, 0.0f);
    look.SetMapName(L"amb", OZAnimStyle::kAmbient, 2);   // an ambient picture counts too
    EXPECT_TRUE(look.Select(2, 1));
}

TEST(StateStyle, AnimatedSelectionFromMidFadeStartsWhereTheAlphasAre)
{
    auto look = LookWithPictures<2>();
    ASSERT_TRUE(look.Select(1, 0));
    EXPECT_FLOAT_EQ(look.aAlpha[1].fCur, 0.0f);   // nothing moves before the first step
    look.Step(0.25f);
    EXPECT_FLOAT_EQ(look.aAlpha[0].fCur, 0.75f);
    EXPECT_FLOAT_EQ(look.aAlpha[1].fCur, 0.25f);
    ASSERT_TRUE(look.Select(0, 0));
    EXPECT_FLOAT_EQ(look.aAlpha[0].fStart, 0.75f);
    EXPECT_FLOAT_EQ(look.aAlpha[1].fStart, 0.25f);
    look.Step(0.5f);
    // The step covers half of the way left from the new start: 0.75 + 0.25 x 0.5 = 0.875, while
    // the other falls from 0.25 to 0.125.
    EXPECT_FLOAT_EQ(look.aAlpha[0].fCur, 0.875f);
    EXPECT_FLOAT_EQ(look.aAlpha[1].fCur, 0.125f);
}

TEST(StateStyle, UnselectTurnsOffStateOneAlone)
{
    auto look = LookWithPictures<3>();
    look.Select(2, 1);
    // Gives state 1 some alpha beside the selected state 2, so that Unselect has something to turn
    // off.
    look.aAlpha[1].Set(0.6f);
    ASSERT_TRUE(look.Unselect(1));
    EXPECT_FLOAT_EQ(look.aAlpha[1].fCur, 0.0f);
    EXPECT_FLOAT_EQ(look.aAlpha[2].fCur, 1.0f);
    EXPECT_FLOAT_EQ(look.aAlpha[0].fCur, 0.0f);
    auto bare = LookWithPictures<2>(1);
    bare.aAlpha[1].Set(0.6f);
    EXPECT_FALSE(bare.Unselect(1));
    // Without a picture for state 1 the call is refused and the alpha stays as it was.
    EXPECT_FLOAT_EQ(bare.aAlpha[1].fCur, 0.6f);
}

TEST(StateStyle, DrawsVisibleStatesInOrderAndNeverAStateWithZeroColourAlpha)
{
    GuiTest::FAKEUI ui;
    auto look = LookWithPictures<3>();
    look.Load(ui.piRenderer.PObject());
    look.Select(1, 0);
    look.Step(0.5f);   // states 0 and 1 both half visible
    OZSkinColors transparent;
    transparent.fAlpha = 0.0f;
    look.SetColors(transparent, 2);
    // State 2 has full state alpha, so only its zero colour alpha can keep it out of the draws.
    look.aAlpha[2].Set(1.0f);
    look.Draw(OZQuad(0, 0, 10, 10), 0.8f);
    const auto vDraws = ui.piWinGL->CallsOf("Draw");
    ASSERT_EQ(vDraws.size(), 2u);
    EXPECT_EQ(vDraws[0].sSurface, L"pic0");
    EXPECT_EQ(vDraws[1].sSurface, L"pic1");
    // The state's alpha times the opacity passed to Draw: 0.5 x 0.8 = 0.4.
    EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.4f);
    EXPECT_FLOAT_EQ(look.aEntries[0].material.color[3], 1.0f);   // put back after the draw
}

}   // namespace
