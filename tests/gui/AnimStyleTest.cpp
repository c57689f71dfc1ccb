// The animated look: switching, stepping and drawing through the recording device, and the quad's
// scale and turn helpers.
#include "GuiTestSupport.h"
#include "gui/OZAnimStyle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes looks through Switch, which picks the on or off values as targets, Step, which moves
// towards them and returns the translation, and Draw, which applies the current values to a copy
// of the quad and sends it to a recording device. The quad's own Scale and Rotate are checked at
// the end. An animated Switch changes only the targets, so nothing moves before Step. The look
// built here has different off and on values, so a half step gives numbers that can be told apart.
OZAnimStyle LookWithTargets()
{
    OZAnimStyle look(1.0f);
    // Switch does nothing for a look that names neither an ambient nor a diffuse texture.
    look.asNames[OZAnimStyle::kDiffuse] = L"knob";
    look.fAlphaOff = 0.2f, look.fAlphaOn = 1.0f;
    look.fAngleOff = 0.0f, look.fAngleOn = 1.0f;
    look.fScaleOffX = 0.5f, look.fScaleOffY = 0.5f;
    look.fScaleOnX = 1.0f, look.fScaleOnY = 2.0f;
    look.nTransOffX = 0, look.nTransOffY = 0;
    look.nTransOnX = 10, look.nTransOnY = -20;
    return look;
}

TEST(AnimStyle, SwitchWithoutAmbientOrDiffuseNameChangesNothing)
{
    OZAnimStyle look(0.7f);
    look.asNames[OZAnimStyle::kNormal] = L"bump";
    look.fAlphaOn = 0.1f;
    // The first argument chooses on or off, the second asks for an immediate jump. A normal
    // texture alone is not enough, so 0 comes back and the opacity from the constructor stays.
    EXPECT_EQ(look.Switch(1, 1), 0u);
    EXPECT_FLOAT_EQ(look.fAlpha, 0.7f);
    look.asNames[OZAnimStyle::kAmbient] = L"base";
    EXPECT_EQ(look.Switch(1, 1), 1u);
    EXPECT_FLOAT_EQ(look.fAlpha, 0.1f);
}

TEST(AnimStyle, ImmediateSwitchJumpsAndAnimatedSwitchGlides)
{
    OZAnimStyle look = LookWithTargets();
    // A jump makes start and target equal, so no glide is left over from it.
    ASSERT_EQ(look.Switch(0, 1), 1u);
    EXPECT_FLOAT_EQ(look.fAlphaStart, 0.2f);
    EXPECT_FLOAT_EQ(look.fAlphaTarget, 0.2f);
    EXPECT_FLOAT_EQ(look.vScale.fCurX, 0.5f);

    ASSERT_EQ(look.Switch(1, 0), 1u);
    EXPECT_FLOAT_EQ(look.fAlpha, 0.2f);   // nothing moves until the owner steps it
    EXPECT_FLOAT_EQ(look.fAlphaTarget, 1.0f);
    // Halfway from off to on: opacity 0.2 + 0.8 * 0.5 = 0.6, vertical scale 0.5 + 1.5 * 0.5 =
    // 1.25, translation (5, -10).
    const OZPoint ptHalf = look.Step(0.5f);
    EXPECT_FLOAT_EQ(look.fAlpha, 0.6f);
    EXPECT_FLOAT_EQ(look.fAngle, 0.5f);
    EXPECT_FLOAT_EQ(look.vScale.fCurX, 0.75f);
    EXPECT_FLOAT_EQ(look.vScale.fCurY, 1.25f);
    EXPECT_EQ(ptHalf, OZPoint(5, -10));

    // Switching back from the middle starts from where the look is.
    ASSERT_EQ(look.Switch(0, 0), 1u);
    EXPECT_FLOAT_EQ(look.fAlphaStart, 0.6f);
    EXPECT_EQ(look.Step(1.0f), OZPoint(0, 0));
    EXPECT_FLOAT_EQ(look.fAlpha, 0.2f);
}

