// The Direct3D 9 back end on real windows (Xvfb): made only by its id, the 1 x 1 device back buffer
// and the window's own swap chain, device states, the batch geometry of the 2D draws, textures
// from CPU images and render targets read back from the device.
#include "GraphicsTestSupport.h"
#include "WinGL/d3d09/OZSurfaceD3D09.h"
#include "WinGL/d3d09/OZWinGLD3D09.h"
#include "support/OZScreenshotCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace WINGL;

namespace {

// The pixels of a texture's level 0 or of a render-target surface as 0xAARRGGBB words (both are
// B, G, R, A bytes in memory); empty on failure.
std::vector<uint32_t> ReadSurface(IDirect3DDevice9* arg_piDevice, IDirect3DSurface9* arg_piSurface)
{
    std::vector<uint32_t> vPixels;
    if (!arg_piDevice || !arg_piSurface)
        return vPixels;
    D3DSURFACE_DESC sDesc = {};
    arg_piSurface->GetDesc(&sDesc);
    IDirect3DSurface9* piCopy = nullptr;
    IDirect3DSurface9* piRead = arg_piSurface;
    // Surfaces in the default pool, such as the render targets here, are not lockable in general,
    // so their pixels are first copied into system memory. GetRenderTargetData needs a copy of the
    // same size and format. Managed textures skip this and are locked directly.
    if (sDesc.Pool == D3DPOOL_DEFAULT)
    {
        if (FAILED(arg_piDevice->CreateOffscreenPlainSurface(sDesc.Width, sDesc.Height, sDesc.Format, D3DPOOL_SYSTEMMEM,
                                                             &piCopy, nullptr)))
            return vPixels;
        if (FAILED(arg_piDevice->GetRenderTargetData(arg_piSurface, piCopy)))
        {
            piCopy->Release();
            return vPixels;
        }
        piRead = piCopy;
    }
    D3DLOCKED_RECT sLocked = {};
    if (SUCCEEDED(piRead->LockRect(&sLocked, nullptr, D3DLOCK_READONLY)))
    {
        // Sized only after the lock succeeded, so a failed lock still returns an empty vector.
        vPixels.resize(static_cast<size_t>(sDesc.Width) * sDesc.Height);
        // Copied row by row because Pitch, the distance between rows in bytes, may be larger than
        // Width * 4.
        for (uint32_t y = 0; y < sDesc.Height; ++y)
            std::memcpy(&vPixels[y * sDesc.Width], static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch,
                        sDesc.Width * 4);
        piRead->UnlockRect();
    }
    // Only the copy made here is released; the reference to arg_piSurface stays with the caller.
    if (piCopy)
        piCopy->Release();
    return vPixels;
}

// Takes the place of the function that creates Direct3D and returns null, as that does when
// Direct3D 9 is not to be had.
IDirect3D9* WINAPI NoDirect3D(UINT)
{
    return nullptr;
}

// Each test gets its own window, but the back end is made only when the test calls Create. Tests
// check hWnd first, since without a display there is no window, then Create, and only then use
// pGL, Image or State, which all rely on a live back end.
struct D3D09 : ::testing::Test
{
    D3D09()
    {
        // A popup without a border, so the client area is the full 320 x 240 that the swap chain
        // is expected to have.
        hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~D3D09() override
    {
        // Releases the back end while its window still exists. Left to the member's own
        // destructor, this would happen only after DestroyWindow. Images held by a test body are
        // already gone by then.
        piGL = OZAutoInterface<IWinGL>();
        if (hWnd)
            DestroyWindow(hWnd);
    }
    // True only if the back end made is really the Direct3D 9 one; a null interface fails the cast
    // as well. pGL borrows the object that piGL keeps alive.
    bool Create()
    {
        piGL = CreateWinGL(eAPI_D3D09, hWnd, 1);
        pGL = dynamic_cast<OZWinGLD3D09*>(piGL.PObject());
        return pGL != nullptr;
    }
    // Gives null for a surface of another back end. The pointer is borrowed, so the interface has
    // to outlive its use.
    OZSurfaceD3D09* D3D(const OZAutoInterface<ISurface>& arg_pi) const
    {
        return dynamic_cast<OZSurfaceD3D09*>(arg_pi.PObject());
    }
    OZAutoInterface<ISurface> Image(uint32_t arg_nWidth, uint32_t arg_nHeight,
                                    const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel)
    {
        // The counter gives each image a file name of its own, so a later image in the same test
        // does not overwrite an earlier one.
        const OZStrW sPath = oTemp.File(L"d3d09image" + std::to_wstring(++nImages) + L".png");
        // Write takes a path relative to the temporary folder, so the folder's part is cut off the
        // front; CreateSurface below gets the full path.
        oTemp.Write(sPath.substr(oTemp.Path().size()),
                    GraphicsTest::MakePng(arg_nWidth, arg_nHeight, true, arg_fnPixel));
        return piGL->CreateSurface(sPath, -1, -1);
    }
    // Asks the device itself, so a state that the back end only remembers without passing it on
    // would be noticed.
    DWORD State(D3DRENDERSTATETYPE arg_eState) const
    {
        DWORD n = 0;
        pGL->GetDevice()->GetRenderState(arg_eState, &n);
        return n;
    }

    HWND hWnd = nullptr;
    OZAutoInterface<IWinGL> piGL;
    OZWinGLD3D09* pGL = nullptr;
    GraphicsTest::TempFolder oTemp;
    int nImages = 0;
};

// Position and texture coordinate of one batch vertex.
struct CORNER
{
    float x, y, u, v;
};

void ExpectCorner(const VERTEX& arg_rVertex, const CORNER& arg_rExpected)
{
    // Positions are compared exactly because halves have an exact float form; texture coordinates
    // such as 0.1 do not, hence the small tolerance.
    EXPECT_EQ(arg_rVertex.position[0], arg_rExpected.x);
    EXPECT_EQ(arg_rVertex.position[1], arg_rExpected.y);
    EXPECT_NEAR(arg_rVertex.texcoord[0], arg_rExpected.u, 1e-6);
    EXPECT_NEAR(arg_rVertex.texcoord[1], arg_rExpected.v, 1e-6);
}

}   // namespace

TEST_F(D3D09, MadeOnlyByItsIdWithAOnePixelDeviceBufferAndTheWindowsOwnSwapChain)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    // Has to exist before Create, whose start messages are checked below.
    GraphicsTest::LogCapture oLog;
    EXPECT_EQ(IsAvailable(eAPI_D3D09), 0u) << "never chosen by itself";
    ASSERT_TRUE(Create());
    EXPECT_EQ(pGL->IsValid(), 1u);
    EXPECT_EQ(piGL->GetDescription(), L"Direct3D 9, SM2.0");
    EXPECT_NE(pGL->GetDefaultEffect(), nullptr);
    EXPECT_TRUE(oLog.HasText(L"D3D09 Initialized"));
    EXPECT_TRUE(oLog.HasText(L"VRAM: unknown"));

