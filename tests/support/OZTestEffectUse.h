#pragma once
// What the effect runtime's hostile-input tests ask of every effect they read.
#include "WinGL/cg/CgInternal.h"

#include <string>

namespace OZTestEffectUse {

// Runs everything a strategy runs on an effect, with no device attached: its techniques and their
// validation (each program is written and then refused), the programs' parameters and the named
// constant buffer, and the GLSL writer of every program. A pass without a program of a domain is
// asked all the same: the runtime must answer that too.
inline void UseEverything(CGeffect arg_cgEffect, const char* arg_pszBuffer)
{
    for (CGtechnique t = cgGetFirstTechnique(arg_cgEffect); t; t = cgGetNextTechnique(t))
    {
        cgValidateTechnique(t);
        CGpass cgPass = cgGetFirstPass(t);
        for (CGdomain eDomain : {CG_VERTEX_DOMAIN, CG_FRAGMENT_DOMAIN})
        {
            CGprogram cgProgram = cgGetPassProgram(cgPass, eDomain);
            for (CGparameter p = cgGetFirstParameter(cgProgram, CG_GLOBAL); p; p = cgGetNextParameter(p))
                cgGetParameterSemantic(p);
            CGparameter cgBuffer = cgGetNamedProgramParameter(cgProgram, CG_GLOBAL, arg_pszBuffer);
            if (cgBuffer)
                cgGetParameterBufferIndex(cgBuffer);
            if (cgProgram)
            {
                std::string sCode, sError;
                CgTranslateGLSL(*cgProgram, sCode, sError);
            }
        }
    }
}

}   // namespace OZTestEffectUse
