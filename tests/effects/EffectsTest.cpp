// Effect strategies and effects on a real Direct3D 11 device (feature level 11.0): where sources
// come from, the technique walk and its log, samplers, attaching the device, buffer layouts, the
// per-draw update and drawn pixels read back.
#include "EffectsTestHost.h"
#include "WinGL/fx/OZFxEffects.h"
#include "cg/cgD3D11.h"
#include "support/OZD3D11Readback.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace WINGL;
using EffectsTest::HostD3D11;
using EffectsTest::TextureSurface;

namespace {

// The origin that the expected error entries must carry, passed to the log check beside the level
// and the text.
const wchar_t* const kLoad = L"OZCgStrategy::Load";

// A trivial program pair in the effect-file format with the given techniques appended.
const char* const kTrivial = R"(
cbuffer g_sBufferVSDef : BUFFER[0]
{
    float4x4 matWorldViewProj;
};
struct VS_INPUT
{
    float3 position : POSITION;
};
float4 mainVS(VS_INPUT IN) : SV_Position
{
    return mul(matWorldViewProj, float4(IN.position, 1.0));
}
float4 mainPS() : SV_Target
{
    return float4(1.0, 0.5, 0.25, 1.0);
}
float4 brokenPS() : SV_Target
{
    return noSuchFunction(1.0);
}
)";

// Builds a technique with a single pass P0. The vertex entry is fixed to mainVS, while the
// fragment entry can be swapped: passing "brokenPS" gives a technique that parses but whose
// fragment program calls an undeclared function.
std::string Technique(const char* arg_pszName, const char* arg_pszVertex, const char* arg_pszFragment,
                      const char* arg_pszFragmentEntry = "mainPS")
{
    return std::string("technique ") + arg_pszName + "\n{\n    pass P0\n    {\n        VertexProgram = compile " +
           arg_pszVertex + " mainVS();\n        FragmentProgram = compile " + arg_pszFragment + " " +
           arg_pszFragmentEntry + "();\n    }\n}\n";
}

// The device is made once for the whole suite, as a static member, while GoogleTest builds a new
// fixture object for each test, so the log and the folder start afresh every time. Tests that
// count log lines more than once still compare against a count taken before the step.
class Effects : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The context comes along with the device but isn't needed, so its reference is given back
        // at once. If creation fails the device stays null, and SetUp reports that for each test.
        ID3D11DeviceContext* pContext = nullptr;
        OZD3D11Readback::CreateDevice(D3D_FEATURE_LEVEL_11_0, &s_pDevice, &pContext);
        if (pContext)
            pContext->Release();
    }
    static void TearDownTestSuite()
    {
        if (s_pDevice)
            s_pDevice->Release();
        s_pDevice = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a null
    // device.
    void SetUp() override { ASSERT_NE(s_pDevice, nullptr) << "no Direct3D 11 device at feature level 11.0"; }

    // A back end on the shared device (count 1 held by the result).
    OZAutoInterface<HostD3D11> NewHost(uint32_t arg_nShaderModel = 7, bool arg_bDefaultEffect = false,
                                       uint32_t arg_nSize = 8)
    {
        HostD3D11* p = new HostD3D11(s_pDevice, arg_nShaderModel, arg_nSize, arg_nSize, arg_bDefaultEffect);
        OZAutoInterface<HostD3D11> pi(p);
        // The new object's first count belongs to this function and the wrapper has taken one of
        // its own. Releasing the first leaves the wrapper as sole owner; without it the host, and
        // the device it uses, would outlive the test.
        p->Release();
        return pi;
    }
    // A strategy of the host that loaded the name (count 1 held by the result).
    static OZAutoInterface<OZCgStrategy> Loaded(HostD3D11& arg_rHost, const OZStrW& arg_sName, uint32_t* arg_pnResult)
    {
        OZCgStrategy* p = arg_rHost.NewStrategy();
        OZAutoInterface<OZCgStrategy> pi(p);
        // Same handover as in NewHost. It comes before Load, which is fine because the wrapper's
        // count keeps the strategy alive.
        p->Release();
        *arg_pnResult = p->Load(arg_sName);
        return pi;
    }
    // A strategy without a technique gives an empty string rather than a null pointer, so tables
    // can expect "" for a failed load and a std::string is never built from null.
    static std::string TechniqueOf(const OZCgStrategy& arg_rStrategy)
    {
        const char* psz = cgGetTechniqueName(arg_rStrategy.GetTechnique());
        return psz ? psz : "";
    }

    static ID3D11Device* s_pDevice;
    OZTestLog _oLog{L"NorvaneTest-effects", L"effects"};
    OZTestFolder _oFolder{L"effects"};
};

