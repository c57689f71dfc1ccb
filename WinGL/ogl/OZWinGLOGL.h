#pragma once
// The OpenGL back end: a WGL context on the window, the framebuffer-object entry points that render
// targets need, the fixed-function state the program relies on (blending, back-face culling, clear
// colour), render states, clip and viewport in OpenGL's bottom-left convention, and the four quad
// draws of the surfaces from one client-memory vertex buffer. Effects run as GLSL programs through
// the OpenGL strategy.
//
// The rendering context stays current on the thread that made the back end; every OpenGL call of
// the back end, its surfaces and its strategies relies on that.
#include "WinGL/OZWinGL.h"
#include "WinGL/fx/OZCgStrategyOGL.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace WINGL {

class OZSurfaceOGL;

class OZWinGLOGL : public OZWinGL, public ICgHostOGL
{
public:
    // The framebuffer-object entry points, loaded once per process in whichever context is current
    // at the first use.
    struct OGLEXTS
    {
        uint32_t bInitialised = 0;
        uint32_t nResult = 0;
        PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbuffer = nullptr;
        PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffers = nullptr;
        PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffers = nullptr;
        PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffers = nullptr;
        PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorage = nullptr;
        PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebuffer = nullptr;
        PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffers = nullptr;
        PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatus = nullptr;
        PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2D = nullptr;
        PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbuffer = nullptr;

        // Loads the table (framebuffer objects must be listed, every entry point found); the result.
        static uint32_t _Init(OGLEXTS& arg_rTable);
        // Loads the table when it never was; its result.
        uint32_t Ensure();
    };

    // The state calls whose traffic the back end keeps small. Tests swap entries to count calls.
    struct OGLCALLS
    {
        void(APIENTRY* pfnEnable)(GLenum);
        void(APIENTRY* pfnDisable)(GLenum);
        void(APIENTRY* pfnPolygonMode)(GLenum, GLenum);
        void(APIENTRY* pfnScissor)(GLint, GLint, GLsizei, GLsizei);
        void(APIENTRY* pfnViewport)(GLint, GLint, GLsizei, GLsizei);
    };

    // Seams of the tests: how entry points are asked of the driver, and the extension check the
    // table's loading uses.
    using GETPROC = PROC(WINAPI*)(LPCSTR);
    using CHECKEXTENSION = uint32_t (*)(const char*);

    OZWinGLOGL(HWND arg_hWnd, uint32_t arg_b2D);
    ~OZWinGLOGL() override;

    // ---- IRenderTarget / IWinGL ----
    void SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush) override;
    // The base's lock, then the program of the effect on top is bound again.
    void Lock() override;
    // A colour quad (0xAARRGGBB) through the effect on top, from a white image.
    void FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor) override;
    OZStrW GetDescription() override;

    // ---- ICgHostOGL ----
    uint32_t _TextureName(ISurface* arg_piSurface) override;

    // ---- OZWinGL: the base surface's decision tree ends in the quad draws ----
    void _DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial) override;
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;
    void _DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;

    // ---- The quad draws of the surfaces ----
    void _DrawTexQuad(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);
    void _DrawTexQuadRect(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial);
    void _DrawTexQuadFramed(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX,
                            int32_t arg_nMarginY, const MATERIAL& arg_rMaterial);
    void _DrawTexQuadPattern(OZSurfaceOGL* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);

    // 1 when the current context lists the extension.
    static uint32_t CheckExtension(const char* arg_pszName);
    // The probe of WINGL::IsAvailable (2).
    static uint32_t IsAvailable();
    // 1 when the system's OpenGL draws on a hardware device: neither its vendor nor its renderer
    // names a software rasterizer.
    static uint32_t IsOnHardware();

    // The process's table of framebuffer-object entry points.
    static OGLEXTS _sExts;
    static OGLCALLS _sCalls;
    static GETPROC _pfnGetProc;
    static CHECKEXTENSION _pfnCheckExtension;

    // The quad buffer as the last draw left it: 36 vertices of 12 floats (s, t, r, g, b, a, normal,
    // position).
    static constexpr uint32_t kQuadVertices = 36;
    static constexpr uint32_t kFloatsPerVertex = 12;
    const float* GetQuadBuffer() const { return _afQuad; }
    HGLRC GetContext() const override { return _hRC; }
    HDC GetDC() const { return _hDC; }
    // The version text of the driver.
    const OZStrW& GetVersion() const { return _sVersion; }

protected:
    OZCgStrategy* _CreateCgStrategy() override;
    I3dScene* _Create3dScene() override;
    OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZSurface* _CreateSurfaceEmpty() override;
    void _Present(HDC arg_hDC) override;
    void _ApplyScissor(const RECT6& arg_rClip) override;
    void _ApplyViewport(const RECT6& arg_rViewport) override;

private:
    // The question's answer asked on the calling thread's current context, else on a context of a
    // small window of its own made for it; 0 when no context can be made.
    static uint32_t _AskOnProbeContext(uint32_t (*arg_pfnAsk)());
    uint32_t _Init(uint32_t arg_b2D);
    void _LogAdapter();
    // The common steps of every quad draw up to the vertices: false when nothing is to be drawn.
    bool _BeginQuadDraw(OZSurfaceOGL* arg_pSurface, const MATERIAL& arg_rMaterial);
    // One vertex of the quad buffer: the material's colour, normal (0, 0, 1), z 0.
    void _SetVertex(uint32_t arg_nIndex, float arg_fX, float arg_fY, float arg_fS, float arg_fT,
                    const MATERIAL& arg_rMaterial);
    // Four vertices top-left, top-right, bottom-right, bottom-left with their texture rectangle.
    void _SetQuad(const QUAD& arg_rQuad, float arg_fLeft, float arg_fTop, float arg_fRight, float arg_fBottom,
                  const MATERIAL& arg_rMaterial);
    void _DrawVertices(uint32_t arg_nCount);

    HGLRC _hRC = nullptr;
    HDC _hDC = nullptr;
    float _afQuad[kQuadVertices * kFloatsPerVertex];
    OZStrW _sVersion;
    // A white image: the texture of FillRect's colour quads (made on first use).
    OZSurfaceOGL* _pFillSurface = nullptr;
};

}   // namespace WINGL
