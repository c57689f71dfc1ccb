// The back-end base: factory and probes, stacks, render-state contract, matrices, targets and the
// lifetime rules between a back end and what it made.
#include "GraphicsFakes.h"
#include "WinGL/IWinGL.h"
#include "WinGL/WinGLFirstChoice.h"
#include "WinGL/WinGLHardware.h"
#include "WinGL/WinGLRegistry.h"
#include "support/OZTestProbes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace WINGL;
using GraphicsTest::FakeBackEnd;
using GraphicsTest::FakeSurface;

namespace {

// Hands back a fake back end whose holder has the one and only reference: the creation reference
// is given up once the holder has its own. The lifetime tests depend on this, since they expect
// the fake to be destroyed as soon as the holder and the surfaces let go. The flag, where given,
// tells the caller that this happened.
OZAutoInterface<FakeBackEnd> NewFake(bool* arg_pbDestroyed = nullptr)
{
    FakeBackEnd* p = new FakeBackEnd(arg_pbDestroyed);
    OZAutoInterface<FakeBackEnd> pi(p);
    // Must come after the holder has been built: dropped earlier, the creation reference would be
    // the last one and the fake would be gone before it was returned.
    p->Release();
    return pi;
}

// The point transformed by the world, view and projection tops of a target, divided by w.
void Project(const OZRenderTarget& arg_rTarget, float x, float y, float z, float arg_afOut[3])
{
    // Points are row vectors here, so the leftmost matrix acts first: world, then view, then
    // projection. Swapping the operands would change the result.
    const MATRIX m =
        MatrixMultiply(MatrixMultiply(arg_rTarget.GetMatrix(kMatrixWorld), arg_rTarget.GetMatrix(kMatrixView)),
                       arg_rTarget.GetMatrix(kMatrixProjection));
    const float afIn[3] = {x, y, z};
    float w = 1.0f;
    // The w of the transformed point comes back separately, and the division below turns the
    // result into normalized device coordinates. The point must not end with a w of zero; under an
    // orthographic projection w is 1.
    MatrixTransformPoint(m, afIn, arg_afOut, &w);
    for (int i = 0; i < 3; ++i)
        arg_afOut[i] /= w;
}

using KIND = OZTestProbes::KIND;

}   // namespace

TEST(Factory, FirstAvailableStopsAtTheFirstUsableIdWithoutProbingLaterOnes)
{
    OZTestProbes probes;
    // An answer is set for OpenGL alone, and the CPU back end is expected to be picked without
    // one.
    probes.Answer(KIND::Available, {eAPI_OGL}, 1);
    const eAPI aeCpuFirst[] = {eAPI_CPU, eAPI_OGL};
    EXPECT_EQ(FirstAvailable(aeCpuFirst, 2), eAPI_CPU);
    // The CPU entry already ended the search, so the OpenGL entry behind it must not have been
    // probed. A real probe may have to make a device, which is costly.
    EXPECT_EQ(probes.Runs(KIND::Available, eAPI_OGL), 0u);

    const eAPI aeGlFirst[] = {eAPI_OGL, eAPI_CPU};
    EXPECT_EQ(FirstAvailable(aeGlFirst, 2), eAPI_OGL);
    EXPECT_EQ(probes.Runs(KIND::Available, eAPI_OGL), 1u);

    EXPECT_EQ(FirstAvailable(aeGlFirst, 0), eAPI_None);
    // The run count adds up over the life of the probes object: still 1 here means that the call
    // with a count of zero asked nothing.
    EXPECT_EQ(probes.Runs(KIND::Available, eAPI_OGL), 1u);
}

