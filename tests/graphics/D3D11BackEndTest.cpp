// The Direct3D 11 back end on real windows (Xvfb): device creation per feature level and its
// failure, states switched by index, surfaces from CPU images, render targets, Lock, DDS images and
// drawn frames read back from the device. Drawn pixels are checked at feature levels 11.0 and 10.x
// only: Wine's shader compiler does not draw at the 9.x levels.
#include "D3D11TestSupport.h"
#include "support/OZTestDds.h"

using namespace WINGL;
using D3D11Test::FailingCreate;

namespace {

using D3D11 = D3D11Test::Fixture;

const D3D_FEATURE_LEVEL s_aeLevels[6] = {D3D_FEATURE_LEVEL_9_1,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_3,
                                         D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_11_0};

}   // namespace

TEST_F(D3D11, EachIdAsksForItsOneLevelAndDescribesIt)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    const wchar_t* const apszDescriptions[6] = {L"Direct3D 11, FL9.1, SM3.0",  L"Direct3D 11, FL9.2, SM3.0",
                                                L"Direct3D 11, FL9.3, SM3.0",  L"Direct3D 11, FL10.0, SM4.0",
                                                L"Direct3D 11, FL10.1, SM4.x", L"Direct3D 11, SM5.0"};
    const uint32_t anShaderModels[6] = {4, 4, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(OZWinGLD3D11::IsAvailable(s_aeLevels[i]), 1u);
        EXPECT_EQ(IsAvailable(static_cast<eAPI>(eAPI_D3D11FL91 + i)), 1u);
        // Made directly: the 9.x levels have a device but may have no effect to draw with. A device
        // the system turns down for a moment (a loaded machine) is asked for again, as the probe does.
        OZWinGLD3D11* p = new OZWinGLD3D11(s_aeLevels[i], hWnd, 1);
        for (int nTry = 1; nTry < 3 && !p->IsValid(); ++nTry)
        {
            p->Release();
            Sleep(100);
            p = new OZWinGLD3D11(s_aeLevels[i], hWnd, 1);
        }
        EXPECT_EQ(p->GetFeatureLevel(), s_aeLevels[i]);
        EXPECT_EQ(p->GetShaderModel(), anShaderModels[i]);
        EXPECT_EQ(p->GetDescription(), apszDescriptions[i]);
        p->Release();
    }
}

TEST_F(D3D11, AFailedDeviceCreationIsLoggedAndGivesNoBackEnd)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    GraphicsTest::LogCapture oLog;
    const PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN pfnOld = OZWinGLD3D11::_ReplaceCreateDevice(FailingCreate);
    const bool bEmpty = !CreateWinGL(eAPI_D3D11FL11, hWnd, 1).IsValid();
    const uint32_t bAvailable = OZWinGLD3D11::IsAvailable(D3D_FEATURE_LEVEL_11_0);
    // Without d3d11.dll there is no creation function at all.
    OZWinGLD3D11::_ReplaceCreateDevice(nullptr);
    const bool bEmptyWithoutLibrary = !CreateWinGL(eAPI_D3D11FL10, hWnd, 1).IsValid();
    OZWinGLD3D11::_ReplaceCreateDevice(pfnOld);
    EXPECT_TRUE(bEmpty);
    EXPECT_EQ(bAvailable, 0u);
    EXPECT_TRUE(bEmptyWithoutLibrary);
    EXPECT_EQ(oLog.CountText(L"(((HRESULT)(hr)) >= 0) -> Can't create Device & SwapChain for D3D11"), 2u);
    EXPECT_FALSE(oLog.HasText(L"D3D11 Initialized"));
}

namespace {

// Under Wine a device creation now and then answers DXGI_ERROR_UNSUPPORTED while the display is
// busy (most often at the 9.x levels, after most of a second): this stand-in turns the first
// s_nRefusals creations down so, then makes the real device.
PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN s_pfnReal = nullptr;
int s_nRefusals = 0;
int s_nCalls = 0;

HRESULT WINAPI BusyCreate(IDXGIAdapter* a, D3D_DRIVER_TYPE b, HMODULE c, UINT d, const D3D_FEATURE_LEVEL* e, UINT f,
                          UINT g, const DXGI_SWAP_CHAIN_DESC* h, IDXGISwapChain** i, ID3D11Device** j,
                          D3D_FEATURE_LEVEL* k, ID3D11DeviceContext** l)
{
    if (s_nCalls++ < s_nRefusals)
        return DXGI_ERROR_UNSUPPORTED;
    return s_pfnReal(a, b, c, d, e, f, g, h, i, j, k, l);
}

}   // namespace

