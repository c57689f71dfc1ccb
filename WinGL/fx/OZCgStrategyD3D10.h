#pragma once
// The Direct3D 10 strategy and what its back end gives it (instantiated in OZCgStrategyD3D10.cpp).
#include "WinGL/dx/OZCgStrategyDx.h"

namespace WINGL {

using ICgHostD3D10 = ICgHostDx<OZDx10>;
using OZCgStrategyD3D10 = OZCgStrategyDx<OZDx10>;
extern template class OZCgStrategyDx<OZDx10>;

}   // namespace WINGL
