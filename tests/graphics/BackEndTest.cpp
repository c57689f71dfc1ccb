// The back-end base: factory and probes, stacks, render-state contract, matrices, targets and the
// lifetime rules between a back end and what it made.
#include "GraphicsFakes.h"
#include "WinGL/IWinGL.h"
#include "WinGL/WinGLRegistry.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace WINGL;
using GraphicsTest::FakeBackEnd;
using GraphicsTest::FakeSurface;

namespace {

OZAutoInterface<FakeBackEnd> NewFake(bool* arg_pbDestroyed = nullptr)
{
    FakeBackEnd* p = new FakeBackEnd(arg_pbDestroyed);
    OZAutoInterface<FakeBackEnd> pi(p);
    p->Release();
    return pi;
}

// The point transformed by the world, view and projection tops of a target, divided by w.
void Project(const OZRenderTarget& arg_rTarget, float x, float y, float z, float arg_afOut[3])
{
    const MATRIX m =
        MatrixMultiply(MatrixMultiply(arg_rTarget.GetMatrix(kMatrixWorld), arg_rTarget.GetMatrix(kMatrixView)),
                       arg_rTarget.GetMatrix(kMatrixProjection));
    const float afIn[3] = {x, y, z};
    float w = 1.0f;
    MatrixTransformPoint(m, afIn, arg_afOut, &w);
    for (int i = 0; i < 3; ++i)
        arg_afOut[i] /= w;
}

uint32_t s_nProbeRuns = 0;
uint32_t CountingProbe(eAPI)
{
    ++s_nProbeRuns;
    return 1;
}

// Installs a counting probe for an id for the length of a test.
struct ProbeSwap
{
    explicit ProbeSwap(eAPI arg_eId) : eId(arg_eId), pfnOld(_ReplaceProbe(arg_eId, CountingProbe)) { s_nProbeRuns = 0; }
    ~ProbeSwap() { _ReplaceProbe(eId, pfnOld); }
    eAPI eId;
    PROBE pfnOld;
};

}   // namespace

TEST(Factory, FirstAvailableStopsAtTheFirstUsableIdWithoutProbingLaterOnes)
{
    ProbeSwap oSwap(eAPI_OGL);
    const eAPI aeCpuFirst[] = {eAPI_CPU, eAPI_OGL};
    EXPECT_EQ(FirstAvailable(aeCpuFirst, 2), eAPI_CPU);
    EXPECT_EQ(s_nProbeRuns, 0u);

    const eAPI aeGlFirst[] = {eAPI_OGL, eAPI_CPU};
    EXPECT_EQ(FirstAvailable(aeGlFirst, 2), eAPI_OGL);
    EXPECT_EQ(s_nProbeRuns, 1u);

    EXPECT_EQ(FirstAvailable(aeGlFirst, 0), eAPI_None);
    EXPECT_EQ(s_nProbeRuns, 1u);
}

TEST(Factory, UnknownIdsAreUnavailableAndMakeNothing)
{
    for (int32_t nId : {0, 11, -1})
    {
        SCOPED_TRACE(nId);
        EXPECT_EQ(IsAvailable(static_cast<eAPI>(nId)), 0u);
        EXPECT_FALSE(CreateWinGL(static_cast<eAPI>(nId), nullptr, 1).IsValid());
    }
    // Direct3D 9 is never chosen by itself: a preference list of it alone falls through to nothing.
    EXPECT_EQ(IsAvailable(eAPI_D3D09), 0u);
    const eAPI aeNeverChosen[] = {eAPI_D3D09};
    EXPECT_EQ(FirstAvailable(aeNeverChosen, 1), eAPI_None);
    EXPECT_EQ(IsAvailable(eAPI_CPU), 1u);
}

TEST(Factory, CpuBackEndStartsWithItsWindowSurfaceAndMakesNoEffectsOrScenes)
{
    OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_CPU, nullptr, 1);
    ASSERT_TRUE(piGL.IsValid());
    EXPECT_EQ(piGL->GetDescription(), L"CPU");
    EXPECT_EQ(piGL->GetShaderModel(), 0u);
    EXPECT_FALSE(piGL->CreateEffect(eFX_Phong, L"fxPhongBump.cgfx").IsValid());
    EXPECT_FALSE(piGL->Create3dScene().IsValid());
    EXPECT_FALSE(piGL->Load3dScene(L"C:\\none.3ds").IsValid());
    EXPECT_FALSE(piGL->CreateSurface(L"", -1, -1).IsValid());
    EXPECT_NE(piGL->GetSurfaceServer(), nullptr);

    OZWinGL* pGL = dynamic_cast<OZWinGL*>(piGL.PObject());
    ASSERT_NE(pGL, nullptr);
    EXPECT_EQ(pGL->GetRenderTargetCount(), 1u);
    EXPECT_EQ(pGL->GetCurrentTarget(), pGL->GetWindowSurface());
    // Only the caller's reference counts: the window surface does not keep its back end alive.
    EXPECT_EQ(piGL->AddRef(), 2u);
    EXPECT_EQ(piGL->Release(), 1u);
}