    IDirect3DSurface9* piDeviceBuffer = nullptr;
    ASSERT_TRUE(SUCCEEDED(pGL->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &piDeviceBuffer)));
    D3DSURFACE_DESC sDesc = {};
    piDeviceBuffer->GetDesc(&sDesc);
    // GetBackBuffer added a reference, which is given back once the description has been read.
    piDeviceBuffer->Release();
    EXPECT_EQ(sDesc.Width, 1u);
    EXPECT_EQ(sDesc.Height, 1u);

    OZDefSurfaceD3D09* pWindow = dynamic_cast<OZDefSurfaceD3D09*>(pGL->GetWindowSurface());
    ASSERT_NE(pWindow, nullptr);
    ASSERT_NE(pWindow->GetSwapChain(), nullptr);
    EXPECT_EQ(pWindow->IsBound(), 1u);
    pWindow->GetTargetSurface()->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Width, 320u);
    EXPECT_EQ(sDesc.Height, 240u);
    EXPECT_EQ(pGL->GetPresentParameters().BackBufferWidth, 320u) << "the swap chain's size is written back";
    ASSERT_NE(pWindow->GetDepthSurface(), nullptr);
    pWindow->GetDepthSurface()->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Format, D3DFMT_D16);

    // The same size keeps the swap chain; another one makes a new one of that size.
    IDirect3DSwapChain9* piOld = pWindow->GetSwapChain();
    pWindow->Resize(320, 240, 1);
    EXPECT_EQ(pWindow->GetSwapChain(), piOld);
    // The back end does not learn of the new window size until OnResize, which has to follow.
    SetWindowPos(hWnd, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
    piGL->OnResize();
    ASSERT_NE(pWindow->GetSwapChain(), nullptr);
    pWindow->GetTargetSurface()->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Width, 200u);
    EXPECT_EQ(sDesc.Height, 100u);
}

