/*
 * Turns images held by a CPU surface into OpenGL textures and, for targets, into framebuffer
 * objects that render into those textures. Loading and drawing change the CPU image and set dirty
 * bits; _Update later uploads through _Create and then builds the target through
 * _CreateRenderTarget. An upload drops the CPU image, so the texture then holds the only copy. The
 * owner's context must be current whenever an update, a filter change or a release of names runs.
 */
#include "WinGL/ogl/OZSurfaceOGL.h"

#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/ogl/OZWinGLOGL.h"
#include "core/log/OZLog.h"

#include <algorithm>

namespace WINGL {

namespace {

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

// Binds a texture on the active unit for the scope and then puts back what the unit held: an
// upload during a material's binding must not take the texture of a slot bound before it.
class OZTextureBinding
{
public:
    explicit OZTextureBinding(GLuint arg_nTexture)
    {
        // The query reads the active unit's binding, so the active unit must not change before the
        // destructor runs.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_nPrevious);
        glBindTexture(GL_TEXTURE_2D, arg_nTexture);
    }
    ~OZTextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_nPrevious)); }
    OZTextureBinding(const OZTextureBinding&) = delete;
    OZTextureBinding& operator=(const OZTextureBinding&) = delete;

private:
    GLint _nPrevious = 0;
};

}   // namespace

OZSurfaceOGL::OZSurfaceOGL(OZWinGLOGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bOwnerCounted)
    : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, kAlphaTransparent, arg_bOwnerCounted)
{
}

OZSurfaceOGL::~OZSurfaceOGL()
{
    // Both happen here, while the base part still knows its owner. After _OnOwnerLost the names
    // are already kNone, so nothing is deleted twice.
    _ReleasePrototype();
    _ReleaseNames();
}

OZWinGLOGL* OZSurfaceOGL::GetOwnerOGL() const
{
    return static_cast<OZWinGLOGL*>(GetOwner());
}

void OZSurfaceOGL::_ReleasePrototype()
{
    if (_piSurfProtoCPU)
    {
        _piSurfProtoCPU->Release();
        _piSurfProtoCPU = nullptr;
    }
}

void OZSurfaceOGL::_ReleaseNames()
{
    // Without an owner the context went with it, and its objects with the context.
    if (!GetOwner())
        return;
    OZWinGLOGL::OGLEXTS& rExts = OZWinGLOGL::_sExts;
    if (_nTexture != kNone)
    {
        const GLuint n = _nTexture;
        glDeleteTextures(1, &n);
    }
    // The framebuffer entry points come from the extension table, so they may be called only after
    // Ensure has answered 1.
    if (_nFramebuffer != kNone && rExts.Ensure())
    {
        const GLuint n = _nFramebuffer;
        rExts.glDeleteFramebuffers(1, &n);
    }
    if (_nRenderbuffer != kNone && rExts.Ensure())
    {
        const GLuint n = _nRenderbuffer;
        rExts.glDeleteRenderbuffers(1, &n);
    }
    _nTexture = _nFramebuffer = _nRenderbuffer = kNone;
}

void OZSurfaceOGL::_OnOwnerLost()
{
    // The back end deletes its context next: the names go now, while it is still current.
    _ReleaseNames();
}

// ---- Storage ----