TEST(Lifetime, SurfacesKeepTheirBackEndAliveAndTheWindowSurfaceDoesNot)
{
    bool bDestroyed = false;
    OZAutoInterface<FakeBackEnd> piGL = NewFake(&bDestroyed);
    OZAutoInterface<FakeSurface> piSurface = GraphicsTest::MakeSurface(*piGL, 8, 8);
    ASSERT_TRUE(piSurface.IsValid());
    EXPECT_EQ(piSurface->GetOwner(), piGL.PObject());

    piGL = OZAutoInterface<FakeBackEnd>();
    EXPECT_FALSE(bDestroyed);
    piSurface->DrawAt(0, 0, nullptr);   // the owner is still there
    piSurface = OZAutoInterface<FakeSurface>();
    EXPECT_TRUE(bDestroyed);
}

TEST(Lifetime, CachedSurfacesDoNotKeepTheBackEndAliveAndAreOrphanedWhenItGoes)
{
    // A loader that makes sized surfaces, so the cache can be tested without image files.
    struct SizedLoader : ISurfaceServer::IOnLoad
    {
        OZAutoInterface<ISurface> OnLoad(IWinGL* arg_piOwner, const OZVector<OZStrW>*, const OZStrW&, int32_t,
                                         int32_t) override
        {
            ++nLoads;
            return arg_piOwner->CreateSurfaceSized(4, 4);
        }
        uint32_t nLoads = 0;
    } oLoader;

    bool bDestroyed = false;
    OZAutoInterface<FakeBackEnd> piGL = NewFake(&bDestroyed);
    piGL->GetSurfaceServer()->SetOnLoad(&oLoader);
    OZAutoInterface<ISurface> piKept = piGL->GetSurfaceServer()->Query(L"knob", -1, -1);
    {
        OZAutoInterface<ISurface> piDropped = piGL->GetSurfaceServer()->Query(L"button", -1, -1);
        ASSERT_TRUE(piDropped.IsValid());
    }
    ASSERT_TRUE(piKept.IsValid());
    EXPECT_EQ(piGL->AddRef(), 2u);   // the two cached surfaces add nothing
    piGL->Release();

    piGL = OZAutoInterface<FakeBackEnd>();
    EXPECT_TRUE(bDestroyed);
    OZSurface* pKept = dynamic_cast<OZSurface*>(piKept.PObject());
    ASSERT_NE(pKept, nullptr);
    EXPECT_EQ(pKept->GetOwner(), nullptr);
    pKept->DrawAt(1, 1, nullptr);   // draws nothing, touches no dead back end
    pKept->BeginRender(1, 1);
    pKept->EndRender();
    EXPECT_EQ(oLoader.nLoads, 2u);
}

TEST(Stacks, PushesBeyondTheirDepthAndPopsAtTheBottomAreRefused)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    OZSurface* pTarget = piGL->GetCurrentTarget();
    ASSERT_NE(pTarget, nullptr);
    const MATRIX mBase = pTarget->GetMatrix(kMatrixWorld);

    for (int i = 0; i < 200; ++i)
        piGL->PushMatrix(kMatrixWorld);
    piGL->Translate(kMatrixWorld, 5.0f, 0.0f, 0.0f);
    for (int i = 0; i < 126; ++i)
        piGL->PopMatrix(kMatrixWorld);
    EXPECT_FLOAT_EQ(pTarget->GetMatrix(kMatrixWorld).m[12], mBase.m[12] + 0.0f);   // the base was copied, not moved
    piGL->PopMatrix(kMatrixWorld);
    for (int i = 0; i < 50; ++i)
        piGL->PopMatrix(kMatrixWorld);
    EXPECT_FLOAT_EQ(pTarget->GetMatrix(kMatrixWorld).m[12], mBase.m[12]);

    for (int i = 0; i < 200; ++i)
    {
        piGL->PushClip();
        piGL->PushViewport();
        piGL->PushRenderState(kRenderAll);
        piGL->PushEffect(nullptr);
    }
    EXPECT_EQ(piGL->GetEffectCount(), 127u);
    for (int i = 0; i < 200; ++i)
    {
        piGL->PopClip();
        piGL->PopViewport();
        piGL->PopRenderState(kRenderAll);
        piGL->PopEffect();
    }
    EXPECT_EQ(piGL->GetEffectCount(), 0u);

    std::vector<OZAutoInterface<FakeSurface>> vSurfaces;
    for (int i = 0; i < 130; ++i)
    {
        vSurfaces.push_back(GraphicsTest::MakeSurface(*piGL, 2, 2));
        vSurfaces.back()->BeginRender(1, 1);
    }
    EXPECT_EQ(piGL->GetRenderTargetCount(), 127u);
}

