// The OpenGL back end and its surfaces on a real window (Mesa's llvmpipe under Wine and Xvfb):
// start-up with its seams, the state it sends, render targets, uploads, and drawn pixels read back
// through the effects compiled to GLSL.
#include "GraphicsTestSupport.h"
#include "WinGL/fx/OZCgStrategy.h"
#include "WinGL/fx/OZFxBase.h"
#include "WinGL/ogl/OZSurfaceOGL.h"
#include "WinGL/ogl/OZWinGLOGL.h"
#include "core/text/OZString.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace WINGL;

namespace {

// ---- Seams ----

const char* s_pszMissingProc = nullptr;
// Counts look-ups of the name in s_pszCountedProc and no others.
uint32_t s_nProcCalls = 0;
const char* s_pszCountedProc = nullptr;

// Takes the place of wglGetProcAddress in the back end. Counting comes before refusing, so a name
// that is both counted and missing is still counted; with both names null every look-up simply
// goes through to the driver.
PROC WINAPI GetProcWithout(LPCSTR arg_pszName)
{
    if (s_pszCountedProc && std::strcmp(arg_pszName, s_pszCountedProc) == 0)
        ++s_nProcCalls;
    if (s_pszMissingProc && std::strcmp(arg_pszName, s_pszMissingProc) == 0)
        return nullptr;
    return wglGetProcAddress(arg_pszName);
}

// Every other name is denied, the ARB extension included, whatever the driver really offers.
uint32_t ExtOnly(const char* arg_pszName)
{
    return std::strcmp(arg_pszName, "GL_EXT_framebuffer_object") == 0 ? 1 : 0;
}

uint32_t NoFramebuffers(const char*)
{
    return 0;
}

// The test sets this to 0 before each stretch it measures; SeamReset does not touch it.
uint32_t s_nStateCalls = 0;
// The counting versions still pass the call on to OpenGL, so glIsEnabled and glGetIntegerv tell
// the real state after a counted call.
void APIENTRY CountEnable(GLenum e)
{
    ++s_nStateCalls;
    glEnable(e);
}
void APIENTRY CountDisable(GLenum e)
{
    ++s_nStateCalls;
    glDisable(e);
}
void APIENTRY CountPolygonMode(GLenum f, GLenum m)
{
    ++s_nStateCalls;
    glPolygonMode(f, m);
}

// Puts the seams back and forgets the extension table, so the next back end loads it anew.
struct SeamReset
{
    // The seams are static members shared by all back ends of the process. Resetting at both ends
    // means a test neither inherits a replaced function nor leaves one behind.
    SeamReset() { Reset(); }
    ~SeamReset() { Reset(); }
    // Static, so that a test can also call it halfway, between two back ends that need different
    // seams.
    static void Reset()
    {
        OZWinGLOGL::_pfnGetProc = wglGetProcAddress;
        OZWinGLOGL::_pfnCheckExtension = OZWinGLOGL::CheckExtension;
        OZWinGLOGL::_sCalls = {glEnable, glDisable, glPolygonMode, glScissor, glViewport};
        // The emptied table forgets a failed load as well as a good one; otherwise the outcome of
        // an earlier test would decide the next.
        OZWinGLOGL::_sExts = OZWinGLOGL::OGLEXTS();
        s_pszMissingProc = nullptr;
        s_pszCountedProc = nullptr;
        s_nProcCalls = 0;
    }
};

struct OpenGL : ::testing::Test
{
    OpenGL()
    {
        // A popup without a border has a client area as large as the window. The tests count on
        // exactly 400 by 600 when they work out scissor boxes, projection factors and pixel
        // positions.
        hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~OpenGL() override
    {
        // The back end has to go before its window, because its OpenGL context was made for that
        // window. This body runs before the members are destroyed, so the reference is dropped
        // here by hand.
        pGL = nullptr;
        piGL = OZAutoInterface<IWinGL>();
        if (hWnd)
            DestroyWindow(hWnd);
    }
    // The back end on the window, made directly so that an invalid one can be examined too.
    OZWinGLOGL* Create()
    {
        // The new object starts with a reference of its own and piGL adds another; Release gives
        // the first one back, which leaves piGL as the owner. pGL only borrows and is dangling
        // once a test empties piGL.
        pGL = new OZWinGLOGL(hWnd, 1);
        piGL = OZAutoInterface<IWinGL>(pGL);
        pGL->Release();
        return pGL;
    }
    // An image of the back end from a CPU picture (0xAARRGGBB words), through a PNG file.
    OZAutoInterface<ISurface> Image(uint32_t arg_nWidth, uint32_t arg_nHeight, bool arg_bAlpha,
                                    const std::function<uint32_t(uint32_t, uint32_t)>& arg_fnPixel)
    {
        // The running number gives each picture of a test its own file: image1.png, image2.png and
        // so on.
        return pGL->CreateSurface(oTemp.WritePng(L"image" + std::to_wstring(++nImages) + L".png", arg_nWidth,
                                                 arg_nHeight, arg_bAlpha, arg_fnPixel),
                                  -1, -1);
    }
    // Null when the surface is not one of the OpenGL back end.
    OZSurfaceOGL* OGL(const OZAutoInterface<ISurface>& arg_pi) const
    {
        return dynamic_cast<OZSurfaceOGL*>(arg_pi.PObject());
    }
    // The pixels of the bound framebuffer as 0xAARRGGBB words, rows top-down.
    static std::vector<uint32_t> Read(int32_t arg_nWidth, int32_t arg_nHeight)
    {
        std::vector<uint32_t> vRows(static_cast<size_t>(arg_nWidth) * arg_nHeight);
        // A row of four-byte pixels is always a multiple of four bytes, so the rows arrive without
        // padding and vRows can be indexed by width alone.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Bytes in the order blue, green, red, alpha form 0xAARRGGBB words on a little-endian
        // machine.
        glReadPixels(0, 0, arg_nWidth, arg_nHeight, GL_BGRA, GL_UNSIGNED_BYTE, vRows.data());
        std::vector<uint32_t> v(vRows.size());
        // OpenGL delivers the bottom row first, so output row y comes from row height - 1 - y:
        // with 32 rows, row 0 is taken from row 31.
        for (int32_t y = 0; y < arg_nHeight; ++y)
            std::memcpy(&v[static_cast<size_t>(y) * arg_nWidth],
                        &vRows[static_cast<size_t>(arg_nHeight - 1 - y) * arg_nWidth],
                        static_cast<size_t>(arg_nWidth) * 4);
        return v;
    }
    static void SavePng(const std::vector<uint32_t>& arg_rv, uint32_t arg_nWidth, uint32_t arg_nHeight,
                        const wchar_t* arg_pszName)
    {
        GraphicsTest::SavePng(arg_pszName, arg_nWidth, arg_nHeight, true,
                              [&](uint32_t x, uint32_t y) { return arg_rv[static_cast<size_t>(y) * arg_nWidth + x]; });
    }

    // Declared first, so it is built before everything else and destroyed last, after the back end
    // that used the seams has gone.
    SeamReset oSeams;
    GraphicsTest::LogCapture oLog;
    GraphicsTest::TempFolder oTemp;
    HWND hWnd = nullptr;
    OZWinGLOGL* pGL = nullptr;
    OZAutoInterface<IWinGL> piGL;
    int nImages = 0;
};

}   // namespace

TEST_F(OpenGL, StartsWithItsContextDescriptionAndDefaultEffectAndLetsGoOfTheContext)
{
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(IsAvailable(eAPI_OGL), 1u);
    // Made through the public factory instead of Create, so the fixture's own pGL stays null in
    // this test.
    OZAutoInterface<IWinGL> piMade = CreateWinGL(eAPI_OGL, hWnd, 1);
    ASSERT_TRUE(piMade.IsValid());
    OZWinGLOGL* p = dynamic_cast<OZWinGLOGL*>(piMade.PObject());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), p->GetContext());
    const OZStrW sVersion =
        OZString::MultiByteToWide(reinterpret_cast<const char*>(glGetString(GL_VERSION)), OZString::kEncodingAnsi);
    ASSERT_FALSE(sVersion.empty());
    EXPECT_EQ(piMade->GetDescription(), L"OpenGL " + sVersion + L", SM3.0");
    EXPECT_EQ(piMade->GetShaderModel(), 4u);
    EXPECT_NE(p->GetDefaultEffect(), nullptr);
    EXPECT_EQ(p->GetCurrentEffect(), p->GetDefaultEffect());
    // The default effect runs the GLSL technique: the Direct3D ones have no device here.
    OZFxBase* pDefault = dynamic_cast<OZFxBase*>(p->GetDefaultEffect());
    ASSERT_NE(pDefault, nullptr);
    EXPECT_STREQ(cgGetTechniqueName(pDefault->GetStrategy()->GetTechnique()), "OGL_GLSL");
    EXPECT_EQ(oLog.Count(L"OGL Initialized"), 1u);
    // The separate blend: colour by source alpha, target alpha accumulating coverage.
    GLint nSourceAlpha = 0;
    // The name asks for the factor applied to source alpha. With one minus target alpha, a source
    // alpha of 0.5 adds 0.5 to an empty target and nothing to a fully covered one.
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &nSourceAlpha);
    EXPECT_EQ(nSourceAlpha, GL_ONE_MINUS_DST_ALPHA);

    // Drops the last reference, which destroys the back end; it must not leave its context current
    // on this thread.
    piMade = OZAutoInterface<IWinGL>();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(OpenGL, FramebufferObjectsAreRequiredButTheExtExtensionAlone)
{
    OZWinGLOGL::_pfnCheckExtension = ExtOnly;
    EXPECT_EQ(Create()->IsValid(), 1u);
    EXPECT_EQ(OZWinGLOGL::_sExts.nResult, 1u);
    piGL = OZAutoInterface<IWinGL>();

    // The table loaded for the first back end would otherwise be reused and the extension check
    // never asked again. Reset also puts the real check back, so the replacement has to be set
    // after it.
    SeamReset::Reset();
    OZWinGLOGL::_pfnCheckExtension = NoFramebuffers;
    EXPECT_EQ(Create()->IsValid(), 0u);
    // The log stores its text HTML-escaped, so an arrow is searched for as -&gt; and a quotation
    // mark as &quot;.
    EXPECT_EQ(oLog.Count(L"-&gt; Not Implemented: OGL: ARB/EXT_framebuffer_object"), 1u);
    EXPECT_EQ(oLog.Count(L"_sExts.Init() -&gt; Not Supported"), 1u);
    piGL = OZAutoInterface<IWinGL>();

    // A missing entry point is named, and the table stays failed.
    SeamReset::Reset();
    OZWinGLOGL::_pfnGetProc = GetProcWithout;
    // The extension check is the driver's own again, so this one entry point is all that is
    // missing.
    s_pszMissingProc = "glCheckFramebufferStatusEXT";
    EXPECT_EQ(Create()->IsValid(), 0u);
    EXPECT_EQ(oLog.Count(L"glCheckFramebufferStatus = (PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC) "
                         L"wglGetProcAddress(&quot;glCheckFramebufferStatusEXT&quot;) -&gt; Not Supported"),
              1u);
}

