#pragma once
// The Direct3D 11 back end at one feature level. d3d11.dll is bound on first use, so the program
// starts on a machine without it.
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/dx/OZWinGLDx.h"
#include "WinGL/fx/OZCgStrategyD3D11.h"

#include <windows.h>

#include <d3d11.h>

#include <cstdint>

namespace WINGL {

extern template class OZWinGLDx<OZDx11>;

class OZWinGLD3D11 : public OZWinGLDx<OZDx11>
{
public:
    OZWinGLD3D11(D3D_FEATURE_LEVEL arg_eLevel, HWND arg_hWnd, uint32_t arg_b2D);

    OZStrW GetDescription() override;

    // 1 when a device of that feature level can be made on this machine (on a small window of its own).
    static uint32_t IsAvailable(D3D_FEATURE_LEVEL arg_eLevel);

    // The bound device-creation function (null when d3d11.dll is missing). Tests replace it to make
    // creation fail; the old one is returned.
    static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN _GetCreateDevice();
    static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN _ReplaceCreateDevice(PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN arg_pfn);

    D3D_FEATURE_LEVEL GetFeatureLevel() const { return _eFeatureLevel; }

protected:
    I3dScene* _Create3dScene() override;
    HRESULT _CreateDevice(const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc) override;
    void _LogDeviceDetails() override;

private:
    static void _LogFeatureLevel(D3D_FEATURE_LEVEL arg_eLevel);

    D3D_FEATURE_LEVEL _eFeatureLevel;
};

}   // namespace WINGL