// The program's own pick asks the probe: a creation turned down for a moment is tried again, and
// only a device that cannot be made in any try is not available. Each failed try is logged.
TEST_F(D3D11, AProbeTriesAgainWhenADeviceIsTurnedDownForAMoment)
{
    const struct
    {
        D3D_FEATURE_LEVEL eLevel;
        int nRefusals;
        uint32_t bAvailable;
        int nCalls;
    } aCases[] = {
        {D3D_FEATURE_LEVEL_9_1, 1, 1, 2},
        {D3D_FEATURE_LEVEL_9_3, 2, 1, 3},
        {D3D_FEATURE_LEVEL_11_0, 2, 1, 3},
        {D3D_FEATURE_LEVEL_11_0, 100, 0, 3},
    };
    s_pfnReal = OZWinGLD3D11::_GetCreateDevice();
    ASSERT_NE(s_pfnReal, nullptr);
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message() << "level 0x" << std::hex << rCase.eLevel << std::dec << ", " << rCase.nRefusals
                                        << " refusals");
        GraphicsTest::LogCapture oLog;
        s_nRefusals = rCase.nRefusals;
        s_nCalls = 0;
        const PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN pfnOld = OZWinGLD3D11::_ReplaceCreateDevice(BusyCreate);
        const uint32_t bAvailable = OZWinGLD3D11::IsAvailable(rCase.eLevel);
        OZWinGLD3D11::_ReplaceCreateDevice(pfnOld);
        EXPECT_EQ(bAvailable, rCase.bAvailable);
        EXPECT_EQ(s_nCalls, rCase.nCalls);
        EXPECT_EQ(oLog.CountText(L"The probe failed at the device (0x887A0004)"),
                  static_cast<size_t>(std::min(rCase.nRefusals, rCase.nCalls)));
    }
}

// An image the cache loaded from a file keeps a CPU copy beside its texture: neither keeps the back
// end alive, and both are orphaned when it goes. Before, the copy held the back end, so a closed
// window's device and every texture lived as long as the module.
TEST_F(D3D11, ACachedImageAndItsKeptCopyDoNotKeepTheBackEndAlive)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_TRUE(pGL->GetDevice());
    struct FileLoader : ISurfaceServer::IOnLoad
    {
        OZStrW sPath;
        OZAutoInterface<ISurface> OnLoad(IWinGL* arg_piOwner, const OZVector<OZStrW>*, const OZStrW&, int32_t,
                                         int32_t) override
        {
            return arg_piOwner->CreateSurface(sPath, -1, -1);
        }
    } oLoader;
    oLoader.sPath = oTemp.WritePng(L"cached.png", 8, 8, true, [](uint32_t, uint32_t) { return 0xFF336699u; });
    piGL->GetSurfaceServer()->SetOnLoad(&oLoader);
    OZAutoInterface<ISurface> piKept = piGL->GetSurfaceServer()->Query(L"knob", -1, -1);
    OZSurfaceD3D11* pKept = D3D(piKept);
    ASSERT_NE(pKept, nullptr);
    ASSERT_NE(pKept->GetPrototype(), nullptr);
    EXPECT_EQ(piGL->AddRef(), 2u) << "the cached image holds its back end";
    piGL->Release();

    piGL = OZAutoInterface<IWinGL>();
    pGL = nullptr;
    EXPECT_EQ(pKept->GetOwner(), nullptr) << "the back end outlived its last holder";
    EXPECT_EQ(pKept->GetPrototype()->GetOwner(), nullptr);
}

TEST_F(D3D11, InitialisationLogsTheAdapterAndTheLevel)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    GraphicsTest::LogCapture oLog;
    OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_D3D11FL10, hWnd, 1);
    ASSERT_TRUE(piGL.IsValid());
    EXPECT_TRUE(oLog.HasText(L"D3D11 Feature Level: 10.0"));
    EXPECT_TRUE(oLog.HasText(L"Video Card: "));
    EXPECT_TRUE(oLog.HasText(L"VRAM: "));
    EXPECT_TRUE(oLog.HasText(L"D3D11 Initialized"));
    EXPECT_EQ(piGL->GetDescription(), L"Direct3D 11, FL10.0, SM4.0");
}

