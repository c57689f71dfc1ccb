// The back end's per-draw update protocol and effects drawing a textured quad on a real Direct3D 11
// device, read back.
#include "EffectsTestHost.h"
#include "WinGL/fx/OZFxEffects.h"
#include "support/OZD3D11Readback.h"

#include <gtest/gtest.h>

using namespace WINGL;
using EffectsTest::HostD3D11;
using EffectsTest::TextureSurface;

namespace {

// An effect that counts what the back end asks of it.
class CountingFx : public IFxBase, public OZInterface
{
public:
    void Begin() override {}
    void End() override {}
    uint32_t IsValid() override { return 1; }
    void _Bind() override { ++nBinds; }
    void SetTransform(const MATRIX& arg_rWorld, const MATRIX&, const MATRIX&) override
    {
        ++nTransforms;
        mWorld = arg_rWorld;
    }
    uint32_t Apply(const MATERIAL&) override { return nApply; }
    void _UploadBuffers() override { ++nUploads; }

    uint32_t nBinds = 0, nTransforms = 0, nUploads = 0;
    uint32_t nApply = kFxTextureBound;
    MATRIX mWorld = {};
};

ID3D11Device* SharedDevice()
{
    static ID3D11Device* s_pDevice = [] {
        ID3D11Device* pDevice = nullptr;
        ID3D11DeviceContext* pContext = nullptr;
        OZD3D11Readback::CreateDevice(D3D_FEATURE_LEVEL_11_0, &pDevice, &pContext);
        if (pContext)
            pContext->Release();
        return pDevice;
    }();
    return s_pDevice;
}

OZAutoInterface<HostD3D11> NewHost(bool arg_bDefaultEffect, uint32_t arg_nSize = 8)
{
    HostD3D11* p = new HostD3D11(SharedDevice(), 7, arg_nSize, arg_nSize, arg_bDefaultEffect);
    OZAutoInterface<HostD3D11> pi(p);
    p->Release();
    return pi;
}

}   // namespace

TEST(PerDrawUpdate, UploadsOnlyAfterAChange)
{
    ASSERT_NE(SharedDevice(), nullptr);
    auto piHost = NewHost(false);
    OZAutoInterface<CountingFx> piFx(new CountingFx, 1);
    piFx->Release();
    piHost->PushEffect(piFx.PObject());
    EXPECT_EQ(piFx->nBinds, 1u);

    const MATERIAL oMaterial;
    struct STEP
    {
        const char* pszWhat;
        uint32_t nApply;
        bool bTranslate;
        uint32_t nTransforms;
        uint32_t nUploads;
    } aSteps[] = {
        {"first draw after the push", kFxTextureBound, false, 1, 1},
        {"the same draw again", kFxTextureBound, false, 1, 1},
        {"after a matrix change", kFxTextureBound, true, 2, 2},
        {"pixel constants changed", kFxTextureBound | kFxConstantsChanged, false, 2, 3},
        {"nothing changed", kFxTextureBound, false, 2, 3},
    };
    for (const STEP& r : aSteps)
    {
        SCOPED_TRACE(r.pszWhat);
        if (r.bTranslate)
            piHost->Translate(kMatrixWorld, 3.0f, 0.0f, 0.0f);
        piFx->nApply = r.nApply;
        EXPECT_EQ(piHost->_ApplyEffect(oMaterial), r.nApply);
        piHost->_UpdateEffect();
        EXPECT_EQ(piFx->nTransforms, r.nTransforms);
        EXPECT_EQ(piFx->nUploads, r.nUploads);
        EXPECT_EQ(piHost->GetDirty(), 0u);
    }
    // The world matrix handed over is the current target's.
    EXPECT_EQ(piFx->mWorld.m[12], 3.0f);

    // Popping binds what is below and marks the effect changed.
    piHost->PushEffect(nullptr);
    piHost->PopEffect();
    EXPECT_EQ(piFx->nBinds, 2u);
    piHost->_UpdateEffect();
    EXPECT_EQ(piFx->nTransforms, 3u);
    piHost->PopEffect();
}

