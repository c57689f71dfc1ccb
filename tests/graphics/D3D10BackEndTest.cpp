// The Direct3D 10 back end on real windows (Xvfb): creation through the factory and its failures,
// the probe, states switched by index, the reflection draws of plain and framed images, images
// uploaded and drawn pixels read back from the device.
#include "D3D10TestSupport.h"

using namespace WINGL;

namespace {

using D3D10 = D3D10Test::Fixture;

// Takes the place of the real creation function through _ReplaceCreateDevice, so it must keep that
// exact signature. It fails without writing to the swap chain or device pointer.
HRESULT WINAPI FailingCreate(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT, UINT, DXGI_SWAP_CHAIN_DESC*,
                             IDXGISwapChain**, ID3D10Device**)
{
    return E_FAIL;
}

// The size the probe asks for its test window (the system may enlarge a captioned window).
SIZE s_oProbeWindow = {};

// Thread hook that records the size passed to CreateWindow for the probe's window. Windows of
// other classes are passed over, so they can't overwrite the record. Returning the next hook's
// answer matters: a non-zero result for HCBT_CREATEWND would stop the window from being created.
LRESULT CALLBACK WatchCreation(int arg_nCode, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nCode == HCBT_CREATEWND)
    {
        const CREATESTRUCTW* pCreate = reinterpret_cast<CBT_CREATEWNDW*>(arg_lParam)->lpcs;
        wchar_t szClass[64] = {};
        GetClassNameW(reinterpret_cast<HWND>(arg_wParam), szClass, 64);
        if (std::wstring(szClass) == WINGL::ProbeClassName())
            s_oProbeWindow = {pCreate->cx, pCreate->cy};
    }
    return CallNextHookEx(nullptr, arg_nCode, arg_wParam, arg_lParam);
}

// Stands in for the library check; 0 means that d3d10.dll is not there.
uint32_t NoLibrary()
{
    return 0;
}

// Turns an opacity into whole thousandths, so tests can compare it exactly despite float rounding:
// 0.8f gives 800.5, cut to 800. Values above 1 stay visible, 1.5 giving 1500.
uint32_t Alpha(float arg_f)
{
    return static_cast<uint32_t>(arg_f * 1000.0f + 0.5f);
}

// A material with this image as the drawn texture.
MATERIAL Material(const OZAutoInterface<ISurface>& arg_piImage, float arg_fAlpha, float arg_fReflection,
                  uint32_t arg_nMirrorLine)
{
    MATERIAL m(1.0f);
    m.color[3] = arg_fAlpha;
    m.fReflection = arg_fReflection;
    m.nMirrorLine = arg_nMirrorLine;
    m.textures[1] = arg_piImage;
    return m;
}

}   // namespace

TEST_F(D3D10, TheFactoryMakesItAndItDescribesItself)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    // Has to exist before Create, since the messages checked below are logged while the back end
    // starts.
    GraphicsTest::LogCapture oLog;
    EXPECT_EQ(IsAvailable(eAPI_D3D10), 1u);
    ASSERT_TRUE(Create());
    EXPECT_EQ(pGL->IsValid(), 1u);
    EXPECT_EQ(piGL->GetDescription(), L"Direct3D 10, SM4.0");
    EXPECT_EQ(piGL->GetShaderModel(), 5u);
    EXPECT_EQ(piGL->GetMaxAnisotropy(), 16u);
    EXPECT_NE(pGL->GetDefaultEffect(), nullptr);
    EXPECT_TRUE(oLog.HasText(L"D3D10 Initialized"));
    // The index is a sum of bits: 1 for scissor, 2 for wireframe, 4 for culling. Scissor alone is
    // therefore 1.
    EXPECT_TRUE(oLog.HasText(L"Video Card: "));
    // The 2D start: depth off, scissor on, culling off, solid.
    EXPECT_EQ(pGL->GetRasterizerIndex(), 1u);
}