ID3D11Device* Effects::s_pDevice = nullptr;

}   // namespace

TEST_F(Effects, ANameWithADriveReadsTheFileAndAnyOtherNameTheResource)
{
    auto piHost = NewHost();
    // The file has the same name as a built-in resource but its technique is called FROM_FILE,
    // where the resource has D3D11. The name of the chosen technique thus tells which of the two
    // was read.
    OZTestFolder::WriteBytes(_oFolder.Path(L"fxPhongBump.cgfx"), kTrivial + Technique("FROM_FILE", "vs_5_0", "ps_5_0"));
    struct CASE
    {
        OZStrW sName;
        uint32_t nResult;
        const char* pszTechnique;
    } aCases[] = {
        {L"fxPhongBump.cgfx", 1, "D3D11"},
        {L"FXPHONGBUMP", 1, "D3D11"},
        {L"fxphongbump", 1, "D3D11"},
        {L"skins\\default\\fxPhongBump.cgfx", 1, "D3D11"},
        {_oFolder.Path(L"fxPhongBump.cgfx"), 1, "FROM_FILE"},
        // The extension may be left out: the file is searched for with any.
        {_oFolder.Path(L"fxPhongBump"), 1, "FROM_FILE"},
        // A path with a drive never falls back to the resource.
        {_oFolder.Path(L"fxPhong.cgfx"), 0, ""},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(std::string(c.sName.begin(), c.sName.end()));
        // Starts at 2, which is neither success nor failure, so a match can come only from the
        // value that Loaded stored.
        uint32_t nResult = 2;
        auto piStrategy = Loaded(*piHost, c.sName, &nResult);
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(TechniqueOf(*piStrategy), c.pszTechnique);
    }
}

TEST_F(Effects, ASourceThatCannotBeMadeLogsCantCreateEffectWithTheListing)
{
    auto piHost = NewHost();
    OZTestFolder::WriteBytes(_oFolder.Path(L"broken.cgfx"), "technique T { pass { VertexProgram = compile");
    uint32_t nResult = 2;
    // A good compile first: the runtime then has no listing, and the missing resource compiles nothing.
    Loaded(*piHost, L"fxDefault.cgfx", &nResult);
    ASSERT_EQ(nResult, 1u);
    Loaded(*piHost, L"fxNoSuchEffect.cgfx", &nResult);
    EXPECT_EQ(nResult, 0u);
    // The question mark stands where the listing would be: nothing was compiled for the missing
    // resource, so there is no text to quote.
    EXPECT_TRUE(_oLog.Has(OZLog::kError, L"_cgEffect -> Can't create Effect \"fxNoSuchEffect.cgfx\" - ?", kLoad));

    const OZStrW sBroken = _oFolder.Path(L"broken.cgfx");
    Loaded(*piHost, sBroken, &nResult);
    EXPECT_EQ(nResult, 0u);
    // This source breaks off inside the technique, so the runtime has a listing, and its beginning
    // takes the place of the question mark.
    EXPECT_TRUE(_oLog.HasText(L"_cgEffect -> Can't create Effect \"" + sBroken + L"\" - (1) : error"));

    // An empty name is refused at once, silently.
    OZAutoInterface<OZCgStrategy> piStrategy(piHost->NewStrategy(), 1);
    piStrategy->Release();
    // Comparing the total before and after catches an entry of any level or wording, which a
    // search for one message would miss.
    const size_t nEntries = _oLog.Entries();
    EXPECT_EQ(piStrategy->Load(L""), 0u);
    EXPECT_EQ(_oLog.Entries(), nEntries);
}

