/*
 * Runs one Cg effect in an OpenGL context. The constructor finds or makes the context's Cg state,
 * the base class loads the effect, and BindPrograms loads the programs into OpenGL when they are
 * first needed. SetTextures works on the samplers of a loaded effect.
 */
#include "WinGL/fx/OZCgStrategyOGL.h"

#include "WinGL/ISurface.h"
#include "cg/cgGL.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

namespace WINGL {

OZCgStrategyOGL::OZCgStrategyOGL(OZWinGL* arg_pOwner, ICgHostOGL& arg_rHost)
    : OZCgStrategy(arg_pOwner), _riWinGL(arg_rHost)
{
    _bValid = _Init();
}

uint32_t OZCgStrategyOGL::_Init()
{
    const wchar_t* const kSource = L"OZCgStrategyOGL::_Init";
    // Each OpenGL context has its own effect state; its first strategy makes it.
    if (!_UseDevice(_riWinGL.GetContext()))
        return 1;
    CGcontext cgContext = cgCreateContext();
    if (!cgContext)
    {
        // Still valid: the effect's Load then finds no effect and says so.
        OZLog::Write(0, L"_cgContext = cgCreateContext() -> Can't create Cg-context for OGL", kSource, __LINE__,
                     OZLog::kError);
        return 1;
    }
    // No detach call: Cg's OpenGL runtime works on the current context and has no device to let go
    // of.
    _SetContext(cgContext, nullptr);
    cgGLRegisterStates(cgContext);
    _eVertexProfile = cgGLGetLatestProfile(CG_GL_VERTEX);
    _eFragmentProfile = cgGLGetLatestProfile(CG_GL_FRAGMENT);
    cgGLEnableProfile(_eVertexProfile);
    cgGLEnableProfile(_eFragmentProfile);
    OZLog::Write(0,
                 L"Latest VS-Profile: " +
                     OZString::MultiByteToWide(cgGetProfileString(_eVertexProfile), OZString::kEncodingAnsi) +
                     L" (OGL)",
                 kSource, __LINE__, OZLog::kInformation);
    OZLog::Write(0,
                 L"Latest PS-Profile: " +
                     OZString::MultiByteToWide(cgGetProfileString(_eFragmentProfile), OZString::kEncodingAnsi) +
                     L" (OGL)",
                 kSource, __LINE__, OZLog::kInformation);
    return 1;
}

uint32_t OZCgStrategyOGL::SetTextures(const MATERIAL& arg_rMaterial)
{
    uint32_t bAny = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!_acgSamplers[i])
            continue;
        const uint32_t nName =
            arg_rMaterial.textures[i] ? _riWinGL._TextureName(arg_rMaterial.textures[i].PObject()) : 0;
        if (nName)
            bAny = 1;
        // Name 0 is OpenGL's "no texture", so a sampler without a texture drops the one an earlier
        // material set.
        cgGLSetTextureParameter(_acgSamplers[i], nName);
        // Enabling binds the texture to its unit, so it has to follow the setting of the name.
        cgGLEnableTextureParameter(_acgSamplers[i]);
    }
    return bAny;
}

void OZCgStrategyOGL::BindPrograms()
{
    for (CGprogram cgProgram : {_cgVertexProgram, _cgFragmentProgram})
    {
        // Strategies of one source share the programs, so another strategy's bind may have loaded
        // them already.
        if (cgProgram && !cgGLIsProgramLoaded(cgProgram))
            cgGLLoadProgram(cgProgram);
    }
    cgGLBindProgram(_cgVertexProgram);
    cgGLBindProgram(_cgFragmentProgram);
}

}   // namespace WINGL
