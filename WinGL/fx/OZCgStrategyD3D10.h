#pragma once
// The Direct3D 10 strategy: programs created on the back end's device, the input layout of
// WINGL::VERTEX, the material's textures as shader-resource views with the back end's samplers.
#include "WinGL/fx/OZCgStrategy.h"

#include <d3d10.h>

namespace WINGL {

class ISurface;

// What a Direct3D 10 back end gives its strategies.
class ICgHostD3D10
{
public:
    virtual ID3D10Device& Device() = 0;
    // The six sampler states bound with the material's textures (slots 0 to 5).
    virtual ID3D10SamplerState* const* SamplerStates() = 0;
    // The view of one of this back end's surfaces, brought up to date; null for none.
    virtual ID3D10ShaderResourceView* _TextureView(ISurface* arg_piSurface) = 0;

protected:
    ~ICgHostD3D10() = default;
};

class OZCgStrategyD3D10 : public OZCgStrategy
{
public:
    OZCgStrategyD3D10(OZWinGL* arg_pOwner, ICgHostD3D10& arg_rHost);
    ~OZCgStrategyD3D10() override;

    uint32_t Load(const OZStrW& arg_sName) override;
    uint32_t SetTextures(const MATERIAL& arg_rMaterial) override;
    void BindPrograms() override;

    ID3D10InputLayout* GetInputLayout() const { return _pInputLayout; }

private:
    uint32_t _Init();

    ICgHostD3D10& _riWinGL;
    ID3D10InputLayout* _pInputLayout = nullptr;
    uint32_t _bCounted = 0;
};

}   // namespace WINGL
