/*
 * Fills the constant buffers of the concrete effects. Construction loads the source, sets start
 * values, describes the vertex buffer, adds a pixel buffer where there are fragment constants to
 * pass, and ends with _CreateBuffers, which needs those records complete. SetTransform and the
 * setters then change only bytes in memory, which _UploadBuffers later hands to the runtime.
 */
#include "WinGL/fx/OZFxEffects.h"

#include "core/files/OZFileSystem.h"

#include <windows.h>

namespace WINGL {

namespace {

// The transpose of a product is the product of the transposes in reverse order, so a column vector
// on its right still meets world first, then view, then projection.
MATRIX WorldViewProjT(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection)
{
    return MatrixTranspose(MatrixMultiply(MatrixMultiply(arg_rWorld, arg_rView), arg_rProjection));
}

OZStrW OrDefault(const OZStrW& arg_sName, const wchar_t* arg_pszDefault)
{
    return arg_sName.empty() ? OZStrW(arg_pszDefault) : arg_sName;
}

// Stores pointers only, so data and name must live as long as the record. Must run before
// _CreateBuffers, because a record of size 0 gets no buffer.
void SetBuffer(OZFxBase::FXBUFFER& arg_rBuffer, void* arg_pData, uint64_t arg_nSize, const char* arg_pszName)
{
    arg_rBuffer.pData = arg_pData;
    arg_rBuffer.nSize = arg_nSize;
    arg_rBuffer.pszName = arg_pszName;
    arg_rBuffer.nSelector = 0;
}

}   // namespace

// ---- one matrix ----

OZFxMatrixOnly::OZFxMatrixOnly(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName, const char* arg_pszBuffer)
    : OZFxBase(arg_pStrategy, arg_sName)
{
    _oData.matWorldViewProj = MatrixIdentity();
    // Only describes the buffer: the derived constructor creates it, after adding a pixel buffer
    // if it needs one.
    SetBuffer(_oVertex, &_oData, sizeof(_oData), arg_pszBuffer);
}

void OZFxMatrixOnly::SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection)
{
    _oData.matWorldViewProj = WorldViewProjT(arg_rWorld, arg_rView, arg_rProjection);
}

void OZFxMatrixOnly::_InitBuffers()
{
    _pVertexBuffer = _oVertex._Create(_riStrategy.PObject());
}

OZFxDefault::OZFxDefault(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName)
    : OZFxMatrixOnly(arg_pStrategy, OrDefault(arg_sName, L"fxDefault.cgfx"), "g_sBufferVSDef")
{
    _CreateBuffers();
}

// For a program at C:\App\Run.exe this gives C:\App\fx\fxColor.cgfx. No separator is added, so
// GetFolder's result has to end in one.
OZStrW OZFxColor::SourcePath()
{
    wchar_t szModule[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    return OZFileSystem::GetFolder(szModule) + L"fx\\fxColor.cgfx";
}

OZFxColor::OZFxColor(OZCgStrategy* arg_pStrategy) : OZFxMatrixOnly(arg_pStrategy, SourcePath(), "g_sBufferVSClr")
{
    _CreateBuffers();
}

OZFxGaussianBlur::OZFxGaussianBlur(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName)
    : OZFxMatrixOnly(arg_pStrategy, OrDefault(arg_sName, L"fxGaussianBlur.cgfx"), "g_sBufferVSGB")
{
    // Nothing sets the value before the first SetParam: it starts at 0.
    const float fStart = 0.0f;
    // One float takes 4 bytes from shader model 4.0 on and a whole 16-byte register below it. It
    // has to exist before _CreateBuffers, which skips a missing pixel buffer.
    _pPixelBuffer = _NewPixelBuffer(_ShaderModel(), "g_sBufferPSGB", 1, &fStart);
    _CreateBuffers();
}

OZFxDisplacement::OZFxDisplacement(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName)
    : OZFxMatrixOnly(arg_pStrategy, OrDefault(arg_sName, L"fxDisplacement.cgfx"), "g_sBufferVSDisp")
{
    _CreateBuffers();
}

void OZFxDisplacement::SetFirstPair(float arg_fA, float arg_fB)
{
    _afFirst[0] = arg_fA;
    _afFirst[1] = arg_fB;
}

void OZFxDisplacement::SetSecondPair(float arg_fA, float arg_fB)
{
    _afSecond[0] = arg_fA;
    _afSecond[1] = arg_fB;
}

// ---- Lambert ----

OZFxLambert::OZFxLambert(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName)
    : OZFxBase(arg_pStrategy, OrDefault(arg_sName, L"fxLambert.cgfx"))
{
    _oData.matWorldViewProj = _oData.matWorld = _oData.matWorldInvTrans = MatrixIdentity();
    _oData.vfLightPosition[0] = _oData.vfLightPosition[1] = _oData.vfLightPosition[2] = 0.0f;
    SetBuffer(_oVertex, &_oData, sizeof(_oData), "g_sBufferVSLambert");
    _CreateBuffers();
}

// Normals need the inverse-transpose of the world matrix to stay perpendicular under uneven
// scaling: with a scale of 2 along x, their x is multiplied by 0.5. The light position is not
// touched and keeps its last value.
void OZFxLambert::SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection)
{
    _oData.matWorldViewProj = WorldViewProjT(arg_rWorld, arg_rView, arg_rProjection);
    _oData.matWorld = MatrixTranspose(arg_rWorld);
    // The transpose of the inverse-transpose.
    _oData.matWorldInvTrans = MatrixInverse(arg_rWorld);
}

