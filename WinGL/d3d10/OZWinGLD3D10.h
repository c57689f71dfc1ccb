#pragma once
// The Direct3D 10 back end on an ID3D10Device at shader model 4.0. Its plain quads carry the
// material's reflection factor: a whole image or nine-patch is followed by its faded mirror image
// below it. d3d10.dll is bound on first use, so the program starts on a machine without it.
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/dx/OZWinGLDx.h"
#include "WinGL/fx/OZCgStrategyD3D10.h"

#include <windows.h>

#include <d3d10.h>

#include <cstdint>

namespace WINGL {

extern template class OZWinGLDx<OZDx10>;

class OZWinGLD3D10 : public OZWinGLDx<OZDx10>
{
public:
    using PFN_CREATE_DEVICE = HRESULT(WINAPI*)(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT, UINT,
                                               DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**, ID3D10Device**);

    OZWinGLD3D10(HWND arg_hWnd, uint32_t arg_b2D);

    OZStrW GetDescription() override;

    // A whole image: the image, then (reflection factor not 0) its faded mirror image.
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    // A nine-patch: the grid, then (reflection factor not 0) the grid mirrored about its height.
    // Frame cells and patterns never reflect.
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;

    // 1 when a device can be made on this machine (on a 100 x 100 window of its own).
    static uint32_t IsAvailable();

    // The bound device-creation function (null when d3d10.dll is missing). Tests replace it; the
    // old one is returned.
    static PFN_CREATE_DEVICE _GetCreateDevice();
    static PFN_CREATE_DEVICE _ReplaceCreateDevice(PFN_CREATE_DEVICE arg_pfn);
    // The probe's check that d3d10.dll loads (tests replace it to act as a machine without it).
    using PFN_HAS_LIBRARY = uint32_t (*)();
    static PFN_HAS_LIBRARY _ReplaceHasLibrary(PFN_HAS_LIBRARY arg_pfn);

protected:
    I3dScene* _Create3dScene() override;
    HRESULT _CreateDevice(const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc) override;
    // The quad with the reflection alphas: factor f = 0 gives alpha a (clamped) at all corners;
    // f != 0 gives f * a (clamped) at the bottom corners and 0 at the top ones.
    void _AdjustQuadAlphas(VERTEX arg_aVertices[4], const MATERIAL& arg_rMaterial) override;
};

}   // namespace WINGL
