/*
 * Checks a point morph stepped by hand at a chosen fraction and run by its own animator over the
 * message loop, with a listener recording the point the morph holds at each notification.
 */
#include "core/objects/OZGeometry.h"
#include "core/objects/OZMorph.h"

#include "support/OZTestPump.h"

#include <gtest/gtest.h>

// A plain message loop, as the clocks see one.
using OZTestPump::PumpUntil;

namespace {

using OZMorphPoint = OZMorphPointClass2<OZPoint>;

class OZLight : public virtual OZInterface, public OZMorphPoint::IOnMorph
{
public:
    void OnMorph(OZMorphPoint& arg_rMorph) override { vptSeen.push_back(arg_rMorph.GetCurrent()); }
    OZVector<OZPoint> vptSeen;
};

class OZSway : public virtual OZInterface, public IOnMorph
{
public:
    float GetOffset(float arg_fT) override { return arg_fT >= 1.0f ? 0.0f : 10.7f; }
};

TEST(Morph, StepsInterpolateTruncateAndAddTheLaws)
{
    OZLight light;
    OZMorphPoint morph(&light, OZPoint(5, 5));
    EXPECT_EQ(morph.GetStart(), OZPoint(5, 5));
    EXPECT_EQ(morph.GetTarget(), OZPoint(5, 5));

    morph.SetStart(OZPoint(0, 0));
    morph.SetTarget(OZPoint(9, -9));
    morph.Step(0.5f);
    EXPECT_EQ(morph.GetCurrent(), OZPoint(4, -4));   // 4.5 and -4.5 truncated towards zero
    // One entry only: construction, SetStart and SetTarget notify nobody, Step does.
    ASSERT_EQ(light.vptSeen.size(), 1u);

    OZSway sway;
    // The first law is for x, the second for y; the null one leaves x at 4.
    morph.SetLaws(nullptr, &sway);
    morph.Step(0.5f);
    EXPECT_EQ(morph.GetCurrent(), OZPoint(4, 6));   // -4 + 10 on the y axis only
}

TEST(Morph, AnimationEndsOnTheTarget)
{
    OZLight light;
    OZMorphPoint morph(&light, OZPoint(0, 0));
    EXPECT_EQ(morph.GetAnimator().GetDuration(), 250u);
    morph.SetTarget(OZPoint(100, -50));
    // Forward and without looping, so the run ends by itself.
    ASSERT_TRUE(morph.GetAnimator().Start(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !morph.GetAnimator().IsRunning(); }));
    // Calling back() on an empty vector is undefined, so stop here if no step arrived.
    ASSERT_FALSE(light.vptSeen.empty());
    EXPECT_EQ(light.vptSeen.back(), OZPoint(100, -50));
    EXPECT_EQ(morph.GetCurrent(), OZPoint(100, -50));
}

}   // namespace