// Runs the probe twice under a window hook, with and without the library. The results go into
// locals first and are checked only after the replaced function and the hook are put back, so a
// failed check can't leave either in place for later tests.
TEST_F(D3D10, TheProbeUsesAHundredPixelWindowAndNeedsTheLibrary)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    // The hook covers the current thread only, which is why no module handle is needed. It sees
    // the probe's window because the probe creates it on this thread.
    HHOOK hHook = SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
    s_oProbeWindow = {};
    const uint32_t bAvailable = OZWinGLD3D10::IsAvailable();
    const SIZE oMeasured = s_oProbeWindow;

    // Without d3d10.dll the probe answers before it registers its window class or makes a window.
    const OZWinGLD3D10::PFN_HAS_LIBRARY pfnOld = OZWinGLD3D10::_ReplaceHasLibrary(NoLibrary);
    // Cleared again, or the 100 x 100 from the first probe would still be here and look like a
    // second window.
    s_oProbeWindow = {};
    const uint32_t bWithoutLibrary = OZWinGLD3D10::IsAvailable();
    const SIZE oWithoutLibrary = s_oProbeWindow;
    OZWinGLD3D10::_ReplaceHasLibrary(pfnOld);
    UnhookWindowsHookEx(hHook);

    EXPECT_EQ(bAvailable, 1u);
    EXPECT_EQ(oMeasured.cx, 100);
    EXPECT_EQ(oMeasured.cy, 100);
    EXPECT_EQ(bWithoutLibrary, 0u);
    EXPECT_EQ(oWithoutLibrary.cx, 0);
    WNDCLASSW sClass = {};
    // The lookup succeeds only while the class is registered, so this shows that the first probe,
    // which did make a window, also unregistered its class.
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), WINGL::ProbeClassName().c_str(), &sClass))
        << "the class is left behind";
}

// With creation forced to fail, both the factory and the probe must come back empty-handed. Both
// calls sit between the two replacements because the probe makes a device through the same
// function.
TEST_F(D3D10, AFailedDeviceCreationIsLoggedAndGivesNoBackEnd)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    GraphicsTest::LogCapture oLog;
    const OZWinGLD3D10::PFN_CREATE_DEVICE pfnOld = OZWinGLD3D10::_ReplaceCreateDevice(FailingCreate);
    const bool bEmpty = !CreateWinGL(eAPI_D3D10, hWnd, 1).IsValid();
    const uint32_t bAvailable = OZWinGLD3D10::IsAvailable();
    OZWinGLD3D10::_ReplaceCreateDevice(pfnOld);
    EXPECT_TRUE(bEmpty);
    EXPECT_EQ(bAvailable, 0u);
    // The logged text starts with the checked condition as the preprocessor expanded it, so
    // rewording that condition in OZWinGLD3D10::_Init breaks this match.
    EXPECT_TRUE(oLog.Has(OZLog::kError, L"(((HRESULT)(hr)) >= 0) -> Can't create Device & SwapChain for D3D10",
                         L"OZWinGLD3D10::_Init"));
    EXPECT_FALSE(oLog.HasText(L"D3D10 Initialized"));
}

