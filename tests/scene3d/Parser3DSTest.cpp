// The 3DS model reader: the built-in model, the conversions to the scene's axes, placements,
// materials, the chunk walk and damaged files.
#include "WinGL/OZParser3DS.h"
#include "core/files/OZResource.h"
#include "scene3d/SceneTestSupport.h"
#include "support/OZTest3dsBuilder.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Test3ds;
using SceneTest::SceneBackEnd;
using SceneTest::TestScene;
using WINGL::I3dScene;
using WINGL::OZParser3DS;

namespace {

// A reader of the bytes, held by the returned pointer; empty when the factory refuses them.
OZAutoInterface<OZParser3DS> Read(const std::string& arg_sBytes)
{
    OZAutoInterface<OZParser3DS> piReader(OZParser3DS::CreateFromStream(Stream(arg_sBytes), L".3ds"));
    // The smart pointer holds a reference of its own, so the one that came from the factory is
    // given back here. Without this the reader would never be freed.
    if (piReader)
        piReader->Release();
    return piReader;
}

// One triangle mesh "m" of three vertices with one face in the material group "mat".
std::string Triangle(const std::string& arg_sMesh = "m", const std::string& arg_sMaterial = "mat",
                     const std::string& arg_sMore = std::string())
{
    // The nine coordinates all differ, so a swapped or negated axis shows up in the tests that
    // compare positions. arg_sMore takes further complete chunks, such as mapping coordinates or a
    // mesh matrix.
    return Mesh(arg_sMesh, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2}, {Group(arg_sMaterial, {0})}, arg_sMore);
}

std::string Material(const std::string& arg_sName, std::initializer_list<std::string> arg_lChildren = {})
{
    // The children are finished chunks, so joining their bytes is enough. With no children the
    // string is empty and the material holds only its name.
    std::string sChildren;
    for (const std::string& r : arg_lChildren)
        sChildren += r;
    return Chunk(0xAFFF, "", {Chunk(0xA000, Str(arg_sName)), sChildren});
}

std::string Percent(uint32_t arg_nValue)
{
    // The value is a 16-bit whole number. What it measures depends on the chunk around it: 50
    // inside 0xA204 ends as a coefficient of 0.5.
    return Chunk(0x0030, U16(arg_nValue));
}

// The objects the reader adds to a scene of the recording back end.
struct PARSED
{
    // Parse fills the scene during construction, so a test can look at the objects straight away.
    // The cast relies on SceneBackEnd creating its scenes as TestScene.
    explicit PARSED(OZParser3DS* arg_pReader)
    {
        piScene = backEnd.Create3dScene();
        arg_pReader->Parse(piScene.PObject());
        pScene = static_cast<TestScene*>(piScene.PObject());
    }
    const WINGL::OZ3dScene::OZObjectEx& Object(size_t arg_nIndex) const { return pScene->GetObject(arg_nIndex); }

    // Members are destroyed in reverse order, so the scene goes before the back end that made it.
    // pScene is a plain view of piScene and holds no reference.
    SceneBackEnd backEnd;
    OZAutoInterface<I3dScene> piScene;
    TestScene* pScene;
};

void ExpectRows(const WINGL::MATRIX& arg_rM, const std::vector<float>& arg_rvExpected)
{
    // Elements are compared row by row with the translation in 12 to 14, and arg_rvExpected must
    // supply all sixteen. The tolerance absorbs rounding from the matrix products.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(arg_rM.m[i], arg_rvExpected[i], 1e-5f) << "element " << i;
}

}   // namespace