TEST_F(OpenGL, WithoutSeparateBlendingItStartsWithPlainAlphaBlendingAndOneError)
{
    OZWinGLOGL::_pfnGetProc = GetProcWithout;
    // Unlike a missing framebuffer function this does not make the back end invalid; it logs the
    // failure once and falls back.
    s_pszMissingProc = "glBlendFuncSeparate";
    EXPECT_EQ(Create()->IsValid(), 1u);
    EXPECT_EQ(oLog.Count(L"glBlendFuncSeparate = (PFNGLBLENDFUNCSEPARATEPROC)wglGetProcAddress("), 1u);
    GLint nSourceAlpha = 0, nDestinationRgb = 0;
    // Without the separate function one pair of factors serves colour and alpha alike. Half
    // opacity over an empty target then leaves an alpha of 0.5 * 0.5 = 0.25, where separate
    // blending leaves 0.5.
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &nSourceAlpha);
    glGetIntegerv(GL_BLEND_DST_RGB, &nDestinationRgb);
    EXPECT_EQ(nSourceAlpha, GL_SRC_ALPHA);
    EXPECT_EQ(nDestinationRgb, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(OpenGL, TheProbeLoadsTheExtensionTableOncePerProcess)
{
    // No name is set as missing, so this replacement only counts. One function of the table is
    // enough to tell how often the whole table is loaded.
    OZWinGLOGL::_pfnGetProc = GetProcWithout;
    s_pszCountedProc = "glBindRenderbufferEXT";
    // The fixture has emptied the table, so the first call loads it; the second must answer from
    // what is there, which keeps the count at 1.
    EXPECT_EQ(OZWinGLOGL::IsAvailable(), 1u);
    EXPECT_EQ(OZWinGLOGL::IsAvailable(), 1u);
    EXPECT_EQ(s_nProcCalls, 1u);
    // A back end made afterwards reuses the table.
    EXPECT_EQ(Create()->IsValid(), 1u);
    EXPECT_EQ(s_nProcCalls, 1u);
}

TEST_F(OpenGL, ScissorAndViewportCountRowsFromTheBottom)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    ASSERT_EQ(pGL->GetWindowSurface()->GetHeight(), 600u);
    const RECT6 rc(10, 20, 100, 50);
    pGL->SetClip(rc, 0);
    GLint anBox[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, anBox);
    // The rectangle starts 20 rows from the top and is 50 high, so its lower edge lies 600 - 20 -
    // 50 = 530 rows above the bottom of the window.
    EXPECT_EQ(std::vector<GLint>(anBox, anBox + 4), (std::vector<GLint>{10, 530, 100, 50}));
    pGL->SetViewport(rc, 0);
    glGetIntegerv(GL_VIEWPORT, anBox);
    EXPECT_EQ(std::vector<GLint>(anBox, anBox + 4), (std::vector<GLint>{10, 530, 100, 50}));
    // On a render target the target's own height counts.
    OZAutoInterface<ISurface> piTarget = pGL->CreateSurfaceSized(256, 128);
    piTarget->BeginRender(1, 0);
    pGL->SetClip(rc, 0);
    glGetIntegerv(GL_SCISSOR_BOX, anBox);
    // The same rectangle on a target 128 high: 128 - 20 - 50 = 58.
    EXPECT_EQ(std::vector<GLint>(anBox, anBox + 4), (std::vector<GLint>{10, 58, 100, 50}));
    // Ends the pass begun above, so that the target is not left bound when it is released.
    piTarget->EndRender();
}