TEST_F(Effects, TechniquesAreTriedInSourceOrderWithAWarningForEachThatFails)
{
    auto piHost = NewHost();
    const OZStrW sPath = _oFolder.Path(L"order.cgfx");
    // Each technique plays a part: the first asks for unsupported profiles, the second has a
    // fragment program that can't compile, the third works, and the fourth would work too but must
    // not be reached. Getting GOOD rather than LATER shows that the walk stops at the first
    // success.
    OZTestFolder::WriteBytes(sPath, kTrivial + Technique("NVIDIA_ONLY", "gp4vp", "gp4fp") +
                                        Technique("BROKEN", "vs_5_0", "ps_5_0", "brokenPS") +
                                        Technique("GOOD", "vs_4_0", "ps_4_0") + Technique("LATER", "vs_5_0", "ps_5_0"));
    uint32_t nResult = 2;
    auto piStrategy = Loaded(*piHost, sPath, &nResult);
    EXPECT_EQ(nResult, 1u);
    EXPECT_EQ(TechniqueOf(*piStrategy), "GOOD");
    EXPECT_NE(piStrategy->GetVertexProgram(), nullptr);
    EXPECT_NE(piStrategy->GetFragmentProgram(), nullptr);
    const OZStrW sWarning = L"funcCgValidateTechnique -> Can't validate Technique for \"" + sPath + L"\" - ";
    EXPECT_EQ(_oLog.CountText(sWarning + L"error: profile gp4vp is not supported"), 1u);
    // The prefix without a reason matches both failures, NVIDIA_ONLY and BROKEN, so 2 means one
    // warning for each and none for the techniques after them.
    EXPECT_EQ(_oLog.CountText(sWarning), 2u);
    EXPECT_EQ(_oLog.CountText(L"No 'cgTechnique' validated"), 0u);
}

TEST_F(Effects, ASourceWithoutAUsableTechniqueGivesTwoErrors)
{
    auto piHost = NewHost();
    // The two rows fail at different stages. The first source has no technique at all; the second
    // has two, one with unsupported profiles and one without a pass, so there is something to try
    // but nothing validates. The first error differs accordingly, the closing one is the same.
    struct CASE
    {
        const wchar_t* pszFile;
        std::string sText;
        const wchar_t* pszFirstError;
    } aCases[] = {
        {L"none.cgfx", kTrivial, L"_cgTechnique = cgGetFirstTechnique(_cgEffect) -> Can't find any Technique for "},
        {L"invalid.cgfx", kTrivial + Technique("ARB", "arbvp1", "arbfp1") + "technique NO_PASS { }\n",
         L"_cgTechnique -> Can't validate any Technique for "},
    };
    for (const CASE& c : aCases)
    {
        // The trace takes narrow text or numbers, so the length of the wide file name serves as
        // the label: 9 for the first row and 12 for the second.
        SCOPED_TRACE(std::wstring(c.pszFile).size());
        const OZStrW sPath = _oFolder.Path(c.pszFile);
        OZTestFolder::WriteBytes(sPath, c.sText);
        // The closing error doesn't name the file and both rows write to the same log, so it is
        // counted before the load and must grow by exactly one.
        const size_t nFinal = _oLog.CountText(L"_cgTechnique -> No 'cgTechnique' validated");
        uint32_t nResult = 2;
        auto piStrategy = Loaded(*piHost, sPath, &nResult);
        EXPECT_EQ(nResult, 0u);
        EXPECT_EQ(piStrategy->GetTechnique(), nullptr);
        EXPECT_TRUE(_oLog.Has(OZLog::kError, c.pszFirstError + (L"\"" + sPath + L"\""), kLoad));
        EXPECT_EQ(_oLog.CountText(L"_cgTechnique -> No 'cgTechnique' validated"), nFinal + 1);
    }
}