TEST(Model3ds, BuiltInModelReadsBackWithItsMaterialAndSmoothSurface)
{
    SceneBackEnd backEnd;
    OZAutoInterface<IStream> piStream = OZResource::LoadStream(L"BOX", L"3DS");
    ASSERT_TRUE(piStream);
    OZAutoInterface<I3dScene> piScene = backEnd.Load3dSceneFromStream(piStream.PObject());
    ASSERT_TRUE(piScene);
    auto* pScene = static_cast<TestScene*>(piScene.PObject());
    EXPECT_EQ(pScene->GetSurfaceServer(), backEnd.GetSurfaceServer());
    ASSERT_EQ(pScene->GetObjectCount(), 1u);
    const auto& rObject = pScene->GetObject(0);
    EXPECT_TRUE(const_cast<WINGL::OZ3dScene::OZObjectEx&>(rObject).GetName() == L"Sphere01");
    EXPECT_EQ(rObject.GetInstances().size(), 1u);
    ASSERT_EQ(rObject.GetSubsets().size(), 1u);
    auto* pSubset = rObject.GetSubsets()[0];
    EXPECT_TRUE(pSubset->GetName() == L"01 - Default");
    // The figure fits a sphere of 48 segments and 10 rings: nine bands of 96 triangles make 864,
    // and two caps of 48 add 96.
    EXPECT_EQ(pSubset->GetFaces().size(), 960u);
    EXPECT_EQ(pSubset->IsSmooth(), 1u);
    // The position in the list is the map slot. Slots 1, 2 and 4 are used, and an empty name means
    // the material has no map there.
    const OZStrW asMaps[6] = {L"", L"red", L"white", L"", L"reflect", L""};
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_TRUE(pSubset->GetMapName(k) == asMaps[k]) << k;
    const WINGL::MATERIAL& rMaterial = pSubset->GetMaterial();
    EXPECT_FLOAT_EQ(rMaterial.fKd, 1.0f);
    EXPECT_FLOAT_EQ(rMaterial.fKs, 1.0f);
    EXPECT_FLOAT_EQ(rMaterial.fKr, 1.0f);
    EXPECT_FLOAT_EQ(rMaterial.fKe, 10.0f);

    // A sphere around the origin, smoothed as one group: all corners at one position share one
    // normal (seams and poles included), and it points outwards.
    std::map<std::array<float, 3>, std::array<float, 3>> normals;
    for (const I3dScene::FACE& rFace : pSubset->GetFaces())
    {
        for (const I3dScene::VERTEX& v : rFace.v)
        {
            const float fRadius = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // This has to stop the test, because the radius divides the next line and a vertex at
            // the origin would make that result meaningless.
            ASSERT_GT(fRadius, 1.0f);
            // For a unit normal this is the cosine of its angle to the outward direction; 0.98
            // allows about 11 degrees. An inward normal would give a negative value.
            EXPECT_GT((v.nx * v.x + v.ny * v.y + v.nz * v.z) / fRadius, 0.98f);
            // The first corner at a position stores its normal, and emplace hands back that same
            // entry for every later corner, which must then agree with it. Keys are compared
            // exactly, so corners meet only if their coordinates are identical.
            const auto it =
                normals.emplace(std::array<float, 3>{v.x, v.y, v.z}, std::array<float, 3>{v.nx, v.ny, v.nz});
            for (uint32_t i = 0; i < 3; ++i)
                ASSERT_NEAR(it.first->second[i], (std::array<float, 3>{v.nx, v.ny, v.nz})[i], 1e-5f);
        }
    }
    // 48 x 10 ring positions and the two poles.
    EXPECT_EQ(normals.size(), 482u);
}

