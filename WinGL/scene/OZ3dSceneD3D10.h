#pragma once
// The scene of the Direct3D 10 back end.
#include "WinGL/d3d10/OZWinGLD3D10.h"
#include "WinGL/dx/OZ3dSceneVB.h"

namespace WINGL {

class OZ3dSceneD3D10 : public OZ3dSceneVB<OZSceneGpuDx<OZDx10, OZWinGLD3D10>>
{
public:
    using OZSubsetExD3D10 = OZSubsetExVB;
    using OZ3dSceneVB::OZ3dSceneVB;
};

}   // namespace WINGL