TEST_F(Effects, ASourceWithoutSamplersLoadsAndBindsNoTexture)
{
    auto piHost = NewHost();
    const OZStrW sPath = _oFolder.Path(L"plain.cgfx");
    OZTestFolder::WriteBytes(sPath, kTrivial + Technique("D3D11", "vs_5_0", "ps_5_0"));
    uint32_t nResult = 2;
    auto piStrategy = Loaded(*piHost, sPath, &nResult);
    ASSERT_EQ(nResult, 1u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(piStrategy->GetSampler(i), nullptr);

    auto piTexture = piHost->CreateSurfaceSized(1, 1);
    ASSERT_TRUE(dynamic_cast<TextureSurface*>(piTexture.PObject())->SetPixels(s_pDevice, {1, 2, 3, 4}));
    MATERIAL oMaterial;
    // Every slot gets a texture, so the 0 from SetTextures can only mean that the effect has no
    // sampler to bind to, not that the material was empty.
    for (auto& riTexture : oMaterial.textures)
        riTexture = piTexture;
    EXPECT_EQ(piStrategy->SetTextures(oMaterial), 0u);

    // The Phong source samples three units; the bump source five.
    auto piPhong = Loaded(*piHost, L"fxPhong.cgfx", &nResult);
    auto piBump = Loaded(*piHost, L"fxPhongBump.cgfx", &nResult);
    // Indexed by texture unit: the Phong source uses units 1, 2 and 4, the bump source 0 to 4, and
    // unit 5 is free in both.
    const bool abPhong[6] = {false, true, true, false, true, false};
    const bool abBump[6] = {true, true, true, true, true, false};
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(piPhong->GetSampler(i) != nullptr, abPhong[i]) << i;
        EXPECT_EQ(piBump->GetSampler(i) != nullptr, abBump[i]) << i;
    }
    // The result is a flag and not a count: the source samples three units and all have a texture,
    // yet 1 is expected. A material without textures gives 0.
    EXPECT_EQ(piPhong->SetTextures(oMaterial), 1u);
    EXPECT_EQ(piPhong->SetTextures(MATERIAL()), 0u);
}