TEST_F(D3D11, RenderStateMasksSelectTheStatesByIndex)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    // 2D start: depth off, scissor on, culling off, solid.
    EXPECT_EQ(pGL->GetRasterizerIndex(), 1u);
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
        ID3D11RasterizerState* piRS = nullptr;
        Context()->RSGetState(&piRS);
        EXPECT_EQ(piRS, pGL->GetRasterizerState(rCase.nIndex));
        if (piRS)
            piRS->Release();
        ID3D11DepthStencilState* piDS = nullptr;
        UINT nRef = 0;
        Context()->OMGetDepthStencilState(&piDS, &nRef);
        EXPECT_EQ(piDS, pGL->GetDepthStencilState(rCase.nDepth));
        if (piDS)
            piDS->Release();
    }
    // A pushed record is undone by the pop, also on the device.
    piGL->SetRenderState({kRenderCull, 0, 0, 1, 0}, 1);
    EXPECT_EQ(pGL->GetRasterizerIndex(), 5u);
    piGL->PopRenderState(kRenderCull);
    EXPECT_EQ(pGL->GetRasterizerIndex(), 1u);
    for (uint32_t i = 0; i < 8; ++i)
    {
        D3D11_RASTERIZER_DESC sDesc = {};
        pGL->GetRasterizerState(i)->GetDesc(&sDesc);
        EXPECT_EQ(sDesc.ScissorEnable != 0, (i & 1) != 0) << i;
        EXPECT_EQ(sDesc.FillMode, (i & 2) ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID) << i;
        EXPECT_EQ(sDesc.CullMode, (i & 4) ? D3D11_CULL_BACK : D3D11_CULL_NONE) << i;
    }
}

TEST_F(D3D11, AnisotropyIsClampedAndEachLevelHasItsSampler)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    ID3D11SamplerState* piLinear = pGL->GetSamplers()[0];
    ASSERT_NE(piLinear, nullptr);
    EXPECT_EQ(piGL->SetAnisotropy(20), 16u);
    EXPECT_EQ(piGL->GetAnisotropy(), 16u);
    D3D11_SAMPLER_DESC sDesc = {};
    pGL->GetSamplers()[5]->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Filter, D3D11_FILTER_ANISOTROPIC);
    EXPECT_EQ(sDesc.MaxAnisotropy, 16u);
    EXPECT_EQ(sDesc.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(piGL->SetAnisotropy(0), 0u);
    EXPECT_EQ(pGL->GetSamplers()[3], piLinear);
    piLinear->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
}

TEST_F(D3D11, ClearColoursFollowTheAlphaMode)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    for (uint32_t nMode : {kAlphaOpaque, kAlphaTransparent})
    {
        OZAutoInterface<ISurface> piTarget = piGL->CreateSurfaceSized(8, 8);
        EXPECT_EQ(D3D(piTarget)->_BindTarget(), 0u) << "never a target: no view";
        piTarget->BeginRender(nMode, 0);
        const OZD3D11Readback::IMAGE oImage = Read(D3D(piTarget));
        piTarget->EndRender();
        ASSERT_EQ(oImage.vPixels.size(), 64u);
        EXPECT_EQ(oImage.At(3, 3), nMode == kAlphaOpaque ? 0xFF000000u : 0u) << nMode;
    }
}

TEST_F(D3D11, ImagesUploadInRgbaOrderAndDrawingIntoThemStartsAFreshImage)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    OZAutoInterface<ISurface> pi = Image(4, 2, [](uint32_t x, uint32_t) { return x < 2 ? 0xFFFF0000u : 0x800000FFu; });
    ASSERT_TRUE(pi.IsValid());
    OZSurfaceD3D11* p = D3D(pi);
    EXPECT_NE(p->GetPrototype(), nullptr);
    EXPECT_EQ(p->GetTexture(), nullptr);
    p->_Update();
    EXPECT_EQ(p->GetPrototype(), nullptr);
    OZD3D11Readback::IMAGE oImage = Read(p);
    ASSERT_EQ(oImage.vPixels.size(), 8u);
    EXPECT_EQ(oImage.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(oImage.At(3, 1), 0x800000FFu);

    // Drawing into an uploaded image starts an empty one: only the new drawing is left.
    const uint32_t nGreen = 0xFF00FF00;
    pi->FillRect(2, 0, 2, 2, &nGreen);
    p->_Update();
    oImage = Read(p);
    ASSERT_EQ(oImage.vPixels.size(), 8u);
    EXPECT_EQ(oImage.At(0, 0), 0u);
    EXPECT_EQ(oImage.At(3, 1), 0xFF00FF00u);
}