TEST_F(OpenGL, RenderStatesReachOpenGLOnlyWhenTheyChange)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    // Replaced only after the start-up, so the calls that set the initial state are not counted.
    OZWinGLOGL::_sCalls.pfnEnable = CountEnable;
    OZWinGLOGL::_sCalls.pfnDisable = CountDisable;
    OZWinGLOGL::_sCalls.pfnPolygonMode = CountPolygonMode;
    // 2D start: no depth, scissor on, no culling, filled.
    const RENDERSTATE o3D = {kRenderAll, 1, 0, 1, 1};
    s_nStateCalls = 0;
    pGL->SetRenderState(o3D, 0);
    // All four values differ from the 2D start, and each costs one call: enable depth, disable
    // scissor, enable culling, set the polygon mode.
    EXPECT_EQ(s_nStateCalls, 4u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint anMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, anMode);
    EXPECT_EQ(anMode[0], GL_LINE);
    s_nStateCalls = 0;
    pGL->SetRenderState(o3D, 0);
    // Scissor and wireframe differ from the current state here, but the mask names only depth and
    // culling, and both of those are 1 already. Nothing may reach OpenGL.
    pGL->SetRenderState(RENDERSTATE{kRenderDepth | kRenderCull, 1, 1, 1, 0}, 0);
    EXPECT_EQ(s_nStateCalls, 0u);
    // Pushing and popping puts the device back.
    pGL->SetRenderState(RENDERSTATE{kRenderDepth, 0, 0, 0, 0}, 1);
    // Only depth is named and goes from 1 to 0, hence a single glDisable.
    EXPECT_EQ(s_nStateCalls, 1u);
    // Takes the pushed 0 off again, so the 1 beneath it has to be sent to the device, not just
    // remembered.
    pGL->PopRenderState(kRenderDepth);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OpenGL, ARenderTargetHasAFramebufferWithDepthAndItsImageIsReadUpsideDown)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    OZAutoInterface<ISurface> piTarget = pGL->CreateSurfaceSized(256, 128);
    OZSurfaceOGL* pTarget = OGL(piTarget);
    // A surface costs no framebuffer until it is first rendered to; BeginRender below makes it.
    EXPECT_EQ(pTarget->GetFramebuffer(), OZSurfaceOGL::kNone);
    piTarget->BeginRender(1, 1);
    ASSERT_NE(pTarget->GetFramebuffer(), OZSurfaceOGL::kNone);
    ASSERT_NE(pTarget->GetRenderbuffer(), OZSurfaceOGL::kNone);
    // This query function is fetched by the test itself, just for looking at the depth buffer.
    auto pfnParameter = reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glGetRenderbufferParameterivEXT")));
    ASSERT_NE(pfnParameter, nullptr);
    // The parameter queries speak of the renderbuffer bound at that moment, so the target's own
    // must be bound first.
    OZWinGLOGL::_sExts.glBindRenderbuffer(GL_RENDERBUFFER_EXT, pTarget->GetRenderbuffer());
    GLint nWidth = 0, nHeight = 0, nFormat = 0;
    pfnParameter(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &nWidth);
    pfnParameter(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &nHeight);
    pfnParameter(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &nFormat);
    EXPECT_EQ(nWidth, 256);
    EXPECT_EQ(nHeight, 128);
    EXPECT_EQ(nFormat, GL_DEPTH_COMPONENT16);
    GLint nFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &nFramebuffer);
    EXPECT_EQ(static_cast<uint32_t>(nFramebuffer), pTarget->GetFramebuffer());
    // Nothing has been drawn yet, so colour 0 and, below, depth 1.0, the far end, are what
    // BeginRender must have left.
    EXPECT_EQ(Read(256, 128)[0], 0u);
    GLfloat fDepth = 0.0f;
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    EXPECT_FLOAT_EQ(fDepth, 1.0f);
    piTarget->EndRender();
    // Framebuffer 0 is the window's own, so later draws go to the window again.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &nFramebuffer);
    EXPECT_EQ(nFramebuffer, 0);

    // Drawn as an image, the target's texture coordinates run upside down; a loaded image's do not.
    auto T = [&] {
        // A vertex takes 12 floats and its vertical texture coordinate is the second of them, so
        // the four vertices have theirs at 1, 13, 25 and 37.
        const float* pf = pGL->GetQuadBuffer();
        return std::vector<float>{pf[1], pf[13], pf[25], pf[37]};
    };
    // OpenGL keeps the bottom row of what it rendered first, while an uploaded picture has its top
    // row first. Turning the coordinate round for targets makes both appear upright.
    piTarget->Draw(QUAD::FromRect(0, 0, 64, 32), nullptr);
    EXPECT_EQ(T(), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
    OZAutoInterface<ISurface> piImage = Image(4, 4, true, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    ASSERT_TRUE(piImage.IsValid());
    piImage->Draw(QUAD::FromRect(0, 0, 64, 32), nullptr);
    EXPECT_EQ(T(), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(OpenGL, TheTextureFormatFollowsTheAlphaModeAndUploadsDropTheCpuImage)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    // Asks the driver which format it really chose for the top level, then unbinds, so the query
    // leaves no texture bound.
    auto Format = [](OZSurfaceOGL* arg_p) {
        GLint nFormat = 0;
        glBindTexture(GL_TEXTURE_2D, arg_p->GetTexture());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &nFormat);
        glBindTexture(GL_TEXTURE_2D, 0);
        return nFormat;
    };
    OZAutoInterface<ISurface> piRgba =
        Image(8, 4, true, [](uint32_t x, uint32_t) { return x < 4 ? 0x80FF0000u : 0xFF0000FFu; });
    OZAutoInterface<ISurface> piRgb = Image(8, 4, false, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    ASSERT_TRUE(piRgba.IsValid() && piRgb.IsValid());
    for (OZSurfaceOGL* p : {OGL(piRgba), OGL(piRgb)})
    {
        // Until the upload the picture exists only as the CPU image and there is no texture; after
        // _Update it is the other way round.
        EXPECT_NE(p->GetPrototype(), nullptr);
        EXPECT_EQ(p->GetTexture(), OZSurfaceOGL::kNone);
        p->_Update();
        EXPECT_EQ(p->GetPrototype(), nullptr);
        ASSERT_NE(p->GetTexture(), OZSurfaceOGL::kNone);
    }
    EXPECT_EQ(Format(OGL(piRgba)), GL_RGBA8);
    EXPECT_EQ(Format(OGL(piRgb)), GL_RGB8);

    // A material with no opacity draws nothing: the quad buffer keeps what the last draw left.
    piRgba->Draw(QUAD::FromRect(5, 6, 8, 4), nullptr);
    // Float 9 is the horizontal position of the first vertex. The two draws are placed at 5 and
    // 50, so a second draw that got through would change it.
    const float fX = pGL->GetQuadBuffer()[9];
    // The argument is the opacity. The image is still put into its slot, so that only the opacity
    // can be what stops the draw.
    MATERIAL oInvisible(0.0f);
    oInvisible.textures[1] = OZAutoInterface<ISurface>(piRgb.PObject());
    piRgb->Draw(QUAD::FromRect(50, 60, 8, 4), &oInvisible);
    EXPECT_EQ(pGL->GetQuadBuffer()[9], fX);
}

// Draws through the default effect into a render target and reads the pixels back; also draws a
// frame of the kinds of draw the GUI makes onto the window and keeps it as a PNG.
TEST_F(OpenGL, ImagesDrawnThroughGlslEffectsReadBackExactly)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    const uint32_t anColours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // Integer division turns the 4 by 4 pixels into four 2 by 2 blocks: pixel (3, 0) gives 0 * 2 +
    // 1, the green one.
    OZAutoInterface<ISurface> piQuadrants =
        Image(4, 4, true, [&](uint32_t x, uint32_t y) { return anColours[(y / 2) * 2 + x / 2]; });
    ASSERT_TRUE(piQuadrants.IsValid());
    OZAutoInterface<ISurface> piTarget = pGL->CreateSurfaceSized(64, 32);
    piTarget->BeginRender(1, 0);
    // Covers columns 10 to 13 and rows 6 to 9. The cases below check the four corners and also the
    // pixels just outside, where an offset of one pixel would show.
    piQuadrants->DrawAt(10, 6, nullptr);
    MATERIAL oHalf(0.5f);
    oHalf.textures[1] = OZAutoInterface<ISurface>(piQuadrants.PObject());
    piQuadrants->DrawAt(30, 6, &oHalf);
    // Read takes the framebuffer bound at the moment, so it must run before EndRender switches
    // back to the window.
    const std::vector<uint32_t> v = Read(64, 32);
    piTarget->EndRender();
    auto At = [&](int x, int y) { return v[static_cast<size_t>(y) * 64 + x]; };
    const struct
    {
        int x, y;
        uint32_t nExpected;
    } aCases[] = {
        {10, 6, 0xFFFF0000u},
        {13, 6, 0xFF00FF00u},
        {10, 9, 0xFF0000FFu},
        {13, 9, 0xFFFFFFFFu},
        {9, 6, 0u},
        {14, 9, 0u},
        {10, 10, 0u},
        // Half opacity over a transparent target: colour by source alpha, alpha as coverage.
        {30, 6, 0x80800000u},
        {33, 9, 0x80808080u},
    };
    // Compared with a tolerance because half of 255 is 127.5, which may come back as 0x7F or as
    // 0x80.
    for (const auto& c : aCases)
        EXPECT_TRUE(ScreenshotCheck::NearArgb(At(c.x, c.y), c.nExpected))
            << c.x << "," << c.y << ": " << std::hex << At(c.x, c.y);

    // The target drawn back onto the window keeps its orientation.
    pGL->Clear();
    // Target pixel (10, 6) lands at (110, 206) in the window and (13, 9) at (113, 209). Those are
    // the red and the white corner checked below, which would change places if the picture were
    // flipped and mirrored.
    piTarget->DrawAt(100, 200, nullptr);
    // A grey frame four pixels wide around a light inside of 8 by 8, matching the margins set
    // below.
    OZAutoInterface<ISurface> piPanel = Image(16, 16, true, [](uint32_t x, uint32_t y) {
        return (x < 4 || x >= 12 || y < 4 || y >= 12) ? 0xFF404040u : 0xFFC0C0C0u;
    });
    piPanel->SetMarginX(4);
    piPanel->SetMarginY(4);
    // The frame stays 4 wide, so the inside covers columns 24 to 215 and rows 304 to 355. The
    // samples at (21, 301) and (218, 357) are thus frame, and (24, 330) and (120, 304) the first
    // column and row inside it.
    piPanel->Draw(QUAD::FromRect(20, 300, 200, 60), nullptr);
    const uint32_t nRed = 0xC0FF0000u;
    pGL->FillRect(RECT6(250, 300, 40, 40), &nRed);
    // From here on a pixel is found at row * 400 + column, with rows counted from the top.
    const std::vector<uint32_t> vWindow = Read(400, 600);
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[206 * 400 + 110], 0xFFFF0000u))
        << std::hex << vWindow[206 * 400 + 110];
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[209 * 400 + 113], 0xFFFFFFFFu))
        << std::hex << vWindow[209 * 400 + 113];
    // The nine-patch keeps its 4-pixel border and stretches the inside.
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[301 * 400 + 21], 0xFF404040u)) << std::hex << vWindow[301 * 400 + 21];
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[330 * 400 + 120], 0xFFC0C0C0u))
        << std::hex << vWindow[330 * 400 + 120];
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[357 * 400 + 218], 0xFF404040u))
        << std::hex << vWindow[357 * 400 + 218];
    // The stretched inside reaches the border without taking any of its grey: the first inside
    // column and row read the inside's own texels.
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[330 * 400 + 24], 0xFFC0C0C0u)) << std::hex << vWindow[330 * 400 + 24];
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[304 * 400 + 120], 0xFFC0C0C0u))
        << std::hex << vWindow[304 * 400 + 120];
    // An alpha of 0xC0 is about 0.75, so full red over the cleared window becomes 255 * 192 / 255
    // = 0xC0, and the alpha itself arrives as coverage 0xC0.
    EXPECT_TRUE(ScreenshotCheck::NearArgb(vWindow[320 * 400 + 260], 0xC0C00000u))
        << std::hex << vWindow[320 * 400 + 260];
    SavePng(vWindow, 400, 600, L"OpenGLFrame.png");
}

