// The 3D scene: normals and smoothing groups of the records, lookup by name, and the drawable
// subset's build and draw steps as every back end runs them.
#include "WinGL/ogl/OZ3dSceneOGL.h"
#include "core/files/OZResource.h"
#include "scene3d/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using SceneTest::SceneBackEnd;
using SceneTest::TestScene;
using SceneTest::TestServer;
using SceneTest::TestSubset;
using WINGL::I3dScene;

namespace {

// Only the position is set. Texture coordinates, colour and normal keep what the VERTEX
// constructor gives, and the OpenGL layout test at the end relies on 1 for the colour channels it
// does not touch.
I3dScene::VERTEX At(float arg_fX, float arg_fY, float arg_fZ)
{
    I3dScene::VERTEX v;
    v.x = arg_fX;
    v.y = arg_fY;
    v.z = arg_fZ;
    return v;
}

// Each face is passed with the same three indices, however many faces the subset already has,
// because the tests read corners from the faces themselves.
void AddFace(I3dScene::OZSubset& arg_rSubset, const I3dScene::FACE& arg_rFace)
{
    const uint32_t anIndices[3] = {0, 1, 2};
    arg_rSubset.AddFace(arg_rFace, anIndices);
}

// Face A lies in z = 0 (normal +z), face B in x = 0 (normal +x); they share the corners at the
// origin and at (0, 1, 0).
I3dScene::FACE FaceA(uint32_t arg_nMask)
{
    // The corner order fixes the sign of the normal: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). Corners 0
    // and 2 are the shared ones, corner 1 belongs to this face alone.
    return I3dScene::FACE(At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), arg_nMask);
}

I3dScene::FACE FaceB(uint32_t arg_nMask)
{
    // (0, 1, 0) x (0, 0, 1) = (1, 0, 0). The shared corners are 0 and 1 here, so the same position
    // has a different corner number in the two faces.
    return I3dScene::FACE(At(0, 0, 0), At(0, 1, 0), At(0, 0, 1), arg_nMask);
}

void ExpectNormal(const I3dScene::VERTEX& arg_rV, float arg_fX, float arg_fY, float arg_fZ)
{
    EXPECT_NEAR(arg_rV.nx, arg_fX, 1e-6f);
    EXPECT_NEAR(arg_rV.ny, arg_fY, 1e-6f);
    EXPECT_NEAR(arg_rV.nz, arg_fZ, 1e-6f);
}

// About 0.7071, not 0.5: the x and z of (0, 0, 1) + (1, 0, 0) = (1, 0, 1) once it is divided by
// its length, the root of 2.
const float kHalf = 1.0f / std::sqrt(2.0f);

I3dScene::OZSubset Subset(const char* arg_pszName)
{
    OZStrW sName;
    // Widens character by character, which is right for the plain ASCII names used here but would
    // not decode a multi-byte string.
    for (const char* p = arg_pszName; *p; ++p)
        sName.push_back(static_cast<wchar_t>(*p));
    return I3dScene::OZSubset(OZVector<I3dScene::FACE>(), sName);
}

}   // namespace

TEST(SceneNormals, SmoothingGroupsDecideWhichFaceNormalsAreAveraged)
{
    // Two faces are joined when the AND of their masks is not zero: 1 & 3 = 1 joins, 1 & 2 = 0
    // does not, and mask 0 can join nothing.
    struct CASE
    {
        uint32_t nMaskA, nMaskB;
        bool bSameSubset;
        bool bAveraged;   // the shared corners take the normalised sum of both face normals
    } const aCases[] = {
        {0, 0, true, false},                         // no groups: flat
        {1, 2, true, false},                         // groups without a common bit
        {1, 3, true, true},                          // a common bit
        {4, 4, true, true},   {1, 0, true, false},   // a face in no group is never joined
        {1, 1, false, false},                        // other subsets are never considered
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nMaskA << "/" << c.nMaskB << (c.bSameSubset ? " one" : " two"));
        I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
        I3dScene::OZSubset first = Subset("first");
        I3dScene::OZSubset second = Subset("second");
        AddFace(first, FaceA(c.nMaskA));
        AddFace(c.bSameSubset ? first : second, FaceB(c.nMaskB));
        // One face with a mask is enough to make the subset smooth, so 1/0 in one subset expects 1
        // although nothing is averaged. With two subsets only face A counts for the first.
        EXPECT_EQ(first.IsSmooth(), (c.nMaskA | (c.bSameSubset ? c.nMaskB : 0)) ? 1u : 0u);
        object.AddSubset(first);
        object.AddSubset(second);
        I3dScene::_ComputeNormals(object);

        const auto& rvFirst = object.GetSubsets()[0].GetFaces();
        const auto& rFaceA = rvFirst[0];
        // Face B is the second face of the first subset or the only face of the second, depending
        // on where it was added above.
        const auto& rFaceB = c.bSameSubset ? rvFirst[1] : object.GetSubsets()[1].GetFaces()[0];
        // The corner that nothing shares always keeps its face normal.
        ExpectNormal(rFaceA.v[1], 0, 0, 1);
        ExpectNormal(rFaceB.v[2], 1, 0, 0);
        if (c.bAveraged)
        {
            // The origin and (0, 1, 0), each as seen from both faces: all four corners must end
            // with the same normal, or the edge would show a seam.
            for (const auto* pCorner : {&rFaceA.v[0], &rFaceA.v[2], &rFaceB.v[0], &rFaceB.v[1]})
                ExpectNormal(*pCorner, kHalf, 0, kHalf);
        }
        else
        {
            ExpectNormal(rFaceA.v[0], 0, 0, 1);
            ExpectNormal(rFaceB.v[0], 1, 0, 0);
        }
    }
}