TEST_F(D3D09, WithoutDirect3DThereIsNoBackEnd)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    const OZWinGLD3D09::PFN_CREATE pfnOld = OZWinGLD3D09::_ReplaceCreate(NoDirect3D);
    const bool bEmpty = !CreateWinGL(eAPI_D3D09, hWnd, 1).IsValid();
    // The replaced function is shared by all back ends of the process, so it is put back before
    // the check and before another test creates one. The result was already reduced to a bool
    // above.
    OZWinGLD3D09::_ReplaceCreate(pfnOld);
    EXPECT_TRUE(bEmpty);
}

TEST_F(D3D09, RenderStatesAnisotropyAndTheDefaultTextureReachTheDevice)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    // The 2D start, then the fixed blend.
    EXPECT_EQ(State(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 1u);
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(State(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(State(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    // Alpha has its own blend: source * (1 - target) + target. Half over half gives 0.5 * 0.5 +
    // 0.5 = 0.75, so the target's alpha grows with coverage and never drops.
    EXPECT_EQ(State(D3DRS_SEPARATEALPHABLENDENABLE), 1u);
    EXPECT_EQ(State(D3DRS_SRCBLENDALPHA), static_cast<DWORD>(D3DBLEND_INVDESTALPHA));
    EXPECT_EQ(State(D3DRS_DESTBLENDALPHA), static_cast<DWORD>(D3DBLEND_ONE));

    const RENDERSTATE oState = {kRenderAll, 1, 0, 1, 1};
    // Turns each of the four states read below away from its 2D start value, so a state that was
    // not passed on shows up.
    piGL->SetRenderState(oState, 0);
    EXPECT_EQ(State(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 0u);
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(State(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_WIREFRAME));

    const uint32_t nMax = piGL->GetMaxAnisotropy();
    // A request above the device's limit is cut to that limit, and the value really set is
    // returned.
    EXPECT_EQ(piGL->SetAnisotropy(nMax + 5), nMax);
    DWORD nFilter = 0, nLevel = 0;
    pGL->GetDevice()->GetSamplerState(5, D3DSAMP_MINFILTER, &nFilter);
    pGL->GetDevice()->GetSamplerState(5, D3DSAMP_MAXANISOTROPY, &nLevel);
    // A device whose limit is 0 falls back to linear filtering. Sampler 5 is read here and sampler
    // 0 below, so the setting is seen to reach more than the first sampler.
    EXPECT_EQ(nFilter, static_cast<DWORD>(nMax > 0 ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR));
    EXPECT_EQ(nLevel, nMax);
    piGL->SetAnisotropy(0);
    pGL->GetDevice()->GetSamplerState(0, D3DSAMP_MAGFILTER, &nFilter);
    EXPECT_EQ(nFilter, static_cast<DWORD>(D3DTEXF_LINEAR));

    // A transparent 2 x 2 texture for samplers without a material texture.
    IDirect3DTexture9* piDefault = static_cast<IDirect3DTexture9*>(pGL->_DefaultTexture());
    ASSERT_NE(piDefault, nullptr);
    IDirect3DSurface9* piLevel = nullptr;
    ASSERT_TRUE(SUCCEEDED(piDefault->GetSurfaceLevel(0, &piLevel)));
    const std::vector<uint32_t> vPixels = ReadSurface(pGL->GetDevice(), piLevel);
    piLevel->Release();
    // Four zero words: 2 x 2 pixels, all fully transparent.
    EXPECT_EQ(vPixels, std::vector<uint32_t>(4, 0u));
}

TEST_F(D3D09, TheBatchHoldsTwoTrianglesPerCellHalfAPixelOff)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> piImage = Image(100, 50, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(piImage.IsValid());
    // Opens the scene, which stays open until Unlock at the end, as the two IsInScene checks show.
    piGL->Lock();
    EXPECT_EQ(pGL->IsInScene(), 1u);

    // A plain quad: (B, A, C) and (B, C, D).
    D3D(piImage)->DrawInRect(10, 20, 40, 30, nullptr);
    ASSERT_EQ(pGL->GetBatchCount(), 6u);
    // Fetched once and read again after later draws, so this relies on the batch memory staying in
    // place and being refilled from its start.
    const VERTEX* v = pGL->GetBatch();
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad moves by half a pixel to
    // line texels up with pixels: left 10 - 0.5 = 9.5, right 10 + 40 - 0.5 = 49.5.
    const CORNER A = {9.5f, 19.5f, 0, 0}, B = {9.5f, 49.5f, 0, 1}, C = {49.5f, 19.5f, 1, 0}, D = {49.5f, 49.5f, 1, 1};
    const CORNER aQuad[6] = {B, A, C, B, C, D};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        ExpectCorner(v[i], aQuad[i]);
        EXPECT_EQ(v[i].color[3], 1.0f);
        EXPECT_EQ(v[i].normal[2], 1.0f);
    }

    // Margins 10 and 5 into 300 x 200: 54 vertices, corners keep their pixel size.
    piImage->SetMarginX(10);
    piImage->SetMarginY(5);
    D3D(piImage)->DrawInRect(0, 0, 300, 200, nullptr);
    // Nine cells of six vertices each; the earlier quad's six are gone, or there would be 60. In
    // the 100 x 50 image the margins 10 and 5 both come to texture coordinate 0.1, and each cell
    // ends with its D corner, so vertex 29 = 4 * 6 + 5 closes the fifth cell.
    ASSERT_EQ(pGL->GetBatchCount(), 54u);
    ExpectCorner(v[5], {9.5f, 4.5f, 0.1f, 0.1f});        // the top-left cell's inner corner
    ExpectCorner(v[29], {289.5f, 194.5f, 0.9f, 0.9f});   // the bottom-right cell's inner corner
    ExpectCorner(v[53], {299.5f, 199.5f, 1.0f, 1.0f});   // the last corner

    // Opacity 0 draws nothing.
    MATERIAL oInvisible(0.0f);
    oInvisible.textures[1] = piImage;
    piImage->SetMarginX(0);
    piImage->SetMarginY(0);
    // Without margins a visible draw would leave a batch of 6. The count of 54 and the old last
    // vertex show that the batch was not even restarted, although the material carries a second
    // texture.
    D3D(piImage)->DrawInRect(0, 0, 10, 10, &oInvisible);
    EXPECT_EQ(pGL->GetBatchCount(), 54u);
    EXPECT_EQ(v[53].position[0], 299.5f);
    piGL->Unlock();
    EXPECT_EQ(pGL->IsInScene(), 0u);
}

TEST_F(D3D09, ImagesUploadAndTargetsClearAndDraw)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> piImage =
        Image(4, 2, [](uint32_t x, uint32_t) { return x < 2 ? 0xFFFF0000u : 0x800000FFu; });
    ASSERT_TRUE(piImage.IsValid());
    OZSurfaceD3D09* p = D3D(piImage);
    // Uploads the image's pixels now instead of at its first draw; afterwards the prototype is
    // gone and the texture holds the picture.
    p->_Update();
    EXPECT_EQ(p->GetPrototype(), nullptr);
    ASSERT_NE(p->GetTargetSurface(), nullptr);
    D3DSURFACE_DESC sDesc = {};
    p->GetTargetSurface()->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(sDesc.Pool, D3DPOOL_MANAGED);
    const std::vector<uint32_t> vImage = ReadSurface(pGL->GetDevice(), p->GetTargetSurface());
    // The 4 x 2 pixels run row by row, so index 0 is the red top left and index 7 the blue bottom
    // right.
    ASSERT_EQ(vImage.size(), 8u);
    EXPECT_EQ(vImage[0], 0xFFFF0000u);
    EXPECT_EQ(vImage[7], 0x800000FFu);

    // A surface of no size has no texture and is never drawn.
    OZAutoInterface<ISurface> piEmpty = piGL->CreateSurfaceEmpty();
    D3D(piEmpty)->_Update();
    EXPECT_EQ(D3D(piEmpty)->GetTexture(), nullptr);

    for (uint32_t nMode : {kAlphaOpaque, kAlphaTransparent})
    {
        SCOPED_TRACE(nMode);
        OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(32, 32);
        piGL->Lock();
        piTarget->BeginRender(nMode, 1);
        ASSERT_NE(D3D(piTarget)->GetTargetSurface(), nullptr);
        D3D(piTarget)->GetTargetSurface()->GetDesc(&sDesc);
        EXPECT_EQ(sDesc.Format, nMode == kAlphaOpaque ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8);
        EXPECT_EQ(sDesc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
        ASSERT_NE(D3D(piTarget)->GetDepthSurface(), nullptr);
        // Read after BeginRender and before any draw, so it shows what the clear alone left
        // behind.
        const std::vector<uint32_t> vCleared = ReadSurface(pGL->GetDevice(), D3D(piTarget)->GetTargetSurface());
        ASSERT_EQ(vCleared.size(), 32u * 32u);
        // The X8 format does not define its top byte, so for the opaque target only the colour
        // bits are compared.
        if (nMode == kAlphaTransparent)
            EXPECT_EQ(vCleared[100], 0u);
        else
            EXPECT_EQ(vCleared[100] & 0x00FFFFFFu, 0u);

        // A drawn image leaves nothing outside its rectangle (what it draws inside: the next case).
        D3D(piImage)->DrawInRect(4, 4, 8, 8, nullptr);
        const std::vector<uint32_t> vDrawn = ReadSurface(pGL->GetDevice(), D3D(piTarget)->GetTargetSurface());
        piTarget->EndRender();
        piGL->Unlock();
        ASSERT_EQ(vDrawn.size(), 32u * 32u);
        // Pixel (20, 20) lies outside the drawn area, which ends at 11. Comparing with the cleared
        // picture instead of 0 works for both formats.
        EXPECT_EQ(vDrawn[20 * 32 + 20], vCleared[20 * 32 + 20]) << "outside";
    }
}

// The picture of a drawn image shows it: the 4 x 2 image (red left half, half see-through blue right
// half) stretched over (4, 4, 8 x 8) of a see-through target, saved as d3d09-draw.png. The plain
// image is drawn with the back end's own programs: with the system compiler's (Wine's) the picture
// stayed see-through everywhere.
TEST_F(D3D09, ADrawnImageShowsItsColoursInItsRectangle)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> piImage =
        Image(4, 2, [](uint32_t x, uint32_t) { return x < 2 ? 0xFFFF0000u : 0x800000FFu; });
    ASSERT_TRUE(piImage.IsValid());
    OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(32, 32);
    piGL->Lock();
    piTarget->BeginRender(kAlphaTransparent, 1);
    ASSERT_NE(D3D(piTarget)->GetTargetSurface(), nullptr);
    D3D(piImage)->DrawInRect(4, 4, 8, 8, nullptr);
    // Read while the draw's programs are still set on the device. Both calls add a reference,
    // released further down.
    IDirect3DVertexShader9* piVertex = nullptr;
    IDirect3DPixelShader9* piPixel = nullptr;
    pGL->GetDevice()->GetVertexShader(&piVertex);
    pGL->GetDevice()->GetPixelShader(&piPixel);
    const std::vector<uint32_t> vDrawn = ReadSurface(pGL->GetDevice(), D3D(piTarget)->GetTargetSurface());
    piTarget->EndRender();
    piGL->Unlock();
    // Checked on its own, because two null pointers would also pass the comparison that follows.
    EXPECT_NE(piVertex, nullptr);
    EXPECT_EQ(piVertex, pGL->GetPlainVertexProgram());
    EXPECT_EQ(piPixel, pGL->GetPlainPixelProgram());
    if (piVertex)
        piVertex->Release();
    if (piPixel)
        piPixel->Release();
    ASSERT_EQ(vDrawn.size(), 32u * 32u);
    // Saved before the picture is judged, so the file is there to look at when a check below
    // fails. The size check above keeps the index within the vector.
    GraphicsTest::SavePng(L"d3d09-draw.png", 32, 32, true, [&](uint32_t x, uint32_t y) { return vDrawn[y * 32 + x]; });
    OZScreenshot shot;
    shot.nWidth = shot.nHeight = 32;
    shot.vPixels = vDrawn;
    EXPECT_TRUE(ScreenshotCheck::NotBlank(shot));
    // Opaque red in the left half, blue in the right half, nothing around.
    EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, 4, 4, 4, 8, 0xFFFF0000u, 16, 8));
    size_t nBlue = 0;
    for (int32_t y = 4; y < 12; ++y)
        for (int32_t x = 8; x < 12; ++x)
        {
            const uint32_t n = shot.At(x, y);
            // Blue counts if the pixel is not fully clear, has strong blue and almost no red. Half
            // of the 4 x 8 = 32 pixels is enough, since filtering can mix red into the columns
            // beside the seam.
            nBlue += (n >> 24) != 0 && (n & 0xFF) > 0x60 && ((n >> 16) & 0xFF) < 0x20;
        }
    EXPECT_GE(nBlue, 16u);
    // Full-width strips above and below the image: rows 0 to 3 and rows 12 to 31 must still be
    // exactly 0.
    EXPECT_EQ(ScreenshotCheck::CountIn(shot, 0, 0, 32, 4, 0u, 0), 32u * 4u);
    EXPECT_EQ(ScreenshotCheck::CountIn(shot, 0, 12, 32, 20, 0u, 0), 32u * 20u);
}
