// The OpenGL side of the effect runtime: GLSL programs compiled and linked in the context current
// on the calling thread. A pass's two programs share one linked program object (the vertex
// program's); the fragment program links it when both have compiled, so a technique validates only
// when its pair links. Programs made in another context are made anew in the current one.
#include "WinGL/cg/CgInternal.h"
#include "cg/cgGL.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {

// The GLSL entry points of the current context.
struct GLSLCALLS
{
    HGLRC hContext = nullptr;
    bool bComplete = false;
    PFNGLCREATESHADERPROC glCreateShader = nullptr;
    PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
    PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC glDeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
    PFNGLATTACHSHADERPROC glAttachShader = nullptr;
    PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC glUniform1i = nullptr;
    PFNGLUNIFORM4FVPROC glUniform4fv = nullptr;
    PFNGLACTIVETEXTUREPROC glActiveTexture = nullptr;
};

template <class T> void Load(T& arg_rpfn, const char* arg_pszName, bool& arg_rbComplete)
{
    arg_rpfn = reinterpret_cast<T>(reinterpret_cast<void*>(wglGetProcAddress(arg_pszName)));
    arg_rbComplete = arg_rbComplete && arg_rpfn != nullptr;
}

// The entry points for the context current on this thread (loaded again when it changes); null
// when no context is current or the driver lacks GLSL.
const GLSLCALLS* Calls()
{
    thread_local GLSLCALLS s_oCalls;
    HGLRC hContext = wglGetCurrentContext();
    if (!hContext)
        return nullptr;
    if (s_oCalls.hContext != hContext)
    {
        GLSLCALLS& c = s_oCalls;
        c.hContext = hContext;
        c.bComplete = true;
        Load(c.glCreateShader, "glCreateShader", c.bComplete);
        Load(c.glShaderSource, "glShaderSource", c.bComplete);
        Load(c.glCompileShader, "glCompileShader", c.bComplete);
        Load(c.glGetShaderiv, "glGetShaderiv", c.bComplete);
        Load(c.glGetShaderInfoLog, "glGetShaderInfoLog", c.bComplete);
        Load(c.glDeleteShader, "glDeleteShader", c.bComplete);
        Load(c.glCreateProgram, "glCreateProgram", c.bComplete);
        Load(c.glAttachShader, "glAttachShader", c.bComplete);
        Load(c.glLinkProgram, "glLinkProgram", c.bComplete);
        Load(c.glGetProgramiv, "glGetProgramiv", c.bComplete);
        Load(c.glGetProgramInfoLog, "glGetProgramInfoLog", c.bComplete);
        Load(c.glDeleteProgram, "glDeleteProgram", c.bComplete);
        Load(c.glUseProgram, "glUseProgram", c.bComplete);
        Load(c.glGetUniformLocation, "glGetUniformLocation", c.bComplete);
        Load(c.glUniform1i, "glUniform1i", c.bComplete);
        Load(c.glUniform4fv, "glUniform4fv", c.bComplete);
        Load(c.glActiveTexture, "glActiveTexture", c.bComplete);
    }
    return s_oCalls.bComplete ? &s_oCalls : nullptr;
}

bool IsCurrent(const _CGprogram& arg_rProgram)
{
    return arg_rProgram.pGLContext && arg_rProgram.pGLContext == wglGetCurrentContext();
}

// The other program of the pass that holds this one.
_CGprogram* Partner(const _CGprogram& arg_rProgram)
{
    for (const auto& pTechnique : arg_rProgram.pEffect->vTechniques)
    {
        if (pTechnique->oPass.pVertex == &arg_rProgram)
            return pTechnique->oPass.pFragment;
        if (pTechnique->oPass.pFragment == &arg_rProgram)
            return pTechnique->oPass.pVertex;
    }
    return nullptr;
}