TEST_F(Effects, EachDeviceHasItsOwnContextThatItsFirstStrategyAttaches)
{
    auto piHost = NewHost();
    const OZStrW sProfile = L"Latest VS-Profile: vs_5_0 (D3D11)";
    // The profile line is written when a device is attached to a context, so counting it shows how
    // often that happened: once for the first strategy, not again for the second, once for the
    // other device, and once more after the first device's state was dropped.
    const size_t nBefore = _oLog.CountText(sProfile);
    OZCgStrategy* pFirst = piHost->NewStrategy();
    EXPECT_EQ(pFirst->IsValid(), 1u);
    EXPECT_EQ(_oLog.CountText(sProfile), nBefore + 1);
    const CGcontext cgContext = pFirst->GetContext();
    ASSERT_NE(cgContext, nullptr);
    EXPECT_EQ(cgD3D11GetDevice(cgContext), s_pDevice);

    OZCgStrategy* pSecond = piHost->NewStrategy();
    EXPECT_EQ(pSecond->IsValid(), 1u);
    EXPECT_EQ(pSecond->GetContext(), cgContext);
    EXPECT_EQ(_oLog.CountText(sProfile), nBefore + 1);

    // A second device while the first lives: a context of its own, with its own device.
    ID3D11Device* pOther = nullptr;
    ID3D11DeviceContext* pImmediate = nullptr;
    ASSERT_TRUE(OZD3D11Readback::CreateDevice(D3D_FEATURE_LEVEL_11_0, &pOther, &pImmediate));
    pImmediate->Release();
    // Declared outside the block because this strategy must outlive its host: the host's last
    // reference held here goes at the closing brace, and the strategy is used after it.
    OZCgStrategy* pNewer = nullptr;
    {
        HostD3D11* pHost = new HostD3D11(pOther, 7, 8, 8, false);
        OZAutoInterface<HostD3D11> piOther(pHost);
        pHost->Release();
        pNewer = piOther->NewStrategy();
    }
    EXPECT_EQ(pNewer->IsValid(), 1u);
    EXPECT_NE(pNewer->GetContext(), cgContext);
    EXPECT_EQ(cgD3D11GetDevice(pNewer->GetContext()), pOther);
    // Checked again after the second device was attached, since a device setting shared by all
    // contexts would by now have replaced the first one.
    EXPECT_EQ(cgD3D11GetDevice(cgContext), s_pDevice);
    EXPECT_EQ(_oLog.CountText(sProfile), nBefore + 2);

    // The device's state goes with its last strategy, and the next strategy starts it again.
    pFirst->Release();
    EXPECT_NE(OZCgDevice::Find(s_pDevice), nullptr);
    // The order matters: with pFirst gone, pSecond still kept the state, so Find gave a result
    // above. This release is the last one for the device and must make Find return null.
    pSecond->Release();
    EXPECT_EQ(OZCgDevice::Find(s_pDevice), nullptr);
    OZCgStrategy* pAgain = piHost->NewStrategy();
    EXPECT_EQ(_oLog.CountText(sProfile), nBefore + 3);
    EXPECT_EQ(cgD3D11GetDevice(pAgain->GetContext()), s_pDevice);
    pAgain->Release();
    pNewer->Release();
    EXPECT_EQ(OZCgDevice::Find(pOther), nullptr);
    // A count of 0 shows that neither the strategy, its context nor the host still holds a
    // reference to this device.
    EXPECT_EQ(pOther->Release(), 0u);
}

TEST_F(Effects, CreateEffectMakesTheClassOfTheIdWhenItsSourceLoads)
{
    auto piHost = NewHost();
    // The last two columns are separate checks: whether an effect was made at all, and whether it
    // answers to the Phong interface. The ids 7 and -1 have no class, so they must give an empty
    // result rather than fail hard.
    struct CASE
    {
        int32_t nId;
        const wchar_t* pszName;
        bool bMade;
        bool bPhong;
    } aCases[] = {
        {0, L"", true, false},
        {0, L"fxForm.cgfx", true, false},
        {2, L"", true, false},
        {3, L"", true, true},
        {3, L"fxPhongBump.cgfx", true, true},
        {3, L"fxPhongBump3d.cgfx", true, true},
        {3, L"fxBatteryLight.cgfx", true, true},
        {4, L"", true, false},
        // No source is carried for these two: they work only from a file.
        {5, L"", false, false},
        {6, L"", false, false},
        {7, L"", false, false},
        {-1, L"", false, false},
    };
    // A live strategy keeps the device's context, and with it the listing of each failure.
    OZAutoInterface<OZCgStrategy> piKeep(piHost->NewStrategy(), 1);
    piKeep->Release();
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.nId);
        auto piEffect = piHost->CreateEffect(static_cast<eFX>(c.nId), c.pszName);
        // Fetched before the check so that an unexpected failure prints the reason; it may be
        // null, hence the guard in the message.
        const char* pszListing = cgGetLastListing(piKeep->GetContext());
        EXPECT_EQ(piEffect.IsValid(), c.bMade) << (pszListing ? pszListing : "");
        EXPECT_EQ(OZAutoInterface<IFxPhong>::FromFx(piEffect).IsValid(), c.bPhong);
    }
    EXPECT_TRUE(_oLog.Has(OZLog::kError, L"_cgEffect -> Can't create Effect \"fxGaussianBlur.cgfx\" - ?", kLoad));

    // The colour effect reads its file beside the program; a file from elsewhere makes the
    // blur and displacement effects work.
    OZTestFolder::WriteBytes(_oFolder.Path(L"blur.cgfx"), kTrivial + Technique("D3D11", "vs_5_0", "ps_5_0"));
    // The same plain source serves both ids, which shows that their classes work and that the
    // failures in the table came from the absent source alone.
    EXPECT_TRUE(piHost->CreateEffect(eFX_GaussianBlur, _oFolder.Path(L"blur.cgfx")).IsValid());
    EXPECT_TRUE(piHost->CreateEffect(eFX_Displacement, _oFolder.Path(L"blur.cgfx")).IsValid());
    // A colon and backslash at position 1 mean that the path starts with a drive letter, which by
    // the naming rule makes Load read a file and not a resource.
    EXPECT_EQ(OZFxColor::SourcePath().find(L":\\"), 1u);
}