TEST_F(OpenGL, EveryEffectSourceCompilesAndLinksAsGlsl)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    // An empty name takes the effect's default source; the named entries run other sources under
    // the same effect kind.
    const struct
    {
        eFX eId;
        const wchar_t* pszName;
    } aCases[] = {
        {eFX_Default, L""},
        {eFX_Default, L"fxForm.cgfx"},
        {eFX_Lambert, L""},
        {eFX_Phong, L""},
        {eFX_Phong, L"fxPhongBump.cgfx"},
        {eFX_Phong, L"fxPhongBump3d.cgfx"},
        {eFX_Phong, L"fxBatteryLight.cgfx"},
        {eFX_RadialBlur, L""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.eId << " "
                                        << OZString::WideToMultiByte(c.pszName, OZString::kEncodingAnsi));
        OZAutoInterface<IFxBase> piEffect = pGL->CreateEffect(c.eId, c.pszName);
        // Effects are compiled in the same Cg context as the default effect, so its last listing
        // holds the compiler's words on the effect just tried. It is fetched at once, before later
        // Cg calls can replace it.
        const char* pszListing =
            cgGetLastListing(dynamic_cast<OZFxBase*>(pGL->GetDefaultEffect())->GetStrategy()->GetContext());
        ASSERT_TRUE(piEffect.IsValid()) << (pszListing ? pszListing : "");
        OZFxBase* pEffect = dynamic_cast<OZFxBase*>(piEffect.PObject());
        EXPECT_STREQ(cgGetTechniqueName(pEffect->GetStrategy()->GetTechnique()), "OGL_GLSL");
        // Bound and drawn with: nothing the driver refuses.
        piEffect->Begin();
        OZAutoInterface<ISurface> piImage = pGL->CreateSurfaceSized(4, 4);
        const uint32_t nWhite = 0xFFFFFFFFu;
        // Gives the new image pixels, so that the draw has a picture to upload and show.
        piImage->FillRect(0, 0, 4, 4, &nWhite);
        piImage->DrawAt(0, 0, nullptr);
        piEffect->End();
        // OpenGL keeps an error until it is asked for, so this covers the earlier calls of the
        // round as well as the draw itself.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The Gaussian blur has no source here: it fails as it does on every back end.
    EXPECT_FALSE(pGL->CreateEffect(eFX_GaussianBlur, L"").IsValid());
}

