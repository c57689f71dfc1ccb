// The core calls of the effect runtime.
#include "WinGL/cg/CgInternal.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Implements the C calls through which a caller loads an effect, picks a technique, builds its
// programs and feeds them constant buffers. Effect text goes through CgParse, and each parsed
// technique becomes a linked object whose pass points at programs the effect owns. Nothing is
// translated at load: cgValidateTechnique or a parameter query triggers that. Contexts own
// effects, while buffers belong to the caller and are only listed by the context. Programs and
// buffers point at each other, so either side must be unhooked before it is deleted. Failures
// while loading or validating leave their text in the context's listing.
_CGbuffer::~_CGbuffer()
{
    _ReleaseDeviceObjects();
}

// The pointers are nulled after the release, so a second call does nothing. The context's
// destructor relies on this: it releases here first, and the buffer's own destructor calls this
// again later. The bytes in vData are untouched.
void _CGbuffer::_ReleaseDeviceObjects()
{
    if (pD3D11)
        pD3D11->Release();
    if (pD3D10)
        pD3D10->Release();
    pD3D11 = nullptr;
    pD3D10 = nullptr;
}

_CGprogram::~_CGprogram()
{
    // Emptying the slots through _SetBuffer removes this program from each buffer's vAttached.
    // Otherwise a buffer that outlives the program would keep a dangling pointer, which
    // cgDestroyBuffer would follow.
    for (int i = 0; i < 16; ++i)
        _SetBuffer(i, nullptr);
    _ReleaseDeviceObjects();
    if (pBlob)
        pBlob->Release();
}

// Drops what was made on a device but keeps pBlob, which goes only in the destructor, and keeps
// the buffer bindings.
void _CGprogram::_ReleaseDeviceObjects()
{
    // Takes the pointer by reference, so the member itself is nulled and not a copy; one lambda
    // serves all the shader interface types.
    auto ReleaseOf = [](auto*& p) {
        if (p)
            p->Release();
        p = nullptr;
    };
    ReleaseOf(pVS11);
    ReleaseOf(pPS11);
    ReleaseOf(pVS10);
    ReleaseOf(pPS10);
    ReleaseOf(pVS9);
    ReleaseOf(pPS9);
    // Only forgotten, with no Release: no reference is given back for this pointer here.
    pD3D9 = nullptr;
    CgGLRelease(*this);
}

// The one place that changes a slot, keeping both sides in step: aBuffers[n] names the buffer
// exactly when that buffer's vAttached holds the pair (program, n). A null buffer empties the
// slot. The index is not checked here; callers keep it within 0 to 15.
void _CGprogram::_SetBuffer(int arg_nSlot, CGbuffer arg_pBuffer)
{
    CGbuffer& rpSlot = aBuffers[arg_nSlot];
    if (rpSlot == arg_pBuffer)
        return;
    if (rpSlot)
    {
        auto& rv = rpSlot->vAttached;
        // Matches on program and slot together, because one buffer may sit in several slots. If it
        // is bound to slots 2 and 5 of a program, clearing slot 2 removes (program, 2) and leaves
        // (program, 5).
        rv.erase(std::remove(rv.begin(), rv.end(), std::make_pair(this, arg_nSlot)), rv.end());
    }
    rpSlot = arg_pBuffer;
    if (arg_pBuffer)
        arg_pBuffer->vAttached.emplace_back(this, arg_nSlot);
}

_CGcontext::~_CGcontext()
{
    // The programs go first (they leave their buffers' records); the buffers stay with their owners
    // but lose what they made on the device.
    vEffects.clear();
    for (_CGbuffer* pBuffer : vBuffers)
    {
        pBuffer->_ReleaseDeviceObjects();
        // Tells a later cgDestroyBuffer that there is no context list left to leave.
        pBuffer->pContext = nullptr;
    }
}