TEST_F(D3D11, LockGivesRowsOfRgbaBytes)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    OZAutoInterface<ISurface> pi = piGL->CreateSurfaceSized(64, 64);
    LOCKRECT oLock = {};
    pi->Lock(oLock);
    ASSERT_NE(oLock.pData, nullptr);
    EXPECT_GE(oLock.nPitch, 256u);
    EXPECT_EQ(oLock.nOrder, 0u);
    for (uint32_t y = 0; y < 64; ++y)
    {
        uint8_t* pRow = static_cast<uint8_t*>(oLock.pData) + static_cast<size_t>(y) * oLock.nPitch;
        for (uint32_t x = 0; x < 64; ++x)
        {
            pRow[4 * x + 0] = static_cast<uint8_t>(x);
            pRow[4 * x + 1] = static_cast<uint8_t>(y);
            pRow[4 * x + 2] = 0x33;
            pRow[4 * x + 3] = 0xFF;
        }
    }
    pi->Unlock();
    const OZD3D11Readback::IMAGE oImage = Read(D3D(pi));
    ASSERT_EQ(oImage.vPixels.size(), 64u * 64u);
    EXPECT_EQ(oImage.At(10, 20), 0xFF0A1433u);
    EXPECT_EQ(oImage.At(63, 63), 0xFF3F3F33u);
    // The lock word is free again: the back end can be locked.
    piGL->Lock();
    piGL->Unlock();
}

// A surface that dies while locked gives the back end's lock word back: another thread can take
// it at once, and the lock after it is a fresh one.
TEST_F(D3D11, ASurfaceDestroyedWhileLockedFreesTheLockWord)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    for (uint32_t nLocks : {1u, 2u})
    {
        SCOPED_TRACE(nLocks);
        OZAutoInterface<ISurface> pi = piGL->CreateSurfaceSized(16, 16);
        LOCKRECT oLock = {};
        for (uint32_t i = 0; i < nLocks; ++i)
            pi->Lock(oLock);
        ASSERT_NE(oLock.pData, nullptr);
        EXPECT_EQ(pGL->GetLockOwner(), GetCurrentThreadId());
        pi = OZAutoInterface<ISurface>();
        EXPECT_EQ(pGL->GetLockOwner(), 0u);
        EXPECT_EQ(pGL->GetLockDepth(), 0u);
        EXPECT_TRUE(GraphicsTest::LocksWithin(*piGL, 5000));
    }
}

TEST_F(D3D11, ASameSizeResizeKeepsTheBackBufferAndANewSizeRemakesIt)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    OZSurfaceD3D11* pWindow = dynamic_cast<OZSurfaceD3D11*>(pGL->GetWindowSurface());
    ID3D11Texture2D* piTexture = pWindow->GetTexture();
    ID3D11RenderTargetView* piView = pWindow->GetRenderTargetView();
    ASSERT_NE(piView, nullptr);
    piGL->OnResize();
    EXPECT_EQ(pWindow->GetTexture(), piTexture);
    EXPECT_EQ(pWindow->GetRenderTargetView(), piView);

    SetWindowPos(hWnd, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    piGL->OnResize();
    EXPECT_EQ(pWindow->GetWidth(), 200u);
    ASSERT_NE(pWindow->GetRenderTargetView(), nullptr);
    D3D11_TEXTURE2D_DESC sDesc = {};
    pWindow->GetTexture()->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Width, 200u);
    EXPECT_EQ(sDesc.Height, 100u);
    EXPECT_EQ(pWindow->GetClip(), RECT6(0, 0, 200, 100));
}

// The device is behind only after a present, and only until it has done that frame: a window that
// waits for it is never held back for good.
TEST_F(D3D11, ThePresentedFrameIsDoneSoonAfterItsPresent)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    EXPECT_EQ(piGL->IsBehind(), 0u) << "nothing presented yet";
    for (int i = 0; i < 5; ++i)
    {
        piGL->Lock();
        piGL->Clear();
        piGL->Unlock();
        piGL->OnPaint();
        const DWORD nStart = GetTickCount();
        while (piGL->IsBehind() && GetTickCount() - nStart < 2000)
            Sleep(1);
        EXPECT_EQ(piGL->IsBehind(), 0u) << "frame " << i;
    }
}

