#pragma once
// The Direct3D 11 strategy: programs created on the back end's device, the input layout of
// WINGL::VERTEX, the material's textures as shader-resource views with the back end's samplers.
#include "WinGL/fx/OZCgStrategy.h"

#include <d3d11.h>

namespace WINGL {

class ISurface;

// What a Direct3D 11 back end gives its strategies.
class ICgHostD3D11
{
public:
    virtual ID3D11Device& Device() = 0;
    virtual ID3D11DeviceContext& ImmediateContext() = 0;
    // The six sampler states bound with the material's textures (slots 0 to 5).
    virtual ID3D11SamplerState* const* SamplerStates() = 0;
    // The view of one of this back end's surfaces, brought up to date; null for none.
    virtual ID3D11ShaderResourceView* _TextureView(ISurface* arg_piSurface) = 0;

protected:
    ~ICgHostD3D11() = default;
};

class OZCgStrategyD3D11 : public OZCgStrategy
{
public:
    OZCgStrategyD3D11(OZWinGL* arg_pOwner, ICgHostD3D11& arg_rHost);
    ~OZCgStrategyD3D11() override;

    uint32_t Load(const OZStrW& arg_sName) override;
    uint32_t SetTextures(const MATERIAL& arg_rMaterial) override;
    void BindPrograms() override;

    ID3D11InputLayout* GetInputLayout() const { return _pInputLayout; }

private:
    uint32_t _Init();

    ICgHostD3D11& _riWinGL;
    ID3D11InputLayout* _pInputLayout = nullptr;
    uint32_t _bCounted = 0;
};

}   // namespace WINGL