namespace {

// Creates the program in the effect's vPrograms and returns a plain pointer for the pass. A pass
// that sets only VertexProgram still gets a fragment program, with empty profile and entry names.
_CGprogram* NewProgram(_CGeffect* arg_pEffect, CGdomain arg_eDomain, const std::string& arg_sProfile,
                       const std::string& arg_sEntry)
{
    std::unique_ptr<_CGprogram> p(new _CGprogram);
    p->pEffect = arg_pEffect;
    p->eDomain = arg_eDomain;
    p->eProfile = CgProfileFromName(arg_sProfile);
    p->sEntry = arg_sEntry;
    arg_pEffect->vPrograms.push_back(std::move(p));
    return arg_pEffect->vPrograms.back().get();
}

_CGcontext* ContextOf(CGtechnique arg_cgTechnique)
{
    return arg_cgTechnique ? arg_cgTechnique->pEffect->pContext : nullptr;
}

_CGcontext* ContextOf(CGprogram arg_cgProgram)
{
    return arg_cgProgram ? arg_cgProgram->pEffect->pContext : nullptr;
}

}   // namespace

// Runs translation, then the profile check, then device creation, and stops at the first failure
// with its message in the listing. Translation comes first, so its error is the one reported even
// when the profile is unsupported too.
bool CgBuildProgram(_CGprogram& arg_rProgram)
{
    _CGcontext* pContext = arg_rProgram.pEffect->pContext;
    std::string sError;
    if (!CgTranslate(arg_rProgram, sError))
    {
        pContext->SetListing(sError);
        return false;
    }
    if (CgProfileApi(arg_rProgram.eProfile) == CgApi::None)
    {
        pContext->SetListing(std::string("error: profile ") + cgGetProfileString(arg_rProgram.eProfile) +
                             " is not supported");
        return false;
    }
    if (!CgCreateOnDevice(arg_rProgram, sError))
    {
        pContext->SetListing(sError);
        return false;
    }
    return true;
}