TEST_F(D3D11, DdsImagesLoadExactInEverySupportedFormat)
{
    ASSERT_NE(hWnd, nullptr) << "no display";
    OZAutoInterface<IWinGL> piGL = Create();
    ASSERT_NE(pGL->GetDevice(), nullptr);
    using namespace OZTestDds;
    const FORMAT oRgb24 = {0x40, 0, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
    // 8 x 8 with two levels (8 x 8, 4 x 4), so every level is whole blocks.
    const struct
    {
        const wchar_t* pszName;
        FORMAT oFormat;
        uint32_t nBytesPerPixel;   // 0: compressed
        uint32_t nBlockBytes;
        DXGI_FORMAT eFormat;
    } aCases[] = {
        {L"argb.dds", Argb32(), 4, 0, DXGI_FORMAT_R8G8B8A8_UNORM},
        {L"rgb.dds", oRgb24, 3, 0, DXGI_FORMAT_R8G8B8A8_UNORM},
        {L"dxt1.dds", Compressed("DXT1"), 0, 8, DXGI_FORMAT_BC1_UNORM},
        {L"dxt3.dds", Compressed("DXT3"), 0, 16, DXGI_FORMAT_BC2_UNORM},
        {L"DXT5.DDS", Compressed("DXT5"), 0, 16, DXGI_FORMAT_BC3_UNORM},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(std::string(rCase.pszName, rCase.pszName + wcslen(rCase.pszName)));
        const uint32_t anLevelBytes[2] = {rCase.nBytesPerPixel ? 64 * rCase.nBytesPerPixel : 4 * rCase.nBlockBytes,
                                          rCase.nBytesPerPixel ? 16 * rCase.nBytesPerPixel : rCase.nBlockBytes};
        const std::string asLevels[2] = {Pattern(anLevelBytes[0], 3), Pattern(anLevelBytes[1], 4)};
        oTemp.Write(rCase.pszName, Header(8, 8, 2, rCase.oFormat) + asLevels[0] + asLevels[1]);
        OZAutoInterface<ISurface> pi = piGL->CreateSurface(oTemp.File(rCase.pszName), -1, -1);
        ASSERT_TRUE(pi.IsValid());
        OZSurfaceD3D11* p = D3D(pi);
        // The file's own view is the image; the surface keeps its size and has no CPU image.
        EXPECT_EQ(pi->GetWidth(), 0u);
        EXPECT_EQ(p->GetPrototype(), nullptr);
        ID3D11Texture2D* piTexture = OZD3D11Readback::TextureOf(p->GetShaderResourceView());
        ASSERT_NE(piTexture, nullptr);
        D3D11_TEXTURE2D_DESC sDesc = {};
        piTexture->GetDesc(&sDesc);
        EXPECT_EQ(sDesc.Format, rCase.eFormat);
        EXPECT_EQ(sDesc.MipLevels, 2u);
        for (uint32_t nLevel = 0; nLevel < 2; ++nLevel)
        {
            std::vector<uint8_t> vBytes;
            uint32_t nRowBytes = 0;
            ASSERT_TRUE(OZD3D11Readback::ReadBytes(Context(), piTexture, nLevel, vBytes, nRowBytes));
            std::string sExpected = asLevels[nLevel];
            if (rCase.nBytesPerPixel)
            {
                // B, G, R(, A) in the file; R, G, B, A on the device.
                std::string sRgba;
                for (size_t i = 0; i < sExpected.size(); i += rCase.nBytesPerPixel)
                    sRgba += std::string{sExpected[i + 2], sExpected[i + 1], sExpected[i],
                                         rCase.nBytesPerPixel == 4 ? sExpected[i + 3] : '\xFF'};
                sExpected = sRgba;
            }
            EXPECT_EQ(std::string(vBytes.begin(), vBytes.end()), sExpected) << "level " << nLevel;
        }
        piTexture->Release();
    }

    // A cube map: six faces, one view.
    oTemp.Write(L"cube.dds", Header(4, 4, 1, Compressed("DXT1"), 0xFE00) + Pattern(6 * 8));
    OZAutoInterface<ISurface> piCube = piGL->CreateSurface(oTemp.File(L"cube.dds"), -1, -1);
    ASSERT_TRUE(piCube.IsValid());
    D3D11_SHADER_RESOURCE_VIEW_DESC sView = {};
    D3D(piCube)->GetShaderResourceView()->GetDesc(&sView);
    EXPECT_EQ(sView.ViewDimension, D3D11_SRV_DIMENSION_TEXTURECUBE);

    // Files the reader refuses give no surface and a warning, never a crash.
    GraphicsTest::LogCapture oLog;
    oTemp.Write(L"short.dds", Header(8, 8, 1, Argb32()) + Pattern(100));
    oTemp.Write(L"lying.DDS", Header(8, 8, 1, Argb32(), 0, 200) + Pattern(256));
    EXPECT_FALSE(piGL->CreateSurface(oTemp.File(L"short.dds"), -1, -1).IsValid());
    EXPECT_FALSE(piGL->CreateSurface(oTemp.File(L"lying.DDS"), -1, -1).IsValid());
    EXPECT_FALSE(piGL->CreateSurface(oTemp.File(L"missing.dds"), -1, -1).IsValid());
    EXPECT_EQ(oLog.CountText(L"Can't load Image"), 3u);
}
