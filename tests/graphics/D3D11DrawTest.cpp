// Drawing on the Direct3D 11 back end, read back from the device: the vertices each primitive
// writes (nine-patch grid with turned margins, quad parts, tiled patterns), the scissor rectangle,
// blending, colour quads, and a colour alpha of 0 that draws nothing. Pixels are checked at feature
// levels 11.0 and 10.x; Wine's shader compiler does not draw at the 9.x levels.
#include "D3D11TestSupport.h"

#include <cmath>

using namespace WINGL;
using D3D11Test::SaveShot;
using ScreenshotCheck::NearArgb;

namespace {

using D3D11Draw = D3D11Test::Fixture;

// Draws through the Direct3D 11 back end into the fixture's 320 x 240 window and checks the
// outcome as vertices in the quad buffer, as device state, as pixels, or as calls reaching an
// effect. Each test starts with Create, which sets the plain pointer pGL that Image, Vertices,
// Context and ReadWindow go through, so the interface it returns has to stay in scope until the
// test is done. The vertex checks see just the latest draw, so the buffer is read before the next
// one. Pixels add up over several draws, so the pixel checks start from a Clear.
bool Is(const VERTEX& arg_rVertex, float arg_fX, float arg_fY, float arg_fU, float arg_fV)
{
    // The tolerance is absolute. From 128 upwards neighbouring floats lie further apart than 1e-5,
    // so large positions such as 300 have to match exactly, while texture coordinates get some
    // room for rounding. A NaN fails the comparison.
    const float e = 1e-5f;
    return std::fabs(arg_rVertex.position[0] - arg_fX) < e && std::fabs(arg_rVertex.position[1] - arg_fY) < e &&
           std::fabs(arg_rVertex.texcoord[0] - arg_fU) < e && std::fabs(arg_rVertex.texcoord[1] - arg_fV) < e;
}

::testing::AssertionResult VertexIs(const std::vector<VERTEX>& arg_rv, size_t arg_nIndex, float arg_fX, float arg_fY,
                                    float arg_fU, float arg_fV)
{
    // A buffer shorter than expected becomes a readable failure here instead of a read past the
    // end of the vector, so callers need not check the size first.
    if (arg_nIndex >= arg_rv.size())
        return ::testing::AssertionFailure() << "no vertex " << arg_nIndex;
    const VERTEX& r = arg_rv[arg_nIndex];
    if (Is(r, arg_fX, arg_fY, arg_fU, arg_fV))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "vertex " << arg_nIndex << " is (" << r.position[0] << ", " << r.position[1]
                                         << ") uv (" << r.texcoord[0] << ", " << r.texcoord[1] << ")";
}

// An effect that only counts the material steps it is asked for and binds nothing.
class CountingFx : public IFxBase, public OZInterface
{
public:
    void Begin() override {}
    void End() override {}
    uint32_t IsValid() override { return 1; }
    void _Bind() override {}
    void SetTransform(const MATRIX&, const MATRIX&, const MATRIX&) override {}
    uint32_t Apply(const MATERIAL&) override
    {
        // The alpha test compares this count before and after it raises the alpha, so it is never
        // reset.
        ++nApply;
        return 0;
    }
    void _UploadBuffers() override {}

    uint32_t nApply = 0;
};

}   // namespace