// Compares the state objects bound on the device with the back end's own tables, so a right index
// with a state that was never set still fails.
TEST_F(D3D10, RenderStateMasksSelectTheStatesByIndex)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    // The fields after the mask are depth, scissor, cull and wireframe. Each case starts from the
    // state the one before left, so their order matters: the index goes from 1 to 5 (scissor and
    // cull), 4 (scissor off), 6 (wireframe added), 6 (only depth changes) and back to 1.
    const struct
    {
        RENDERSTATE oState;
        uint32_t nIndex;   // rasterizer index afterwards
        uint32_t nDepth;   // depth-stencil state afterwards
    } aCases[] = {
        {{kRenderScissor | kRenderCull, 0, 1, 1, 0}, 5, 0},
        {{kRenderScissor, 0, 0, 1, 1}, 4, 0},   // fields outside the mask are not applied
        {{kRenderWireframe, 0, 0, 0, 1}, 6, 0},
        {{kRenderDepth, 1, 0, 0, 0}, 6, 1},
        {{kRenderAll, 0, 1, 0, 0}, 1, 0},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.oState.nMask);
        piGL->SetRenderState(rCase.oState, 0);
        EXPECT_EQ(pGL->GetRasterizerIndex(), rCase.nIndex);
        // The device's getters add a reference to what they return, so each state fetched here is
        // released after the comparison.
        ID3D10RasterizerState* piRS = nullptr;
        pGL->GetDevice()->RSGetState(&piRS);
        EXPECT_EQ(piRS, pGL->GetRasterizerState(rCase.nIndex));
        if (piRS)
            piRS->Release();
        ID3D10DepthStencilState* piDS = nullptr;
        UINT nRef = 0;
        pGL->GetDevice()->OMGetDepthStencilState(&piDS, &nRef);
        EXPECT_EQ(piDS, pGL->GetDepthStencilState(rCase.nDepth));
        if (piDS)
            piDS->Release();
    }
    // The anisotropy is clamped to 16, each level with its own sampler.
    EXPECT_EQ(piGL->SetAnisotropy(20), 16u);
    EXPECT_NE(pGL->GetSamplerState(16), nullptr);
    EXPECT_EQ(pGL->SamplerStates()[5], pGL->GetSamplerState(16));
    EXPECT_EQ(piGL->SetAnisotropy(0), 0u);
    EXPECT_EQ(pGL->SamplerStates()[0], pGL->GetSamplerState(0));
}

// RECT6 holds x, y, width and height, while a scissor rectangle holds edges: 10 + 100 gives right
// 110 and 20 + 50 gives bottom 70. A D3D10 viewport keeps width and height, so 70 and 80 arrive
// unchanged.
TEST_F(D3D10, TheClipAndTheViewportReachTheDevice)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    piGL->SetClip2(RECT6(10, 20, 100, 50), 1);
    D3D10_RECT sRect = {};
    // Goes in as the room in the array and comes back as the number of rectangles set.
    UINT nRects = 1;
    pGL->GetDevice()->RSGetScissorRects(&nRects, &sRect);
    EXPECT_EQ(nRects, 1u);
    EXPECT_EQ(sRect.left, 10);
    EXPECT_EQ(sRect.top, 20);
    EXPECT_EQ(sRect.right, 110);
    EXPECT_EQ(sRect.bottom, 70);
    piGL->PopClip();
    // After the pop the clip is the whole 320 pixel wide window again.
    pGL->GetDevice()->RSGetScissorRects(&nRects, &sRect);
    EXPECT_EQ(sRect.left, 0);
    EXPECT_EQ(sRect.right, 320);

    piGL->SetViewport(RECT6(5, 6, 70, 80), 1);
    D3D10_VIEWPORT sViewport = {};
    UINT nViewports = 1;
    pGL->GetDevice()->RSGetViewports(&nViewports, &sViewport);
    EXPECT_EQ(nViewports, 1u);
    EXPECT_EQ(sViewport.TopLeftX, 5);
    EXPECT_EQ(sViewport.TopLeftY, 6);
    EXPECT_EQ(sViewport.Width, 70u);
    EXPECT_EQ(sViewport.Height, 80u);
    EXPECT_EQ(sViewport.MaxDepth, 1.0f);
    piGL->PopViewport();
}

