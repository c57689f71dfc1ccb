#pragma once
// The Direct3D 11 strategy and what its back end gives it (instantiated in OZCgStrategyD3D11.cpp).
#include "WinGL/dx/OZCgStrategyDx.h"

namespace WINGL {

using ICgHostD3D11 = ICgHostDx<OZDx11>;
using OZCgStrategyD3D11 = OZCgStrategyDx<OZDx11>;
extern template class OZCgStrategyDx<OZDx11>;

}   // namespace WINGL