extern "C"
{

    CGcontext cgCreateContext(void)
    {
        return CgGuarded(nullptr, static_cast<CGcontext>(nullptr), [] { return new _CGcontext; });
    }

    void cgDestroyContext(CGcontext context)
    {
        CgGuardedVoid([&] { delete context; });
    }

    const char* cgGetLastListing(CGcontext context)
    {
        // The pointer leads into the context's own string, so the caller must use or copy it
        // before the listing changes or the context is destroyed.
        return context && context->bListing ? context->sListing.c_str() : nullptr;
    }

    CGeffect cgCreateEffect(CGcontext context, const char* source, const char**)
    {
        if (!context)
            return nullptr;
        return CgGuarded(context, static_cast<CGeffect>(nullptr), [&]() -> CGeffect {
            context->ClearListing();
            // Held locally until it is complete: a parse error returns early and frees the
            // half-built effect, so the context never lists it.
            std::unique_ptr<_CGeffect> pEffect(new _CGeffect);
            pEffect->pContext = context;
            std::string sError;
            if (!CgParse(source, pEffect->oSource, sError))
            {
                context->SetListing(sError);
                return nullptr;
            }
            // Links techniques in source order for cgGetNextTechnique. The raw links stay valid as
            // vTechniques grows, since the vector moves the owning pointers and not the
            // techniques.
            _CGtechnique* pPrevious = nullptr;
            for (const CGSOURCETECHNIQUE& r : pEffect->oSource.vTechniques)
            {
                std::unique_ptr<_CGtechnique> p(new _CGtechnique);
                p->pEffect = pEffect.get();
                p->sName = r.sName;
                p->bHasPass = r.bPass;
                if (r.bPass)
                {
                    p->oPass.pVertex = NewProgram(pEffect.get(), CG_VERTEX_DOMAIN, r.sVertexProfile, r.sVertexEntry);
                    p->oPass.pFragment =
                        NewProgram(pEffect.get(), CG_FRAGMENT_DOMAIN, r.sFragmentProfile, r.sFragmentEntry);
                }
                if (pPrevious)
                    pPrevious->pNext = p.get();
                pPrevious = p.get();
                pEffect->vTechniques.push_back(std::move(p));
            }
            context->vEffects.push_back(std::move(pEffect));
            return context->vEffects.back().get();
        });
    }

    CGeffect cgCreateEffectFromFile(CGcontext context, const char* filename, const char** args)
    {
        if (!context || !filename)
            return nullptr;
        return CgGuarded(context, static_cast<CGeffect>(nullptr), [&]() -> CGeffect {
            FILE* pFile = std::fopen(filename, "rb");
            if (!pFile)
            {
                context->SetListing(std::string("error: cannot open ") + filename);
                return nullptr;
            }
            std::string sText;
            char ac[4096];
            size_t n;
            // Reads in blocks until nothing is left: a 10000-byte file arrives as 4096, 4096 and
            // 1808 bytes. The text is then passed on as a C string, so parsing ends at the first
            // zero byte.
            while ((n = std::fread(ac, 1, sizeof(ac), pFile)) > 0)
                sText.append(ac, n);
            std::fclose(pFile);
            return cgCreateEffect(context, sText.c_str(), args);
        });
    }

    void cgDestroyEffect(CGeffect effect)
    {
        if (!effect)
            return;
        CgGuardedVoid([&] {
            auto& rv = effect->pContext->vEffects;
            // Erasing the owning pointer destroys the effect with its techniques and programs, so
            // handles to those die too. The programs leave their buffers on the way; the buffers
            // themselves survive.
            rv.erase(std::remove_if(rv.begin(), rv.end(),
                                    [effect](const std::unique_ptr<_CGeffect>& p) { return p.get() == effect; }),
                     rv.end());
        });
    }

    CGtechnique cgGetFirstTechnique(CGeffect effect)
    {
        return effect && !effect->vTechniques.empty() ? effect->vTechniques.front().get() : nullptr;
    }

    CGtechnique cgGetNextTechnique(CGtechnique technique)
    {
        return technique ? technique->pNext : nullptr;
    }

    const char* cgGetTechniqueName(CGtechnique technique)
    {
        return technique ? technique->sName.c_str() : nullptr;
    }

    CGbool cgValidateTechnique(CGtechnique technique)
    {
        if (!technique)
            return CG_FALSE;
        _CGcontext* pContext = ContextOf(technique);
        return CgGuarded(pContext, CG_FALSE, [&]() -> CGbool {
            pContext->ClearListing();
            if (!technique->bHasPass || !technique->oPass.pVertex || !technique->oPass.pFragment)
            {
                pContext->SetListing("error: technique " + technique->sName + " has no pass with two programs");
                return CG_FALSE;
            }
            // The fragment program is not built when the vertex program fails, so the listing
            // keeps the vertex error.
            return CgBuildProgram(*technique->oPass.pVertex) && CgBuildProgram(*technique->oPass.pFragment) ? CG_TRUE
                                                                                                            : CG_FALSE;
        });
    }

    CGpass cgGetFirstPass(CGtechnique technique)
    {
        return technique && technique->bHasPass ? &technique->oPass : nullptr;
    }

    CGprogram cgGetPassProgram(CGpass pass, CGdomain domain)
    {
        if (!pass)
            return nullptr;
        return domain == CG_VERTEX_DOMAIN ? pass->pVertex : (domain == CG_FRAGMENT_DOMAIN ? pass->pFragment : nullptr);
    }

    CGprofile cgGetProgramProfile(CGprogram program)
    {
        return program ? program->eProfile : CG_PROFILE_UNKNOWN;
    }

    CGparameter cgGetFirstParameter(CGprogram program, CGenum name_space)
    {
        if (!program || name_space != CG_GLOBAL)
            return nullptr;
        return CgGuarded(ContextOf(program), static_cast<CGparameter>(nullptr), [&]() -> CGparameter {
            std::string sError;
            // Parameters come from translation, so they can be queried before the technique is
            // validated. A translation error gives null here, and its text is dropped and not put
            // in the listing.
            if (!CgTranslate(*program, sError) || program->vParameters.empty())
                return nullptr;
            return program->vParameters.front().get();
        });
    }

    CGparameter cgGetNextParameter(CGparameter parameter)
    {
        return parameter ? parameter->pNext : nullptr;
    }

    const char* cgGetParameterName(CGparameter parameter)
    {
        return parameter ? parameter->sName.c_str() : nullptr;
    }

    const char* cgGetParameterSemantic(CGparameter parameter)
    {
        return parameter ? parameter->sSemantic.c_str() : nullptr;
    }

    CGparameter cgGetNamedProgramParameter(CGprogram program, CGenum name_space, const char* name)
    {
        if (!name)
            return nullptr;
        // Needs no check of the program: cgGetFirstParameter gives null for a null program or
        // another name space, and the loop then never runs. Names must match exactly, including
        // case.
        for (CGparameter p = cgGetFirstParameter(program, name_space); p; p = p->pNext)
            if (p->sName == name)
                return p;
        return nullptr;
    }

    int cgGetParameterBufferIndex(CGparameter parameter)
    {
        return parameter ? parameter->nBufferIndex : -1;
    }

    CGbuffer cgCreateBuffer(CGcontext context, int size, const void* data, CGenum)
    {
        if (!context || size <= 0)
            return nullptr;
        return CgGuarded(context, static_cast<CGbuffer>(nullptr), [&]() -> CGbuffer {
            std::unique_ptr<_CGbuffer> pBuffer(new _CGbuffer);
            pBuffer->pContext = context;
            pBuffer->vData.assign(static_cast<size_t>(size), 0);
            if (data)
                std::memcpy(pBuffer->vData.data(), data, static_cast<size_t>(size));
            // The context records the buffer without owning it. The local owner lets go only after
            // this push, so the buffer is freed if the push throws. From then on the caller must
            // end it with cgDestroyBuffer.
            context->vBuffers.push_back(pBuffer.get());
            return pBuffer.release();
        });
    }

    void cgSetProgramBuffer(CGprogram program, int index, CGbuffer buffer)
    {
        // Slots 0 to 15 match the range CgParse accepts in BUFFER[n]. Other indices are ignored,
        // and a null buffer unbinds the slot.
        if (!program || index < 0 || index >= 16)
            return;
        CgGuardedVoid([&] { program->_SetBuffer(index, buffer); });
    }

    void cgSetBufferData(CGbuffer buffer, int size, const void* data)
    {
        if (!buffer || !data)
            return;
        CgGuardedVoid([&] {
            // A positive size replaces the whole content and the size with it: 64 bytes given to a
            // 256-byte buffer leave a 64-byte buffer. Zero or less keeps the size, and data must
            // then hold that many bytes.
            if (size > 0)
                buffer->vData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            else
                std::memcpy(buffer->vData.data(), data, buffer->vData.size());
            CgUploadBuffer(*buffer);
        });
    }

    int cgGetBufferSize(CGbuffer buffer)
    {
        return buffer ? static_cast<int>(buffer->vData.size()) : 0;
    }

    void cgDestroyBuffer(CGbuffer buffer)
    {
        if (!buffer)
            return;
        CgGuardedVoid([&] {
            while (!buffer->vAttached.empty())
            {
                // Copied, not referenced, because _SetBuffer erases this very record from
                // vAttached. That erasure is also what shortens the list and ends the loop.
                const auto oAttached = buffer->vAttached.back();
                oAttached.first->_SetBuffer(oAttached.second, nullptr);
            }
            if (_CGcontext* pContext = buffer->pContext)
                pContext->vBuffers.erase(std::remove(pContext->vBuffers.begin(), pContext->vBuffers.end(), buffer),
                                         pContext->vBuffers.end());
            delete buffer;
        });
    }

}   // extern "C"
