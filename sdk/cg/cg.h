#pragma once
// Our own effect runtime interface: the core calls the graphics layer makes on effects written in
// the program's effect-file format (see README.md). Handles are opaque pointers; null means none.
#include <cstddef>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct _CGcontext* CGcontext;
    typedef struct _CGeffect* CGeffect;
    typedef struct _CGtechnique* CGtechnique;
    typedef struct _CGpass* CGpass;
    typedef struct _CGprogram* CGprogram;
    typedef struct _CGparameter* CGparameter;
    typedef struct _CGbuffer* CGbuffer;
    typedef int CGbool;

    typedef enum
    {
        CG_UNKNOWN = 4096,
        CG_GLOBAL = 4108,
        CG_BUFFER_USAGE_DYNAMIC_DRAW = 4131,
    } CGenum;

    typedef enum
    {
        CG_UNKNOWN_DOMAIN = 0,
        CG_FIRST_DOMAIN = 0,
        CG_VERTEX_DOMAIN = 1,
        CG_FRAGMENT_DOMAIN = 2,
    } CGdomain;

    // Profiles a technique's programs are compiled for.
    typedef enum
    {
        CG_PROFILE_UNKNOWN = 6145,
        CG_PROFILE_VS_2_0 = 6154,
        CG_PROFILE_PS_2_0 = 6155,
        CG_PROFILE_VS_3_0 = 6156,
        CG_PROFILE_PS_3_0 = 6157,
        CG_PROFILE_ARBVP1 = 6150,
        CG_PROFILE_ARBFP1 = 7000,
        CG_PROFILE_GP4VP = 7010,
        CG_PROFILE_GP4FP = 7011,
        CG_PROFILE_GLSLV = 7007,
        CG_PROFILE_GLSLF = 7008,
        CG_PROFILE_VS_4_0 = 6196,
        CG_PROFILE_PS_4_0 = 6197,
        CG_PROFILE_VS_5_0 = 6198,
        CG_PROFILE_PS_5_0 = 6199,
        CG_PROFILE_VS_4_0_LEVEL_9_1 = 6200,
        CG_PROFILE_PS_4_0_LEVEL_9_1 = 6201,
    } CGprofile;

#define CG_FALSE 0
#define CG_TRUE 1

    CGcontext cgCreateContext(void);
    // Destroys the context's effects and what they made on its device; buffers made in it stay
    // with their owners, who still destroy them, but no longer reach a device.
    void cgDestroyContext(CGcontext context);
    // The messages of the latest failed compile or validation in the context, or null.
    const char* cgGetLastListing(CGcontext context);
    // An effect from source text / from a file (path in the ANSI code page); null on a compile error.
    CGeffect cgCreateEffect(CGcontext context, const char* source, const char** args);
    CGeffect cgCreateEffectFromFile(CGcontext context, const char* filename, const char** args);
    // Destroys the effect with its techniques and programs.
    void cgDestroyEffect(CGeffect effect);
    CGtechnique cgGetFirstTechnique(CGeffect effect);
    CGtechnique cgGetNextTechnique(CGtechnique technique);
    const char* cgGetTechniqueName(CGtechnique technique);
    // True when the technique's programs compile and can be created on the device attached for their
    // profile's API.
    CGbool cgValidateTechnique(CGtechnique technique);
    CGpass cgGetFirstPass(CGtechnique technique);
    CGprogram cgGetPassProgram(CGpass pass, CGdomain domain);
    CGprofile cgGetProgramProfile(CGprogram program);
    // The program's global parameters (buffers, samplers) in declaration order.
    CGparameter cgGetFirstParameter(CGprogram program, CGenum name_space);
    CGparameter cgGetNextParameter(CGparameter parameter);
    const char* cgGetParameterName(CGparameter parameter);
    const char* cgGetParameterSemantic(CGparameter parameter);
    CGparameter cgGetNamedProgramParameter(CGprogram program, CGenum name_space, const char* name);
    int cgGetParameterBufferIndex(CGparameter parameter);
    CGbuffer cgCreateBuffer(CGcontext context, int size, const void* data, CGenum usage);
    // Attaches the buffer to the program's constant-buffer slot.
    void cgSetProgramBuffer(CGprogram program, int index, CGbuffer buffer);
    // Copies the data; a size of 0 keeps the size the buffer was created with.
    void cgSetBufferData(CGbuffer buffer, int size, const void* data);
    int cgGetBufferSize(CGbuffer buffer);
    void cgDestroyBuffer(CGbuffer buffer);
    const char* cgGetProfileString(CGprofile profile);

#ifdef __cplusplus
}
#endif