TEST(SceneNormals, SumsUseFaceNormalsOnlyAndDegenerateFacesGetNoDirection)
{
    // Three faces around the origin in one group: every corner there sums the three face normals,
    // not normals that were already smoothed.
    I3dScene::OZSubset subset = Subset("s");
    AddFace(subset, FaceA(1));
    AddFace(subset, FaceB(1));
    AddFace(subset, I3dScene::FACE(At(0, 0, 0), At(0, 0, 1), At(1, 0, 0), 1));   // normal +y
    AddFace(subset, I3dScene::FACE(At(5, 5, 5), At(5, 5, 5), At(6, 6, 6), 0));   // no area
    I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
    object.AddSubset(subset);
    I3dScene::_ComputeNormals(object);
    const auto& rvFaces = object.GetSubsets()[0].GetFaces();
    const float kThird = 1.0f / std::sqrt(3.0f);
    // (0, 0, 1) + (1, 0, 0) + (0, 1, 0) = (1, 1, 1), scaled by 1 / sqrt(3). Had face A's smoothed
    // corner been fed into the next sum, face B would get unequal parts, about (1.58, 1.58, 0.58)
    // before scaling.
    for (uint32_t f = 0; f < 3; ++f)
        ExpectNormal(rvFaces[f].v[0], kThird, kThird, kThird);
    // Two equal corners make one edge zero, so the cross product is zero. The expected result is
    // the zero vector, not a NaN from dividing by a zero length.
    ExpectNormal(rvFaces[3].v[0], 0, 0, 0);
}

