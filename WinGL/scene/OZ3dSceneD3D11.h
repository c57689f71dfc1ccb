#pragma once
// The scene of the Direct3D 11 back end.
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "WinGL/dx/OZ3dSceneVB.h"

namespace WINGL {

class OZ3dSceneD3D11 : public OZ3dSceneVB<OZSceneGpuDx<OZDx11, OZWinGLD3D11>>
{
public:
    using OZSubsetExD3D11 = OZSubsetExVB;
    using OZ3dSceneVB::OZ3dSceneVB;
};

}   // namespace WINGL
