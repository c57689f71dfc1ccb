#pragma once
// 4 x 4 float matrices in the row-vector convention: a point p becomes p x M, and A x B applies A
// first. The builders follow the right-handed formulas the Direct3D helper library documents, so
// every back end sees the same numbers.
#include <cstdint>

namespace WINGL {

struct MATRIX
{
    float m[16];   // row by row; m[12], m[13], m[14] hold the translation

    float At(uint32_t arg_nRow, uint32_t arg_nColumn) const { return m[arg_nRow * 4 + arg_nColumn]; }
};

MATRIX MatrixIdentity();
MATRIX MatrixMultiply(const MATRIX& arg_rA, const MATRIX& arg_rB);
MATRIX MatrixTranslation(float arg_fX, float arg_fY, float arg_fZ);
MATRIX MatrixScaling(float arg_fX, float arg_fY, float arg_fZ);
// Roll about z first, then pitch about x, then yaw about y (angles in radians).
MATRIX MatrixRotationYawPitchRoll(float arg_fYaw, float arg_fPitch, float arg_fRoll);
MATRIX MatrixOrthoRH(float arg_fWidth, float arg_fHeight, float arg_fNear, float arg_fFar);
MATRIX MatrixPerspectiveFovRH(float arg_fFovY, float arg_fAspect, float arg_fNear, float arg_fFar);
// The point (x, y, z, 1) times the matrix; the result's w is returned separately.
void MatrixTransformPoint(const MATRIX& arg_rM, const float arg_pfIn[3], float arg_pfOut[3], float* arg_pfW);
MATRIX MatrixTranspose(const MATRIX& arg_rM);
// The inverse; the identity for a singular matrix.
MATRIX MatrixInverse(const MATRIX& arg_rM);

}   // namespace WINGL