// A law whose offset is ten times the time it is given, so a step of 0.5 adds 5.
class OZBounce : public IOnMorph
{
public:
    float GetOffset(float arg_fT) override { return arg_fT * 10.0f; }
};

TEST(AnimStyle, StepAddsTheLaws)
{
    OZAnimStyle look = LookWithTargets();
    OZBounce* pLaw = new OZBounce();
    look.piAlphaLaw = pLaw;
    look.ptTrans.piLawX = pLaw;
    look.Switch(1, 0);
    EXPECT_EQ(look.Step(0.5f), OZPoint(5 + 5, -10));
    // No switch to off came first, so the glide starts at the constructor's opacity of 1.0 and
    // also ends at 1.0; the law's 5 comes on top. The translation runs from 0 to 10 and gives 5
    // plus 5.
    EXPECT_FLOAT_EQ(look.fAlpha, 1.0f + 5.0f);
    pLaw->Release();
}

TEST(AnimStyle, DrawUsesTheLooksOpacityAndRestoresTheMaterial)
{
    GuiTest::FAKEUI ui;
    OZAnimStyle look(1.0f);
    look.asNames[OZAnimStyle::kAmbient] = L"base";
    OZMaterial::Load(look, ui.piRenderer.PObject());
    ASSERT_TRUE(look.material.textures[OZAnimStyle::kAmbient]);
    // The diffuse slot has to be empty here, or the draws below would not show the ambient texture
    // taking its place.
    EXPECT_FALSE(look.material.textures[OZAnimStyle::kDiffuse]);
    look.material.color[3] = 0.8f;
    look.fAlpha = 0.5f;

    struct CASE
    {
        float fFactor;
        size_t nDraws;
        float fOpacity;
    };
    // The opacity is material alpha times look alpha times factor: 0.8 * 0.5 * 0.5 = 0.2. A
    // product of 0 draws nothing, and 0.8 * 0.5 * 5 = 2 is cut to 1.
    const CASE aCases[] = {{1.0f, 1, 0.4f}, {0.5f, 1, 0.2f}, {0.0f, 0, 0.0f}, {5.0f, 1, 1.0f}};
    for (const CASE& c : aCases)
    {
        ui.piWinGL->vCalls.clear();
        look.Draw(OZQuad(10, 20, 30, 40), c.fFactor);
        const auto vDraws = ui.piWinGL->CallsOf("Draw");
        ASSERT_EQ(vDraws.size(), c.nDraws) << c.fFactor;
        if (c.nDraws)
        {
            EXPECT_EQ(vDraws[0].sSurface, L"base");   // the ambient texture stands in for the diffuse
            EXPECT_FLOAT_EQ(vDraws[0].fOpacity, c.fOpacity);
            EXPECT_EQ(vDraws[0].oQuad.topLeft.x, 10);
            EXPECT_EQ(vDraws[0].oQuad.bottomRight.y, 60);
        }
        // Draw may change the material's alpha for the call but must put it back, or each further
        // draw would start from an already reduced value.
        EXPECT_FLOAT_EQ(look.material.color[3], 0.8f);
    }
}

TEST(AnimStyle, DrawScalesMovesAndTurnsACopyOfTheQuad)
{
    GuiTest::FAKEUI ui;
    OZAnimStyle look(1.0f);
    look.asNames[OZAnimStyle::kDiffuse] = L"knob";
    OZMaterial::Load(look, ui.piRenderer.PObject());
    look.vScale.Set(0.5f, 0.5f);
    look.ptTrans.Set(5, 7);
    const OZQuad quad(0, 0, 100, 50);
    look.Draw(quad, 1.0f);
    auto vDraws = ui.piWinGL->CallsOf("Draw");
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_EQ(vDraws[0].oQuad.topLeft.x, 25 + 5);   // centred half size, then moved
    // Half of 50 is 25, which leaves 12.5 above; that rounds to 13 before the move by 7.
    EXPECT_EQ(vDraws[0].oQuad.topLeft.y, 13 + 7);
    EXPECT_EQ(vDraws[0].oQuad.width, 50);
    EXPECT_FLOAT_EQ(vDraws[0].oQuad.fSin, 1.0f);   // angle 0: neither tilted nor turned
    EXPECT_FLOAT_EQ(vDraws[0].oQuad.fCos, 0.0f);
    EXPECT_EQ(quad.width, 100);   // the caller's quad is untouched

    look.fAngle = 0.5f;
    look.Draw(quad, 1.0f);
    vDraws = ui.piWinGL->CallsOf("Draw");
    ASSERT_EQ(vDraws.size(), 2u);
    EXPECT_FLOAT_EQ(vDraws[1].oQuad.fSin, sinf(0.5f));
    EXPECT_NE(vDraws[1].oQuad.topLeft.z, 0);   // tilted
}