TEST(Targets, OnlyTheCurrentTargetOfTheSameBackEndIsPushedOrPopped)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    OZAutoInterface<FakeBackEnd> piOther = NewFake();
    OZSurface* pWindow = piGL->GetWindowSurface();
    OZAutoInterface<FakeSurface> piA = GraphicsTest::MakeSurface(*piGL, 8, 8);
    OZAutoInterface<FakeSurface> piB = GraphicsTest::MakeSurface(*piGL, 8, 8);
    OZAutoInterface<FakeSurface> piForeign = GraphicsTest::MakeSurface(*piOther, 8, 8);

    piA->BeginRender(1, 1);
    EXPECT_EQ(piA->nClears, 1u);   // a new target starts cleared
    EXPECT_EQ(piA->GetClip(), RECT6(0, 0, 8, 8));
    piB->BeginRender(0, 1);
    EXPECT_EQ(piB->GetAlphaMode(), 0u);
    piForeign->BeginRender(1, 1);
    EXPECT_EQ(piGL->GetCurrentTarget(), piB.PObject());

    piA->EndRender();   // not the current target: nothing happens
    EXPECT_EQ(piGL->GetRenderTargetCount(), 3u);
    EXPECT_EQ(piGL->GetCurrentTarget(), piB.PObject());

    piB->EndRender();
    EXPECT_EQ(piGL->GetCurrentTarget(), piA.PObject());
    EXPECT_EQ(piA->GetAlphaMode(), 1u);   // re-activated in alpha mode 1
    EXPECT_EQ(piA->nClears, 1u);          // not cleared again
    piA->EndRender();
    EXPECT_EQ(piGL->GetCurrentTarget(), pWindow);
    pWindow->EndRender();   // the window surface stays at the bottom
    EXPECT_EQ(piGL->GetCurrentTarget(), pWindow);
}

TEST(RenderStates, ResetAppliesAllFourAndPopAlwaysReappliesTheRestoredValue)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    piGL->_ResetRenderStates(1);
    ASSERT_EQ(piGL->vStateCalls.size(), 4u);
    EXPECT_EQ(piGL->GetRenderState(kRenderDepth), 0u);
    EXPECT_EQ(piGL->GetRenderState(kRenderScissor), 1u);
    EXPECT_EQ(piGL->GetRenderState(kRenderCull), 0u);
    EXPECT_EQ(piGL->GetRenderState(kRenderWireframe), 0u);

    piGL->vStateCalls.clear();
    piGL->SetRenderState(RENDERSTATE{kRenderDepth | kRenderScissor, 0, 1, 0, 0}, 0);
    EXPECT_TRUE(piGL->vStateCalls.empty());   // equal to the tops: nothing reaches the device

    piGL->PushRenderState(kRenderDepth);
    piGL->SetRenderState(RENDERSTATE{kRenderDepth, 1, 0, 0, 0}, 0);
    piGL->PopRenderState(kRenderDepth);
    ASSERT_EQ(piGL->vStateCalls.size(), 2u);
    EXPECT_EQ(piGL->vStateCalls[1].nBit, kRenderDepth);
    EXPECT_EQ(piGL->vStateCalls[1].nValue, 0u);
    EXPECT_EQ(piGL->GetRenderState(kRenderDepth), 0u);

    // A pop with nothing changed still reaches the device.
    piGL->vStateCalls.clear();
    piGL->PushRenderState(kRenderCull | kRenderWireframe);
    piGL->PopRenderState(kRenderCull | kRenderWireframe);
    ASSERT_EQ(piGL->vStateCalls.size(), 2u);
    EXPECT_EQ(piGL->vStateCalls[0].nBit, kRenderWireframe);   // depth, wire-frame, culling, scissor
    EXPECT_EQ(piGL->vStateCalls[1].nBit, kRenderCull);

    piGL->vStateCalls.clear();
    piGL->_ResetRenderStates(2);
    EXPECT_TRUE(piGL->vStateCalls.empty());
}