TEST_F(D3D11Draw, NinePatchGridKeepsItsCornersAndTurnsItsMargins)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_TRUE(pGL->IsValid());
    OZAutoInterface<ISurface> pi = Image(100, 50, [](uint32_t, uint32_t) { return 0xFF808080u; });
    ASSERT_TRUE(pi.IsValid());
    // With a 100 x 50 image, margins of 10 and 5 both give a texture coordinate of 0.1 (10 / 100
    // and 5 / 50). That is why vertex 3 expects 0.1 twice and vertex 13 expects 0.9 twice.
    pi->SetMarginX(10);
    pi->SetMarginY(5);
    const struct
    {
        const char* pszName;
        float fSin, fCos;
        // When turned, the horizontal margin runs along (cos, sin) and the vertical one along
        // (-sin, cos). For 0.8 and 0.6 these are (10 * 0.6, 10 * 0.8) = (6, 8) and (-5 * 0.8, 5 *
        // 0.6) = (-4, 3), which puts vertex 3 at (2, 11).
        float afVertex3[2];    // top-left + horizontal + vertical margin offset
        // The same two offsets are taken away from the far corner: (300 - 6 + 4, 200 - 8 - 3) =
        // (298, 189).
        float afVertex13[2];   // bottom-right - horizontal - vertical
    } aCases[] = {
        {"not turned", 1.0f, 0.0f, {10, 5}, {290, 195}},
        {"cosine 0 keeps plain margins whatever the sine", 0.5f, 0.0f, {10, 5}, {290, 195}},
        {"turned: sine 0.8, cosine 0.6", 0.8f, 0.6f, {6 - 4, 8 + 3}, {300 - 6 + 4, 200 - 8 - 3}},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        QUAD oQuad = QUAD::FromRect(0, 0, 300, 200);
        oQuad.fSin = rCase.fSin;
        oQuad.fCos = rCase.fCos;
        pi->Draw(oQuad, nullptr);
        const std::vector<VERTEX> v = Vertices();
        EXPECT_TRUE(VertexIs(v, 3, rCase.afVertex3[0], rCase.afVertex3[1], 0.1f, 0.1f));
        EXPECT_TRUE(VertexIs(v, 13, rCase.afVertex13[0], rCase.afVertex13[1], 0.9f, 0.9f));
        // The outer corners stay on the quad's own corners in each case; the turn moves the inner
        // vertices only.
        EXPECT_TRUE(VertexIs(v, 1, 0, 0, 0.0f, 0.0f));
        EXPECT_TRUE(VertexIs(v, 15, 300, 200, 1.0f, 1.0f));
    }
    // The buffer still holds the last, turned case. The size is asserted before v[0] is indexed
    // directly, and 16 vertices make the 4 x 4 grid. Without a material the quad is opaque.
    const std::vector<VERTEX> v = Vertices();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0].color[3], 1.0f);
    EXPECT_EQ(v[0].normal[2], 1.0f);
}

TEST_F(D3D11Draw, QuadPartsAndPatternsMapTheirTextureCoordinates)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_TRUE(pGL->IsValid());
    OZAutoInterface<ISurface> pi = Image(100, 50, [](uint32_t, uint32_t) { return 0xFF808080u; });
    // The second rectangle is the part of the image in pixels: u runs from 25 / 100 to 75 / 100
    // and v from 10 / 50 to 30 / 50. The corners go bottom-left, top-left, top-right,
    // bottom-right.
    pi->DrawRect(QUAD::FromRect(10, 10, 50, 20), QUAD::FromRect(25, 10, 50, 20), nullptr);
    std::vector<VERTEX> v = Vertices();
    EXPECT_TRUE(VertexIs(v, 0, 10, 30, 0.25f, 0.6f));
    EXPECT_TRUE(VertexIs(v, 1, 10, 10, 0.25f, 0.2f));
    EXPECT_TRUE(VertexIs(v, 2, 60, 10, 0.75f, 0.2f));
    EXPECT_TRUE(VertexIs(v, 3, 60, 30, 0.75f, 0.6f));

    // A 16 x 8 tile: left half red, right half blue; tiled over 64 x 32 it repeats every 16 pixels.
    OZAutoInterface<ISurface> piTile =
        Image(16, 8, [](uint32_t x, uint32_t) { return x < 8 ? 0xFFFF0000u : 0xFF0000FFu; });
    // The black expected at (70, 10), outside the pattern, relies on this clear.
    piGL->Clear();
    piTile->DrawPattern(0, 0, 64, 32, nullptr);
    v = Vertices();
    // The coordinates run past 1 to repeat the tile: 64 / 16 = 4 across and 32 / 8 = 4 down.
    EXPECT_TRUE(VertexIs(v, 3, 64, 32, 4.0f, 4.0f));
    const OZD3D11Readback::IMAGE oImage = ReadWindow();
    ASSERT_FALSE(oImage.vPixels.empty());
    // Each x is 3 pixels into a tile (51 = 3 * 16 + 3), so it is red, and 8 pixels further on is
    // blue.
    for (uint32_t x : {3u, 19u, 51u})
    {
        EXPECT_TRUE(NearArgb(oImage.At(x, 20), 0xFFFF0000u)) << x << ": " << std::hex << oImage.At(x, 20);
        EXPECT_TRUE(NearArgb(oImage.At(x + 8, 28), 0xFF0000FFu)) << x << ": " << std::hex << oImage.At(x + 8, 28);
    }
    EXPECT_EQ(oImage.At(70, 10), 0xFF000000u);
    SaveShot(oImage, L"d3d11_pattern.png");
}