// The program's own pick takes a GPU back end only on a hardware device: on a software rasterizer
// (Wine's on a machine without a GPU) it makes no device at all and goes on down the list. The CPU
// back end needs no GPU; Direct3D 9 is never picked by itself.
TEST(Factory, FirstOnHardwarePassesOverBackEndsOnASoftwareRasterizerWithoutMakingTheirDevices)
{
    // The order is the order of preference, and the length must agree with the 6 passed to
    // FirstOnHardware below.
    const eAPI aeAll[] = {eAPI_D3D11FL11, eAPI_D3D11FL101, eAPI_D3D11FL10, eAPI_D3D10, eAPI_OGL, eAPI_D3D09};
    const struct
    {
        const char* pszCase;
        std::vector<eAPI> veHardware;    // the others are on a software rasterizer
        std::vector<eAPI> veAvailable;   // the others cannot be used
        eAPI ePicked;
    } aCases[] = {
        {"every device software", {}, {eAPI_D3D11FL11, eAPI_D3D10, eAPI_OGL, eAPI_D3D09}, eAPI_None},
        {"Direct3D software, OpenGL hardware", {eAPI_OGL}, {eAPI_D3D11FL11, eAPI_OGL}, eAPI_OGL},
        {"hardware, the first level unusable",
         {eAPI_D3D11FL11, eAPI_D3D11FL101, eAPI_D3D11FL10, eAPI_D3D10, eAPI_OGL},
         {eAPI_D3D11FL101, eAPI_D3D11FL10},
         eAPI_D3D11FL101},
        {"hardware throughout", {eAPI_D3D11FL11, eAPI_OGL}, {eAPI_D3D11FL11, eAPI_OGL}, eAPI_D3D11FL11},
        {"only Direct3D 9 usable", {eAPI_D3D11FL11, eAPI_OGL}, {eAPI_D3D09}, eAPI_None},
    };
    // In the third case, for example, the first level is on hardware but cannot be used, so the
    // search goes on to eAPI_D3D11FL101, which is both. In the last case Direct3D 9 is the usable
    // one, and still the answer is eAPI_None.
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        // Made anew for each case, so that answers and run counts from one case do not reach the
        // next.
        OZTestProbes probes;
        for (const eAPI eId : aeAll)
        {
            const auto Has = [eId](const std::vector<eAPI>& arg_ve) {
                return std::find(arg_ve.begin(), arg_ve.end(), eId) != arg_ve.end();
            };
            // Direct3D 9 keeps its own: no answer about its device.
            if (eId != eAPI_D3D09)
                probes.Answer(KIND::Hardware, {eId}, Has(rCase.veHardware) ? 1 : 0);
            // Availability is answered for every id, even those that must not be asked, so a wrong
            // question shows up as a run count below and not as a real device.
            probes.Answer(KIND::Available, {eId}, Has(rCase.veAvailable) ? 1 : 0);
        }
        EXPECT_EQ(FirstOnHardware(aeAll, 6), rCase.ePicked);
        for (const eAPI eId : aeAll)
        {
            // No case lists Direct3D 9 as hardware, so this check also covers it: its availability
            // must not be asked about, even where it would be answered with yes.
            if (std::find(rCase.veHardware.begin(), rCase.veHardware.end(), eId) == rCase.veHardware.end())
            {
                EXPECT_EQ(probes.Runs(KIND::Available, eId), 0u) << "a device was made on software for " << eId;
            }
        }
        // The ids before the pick were asked about; none after it.
        bool bPast = false;
        // Relies on aeAll being walked in the same order as the search. Where nothing is picked,
        // bPast stays false, because eAPI_None is not in the list, and this loop then checks
        // nothing.
        for (const eAPI eId : aeAll)
        {
            if (bPast)
            {
                EXPECT_EQ(probes.Runs(KIND::Hardware, eId) + probes.Runs(KIND::Available, eId), 0u) << eId;
            }
            // Updated after the check, so that the picked id itself may have been probed and the
            // ban starts with the id behind it.
            bPast = bPast || eId == rCase.ePicked;
        }
    }
    const eAPI aeCpu[] = {eAPI_D3D09, eAPI_CPU};
    // Direct3D 9 comes first and is passed over; the CPU back end is taken although no probe
    // answers are set up here.
    EXPECT_EQ(FirstOnHardware(aeCpu, 2), eAPI_CPU);
    EXPECT_EQ(FirstOnHardware(aeAll, 0), eAPI_None);
    // A null list gives eAPI_None even with a count of 6, so the pointer has to be tested before
    // the first entry is read.
    EXPECT_EQ(FirstOnHardware(nullptr, 6), eAPI_None);
}

