#pragma once
// The scene of the Direct3D 9 back end: its subsets' vertex buffers are managed buffers filled
// through Lock, drawn as a triangle list with the effect's vertex input.
#include "WinGL/d3d09/OZWinGLD3D09.h"
#include "WinGL/dx/OZ3dSceneVB.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace WINGL {

struct OZSceneGpuD3D09
{
    using BackEnd = OZWinGLD3D09;
    using VertexBuffer = IDirect3DVertexBuffer9;

    static void CreateVertexBuffer(BackEnd* arg_pBackEnd, const std::vector<VERTEX>& arg_rvVertices,
                                   VertexBuffer*& arg_rpiBuffer);
    static void DrawVertexBuffer(BackEnd* arg_pBackEnd, VertexBuffer* arg_piBuffer, uint32_t arg_nVertexCount);
};

class OZ3dSceneD3D09 : public OZ3dSceneVB<OZSceneGpuD3D09>
{
public:
    using OZSubsetExD3D09 = OZSubsetExVB;
    using OZ3dSceneVB::OZ3dSceneVB;
};

}   // namespace WINGL