namespace {

// The smoothing sums written out face by face and corner by corner, as the rule states them: the
// reference the sorted smoothing must agree with.
void ReferenceSmoothing(OZVector<I3dScene::FACE>& arg_rvFaces)
{
    const size_t nFaces = arg_rvFaces.size();
    // Nine floats per face, three for each corner. Results wait here until all sums are done,
    // because writing them into the faces at once would let later corners sum normals that are
    // already smoothed.
    std::vector<float> vf(nFaces * 9);
    for (size_t f = 0; f < nFaces; ++f)
    {
        for (uint32_t c = 0; c < 3; ++c)
        {
            const I3dScene::VERTEX& r = arg_rvFaces[f].v[c];
            // The sum starts with the corner's own normal, which is why the inner loop skips that
            // same corner. Doubles keep the rounding of long sums small.
            double sx = r.nx, sy = r.ny, sz = r.nz;
            // The mask test in the loop condition means that a face in no group runs no pass at
            // all and keeps its own direction.
            for (size_t g = 0; g < nFaces && arg_rvFaces[f].nSmoothing; ++g)
            {
                if ((arg_rvFaces[g].nSmoothing & arg_rvFaces[f].nSmoothing) == 0)
                    continue;
                for (uint32_t d = 0; d < 3; ++d)
                {
                    const I3dScene::VERTEX& o = arg_rvFaces[g].v[d];
                    // Exact comparison, with two effects: -0 and +0 count as the same place, and a
                    // NaN coordinate differs from everything, so such a corner joins no other.
                    // Other corners of the same face do count if they coincide, so a face can add
                    // its normal twice.
                    if ((g == f && d == c) || o.x != r.x || o.y != r.y || o.z != r.z)
                        continue;
                    sx += o.nx;
                    sy += o.ny;
                    sz += o.nz;
                }
            }
            const double fLength = std::sqrt(sx * sx + sy * sy + sz * sz);
            // Normals that cancel out give length 0; the scale 0 then stores a zero vector instead
            // of dividing by zero.
            const double fScale = fLength > 0.0 && std::isfinite(fLength) ? 1.0 / fLength : 0.0;
            vf[(f * 3 + c) * 3 + 0] = static_cast<float>(sx * fScale);
            vf[(f * 3 + c) * 3 + 1] = static_cast<float>(sy * fScale);
            vf[(f * 3 + c) * 3 + 2] = static_cast<float>(sz * fScale);
        }
    }
    // n counts corners over all faces: n = 7 is face 2, corner 1, whose floats start at 21,
    // matching (2 * 3 + 1) * 3 above.
    for (size_t n = 0; n < nFaces * 3; ++n)
    {
        I3dScene::VERTEX& r = arg_rvFaces[n / 3].v[n % 3];
        r.nx = vf[n * 3];
        r.ny = vf[n * 3 + 1];
        r.nz = vf[n * 3 + 2];
    }
}

// Both smoothings of the faces (face normals first) agree corner by corner.
void ExpectSmoothingAsReference(OZVector<I3dScene::FACE> arg_vFaces)
{
    // The parameter is taken by value, so the caller's faces stay as they were. Normals that they
    // bring along are replaced before either smoothing starts.
    for (I3dScene::FACE& rFace : arg_vFaces)
        I3dScene::_FaceNormal(rFace);
    // Built after the face normals and before the reference runs, so that both smoothings start
    // from the same input.
    I3dScene::OZSubset subset(arg_vFaces, L"s");
    I3dScene::_SmoothNormals(subset);
    ReferenceSmoothing(arg_vFaces);
    const auto& rvSmoothed = subset.GetFaces();
    ASSERT_EQ(rvSmoothed.size(), arg_vFaces.size());
    size_t nDifferent = 0;
    for (size_t f = 0; f < arg_vFaces.size(); ++f)
    {
        for (uint32_t c = 0; c < 3; ++c)
        {
            const I3dScene::VERTEX &a = rvSmoothed[f].v[c], &e = arg_vFaces[f].v[c];
            if (std::fabs(a.nx - e.nx) > 1e-5f || std::fabs(a.ny - e.ny) > 1e-5f || std::fabs(a.nz - e.nz) > 1e-5f)
            {
                // Only the first five differences are printed, while the count goes on for the
                // final check; a broken sort could otherwise report thousands of corners.
                if (++nDifferent <= 5)
                    ADD_FAILURE() << "face " << f << " corner " << c << ": (" << a.nx << ", " << a.ny << ", " << a.nz
                                  << ") instead of (" << e.nx << ", " << e.ny << ", " << e.nz << ")";
            }
        }
    }
    EXPECT_EQ(nDifferent, 0u);
}

}   // namespace