TEST(Matrices, OrthoMapsPixelCornersToTheViewportCorners)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    piGL->LoadIdentity(kMatrixAll);
    piGL->SetOrtho(800, 600);
    const OZSurface& rTarget = *piGL->GetCurrentTarget();
    float af[3];
    Project(rTarget, 0.0f, 0.0f, 0.0f, af);
    EXPECT_NEAR(af[0], -1.0f, 1e-5f);
    EXPECT_NEAR(af[1], 1.0f, 1e-5f);
    Project(rTarget, 800.0f, 600.0f, 0.0f, af);
    EXPECT_NEAR(af[0], 1.0f, 1e-5f);
    EXPECT_NEAR(af[1], -1.0f, 1e-5f);
    Project(rTarget, 400.0f, 300.0f, 0.0f, af);
    EXPECT_NEAR(af[0], 0.0f, 1e-5f);
    EXPECT_NEAR(af[1], 0.0f, 1e-5f);
}

TEST(Matrices, RotateRollsThenPitchesThenYawsAfterTheCurrentMatrix)
{
    const float fQuarter = 1.5707963f;
    struct Case
    {
        float fPitch, fYaw, fRoll;
        bool bTranslateFirst;
        float afExpected[3];
    } aCases[] = {
        {0.0f, 0.0f, fQuarter, false, {0.0f, 1.0f, 0.0f}},           // roll about z
        {fQuarter, 0.0f, fQuarter, false, {0.0f, 0.0f, 1.0f}},       // roll, then pitch
        {fQuarter, fQuarter, fQuarter, false, {1.0f, 0.0f, 0.0f}},   // roll, pitch, then yaw
        {0.0f, 0.0f, fQuarter, true, {0.0f, 2.0f, 0.0f}},            // the existing translation first
    };
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    for (const Case& c : aCases)
    {
        piGL->LoadIdentity(kMatrixWorld);
        if (c.bTranslateFirst)
            piGL->Translate(kMatrixWorld, 1.0f, 0.0f, 0.0f);
        piGL->Rotate(kMatrixWorld, c.fPitch, c.fYaw, c.fRoll);
        const float afIn[3] = {1.0f, 0.0f, 0.0f};
        float af[3];
        MatrixTransformPoint(piGL->GetCurrentTarget()->GetMatrix(kMatrixWorld), afIn, af, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(af[i], c.afExpected[i], 1e-5f) << c.fPitch << " " << c.fYaw << " " << c.fRoll << " " << i;
    }
}

TEST(Matrices, ZeroScaleChangesNeitherMatrixNorDirtyWord)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    piGL->LoadIdentity(kMatrixWorld);
    piGL->_ClearDirty();
    piGL->Scale(kMatrixWorld, 1.0f, 2.0f, 0.0f);
    EXPECT_EQ(piGL->GetDirty(), 0u);
    const MATRIX& m = piGL->GetCurrentTarget()->GetMatrix(kMatrixWorld);
    EXPECT_EQ(m.m[5], 1.0f);
    piGL->Scale(kMatrixWorld, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ(m.m[5], 2.0f);
    EXPECT_EQ(piGL->GetDirty(), OZWinGL::kDirtyMatrix);
}

TEST(Anisotropy, IsCappedAtTheMaximum)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    EXPECT_EQ(piGL->SetAnisotropy(16), 8u);
    EXPECT_EQ(piGL->GetAnisotropy(), 8u);
    EXPECT_EQ(piGL->SetAnisotropy(4), 4u);
}

TEST(Picking, IntersectTriangleHitsBothFacesAndBehindTheOrigin)
{
    const float c0[3] = {0, 0, 0}, c1[3] = {1, 0, 0}, c2[3] = {0, 1, 0};
    struct Case
    {
        float afOrigin[3];
        float afDirection[3];
        uint32_t nHit;
        float fT;
    } aCases[] = {
        {{0.25f, 0.25f, 1.0f}, {0, 0, -1}, 1, 1.0f},   // front face
        {{0.25f, 0.25f, -2.0f}, {0, 0, 1}, 1, 2.0f},   // back face
        {{0.25f, 0.25f, 1.0f}, {0, 0, 1}, 1, -1.0f},   // behind the origin counts
        {{0.9f, 0.9f, 1.0f}, {0, 0, -1}, 0, 0.0f},     // outside (u + v > 1)
        {{0.25f, 0.25f, 1.0f}, {1, 0, 0}, 0, 0.0f},    // parallel to the plane
    };
    for (const Case& c : aCases)
    {
        float t = 0, u = 0, v = 0;
        EXPECT_EQ(IntersectTriangle(c.afOrigin, c.afDirection, c0, c1, c2, &t, &u, &v), c.nHit);
        if (c.nHit)
        {
            EXPECT_NEAR(t, c.fT, 1e-5f);
            EXPECT_NEAR(u, 0.25f, 1e-5f);
            EXPECT_NEAR(v, 0.25f, 1e-5f);
        }
    }
}