std::string ShaderLog(const GLSLCALLS& c, GLuint arg_nShader)
{
    GLint nLength = 0;
    c.glGetShaderiv(arg_nShader, GL_INFO_LOG_LENGTH, &nLength);
    std::string s(static_cast<size_t>(nLength > 0 ? nLength : 0), '\0');
    if (nLength > 0)
        c.glGetShaderInfoLog(arg_nShader, nLength, nullptr, &s[0]);
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

std::string ProgramLog(const GLSLCALLS& c, GLuint arg_nProgram)
{
    GLint nLength = 0;
    c.glGetProgramiv(arg_nProgram, GL_INFO_LOG_LENGTH, &nLength);
    std::string s(static_cast<size_t>(nLength > 0 ? nLength : 0), '\0');
    if (nLength > 0)
        c.glGetProgramInfoLog(arg_nProgram, nLength, nullptr, &s[0]);
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

// Runs the function with the program in use, then restores the one that was.
template <class F> void WithProgram(const GLSLCALLS& c, GLuint arg_nProgram, F arg_fn)
{
    GLint nPrevious = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nPrevious);
    if (static_cast<GLuint>(nPrevious) != arg_nProgram)
        c.glUseProgram(arg_nProgram);
    arg_fn();
    if (static_cast<GLuint>(nPrevious) != arg_nProgram)
        c.glUseProgram(static_cast<GLuint>(nPrevious));
}

// Links the pass's pair; on success both programs name the linked object and the samplers know
// their texture units.
bool Link(const GLSLCALLS& c, _CGprogram& arg_rVertex, _CGprogram& arg_rFragment, std::string& arg_rsError)
{
    const GLuint nProgram = c.glCreateProgram();
    c.glAttachShader(nProgram, arg_rVertex.nGLShader);
    c.glAttachShader(nProgram, arg_rFragment.nGLShader);
    c.glLinkProgram(nProgram);
    GLint nLinked = 0;
    c.glGetProgramiv(nProgram, GL_LINK_STATUS, &nLinked);
    if (!nLinked)
    {
        arg_rsError = "error: " + arg_rVertex.sEntry + " and " + arg_rFragment.sEntry +
                      " did not link: " + ProgramLog(c, nProgram);
        c.glDeleteProgram(nProgram);
        return false;
    }
    arg_rVertex.nGLProgram = nProgram;
    arg_rFragment.nGLProgram = nProgram;
    WithProgram(c, nProgram, [&] {
        for (_CGprogram* pProgram : {&arg_rVertex, &arg_rFragment})
        {
            for (const auto& p : pProgram->vParameters)
            {
                if (p->nUnit < 0)
                    continue;
                const GLint nLocation = c.glGetUniformLocation(nProgram, p->sName.c_str());
                if (nLocation >= 0)
                    c.glUniform1i(nLocation, p->nUnit);
            }
        }
    });
    return true;
}

// Sends a buffer's bytes to the program's vec4 array of that slot (in use at the call).
void UploadInUse(const GLSLCALLS& c, const _CGprogram& arg_rProgram, int arg_nSlot, const _CGbuffer& arg_rBuffer)
{
    const _CGparameter* pParameter = nullptr;
    for (const auto& p : arg_rProgram.vParameters)
        if (p->nBufferIndex == arg_nSlot)
            pParameter = p.get();
    if (!pParameter || arg_rBuffer.vData.empty())
        return;
    const GLint nLocation = c.glGetUniformLocation(arg_rProgram.nGLProgram, pParameter->sName.c_str());
    if (nLocation < 0)
        return;
    // The array may be shorter than the bytes (trailing padding) or longer (a short buffer): the
    // driver takes no more than the array holds.
    float afRegisters[4 * 64] = {};
    const size_t nBytes = std::min(arg_rBuffer.vData.size(), sizeof(afRegisters));
    std::memcpy(afRegisters, arg_rBuffer.vData.data(), nBytes);
    c.glUniform4fv(nLocation, static_cast<GLsizei>((nBytes + 15) / 16), afRegisters);
}

}   // namespace

