/*
 * One place emits the Direct3D 10 code of both surface templates.
 */
#include "WinGL/d3d10/OZSurfaceD3D10.h"

#include "WinGL/d3d10/OZWinGLD3D10.h"
#include "WinGL/dx/OZSurfaceDxImpl.h"

namespace WINGL {

template class OZSurfaceDx<OZDx10>;
template class OZDefSurfaceDx<OZDx10>;

}   // namespace WINGL
