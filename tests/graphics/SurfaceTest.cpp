// Surface attributes and the choice of how a surface is drawn, seen through a recording back end.
#include "GraphicsFakes.h"

#include <gtest/gtest.h>

using namespace WINGL;
using GraphicsTest::DRAW;
using GraphicsTest::FakeBackEnd;
using GraphicsTest::FakeSurface;

namespace {

// Sends surfaces through their attribute setters and draw calls and checks what the fake back end
// noted down. gtest builds a new fixture for each test, so vDraws starts empty and its indices
// count that test's own draws in call order. Surfaces come from Surface() and are tied to the
// test's piGL, so their draws end up in its list. The tests assert the size of the list before
// they index into it. Both suite names below are aliases of this one fixture.
struct Fixture : ::testing::Test
{
    Fixture()
    {
        FakeBackEnd* p = new FakeBackEnd();
        piGL = OZAutoInterface<FakeBackEnd>(p);
        // The smart pointer holds a reference of its own by now, so the one from new is given
        // back. Releasing before the assignment would destroy the object.
        p->Release();
    }
    OZAutoInterface<FakeSurface> Surface(uint32_t arg_nWidth, uint32_t arg_nHeight)
    {
        return GraphicsTest::MakeSurface(*piGL, arg_nWidth, arg_nHeight);
    }
    OZAutoInterface<FakeBackEnd> piGL;
};

// Takes a position and a size but checks the corners too, because a QUAD stores both. The right
// and bottom edges are position plus size: (3, 4, 30, 20) must end at (33, 24).
void ExpectRect(const QUAD& arg_rQuad, int32_t x, int32_t y, int32_t w, int32_t h)
{
    EXPECT_EQ(arg_rQuad.topLeft.x, x);
    EXPECT_EQ(arg_rQuad.topLeft.y, y);
    EXPECT_EQ(arg_rQuad.bottomRight.x, x + w);
    EXPECT_EQ(arg_rQuad.bottomRight.y, y + h);
    EXPECT_EQ(arg_rQuad.bottomLeft.x, x);
    EXPECT_EQ(arg_rQuad.topRight.y, y);
    EXPECT_EQ(arg_rQuad.width, w);
    EXPECT_EQ(arg_rQuad.height, h);
}

}   // namespace

using SurfaceAttributes = Fixture;
using SurfaceDraws = Fixture;

TEST_F(SurfaceAttributes, ResizeClampsNegativeSizesAndIgnoresAnUnchangedSize)
{
    OZAutoInterface<FakeSurface> pi = Surface(0, 0);
    EXPECT_EQ(pi->GetAlphaMode(), 0u);
    EXPECT_EQ(pi->GetDirty(), 0u);
    // The width of -5 counts as 0. The new height alone makes this a change of size, so the alpha
    // mode and the dirty flag are taken.
    pi->Resize(-5, 10, 1);
    EXPECT_EQ(pi->GetWidth(), 0u);
    EXPECT_EQ(pi->GetHeight(), 10u);
    EXPECT_EQ(pi->GetAlphaMode(), 1u);
    EXPECT_EQ(pi->GetDirty(), kDirtySize);
    pi->Resize(0, 10, 0);   // same size: the alpha mode is not taken either
    EXPECT_EQ(pi->GetAlphaMode(), 1u);
}

TEST_F(SurfaceAttributes, SetFrameClampsToTheLastFrameAsUnsignedNumbers)
{
    OZAutoInterface<FakeSurface> pi = Surface(4, 4);
    pi->SetFrameCount(3);
    pi->SetFrame(7);
    EXPECT_EQ(pi->GetFrame(), 2u);
    pi->SetFrame(1);
    EXPECT_EQ(pi->GetFrame(), 1u);
    // With no frames the last frame is 0 - 1, which wraps to the largest unsigned number, so 7
    // passes unclamped.
    pi->SetFrameCount(0);
    pi->SetFrame(7);
    EXPECT_EQ(pi->GetFrame(), 7u);
}

TEST_F(SurfaceDraws, PlainStretchAndTheDefaultMaterial)
{
    OZAutoInterface<FakeSurface> pi = Surface(16, 8);
    pi->Draw(QUAD::FromRect(3, 4, 30, 20), nullptr);
    ASSERT_EQ(piGL->vDraws.size(), 1u);
    EXPECT_EQ(piGL->vDraws[0].eKind, DRAW::kPlain);
    EXPECT_EQ(piGL->vDraws[0].pSurface, pi.PObject());
    EXPECT_EQ(piGL->vDraws[0].fOpacity, 1.0f);
    ExpectRect(piGL->vDraws[0].oDestination, 3, 4, 30, 20);
    EXPECT_EQ(piGL->vDraws[0].oDestination.fSin, 1.0f);
    EXPECT_EQ(piGL->vDraws[0].oDestination.fCos, 0.0f);

    MATERIAL oHalf(0.5f);
    // DrawAt takes only a position; the 16 by 8 size comes from the surface.
    pi->DrawAt(1, 2, &oHalf);
    ASSERT_EQ(piGL->vDraws.size(), 2u);
    EXPECT_EQ(piGL->vDraws[1].fOpacity, 0.5f);
    ExpectRect(piGL->vDraws[1].oDestination, 1, 2, 16, 8);
}

