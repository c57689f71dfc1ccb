/*
 * Sets up an OpenGL context on a window and maps the back end's render states, clipping and
 * presentation onto it. Framebuffer entry points are loaded once into a table that every instance
 * shares, so a context must be current at the first request. The static questions about the
 * machine borrow the current context or make a short-lived probe window for one. Construction
 * records its success in _bIsValid, and destruction lets surfaces and effects go before the
 * context they live in.
 */
#include "WinGL/ogl/OZWinGLOGL.h"

#include "WinGL/fx/OZFxBase.h"
#include "WinGL/ogl/OZ3dSceneOGL.h"
#include "WinGL/ogl/OZSurfaceOGL.h"
#include "WinGL/WinGLHardware.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace WINGL {

namespace {

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

// The pixel format of the window and of the probe: double-buffered RGBA, 32 colour and 16 depth
// bits, nothing else asked for.
PIXELFORMATDESCRIPTOR PixelFormat()
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    return pfd;
}
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor the driver expects");

OZStrW AnsiText(const GLubyte* arg_pszText)
{
    // glGetString answers null when no context is current; that becomes an empty string.
    if (!arg_pszText)
        return OZStrW();
    return OZString::MultiByteToWide(reinterpret_cast<const char*>(arg_pszText), OZString::kEncodingAnsi);
}

// Loads one entry of the table; logs the first that is missing.
template <class T>
bool LoadEntry(T& arg_rpfn, const char* arg_pszMember, const char* arg_pszType, const char* arg_pszName)
{
    arg_rpfn = reinterpret_cast<T>(reinterpret_cast<void*>(OZWinGLOGL::_pfnGetProc(arg_pszName)));
    if (arg_rpfn)
        return true;
    const std::string sText = std::string(arg_pszMember) + " = (" + arg_pszType + ") wglGetProcAddress(\"" +
                              arg_pszName + "\") -> Not Supported";
    OZLog::Write(0, OZString::MultiByteToWide(sText, OZString::kEncodingAnsi), L"OZWinGLOGL::OGLEXTS::_Init", __LINE__,
                 OZLog::kError);
    return false;
}

}   // namespace

OZWinGLOGL::OGLEXTS OZWinGLOGL::_sExts;
// The order must follow the members of OGLCALLS: glEnable and glDisable share a signature, as do
// glScissor and glViewport, so a swap would still compile.
OZWinGLOGL::OGLCALLS OZWinGLOGL::_sCalls = {glEnable, glDisable, glPolygonMode, glScissor, glViewport};
OZWinGLOGL::GETPROC OZWinGLOGL::_pfnGetProc = wglGetProcAddress;
OZWinGLOGL::CHECKEXTENSION OZWinGLOGL::_pfnCheckExtension = OZWinGLOGL::CheckExtension;

// ---- The extension table ----