TEST(Drawing, EffectsDrawATexturedQuadThatReadsBackExactly)
{
    ASSERT_NE(SharedDevice(), nullptr);
    auto piHost = NewHost(true);
    ASSERT_EQ(piHost->IsValid(), 1u) << "the default effect";
    ASSERT_EQ(piHost->GetEffectCount(), 1u);

    // Four texels: red, green / blue, half-transparent white.
    auto piTexture = piHost->CreateSurfaceSized(2, 2);
    ASSERT_TRUE(dynamic_cast<TextureSurface*>(piTexture.PObject())
                    ->SetPixels(SharedDevice(), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}));
    MATERIAL oMaterial;
    oMaterial.textures[1] = piTexture;

    struct CASE
    {
        const wchar_t* pszSource;   // null: the back end's default effect
        float afColor[4];
        uint8_t aanPixels[4][4];   // at (1, 1), (6, 1), (1, 6), (6, 6)
    } aCases[] = {
        {nullptr, {1, 1, 1, 1}, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}},
        {nullptr, {0.5f, 1, 1, 1}, {{128, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {128, 255, 255, 128}}},
        {L"fxForm.cgfx",
         {1, 1, 1, 1},
         {{255, 0, 0, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}, {255, 255, 255, 128}}},
        {L"fxForm.cgfx", {1, 1, 0, 0.5f}, {{255, 0, 0, 128}, {255, 255, 0, 128}, {255, 0, 0, 128}, {255, 255, 0, 64}}},
    };
    const int anAt[4][2] = {{1, 1}, {6, 1}, {1, 6}, {6, 6}};
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszSource ? "fxForm" : "default");
        OZAutoInterface<IFxBase> piEffect;
        if (c.pszSource)
        {
            piEffect = piHost->CreateEffect(eFX_Default, c.pszSource);
            ASSERT_TRUE(piEffect.IsValid());
            piEffect->Begin();
        }
        piHost->ClearTarget();
        ASSERT_TRUE(piHost->DrawQuad(oMaterial, c.afColor));
        const std::vector<uint8_t> vPixels = piHost->ReadTarget();
        ASSERT_EQ(vPixels.size(), 8u * 8u * 4u);
        for (int i = 0; i < 4; ++i)
        {
            const uint8_t* p = &vPixels[(anAt[i][1] * 8 + anAt[i][0]) * 4];
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(p[k], c.aanPixels[i][k], 1) << "pixel " << i << " channel " << k;
        }
        if (piEffect)
            piEffect->End();
    }
    EXPECT_EQ(piHost->GetEffectCount(), 1u);
    // Without a texture the effect binds nothing and the draw is skipped.
    EXPECT_FALSE(piHost->DrawQuad(MATERIAL(), aCases[0].afColor));
}