TEST(Model3ds, ConvertsToTheSceneAxes)
{
    // The last three values are the position, so (10, 11, 12) has to come out as (10, 12, -11) in
    // the final row.
    const std::string sMatrix = Chunk(0x4160, Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const std::string sUVs = Chunk(0x4140, U16(3) + Floats({0.25f, 0.25f, 0, 0, 1, 1}));
    auto piReader = Read(Model({Triangle("m", "mat", sUVs + sMatrix)}, {Node("m")}));
    ASSERT_TRUE(piReader);
    const OZParser3DS::MESH& rMesh = piReader->GetMeshes()[0];
    // A point (x, y, z) of the file becomes (x, z, -y), here (1, 2, 3) to (1, 3, -2).
    EXPECT_EQ(rMesh.vVertices[0], (std::array<float, 3>{1, 3, -2}));
    // The vertical mapping coordinate is turned over as 1 - v, so 0.25 becomes 0.75 while the
    // horizontal one stays.
    EXPECT_EQ(rMesh.vUVs[0], (std::array<float, 2>{0.25f, 0.75f}));
    ExpectRows(rMesh.matrix, {1, 3, -2, 0, 7, 9, 6, 0, -4, 8, 5, 0, 10, 12, -11, 1});

    // Keys: position (x, z, -y), scale (x, z, y), rotation axis (-x, -z, y).
    auto piNodes = Read(Model({Triangle()}, {Node("m", {1, 2, 3}, {2, 3, 4}, {0.5f, 1, 2, 3})}));
    ASSERT_TRUE(piNodes);
    const OZParser3DS::NODE& rNode = piNodes->GetNodes()[0];
    EXPECT_EQ(std::vector<float>(rNode.afPosition, rNode.afPosition + 3), (std::vector<float>{1, 3, -2}));
    // Scales swap their last two components but take no sign, as a negative factor would mirror
    // the mesh: (2, 3, 4) becomes (2, 4, 3).
    EXPECT_EQ(std::vector<float>(rNode.afScale, rNode.afScale + 3), (std::vector<float>{2, 4, 3}));
    // The angle comes first in the key and stays 0.5; only the axis after it is converted.
    EXPECT_EQ(std::vector<float>(rNode.afRotation, rNode.afRotation + 4), (std::vector<float>{0.5f, -1, -3, 2}));
}

TEST(Model3ds, PlacementsComeFromTheNodesKeysAndTheMeshMatrix)
{
    struct CASE
    {
        const char* pszName;
        std::initializer_list<float> lScale;
        std::vector<float> vExpected;   // the instance matrix
    } const aCases[] = {
        {"scaled and moved", {2, 2, 2}, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 3, -2, 1}},
        {"a zero scale component uses no scaling", {0, 5, 5}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 3, -2, 1}},
    };
    // Both cases use the position key (1, 2, 3), which lands in the last row as (1, 3, -2). In the
    // second, one zero in (0, 5, 5) drops the factors of 5 as well, yet the position still
    // applies.
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piReader = Read(Model({Triangle()}, {Node("m", {1, 2, 3}, c.lScale)}));
        ASSERT_TRUE(piReader);
        PARSED parsed(piReader.PObject());
        ASSERT_EQ(parsed.pScene->GetObjectCount(), 1u);
        ExpectRows(parsed.Object(0).GetInstances()[0].matrix, c.vExpected);
    }

    // The mesh matrix moving the mesh to x = 10 is undone before the node's placement.
    const std::string sMatrix = Chunk(0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}));
    auto piMoved = Read(Model({Triangle("m", "mat", sMatrix)}, {Node("m", {0, 0, 0})}));
    ASSERT_TRUE(piMoved);
    PARSED moved(piMoved.PObject());
    // The node sits at the origin and adds nothing, so the -10 is purely the inverse of the mesh
    // matrix.
    ExpectRows(moved.Object(0).GetInstances()[0].matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 0, 0, 1});
}