TEST_F(D3D11Draw, TheClipBecomesTheScissorRectangle)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_TRUE(pGL->IsValid());
    // The clip is given as position and size, the scissor as edges: 10 + 100 = 110 and 20 + 50 =
    // 70.
    piGL->SetClip2(RECT6(10, 20, 100, 50), 1);
    D3D11_RECT sRect = {};
    // The count goes in as the room in the array and comes back as the number of rectangles, so it
    // must be set before the call.
    UINT nRects = 1;
    Context()->RSGetScissorRects(&nRects, &sRect);
    EXPECT_EQ(nRects, 1u);
    EXPECT_EQ(sRect.left, 10);
    EXPECT_EQ(sRect.top, 20);
    EXPECT_EQ(sRect.right, 110);
    EXPECT_EQ(sRect.bottom, 70);

    OZAutoInterface<ISurface> piRed = Image(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    piGL->Clear();
    piRed->Draw(QUAD::FromRect(0, 0, 320, 240), nullptr);
    const OZD3D11Readback::IMAGE oImage = ReadWindow();
    ASSERT_FALSE(oImage.vPixels.empty());
    // The right and bottom edges are exclusive: (10, 20) and (109, 69) are the first and last
    // pixels inside, while column 9 and row 70 stay black.
    EXPECT_TRUE(NearArgb(oImage.At(10, 20), 0xFFFF0000u));
    EXPECT_TRUE(NearArgb(oImage.At(109, 69), 0xFFFF0000u));
    EXPECT_EQ(oImage.At(9, 40), 0xFF000000u);
    EXPECT_EQ(oImage.At(50, 70), 0xFF000000u);
    SaveShot(oImage, L"d3d11_scissor.png");
    piGL->PopClip();
    Context()->RSGetScissorRects(&nRects, &sRect);
    EXPECT_EQ(sRect.right, 320);
}

