// The lighting and blur effects drawn on the Direct3D 11 (feature level 11.0) and OpenGL back ends
// and read back pixel by pixel against the effects' formulas worked out here on the CPU: Lambert
// with its attenuation, the four Phong sources (plain, bump-mapped with its ambient map, with the
// interpolated normal, the battery light with its fixed normal and height), and the radial blur's
// sixteen samples. Each quad covers a render target whose orthographic projection puts world
// coordinates on pixels; its view looks from 200 above the target's centre, where the eye is.
#include "GraphicsTestSupport.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "WinGL/fx/OZFxEffects.h"
#include "WinGL/ogl/OZWinGLOGL.h"
#include "support/OZD3D11Readback.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestDds.h"
#include "support/OZTestFolder.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace WINGL;

namespace {

const uint32_t kWidth = 64;
const uint32_t kHeight = 32;

struct VEC
{
    double x, y, z;
};

VEC operator-(VEC a, VEC b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
VEC operator+(VEC a, VEC b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double Dot(VEC a, VEC b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
VEC Normalised(VEC a)
{
    const double f = std::sqrt(Dot(a, a));
    return {a.x / f, a.y / f, a.z / f};
}

// A colour as four values from 0 to 1.
struct COLOUR
{
    double c[4];
};

COLOUR Of(uint32_t arg_nArgb)
{
    return {{((arg_nArgb >> 16) & 0xFF) / 255.0, ((arg_nArgb >> 8) & 0xFF) / 255.0, (arg_nArgb & 0xFF) / 255.0,
             (arg_nArgb >> 24) / 255.0}};
}

uint32_t ToArgb(const COLOUR& arg_r)
{
    auto Byte = [](double f) { return static_cast<uint32_t>(std::lround(std::min(std::max(f, 0.0), 1.0) * 255.0)); };
    return Byte(arg_r.c[3]) << 24 | Byte(arg_r.c[0]) << 16 | Byte(arg_r.c[1]) << 8 | Byte(arg_r.c[2]);
}

// The world position of a pixel's centre.
VEC At(uint32_t x, uint32_t y)
{
    return {x + 0.5, y + 0.5, 0.0};
}

// ---- the effects' formulas ----

// Diffuse texel x max(N.L, 0) x light colour (white) x vertex colour x 1 / (0.5 + 0.009 r + 0 r^2);
// alpha: texel alpha x vertex alpha.
COLOUR Lambert(VEC arg_oPoint, VEC arg_oLight, const COLOUR& arg_rTexel, const float* arg_pfVertex)
{
    const VEC N = {0, 0, 1};
    const VEC oToLight = arg_oLight - arg_oPoint;
    const double r = std::sqrt(Dot(oToLight, oToLight));
    const double d = std::max(Dot(N, Normalised(oToLight)), 0.0);
    const double fAttenuation = 1.0 / (0.5 + 0.009 * r + 0.0 * r * r);
    COLOUR o;
    for (int i = 0; i < 3; ++i)
        o.c[i] = arg_rTexel.c[i] * d * arg_pfVertex[i] * fAttenuation;
    o.c[3] = arg_rTexel.c[3] * arg_pfVertex[3];
    return o;
}

enum ePHONG
{
    kPhong,
    kBump,
    kBump3d,
    kBattery,
};

struct PHONGINPUT
{
    ePHONG eKind;
    VEC oLight;
    COLOUR oAmbient, oDiffuse, oSpecular, oNormal, oReflection;
    const MATERIAL* pMaterial;
};

// d x (diffuse x Kd + reflection x Kr) x light x vertex colour + specular x Ks x d x (N.H)^Ke (when
// N.L and N.H are positive); the bump sources take N from the normal map (texel - 0.5) and add the
// ambient texel before the vertex colour; the battery light has N = (0, 0, 1) and its light at
// height 200. Alpha: (diffuse alpha x Kd [+ ambient alpha]) x vertex alpha.
COLOUR Phong(VEC arg_oPoint, const PHONGINPUT& r)
{
    const MATERIAL& m = *r.pMaterial;
    const bool bAmbient = r.eKind == kBump || r.eKind == kBump3d;
    VEC N = {0, 0, 1};
    if (r.eKind == kBump)
        N = Normalised({r.oNormal.c[0] - 0.5, r.oNormal.c[1] - 0.5, r.oNormal.c[2] - 0.5});
    VEC oLight = r.oLight;
    if (r.eKind == kBattery)
        oLight.z = 200.0;
    const VEC L = Normalised(oLight - arg_oPoint);
    const VEC V = Normalised(VEC{kWidth / 2.0, kHeight / 2.0, 200.0} - arg_oPoint);
    const VEC H = Normalised(V + L);
    const double fNL = Dot(N, L), fNH = Dot(N, H);
    const double d = std::max(fNL, 0.0);
    const double fSpecular = fNL > 0.0 && fNH > 0.0 ? d * std::pow(fNH, m.fKe) : 0.0;
    COLOUR o;
    for (int i = 0; i < 3; ++i)
    {
        const double fLit =
            d * (r.oDiffuse.c[i] * m.fKd + r.oReflection.c[i] * m.fKr) + (bAmbient ? r.oAmbient.c[i] : 0);
        o.c[i] = fLit * m.color[i] + r.oSpecular.c[i] * m.fKs * fSpecular;
    }
    o.c[3] = (r.oDiffuse.c[3] * m.fKd + (bAmbient ? r.oAmbient.c[3] : 0)) * m.color[3];
    return o;
}

// A texel of an image with bilinear filtering and wrapping, as both APIs sample the images.
COLOUR Bilinear(const std::vector<uint32_t>& arg_rvImage, uint32_t arg_nWidth, uint32_t arg_nHeight, double u, double v)
{
    const double x = u * arg_nWidth - 0.5, y = v * arg_nHeight - 0.5;
    const double x0 = std::floor(x), y0 = std::floor(y);
    const double fx = x - x0, fy = y - y0;
    auto Texel = [&](double tx, double ty) {
        const int64_t ix = ((static_cast<int64_t>(tx) % arg_nWidth) + arg_nWidth) % arg_nWidth;
        const int64_t iy = ((static_cast<int64_t>(ty) % arg_nHeight) + arg_nHeight) % arg_nHeight;
        return Of(arg_rvImage[iy * arg_nWidth + ix]);
    };
    const COLOUR a = Texel(x0, y0), b = Texel(x0 + 1, y0), c = Texel(x0, y0 + 1), e = Texel(x0 + 1, y0 + 1);
    COLOUR o;
    for (int i = 0; i < 4; ++i)
        o.c[i] = (a.c[i] * (1 - fx) + b.c[i] * fx) * (1 - fy) + (c.c[i] * (1 - fx) + e.c[i] * fx) * fy;
    return o;
}

// The average of 16 samples at (t - centre) x (start + amplitude x i / 15) + centre, each times
// the vertex colour.
COLOUR RadialBlur(uint32_t x, uint32_t y, const std::vector<uint32_t>& arg_rvImage, uint32_t arg_nImageWidth,
                  uint32_t arg_nImageHeight, const float arg_afSettings[4], const float* arg_pfVertex)
{
    const double u = (x + 0.5) / kWidth - arg_afSettings[2], v = (y + 0.5) / kHeight - arg_afSettings[3];
    COLOUR o = {{0, 0, 0, 0}};
    for (int i = 0; i < 16; ++i)
    {
        const double fScale = arg_afSettings[0] + arg_afSettings[1] * i / 15.0;
        const COLOUR s = Bilinear(arg_rvImage, arg_nImageWidth, arg_nImageHeight, u * fScale + arg_afSettings[2],
                                  v * fScale + arg_afSettings[3]);
        for (int k = 0; k < 4; ++k)
            o.c[k] += s.c[k] * arg_pfVertex[k] / 16.0;
    }
    return o;
}

// ---- the back ends ----

class EffectPixels : public ::testing::TestWithParam<eAPI>
{
protected:
    void SetUp() override
    {
        _hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(_hWnd, nullptr) << "no display";
        _piGL = CreateWinGL(GetParam(), _hWnd, 1);
        ASSERT_TRUE(_piGL.IsValid()) << "no back end " << GetParam();
    }
    void TearDown() override
    {
        _piGL = OZAutoInterface<IWinGL>();
        if (_hWnd)
            DestroyWindow(_hWnd);
    }
    bool IsOpenGL() const { return GetParam() == eAPI_OGL; }
    const wchar_t* Name() const { return IsOpenGL() ? L"OpenGL" : L"D3D11"; }

    // An image of the back end (0xAARRGGBB words, rows top-down), through a PNG file.
    OZAutoInterface<ISurface> Image(uint32_t arg_nWidth, uint32_t arg_nHeight, const std::vector<uint32_t>& arg_rv)
    {
        return _piGL->CreateSurface(_oTemp.WritePng(L"fx" + std::to_wstring(++_nImages) + L".png", arg_nWidth,
                                                    arg_nHeight, true,
                                                    [&](uint32_t x, uint32_t y) { return arg_rv[y * arg_nWidth + x]; }),
                                    -1, -1);
    }
    OZAutoInterface<ISurface> Plain(uint32_t arg_nArgb) { return Image(2, 2, std::vector<uint32_t>(4, arg_nArgb)); }

    // The effect on top, the image drawn over the whole target with the material; the target's
    // pixels as 0xAARRGGBB words, rows top-down.
    std::vector<uint32_t> Draw(IFxBase& arg_rEffect, ISurface& arg_rImage, const MATERIAL& arg_rMaterial)
    {
        OZAutoInterface<ISurface> piTarget = _piGL->CreateSurfaceSized(kWidth, kHeight);
        piTarget->BeginRender(1, 0);
        _piGL->Clear();
        arg_rEffect.Begin();
        arg_rImage.Draw(QUAD::FromRect(0, 0, kWidth, kHeight), &arg_rMaterial);
        arg_rEffect.End();
        std::vector<uint32_t> v;
        if (IsOpenGL())
        {
            std::vector<uint32_t> vRows(kWidth * kHeight);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, vRows.data());
            for (uint32_t y = 0; y < kHeight; ++y)
                v.insert(v.end(), vRows.begin() + (kHeight - 1 - y) * kWidth, vRows.begin() + (kHeight - y) * kWidth);
        }
        piTarget->EndRender();
        if (!IsOpenGL())
        {
            auto* pGL = dynamic_cast<OZWinGLD3D11*>(_piGL.PObject());
            auto* pTarget = dynamic_cast<OZSurfaceD3D11*>(piTarget.PObject());
            v = OZD3D11Readback::ReadImage(pGL->GetContext(), pTarget->GetTexture()).vPixels;
        }
        return v;
    }

    // Every pixel within arg_nTolerance of the formula in each channel.
    static void ExpectPixels(const std::vector<uint32_t>& arg_rv,
                             const std::function<COLOUR(uint32_t, uint32_t)>& arg_fn, int arg_nTolerance = 1)
    {
        ASSERT_EQ(arg_rv.size(), kWidth * kHeight);
        size_t nWrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const uint32_t nExpected = ToArgb(arg_fn(x, y)), nActual = arg_rv[y * kWidth + x];
                if (!ScreenshotCheck::NearArgb(nActual, nExpected, arg_nTolerance) && ++nWrong <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << nActual << " instead of "
                                  << nExpected;
            }
        }
        EXPECT_EQ(nWrong, 0u);
    }

    void Save(const std::vector<uint32_t>& arg_rv, const std::wstring& arg_sName)
    {
        GraphicsTest::SavePng(arg_sName + Name() + L".png", kWidth, kHeight, true,
                              [&](uint32_t x, uint32_t y) { return arg_rv[y * kWidth + x]; });
    }

    HWND _hWnd = nullptr;
    OZAutoInterface<IWinGL> _piGL;
    GraphicsTest::TempFolder _oTemp;
    int _nImages = 0;
};

}   // namespace

TEST_P(EffectPixels, LambertLightsByAngleAndDistance)
{
    const uint32_t nTexel = 0xFFE0C0A0u;
    OZAutoInterface<ISurface> piImage = Plain(nTexel);
    ASSERT_TRUE(piImage.IsValid());
    auto piLambert = OZAutoInterface<IFxLambert>::FromFx(_piGL->CreateEffect(eFX_Lambert, L""));
    ASSERT_TRUE(piLambert.IsValid());
    MATERIAL oMaterial;
    oMaterial.textures[1] = piImage;
    oMaterial.color[0] = 0.5f;
    const struct
    {
        VEC oLight;
    } aCases[] = {{{20, 10, 30}}, {{60, 30, 8}}, {{-40, 16, 4}}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.oLight.x << "," << c.oLight.y << "," << c.oLight.z);
        piLambert->SetLightPosition(static_cast<float>(c.oLight.x), static_cast<float>(c.oLight.y),
                                    static_cast<float>(c.oLight.z));
        const std::vector<uint32_t> v = Draw(*piLambert, *piImage, oMaterial);
        ExpectPixels(v,
                     [&](uint32_t x, uint32_t y) { return Lambert(At(x, y), c.oLight, Of(nTexel), oMaterial.color); });
    }
}