void OZSurfaceOGL::_Create()
{
    if (_piSurfProtoCPU)
    {
        _nWidth = _piSurfProtoCPU->GetWidth();
        _nHeight = _piSurfProtoCPU->GetHeight();
        _nAlphaMode = _piSurfProtoCPU->GetAlphaMode();
    }
    OZWinGLOGL* pOwner = GetOwnerOGL();
    if (_nWidth == 0 || _nHeight == 0 || !pOwner)
        return;
    // The name is made once and kept over later uploads, so a framebuffer that uses the texture
    // stays attached when glTexImage2D redefines the storage.
    if (_nTexture == kNone)
    {
        GLuint n = 0;
        glGenTextures(1, &n);
        _nTexture = n;
        _nAnisotropy = pOwner->GetAnisotropy();
    }
    const OZTextureBinding oBinding(_nTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // OpenGL's default minification filter needs mipmaps; with only level 0 uploaded the texture
    // would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    _nAnisotropy == 0 ? 1.0f : static_cast<float>(_nAnisotropy));
    const void* pPixels = nullptr;
    GLint nRowLength = 0;
    if (_piSurfProtoCPU)
    {
        _piSurfProtoCPU->_UpdateIfDirty();
        pPixels = _piSurfProtoCPU->GetPixels();
        nRowLength = static_cast<GLint>(_piSurfProtoCPU->GetPitch());
    }
    // The CPU image's 0xAARRGGBB words are B, G, R, A bytes, rows top-down.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length counts pixels, not bytes: an image 100 pixels wide with a pitch of 128 sends 128,
    // so OpenGL skips 28 pixels after each row. 0 means rows as long as the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pPixels && nRowLength != static_cast<GLint>(_nWidth) ? nRowLength : 0);
    // A null pointer allocates the storage and leaves its content undefined, which is enough for a
    // texture that will be rendered into.
    glTexImage2D(GL_TEXTURE_2D, 0, _nAlphaMode > 0 ? GL_RGBA8 : GL_RGB8, static_cast<GLsizei>(_nWidth),
                 static_cast<GLsizei>(_nHeight), 0, GL_BGRA, GL_UNSIGNED_BYTE, pPixels);
    // Unpack state belongs to the context, so a row length left behind would skew the next upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    _ReleasePrototype();
}

void OZSurfaceOGL::_Update()
{
    // The upload comes first: _CreateRenderTarget drops the CPU image, and the framebuffer needs a
    // texture of the new size to match its depth buffer. A new size sets off both steps, a new
    // image alone only the upload.
    if (_nDirty & (kDirtySize | kDirtyImage))
        _Create();
    if (_nDirty & (kDirtySize | kDirtyTarget))
        _CreateRenderTarget();
    // Cleared even when a step gave up early, so a failed target is not tried again until
    // something marks the surface dirty.
    _nDirty = 0;
}

void OZSurfaceOGL::_CreateRenderTarget()
{
    const wchar_t* const kSource = L"OZSurfaceOGL::_CreateRenderTarget";
    _ReleasePrototype();
    if (!_bTarget || _nWidth == 0 || _nHeight == 0 || !GetOwner())
        return;
    OZWinGLOGL::OGLEXTS& rExts = OZWinGLOGL::_sExts;
    if (!rExts.Ensure())
        return;
    // A target made before any image was uploaded gets its texture storage now.
    if (_nTexture == kNone)
        _Create();
    if (_nFramebuffer == kNone)
    {
        GLuint n = 0;
        rExts.glGenFramebuffers(1, &n);
        _nFramebuffer = n;
    }
    rExts.glBindFramebuffer(GL_FRAMEBUFFER_EXT, _nFramebuffer);
    if (_bDepth)
    {
        if (_nRenderbuffer == kNone)
        {
            GLuint n = 0;
            rExts.glGenRenderbuffers(1, &n);
            _nRenderbuffer = n;
        }
        rExts.glBindRenderbuffer(GL_RENDERBUFFER_EXT, _nRenderbuffer);
        // The storage is redefined on each run with the texture's size, since
        // EXT_framebuffer_object treats attachments of different sizes as incomplete.
        rExts.glRenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(_nWidth),
                                    static_cast<GLsizei>(_nHeight));
        rExts.glFramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                        _nRenderbuffer);
        rExts.glBindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
    }
    rExts.glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, _nTexture, 0);
    const GLenum eStatus = rExts.glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    if (eStatus == GL_FRAMEBUFFER_UNSUPPORTED_EXT)
        OZLog::Write(0, L"0 -> GL_FRAMEBUFFER_UNSUPPORTED", kSource, __LINE__, OZLog::kError);
    else if (eStatus != GL_FRAMEBUFFER_COMPLETE_EXT)
        OZLog::Write(0, L"0 -> GL_FRAMEBUFFER creation failed", kSource, __LINE__, OZLog::kError);
    // Back to the default framebuffer, whatever the check said; a target bound before this call
    // has to be bound again through _BindTarget.
    rExts.glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    if (eStatus != GL_FRAMEBUFFER_COMPLETE_EXT)
    {
        // An incomplete framebuffer cannot be drawn into: the surface stays a plain image.
        const GLuint n = _nFramebuffer;
        rExts.glDeleteFramebuffers(1, &n);
        _nFramebuffer = kNone;
    }
    _Reset();
}

uint32_t OZSurfaceOGL::_BindTarget()
{
    if (_nFramebuffer == kNone || !OZWinGLOGL::_sExts.Ensure())
        return 0;
    OZWinGLOGL::OGLEXTS& rExts = OZWinGLOGL::_sExts;
    rExts.glBindFramebuffer(GL_FRAMEBUFFER_EXT, _nFramebuffer);
    if (_nRenderbuffer != kNone)
        rExts.glFramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                        _nRenderbuffer);
    return 1;
}

