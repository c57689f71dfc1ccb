#pragma once
// The graphics-API half of one effect: compiles one effect source (a "CFX" resource of the program
// or a file), keeps the first technique of it that the device can run with its two programs and
// the sampler parameters of the six texture units, and binds programs and material textures. The
// effect classes hold the API-independent half (constant buffers and transforms).
//
// Each device has its own effect-runtime context (OZCgDevice): the first strategy of a device makes
// it and attaches the device, later ones of that device find it, and the last one's going detaches
// the device and releases what was made on it. A source is compiled once per device and the
// effect shared by the strategies that load it; each effect keeps its own constant buffers, which
// it attaches again whenever it is bound.
#include "WinGL/OZImplementation.h"
#include "WinGL/fx/OZCgDevice.h"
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
    // Gives back the effect and the device's state (the last strategy of a device detaches it).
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
    // Puts the buffer back at the named parameter's slot of its program: strategies of one source
    // share the programs, so the effect being bound brings its own buffers.
    void _AttachBuffer(const char* arg_pszName, uint32_t arg_nSelector, CGbuffer arg_cgBuffer);

    uint32_t IsValid() const { return _bValid; }
    CGeffect GetEffect() const { return _cgEffect; }
    CGtechnique GetTechnique() const { return _cgTechnique; }
    CGprogram GetVertexProgram() const { return _cgVertexProgram; }
    CGprogram GetFragmentProgram() const { return _cgFragmentProgram; }
    CGparameter GetSampler(uint32_t arg_nSlot) const { return arg_nSlot < 6 ? _acgSamplers[arg_nSlot] : nullptr; }
    // The context of this strategy's device (null when none could be made).
    CGcontext GetContext() const { return _cgContext; }
    OZCgDevice* GetDevice() const { return _pDevice; }

protected:
    // Stores the sampler parameters of both programs by their "TEXUNITn" semantic.
    void _BindSamplers();
    // Finds or makes the state of the device (a Direct3D device or an OpenGL context) and takes
    // its context; true for the device's first strategy, which then makes the context.
    bool _UseDevice(const void* arg_pDevice);
    // The first strategy's context with the call that detaches the device from it.
    void _SetContext(CGcontext arg_cgContext, OZCgDevice::DETACH arg_pfnDetach);

    uint32_t _bValid = 0;
    OZCgDevice* _pDevice = nullptr;
    CGcontext _cgContext = nullptr;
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
