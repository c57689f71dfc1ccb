#pragma once
// The Direct3D 10 surfaces (instantiated in OZSurfaceD3D10.cpp).
#include "WinGL/dx/OZSurfaceDx.h"

namespace WINGL {

using OZSurfaceD3D10 = OZSurfaceDx<OZDx10>;
using OZDefSurfaceD3D10 = OZDefSurfaceDx<OZDx10>;
extern template class OZSurfaceDx<OZDx10>;
extern template class OZDefSurfaceDx<OZDx10>;

}   // namespace WINGL