uint32_t OZWinGLOGL::OGLEXTS::_Init(OGLEXTS& t)
{
    if (!_pfnCheckExtension("GL_ARB_framebuffer_object") && !_pfnCheckExtension("GL_EXT_framebuffer_object"))
    {
        OZLog::Write(0,
                     L"OZWinGLOGL::CheckExtension(\"GL_ARB_framebuffer_object\") || "
                     L"OZWinGLOGL::CheckExtension(\"GL_EXT_framebuffer_object\") -> Not Implemented: OGL: "
                     L"ARB/EXT_framebuffer_object",
                     L"OZWinGLOGL::OGLEXTS::_Init", __LINE__, OZLog::kError);
        return 0;
    }
    // Always the EXT names: every driver that has the ARB extension answers them too.
    const bool bAll =
        LoadEntry(t.glBindRenderbuffer, "glBindRenderbuffer", "PFNGLBINDRENDERBUFFEREXTPROC",
                  "glBindRenderbufferEXT") &&
        LoadEntry(t.glDeleteRenderbuffers, "glDeleteRenderbuffers", "PFNGLDELETERENDERBUFFERSEXTPROC",
                  "glDeleteRenderbuffersEXT") &&
        LoadEntry(t.glGenRenderbuffers, "glGenRenderbuffers", "PFNGLGENRENDERBUFFERSEXTPROC",
                  "glGenRenderbuffersEXT") &&
        LoadEntry(t.glGenFramebuffers, "glGenFramebuffers", "PFNGLGENFRAMEBUFFERSEXTPROC", "glGenFramebuffersEXT") &&
        LoadEntry(t.glRenderbufferStorage, "glRenderbufferStorage", "PFNGLRENDERBUFFERSTORAGEEXTPROC",
                  "glRenderbufferStorageEXT") &&
        LoadEntry(t.glBindFramebuffer, "glBindFramebuffer", "PFNGLBINDFRAMEBUFFEREXTPROC", "glBindFramebufferEXT") &&
        LoadEntry(t.glDeleteFramebuffers, "glDeleteFramebuffers", "PFNGLDELETEFRAMEBUFFERSEXTPROC",
                  "glDeleteFramebuffersEXT") &&
        LoadEntry(t.glCheckFramebufferStatus, "glCheckFramebufferStatus", "PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC",
                  "glCheckFramebufferStatusEXT") &&
        LoadEntry(t.glFramebufferTexture2D, "glFramebufferTexture2D", "PFNGLFRAMEBUFFERTEXTURE2DEXTPROC",
                  "glFramebufferTexture2DEXT") &&
        LoadEntry(t.glFramebufferRenderbuffer, "glFramebufferRenderbuffer", "PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC",
                  "glFramebufferRenderbufferEXT");
    // The chain stops at the first missing entry, so only that one is logged. Entries loaded
    // before it stay filled, which is why callers must go by Ensure and not by a single pointer.
    return bAll ? 1 : 0;
}

uint32_t OZWinGLOGL::OGLEXTS::Ensure()
{
    if (!bInitialised)
    {
        // The answer, a failure included, is kept for the life of the process. wglGetProcAddress
        // needs a current context, so a first call without one would leave 0 for good.
        bInitialised = 1;
        nResult = _Init(*this);
    }
    return nResult;
}

uint32_t OZWinGLOGL::CheckExtension(const char* arg_pszName)
{
    if (!arg_pszName || !*arg_pszName)
        return 0;
    // OpenGL 3.0 and later list the extensions one name at a time; older drivers offer only a
    // single string.
    const PFNGLGETSTRINGIPROC pfnGetStringi =
        reinterpret_cast<PFNGLGETSTRINGIPROC>(reinterpret_cast<void*>(_pfnGetProc("glGetStringi")));
    if (!pfnGetStringi)
    {
        OZLog::Write(0, L"glGetStringi = (PFNGLGETSTRINGIPROC)wglGetProcAddress(\"glGetStringi\") -> Not Supported",
                     L"OZWinGLOGL::CheckExtension", __LINE__, OZLog::kWarning);
        const char* pszAll = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return pszAll && std::strstr(pszAll, arg_pszName) ? 1 : 0;
    }
    GLint nCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &nCount);
    for (GLint i = 0; i < nCount; ++i)
    {
        const char* psz = reinterpret_cast<const char*>(pfnGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // Whole names are compared, so GL_EXT_texture does not match GL_EXT_texture3D.
        if (psz && std::strcmp(psz, arg_pszName) == 0)
            return 1;
    }
    return 0;
}