TEST_F(D3D10, APlainImageReflectsBelowItsMirrorLineFadingUpwards)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> piImage = Image(4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(piImage.IsValid());
    piGL->Lock();
    // Covers x 10 to 60 and y 20 to 70.
    const QUAD oQuad = QUAD::FromRect(10, 20, 50, 50);

    // Factor 0: one draw, alpha as given at all four corners.
    const MATERIAL oPlain = Material(piImage, 0.8f, 0.0f, 100);
    uint32_t nDraws = pGL->GetDrawCount();
    piImage->Draw(oQuad, &oPlain);
    EXPECT_EQ(pGL->GetDrawCount(), nDraws + 1);
    std::vector<VERTEX> v = Vertices();
    ASSERT_GE(v.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Alpha(v[i].color[3]), 800u) << i;

    // Factor 0.5 about line 100: the image, then its mirror image with TL/TR at y 180 and BL/BR at
    // y 130, alpha 0.4 at the bottom corners and 0 at the top ones.
    const MATERIAL oReflected = Material(piImage, 0.8f, 0.5f, 100);
    nDraws = pGL->GetDrawCount();
    piImage->Draw(oQuad, &oReflected);
    EXPECT_EQ(pGL->GetDrawCount(), nDraws + 2);
    // Each draw overwrites the quad buffer, so after two draws only the mirror image's corners can
    // be read.
    v = Vertices();
    ASSERT_GE(v.size(), 4u);
    const struct
    {
        float x, y;
        uint32_t nAlpha;
    } aExpected[4] = {{10, 130, 400}, {10, 180, 0}, {60, 180, 0}, {60, 130, 400}};   // BL, TL, TR, BR
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position[0], aExpected[i].x);
        EXPECT_EQ(v[i].position[1], aExpected[i].y);
        EXPECT_EQ(Alpha(v[i].color[3]), aExpected[i].nAlpha);
    }

    // A framed image mirrors its grid about its own height, alpha unchanged.
    piImage->SetMarginX(4);
    piImage->SetMarginY(4);
    nDraws = pGL->GetDrawCount();
    piImage->Draw(oQuad, &oReflected);
    EXPECT_EQ(pGL->GetDrawCount(), nDraws + 2);
    v = Vertices();
    ASSERT_GE(v.size(), 16u);
    EXPECT_EQ(v[1].position[1], 80.0f);    // TL
    EXPECT_EQ(v[6].position[1], 80.0f);    // TR
    EXPECT_EQ(v[8].position[1], 30.0f);    // BL
    EXPECT_EQ(v[15].position[1], 30.0f);   // BR
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Alpha(v[i].color[3]), 800u) << i;

    // Frame cells and patterns never reflect.
    piImage->SetMarginX(0);
    piImage->SetMarginY(0);
    piImage->SetPattern(1);
    nDraws = pGL->GetDrawCount();
    piImage->Draw(oQuad, &oReflected);
    EXPECT_EQ(pGL->GetDrawCount(), nDraws + 1) << "pattern";
    piImage->SetPattern(0);
    // Cells of 2 x 2 cut the 4 x 4 image into the four frames set below.
    piImage->SetFrameWidth(2);
    piImage->SetFrameHeight(2);
    piImage->SetFrameCount(4);
    nDraws = pGL->GetDrawCount();
    piImage->Draw(oQuad, &oReflected);
    EXPECT_EQ(pGL->GetDrawCount(), nDraws + 1) << "frames";
    piGL->Unlock();
}

// Calls the four drawing methods directly with an opacity of 1.5. The plain quad writes 1.0 to its
// vertices, while the other three pass 1.5 on as it is.
TEST_F(D3D10, OnlyThePlainQuadClampsItsAlpha)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> piImage = Image(20, 20, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(piImage.IsValid());
    OZSurfaceD3D10* p = D3D(piImage);
    const MATERIAL m = Material(piImage, 1.5f, 0.0f, 0);
    const QUAD oQuad = QUAD::FromRect(0, 0, 40, 40);
    const struct
    {
        const char* pszName;
        std::function<void()> fnDraw;
        uint32_t nAlpha;
    } aCases[] = {
        {"quad", [&] { pGL->_DrawQuad(p, oQuad, m); }, 1000},
        {"part", [&] { pGL->_DrawQuadPart(p, oQuad, QUAD::FromRect(0, 0, 10, 10), m); }, 1500},
        {"nine-patch", [&] { pGL->_DrawNinePatch(p, oQuad, 5, 5, m); }, 1500},
        {"pattern", [&] { pGL->_DrawPattern(p, oQuad, m); }, 1500},
    };
    piGL->Lock();
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        const uint32_t nDraws = pGL->GetDrawCount();
        rCase.fnDraw();
        EXPECT_EQ(pGL->GetDrawCount(), nDraws + 1);
        const std::vector<VERTEX> v = Vertices();
        ASSERT_GE(v.size(), 4u);
        // Vertices 0 and 1 are a bottom and a top corner, so a fade between the edges would show
        // up here as well.
        EXPECT_EQ(Alpha(v[0].color[3]), rCase.nAlpha);
        EXPECT_EQ(Alpha(v[1].color[3]), rCase.nAlpha);
    }
    // Opacity 0 draws nothing.
    const uint32_t nDraws = pGL->GetDrawCount();
    const MATERIAL oInvisible = Material(piImage, 0.0f, 0.0f, 0);
    piImage->Draw(oQuad, &oInvisible);
    EXPECT_EQ(pGL->GetDrawCount(), nDraws);
    piGL->Unlock();
}

