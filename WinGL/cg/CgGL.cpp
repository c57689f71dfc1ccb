// The OpenGL side of the effect runtime.
#include "WinGL/cg/CgInternal.h"
#include "cg/cgGL.h"

bool CgGLCreate(_CGprogram&, std::string& arg_rsError)
{
    arg_rsError = "error: GLSL programs are not built yet";
    return false;
}

void CgGLRelease(_CGprogram&)
{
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
        return program && program->nGLProgram ? CG_TRUE : CG_FALSE;
    }

    void cgGLLoadProgram(CGprogram program)
    {
        if (program)
            CgBuildProgram(*program);
    }

    void cgGLBindProgram(CGprogram)
    {
    }

    void cgGLSetTextureParameter(CGparameter, unsigned int)
    {
    }

    void cgGLEnableTextureParameter(CGparameter)
    {
    }

}   // extern "C"
