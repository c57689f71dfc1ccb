#pragma once
// The effect strategy of the Direct3D 10 and 11 back ends: programs created on the back end's
// device, the input layout of WINGL::VERTEX, the material's textures as shader-resource views with
// the back end's samplers.
#include "WinGL/dx/OZDxApi.h"
#include "WinGL/fx/OZCgStrategy.h"

namespace WINGL {

class ISurface;

// What a Direct3D 10 or 11 back end gives its strategies.
template <class Api> class ICgHostDx
{
public:
    virtual typename Api::Device& Device() = 0;
    // Where the pipeline calls go (the device itself on Direct3D 10).
    virtual typename Api::Context& ImmediateContext() = 0;
    // The six sampler states bound with the material's textures (slots 0 to 5).
    virtual typename Api::SamplerState* const* SamplerStates() = 0;
    // The view of one of this back end's surfaces, brought up to date; null for none.
    virtual typename Api::ShaderResourceView* _TextureView(ISurface* arg_piSurface) = 0;

protected:
    ~ICgHostDx() = default;
};

template <class Api> class OZCgStrategyDx : public OZCgStrategy
{
public:
    OZCgStrategyDx(OZWinGL* arg_pOwner, ICgHostDx<Api>& arg_rHost);
    ~OZCgStrategyDx() override;

    uint32_t Load(const OZStrW& arg_sName) override;
    uint32_t SetTextures(const MATERIAL& arg_rMaterial) override;
    void BindPrograms() override;

    typename Api::InputLayout* GetInputLayout() const { return _pInputLayout; }

private:
    uint32_t _Init();

    ICgHostDx<Api>& _riWinGL;
    typename Api::InputLayout* _pInputLayout = nullptr;
    uint32_t _bCounted = 0;
};

}   // namespace WINGL
