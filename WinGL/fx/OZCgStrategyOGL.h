#pragma once
// The OpenGL strategy: GLSL programs in the back end's current context, loaded on their first
// bind; the material's textures set on the samplers by name.
#include "WinGL/fx/OZCgStrategy.h"

#include <windows.h>

namespace WINGL {

class ISurface;

// What an OpenGL back end gives its strategies.
class ICgHostOGL
{
public:
    // The back end's rendering context: the device its effects are made for.
    virtual HGLRC GetContext() const = 0;
    // The texture name of one of this back end's surfaces, brought up to date; 0 for none.
    virtual uint32_t _TextureName(ISurface* arg_piSurface) = 0;

protected:
    ~ICgHostOGL() = default;
};

class OZCgStrategyOGL : public OZCgStrategy
{
public:
    OZCgStrategyOGL(OZWinGL* arg_pOwner, ICgHostOGL& arg_rHost);

    uint32_t SetTextures(const MATERIAL& arg_rMaterial) override;
    void BindPrograms() override;

    CGprofile GetVertexProfile() const { return _eVertexProfile; }
    CGprofile GetFragmentProfile() const { return _eFragmentProfile; }

private:
    uint32_t _Init();

    ICgHostOGL& _riWinGL;
    CGprofile _eVertexProfile = CG_PROFILE_UNKNOWN;
    CGprofile _eFragmentProfile = CG_PROFILE_UNKNOWN;
};

}   // namespace WINGL