TEST(Model3ds, NodesDecideWhichMeshesBecomeObjects)
{
    // Two nodes of "a" give one object with two placements; "b" is placed by no node.
    auto piReader = Read(Model({Triangle("a"), Triangle("b")}, {Node("a", {1, 0, 0}), Node("a", {2, 0, 0})}));
    ASSERT_TRUE(piReader);
    PARSED parsed(piReader.PObject());
    ASSERT_EQ(parsed.pScene->GetObjectCount(), 1u);
    // Instances follow the order of the nodes in the file. Element 12 is the x translation, which
    // tells the two placements apart.
    const auto& rvInstances = parsed.Object(0).GetInstances();
    ASSERT_EQ(rvInstances.size(), 2u);
    EXPECT_FLOAT_EQ(rvInstances[0].matrix.m[12], 1.0f);
    EXPECT_FLOAT_EQ(rvInstances[1].matrix.m[12], 2.0f);
    EXPECT_NE(parsed.piScene->FindObject(L"a"), nullptr);
    EXPECT_EQ(parsed.piScene->FindObject(L"b"), nullptr);

    // Meshes without any object node make no reader; a null scene is left alone.
    EXPECT_FALSE(Read(Model({Triangle("a")}, {})));
    // The reverse case: a node whose mesh does not exist is not enough for a reader either.
    EXPECT_FALSE(Read(Model({}, {Node("a")})));
    // There is nothing to compare here; the call only has to return without touching the null
    // pointer.
    piReader->Parse(nullptr);
}

TEST(Model3ds, MaterialsGiveCoefficientsAndMapNames)
{
    const std::string sMaterial =
        Material("mat", {Chunk(0xA204, "", {Percent(50), Chunk(0xA300, Str("C:\\maps\\Shiny.PNG"))}),
                         Chunk(0xA050, "", {Percent(30)}), Chunk(0xA040, "", {Percent(25)}),
                         Chunk(0xA220, "", {Percent(40), Chunk(0xA300, Str("SKY.DDS"))})});
    // Both meshes need a node, since a mesh without one would not reach the scene and FindSubset
    // could not find its group.
    auto piReader = Read(Model({sMaterial, Triangle("m", "mat"), Triangle("n", "nothing")}, {Node("m"), Node("n")}));
    ASSERT_TRUE(piReader);
    PARSED parsed(piReader.PObject());
    I3dScene::ISubset* piKnown = parsed.piScene->FindSubset(L"mat");
    ASSERT_NE(piKnown, nullptr);
    const WINGL::MATERIAL& rMaterial = piKnown->GetMaterial();
    EXPECT_FLOAT_EQ(rMaterial.fKs, 0.5f);
    // This value is taken over as it stands, 25 for 25, whereas the shininess strength and the
    // reflection around it are divided by 100.
    EXPECT_FLOAT_EQ(rMaterial.fKe, 25.0f);
    EXPECT_FLOAT_EQ(rMaterial.fKr, 0.4f);
    EXPECT_FLOAT_EQ(rMaterial.fKd, 1.0f);   // the transparency percentage changed nothing
    EXPECT_FLOAT_EQ(rMaterial.GetOpacity(), 1.0f);
    auto* pKnown = static_cast<WINGL::OZ3dScene::OZSubsetEx*>(piKnown);
    // The folder and the extension are removed and the rest is put in lower case, so
    // "C:\maps\Shiny.PNG" becomes "shiny". Chunk 0xA204 fills slot 2 and chunk 0xA220 slot 4.
    EXPECT_TRUE(pKnown->GetMapName(2) == L"shiny");
    EXPECT_TRUE(pKnown->GetMapName(4) == L"sky");

    // A group naming no material: the default material and no maps.
    auto* pUnknown = static_cast<WINGL::OZ3dScene::OZSubsetEx*>(parsed.piScene->FindSubset(L"nothing"));
    ASSERT_NE(pUnknown, nullptr);
    EXPECT_FLOAT_EQ(pUnknown->GetMaterial().fKs, 1.0f);
    EXPECT_FLOAT_EQ(pUnknown->GetMaterial().fKe, 1.0f);
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_TRUE(pUnknown->GetMapName(k).empty());
}