TEST_P(EffectPixels, EveryPhongSourceLightsAsItsFormula)
{
    const uint32_t nAmbient = 0xFF201008u, nDiffuse = 0xFFC08040u, nSpecular = 0xFF80A0FFu;
    // A normal leaning towards +x: (192, 128, 224) - 0.5.
    const uint32_t nNormal = 0xFFC080E0u;
    std::vector<OZAutoInterface<ISurface>> vImages = {Plain(nAmbient), Plain(nDiffuse), Plain(nSpecular),
                                                      Plain(nNormal)};
    for (const auto& pi : vImages)
        ASSERT_TRUE(pi.IsValid());
    MATERIAL oMaterial;
    for (uint32_t i = 0; i < 4; ++i)
        oMaterial.textures[i] = vImages[i];
    oMaterial.color[1] = 0.75f;
    oMaterial.fKs = 0.5f;
    oMaterial.fKe = 8.0f;
    oMaterial.fKr = 1.0f;
    // A reflection cube map of one colour where the back end reads DDS cube maps (Direct3D).
    const uint32_t nReflection = IsOpenGL() ? 0u : 0xFF102030u;
    if (!IsOpenGL())
    {
        std::string sFaces;
        for (int i = 0; i < 6; ++i)
            sFaces += std::string("\x30\x20\x10\xFF", 4);   // B, G, R, A
        _oTemp.Write(L"cube.dds", OZTestDds::Header(1, 1, 1, OZTestDds::Argb32(), 0xFE00) + sFaces);
        OZAutoInterface<ISurface> piCube = _piGL->CreateSurface(_oTemp.File(L"cube.dds"), -1, -1);
        ASSERT_TRUE(piCube.IsValid());
        oMaterial.textures[4] = piCube;
    }
    const struct
    {
        const wchar_t* pszSource;
        ePHONG eKind;
        VEC oLight;
    } aCases[] = {
        {L"fxPhong.cgfx", kPhong, {24, 12, 20}},
        {L"fxPhongBump.cgfx", kBump, {40, 20, 16}},
        {L"fxPhongBump3d.cgfx", kBump3d, {8, 28, 12}},
        {L"fxBatteryLight.cgfx", kBattery, {32, 16, 0}},
    };
    std::vector<uint32_t> vShot;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pszSource, c.pszSource + std::wcslen(c.pszSource)));
        auto piPhong = OZAutoInterface<IFxPhong>::FromFx(_piGL->CreateEffect(eFX_Phong, c.pszSource));
        ASSERT_TRUE(piPhong.IsValid());
        piPhong->SetLightPosition(static_cast<float>(c.oLight.x), static_cast<float>(c.oLight.y),
                                  static_cast<float>(c.oLight.z));
        // The ambient map is the first texture: a fresh one for each draw, so every slot uploads
        // during the material step.
        oMaterial.textures[0] = Plain(nAmbient);
        const std::vector<uint32_t> v = Draw(*piPhong, *vImages[1], oMaterial);
        const PHONGINPUT oInput = {c.eKind,       c.oLight,    Of(nAmbient),    Of(nDiffuse),
                                   Of(nSpecular), Of(nNormal), Of(nReflection), &oMaterial};
        ExpectPixels(v, [&](uint32_t x, uint32_t y) { return Phong(At(x, y), oInput); });
        if (c.eKind == kBump)
            vShot = v;
    }
    Save(vShot, L"EffectPhongBump");
}