uint32_t OZWinGLOGL::_AskOnProbeContext(uint32_t (*arg_pfnAsk)())
{
    // A current context is used as it is and left current; the probe is made only without one.
    if (wglGetCurrentDC() && wglGetCurrentContext())
        return arg_pfnAsk();
    for (const wchar_t* pszLibrary : {L"OpenGL32.dll", L"GLU32.dll"})
    {
        HMODULE hLibrary = LoadLibraryW(pszLibrary);
        if (!hLibrary)
            return 0;
        // Freed at once: the loop only tests that both libraries can be loaded before a window is
        // made.
        FreeLibrary(hLibrary);
    }
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    const OZStrW sClassName = ProbeClassName();
    WNDCLASSW sClass = {};
    sClass.lpfnWndProc = DefWindowProcW;
    sClass.hInstance = hInstance;
    sClass.lpszClassName = sClassName.c_str();
    if (!RegisterClassW(&sClass))
        return 0;
    // Without WS_VISIBLE the window does not appear; it exists because the context is made from a
    // window's device context.
    HWND hWnd = CreateWindowExW(0, sClassName.c_str(), L"", 0, 0, 0, 128, 128, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
    {
        UnregisterClassW(sClassName.c_str(), hInstance);
        return 0;
    }
    HDC hDC = ::GetDC(hWnd);
    const PIXELFORMATDESCRIPTOR pfd = PixelFormat();
    // The format has to be set before wglCreateContext. It is described the same way as the real
    // window's, since addresses from wglGetProcAddress are shared only among contexts of one pixel
    // format, and the table filled here is used later by _Init.
    SetPixelFormat(hDC, ChoosePixelFormat(hDC, &pfd), &pfd);
    HGLRC hRC = wglCreateContext(hDC);
    uint32_t nResult = 0;
    if (hRC && wglMakeCurrent(hDC, hRC))
        nResult = arg_pfnAsk();
    // Undone in reverse order: the context is released before it is deleted, and the class can be
    // unregistered only once its window is gone.
    wglMakeCurrent(nullptr, nullptr);
    if (hRC)
        wglDeleteContext(hRC);
    ReleaseDC(hWnd, hDC);
    DestroyWindow(hWnd);
    UnregisterClassW(sClassName.c_str(), hInstance);
    return nResult;
}

uint32_t OZWinGLOGL::IsAvailable()
{
    // Asking also fills the shared table, so a later _Init finds the result ready.
    return _AskOnProbeContext([] { return _sExts.Ensure(); });
}

uint32_t OZWinGLOGL::IsOnHardware()
{
    // An answer of 0 means either a software renderer or that no probe context could be made.
    return _AskOnProbeContext([]() -> uint32_t {
        for (const GLenum eName : {GL_VENDOR, GL_RENDERER})
        {
            if (_NamesSoftwareRenderer(AnsiText(glGetString(eName))))
                return 0;
        }
        return 1;
    });
}

// ---- Construction ----

OZWinGLOGL::OZWinGLOGL(HWND arg_hWnd, uint32_t arg_b2D) : OZWinGL(arg_hWnd)
{
    for (uint32_t i = 0; i < kQuadVertices; ++i)
    {
        float* p = _afQuad + i * kFloatsPerVertex;
        std::fill(p, p + kFloatsPerVertex, 0.0f);
        // Floats 2 to 5 are the colour in the T2F_C4F_N3F_V3F layout, so a vertex starts opaque
        // white with everything else 0.
        p[2] = p[3] = p[4] = p[5] = 1.0f;
    }
    _nShaderModel = 4;
    // A constructor has no return value, so the outcome is kept here. After a failure the object
    // still holds its device context, and perhaps its GL context, until the destructor frees them.
    _bIsValid = _Init(arg_b2D);
}

OZWinGLOGL::~OZWinGLOGL()
{
    // Surfaces and effects go while their context is current.
    if (_hRC && wglGetCurrentContext() != _hRC)
        wglMakeCurrent(_hDC, _hRC);
    // Goes before _Teardown and the context: a surface deletes its GL names only while it has an
    // owner, and the deletion needs the context current.
    if (_pFillSurface)
    {
        _pFillSurface->Release();
        _pFillSurface = nullptr;
    }
    _Teardown();
    if (_hRC)
    {
        if (wglGetCurrentContext() == _hRC)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(_hRC);
        _hRC = nullptr;
    }
    if (_hDC)
    {
        ReleaseDC(_hWnd, _hDC);
        _hDC = nullptr;
    }
}

uint32_t OZWinGLOGL::_Init(uint32_t arg_b2D)
{
    const wchar_t* const kSource = L"OZWinGLOGL::_Init";
    _hDC = ::GetDC(_hWnd);
    const PIXELFORMATDESCRIPTOR pfd = PixelFormat();
    const int nPixelFormat = ChoosePixelFormat(_hDC, &pfd);
    if (nPixelFormat == 0)
        OZLog::Write(0, L"nPixelFormat -> Can't 'ChoosePixelFormat' for OGL", kSource, __LINE__, OZLog::kError);
    // Windows lets a window's pixel format be set only once, so it cannot be changed later for the
    // same window.
    SetPixelFormat(_hDC, nPixelFormat, &pfd);
    _hRC = wglCreateContext(_hDC);
    if (!_hRC)
    {
        OZLog::Write(0, L"_hRC = wglCreateContext(hdc) -> Can't create Context for OGL", kSource, __LINE__,
                     OZLog::kError);
        return 0;
    }
    wglMakeCurrent(_hDC, _hRC);
    if (!_sExts.Ensure())
    {
        OZLog::Write(0, L"_sExts.Init() -> Not Supported", kSource, __LINE__, OZLog::kError);
        return 0;
    }

    glCullFace(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    _ResetRenderStates(arg_b2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);

    // Colour blends with the source alpha; the target's alpha accumulates coverage.
    const PFNGLBLENDFUNCSEPARATEPROC pfnBlendFuncSeparate =
        reinterpret_cast<PFNGLBLENDFUNCSEPARATEPROC>(reinterpret_cast<void*>(_pfnGetProc("glBlendFuncSeparate")));
    // Target alpha becomes src * (1 - dst) + dst: drawing alpha 0.5 over 0.5 gives 0.5 * 0.5 + 0.5
    // = 0.75, so coverage does not fall below what was there.
    if (pfnBlendFuncSeparate)
        pfnBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    else
    {
        OZLog::Write(0,
                     L"glBlendFuncSeparate = (PFNGLBLENDFUNCSEPARATEPROC)wglGetProcAddress(\"glBlendFuncSeparate\") "
                     L"-> Not Supported",
                     kSource, __LINE__, OZLog::kError);
        // Here alpha takes the colour factors too, so the same 0.5 over 0.5 gives 0.25 + 0.25 =
        // 0.5.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Stays 0 when the driver does not know the query, as a failed glGet leaves its argument
    // alone. A maximum of 16.0 is kept as 16; 1.0 means no anisotropic filtering and is kept as 0.
    GLfloat fMaxAnisotropy = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &fMaxAnisotropy);
    _nMaxAnisotropy = fMaxAnisotropy > 1.0f ? static_cast<uint32_t>(fMaxAnisotropy) : 0;
    SetAnisotropy(0);

    RECT rc = {};
    GetClientRect(_hWnd, &rc);
    // The window surface lives inside the back end: its reference to its owner does not count.
    OZDefSurfaceOGL* pWindowSurface = new OZDefSurfaceOGL(this, std::max<LONG>(rc.right - rc.left, 0),
                                                          std::max<LONG>(rc.bottom - rc.top, 0), arg_b2D);
    _InstallWindowSurface(pWindowSurface, 0, 1);

    if (!_InstallDefaultEffect())
    {
        OZLog::Write(0,
                     L"_riFxDefault = OZAutoInterface<OZFxBase>(dynamic_cast<OZFxBase*>(OZWinGL::CreateEffect(eFX::"
                     L"Default).PObject())) -> Can't create default Effect for OGL",
                     kSource, __LINE__, OZLog::kError);
        return 0;
    }

    _LogAdapter();
    _sVersion = AnsiText(glGetString(GL_VERSION));
    OZLog::Write(0, L"OpenGL Version: " + _sVersion, kSource, __LINE__, OZLog::kInformation);
    OZLog::Write(0, L"OGL Initialized", kSource, __LINE__, OZLog::kInformation);
    return 1;
}

void OZWinGLOGL::_LogAdapter()
{
    const OZStrW sVendor = AnsiText(glGetString(GL_VENDOR));
    const OZStrW sRenderer = AnsiText(glGetString(GL_RENDERER));
    OZStrW sAdapter = sVendor;
    if (!sRenderer.empty())
        sAdapter += (sAdapter.empty() ? L"" : L" ") + sRenderer;
    if (sAdapter.empty())
        sAdapter = L"unknown";
    OZLog::Write(0, L"Video Card: " + sAdapter, L"OZWinGLOGL::_LogAdapter", __LINE__, OZLog::kInformation);
    OZLog::Write(0, L"VRAM: unknown", L"OZWinGLOGL::_LogAdapter", __LINE__, OZLog::kInformation);
}

// ---- States ----

void OZWinGLOGL::SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush)
{
    // Only the states reported as changed are sent to OpenGL, so switching one of them directly
    // elsewhere would leave the recorded state wrong.
    const uint32_t nChanged = _UpdateRenderStateTops(arg_rState, arg_bPush);
    const struct
    {
        uint32_t nBit;
        uint32_t nValue;
        GLenum eCap;
    } aCaps[3] = {{kRenderDepth, arg_rState.nDepth, GL_DEPTH_TEST},
                  {kRenderScissor, arg_rState.nScissor, GL_SCISSOR_TEST},
                  {kRenderCull, arg_rState.nCull, GL_CULL_FACE}};
    for (const auto& r : aCaps)
    {
        if (nChanged & r.nBit)
            (r.nValue ? _sCalls.pfnEnable : _sCalls.pfnDisable)(r.eCap);
    }
    if (nChanged & kRenderWireframe)
        _sCalls.pfnPolygonMode(GL_FRONT_AND_BACK, arg_rState.nWireframe ? GL_LINE : GL_FILL);
}

// The rectangles count rows from the target's top; OpenGL counts them from the bottom.
void OZWinGLOGL::_ApplyScissor(const RECT6& arg_rClip)
{
    const OZSurface* pTarget = GetCurrentTarget();
    const int32_t nHeight = pTarget ? static_cast<int32_t>(const_cast<OZSurface*>(pTarget)->GetHeight()) : 0;
    // With a target 600 high, a clip at top 10 with height 100 gets its lower edge at 600 - 100 -
    // 10 = 490. Negative sizes become 0, since OpenGL rejects them and would keep the old
    // rectangle.
    _sCalls.pfnScissor(arg_rClip.left, nHeight - arg_rClip.height - arg_rClip.top, std::max(arg_rClip.width, 0),
                       std::max(arg_rClip.height, 0));
}

void OZWinGLOGL::_ApplyViewport(const RECT6& arg_rViewport)
{
    const OZSurface* pTarget = GetCurrentTarget();
    const int32_t nHeight = pTarget ? static_cast<int32_t>(const_cast<OZSurface*>(pTarget)->GetHeight()) : 0;
    // The same flip as for the scissor. It depends on the current target's height, so both
    // rectangles must be applied again when a target of another height takes over.
    _sCalls.pfnViewport(arg_rViewport.left, nHeight - arg_rViewport.height - arg_rViewport.top,
                        std::max(arg_rViewport.width, 0), std::max(arg_rViewport.height, 0));
}

void OZWinGLOGL::Lock()
{
    OZWinGL::Lock();
    if (IFxBase* piTop = GetCurrentEffect())
        piTop->_Bind();
}

OZStrW OZWinGLOGL::GetDescription()
{
    return L"OpenGL " + _sVersion + L", " + _ShaderModelName();
}

uint32_t OZWinGLOGL::_TextureName(ISurface* arg_piSurface)
{
    OZSurfaceOGL* pSurface = dynamic_cast<OZSurfaceOGL*>(arg_piSurface);
    // Texture names belong to their own context, so a surface of another back end is turned down
    // like a null or non-OpenGL one. 0 is OpenGL's name for no texture.
    if (!pSurface || pSurface->GetOwner() != this)
        return 0;
    // Pending uploads happen here, at use, so several changes to a surface cost one upload.
    if (pSurface->GetDirty())
        pSurface->_Update();
    const uint32_t nTexture = pSurface->GetTexture();
    return nTexture == OZSurfaceOGL::kNone ? 0 : nTexture;
}

// ---- Factories ----

OZCgStrategy* OZWinGLOGL::_CreateCgStrategy()
{
    return new OZCgStrategyOGL(this, *this);
}

I3dScene* OZWinGLOGL::_Create3dScene()
{
    return new OZ3dSceneOGL(this);
}

OZSurface* OZWinGLOGL::_CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return new OZSurfaceOGL(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
}

OZSurface* OZWinGLOGL::_CreateSurfaceEmpty()
{
    return new OZSurfaceOGL(this, 0, 0);
}

void OZWinGLOGL::_Present(HDC arg_hDC)
{
    // The pixel format asks for no particular swap behaviour, so the back buffer's content is
    // undefined afterwards and the next frame has to draw everything again.
    SwapBuffers(arg_hDC ? arg_hDC : _hDC);
}

}   // namespace WINGL
