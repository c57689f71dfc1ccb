#pragma once
// The Direct3D 9 strategy: programs created on the back end's device, the vertex declaration of
// WINGL::VERTEX, the material's textures set on the samplers (the back end's default texture
// where the material has none).
#include "WinGL/fx/OZCgStrategy.h"

#include <d3d9.h>

namespace WINGL {

class ISurface;

// What a Direct3D 9 back end gives its strategies.
class ICgHostD3D09
{
public:
    virtual IDirect3DDevice9& Device() = 0;
    // The texture of one of this back end's surfaces, brought up to date; null for none.
    virtual IDirect3DBaseTexture9* _Texture(ISurface* arg_piSurface) = 0;
    virtual IDirect3DBaseTexture9* _DefaultTexture() = 0;

protected:
    ~ICgHostD3D09() = default;
};

class OZCgStrategyD3D09 : public OZCgStrategy
{
public:
    OZCgStrategyD3D09(OZWinGL* arg_pOwner, ICgHostD3D09& arg_rHost);
    ~OZCgStrategyD3D09() override;

    uint32_t Load(const OZStrW& arg_sName) override;
    uint32_t SetTextures(const MATERIAL& arg_rMaterial) override;
    void BindPrograms() override;

    IDirect3DVertexDeclaration9* GetDeclaration() const { return _pDeclaration; }

private:
    uint32_t _Init();

    ICgHostD3D09& _riWinGL;
    IDirect3DVertexDeclaration9* _pDeclaration = nullptr;
    uint32_t _bCounted = 0;
};

}   // namespace WINGL