TEST_P(EffectPixels, RadialBlurAveragesSixteenSamplesTowardsItsCentre)
{
    // Four texels across, two down: colour changes in both directions.
    const uint32_t nW = 4, nH = 2;
    const std::vector<uint32_t> vTexels = {0xFF000080u, 0xFF5030A0u, 0xFFA060C0u, 0xFFF090E0u,
                                           0xFF00F000u, 0xFF40C020u, 0xFF809040u, 0xFFC06060u};
    OZAutoInterface<ISurface> piImage = Image(nW, nH, vTexels);
    ASSERT_TRUE(piImage.IsValid());
    auto piBlur = OZAutoInterface<IFxRadialBlur>::FromFx(_piGL->CreateEffect(eFX_RadialBlur, L""));
    ASSERT_TRUE(piBlur.IsValid());
    MATERIAL oMaterial;
    oMaterial.textures[1] = piImage;
    oMaterial.color[2] = 0.5f;
    const struct
    {
        float afSettings[4];   // start, amplitude, centre x, centre y
    } aCases[] = {{{1.0f, -0.2f, 0.5f, 0.5f}}, {{0.9f, -0.6f, 0.25f, 0.75f}}};
    std::vector<uint32_t> vShot;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.afSettings[1]);
        piBlur->SetBlurStart(c.afSettings[0]);
        piBlur->SetAmplitude(c.afSettings[1]);
        piBlur->SetCenterX(c.afSettings[2]);
        piBlur->SetCenterY(c.afSettings[3]);
        const std::vector<uint32_t> v = Draw(*piBlur, *piImage, oMaterial);
        // Filtering weights are held to a few bits by the samplers: a little more room.
        ExpectPixels(
            v, [&](uint32_t x, uint32_t y) { return RadialBlur(x, y, vTexels, nW, nH, c.afSettings, oMaterial.color); },
            2);
        vShot = v;
    }
    Save(vShot, L"EffectRadialBlur");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, EffectPixels, ::testing::Values(eAPI_D3D11FL11, eAPI_OGL),
                         [](const ::testing::TestParamInfo<eAPI>& arg_rInfo) {
                             return arg_rInfo.param == eAPI_OGL ? "OpenGL" : "D3D11";
                         });
