/*
 * Emits the Direct3D 11 surface template code that the header declares extern.
 */
#include "WinGL/d3d11/OZSurfaceD3D11.h"

#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "WinGL/dx/OZSurfaceDxImpl.h"

namespace WINGL {

template class OZSurfaceDx<OZDx11>;
template class OZDefSurfaceDx<OZDx11>;

}   // namespace WINGL
