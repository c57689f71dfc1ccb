#pragma once
// The seven effect classes: their constant data, the buffer names the sources declare, and how the
// current target's matrices fill them. Constant data reaches the runtime only at the next upload
// (the back end's per-draw update); the setters mark nothing changed.
#include "WinGL/fx/OZFxBase.h"

namespace WINGL {

// Transposed world x view x projection: the sources multiply matrix x column vector.
struct FXDATA_WVP
{
    MATRIX matWorldViewProj;
};
static_assert(sizeof(FXDATA_WVP) == 64, "one matrix");

struct FXDATA_LAMBERT
{
    MATRIX matWorldViewProj;
    MATRIX matWorld;
    MATRIX matWorldInvTrans;
    float vfLightPosition[3];
};
static_assert(sizeof(FXDATA_LAMBERT) == 204, "light position at byte 192");

struct FXDATA_PHONG
{
    MATRIX matWorldViewProj;
    MATRIX matWorld;
    MATRIX matWorldInvTrans;
    MATRIX matViewInv;
    float vfLightPosition[3];
};
static_assert(sizeof(FXDATA_PHONG) == 268, "light position at byte 256");

struct FXDATA_RADIALBLUR
{
    MATRIX matWorldViewProj;
    float fCX;
    float fCY;
};
static_assert(sizeof(FXDATA_RADIALBLUR) == 72, "centre at byte 64");

// The one-matrix effects differ only in their buffer and default source.
class OZFxMatrixOnly : public OZFxBase
{
public:
    OZFxMatrixOnly(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName, const char* arg_pszBuffer);
    void SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection) override;
    void _InitBuffers() override;
    const FXDATA_WVP& GetData() const { return _oData; }

protected:
    FXDATA_WVP _oData;
    FXBUFFER _oVertex;
};

class OZFxDefault : public OZFxMatrixOnly
{
public:
    OZFxDefault(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
};

class OZFxColor : public OZFxMatrixOnly, public virtual IFxColor
{
public:
    // The colour effect is always compiled from its file (SourcePath), never from a resource.
    explicit OZFxColor(OZCgStrategy* arg_pStrategy);
    // "fxColor.cgfx" in the "fx" folder beside the program: an absolute path with a drive letter.
    static OZStrW SourcePath();
};

class OZFxLambert : public OZFxBase, public virtual IFxLambert
{
public:
    OZFxLambert(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
    void SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection) override;
    void _InitBuffers() override;
    void SetLightPosition(float arg_fX, float arg_fY, float arg_fZ) override;
    const FXDATA_LAMBERT& GetData() const { return _oData; }

private:
    FXDATA_LAMBERT _oData;
    FXBUFFER _oVertex;
};

class OZFxPhong : public OZFxBase, public virtual IFxPhong
{
public:
    OZFxPhong(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
    void SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection) override;
    void _InitBuffers() override;
    // Also passes the material's fKd, fKs, fKe, fKr to the pixel buffer (kFxConstantsChanged when
    // any differs).
    uint32_t Apply(const MATERIAL& arg_rMaterial) override;
    void SetKs(float arg_fValue) override { _pPixelBuffer->_SetValue(1, arg_fValue); }
    void SetKe(float arg_fValue) override { _pPixelBuffer->_SetValue(2, arg_fValue); }
    void SetKr(float arg_fValue) override { _pPixelBuffer->_SetValue(3, arg_fValue); }
    void SetLightPosition(float arg_fX, float arg_fY, float arg_fZ) override;
    const FXDATA_PHONG& GetData() const { return _oData; }

private:
    FXDATA_PHONG _oData;
    FXBUFFER _oVertex;
};

class OZFxRadialBlur : public OZFxBase, public virtual IFxRadialBlur
{
public:
    OZFxRadialBlur(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
    void SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection) override;
    void _InitBuffers() override;
    void SetBlurStart(float arg_fValue) override { _pPixelBuffer->_SetValue(0, arg_fValue); }
    void SetAmplitude(float arg_fValue) override { _pPixelBuffer->_SetValue(1, arg_fValue); }
    void SetCenterX(float arg_fValue) override;
    void SetCenterY(float arg_fValue) override;
    const FXDATA_RADIALBLUR& GetData() const { return _oData; }

private:
    FXDATA_RADIALBLUR _oData;
    FXBUFFER _oVertex;
};

class OZFxGaussianBlur : public OZFxMatrixOnly, public virtual IFxGaussianBlur
{
public:
    OZFxGaussianBlur(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
    void SetParam(float arg_fValue) override { _pPixelBuffer->_SetValue(0, arg_fValue); }
};

class OZFxDisplacement : public OZFxMatrixOnly, public virtual IFxDisplacement
{
public:
    OZFxDisplacement(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
    void SetFirstPair(float arg_fA, float arg_fB) override;
    void SetSecondPair(float arg_fA, float arg_fB) override;
    const float* GetFirstPair() const { return _afFirst; }
    const float* GetSecondPair() const { return _afSecond; }

private:
    float _afFirst[2] = {0.05f, 0.0f};
    float _afSecond[2] = {0.0f, 0.0f};
};

}   // namespace WINGL