// Two back ends on two devices (two product windows, plug-in editors) draw in turn, each through
// effects of its own device: every draw lands where its own world matrix puts it, effects made
// while both live work on either, and once everything is released neither device keeps a reference.
TEST(Drawing, BackEndsOnTwoDevicesDrawInTurnAndLetTheirDevicesGo)
{
    ID3D11Device* apDevices[2] = {};
    for (ID3D11Device*& p : apDevices)
    {
        ID3D11DeviceContext* pContext = nullptr;
        ASSERT_TRUE(OZD3D11Readback::CreateDevice(D3D_FEATURE_LEVEL_11_0, &p, &pContext));
        pContext->Release();
    }
    {
        OZAutoInterface<HostD3D11> apiHosts[2];
        MATERIAL aoMaterials[2];
        for (int i = 0; i < 2; ++i)
        {
            HostD3D11* p = new HostD3D11(apDevices[i], 7, 8, 8, true);
            apiHosts[i] = OZAutoInterface<HostD3D11>(p);
            p->Release();
            ASSERT_EQ(p->IsValid(), 1u) << i;
            auto piTexture = p->CreateSurfaceSized(1, 1);
            ASSERT_TRUE(dynamic_cast<TextureSurface*>(piTexture.PObject())->SetPixels(apDevices[i], {0, 0, 255, 255}));
            aoMaterials[i].textures[1] = piTexture;
        }
        // Later effects too: a form effect per back end, made after both exist.
        OZAutoInterface<IFxBase> apiForms[2];
        for (int i = 0; i < 2; ++i)
            apiForms[i] = apiHosts[i]->CreateEffect(eFX_Default, L"fxForm.cgfx");
        const float afWhite[4] = {1, 1, 1, 1};
        for (int nRound = 0; nRound < 4; ++nRound)
        {
            for (int i = 0; i < 2; ++i)
            {
                SCOPED_TRACE(testing::Message() << "round " << nRound << ", back end " << i);
                HostD3D11& rHost = *apiHosts[i];
                const bool bForm = nRound >= 2;
                if (bForm)
                {
                    ASSERT_TRUE(apiForms[i].IsValid());
                    apiForms[i]->Begin();
                }
                // The quad covers the whole target, or only its right half.
                const bool bShifted = (nRound + i) % 2 != 0;
                rHost.LoadIdentity(kMatrixWorld);
                rHost.Translate(kMatrixWorld, bShifted ? 4.0f : 0.0f, 0.0f, 0.0f);
                rHost.ClearTarget();
                ASSERT_TRUE(rHost.DrawQuad(aoMaterials[i], afWhite));
                const std::vector<uint8_t> v = rHost.ReadTarget();
                ASSERT_EQ(v.size(), 8u * 8u * 4u);
                EXPECT_EQ(v[(1 * 8 + 1) * 4 + 3], bShifted ? 0 : 255);
                EXPECT_EQ(v[(1 * 8 + 6) * 4 + 3], 255);
                // The form effect forces red.
                EXPECT_EQ(v[(1 * 8 + 6) * 4 + 0], bForm ? 255 : 0);
                EXPECT_EQ(v[(1 * 8 + 6) * 4 + 2], 255);
                if (bForm)
                    apiForms[i]->End();
            }
        }
    }
    for (ID3D11Device* p : apDevices)
        EXPECT_EQ(p->Release(), 0u);
}

// Effects of one source share its compiled programs but not their constants: two Lambert effects
// with lights on opposite sides, drawn in turn, each light their own side every time.
TEST(Drawing, EffectsOfOneSourceDrawWithTheirOwnConstants)
{
    ASSERT_NE(SharedDevice(), nullptr);
    auto piHost = NewHost(true);
    auto piTexture = piHost->CreateSurfaceSized(1, 1);
    ASSERT_TRUE(dynamic_cast<TextureSurface*>(piTexture.PObject())->SetPixels(SharedDevice(), {255, 255, 255, 255}));
    MATERIAL oMaterial;
    oMaterial.textures[1] = piTexture;
    OZAutoInterface<IFxLambert> apiLights[2];
    for (int i = 0; i < 2; ++i)
    {
        apiLights[i] = OZAutoInterface<IFxLambert>::FromFx(piHost->CreateEffect(eFX_Lambert, OZStrW()));
        ASSERT_TRUE(apiLights[i].IsValid());
        apiLights[i]->SetLightPosition(i == 0 ? -4.0f : 12.0f, 4.0f, 2.0f);
    }
    EXPECT_EQ(dynamic_cast<OZFxBase*>(apiLights[0].PObject())->GetStrategy()->GetEffect(),
              dynamic_cast<OZFxBase*>(apiLights[1].PObject())->GetStrategy()->GetEffect());
    const float afWhite[4] = {1, 1, 1, 1};
    std::vector<uint8_t> avFirst[2];
    for (int nDraw = 0; nDraw < 4; ++nDraw)
    {
        SCOPED_TRACE(nDraw);
        const int i = nDraw % 2;
        apiLights[i]->Begin();
        piHost->ClearTarget();
        ASSERT_TRUE(piHost->DrawQuad(oMaterial, afWhite));
        apiLights[i]->End();
        const std::vector<uint8_t> v = piHost->ReadTarget();
        ASSERT_EQ(v.size(), 8u * 8u * 4u);
        const int nLeft = v[(4 * 8 + 0) * 4], nRight = v[(4 * 8 + 7) * 4];
        EXPECT_GT(i == 0 ? nLeft : nRight, (i == 0 ? nRight : nLeft) + 20) << nLeft << " " << nRight;
        if (nDraw < 2)
            avFirst[i] = v;
        else
            EXPECT_EQ(v, avFirst[i]);
    }
}
