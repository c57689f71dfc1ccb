#pragma once
// An effect as callers see it: Begin pushes it on its back end's effect stack, End pops it.
// Effects run only on the GPU back ends. The rest is what the back ends' per-draw update needs:
// whether the effect compiled, binding its programs, the matrices, the material and the constant
// upload.
#include "WinGL/WinGLMaterial.h"
#include "WinGL/WinGLMatrix.h"
#include "core/objects/OZInterface.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace WINGL {

// Bits of IFxBase::Apply's result.
enum : uint32_t
{
    kFxTextureBound = 1,       // a material texture was bound: the draw may go on
    kFxConstantsChanged = 2,   // the pixel constant data changed
};

class IFxBase : public virtual IInterface
{
public:
    virtual void Begin() = 0;
    virtual void End() = 0;

    // 1 when the source compiled and a technique was chosen.
    virtual uint32_t IsValid() = 0;
    // Binds the programs (and vertex input) of the effect on the device.
    virtual void _Bind() = 0;
    // Fills the vertex constant data from the current target's matrices.
    virtual void SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection) = 0;
    // Binds the material's textures; kFx... bits.
    virtual uint32_t Apply(const MATERIAL& arg_rMaterial) = 0;
    // Sends the vertex and then the pixel constant data.
    virtual void _UploadBuffers() = 0;

protected:
    ~IFxBase() = default;
};

class IFxColor : public virtual IFxBase
{
protected:
    ~IFxColor() = default;
};

class IFxLambert : public virtual IFxBase
{
public:
    virtual void SetLightPosition(float arg_fX, float arg_fY, float arg_fZ) = 0;

protected:
    ~IFxLambert() = default;
};

class IFxPhong : public virtual IFxBase
{
public:
    virtual void SetKs(float arg_fValue) = 0;
    virtual void SetKe(float arg_fValue) = 0;
    virtual void SetKr(float arg_fValue) = 0;
    virtual void SetLightPosition(float arg_fX, float arg_fY, float arg_fZ) = 0;

protected:
    ~IFxPhong() = default;
};

class IFxRadialBlur : public virtual IFxBase
{
public:
    virtual void SetBlurStart(float arg_fValue) = 0;
    virtual void SetAmplitude(float arg_fValue) = 0;
    virtual void SetCenterX(float arg_fValue) = 0;
    virtual void SetCenterY(float arg_fValue) = 0;

protected:
    ~IFxRadialBlur() = default;
};

class IFxGaussianBlur : public virtual IFxBase
{
public:
    virtual void SetParam(float arg_fValue) = 0;

protected:
    ~IFxGaussianBlur() = default;
};

class IFxDisplacement : public virtual IFxBase
{
public:
    virtual void SetFirstPair(float arg_fA, float arg_fB) = 0;
    virtual void SetSecondPair(float arg_fA, float arg_fB) = 0;

protected:
    ~IFxDisplacement() = default;
};

// The program-wide map of named shading effects (name -> effect, as "phongbump_editor"); the skin
// registers and finds them (OZSkin::RegisterFx, OZSkin::FindFx).
using NAMEDEFFECTS = std::unordered_map<std::string, OZAutoInterface<IFxBase>>;
extern NAMEDEFFECTS _sNamedEffects;

}   // namespace WINGL