void OZFxLambert::_InitBuffers()
{
    _pVertexBuffer = _oVertex._Create(_riStrategy.PObject());
}

void OZFxLambert::SetLightPosition(float arg_fX, float arg_fY, float arg_fZ)
{
    _oData.vfLightPosition[0] = arg_fX;
    _oData.vfLightPosition[1] = arg_fY;
    _oData.vfLightPosition[2] = arg_fZ;
}

// ---- Phong ----

OZFxPhong::OZFxPhong(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName)
    : OZFxBase(arg_pStrategy, OrDefault(arg_sName, L"fxPhong.cgfx"))
{
    _oData.matWorldViewProj = _oData.matWorld = _oData.matWorldInvTrans = _oData.matViewInv = MatrixIdentity();
    _oData.vfLightPosition[0] = _oData.vfLightPosition[1] = _oData.vfLightPosition[2] = 0.0f;
    SetBuffer(_oVertex, &_oData, sizeof(_oData), "g_sBufferVSPhong");
    const float afStart[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    _pPixelBuffer = _NewPixelBuffer(_ShaderModel(), "g_sBufferPSPhong", 4, afStart);
    _CreateBuffers();
}

void OZFxPhong::SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection)
{
    _oData.matWorldViewProj = WorldViewProjT(arg_rWorld, arg_rView, arg_rProjection);
    _oData.matWorld = MatrixTranspose(arg_rWorld);
    _oData.matWorldInvTrans = MatrixInverse(arg_rWorld);
    // Takes view space back to world space, where the eye is the image of the view-space origin;
    // transposed like the others for a column vector.
    _oData.matViewInv = MatrixTranspose(MatrixInverse(arg_rView));
}

void OZFxPhong::_InitBuffers()
{
    _pVertexBuffer = _oVertex._Create(_riStrategy.PObject());
}

uint32_t OZFxPhong::Apply(const MATERIAL& arg_rMaterial)
{
    uint32_t nResult = OZFxBase::Apply(arg_rMaterial);
    // The order must match the indices of the setters: SetKs writes 1, SetKe 2, SetKr 3. The
    // material overwrites what they stored, so SetKs(0.3) followed by Apply with fKs 0.5 leaves
    // 0.5 and reports a change.
    const float afK[4] = {arg_rMaterial.fKd, arg_rMaterial.fKs, arg_rMaterial.fKe, arg_rMaterial.fKr};
    // Added to the texture flag, so the result can carry both; the new constants still wait for
    // _UploadBuffers.
    if (_pPixelBuffer->_SetAll(afK, 4))
        nResult |= kFxConstantsChanged;
    return nResult;
}

void OZFxPhong::SetLightPosition(float arg_fX, float arg_fY, float arg_fZ)
{
    _oData.vfLightPosition[0] = arg_fX;
    _oData.vfLightPosition[1] = arg_fY;
    _oData.vfLightPosition[2] = arg_fZ;
}

// ---- radial blur ----

OZFxRadialBlur::OZFxRadialBlur(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName)
    : OZFxBase(arg_pStrategy, OrDefault(arg_sName, L"fxRadialBlur.cgfx"))
{
    _oData.matWorldViewProj = MatrixIdentity();
    _oData.fCX = 0.5f;
    _oData.fCY = 0.5f;
    SetBuffer(_oVertex, &_oData, sizeof(_oData), "g_sBufferVSRB");
    // Indices 0 to 3 are blur start, amplitude, centre x and centre y. The last two must equal fCX
    // and fCY above, since both programs get the centre.
    const float afStart[4] = {1.0f, -0.2f, 0.5f, 0.5f};
    _pPixelBuffer = _NewPixelBuffer(_ShaderModel(), "g_sBufferPSRB", 4, afStart);
    _CreateBuffers();
}

void OZFxRadialBlur::SetTransform(const MATRIX& arg_rWorld, const MATRIX& arg_rView, const MATRIX& arg_rProjection)
{
    _oData.matWorldViewProj = WorldViewProjT(arg_rWorld, arg_rView, arg_rProjection);
}

void OZFxRadialBlur::_InitBuffers()
{
    _pVertexBuffer = _oVertex._Create(_riStrategy.PObject());
}

// The centre is kept twice, for the vertex and for the fragment program, and both copies have to
// change together. Index 2 lies at byte 8 from shader model 4.0 on and at byte 32 below it.
void OZFxRadialBlur::SetCenterX(float arg_fValue)
{
    _oData.fCX = arg_fValue;
    _pPixelBuffer->_SetValue(2, arg_fValue);
}

void OZFxRadialBlur::SetCenterY(float arg_fValue)
{
    _oData.fCY = arg_fValue;
    _pPixelBuffer->_SetValue(3, arg_fValue);
}

}   // namespace WINGL
