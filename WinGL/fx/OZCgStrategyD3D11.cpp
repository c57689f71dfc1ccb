/*
 * Compiles the shared strategy template for Direct3D 11 in this one place.
 */
#include "WinGL/fx/OZCgStrategyD3D11.h"

#include "WinGL/dx/OZCgStrategyDxImpl.h"

namespace WINGL {

template class OZCgStrategyDx<OZDx11>;

}   // namespace WINGL