// Each texture unit keeps the texture set on it while the later slots' images upload (and take
// their anisotropy): the ambient map on unit 0 is still there when the draw runs.
TEST_F(OpenGL, UploadsOfLaterSlotsLeaveTheEarlierUnitsBound)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    // The Windows OpenGL library exports only version 1.1 functions by name; later ones such as
    // this must be asked for while a context is current.
    auto pfnActiveTexture =
        reinterpret_cast<PFNGLACTIVETEXTUREPROC>(reinterpret_cast<void*>(wglGetProcAddress("glActiveTexture")));
    ASSERT_NE(pfnActiveTexture, nullptr);
    OZAutoInterface<IFxBase> piBump = pGL->CreateEffect(eFX_Phong, L"fxPhongBump.cgfx");
    ASSERT_TRUE(piBump.IsValid());
    std::vector<OZAutoInterface<ISurface>> vImages;
    for (uint32_t i = 0; i < 4; ++i)
        vImages.push_back(
            Image(2, 2, true, [i](uint32_t, uint32_t) { return 0xFF000000u | (0x40u << (8 * (i % 3))); }));
    MATERIAL oMaterial;
    for (uint32_t i = 0; i < 4; ++i)
        oMaterial.textures[i] = vImages[i];
    // The ambient map is already a texture; the others upload during the material step.
    OGL(vImages[0])->_Update();
    ASSERT_NE(OGL(vImages[0])->GetTexture(), OZSurfaceOGL::kNone);
    // A raised anisotropy makes each upload set a texture parameter too, which works on whatever
    // texture is bound and so could disturb a unit already set.
    pGL->SetAnisotropy(pGL->GetMaxAnisotropy());
    piBump->Begin();
    // Runs the material step without drawing, so the bindings can be looked at exactly as a draw
    // would find them.
    EXPECT_NE(pGL->_ApplyEffect(oMaterial) & kFxTextureBound, 0u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // The binding query answers for the active unit only, so each unit is selected before it
        // is asked.
        pfnActiveTexture(GL_TEXTURE0 + i);
        GLint nBound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
        EXPECT_EQ(static_cast<uint32_t>(nBound), OGL(vImages[i])->GetTexture());
    }
    // Leaves unit 0 active, since code that binds a texture without choosing a unit would
    // otherwise work on unit 3.
    pfnActiveTexture(GL_TEXTURE0);
    piBump->End();
}

