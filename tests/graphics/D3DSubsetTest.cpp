// The Direct3D scenes' drawable subsets: three effect-layout vertices per face in their own vertex
// buffer (colours clamped), built at the first draw; an empty subset makes nothing; a subset drawn
// through the Direct3D 10 back end lands where its faces are.
#include "D3D10TestSupport.h"
#include "D3D11TestSupport.h"
#include "WinGL/OZ3dScene.h"
#include "WinGL/WinGLMatrix.h"
#include "WinGL/d3d09/OZWinGLD3D09.h"
#include "WinGL/scene/OZ3dSceneD3D09.h"
#include "WinGL/scene/OZ3dSceneD3D10.h"
#include "WinGL/scene/OZ3dSceneD3D11.h"

using namespace WINGL;

namespace {

// Builds one small model, a scene object with a triangle and an empty subset, and runs it through
// the Direct3D 10, 11 and 9 scenes against the same expected vertices. Corner and Model make the
// input; each test adds it to a scene, draws, finds the subsets by name and copies the vertex
// buffer back for AsVertices and ExpectTriangle. The draw has to come before the buffer is read,
// as it is what creates it. The Direct3D 10 test also checks pixels.
I3dScene::VERTEX Corner(float arg_fX, float arg_fY, float arg_fU, float arg_fV)
{
    I3dScene::VERTEX v;
    v.x = arg_fX;
    v.y = arg_fY;
    v.u = arg_fU;
    v.v = arg_fV;
    // Red beyond 1 and blue below 0 are clamped in the vertex data.
    v.r = 1.5f;
    v.g = 0.0f;
    v.b = -0.5f;
    v.a = 1.0f;
    v.nz = 1.0f;
    return v;
}

// One object with a triangle over (8, 8), (56, 8), (8, 56) in subset "tri" and an empty subset
// "none", both drawn with the given image.
I3dScene::OZObject Model(const OZAutoInterface<ISurface>& arg_piImage)
{
    I3dScene::OZObject oObject(L"model", MatrixIdentity());
    I3dScene::OZSubset oTriangle({}, L"tri");
    // The three corners are used in the order given, and ExpectTriangle relies on the same order
    // in the buffer.
    const uint32_t anIndices[3] = {0, 1, 2};
    oTriangle.AddFace(I3dScene::FACE(Corner(8, 8, 0, 0), Corner(56, 8, 1, 0), Corner(8, 56, 0, 1)), anIndices);
    oTriangle.GetMaterial().textures[1] = arg_piImage;
    oObject.AddSubset(oTriangle);
    I3dScene::OZSubset oEmpty({}, L"none");
    // The empty subset gets the same image as the triangle, so the missing faces are the one
    // difference that can explain a missing buffer.
    oEmpty.GetMaterial().textures[1] = arg_piImage;
    oObject.AddSubset(oEmpty);
    return oObject;
}

// The expected vertex data of the triangle.
void ExpectTriangle(const std::vector<VERTEX>& arg_rvVertices)
{
    // A failed assertion leaves just this helper, not the calling test, but it does keep the loop
    // from indexing past the end.
    ASSERT_EQ(arg_rvVertices.size(), 3u);
    const float afPositions[3][2] = {{8, 8}, {56, 8}, {8, 56}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const VERTEX& v = arg_rvVertices[i];
        // Exact comparison works because the object's matrix is the identity and small whole
        // numbers are exact in a float.
        EXPECT_EQ(v.position[0], afPositions[i][0]);
        EXPECT_EQ(v.position[1], afPositions[i][1]);
        // Red went in as 1.5 and blue as -0.5; green and alpha were within range and come back
        // unchanged.
        EXPECT_EQ(v.color[0], 1.0f);
        EXPECT_EQ(v.color[1], 0.0f);
        EXPECT_EQ(v.color[2], 0.0f);
        EXPECT_EQ(v.color[3], 1.0f);
        EXPECT_EQ(v.normal[2], 1.0f);
    }
    // Vertex 1 has only u at 1 and vertex 2 only v at 1, so swapped texture coordinates would
    // show.
    EXPECT_EQ(arg_rvVertices[1].texcoord[0], 1.0f);
    EXPECT_EQ(arg_rvVertices[2].texcoord[1], 1.0f);
}

std::vector<VERTEX> AsVertices(const std::vector<uint8_t>& arg_rvBytes)
{
    // The division rounds down, so bytes that do not fill a whole vertex are dropped. Empty input
    // gives an empty vector and skips the copy, as data() may then be null.
    std::vector<VERTEX> v(arg_rvBytes.size() / sizeof(VERTEX));
    if (!v.empty())
        std::memcpy(v.data(), arg_rvBytes.data(), v.size() * sizeof(VERTEX));
    return v;
}

using D3D10Subsets = D3D10Test::Fixture;
using D3D11Subsets = D3D11Test::Fixture;

}   // namespace

