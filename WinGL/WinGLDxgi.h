#pragma once
// What the Direct3D 10 and 11 back ends share around DXGI: the window's swap-chain description,
// the adapter log, and a CPU image turned into the R, G, B, A bytes of their textures.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <dxgi.h>

#include <cstdint>
#include <vector>

namespace WINGL {

class OZSurfaceCPU;

// One R8G8B8A8 buffer of the given size on the window, refresh 60/1, windowed, sequential (kept).
DXGI_SWAP_CHAIN_DESC _WindowSwapChainDesc(HWND arg_hWnd, uint32_t arg_nWidth, uint32_t arg_nHeight);

// A swap chain on the description's window for a device (any interface of it), made by the factory
// of the device's own adapter.
HRESULT _CreateSwapChainFor(IUnknown* arg_piDevice, const DXGI_SWAP_CHAIN_DESC& arg_rDesc,
                            IDXGISwapChain** arg_ppiSwapChain);

// "Video Card: " and "VRAM: " entries for the adapter behind a device (any interface of it),
// logged under the given source.
void _LogDxgiAdapter(IUnknown* arg_piDevice, const wchar_t* arg_pszSource);

// The image's 0xAARRGGBB words as R, G, B, A bytes, rows packed (width x 4 bytes); false when
// the image has no pixels.
bool _RgbaPixels(OZSurfaceCPU* arg_pImage, std::vector<uint32_t>& arg_rvPixels);

}   // namespace WINGL