// A GLSL technique counts only when its pair compiles and links in the current context; the walk
// goes on to the next one.
TEST_F(OpenGL, AGlslTechniqueThatDoesNotCompileOrLinkIsPassedOver)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    // The techniques are tried from top to bottom. In the first, both programs compile, but one
    // writes TEXCOORD0 as float2 and the other reads it as float4, so they do not link. The second
    // calls a function that does not exist, and the third is sound.
    const std::string sSource = R"(
cbuffer g_sBufferVSDef : BUFFER[0]
{
    float4x4 matWorldViewProj;
};
sampler2D g_samplerDiff : TEXUNIT1;
struct VS_INPUT
{
    float3 position : POSITION;
    float2 texcoord : TEXCOORD0;
    float4 color : COLOR0;
};
struct VS_OUTPUT
{
    float2 texcoord : TEXCOORD0;
    float4 position : SV_Position;
};
struct PS_WIDE
{
    float4 texcoord : TEXCOORD0;
};
struct PS_INPUT
{
    float2 texcoord : TEXCOORD0;
};
VS_OUTPUT mainVS(VS_INPUT IN)
{
    VS_OUTPUT OUT;
    OUT.position = mul(matWorldViewProj, float4(IN.position, 1.0f));
    OUT.texcoord = IN.texcoord;
    return OUT;
}
float4 mainWide(PS_WIDE IN) : SV_Target
{
    return tex2D(g_samplerDiff, IN.texcoord.xy);
}
float4 mainUnknown(PS_INPUT IN) : SV_Target
{
    return noSuchFunction(IN.texcoord);
}
float4 mainPS(PS_INPUT IN) : SV_Target
{
    return saturate(tex2D(g_samplerDiff, IN.texcoord) * 2.0);
}
technique NOT_LINKED { pass P0 { VertexProgram = compile glslv mainVS(); FragmentProgram = compile glslf mainWide(); } }
technique NOT_COMPILED { pass P0 { VertexProgram = compile glslv mainVS(); FragmentProgram = compile glslf mainUnknown(); } }
technique GOOD { pass P0 { VertexProgram = compile glslv mainVS(); FragmentProgram = compile glslf mainPS(); } }
)";
    oTemp.Write(L"walk.cgfx", sSource);
    OZAutoInterface<IFxBase> piEffect = pGL->CreateEffect(eFX_Default, oTemp.File(L"walk.cgfx"));
    ASSERT_TRUE(piEffect.IsValid());
    OZFxBase* pEffect = dynamic_cast<OZFxBase*>(piEffect.PObject());
    EXPECT_STREQ(cgGetTechniqueName(pEffect->GetStrategy()->GetTechnique()), "GOOD");
    // Both bad techniques are reported as not valid, and each with its own cause: one failed link
    // and one failed compilation. A changed order of the techniques in the source could hide a
    // failure behind the good one.
    EXPECT_EQ(oLog.Count(L"Can't validate Technique for &quot;" + oTemp.File(L"walk.cgfx") + L"&quot;"), 2u);
    EXPECT_EQ(oLog.Count(L"did not link"), 1u);
    EXPECT_EQ(oLog.Count(L"mainUnknown did not compile for glslf"), 1u);
}