TEST_F(D3D10Subsets, ATriangleIsBuiltAtItsFirstDrawAndLandsWhereItsFaceIs)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> piWhite = Image(2, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    OZAutoInterface<I3dScene> piScene = piGL->Create3dScene();
    ASSERT_TRUE(piScene.IsValid());
    piScene->AddObject(Model(piWhite));
    // These plain pointers are taken before the draw and used again after it, so the scene has to
    // stay alive throughout.
    auto* pTriangle = dynamic_cast<OZ3dSceneD3D10::OZSubsetExD3D10*>(piScene->FindSubset(L"tri"));
    auto* pEmpty = dynamic_cast<OZ3dSceneD3D10::OZSubsetExD3D10*>(piScene->FindSubset(L"none"));
    ASSERT_NE(pTriangle, nullptr);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pTriangle->GetVertexBuffer(), nullptr) << "built at the first draw";

    OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(64, 64);
    piGL->Lock();
    // The target starts fully transparent, which is what makes 0 the right value for a pixel the
    // triangle does not cover.
    piTarget->BeginRender(kAlphaTransparent, 0);
    piScene->Draw();
    // The image is read while the target is still being rendered to; EndRender and Unlock then
    // undo the two opening calls in reverse order.
    const D3D10Test::IMAGE oImage = Read(D3D(piTarget));
    piTarget->EndRender();
    piGL->Unlock();
    D3D10Test::SaveShot(oImage, L"d3d10-subset.png");

    ASSERT_NE(pTriangle->GetVertexBuffer(), nullptr);
    EXPECT_EQ(pEmpty->GetVertexBuffer(), nullptr) << "no faces, no vertex data";
    ExpectTriangle(AsVertices(D3D10Test::ReadBuffer(pGL->GetDevice(), pTriangle->GetVertexBuffer())));
    ASSERT_EQ(oImage.vPixels.size(), 64u * 64u);
    // The long edge runs from (56, 8) to (8, 56), where x + y = 64. (16, 16) adds up to 32 and is
    // inside; (50, 50) adds up to 100 and is outside. The white image times the clamped vertex
    // colour gives pure red.
    EXPECT_TRUE(ScreenshotCheck::NearArgb(oImage.At(16, 16), 0xFFFF0000u)) << std::hex << oImage.At(16, 16);
    EXPECT_EQ(oImage.At(50, 50), 0u) << "beyond the long edge";
}

TEST_F(D3D11Subsets, TheVertexBufferHoldsTheFacesInTheEffectLayout)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    OZAutoInterface<I3dScene> piScene = piGL->Create3dScene();
    ASSERT_TRUE(piScene.IsValid());
    // The model has no image here, and the vertex buffer is expected all the same, since it
    // depends on the faces alone.
    piScene->AddObject(Model(OZAutoInterface<ISurface>()));
    piScene->Draw();
    auto* pTriangle = dynamic_cast<OZ3dSceneD3D11::OZSubsetExD3D11*>(piScene->FindSubset(L"tri"));
    auto* pEmpty = dynamic_cast<OZ3dSceneD3D11::OZSubsetExD3D11*>(piScene->FindSubset(L"none"));
    ASSERT_NE(pTriangle, nullptr);
    ASSERT_NE(pEmpty, nullptr);
    // After the draw the subset no longer asks to be built.
    EXPECT_EQ(pTriangle->NeedsBuild(), 0u);
    ASSERT_NE(pTriangle->GetVertexBuffer(), nullptr);
    EXPECT_EQ(pEmpty->GetVertexBuffer(), nullptr);
    ExpectTriangle(AsVertices(OZD3D11Readback::ReadBuffer(Context(), pTriangle->GetVertexBuffer())));
}

TEST(D3D09Subsets, TheVertexBufferHoldsTheFacesInTheEffectLayout)
{
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hWnd, nullptr) << "no display";
    {
        // The inner scope releases the scene, the image and the back end before the window they
        // were made on is destroyed.
        OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_D3D09, hWnd, 1);
        ASSERT_TRUE(piGL.IsValid());
        OZAutoInterface<I3dScene> piScene = piGL->Create3dScene();
        ASSERT_TRUE(piScene.IsValid());
        // The image's contents do not matter, as this test compares vertex data and no pixels.
        OZAutoInterface<ISurface> piWhite = piGL->CreateSurfaceSized(2, 2);
        piScene->AddObject(Model(piWhite));
        piGL->Lock();
        piScene->Draw();
        piGL->Unlock();
        auto* pTriangle = dynamic_cast<OZ3dSceneD3D09::OZSubsetExD3D09*>(piScene->FindSubset(L"tri"));
        auto* pEmpty = dynamic_cast<OZ3dSceneD3D09::OZSubsetExD3D09*>(piScene->FindSubset(L"none"));
        ASSERT_NE(pTriangle, nullptr);
        ASSERT_NE(pEmpty, nullptr);
        EXPECT_EQ(pEmpty->GetVertexBuffer(), nullptr);
        IDirect3DVertexBuffer9* piBuffer = pTriangle->GetVertexBuffer();
        ASSERT_NE(piBuffer, nullptr);
        D3DVERTEXBUFFER_DESC sDesc = {};
        piBuffer->GetDesc(&sDesc);
        // The size must be exactly three vertices, as the copy below takes sDesc.Size bytes and
        // ExpectTriangle wants no more than three.
        EXPECT_EQ(sDesc.Size, 3 * sizeof(VERTEX));
        void* pData = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        ASSERT_TRUE(SUCCEEDED(piBuffer->Lock(0, 0, &pData, D3DLOCK_READONLY)));
        // The bytes are copied out while the lock is held, because pData is valid only until
        // Unlock.
        std::vector<uint8_t> vBytes(static_cast<uint8_t*>(pData), static_cast<uint8_t*>(pData) + sDesc.Size);
        piBuffer->Unlock();
        ExpectTriangle(AsVertices(vBytes));
    }
    DestroyWindow(hWnd);
}