TEST_F(D3D10, DrawnImagesAndTheirReflectionReadBack)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    // Left half red, right half blue, opaque.
    OZAutoInterface<ISurface> piImage =
        Image(8, 8, [](uint32_t x, uint32_t) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
    OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(64, 64);
    ASSERT_TRUE(piImage.IsValid() && piTarget.IsValid());
    piGL->Lock();
    // The transparent mode clears the target to 0, which is what the untouched pixels are compared
    // with below.
    piTarget->BeginRender(kAlphaTransparent, 0);
    // The image at (8, 4) 16 x 16 (y 4 to 20); mirrored about line 24 it lies upside down from y 28
    // (half opacity) to y 44 (none).
    const MATERIAL m = Material(piImage, 1.0f, 0.5f, 24);
    piImage->Draw(QUAD::FromRect(8, 4, 16, 16), &m);
    const D3D10Test::IMAGE oImage = Read(D3D(piTarget));
    piTarget->EndRender();
    piGL->Unlock();
    // Saved before the checks, so the picture is there to look at when one of them fails.
    D3D10Test::SaveShot(oImage, L"d3d10-reflection.png");
    ASSERT_EQ(oImage.vPixels.size(), 64u * 64u);
    // The image is drawn at twice its size, so its colours meet at x 16. Columns 10 and 21 lie
    // well clear of that edge, where filtering could mix red and blue.
    EXPECT_TRUE(ScreenshotCheck::NearArgb(oImage.At(10, 10), 0xFFFF0000u)) << std::hex << oImage.At(10, 10);
    EXPECT_TRUE(ScreenshotCheck::NearArgb(oImage.At(21, 10), 0xFF0000FFu)) << std::hex << oImage.At(21, 10);
    EXPECT_EQ(oImage.At(40, 40), 0u) << "outside: untouched";
    EXPECT_EQ(oImage.At(10, 24), 0u) << "between the image and its reflection";
    // The mirror image: red on the left, fading away from the line.
    const uint32_t nNear = oImage.At(10, 29);
    const uint32_t nFar = oImage.At(10, 42);
    EXPECT_GT(nNear >> 24, nFar >> 24) << std::hex << nNear << " " << nFar;
    EXPECT_GT(nNear >> 24, 0x50u) << std::hex << nNear;
    EXPECT_LT(nNear >> 24, 0x80u) << std::hex << nNear;
    // Only green and blue must be 0. Red is left out because its value may depend on how blending
    // treats the opacity.
    EXPECT_EQ(nNear & 0x0000FFFFu, 0u) << std::hex << nNear;
    // The mask keeps alpha and blue, so comparing the pixel with its masked self demands that red
    // and green are close to 0.
    EXPECT_TRUE(ScreenshotCheck::NearArgb(oImage.At(21, 29) & 0xFF0000FFu, oImage.At(21, 29))) << "blue on the right";
}