// A device's name tells a software rasterizer from hardware: whole names only, in any case, so that a
// hardware driver naming its compiler or its library counts as hardware.
TEST(Factory, RendererNamesOfSoftwareRasterizersAreToldFromHardware)
{
    // The pairs to watch are those that share words: a Radeon name with LLVM in it is hardware
    // while llvmpipe with LLVM is not, and Mesa by itself proves nothing either way.
    const struct
    {
        const wchar_t* pszName;
        bool bSoftware;
    } aCases[] = {
        {L"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {L"Mesa/X.org", false},
        {L"softpipe", true},
        {L"Software Rasterizer", true},
        {L"Mesa Project swrast", true},
        {L"llvmpipe (LLVM 12.0.0, 128 bits) (lavapipe)", true},
        {L"Google SwiftShader", true},
        {L"SwiftShader Device (Subzero)", true},
        {L"Microsoft Basic Render Driver", true},
        {L"GDI Generic", true},
        {L"NVIDIA GeForce GTX 470", false},
        {L"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {L"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {L"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {L"Intel(R) Iris(R) Xe Graphics", false},
        {L"", false},
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(_NamesSoftwareRenderer(rCase.pszName), rCase.bSoftware) << rCase.pszName;

    // Builds an adapter description with just the fields that the test varies; the rest stays
    // zero.
    const auto Adapter = [](const wchar_t* arg_pszName, UINT arg_nVendor, UINT arg_nDevice, UINT arg_nFlags) {
        DXGI_ADAPTER_DESC1 sDesc = {};
        // The Description array holds 128 characters, and lstrcpynW counts the terminating null in
        // its limit, so a longer name would be cut to 127 characters and still be terminated.
        lstrcpynW(sDesc.Description, arg_pszName, 128);
        sDesc.VendorId = arg_nVendor;
        sDesc.DeviceId = arg_nDevice;
        sDesc.Flags = arg_nFlags;
        return sDesc;
    };
    // Each of the three positive cases has a ground of its own: the software flag under a harmless
    // name, then a vendor and device pair under a changed name, then the name by itself with no
    // flag.
    EXPECT_TRUE(_IsSoftwareAdapter(Adapter(L"Some Adapter", 0x10DE, 0x06CD, DXGI_ADAPTER_FLAG_SOFTWARE)));
    EXPECT_TRUE(_IsSoftwareAdapter(Adapter(L"Renamed", 0x1414, 0x8C, 0)));
    EXPECT_TRUE(_IsSoftwareAdapter(Adapter(L"llvmpipe (LLVM 15.0.6, 256 bits)", 0x10005, 0, 0)));
    EXPECT_FALSE(_IsSoftwareAdapter(Adapter(L"NVIDIA GeForce GTX 470", 0x10DE, 0x06CD, 0)));
    // Shares its vendor id with the renamed adapter above but has another device id, so the vendor
    // alone must not make an adapter software.
    EXPECT_FALSE(_IsSoftwareAdapter(Adapter(L"Microsoft Hyper-V Video", 0x1414, 0x5353, 0)));
}

// Under Wine without a GPU, Direct3D's adapter is named after a guessed card while its device draws
// through Mesa's llvmpipe: the program's own pick on this machine makes no GPU back end. (A machine
// whose OpenGL is hardware has nothing to show here.)
TEST(Factory, UnderWineOnASoftwareOpenGLNoGpuBackEndIsPickedByItself)
{
    // Created without WS_VISIBLE, so nothing appears on screen; it is there to give the OpenGL
    // back end a window to draw on.
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    std::string sRenderer;
    {
        // The inner block releases the back end before its window is destroyed.
        OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_OGL, hWnd, 1);
        ASSERT_TRUE(piGL.IsValid());
        // glGetString needs a current context and returns null without one, so the name is read
        // while the back end lives and copied into a string that outlasts it.
        if (const char* psz = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
            sRenderer = psz;
    }
    DestroyWindow(hWnd);
    // An empty name, left when glGetString returned null, also ends in the skip.
    if (sRenderer.find("llvmpipe") == std::string::npos)
        GTEST_SKIP() << "OpenGL draws on " << sRenderer;
    EXPECT_TRUE(_RunsUnderWine());
    // Uses the program's real list and real probes, with no answers set beforehand, unlike the
    // tests above.
    EXPECT_EQ(FirstOnHardware(g_aeFirstChoice, g_nFirstChoices), eAPI_None);
}

TEST(Factory, UnknownIdsAreUnavailableAndMakeNothing)
{
    // Values that name no back end, one of them negative, so a lookup that used the id as an index
    // without a range check would be caught.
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
    // The CPU back end is made with a null window and must still come up with a current target.
    OZAutoInterface<IWinGL> piGL = CreateWinGL(eAPI_CPU, nullptr, 1);
    ASSERT_TRUE(piGL.IsValid());
    EXPECT_EQ(piGL->GetDescription(), L"CPU");
    EXPECT_EQ(piGL->GetShaderModel(), 0u);
    EXPECT_FALSE(piGL->CreateEffect(eFX_Phong, L"fxPhongBump.cgfx").IsValid());
    EXPECT_FALSE(piGL->Create3dScene().IsValid());
    EXPECT_FALSE(piGL->Load3dScene(L"C:\\none.3ds").IsValid());
    EXPECT_FALSE(piGL->CreateSurface(L"", -1, -1).IsValid());
    EXPECT_NE(piGL->GetSurfaceServer(), nullptr);

    // The target stack is not reached through the interface here, so the test casts down to the
    // common base class.
    OZWinGL* pGL = dynamic_cast<OZWinGL*>(piGL.PObject());
    ASSERT_NE(pGL, nullptr);
    EXPECT_EQ(pGL->GetRenderTargetCount(), 1u);
    EXPECT_EQ(pGL->GetCurrentTarget(), pGL->GetWindowSurface());
    // Only the caller's reference counts: the window surface does not keep its back end alive.
    EXPECT_EQ(piGL->AddRef(), 2u);
    // Balances the AddRef above. Left out, the back end would outlive its holder.
    EXPECT_EQ(piGL->Release(), 1u);
}

TEST(Lifetime, SurfacesKeepTheirBackEndAliveAndTheWindowSurfaceDoesNot)
{
    bool bDestroyed = false;
    OZAutoInterface<FakeBackEnd> piGL = NewFake(&bDestroyed);
    OZAutoInterface<FakeSurface> piSurface = GraphicsTest::MakeSurface(*piGL, 8, 8);
    ASSERT_TRUE(piSurface.IsValid());
    EXPECT_EQ(piSurface->GetOwner(), piGL.PObject());

    // Assigning an empty holder drops the test's own reference. The surface now holds the last
    // one, so the fake must still be alive.
    piGL = OZAutoInterface<FakeBackEnd>();
    EXPECT_FALSE(bDestroyed);
    piSurface->DrawAt(0, 0, nullptr);   // the owner is still there
    // Letting go of the surface releases its owner too, and with no other reference left the back
    // end is destroyed in the same step.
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
            // Ignores the name and the wanted size; each load gives a fresh 4 by 4 surface of the
            // asking back end.
            return arg_piOwner->CreateSurfaceSized(4, 4);
        }
        uint32_t nLoads = 0;
    } oLoader;

    bool bDestroyed = false;
    OZAutoInterface<FakeBackEnd> piGL = NewFake(&bDestroyed);
    piGL->GetSurfaceServer()->SetOnLoad(&oLoader);
    OZAutoInterface<ISurface> piKept = piGL->GetSurfaceServer()->Query(L"knob", -1, -1);
    {
        // This holder goes at the end of the block while piKept stays, so the back end is later
        // torn down with one cached surface still held outside and one not.
        OZAutoInterface<ISurface> piDropped = piGL->GetSurfaceServer()->Query(L"button", -1, -1);
        ASSERT_TRUE(piDropped.IsValid());
    }
    ASSERT_TRUE(piKept.IsValid());
    EXPECT_EQ(piGL->AddRef(), 2u);   // the two cached surfaces add nothing
    // Undoes the AddRef of the check, so that the assignment below really drops the last
    // reference.
    piGL->Release();

    piGL = OZAutoInterface<FakeBackEnd>();
    EXPECT_TRUE(bDestroyed);
    OZSurface* pKept = dynamic_cast<OZSurface*>(piKept.PObject());
    ASSERT_NE(pKept, nullptr);
    // The back end must clear this pointer in the surfaces that outlive it. The drawing calls that
    // follow depend on it, as they would otherwise go through a freed owner.
    EXPECT_EQ(pKept->GetOwner(), nullptr);
    pKept->DrawAt(1, 1, nullptr);   // draws nothing, touches no dead back end
    pKept->BeginRender(1, 1);
    pKept->EndRender();
    // Two different names were queried once each, which makes two loads; drawing on the orphaned
    // surface must not cause another.
    EXPECT_EQ(oLoader.nLoads, 2u);
}

TEST(Stacks, PushesBeyondTheirDepthAndPopsAtTheBottomAreRefused)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    OZSurface* pTarget = piGL->GetCurrentTarget();
    ASSERT_NE(pTarget, nullptr);
    const MATRIX mBase = pTarget->GetMatrix(kMatrixWorld);

    // More pushes than the stack can hold. The surplus has to be dropped without writing past its
    // end.
    for (int i = 0; i < 200; ++i)
        piGL->PushMatrix(kMatrixWorld);
    // Moves the top entry alone. Element 12 is the x translation, so a 5 showing up further down
    // would mean that entries share storage.
    piGL->Translate(kMatrixWorld, 5.0f, 0.0f, 0.0f);
    for (int i = 0; i < 126; ++i)
        piGL->PopMatrix(kMatrixWorld);
    EXPECT_FLOAT_EQ(pTarget->GetMatrix(kMatrixWorld).m[12], mBase.m[12] + 0.0f);   // the base was copied, not moved
    piGL->PopMatrix(kMatrixWorld);
    // Pops with nothing left to remove must leave the bottom matrix in place, since a target needs
    // a current matrix at any time.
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
    // The effect stack starts empty, so 127 of the 200 pushes are kept and 73 refused. A null
    // effect takes up a level like any other.
    EXPECT_EQ(piGL->GetEffectCount(), 127u);
    for (int i = 0; i < 200; ++i)
    {
        piGL->PopClip();
        piGL->PopViewport();
        piGL->PopRenderState(kRenderAll);
        piGL->PopEffect();
    }
    // After 127 pops the stack is empty and the other 73 must do nothing; a count that went on
    // falling would wrap, being unsigned.
    EXPECT_EQ(piGL->GetEffectCount(), 0u);

    // Keeps the surfaces alive while they are on the target stack. Declared after the back end, it
    // is also emptied before the back end's holder goes.
    std::vector<OZAutoInterface<FakeSurface>> vSurfaces;
    for (int i = 0; i < 130; ++i)
    {
        vSurfaces.push_back(GraphicsTest::MakeSurface(*piGL, 2, 2));
        vSurfaces.back()->BeginRender(1, 1);
    }
    // The window surface takes the first level, so 126 of the 130 surfaces get in and the last
    // four are refused.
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
    // Starts on the target stack of its own back end, so the current target of the first one must
    // stay as it was.
    piForeign->BeginRender(1, 1);
    EXPECT_EQ(piGL->GetCurrentTarget(), piB.PObject());

    piA->EndRender();   // not the current target: nothing happens
    // The window surface, A and B: ending A while B lies on top must not take out either of them.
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
    // Needed first to give the four states known tops; the checks below compare against depth 0,
    // scissor 1, culling 0 and wire-frame 0.
    piGL->_ResetRenderStates(1);
    ASSERT_EQ(piGL->vStateCalls.size(), 4u);
    EXPECT_EQ(piGL->GetRenderState(kRenderDepth), 0u);
    EXPECT_EQ(piGL->GetRenderState(kRenderScissor), 1u);
    EXPECT_EQ(piGL->GetRenderState(kRenderCull), 0u);
    EXPECT_EQ(piGL->GetRenderState(kRenderWireframe), 0u);

    piGL->vStateCalls.clear();
    // The first field says which states the call concerns. Depth 0 and scissor 1 match the current
    // tops, and the last two values are not covered by the mask.
    piGL->SetRenderState(RENDERSTATE{kRenderDepth | kRenderScissor, 0, 1, 0, 0}, 0);
    EXPECT_TRUE(piGL->vStateCalls.empty());   // equal to the tops: nothing reaches the device

    piGL->PushRenderState(kRenderDepth);
    piGL->SetRenderState(RENDERSTATE{kRenderDepth, 1, 0, 0, 0}, 0);
    piGL->PopRenderState(kRenderDepth);
    // The push makes no device call. The set makes the first, with depth 1, and the pop the
    // second, with depth back at 0.
    ASSERT_EQ(piGL->vStateCalls.size(), 2u);
    EXPECT_EQ(piGL->vStateCalls[1].nBit, kRenderDepth);
    EXPECT_EQ(piGL->vStateCalls[1].nValue, 0u);
    EXPECT_EQ(piGL->GetRenderState(kRenderDepth), 0u);

    // A pop with nothing changed still reaches the device.
    piGL->vStateCalls.clear();
    piGL->PushRenderState(kRenderCull | kRenderWireframe);
    piGL->PopRenderState(kRenderCull | kRenderWireframe);
    ASSERT_EQ(piGL->vStateCalls.size(), 2u);
    // The order of the calls is fixed by the back end and not by the order in which the bits are
    // written: wire-frame comes before culling although the mask names culling first.
    EXPECT_EQ(piGL->vStateCalls[0].nBit, kRenderWireframe);   // depth, wire-frame, culling, scissor
    EXPECT_EQ(piGL->vStateCalls[1].nBit, kRenderCull);

    piGL->vStateCalls.clear();
    // With 2 in place of 1 the reset must reach the device with nothing.
    piGL->_ResetRenderStates(2);
    EXPECT_TRUE(piGL->vStateCalls.empty());
}

TEST(Matrices, OrthoMapsPixelCornersToTheViewportCorners)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    // World and view become identity, so that the projection set next is all that Project
    // measures.
    piGL->LoadIdentity(kMatrixAll);
    piGL->SetOrtho(800, 600);
    const OZSurface& rTarget = *piGL->GetCurrentTarget();
    float af[3];
    // Pixel y runs downwards and clip y upwards, so the top left corner lands at (-1, 1). For 800
    // by 600, x becomes 2x/800 - 1 and y becomes 1 - 2y/600, which takes (400, 300) to the centre.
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
    // The point (1, 0, 0) is followed through quarter turns: the roll takes it to (0, 1, 0), the
    // pitch on to (0, 0, 1) and the yaw back to (1, 0, 0). Another order of turns would end
    // elsewhere.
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
        // The translation makes the point (2, 0, 0) and the roll then gives (0, 2, 0). Were the
        // roll applied before it, the result would be (1, 1, 0).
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
    // Clears whatever the steps before have marked, so that the word below shows the effect of the
    // scale alone.
    piGL->_ClearDirty();
    // One zero factor refuses the whole call: the valid 2 for y must not be applied either, as
    // element 5, the y scale, shows.
    piGL->Scale(kMatrixWorld, 1.0f, 2.0f, 0.0f);
    EXPECT_EQ(piGL->GetDirty(), 0u);
    // A reference into the target's stack and not a copy, so the check after the second scale sees
    // the new value without fetching the matrix again.
    const MATRIX& m = piGL->GetCurrentTarget()->GetMatrix(kMatrixWorld);
    EXPECT_EQ(m.m[5], 1.0f);
    piGL->Scale(kMatrixWorld, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ(m.m[5], 2.0f);
    EXPECT_EQ(piGL->GetDirty(), OZWinGL::kDirtyMatrix);
}

TEST(Anisotropy, IsCappedAtTheMaximum)
{
    OZAutoInterface<FakeBackEnd> piGL = NewFake();
    // The return value is the level now in effect and not the one asked for: 16 comes back as 8,
    // while 4 is below the cap and passes unchanged.
    EXPECT_EQ(piGL->SetAnisotropy(16), 8u);
    EXPECT_EQ(piGL->GetAnisotropy(), 8u);
    EXPECT_EQ(piGL->SetAnisotropy(4), 4u);
}

TEST(Picking, IntersectTriangleHitsBothFacesAndBehindTheOrigin)
{
    const float c0[3] = {0, 0, 0}, c1[3] = {1, 0, 0}, c2[3] = {0, 1, 0};
    // The triangle lies in the plane z = 0, so t follows from z alone: from z = -2 along +z it is
    // 2, and from z = 1 along +z it is -1. At (0.9, 0.9) the sum u + v is 1.8, outside the
    // triangle.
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
        // The outputs are compared on a hit alone; for a miss the test asks nothing of t, u and v.
        if (c.nHit)
        {
            EXPECT_NEAR(t, c.fT, 1e-5f);
            // With the corner c0 at the origin and unit edges along x and y, u and v equal the x
            // and y of the hit point, 0.25 each in the cases that hit.
            EXPECT_NEAR(u, 0.25f, 1e-5f);
            EXPECT_NEAR(v, 0.25f, 1e-5f);
        }
    }
}