TEST_F(Effects, ConstantBuffersFollowTheShaderModel)
{
    // The pixel buffer holds four floats. For shader models 5 and 7 they are packed, 4 x 4 = 16
    // bytes; for 4 and 0 each takes a 16-byte slot of its own, 4 x 16 = 64 bytes. Code that writes
    // by index must therefore use the stride of the model.
    struct CASE
    {
        uint32_t nShaderModel;
        uint64_t nPixelBytes;
        uint32_t nStride;
    } aCases[] = {{7, 16, 4}, {5, 16, 4}, {4, 64, 16}, {0, 64, 16}};
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.nShaderModel);
        auto piHost = NewHost(c.nShaderModel);
        auto piPhong = OZAutoInterface<OZFxPhong>::Cast(piHost->CreateEffect(eFX_Phong, L""));
        ASSERT_TRUE(piPhong.IsValid());
        const OZFxBase::PIXELBUFFER* pPixel = piPhong->GetPixelBuffer();
        ASSERT_NE(pPixel, nullptr);
        EXPECT_EQ(pPixel->oBuffer.nSize, c.nPixelBytes);
        EXPECT_EQ(cgGetBufferSize(pPixel->oBuffer.cgBuffer), static_cast<int>(c.nPixelBytes));
        piPhong->SetKs(0.5f);
        piPhong->SetKe(8.0f);
        // Reads the raw bytes with the expected stride instead of going through _GetValue, so a
        // wrong layout can't hide behind the accessor. With stride 16 the three values lie at
        // bytes 0, 16 and 32. The first is the starting value; Ks and Ke follow at 1 and 2.
        float afAt[3];
        for (uint32_t i = 0; i < 3; ++i)
            std::memcpy(&afAt[i], static_cast<const uint8_t*>(pPixel->oBuffer.pData) + i * c.nStride, 4);
        EXPECT_EQ(afAt[0], 1.0f);
        EXPECT_EQ(afAt[1], 0.5f);
        EXPECT_EQ(afAt[2], 8.0f);

        const OZFxBase::FXBUFFER* pVertex = piPhong->GetVertexBuffer();
        ASSERT_NE(pVertex, nullptr);
        // The vertex buffer has the same size in every row: only the pixel buffer's layout depends
        // on the shader model.
        EXPECT_EQ(pVertex->nSize, 268u);
        EXPECT_EQ(cgGetBufferSize(pVertex->cgBuffer), 268);
        auto piBlur = OZAutoInterface<OZFxRadialBlur>::Cast(piHost->CreateEffect(eFX_RadialBlur, L""));
        ASSERT_TRUE(piBlur.IsValid());
        EXPECT_EQ(piBlur->GetPixelBuffer()->oBuffer.nSize, c.nPixelBytes);
        EXPECT_EQ(piBlur->GetVertexBuffer()->nSize, 72u);
    }
}

