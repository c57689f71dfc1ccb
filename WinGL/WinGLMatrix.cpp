/*
 * Builds, combines and applies 4 x 4 transforms without keeping any state. Results are returned by
 * value, so calls can be nested, as the rotation does with its three factors. Most builders start
 * from the identity and overwrite the few elements that differ; the perspective one starts from
 * zero because its last element must be 0. Both projections look down negative z and map depth to
 * 0 at the near plane and 1 at the far plane.
 */
#include "WinGL/WinGLMatrix.h"

#include <cmath>
#include <utility>

namespace WINGL {

MATRIX MatrixIdentity()
{
    MATRIX r = {};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

MATRIX MatrixMultiply(const MATRIX& arg_rA, const MATRIX& arg_rB)
{
    MATRIX r;
    for (uint32_t i = 0; i < 4; ++i)
    {
        for (uint32_t j = 0; j < 4; ++j)
        {
            float f = 0.0f;
            for (uint32_t k = 0; k < 4; ++k)
                f += arg_rA.m[i * 4 + k] * arg_rB.m[k * 4 + j];
            r.m[i * 4 + j] = f;
        }
    }
    return r;
}

MATRIX MatrixTranslation(float arg_fX, float arg_fY, float arg_fZ)
{
    MATRIX r = MatrixIdentity();
    r.m[12] = arg_fX;
    r.m[13] = arg_fY;
    r.m[14] = arg_fZ;
    return r;
}

MATRIX MatrixScaling(float arg_fX, float arg_fY, float arg_fZ)
{
    MATRIX r = MatrixIdentity();
    r.m[0] = arg_fX;
    r.m[5] = arg_fY;
    r.m[10] = arg_fZ;
    return r;
}

MATRIX MatrixRotationYawPitchRoll(float arg_fYaw, float arg_fPitch, float arg_fRoll)
{
    const float cz = std::cos(arg_fRoll), sz = std::sin(arg_fRoll);
    const float cx = std::cos(arg_fPitch), sx = std::sin(arg_fPitch);
    const float cy = std::cos(arg_fYaw), sy = std::sin(arg_fYaw);
    MATRIX rz = MatrixIdentity();
    rz.m[0] = cz;
    rz.m[1] = sz;
    rz.m[4] = -sz;
    rz.m[5] = cz;
    MATRIX rx = MatrixIdentity();
    rx.m[5] = cx;
    rx.m[6] = sx;
    rx.m[9] = -sx;
    rx.m[10] = cx;
    MATRIX ry = MatrixIdentity();
    ry.m[0] = cy;
    ry.m[2] = -sy;
    ry.m[8] = sy;
    ry.m[10] = cy;
    // With row vectors the leftmost factor acts first. A roll of 90 degrees alone takes (1, 0, 0)
    // to (0, 1, 0), and a yaw of 90 degrees alone takes (0, 0, 1) to (1, 0, 0).
    return MatrixMultiply(MatrixMultiply(rz, rx), ry);
}

MATRIX MatrixOrthoRH(float arg_fWidth, float arg_fHeight, float arg_fNear, float arg_fFar)
{
    MATRIX r = MatrixIdentity();
    r.m[0] = 2.0f / arg_fWidth;
    r.m[5] = 2.0f / arg_fHeight;
    // With near 1 and far 101, z = -1 gives 0.01 - 0.01 = 0 and z = -101 gives 1.01 - 0.01 = 1.
    // Near and far must differ.
    r.m[10] = 1.0f / (arg_fNear - arg_fFar);
    r.m[14] = arg_fNear / (arg_fNear - arg_fFar);
    return r;
}

MATRIX MatrixPerspectiveFovRH(float arg_fFovY, float arg_fAspect, float arg_fNear, float arg_fFar)
{
    MATRIX r = {};
    const float fYScale = 1.0f / std::tan(arg_fFovY * 0.5f);
    r.m[0] = fYScale / arg_fAspect;
    r.m[5] = fYScale;
    r.m[10] = arg_fFar / (arg_fNear - arg_fFar);
    // Puts -z into w, so the later division by w shrinks what is farther away. At z = -far both
    // the depth term and w equal far, hence 1; at z = -near the depth term is 0.
    r.m[11] = -1.0f;
    r.m[14] = arg_fNear * arg_fFar / (arg_fNear - arg_fFar);
    return r;
}

void MatrixTransformPoint(const MATRIX& arg_rM, const float arg_pfIn[3], float arg_pfOut[3], float* arg_pfW)
{
    // Collected in a local first, so arg_pfOut may be the same array as arg_pfIn. Nothing is
    // divided by w here; after a projection the caller does that with arg_pfW.
    float v[4];
    for (uint32_t j = 0; j < 4; ++j)
        v[j] = arg_pfIn[0] * arg_rM.m[j] + arg_pfIn[1] * arg_rM.m[4 + j] + arg_pfIn[2] * arg_rM.m[8 + j] +
               arg_rM.m[12 + j];
    arg_pfOut[0] = v[0];
    arg_pfOut[1] = v[1];
    arg_pfOut[2] = v[2];
    if (arg_pfW)
        *arg_pfW = v[3];
}

MATRIX MatrixTranspose(const MATRIX& arg_rM)
{
    MATRIX r;
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            r.m[i * 4 + j] = arg_rM.m[j * 4 + i];
    return r;
}

MATRIX MatrixInverse(const MATRIX& arg_rM)
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    // The matrix goes in the left half and the identity in the right. The row steps that turn the
    // left half into the identity turn the right half into the inverse.
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
        {
            a[i][j] = arg_rM.m[i * 4 + j];
            a[i][4 + j] = i == j ? 1.0 : 0.0;
        }
    for (uint32_t c = 0; c < 4; ++c)
    {
        uint32_t nPivot = c;
        // Rows above c hold finished pivots and are no candidates. A roll of 90 degrees has almost
        // 0 in m[0], so row 1 with its -1 is swapped up instead of dividing by that.
        for (uint32_t r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[nPivot][c]))
                nPivot = r;
        if (std::fabs(a[nPivot][c]) < 1e-12)
            return MatrixIdentity();
        if (nPivot != c)
            for (uint32_t j = 0; j < 8; ++j)
                std::swap(a[c][j], a[nPivot][j]);
        const double fScale = 1.0 / a[c][c];
        for (uint32_t j = 0; j < 8; ++j)
            a[c][j] *= fScale;
        for (uint32_t r = 0; r < 4; ++r)
        {
            if (r == c || a[r][c] == 0.0)
                continue;
            // Copied out because the pass at j = c clears a[r][c] while the later columns still
            // need the factor.
            const double f = a[r][c];
            for (uint32_t j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    MATRIX r;
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            r.m[i * 4 + j] = static_cast<float>(a[i][4 + j]);
    return r;
}

}   // namespace WINGL