TEST_F(D3D10, ImagesUploadInRgbaOrderAndATooLargeTextureIsAnError)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    GraphicsTest::LogCapture oLog;
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> pi = Image(4, 2, [](uint32_t x, uint32_t) { return x < 2 ? 0xFFFF0000u : 0x800000FFu; });
    ASSERT_TRUE(pi.IsValid());
    OZSurfaceD3D10* p = D3D(pi);
    // Uploads the CPU picture into the texture, after which the surface no longer keeps the
    // picture.
    p->_Update();
    EXPECT_EQ(p->GetPrototype(), nullptr);
    const D3D10Test::IMAGE oImage = Read(p);
    ASSERT_EQ(oImage.vPixels.size(), 8u);
    EXPECT_EQ(oImage.At(0, 0), 0xFFFF0000u);
    // Blue stays 0xFF beside an alpha of 0x80, so the upload does not multiply colours by alpha.
    EXPECT_EQ(oImage.At(3, 1), 0x800000FFu);

    // Direct3D 10 textures end at 8192 pixels a side. Creating the surface doesn't fail yet; the
    // error comes when _Update asks the device for the texture, and it must be logged exactly
    // once.
    OZAutoInterface<ISurface> piHuge = piGL->CreateSurfaceSized(40000, 4);
    D3D(piHuge)->_Update();
    EXPECT_EQ(D3D(piHuge)->GetShaderResourceView(), nullptr);
    EXPECT_EQ(oLog.OZTestLog::Count(OZLog::kError,
                                    L"_Device().CreateTexture2D(&sTextureDesc, (_piSurfProtoCPU) ? &sInitData : NULL, "
                                    L"&_piD3D10Texture) == S_OK -> Can't create Texture for D3D10",
                                    L"OZSurfaceD3D10::_CreateTextureD3D10"),
              1u);
}

TEST_F(D3D10, LockGivesRowsOfRgbaBytesAndFreesTheWordOnUnlock)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> pi = piGL->CreateSurfaceSized(64, 64);
    LOCKRECT oLock = {};
    pi->Lock(oLock);
    ASSERT_NE(oLock.pData, nullptr);
    // A row needs 64 * 4 = 256 bytes, but the device may pad it, so the loop below steps by
    // nPitch.
    EXPECT_GE(oLock.nPitch, 256u);
    EXPECT_EQ(pGL->GetLockOwner(), GetCurrentThreadId());
    for (uint32_t y = 0; y < 64; ++y)
    {
        uint8_t* pRow = static_cast<uint8_t*>(oLock.pData) + y * oLock.nPitch;
        for (uint32_t x = 0; x < 64; ++x)
        {
            pRow[x * 4 + 0] = 0x11;
            pRow[x * 4 + 1] = 0x22;
            pRow[x * 4 + 2] = 0x33;
            pRow[x * 4 + 3] = 0xFF;
        }
    }
    pi->Unlock();
    EXPECT_EQ(pGL->GetLockOwner(), 0u);
    const D3D10Test::IMAGE oImage = Read(D3D(pi));
    ASSERT_EQ(oImage.vPixels.size(), 64u * 64u);
    // Bytes 11, 22, 33, FF are R, G, B, A and read back as 0xAARRGGBB. The last pixel is also the
    // one a wrong row step would shift furthest.
    EXPECT_EQ(oImage.At(63, 63), 0xFF112233u);
}

TEST_F(D3D10, ASurfaceDestroyedWhileLockedFreesTheLockWord)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    ASSERT_TRUE(Create());
    OZAutoInterface<ISurface> pi = piGL->CreateSurfaceSized(16, 16);
    LOCKRECT oLock = {};
    pi->Lock(oLock);
    ASSERT_NE(oLock.pData, nullptr);
    // Drops the only reference while the surface is still locked, so its destructor has to give
    // the lock word back.
    pi = OZAutoInterface<ISurface>();
    EXPECT_EQ(pGL->GetLockOwner(), 0u);
    // A cleared owner alone doesn't prove that the lock can be taken, so a real lock is tried too.
    EXPECT_TRUE(GraphicsTest::LocksWithin(*piGL, 5000));
}