TEST(Model3ds, FacesComeOnlyFromMaterialGroupsWithTheirSmoothingAndCornerIndices)
{
    // Four vertices, two faces; only face 1 is in a group. 40001 faces more make face index
    // 40000 reachable, and it is taken as unsigned.
    std::string sFaces = U16(40003);
    // Each face record is three vertex indices and a flags word. This is face 0, which no group
    // lists, so it must not appear in the scene.
    sFaces += U16(0) + U16(1) + U16(2) + U16(0);
    sFaces += U16(1) + U16(3) + U16(2) + U16(0);
    for (uint32_t i = 0; i < 40001; ++i)
        sFaces += U16(0) + U16(2) + U16(3) + U16(0);
    // One 32-bit mask per face, in face order. Only face 1 gets a value other than zero, which
    // shows that masks are looked up by face index and not by position in the group.
    std::string sSmoothing;
    for (uint32_t i = 0; i < 40003; ++i)
        sSmoothing += U32(i == 1 ? 6 : 0);
    // The group lists two faces, 1 and 40002. Read as a signed 16-bit number the latter would be
    // -25534, and the face would be lost.
    const std::string sGroup = Chunk(0x4130, Str("mat") + U16(2) + U16(1) + U16(40002));
    // The material group and the smoothing masks are children of the face chunk and follow its
    // records, so the reader must consume exactly 40003 faces to find them.
    const std::string sMesh = Chunk(0x4000, Str("m"),
                                    {Chunk(0x4100, "",
                                           {Chunk(0x4110, U16(4) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})),
                                            Chunk(0x4140, U16(2) + Floats({0.5f, 0.5f, 1, 1})),
                                            Chunk(0x4120, sFaces, {sGroup, Chunk(0x4150, sSmoothing)})})});
    auto piReader = Read(Model({sMesh}, {Node("m")}));
    ASSERT_TRUE(piReader);
    PARSED parsed(piReader.PObject());
    auto* pSubset = static_cast<WINGL::OZ3dScene::OZSubsetEx*>(parsed.piScene->FindSubset(L"mat"));
    ASSERT_NE(pSubset, nullptr);
    ASSERT_EQ(pSubset->GetFaces().size(), 2u);
    const I3dScene::FACE& rFace = pSubset->GetFaces()[0];
    EXPECT_EQ(rFace.nSmoothing, 6u);
    // Corners (1, 3, 2) come from face 1 and (0, 2, 3) from face 40002. The indices are those of
    // the mesh's vertices, in the order in which the group names the faces.
    EXPECT_EQ(pSubset->GetCornerIndices(), (OZVector<uint32_t>{1, 3, 2, 0, 2, 3}));
    // Vertex 1 has a mapping coordinate, vertex 3 has none.
    EXPECT_FLOAT_EQ(rFace.v[0].u, 1.0f);
    // Vertex 1 has (1, 1) in the file, and the flip turns its second value into 0.
    EXPECT_FLOAT_EQ(rFace.v[0].v, 0.0f);
    EXPECT_FLOAT_EQ(rFace.v[1].u, 0.0f);
    // The missing coordinate stays at (0, 0); it does not go through the flip, which would have
    // made this 1.
    EXPECT_FLOAT_EQ(rFace.v[1].v, 0.0f);
    EXPECT_FLOAT_EQ(rFace.v[0].r, 1.0f);
    EXPECT_EQ(pSubset->GetFaces()[1].nSmoothing, 0u);
}

