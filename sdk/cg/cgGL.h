#pragma once
// OpenGL calls of the effect runtime (GLSL programs; the context current on the calling thread).
#include "cg/cg.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef enum
    {
        CG_GL_VERTEX = 8,
        CG_GL_FRAGMENT = 9,
    } CGGLenum;

    void cgGLRegisterStates(CGcontext context);
    CGprofile cgGLGetLatestProfile(CGGLenum profile_type);
    void cgGLEnableProfile(CGprofile profile);
    CGbool cgGLIsProgramLoaded(CGprogram program);
    void cgGLLoadProgram(CGprogram program);
    void cgGLBindProgram(CGprogram program);
    void cgGLSetTextureParameter(CGparameter parameter, unsigned int texture);
    void cgGLEnableTextureParameter(CGparameter parameter);

#ifdef __cplusplus
}
#endif
