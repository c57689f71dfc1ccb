/*
 * Works on the four integer corners of a quad in place. Scale builds new corners from width and
 * height, while Rotate and Tilt take a fixed point from _Pivot and let _Turn move each corner
 * about it in a chosen pair of axes. Scaling has to come before turning, because it sets the
 * corners square again. Turning and moving leave width and height as they were.
 */
#include "gui/OZQuad.h"

#include <cmath>
#include <initializer_list>

void OZQuad::Scale(float arg_fX, float arg_fY, uint32_t arg_nAnchor)
{
    // Without this return, factors of 1 would still square up a turned quad and flatten its z.
    if (arg_fX == 1.0f && arg_fY == 1.0f)
        return;
    const int32_t nWidth = static_cast<int32_t>(static_cast<float>(width) * arg_fX);
    const int32_t nHeight = static_cast<int32_t>(static_cast<float>(height) * arg_fY);
    int32_t nX = topLeft.x;
    int32_t nY = topLeft.y;
    switch (arg_nAnchor)
    {
    case 1:
    case 4:
    case 7:
    {
        // With edges at y 0 and 100 and a new height of 50, the middle is 50 and the new top 50 -
        // 25 + 0.5, cut to 25.
        const int32_t nMid = (bottomLeft.y - topLeft.y) / 2 + topLeft.y;
        nY = static_cast<int32_t>(static_cast<float>(nMid) - static_cast<float>(nHeight) * 0.5f + 0.5f);
        break;
    }
    case 2: nY = bottomLeft.y - nHeight + 1; break;
    case 5:
    case 8: nY = bottomRight.y - nHeight + 1; break;
    default: break;
    }
    switch (arg_nAnchor)
    {
    case 3:
    case 4:
    case 5:
    {
        const int32_t nMid = (topRight.x - topLeft.x) / 2 + topLeft.x;
        nX = static_cast<int32_t>(static_cast<float>(nMid) - static_cast<float>(nWidth) * 0.5f + 0.5f);
        break;
    }
    case 6:
    case 7:
    case 8: nX = topRight.x - nWidth + 1; break;
    default: break;
    }
    topLeft = {nX, nY, 0};
    bottomLeft = {nX, nY + nHeight, 0};
    topRight = {nX + nWidth, nY, 0};
    bottomRight = {nX + nWidth, nY + nHeight, 0};
    width = nWidth;
    height = nHeight;
}

void OZQuad::_Pivot(uint32_t arg_nAnchor, float& arg_rfX, float& arg_rfY, float& arg_rfZ) const
{
    const auto Mid = [&](const WINGL::POINT3I& arg_rA, const WINGL::POINT3I& arg_rB) {
        arg_rfX = static_cast<float>(arg_rA.x + arg_rB.x) * 0.5f;
        arg_rfY = static_cast<float>(arg_rA.y + arg_rB.y) * 0.5f;
        arg_rfZ = static_cast<float>(arg_rA.z + arg_rB.z) * 0.5f;
    };
    const auto Corner = [&](const WINGL::POINT3I& arg_rA) {
        arg_rfX = static_cast<float>(arg_rA.x);
        arg_rfY = static_cast<float>(arg_rA.y);
        arg_rfZ = static_cast<float>(arg_rA.z);
    };
    switch (arg_nAnchor)
    {
    case 0: Corner(topLeft); break;
    case 1: Mid(topLeft, bottomLeft); break;
    case 2: Corner(bottomLeft); break;
    case 3: Mid(topLeft, topRight); break;
    case 5: Mid(bottomLeft, bottomRight); break;
    case 6: Corner(topRight); break;
    case 7: Mid(topRight, bottomRight); break;
    case 8: Corner(bottomRight); break;
    // Code 4 and any unknown code take the centre, halfway along the diagonal.
    default: Mid(topLeft, bottomRight); break;
    }
}

void OZQuad::_Turn(float arg_fSin, float arg_fCos, float arg_fPivotA, float arg_fPivotB,
                   int32_t WINGL::POINT3I::*arg_pA, int32_t WINGL::POINT3I::*arg_pB)
{
    for (WINGL::POINT3I* pCorner : {&topLeft, &bottomLeft, &topRight, &bottomRight})
    {
        // Both distances are taken before either coordinate is written, since each result needs
        // both old values. With sine 1 and cosine 0, (10, 0) about (0, 0) becomes (0, 10). Results
        // are cut to whole numbers, so repeated turns add up their rounding.
        const float fDA = static_cast<float>(pCorner->*arg_pA) - arg_fPivotA;
        const float fDB = static_cast<float>(pCorner->*arg_pB) - arg_fPivotB;
        pCorner->*arg_pA = static_cast<int32_t>(fDA * arg_fCos - fDB * arg_fSin + arg_fPivotA);
        pCorner->*arg_pB = static_cast<int32_t>(fDA * arg_fSin + fDB * arg_fCos + arg_fPivotB);
    }
}

void OZQuad::Rotate(float arg_fAngle, uint32_t arg_nAnchor)
{
    fSin = sinf(arg_fAngle);
    fCos = cosf(arg_fAngle);
    float fX, fY, fZ;
    _Pivot(arg_nAnchor, fX, fY, fZ);
    _Turn(fSin, fCos, fX, fY, &WINGL::POINT3I::x, &WINGL::POINT3I::y);
}

void OZQuad::Tilt(float arg_fAngle, uint32_t arg_nAnchor)
{
    float fX, fY, fZ;
    _Pivot(arg_nAnchor, fX, fY, fZ);
    // On a flat quad the z distance is 0, so a corner 100 below the pivot ends 50 below it at
    // cosine 0.5.
    _Turn(sinf(arg_fAngle), cosf(arg_fAngle), fZ, fY, &WINGL::POINT3I::z, &WINGL::POINT3I::y);
}

void OZQuad::Translate(int32_t arg_nX, int32_t arg_nY)
{
    for (WINGL::POINT3I* pCorner : {&topLeft, &bottomLeft, &topRight, &bottomRight})
    {
        pCorner->x += arg_nX;
        pCorner->y += arg_nY;
    }
}