TEST(Model3ds, ChunkWalkPassesOverUnreadDataAndStopsAtAnEmptyHeader)
{
    // Data a handler does not read (a keyframe header, an unknown chunk, extra key records) is
    // passed over; a header of id 0 ends the walk of its parent.
    const std::string sExtraKeys = Chunk(0xB020, U16(0) + U32(0) + U32(0) + U32(2) + U32(0) + U16(0) +
                                                     Floats({5, 6, 7}) + U32(9) + U16(0) + Floats({8, 8, 8}));
    // The position track has two keys, (5, 6, 7) and (8, 8, 8). The node takes the first, which
    // converts to (5, 7, -6); the second is left unread and has to be skipped by the length of the
    // chunk.
    const std::string sNode = Chunk(0xB002, "", {Chunk(0xB010, Str("m") + U16(0) + U16(0) + U16(0xFFFF)), sExtraKeys});
    const std::string sBytes =
        Chunk(0x4D4D, "",
              {Chunk(0x3D3D, "", {Chunk(0x1234, "unknown data that looks like nothing"), Triangle()}),
               Chunk(0xB000, "",
                     {Chunk(0xB00A, U16(5) + Str("MODELBOX") + U32(100)), sNode, Chunk(0, ""), Node("m", {9, 9, 9})})});
    auto piReader = Read(sBytes);
    ASSERT_TRUE(piReader);
    ASSERT_EQ(piReader->GetMeshes().size(), 1u);
    // The node at (9, 9, 9) stands behind the empty header and must not be counted. The mesh after
    // the unknown chunk 0x1234 is found, because that chunk is skipped by its length.
    ASSERT_EQ(piReader->GetNodes().size(), 1u);
    const OZParser3DS::NODE& rNode = piReader->GetNodes()[0];
    EXPECT_EQ(rNode.nMesh, 0);
    EXPECT_EQ(std::vector<float>(rNode.afPosition, rNode.afPosition + 3), (std::vector<float>{5, 7, -6}));
}

TEST(Model3ds, FactoriesCheckPathStreamAndExtension)
{
    const std::string sModel = Model({Triangle()}, {Node("m")});
    OZTestFolder folder(L"Model3ds");
    OZTestFolder::WriteBytes(folder.Path(L"upper.3DS"), sModel);
    // The bytes are a good model, so only the extension can be the reason for the refusal.
    OZTestFolder::WriteBytes(folder.Path(L"model.obj"), sModel);
    // A folder with the right extension checks that a path which exists but is no file gives null.
    CreateDirectoryW(folder.Path(L"folder.3ds").c_str(), nullptr);
    struct CASE
    {
        OZStrW sPath;
        bool bReader;
    } const aCases[] = {
        {folder.Path(L"upper.3DS"), true},
        {folder.Path(L"model.obj"), false},
        {folder.Path(L"none.3ds"), false},
        {folder.Path(L"folder.3ds"), false},
        {L"", false},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.sPath.begin(), c.sPath.end()));
        OZParser3DS* pReader = OZParser3DS::CreateFromFile(c.sPath);
        EXPECT_EQ(pReader != nullptr, c.bReader);
        // CreateFromFile returns a plain pointer whose reference belongs to the caller, so each
        // reader made here has to be released.
        if (pReader)
            pReader->Release();
    }
    // The stream factory wants exactly ".3ds" with the dot and in lower case, although the file
    // factory accepts upper.3DS.
    EXPECT_EQ(OZParser3DS::CreateFromStream(Stream(sModel), L".3DS"), nullptr);
    EXPECT_EQ(OZParser3DS::CreateFromStream(Stream(sModel), L"3ds"), nullptr);
    EXPECT_EQ(OZParser3DS::CreateFromStream(OZAutoInterface<IStream>(), L".3ds"), nullptr);

    // The back end's file loader reads through the same reader; the CPU back end makes no scene.
    SceneBackEnd backEnd;
    OZAutoInterface<I3dScene> piScene = backEnd.Load3dScene(folder.Path(L"upper.3DS"));
    ASSERT_TRUE(piScene);
    EXPECT_NE(piScene->FindObject(L"m"), nullptr);
    // A scene loaded by path carries no surface server, while the one loaded from a stream in the
    // first test is expected to carry that of its back end.
    EXPECT_EQ(static_cast<TestScene*>(piScene.PObject())->GetSurfaceServer(), nullptr);
    EXPECT_FALSE(backEnd.Load3dScene(folder.Path(L"model.obj")));
}