void OZSurfaceOGL::_UnbindTarget()
{
    if (_nFramebuffer != kNone && OZWinGLOGL::_sExts.Ensure())
        OZWinGLOGL::_sExts.glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void OZSurfaceOGL::_SetAnisotropy(uint32_t arg_nLevel)
{
    if (arg_nLevel == _nAnisotropy)
        return;
    _nAnisotropy = arg_nLevel;
    // Without a texture only the field changes, and _Create takes the owner's level when it makes
    // one.
    if (_nTexture == kNone)
        return;
    const OZTextureBinding oBinding(_nTexture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    arg_nLevel == 0 ? 1.0f : static_cast<float>(arg_nLevel));
}

void OZSurfaceOGL::_SetNearest(uint32_t arg_bNearest)
{
    // The choice is not remembered, and _Create sets both filters to linear, so it has to be made
    // again after an upload.
    if (_nTexture == kNone)
        return;
    const OZTextureBinding oBinding(_nTexture);
    const GLint nFilter = arg_bNearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nFilter);
}

void OZSurfaceOGL::Clear()
{
    // A pending CPU image is blanked as well, or its old content would come back with the next
    // upload.
    if (_piSurfProtoCPU)
        _piSurfProtoCPU->Clear();
    if (!_bTarget || !GetOwner())
        return;
    // glClear works on the framebuffer that is bound, so this surface must be the current target;
    // an enabled scissor limits the cleared area.
    glClear(GL_COLOR_BUFFER_BIT | (_bDepth ? GL_DEPTH_BUFFER_BIT : 0));
}

// ---- Loading ----

uint32_t OZSurfaceOGL::LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sPath.empty())
        return 0;
    _ReleasePrototype();
    _piSurfProtoCPU = new OZSurfaceCPU(GetOwner(), 0, 0, IsOwnerCounted());
    if (!_piSurfProtoCPU->LoadFromFile(arg_sPath, arg_nWidth, arg_nHeight))
    {
        // A failed load leaves size and texture alone; only a CPU image still waiting for its
        // upload is lost.
        _ReleasePrototype();
        return 0;
    }
    Resize(static_cast<int32_t>(_piSurfProtoCPU->GetWidth()), static_cast<int32_t>(_piSurfProtoCPU->GetHeight()),
           _piSurfProtoCPU->GetAlphaMode());
    // Set apart from Resize, so that an image of unchanged size is still uploaded at the next
    // _Update.
    _nDirty |= kDirtyImage;
    return 1;
}

uint32_t OZSurfaceOGL::LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_piStream)
        return 0;
    _ReleasePrototype();
    _piSurfProtoCPU = new OZSurfaceCPU(GetOwner(), 0, 0, IsOwnerCounted());
    if (!_piSurfProtoCPU->LoadFromStream(arg_piStream, arg_nWidth, arg_nHeight))
    {
        _ReleasePrototype();
        return 0;
    }
    Resize(static_cast<int32_t>(_piSurfProtoCPU->GetWidth()), static_cast<int32_t>(_piSurfProtoCPU->GetHeight()),
           _piSurfProtoCPU->GetAlphaMode());
    _nDirty |= kDirtyImage;
    return 1;
}

// ---- Drawing into the CPU image ----

OZSurfaceCPU* OZSurfaceOGL::_DrawingPrototype()
{
    if (!_piSurfProtoCPU)
    {
        // The texture is not read back: a new CPU image starts blank, and its upload replaces the
        // whole texture. Drawings made before that upload share one image and go up together.
        _piSurfProtoCPU = new OZSurfaceCPU(GetOwner(), static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight),
                                           IsOwnerCounted());
        _piSurfProtoCPU->Clear();
    }
    _nDirty |= kDirtyImage;
    return _piSurfProtoCPU;
}

void OZSurfaceOGL::DrawText(OZText& arg_rText)
{
    OZWinGL::_DrawTextCPU(_DrawingPrototype(), arg_rText);
}

void OZSurfaceOGL::DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                             uint32_t arg_nMode)
{
    _DrawingPrototype()->DrawLines(arg_pfPoints, arg_nCount, arg_pnColor, arg_nMode);
}

void OZSurfaceOGL::FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                            const uint32_t* arg_pnColor)
{
    _DrawingPrototype()->FillRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight, arg_pnColor);
}

// ---- Window surface ----

OZDefSurfaceOGL::OZDefSurfaceOGL(OZWinGLOGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                                 uint32_t arg_nProjectionMode)
    : OZSurfaceOGL(arg_pOwner, arg_nWidth, arg_nHeight, 0)
{
    _nProjectionMode = arg_nProjectionMode;
}

void OZDefSurfaceOGL::Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode)
{
    const uint32_t nWidth = static_cast<uint32_t>(std::max(arg_nWidth, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max(arg_nHeight, 0));
    // Compared after clamping, so heights of -5 and 0 count as equal. An unchanged size also
    // leaves the alpha mode as it was.
    if (nWidth == _nWidth && nHeight == _nHeight)
        return;
    _nAlphaMode = arg_nAlphaMode;
    _nWidth = nWidth;
    _nHeight = nHeight;
    _CreateRenderTarget();
}

}   // namespace WINGL
