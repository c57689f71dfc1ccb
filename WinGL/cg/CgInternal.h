#pragma once
// The effect runtime's objects behind the opaque handles of sdk/cg: a context owns its effects
// and knows its buffers; an effect owns its parsed source, techniques, passes and programs.
// Programs are translated per profile (CgTranslate.cpp) and compiled and created on the device of
// their API only when a technique is validated or a program loaded. A context serves one device:
// what its programs and buffers made on it goes when the device is detached or the context is
// destroyed.
#include "cg/cg.h"

#include <d3d10.h>
#include <d3d11.h>
#include <d3d9.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// The graphics API a profile compiles for.
enum class CgApi
{
    None,
    D3D9,
    D3D10,
    D3D11,
    GL,
};

struct CGSOURCEBUFFER
{
    std::string sName;
    int nIndex = 0;
    std::string sBody;   // the member declarations as written
    std::vector<std::string> vsMembers;
};

struct CGSOURCESAMPLER
{
    std::string sName;
    std::string sSemantic;   // "TEXUNITn"
    int nUnit = 0;
    bool bCube = false;
};

// A top-level item of the source kept as text: a struct, a uniform with its initialiser, a function.
struct CGSOURCEITEM
{
    enum Kind
    {
        kStruct,
        kUniform,
        kFunction,
    } eKind;
    std::string sName;
    std::string sText;
};

struct CGSOURCETECHNIQUE
{
    std::string sName;
    bool bPass = false;
    std::string sVertexProfile, sVertexEntry;
    std::string sFragmentProfile, sFragmentEntry;
};

struct CGSOURCE
{
    std::vector<CGSOURCETECHNIQUE> vTechniques;
    std::vector<CGSOURCEBUFFER> vBuffers;
    std::vector<CGSOURCESAMPLER> vSamplers;
    std::vector<CGSOURCEITEM> vItems;
    // Buffers and samplers in declaration order: (0 buffer / 1 sampler, index).
    std::vector<std::pair<int, int>> vOrder;
};

struct _CGcontext;
struct _CGeffect;
struct _CGprogram;

struct _CGbuffer
{
    _CGcontext* pContext = nullptr;   // null once the context is gone
    std::vector<uint8_t> vData;
    // The program slots that hold the buffer now (a slot given to another buffer leaves the list).
    std::vector<std::pair<_CGprogram*, int>> vAttached;
    ID3D11Buffer* pD3D11 = nullptr;
    ID3D10Buffer* pD3D10 = nullptr;
    ~_CGbuffer();
    void _ReleaseDeviceObjects();
};

struct _CGparameter
{
    _CGprogram* pProgram = nullptr;
    _CGparameter* pNext = nullptr;
    std::string sName;
    std::string sSemantic;
    int nBufferIndex = -1;   // buffers: the BUFFER index
    int nRegister = 0;       // buffers in SM2/3 and GL: the first constant register
    int nUnit = -1;          // samplers: the texture unit
    bool bCube = false;
};

struct _CGprogram
{
    _CGeffect* pEffect = nullptr;
    CGdomain eDomain = CG_UNKNOWN_DOMAIN;
    CGprofile eProfile = CG_PROFILE_UNKNOWN;
    std::string sEntry;
    std::vector<std::unique_ptr<_CGparameter>> vParameters;
    std::string sCode;   // the translated program
    bool bTranslated = false;
    bool bCompiled = false;   // the attempt was made
    ID3DBlob* pBlob = nullptr;
    // Created on the device of the profile's API.
    ID3D11VertexShader* pVS11 = nullptr;
    ID3D11PixelShader* pPS11 = nullptr;
    ID3D10VertexShader* pVS10 = nullptr;
    ID3D10PixelShader* pPS10 = nullptr;
    IDirect3DVertexShader9* pVS9 = nullptr;
    IDirect3DPixelShader9* pPS9 = nullptr;
    IDirect3DDevice9* pD3D9 = nullptr;   // the device pVS9 or pPS9 was made on
    unsigned int nGLShader = 0;
    unsigned int nGLProgram = 0;
    void* pGLContext = nullptr;   // the OpenGL context the objects belong to
    CGbuffer aBuffers[16] = {};
    ~_CGprogram();
    void _ReleaseDeviceObjects();
    // Puts the buffer (or none) in the slot, keeping both sides' records.
    void _SetBuffer(int arg_nSlot, CGbuffer arg_pBuffer);
};

