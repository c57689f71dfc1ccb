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