// The smoothing sorts corners by position instead of comparing every pair: on the built-in model
// and on a grid with mixed groups, shared and signed-zero positions, a NaN corner and faces of no
// area it gives the normals of the pairwise rule.
TEST(SceneNormals, SortedSmoothingGivesThePairwiseNormals)
{
    SceneBackEnd backEnd;
    OZAutoInterface<IStream> piStream = OZResource::LoadStream(L"BOX", L"3DS");
    ASSERT_TRUE(piStream);
    OZAutoInterface<I3dScene> piScene = backEnd.Load3dSceneFromStream(piStream.PObject());
    ASSERT_TRUE(piScene);
    const auto& rObject = static_cast<TestScene*>(piScene.PObject())->GetObject(0);
    ASSERT_EQ(rObject.GetSubsets().size(), 1u);
    {
        SCOPED_TRACE("built-in model");
        ExpectSmoothingAsReference(rObject.GetSubsets()[0]->GetFaces());
    }

    // A fixed seed and a plain modulo give the same masks on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    // Mask 1 is listed three times to make joined neighbours common. 2 and 4 share no bit but 6
    // joins both; the top bit alone meets only itself and the full mask, which joins every mask
    // but 0.
    const uint32_t anMasks[] = {0, 1, 1, 1, 2, 3, 4, 6, 0x80000000u, 0xFFFFFFFFu};
    const int nSide = 24;
    auto GridPoint = [&](int x, int y) {
        // Heights that tilt the faces; the first row's x is -0 where the next row's is +0.
        return At(x == 0 && y % 2 ? -0.0f : static_cast<float>(x), static_cast<float>(y),
                  static_cast<float>((x * 7 + y * 3) % 5) * 0.25f);
    };
    OZVector<I3dScene::FACE> vFaces;
    // Each cell is cut along its diagonal into two triangles with a mask of their own: 24 * 24 * 2
    // = 1152 faces, whose inner grid points are each shared by six corners.
    for (int y = 0; y < nSide; ++y)
    {
        for (int x = 0; x < nSide; ++x)
        {
            const uint32_t nMask = anMasks[random() % (sizeof(anMasks) / sizeof(anMasks[0]))];
            vFaces.push_back(I3dScene::FACE(GridPoint(x, y), GridPoint(x + 1, y), GridPoint(x + 1, y + 1), nMask));
            vFaces.push_back(I3dScene::FACE(GridPoint(x, y), GridPoint(x + 1, y + 1), GridPoint(x, y + 1),
                                            anMasks[random() % (sizeof(anMasks) / sizeof(anMasks[0]))]));
        }
    }
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // A NaN is neither less than, greater than nor equal to another value, so a plain less-than on
    // positions is no valid sort order for it. The other two corners lie on the grid and must
    // still be smoothed with it.
    vFaces.push_back(I3dScene::FACE(At(fNaN, 0, 0), GridPoint(0, 0), GridPoint(1, 0), 1));
    // This face and the next have two corners in one place, once next to each other and once first
    // and last. Their corners still fall among those of the grid at (3, 3).
    vFaces.push_back(I3dScene::FACE(GridPoint(3, 3), GridPoint(3, 3), GridPoint(4, 4), 1));
    vFaces.push_back(I3dScene::FACE(GridPoint(3, 3), GridPoint(4, 3), GridPoint(3, 3), 3));
    {
        SCOPED_TRACE("grid");
        ExpectSmoothingAsReference(vFaces);
    }
}

TEST(Scene, FindsByExactNameAndNeverByEmptyName)
{
    SceneBackEnd backEnd;
    OZAutoInterface<I3dScene> piScene = backEnd.Create3dScene();
    ASSERT_TRUE(piScene);
    // An object and a subset with empty names are really in the scene, so the lookups below fail
    // by rule and not for want of a match.
    I3dScene::OZObject unnamed(L"", WINGL::MatrixIdentity());
    unnamed.AddSubset(Subset(""));
    I3dScene::OZObject first(L"ball", WINGL::MatrixIdentity());
    first.AddSubset(Subset("skin"));
    I3dScene::OZObject second(L"ball", WINGL::MatrixIdentity());
    second.AddSubset(Subset("skin"));
    second.AddSubset(Subset("Core"));
    piScene->AddObject(unnamed);
    piScene->AddObject(first);
    piScene->AddObject(second);

    EXPECT_EQ(piScene->FindObject(L""), nullptr);
    EXPECT_EQ(piScene->FindSubset(L""), nullptr);
    EXPECT_EQ(unnamed.FindSubset(L""), nullptr);
    I3dScene::IObject* piFound = piScene->FindObject(L"ball");
    auto* pScene = static_cast<TestScene*>(piScene.PObject());
    ASSERT_EQ(pScene->GetObjectCount(), 3u);
    // Of two objects with one name the first added is found; it has index 1 because the unnamed
    // one took 0.
    EXPECT_EQ(piFound, &pScene->GetObject(1));
    EXPECT_EQ(piScene->FindSubset(L"skin"), piFound->FindSubset(L"skin"));
    // Only the second "ball" has this subset, so the search over the scene has to go on past the
    // first object. The next lines show that case matters.
    EXPECT_NE(piScene->FindSubset(L"Core"), nullptr);
    EXPECT_EQ(piScene->FindSubset(L"core"), nullptr);
    EXPECT_EQ(piScene->FindObject(L"Ball"), nullptr);
    EXPECT_EQ(first.FindSubset(L"skin"), &first.GetSubsets()[0]);
}