TEST(Model3ds, DamagedFilesEndTheWalkWithoutReadingOutsideTheArrays)
{
    const std::string sGood = Model({Material("mat"), Triangle()}, {Node("m")});
    // Every truncation of a good file.
    for (size_t nCut = 0; nCut < sGood.size(); nCut += 3)
    {
        // The extra zero byte keeps the stream from being empty, even for a cut at 0.
        auto piReader = Read(sGood.substr(0, nCut) + std::string(1, '\0'));
        if (piReader)
        {
            // Either outcome is accepted for a cut file. When a reader is made, building the scene
            // from its partial data must work too, since that is where bad indices would be used.
            PARSED parsed(piReader.PObject());
        }
    }

    // Bad entries are dropped one by one: of the faces (0, 1, 2) and (0, 1, 9) over three vertices
    // only the first survives, and a group listing 0, 5 and 65535 for a single face keeps just
    // face 0.
    struct CASE
    {
        const char* pszName;
        std::string sBytes;
        size_t nFaces;   // faces that reach the scene, or -1 when no reader is made (lying counts swallow
                         // what follows them in their chunk)
    } const aCases[] = {
        {"face naming a missing vertex", Model({Mesh("m", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 9}, {Group("g", {0, 1})})}, {Node("m")}), 1},
        {"group naming a missing face", Model({Mesh("m", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {Group("g", {0, 5, 65535})})}, {Node("m")}), 1},
        {"smoothing before the faces", Model({Chunk(0x4000, Str("m"), {Chunk(0x4100, "", {Chunk(0x4150, U32(1) + U32(1)), Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})), Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0), {Group("g", {0})})})})}, {Node("m")}), 1},
        {"counts larger than the chunk", Model({Chunk(0x4000, Str("m"), {Chunk(0x4100, "", {Chunk(0x4110, U16(65535) + Floats({1, 2, 3})), Chunk(0x4140, U16(65535)), Chunk(0x4120, U16(65535) + U16(0) + U16(0) + U16(0), {Group("g", {0})})})})}, {Node("m")}), 0},
        {"sub-chunk longer than its parent", Model({Chunk(0x4000, Str("m"), {Chunk(0x4100, "", {Chunk(0x4110, U16(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}), {}, 0x7FFFFFFF)})})}, {Node("m")}), 0},
        {"zero length inside a chunk", Model({Chunk(0x3D3E, U32(3), {}, 0), Triangle()}, {Node("m")}), size_t(-1)},
        {"huge root length", Chunk(0x4D4D, "", {Chunk(0x3D3D, Triangle()), Chunk(0xB000, Node("m"))}, 0xFFFFFFFF), 1},
        {"deep nesting", [] {
             // The mesh is wrapped in 5000 levels of the same chunk. The walk has to give up on
             // such depth without exhausting the stack, and as the mesh is then not found no
             // reader is expected.
             std::string s = Triangle();
             for (int i = 0; i < 5000; ++i)
                 s = Chunk(0x3D3D, s);
             return Chunk(0x4D4D, "", {s, Chunk(0xB000, Node("m"))});
         }(), size_t(-1)},
        {"string without its end", Chunk(0x4D4D, "", {Chunk(0x3D3D, "", {Chunk(0xAFFF, "", {Chunk(0xA000, "no end")})})}), size_t(-1)},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piReader = Read(c.sBytes);
        // No reader and a reader without faces are different results: the case with counts larger
        // than the chunk still makes a reader, whose scene then holds 0 faces.
        EXPECT_EQ(piReader.IsValid(), c.nFaces != size_t(-1));
        if (!piReader)
            continue;
        PARSED parsed(piReader.PObject());
        // Faces are summed over all objects and subsets, so the expected number does not depend on
        // how the reader divides them.
        size_t nFaces = 0;
        for (size_t i = 0; i < parsed.pScene->GetObjectCount(); ++i)
        {
            for (auto* pSubset : parsed.Object(i).GetSubsets())
                nFaces += pSubset->GetFaces().size();
        }
        EXPECT_EQ(nFaces, c.nFaces);
    }
}
