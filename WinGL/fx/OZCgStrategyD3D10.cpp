/*
 * Compiles the shared strategy template for Direct3D 10 in this one place.
 */
#include "WinGL/fx/OZCgStrategyD3D10.h"

#include "WinGL/dx/OZCgStrategyDxImpl.h"

namespace WINGL {

template class OZCgStrategyDx<OZDx10>;

}   // namespace WINGL