TEST(Scene, SubsetBuildsOnceAndDrawsOnlyWhenTheEffectBindsATexture)
{
    // The effect's answer is read as two bits: bit 0 lets the subset draw, bit 1 marks the
    // constants dirty. So 2 marks without drawing and 3 does both.
    struct CASE
    {
        uint32_t nApplyResult;
        bool bDrawn;
        bool bConstantsDirty;
    } const aCases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.nApplyResult);
        SceneBackEnd backEnd;
        backEnd.log.nApplyResult = c.nApplyResult;
        OZAutoInterface<I3dScene> piScene = backEnd.Create3dScene();
        I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
        I3dScene::OZSubset subset = Subset("s");
        AddFace(subset, FaceA(0));
        AddFace(subset, FaceB(0));
        object.AddSubset(subset);
        object.AddSubset(Subset("empty"));
        piScene->AddObject(object);
        // Cleared after the set-up, so that a dirty flag found at the end can only come from the
        // two draws.
        backEnd._ClearDirty();

        // Drawn twice to tell what happens once, the build, from what happens on each draw: asking
        // the effect, updating it and drawing 2 faces * 3 = 6 vertices.
        piScene->Draw();
        piScene->Draw();
        EXPECT_EQ(backEnd.log.nBuilds, 1u);
        // The subset without faces never asks the effect.
        EXPECT_EQ(backEnd.log.nApplies, 2u);
        EXPECT_EQ(backEnd.log.vnDraws, (c.bDrawn ? std::vector<uint32_t>{6, 6} : std::vector<uint32_t>{}));
        EXPECT_EQ(backEnd.log.nUpdates, c.bDrawn ? 2u : 0u);
        EXPECT_EQ((backEnd.GetDirty() & WINGL::OZWinGL::kDirtyConstants) != 0, c.bConstantsDirty);

        // The vertex data is the faces' corners in order.
        auto* pSubset = static_cast<TestSubset*>(piScene->FindSubset(L"s"));
        // Vertex 1 is corner 1 of face A, (1, 0, 0), and vertex 5 is corner 2 of face B, (0, 0,
        // 1).
        ASSERT_EQ(pSubset->vVertices.size(), 6u);
        EXPECT_EQ(pSubset->vVertices[1].x, 1.0f);
        EXPECT_EQ(pSubset->vVertices[5].z, 1.0f);
    }
}

TEST(Scene, EveryPlacementDrawsTheObjectOnce)
{
    SceneBackEnd backEnd;
    OZAutoInterface<I3dScene> piScene = backEnd.Create3dScene();
    I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
    object.AddInstance(WINGL::MatrixTranslation(5, 0, 0));
    object.AddInstance(WINGL::MatrixTranslation(0, 5, 0));
    I3dScene::OZSubset subset = Subset("s");
    AddFace(subset, FaceA(0));
    object.AddSubset(subset);
    piScene->AddObject(object);
    piScene->Draw();
    // The matrix given to the constructor is a placement too: 1 + 2 added instances = 3 draws, all
    // from one build of the vertex data.
    EXPECT_EQ(backEnd.log.vnDraws.size(), 3u);
    EXPECT_EQ(backEnd.log.nBuilds, 1u);
}

TEST(Scene, MapsResolveAtTheFirstBuildIntoEmptySlotsOnly)
{
    SceneBackEnd backEnd;
    TestServer server(&backEnd);
    server.vsKnown = {L"red", L"reflect"};
    OZAutoInterface<I3dScene> piScene = backEnd.Create3dScene();
    // CreateSubset hands a new subset the server the scene has at that moment, so the server is
    // set before the object is added.
    piScene->SetSurfaceServer(&server);

    I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
    I3dScene::OZSubset subset = Subset("s");
    AddFace(subset, FaceA(0));
    subset.SetMapName(1, L"red");
    subset.SetMapName(2, L"missing");
    subset.SetMapName(4, L"reflect");
    OZAutoInterface<WINGL::ISurface> piOwn = backEnd.CreateSurfaceSized(4, 4);
    WINGL::MATERIAL material(1.0f);
    // Slot 4 now has both a surface and a map name that the server knows. The surface wins, and
    // "reflect" must not even be asked for.
    material.textures[4] = piOwn;
    subset.SetMaterial(material);
    object.AddSubset(subset);
    piScene->AddObject(object);

    // Nothing is looked up before the first draw.
    EXPECT_TRUE(server.vsQueries.empty());
    piScene->Draw();
    EXPECT_EQ(server.vsQueries, (std::vector<OZStrW>{L"red", L"missing"}));
    WINGL::MATERIAL& rMaterial = piScene->FindSubset(L"s")->GetMaterial();
    EXPECT_TRUE(rMaterial.textures[1].IsValid());
    EXPECT_FALSE(rMaterial.textures[2].IsValid());
    EXPECT_EQ(rMaterial.textures[4].PObject(), piOwn.PObject());
    piScene->Draw();
    // The failed lookup of "missing" is not repeated either: names are resolved with the build,
    // which happens once.
    EXPECT_EQ(server.vsQueries.size(), 2u);
}

