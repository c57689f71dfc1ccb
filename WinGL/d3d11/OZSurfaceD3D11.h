#pragma once
// The Direct3D 11 surfaces (instantiated in OZSurfaceD3D11.cpp).
#include "WinGL/dx/OZSurfaceDx.h"

namespace WINGL {

using OZSurfaceD3D11 = OZSurfaceDx<OZDx11>;
using OZDefSurfaceD3D11 = OZDefSurfaceDx<OZDx11>;
extern template class OZSurfaceDx<OZDx11>;
extern template class OZDefSurfaceDx<OZDx11>;

}   // namespace WINGL