bool CgGLCreate(_CGprogram& arg_rProgram, std::string& arg_rsError)
{
    const GLSLCALLS* c = Calls();
    if (!c)
    {
        arg_rsError = wglGetCurrentContext() ? "error: the OpenGL driver has no GLSL programs"
                                             : "error: no OpenGL context is current";
        return false;
    }
    if (!IsCurrent(arg_rProgram))
    {
        // Names of another context mean nothing here.
        arg_rProgram.nGLShader = 0;
        arg_rProgram.nGLProgram = 0;
        arg_rProgram.pGLContext = wglGetCurrentContext();
    }
    if (!arg_rProgram.nGLShader)
    {
        std::string sCode;
        if (!CgTranslateGLSL(arg_rProgram, sCode, arg_rsError))
            return false;
        const bool bVertex = arg_rProgram.eDomain == CG_VERTEX_DOMAIN;
        const GLuint nShader = c->glCreateShader(bVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const GLchar* pszCode = sCode.c_str();
        c->glShaderSource(nShader, 1, &pszCode, nullptr);
        c->glCompileShader(nShader);
        GLint nCompiled = 0;
        c->glGetShaderiv(nShader, GL_COMPILE_STATUS, &nCompiled);
        if (!nCompiled)
        {
            arg_rsError = "error: " + arg_rProgram.sEntry + " did not compile for " +
                          cgGetProfileString(arg_rProgram.eProfile) + ": " + ShaderLog(*c, nShader);
            c->glDeleteShader(nShader);
            return false;
        }
        arg_rProgram.nGLShader = nShader;
    }
    if (arg_rProgram.nGLProgram)
        return true;
    _CGprogram* pPartner = Partner(arg_rProgram);
    if (!pPartner || !IsCurrent(*pPartner) || !pPartner->nGLShader)
        return true;   // linked when the partner is built
    const bool bVertex = arg_rProgram.eDomain == CG_VERTEX_DOMAIN;
    return Link(*c, bVertex ? arg_rProgram : *pPartner, bVertex ? *pPartner : arg_rProgram, arg_rsError);
}

void CgGLRelease(_CGprogram& arg_rProgram)
{
    const GLSLCALLS* c = IsCurrent(arg_rProgram) ? Calls() : nullptr;
    if (c)
    {
        if (arg_rProgram.nGLShader)
            c->glDeleteShader(arg_rProgram.nGLShader);
        // The vertex program owns the linked object.
        if (arg_rProgram.nGLProgram && arg_rProgram.eDomain == CG_VERTEX_DOMAIN)
            c->glDeleteProgram(arg_rProgram.nGLProgram);
    }
    arg_rProgram.nGLShader = 0;
    arg_rProgram.nGLProgram = 0;
    arg_rProgram.pGLContext = nullptr;
}

void CgGLUpload(_CGprogram& arg_rProgram, int arg_nSlot, _CGbuffer& arg_rBuffer)
{
    const GLSLCALLS* c = IsCurrent(arg_rProgram) && arg_rProgram.nGLProgram ? Calls() : nullptr;
    if (!c)
        return;
    WithProgram(*c, arg_rProgram.nGLProgram, [&] { UploadInUse(*c, arg_rProgram, arg_nSlot, arg_rBuffer); });
}

extern "C"
{

    void cgGLRegisterStates(CGcontext)
    {
    }

    CGprofile cgGLGetLatestProfile(CGGLenum profile_type)
    {
        return profile_type == CG_GL_VERTEX ? CG_PROFILE_GLSLV
                                            : (profile_type == CG_GL_FRAGMENT ? CG_PROFILE_GLSLF : CG_PROFILE_UNKNOWN);
    }

    void cgGLEnableProfile(CGprofile)
    {
    }

    CGbool cgGLIsProgramLoaded(CGprogram program)
    {
        return program && program->nGLProgram && IsCurrent(*program) ? CG_TRUE : CG_FALSE;
    }

    void cgGLLoadProgram(CGprogram program)
    {
        if (program)
            CgGuarded(program->pEffect->pContext, false, [&] { return CgBuildProgram(*program); });
    }

    // Puts the pass's linked program in use and sends it the buffers attached to this program.
    void cgGLBindProgram(CGprogram program)
    {
        const GLSLCALLS* c = program && program->nGLProgram && IsCurrent(*program) ? Calls() : nullptr;
        if (!c)
            return;
        c->glUseProgram(program->nGLProgram);
        CgGuardedVoid([&] {
            for (int i = 0; i < 16; ++i)
                if (program->aBuffers[i])
                    UploadInUse(*c, *program, i, *program->aBuffers[i]);
        });
    }

    // Binds the texture to the sampler's texture unit (0 unbinds).
    void cgGLSetTextureParameter(CGparameter parameter, unsigned int texture)
    {
        const GLSLCALLS* c = Calls();
        if (!parameter || parameter->nUnit < 0 || !c)
            return;
        c->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(parameter->nUnit));
        glBindTexture(parameter->bCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture);
        c->glActiveTexture(GL_TEXTURE0);
    }

    // GLSL samplers need no enabling.
    void cgGLEnableTextureParameter(CGparameter)
    {
    }

}   // extern "C"
