#pragma once
// The screen quad a look is drawn into (the graphics layer's quad) with the helpers that scale it
// about an anchor point and turn it in the screen plane (Rotate) or about the horizontal axis (Tilt).
//
// Anchor codes name a point of the quad: 0 top-left, 1 middle of the left edge, 2 bottom-left,
// 3 middle of the top edge, 4 centre, 5 middle of the bottom edge, 6 top-right, 7 middle of the right
// edge, 8 bottom-right.
#include "WinGL/WinGLTypes.h"

#include <cstdint>

class OZQuad : public WINGL::QUAD
{
public:
    OZQuad() : WINGL::QUAD(WINGL::QUAD::FromRect(0, 0, 0, 0)) {}
    OZQuad(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
        : WINGL::QUAD(WINGL::QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight))
    {
    }
    explicit OZQuad(const WINGL::QUAD& arg_rQuad) : WINGL::QUAD(arg_rQuad) {}

    // New size = size x factor (truncated), placed so that the anchor point stays; the corners are
    // rebuilt axis-aligned. Nothing when both factors are 1.
    void Scale(float arg_fX, float arg_fY, uint32_t arg_nAnchor);
    // Turns every corner by the angle (radians) about the anchor point; stores the sine and cosine.
    void Rotate(float arg_fAngle, uint32_t arg_nAnchor);
    // The same turn applied to each corner's (z, y) pair: foreshortens the quad vertically.
    void Tilt(float arg_fAngle, uint32_t arg_nAnchor);
    // Adds the offset to every corner.
    void Translate(int32_t arg_nX, int32_t arg_nY);

private:
    // The anchor point as floats: x, y and z.
    void _Pivot(uint32_t arg_nAnchor, float& arg_rfX, float& arg_rfY, float& arg_rfZ) const;
    // Turns the coordinate pair (a, b) of every corner about the pivot (a, b).
    void _Turn(float arg_fSin, float arg_fCos, float arg_fPivotA, float arg_fPivotB, int32_t WINGL::POINT3I::*arg_pA,
               int32_t WINGL::POINT3I::*arg_pB);
};
static_assert(sizeof(OZQuad) == sizeof(WINGL::QUAD), "OZQuad adds no data to the quad");