TEST_F(Effects, RadialBlurCentreGoesToBothBuffers)
{
    auto piHost = NewHost();
    auto piBlur = OZAutoInterface<OZFxRadialBlur>::Cast(piHost->CreateEffect(eFX_RadialBlur, L""));
    ASSERT_TRUE(piBlur.IsValid());
    // The starting content of the pixel buffer by index; the centre is the pair at 2 and 3, both
    // 0.5.
    const float afStart[4] = {1.0f, -0.2f, 0.5f, 0.5f};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(piBlur->GetPixelBuffer()->_GetValue(i), afStart[i]);
    piBlur->SetCenterX(0.25f);
    piBlur->SetCenterY(0.75f);
    // Each coordinate is kept twice, in the effect's own data and in the pixel buffer, and a
    // setter must update both or the two programs would work with different centres.
    EXPECT_EQ(piBlur->GetData().fCX, 0.25f);
    EXPECT_EQ(piBlur->GetPixelBuffer()->_GetValue(2), 0.25f);
    EXPECT_EQ(piBlur->GetData().fCY, 0.75f);
    EXPECT_EQ(piBlur->GetPixelBuffer()->_GetValue(3), 0.75f);
}

TEST_F(Effects, PhongApplyReportsOnlyChangedCoefficients)
{
    auto piHost = NewHost();
    auto piTexture = piHost->CreateSurfaceSized(1, 1);
    ASSERT_TRUE(dynamic_cast<TextureSurface*>(piTexture.PObject())->SetPixels(s_pDevice, {1, 2, 3, 4}));
    auto piPhong = OZAutoInterface<OZFxPhong>::Cast(piHost->CreateEffect(eFX_Phong, L"fxPhongBump.cgfx"));
    ASSERT_TRUE(piPhong.IsValid());
    // Unit 1 is one that the bump source samples, so this single texture is enough for the bound
    // flag.
    MATERIAL oTextured;
    oTextured.textures[1] = piTexture;
    MATERIAL oChanged = oTextured;
    oChanged.fKs = 0.5f;
    // The steps run in order on one effect, each depending on what the last left in the buffer. Ks
    // goes to 0.5 in the third and is reported, stays in the fourth and isn't. In the fifth the
    // interface sets 0.25, so writing 0.5 back counts as a change. The sixth returns to the
    // default.
    struct STEP
    {
        const MATERIAL* pMaterial;
        float fSetKs;   // set through the interface before the draw (negative: not set)
        uint32_t nResult;
    } aSteps[] = {
        {&oTextured, -1.0f, kFxTextureBound},
        {&oTextured, -1.0f, kFxTextureBound},
        {&oChanged, -1.0f, kFxTextureBound | kFxConstantsChanged},
        {&oChanged, -1.0f, kFxTextureBound},
        // A value set through the interface lasts only until the next draw with a material.
        {&oChanged, 0.25f, kFxTextureBound | kFxConstantsChanged},
        {&oTextured, -1.0f, kFxTextureBound | kFxConstantsChanged},
    };
    const MATERIAL oUntextured;
    // Expecting 0 also shows that a default material has the coefficients the effect starts with;
    // otherwise the first step would begin from a changed buffer.
    EXPECT_EQ(piPhong->Apply(oUntextured), 0u);
    for (size_t i = 0; i < sizeof(aSteps) / sizeof(aSteps[0]); ++i)
    {
        SCOPED_TRACE(i);
        if (aSteps[i].fSetKs >= 0.0f)
            piPhong->SetKs(aSteps[i].fSetKs);
        EXPECT_EQ(piPhong->Apply(*aSteps[i].pMaterial), aSteps[i].nResult);
        // Whatever was reported, the buffer must hold the material's Ks after the draw, including
        // when the interface had set another value just before.
        EXPECT_EQ(piPhong->GetPixelBuffer()->_GetValue(1), aSteps[i].pMaterial->fKs);
    }
}