TEST(Quad, ScaleKeepsTheAnchorPoint)
{
    struct CASE
    {
        uint32_t nAnchor;
        int32_t nX, nY;   // new top-left of a (10, 20, 100, 50) quad at half size
    };
    // Anchors count down the columns: 0 to 2 on the left, 3 to 5 in the centre, 6 to 8 on the
    // right, each from top to bottom. Anchor 4 gives 10 + 25 = 35 and 20 + 12.5, rounded to 33.
    // Right and bottom anchors give 61 and 46, one more than 10 + 100 - 50 = 60 and 20 + 50 - 25 =
    // 45.
    const CASE aCases[] = {{0, 10, 20}, {1, 10, 33}, {2, 10, 46}, {3, 35, 20}, {4, 35, 33},
                           {5, 35, 46}, {6, 61, 20}, {7, 61, 33}, {8, 61, 46}};
    for (const CASE& c : aCases)
    {
        OZQuad quad(10, 20, 100, 50);
        quad.Scale(0.5f, 0.5f, c.nAnchor);
        EXPECT_EQ(quad.topLeft.x, c.nX) << c.nAnchor;
        EXPECT_EQ(quad.topLeft.y, c.nY) << c.nAnchor;
        EXPECT_EQ(quad.width, 50);
        EXPECT_EQ(quad.height, 25);
        EXPECT_EQ(quad.bottomRight.x, c.nX + 50);
        EXPECT_EQ(quad.bottomRight.y, c.nY + 25);
    }
    OZQuad same(1, 2, 3, 4);
    // At full size even the far anchor leaves the position alone.
    same.Scale(1.0f, 1.0f, 8);
    EXPECT_EQ(same.topLeft.x, 1);
}

TEST(Quad, RotateTurnsAboutTheAnchorPoint)
{
    const float fQuarter = 3.14159265f / 2.0f;
    OZQuad quad(0, 0, 100, 50);
    quad.Rotate(fQuarter, 0);   // about the top-left corner
    EXPECT_EQ(quad.topLeft.x, 0);
    EXPECT_EQ(quad.topLeft.y, 0);
    // With y growing downwards a quarter turn takes (x, y) to (-y, x), so the corner (100, 0)
    // lands on (0, 100). The tolerance of 1 allows for rounding to whole pixels.
    EXPECT_NEAR(quad.topRight.x, 0, 1);
    EXPECT_NEAR(quad.topRight.y, 100, 1);
    EXPECT_NEAR(quad.bottomLeft.x, -50, 1);
    EXPECT_NEAR(quad.fSin, 1.0f, 1e-6);

    OZQuad centred(0, 0, 100, 50);
    centred.Rotate(fQuarter, 4);   // about (50, 25)
    // The corner lies (-50, -25) from the centre, which turns into (25, -50) and ends at (75,
    // -25).
    EXPECT_NEAR(centred.topLeft.x, 75, 1);
    EXPECT_NEAR(centred.topLeft.y, -25, 1);
    EXPECT_NEAR(centred.bottomRight.x, 25, 1);
    EXPECT_NEAR(centred.bottomRight.y, 75, 1);
}

}   // namespace