TEST(Scene, ServerSetAfterTheFirstDrawLoadsNothing)
{
    SceneBackEnd backEnd;
    TestServer server(&backEnd);
    server.vsKnown = {L"red"};
    OZAutoInterface<I3dScene> piScene = backEnd.Create3dScene();
    I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
    I3dScene::OZSubset subset = Subset("s");
    AddFace(subset, FaceA(0));
    subset.SetMapName(1, L"red");
    object.AddSubset(subset);
    piScene->AddObject(object);
    // This draw builds the subset with no server, which uses up the one chance to resolve "red";
    // the slot stays empty from then on.
    piScene->Draw();
    piScene->SetSurfaceServer(&server);
    piScene->Draw();
    EXPECT_TRUE(server.vsQueries.empty());
    EXPECT_FALSE(piScene->FindSubset(L"s")->GetMaterial().textures[1].IsValid());
}

TEST(Scene, ObjectsSubsetsAndPlacementsKeepTheBackEndAlive)
{
    bool bDestroyed = false;
    // On the heap because its life is ruled by the reference count. The flag tells the test when
    // the destructor has run.
    auto* pBackEnd = new SceneBackEnd(&bDestroyed);
    OZAutoInterface<I3dScene> piScene = pBackEnd->Create3dScene();
    I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
    object.AddSubset(Subset("s"));
    piScene->AddObject(object);
    // A second object makes the scene move the first one.
    piScene->AddObject(object);
    I3dScene::ISubset* piSubset = piScene->FindSubset(L"s");
    // Gives up the test's own reference, so from here on only the scene and what it holds keep the
    // back end alive.
    pBackEnd->Release();
    EXPECT_FALSE(bDestroyed);
    EXPECT_TRUE(piSubset->GetName() == L"s");
    // Drops the last references, and the back end goes with them. piSubset belonged to the scene
    // and must not be used after this line.
    piScene = nullptr;
    EXPECT_TRUE(bDestroyed);
}

TEST(Scene, OpenGLSubsetInterleavesTextureColourNormalPosition)
{
    GraphicsTest::FakeBackEnd backEnd;
    WINGL::OZ3dSceneOGL* pScene = new WINGL::OZ3dSceneOGL(&backEnd);
    I3dScene::OZObject object(L"o", WINGL::MatrixIdentity());
    I3dScene::OZSubset subset = Subset("s");
    I3dScene::VERTEX v = At(1, 2, 3);
    v.u = 0.25f;
    v.v = 0.5f;
    v.r = 0.1f;
    // The last corner is (7, 8, 10) because (7, 8, 9) would put all three on one line and leave no
    // normal. As it is, the normal is (3, -3, 0) before scaling, so swapped or missing components
    // show.
    AddFace(subset, I3dScene::FACE(v, At(4, 5, 6), At(7, 8, 10)));
    object.AddSubset(subset);
    // Done before AddObject, so that the scene's subset receives the finished normals that are
    // compared below.
    I3dScene::_ComputeNormals(object);
    pScene->AddObject(object);
    auto* pSubset = static_cast<WINGL::OZ3dSceneOGL::OZSubsetExOGL*>(pScene->FindSubset(L"s"));
    EXPECT_TRUE(pSubset->GetVertexArray().empty());
    // Without an effect that binds a texture the draw builds but never reaches OpenGL.
    pScene->Draw();
    const OZVector<float>& rvf = pSubset->GetVertexArray();
    // Three corners of 12 floats: 2 for texture, 4 for colour, 3 for the normal and 3 for the
    // position.
    ASSERT_EQ(rvf.size(), 36u);
    const I3dScene::VERTEX& n = object.GetSubsets()[0].GetFaces()[0].v[0];
    EXPECT_EQ(std::vector<float>(rvf.begin(), rvf.begin() + 12),
              (std::vector<float>{0.25f, 0.5f, 0.1f, 1, 1, 1, n.nx, n.ny, n.nz, 1, 2, 3}));
    // The third vertex starts at 24 and its position 9 floats later, so 33 to 35 hold 7, 8 and 10.
    EXPECT_EQ(rvf[33], 7.0f);
    EXPECT_EQ(rvf[35], 10.0f);
    // The scene was made with new and is held by a plain pointer, so it is released by hand,
    // before the back end on the stack goes out of scope.
    pScene->Release();
}