// The CPU image goes with each upload: drawing before the first upload lands on the loaded image,
// drawing after it starts from a blank one.
TEST_F(OpenGL, DrawingAfterAnUploadStartsFromABlankImage)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    OZAutoInterface<ISurface> piImage = Image(8, 8, true, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    ASSERT_TRUE(piImage.IsValid());
    OZSurfaceOGL* p = OGL(piImage);
    // Reads the texture itself and not a framebuffer, so nothing is flipped: row 0 is the first
    // row uploaded. The whole 8 by 8 image is fetched each time, hence 64 words.
    auto Texel = [&](int x, int y) {
        std::vector<uint32_t> v(64);
        glBindTexture(GL_TEXTURE_2D, p->GetTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, v.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return v[static_cast<size_t>(y) * 8 + x];
    };
    const uint32_t nGreen = 0xFF00FF00u;
    // No upload has happened yet, so the loaded picture is still in memory and the green corner is
    // painted over its blue.
    piImage->FillRect(0, 0, 2, 2, &nGreen);
    p->_Update();
    EXPECT_EQ(Texel(0, 0), nGreen);
    EXPECT_EQ(Texel(5, 5), 0xFF0000FFu);
    piImage->FillRect(6, 6, 2, 2, &nGreen);
    p->_Update();
    EXPECT_EQ(Texel(7, 7), nGreen);
    // The second upload replaces the whole texture, not just the part painted: this corner was
    // green and the middle blue, and both are now 0.
    EXPECT_EQ(Texel(0, 0), 0u);
    EXPECT_EQ(Texel(5, 5), 0u);
}

TEST_F(OpenGL, TheWindowSurfaceTakesANewSizeAtOnce)
{
    ASSERT_EQ(Create()->IsValid(), 1u);
    OZSurface* pWindow = pGL->GetWindowSurface();
    // Projection maps the width onto the range from -1 to 1, a span of 2, so one pixel is 2 / 400
    // wide.
    EXPECT_FLOAT_EQ(pWindow->GetMatrix(kMatrixProjection).m[0], 2.0f / 400.0f);
    // The size is the one the window surface has already, so nothing may be left marked as dirty.
    pWindow->Resize(400, 600, 0);
    EXPECT_EQ(pWindow->GetDirty(), 0u);
    pWindow->Resize(200, 100, 0);
    // No draw or update lies between the resize and this check: the window surface has to take the
    // size in within Resize, matrices and viewport included.
    EXPECT_EQ(pWindow->GetDirty(), 0u);
    EXPECT_EQ(pWindow->GetWidth(), 200u);
    EXPECT_FLOAT_EQ(pWindow->GetMatrix(kMatrixProjection).m[0], 2.0f / 200.0f);
    EXPECT_EQ(pWindow->GetViewport().height, 100);
}