struct _CGpass
{
    _CGprogram* pVertex = nullptr;
    _CGprogram* pFragment = nullptr;
};

struct _CGtechnique
{
    _CGeffect* pEffect = nullptr;
    _CGtechnique* pNext = nullptr;
    std::string sName;
    _CGpass oPass;
    bool bHasPass = false;
};

struct _CGeffect
{
    _CGcontext* pContext = nullptr;
    CGSOURCE oSource;
    std::vector<std::unique_ptr<_CGtechnique>> vTechniques;
    std::vector<std::unique_ptr<_CGprogram>> vPrograms;
};

struct _CGcontext
{
    std::string sListing;
    bool bListing = false;
    std::vector<std::unique_ptr<_CGeffect>> vEffects;
    // The buffers made in the context and not yet destroyed (their owners destroy them).
    std::vector<_CGbuffer*> vBuffers;
    ID3D11Device* pD3D11 = nullptr;
    ID3D10Device* pD3D10 = nullptr;
    ~_CGcontext();
    void SetListing(const std::string& arg_sText)
    {
        sListing = arg_sText;
        bListing = true;
    }
    void ClearListing()
    {
        sListing.clear();
        bListing = false;
    }
};

// ---- shared between the runtime's files ----
// Runs the body of a C entry: no exception leaves it. A failure answers arg_failed and, where a
// context is given, leaves a listing that says why.
template <class R, class F> R CgGuarded(_CGcontext* arg_pContext, R arg_failed, F arg_fnBody) noexcept
{
    try
    {
        return arg_fnBody();
    }
    catch (const std::exception& e)
    {
        try
        {
            if (arg_pContext)
                arg_pContext->SetListing(std::string("error: ") + e.what());
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
    }
    return arg_failed;
}
template <class F> void CgGuardedVoid(F arg_fnBody) noexcept
{
    CgGuarded(nullptr, 0, [&] {
        arg_fnBody();
        return 0;
    });
}
// Parses the source; false with a message on a syntax error.
bool CgParse(const char* arg_pszText, CGSOURCE& arg_rSource, std::string& arg_rsError);
// The API a profile compiles for; CgApi::None for a profile this runtime cannot build.
CgApi CgProfileApi(CGprofile arg_eProfile);
CGprofile CgProfileFromName(const std::string& arg_sName);
// The program's parameters (what the entry and the functions it calls use) and its code in the
// language of its profile; false with a message when the program cannot be written.
bool CgTranslate(_CGprogram& arg_rProgram, std::string& arg_rsError);
// Compiles a Direct3D profile with the system's compiler; null with the messages on failure.
ID3DBlob* CgCompileHLSL(const std::string& arg_sCode, const std::string& arg_sEntry, const char* arg_pszTarget,
                        std::string& arg_rsError);
// Creates the program's objects on the device its profile's API has attached; false with a message.
bool CgCreateOnDevice(_CGprogram& arg_rProgram, std::string& arg_rsError);
// Compiles (once) and creates; false with the listing set in the context.
bool CgBuildProgram(_CGprogram& arg_rProgram);
// Creates the program's GLSL objects in the current OpenGL context; false with a message.
bool CgGLCreate(_CGprogram& arg_rProgram, std::string& arg_rsError);
// Writes the program as GLSL (glslv, glslf); false with a message when it cannot be written.
bool CgTranslateGLSL(const _CGprogram& arg_rProgram, std::string& arg_rsCode, std::string& arg_rsError);
// Sends a buffer's data to a linked GLSL program's array of that slot (in the current context).
void CgGLUpload(_CGprogram& arg_rProgram, int arg_nSlot, _CGbuffer& arg_rBuffer);
// Sends a buffer's data to where it is attached.
void CgUploadBuffer(_CGbuffer& arg_rBuffer);
void CgGLRelease(_CGprogram& arg_rProgram);