// Panels that come and go make the same effects again and again: each source is compiled once per
// device, and a file that changed on disk is compiled anew.
TEST_F(Effects, AnEffectIsCompiledOncePerDeviceAndSource)
{
    // The host is asked for its default effect, whose strategy keeps the device's state alive
    // between the short-lived effects below. Without it the compiled effects would go with each
    // last strategy, and comparing handles would prove nothing.
    auto piHost = NewHost(7, true);
    ASSERT_EQ(piHost->IsValid(), 1u);
    // Gives the compiled effect behind an interface, or null when creation failed or the object
    // isn't an OZFxBase. Equal handles mean that the source wasn't compiled again.
    auto EffectOf = [](const OZAutoInterface<IFxBase>& arg_pi) {
        OZFxBase* p = dynamic_cast<OZFxBase*>(arg_pi.PObject());
        return p ? p->GetStrategy()->GetEffect() : nullptr;
    };
    const CGeffect cgBump = EffectOf(piHost->CreateEffect(eFX_Phong, L"fxPhongBump.cgfx"));
    ASSERT_NE(cgBump, nullptr);
    for (int i = 0; i < 20; ++i)
    {
        // Alternates between two spellings of one resource, differing in case and extension, which
        // must lead to the same compiled effect and not to two entries.
        OZAutoInterface<IFxBase> pi = piHost->CreateEffect(eFX_Phong, i % 2 ? L"FXPHONGBUMP" : L"fxPhongBump.cgfx");
        ASSERT_TRUE(pi.IsValid());
        EXPECT_EQ(EffectOf(pi), cgBump) << i;
    }
    // The default effect's source and this one: nothing more is held.
    ASSERT_NE(OZCgDevice::Find(s_pDevice), nullptr);
    EXPECT_EQ(OZCgDevice::Find(s_pDevice)->GetEffectCount(), 2u);
    EXPECT_NE(EffectOf(piHost->CreateEffect(eFX_Phong, L"fxPhong.cgfx")), cgBump);

    const OZStrW sPath = _oFolder.Path(L"changing.cgfx");
    OZTestFolder::WriteBytes(sPath, kTrivial + Technique("FIRST", "vs_5_0", "ps_5_0"));
    const CGeffect cgFile = EffectOf(piHost->CreateEffect(eFX_Default, sPath));
    ASSERT_NE(cgFile, nullptr);
    EXPECT_EQ(EffectOf(piHost->CreateEffect(eFX_Default, sPath)), cgFile);
    // Same path, new content: the longer technique name also changes the file's length. A cache
    // that went by the path alone would hand back the first version.
    OZTestFolder::WriteBytes(sPath, kTrivial + Technique("SECOND_VERSION", "vs_5_0", "ps_5_0"));
    // Held in a variable, unlike the effects before it, because its technique is read below. The
    // final count of 4 is made up of the default effect, the bump source, the Phong source and
    // this second version.
    OZAutoInterface<IFxBase> piChanged = piHost->CreateEffect(eFX_Default, sPath);
    ASSERT_TRUE(piChanged.IsValid());
    EXPECT_NE(EffectOf(piChanged), cgFile);
    EXPECT_STREQ(cgGetTechniqueName(dynamic_cast<OZFxBase*>(piChanged.PObject())->GetStrategy()->GetTechnique()),
                 "SECOND_VERSION");
    // The file's first version, no longer used, went.
    EXPECT_EQ(OZCgDevice::Find(s_pDevice)->GetEffectCount(), 4u);

    // Another device compiles its own.
    ID3D11Device* pOther = nullptr;
    ID3D11DeviceContext* pContext = nullptr;
    ASSERT_TRUE(OZD3D11Readback::CreateDevice(D3D_FEATURE_LEVEL_11_0, &pOther, &pContext));
    pContext->Release();
    {
        HostD3D11* p = new HostD3D11(pOther, 7, 8, 8, true);
        OZAutoInterface<HostD3D11> piOther(p);
        p->Release();
        EXPECT_NE(EffectOf(piOther->CreateEffect(eFX_Phong, L"fxPhongBump.cgfx")), cgBump);
    }
    // The block above ended the host and its effects, so a count of 0 shows that the compiled
    // effects kept for this device let go of it too.
    EXPECT_EQ(pOther->Release(), 0u);
}
