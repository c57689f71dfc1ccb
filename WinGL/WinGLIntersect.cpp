/*
 * Tests a ray against a triangle with the Möller-Trumbore method, built on three small vector
 * helpers. The range tests run on values still scaled by the determinant, so a miss costs no
 * division and leaves the outputs untouched.
 */
#include "WinGL/IWinGL.h"

namespace WINGL {

namespace {

void Sub(const float a[3], const float b[3], float out[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}   // namespace

uint32_t IntersectTriangle(const float arg_pfOrigin[3], const float arg_pfDirection[3], const float arg_pfCorner0[3],
                           const float arg_pfCorner1[3], const float arg_pfCorner2[3], float* arg_pfT, float* arg_pfU,
                           float* arg_pfV)
{
    float afEdge1[3], afEdge2[3], afP[3], afT[3], afQ[3];
    Sub(arg_pfCorner1, arg_pfCorner0, afEdge1);
    Sub(arg_pfCorner2, arg_pfCorner0, afEdge2);
    Cross(arg_pfDirection, afEdge2, afP);
    float fDet = Dot(afEdge1, afP);
    Sub(arg_pfOrigin, arg_pfCorner0, afT);
    // Both faces: a back face is turned into a front face.
    if (fDet <= 0.0f)
    {
        // U, V and T are all linear in afT, so negating it together with fDet keeps their
        // quotients and lets one set of range tests serve both faces.
        afT[0] = -afT[0];
        afT[1] = -afT[1];
        afT[2] = -afT[2];
        fDet = -fDet;
    }
    // Near 0 the ray runs parallel to the triangle or the triangle has almost no area. The limit
    // is not relative: it scales with the lengths of the edges and the direction.
    if (fDet < 0.0001f)
        return 0;
    const float fU = Dot(afT, afP);
    if (fU < 0.0f || fU > fDet)
        return 0;
    Cross(afT, afEdge1, afQ);
    const float fV = Dot(arg_pfDirection, afQ);
    if (fV < 0.0f || fU + fV > fDet)
        return 0;
    // U weighs corner 1 and V corner 2. A ray from (0.25, 0.25, -1) along (0, 0, 1) meets the
    // triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) at U = V = 0.25 and T = 1. T is negative for a
    // triangle behind the origin.
    const float fInverse = 1.0f / fDet;
    if (arg_pfT)
        *arg_pfT = Dot(afEdge2, afQ) * fInverse;
    if (arg_pfU)
        *arg_pfU = fU * fInverse;
    if (arg_pfV)
        *arg_pfV = fV * fInverse;
    return 1;
}

}   // namespace WINGL