TEST_F(D3D11Draw, BlendingColourQuadsAndNinePatchesAtEachDrawingLevel)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    for (D3D_FEATURE_LEVEL eLevel : {D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_11_0})
    {
        SCOPED_TRACE(eLevel);
        // Each pass makes its own back end on the same window. The images and the back end go out
        // of scope at the end of the pass, before the next one is created.
        OZAutoInterface<IWinGL> piGL = Create(eLevel);
        ASSERT_TRUE(pGL->IsValid());
        OZAutoInterface<ISurface> piHalfRed = Image(8, 8, [](uint32_t, uint32_t) { return 0x80FF0000u; });
        OZAutoInterface<ISurface> piGreen = Image(8, 8, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
        // 20 x 20: a 5-pixel yellow border round a blue centre.
        OZAutoInterface<ISurface> piFrame = Image(20, 20, [](uint32_t x, uint32_t y) {
            return (x < 5 || y < 5 || x >= 15 || y >= 15) ? 0xFFFFFF00u : 0xFF0000FFu;
        });
        piFrame->SetMarginX(5);
        piFrame->SetMarginY(5);
        piGL->Clear();
        // Green has to come first, as the half red quad blends over what is already there. They
        // overlap from x = 100 to 149.
        piGreen->Draw(QUAD::FromRect(100, 0, 100, 100), nullptr);
        piHalfRed->Draw(QUAD::FromRect(0, 0, 150, 100), nullptr);
        // The material's own alpha scales the image: 255 * 0.25 is about 64, the 0x40 expected in
        // the green channel.
        MATERIAL oQuarter(0.25f);
        oQuarter.textures[1] = OZAutoInterface<ISurface>(piGreen.PObject(), 0);
        piGreen->Draw(QUAD::FromRect(0, 120, 50, 50), &oQuarter);
        const uint32_t nColour = 0xFF2040C0;
        piGL->FillRect(RECT6(200, 120, 40, 40), &nColour);
        piFrame->Draw(QUAD::FromRect(240, 0, 80, 100), nullptr);
        const OZD3D11Readback::IMAGE oImage = ReadWindow();
        ASSERT_FALSE(oImage.vPixels.empty());
        const struct
        {
            uint32_t x, y, nExpected;
        } aPixels[] = {
            {50, 50, 0xFF800000},     // half red over the opaque black window
            {120, 50, 0xFF807F00},    // half red over green
            {170, 50, 0xFF00FF00},    // green alone
            {25, 140, 0xFF004000},    // green at opacity 0.25
            {220, 140, 0xFF2040C0},   // the colour quad, alpha in the top byte
            {242, 50, 0xFFFFFF00},    // nine-patch: the left edge keeps its 5 pixels
            {317, 50, 0xFFFFFF00},    // the right edge
            {280, 97, 0xFFFFFF00},    // the bottom edge
            {260, 20, 0xFF0000FF},    // the centre
            {280, 50, 0xFF0000FF},    // and stretches
            {245, 50, 0xFF0000FF},    // up to the left edge, without its yellow
            {280, 5, 0xFF0000FF},     // and to the top edge
            {300, 200, 0xFF000000},   // nothing drawn
        };
        for (const auto& r : aPixels)
            EXPECT_TRUE(NearArgb(oImage.At(r.x, r.y), r.nExpected))
                << r.x << ", " << r.y << ": " << std::hex << oImage.At(r.x, r.y);
        if (eLevel == D3D_FEATURE_LEVEL_11_0)
            SaveShot(oImage, L"d3d11-frame.png");
    }
}

TEST_F(D3D11Draw, ColourAlphaZeroDrawsNothingAndAsksNoEffect)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_TRUE(pGL->IsValid());
    OZAutoInterface<ISurface> piRed = Image(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    MATERIAL oMaterial(0.0f);
    oMaterial.textures[1] = OZAutoInterface<ISurface>(piRed.PObject(), 0);

    CountingFx* pFx = new CountingFx();
    OZAutoInterface<CountingFx> piFx(pFx);
    // piFx keeps the effect alive from here on, so the reference that came with new is given up.
    pFx->Release();
    pGL->PushEffect(pFx);
    // All three ways of drawing an image are tried, since each has to stop at alpha 0 before the
    // effect is applied.
    piRed->Draw(QUAD::FromRect(0, 0, 50, 50), &oMaterial);
    piRed->DrawRect(QUAD::FromRect(0, 0, 50, 50), QUAD::FromRect(0, 0, 2, 2), &oMaterial);
    piRed->DrawPattern(0, 0, 50, 50, &oMaterial);
    EXPECT_EQ(pFx->nApply, 0u);
    oMaterial.color[3] = 0.01f;
    piRed->Draw(QUAD::FromRect(0, 0, 50, 50), &oMaterial);
    EXPECT_EQ(pFx->nApply, 1u) << "any other alpha asks the effect";
    // The counting effect binds nothing, so it has to come off before the pixel check below can
    // say anything about real drawing.
    pGL->PopEffect();

    // With the default effect: the window stays as cleared.
    oMaterial.color[3] = 0.0f;
    piGL->Clear();
    piRed->Draw(QUAD::FromRect(0, 0, 50, 50), &oMaterial);
    const OZD3D11Readback::IMAGE oImage = ReadWindow();
    ASSERT_FALSE(oImage.vPixels.empty());
    // The comparison is exact, so even a faint tint of red would fail.
    EXPECT_EQ(oImage.At(25, 25), 0xFF000000u);
}
