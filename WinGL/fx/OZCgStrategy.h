#pragma once
// The graphics-API half of one effect: compiles one effect source (a "CFX" resource of the program
// or a file), keeps the first technique of it that the device can run with its two programs and
// the sampler parameters of the six texture units, and binds programs and material textures. The
// effect classes hold the API-independent half (constant buffers and transforms).
//
// One effect-runtime context serves the whole process. A Direct3D strategy attaches its device to
// it whenever the live strategies of its API go from none to one, and detaches it when the last one
// goes; the others attach nothing.
#include "WinGL/OZImplementation.h"
#include "WinGL/WinGLMaterial.h"
#include "cg/cg.h"
#include "core/text/OZStrW.h"

#include <atomic>
#include <cstdint>

namespace WINGL {

class OZCgStrategy : public OZImplementation
{
public:
    // Takes a reference on the back end (which the default effect's strategy gives back).
    explicit OZCgStrategy(OZWinGL* arg_pOwner);
    ~OZCgStrategy() override;

    // Compiles the source and chooses the technique; 1 on success. Called once, by the effect.
    virtual uint32_t Load(const OZStrW& arg_sName);
    // Binds the material's six textures to the samplers; 1 when at least one texture was bound.
    virtual uint32_t SetTextures(const MATERIAL& arg_rMaterial) = 0;
    // Binds the two programs and the vertex input description.
    virtual void BindPrograms() = 0;
    virtual void _Hook() {}

    // A constant buffer of the size for the named buffer parameter of the vertex program (selector
    // 0) or the fragment program (any other), attached to that program; null when the program has
    // no such parameter. The caller owns the buffer.
    CGbuffer _CreateBuffer(const char* arg_pszName, uint64_t arg_nSize, uint32_t arg_nSelector);

    uint32_t IsValid() const { return _bValid; }
    CGeffect GetEffect() const { return _cgEffect; }
    CGtechnique GetTechnique() const { return _cgTechnique; }
    CGprogram GetVertexProgram() const { return _cgVertexProgram; }
    CGprogram GetFragmentProgram() const { return _cgFragmentProgram; }
    CGparameter GetSampler(uint32_t arg_nSlot) const { return arg_nSlot < 6 ? _acgSamplers[arg_nSlot] : nullptr; }

    // The process-wide context (null until the first strategy makes it).
    static CGcontext _cgContext;

protected:
    // Stores the sampler parameters of both programs by their "TEXUNITn" semantic.
    void _BindSamplers();

    uint32_t _bValid = 0;
    CGeffect _cgEffect = nullptr;
    CGtechnique _cgTechnique = nullptr;
    CGprogram _cgVertexProgram = nullptr;
    CGprogram _cgFragmentProgram = nullptr;
    CGparameter _acgSamplers[6] = {};
};

// The live strategies of each Direct3D API.
extern std::atomic<uint32_t> _nCgUseD3D09;
extern std::atomic<uint32_t> _nCgUseD3D10;
extern std::atomic<uint32_t> _nCgUseD3D11;

}   // namespace WINGL