TEST_F(SurfaceDraws, FramesDrawTheCurrentCellOfTheGrid)
{
    OZAutoInterface<FakeSurface> pi = Surface(64, 64);
    pi->SetFrameWidth(16);
    pi->SetFrameHeight(16);
    pi->SetFrameCount(16);
    // SetFrame clamps against the count in force when it is called, so the count is set first. The
    // sheet has 64 / 16 = 4 columns, which puts frame 5 in row 5 / 4 = 1 and column 5 % 4 = 1.
    pi->SetFrame(5);
    pi->DrawAt(10, 20, nullptr);
    ASSERT_EQ(piGL->vDraws.size(), 1u);
    EXPECT_EQ(piGL->vDraws[0].eKind, DRAW::kRect);
    ExpectRect(piGL->vDraws[0].oDestination, 10, 20, 16, 16);
    ExpectRect(piGL->vDraws[0].oSource, 16, 16, 16, 16);   // column 1, row 1

    OZAutoInterface<FakeSurface> piStrip = Surface(64, 32);
    piStrip->SetFrameWidth(16);
    piStrip->SetFrameHeight(32);
    piStrip->SetFrameCount(4);
    // Four columns in a single row: frame 3 starts at x = 3 * 16 = 48.
    piStrip->SetFrame(3);
    piStrip->DrawAt(10, 20, nullptr);
    ASSERT_EQ(piGL->vDraws.size(), 2u);
    ExpectRect(piGL->vDraws[1].oDestination, 10, 20, 16, 32);
    ExpectRect(piGL->vDraws[1].oSource, 48, 0, 16, 32);
}

TEST_F(SurfaceDraws, AFrameGridWithoutWholeCellsDrawsNothing)
{
    struct Case
    {
        // A zero width, a zero height, a cell one pixel wider than the 64 pixel surface, and a
        // negative width.
        int32_t nFrameWidth, nFrameHeight;
    } aCases[] = {{0, 16}, {16, 0}, {65, 16}, {-4, 16}};
    for (const Case& c : aCases)
    {
        OZAutoInterface<FakeSurface> pi = Surface(64, 64);
        pi->SetFrameWidth(c.nFrameWidth);
        pi->SetFrameHeight(c.nFrameHeight);
        pi->SetFrameCount(4);
        pi->SetFrame(3);
        pi->Draw(QUAD::FromRect(0, 0, 16, 16), nullptr);
        pi->DrawInRect(0, 0, 16, 16, nullptr);
    }
    // The cases share one back end, so a single draw from either call in any of them fails here.
    EXPECT_TRUE(piGL->vDraws.empty());
}

TEST_F(SurfaceDraws, GlowGrowsTheQuadOutwards)
{
    OZAutoInterface<FakeSurface> pi = Surface(28, 18);
    pi->SetGlowX(4);
    pi->SetGlowY(4);
    // The glow of 4 is added on each side: 20 by 10 at (0, 0) becomes 28 by 18 at (-4, -4).
    pi->DrawInRect(0, 0, 20, 10, nullptr);
    ASSERT_EQ(piGL->vDraws.size(), 1u);
    ExpectRect(piGL->vDraws[0].oDestination, -4, -4, 28, 18);
}

TEST_F(SurfaceDraws, PatternComesBeforeMarginsAndMarginsBeforeStretch)
{
    OZAutoInterface<FakeSurface> pi = Surface(16, 16);
    pi->SetMarginX(3);
    pi->SetMarginY(4);
    // The margins are already set here, so this draw shows the pattern winning over them; with the
    // pattern off again the margins take over.
    pi->SetPattern(1);
    pi->Draw(QUAD::FromRect(0, 0, 40, 40), nullptr);
    pi->SetPattern(0);
    pi->Draw(QUAD::FromRect(0, 0, 40, 40), nullptr);
    // The pattern flag is 0 by now, yet DrawPattern still tiles. DrawPart likewise ignores the
    // margins and takes the target position, the source position and one size for both.
    pi->DrawPattern(1, 2, 3, 4, nullptr);
    pi->DrawPart(5, 6, 7, 8, 9, 10, nullptr);
    ASSERT_EQ(piGL->vDraws.size(), 4u);
    EXPECT_EQ(piGL->vDraws[0].eKind, DRAW::kPattern);
    EXPECT_EQ(piGL->vDraws[1].eKind, DRAW::kFramed);
    EXPECT_EQ(piGL->vDraws[1].nMarginX, 3);
    EXPECT_EQ(piGL->vDraws[1].nMarginY, 4);
    EXPECT_EQ(piGL->vDraws[2].eKind, DRAW::kPattern);
    ExpectRect(piGL->vDraws[2].oDestination, 1, 2, 3, 4);
    EXPECT_EQ(piGL->vDraws[3].eKind, DRAW::kRect);
    ExpectRect(piGL->vDraws[3].oDestination, 5, 6, 9, 10);
    ExpectRect(piGL->vDraws[3].oSource, 7, 8, 9, 10);
}

TEST_F(SurfaceDraws, PopClipReappliesTheRestoredClipOnlyThroughTheCurrentTarget)
{
    OZAutoInterface<FakeSurface> piTarget = Surface(32, 32);
    OZAutoInterface<FakeSurface> piOther = Surface(32, 32);
    piTarget->BeginRender(1, 1);
    // The back end's clip calls act on the current target, so BeginRender has to come first. The
    // pop brings back the full 32 by 32 area.
    piGL->SetClip2(RECT6(4, 4, 8, 8), 1);
    EXPECT_EQ(piTarget->GetClip(), RECT6(4, 4, 8, 8));
    piGL->PopClip();
    EXPECT_EQ(piTarget->GetClip(), RECT6(0, 0, 32, 32));

    // Popping the clip of a surface that is not the current target leaves the current one alone.
    piOther->SetClip(RECT6(1, 1, 2, 2), 1);
    piOther->PopClip();
    EXPECT_EQ(piTarget->GetClip(), RECT6(0, 0, 32, 32));
    piTarget->EndRender();
}
