#pragma once
// Plain records and ids of the graphics layer: back-end ids, effect ids, render states, the
// rectangle, quad and vertex records every draw exchanges.
#include "core/objects/OZGeometry.h"

#include <cstddef>
#include <cstdint>

namespace WINGL {

// Graphics API ids (the values are stored in the "appGL" setting).
enum eAPI : int32_t
{
    eAPI_None = 0,
    eAPI_CPU = 1,
    eAPI_OGL = 2,
    eAPI_D3D09 = 3,
    eAPI_D3D10 = 4,
    eAPI_D3D11FL91 = 5,
    eAPI_D3D11FL92 = 6,
    eAPI_D3D11FL93 = 7,
    eAPI_D3D11FL10 = 8,
    eAPI_D3D11FL101 = 9,
    eAPI_D3D11FL11 = 10,
};

// Effect ids of IWinGL::CreateEffect.
enum eFX : int32_t
{
    eFX_Default = 0,
    eFX_Color = 1,
    eFX_Lambert = 2,
    eFX_Phong = 3,
    eFX_RadialBlur = 4,
    eFX_GaussianBlur = 5,
    eFX_Displacement = 6,
};

// Render-state selection bits (the mask of RENDERSTATE and the flags of Push/PopRenderState).
enum : uint32_t
{
    kRenderDepth = 1,
    kRenderScissor = 2,
    kRenderCull = 4,
    kRenderWireframe = 8,
    kRenderAll = 15,
};

// Matrix selectors (one) and flags (any combination).
enum : uint32_t
{
    kMatrixWorld = 1,
    kMatrixView = 2,
    kMatrixProjection = 4,
    kMatrixAll = 7,
};

struct RENDERSTATE
{
    uint32_t nMask;        // which of the following apply (kRender... bits)
    uint32_t nDepth;       // depth test (0 off)
    uint32_t nScissor;     // scissor test
    uint32_t nCull;        // face culling
    uint32_t nWireframe;   // non-zero: polygons drawn as lines
};

// Clip rectangles and viewports: left, top, right, bottom, width, height (inclusive edges).
using RECT6 = ::OZRect;
static_assert(sizeof(RECT6) == 24, "RECT6 is six 32-bit integers");

struct POINT3I
{
    int32_t x;
    int32_t y;
    int32_t z;
};

// The geometry of one surface draw. A quad built from a rectangle holds sine 1 and cosine 0; the
// GPU back ends read a cosine of 0 as "not turned".
struct QUAD
{
    POINT3I topLeft;
    POINT3I bottomLeft;
    POINT3I topRight;
    POINT3I bottomRight;
    int32_t width;
    int32_t height;
    float fSin;
    float fCos;

    static QUAD FromRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
    {
        QUAD q;
        q.topLeft = {arg_nX, arg_nY, 0};
        q.bottomLeft = {arg_nX, arg_nY + arg_nHeight, 0};
        q.topRight = {arg_nX + arg_nWidth, arg_nY, 0};
        q.bottomRight = {arg_nX + arg_nWidth, arg_nY + arg_nHeight, 0};
        q.width = arg_nWidth;
        q.height = arg_nHeight;
        q.fSin = 1.0f;
        q.fCos = 0.0f;
        return q;
    }
};
static_assert(sizeof(QUAD) == 64, "QUAD is sixteen 32-bit values");

// The vertex of every quad and mesh the GPU back ends draw.
struct VERTEX
{
    float position[3];
    float texcoord[2];
    float color[4];   // red, green, blue, alpha
    float normal[3];
};
static_assert(sizeof(VERTEX) == 48, "VERTEX is 48 bytes");
static_assert(offsetof(VERTEX, texcoord) == 12 && offsetof(VERTEX, color) == 20 && offsetof(VERTEX, normal) == 36,
              "VERTEX field offsets are shared with the vertex declarations");

}   // namespace WINGL
