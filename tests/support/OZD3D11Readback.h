#pragma once
// Test-only Direct3D 11 helpers: a device of a chosen feature level on the system's adapter (the
// runtime is loaded at run time, so no import library is needed) and reading a texture back
// through a staging copy.
#include <d3d11.h>

#include <cstdint>
#include <vector>

class OZD3D11Readback
{
public:
    // A hardware device of exactly that feature level with its immediate context (the caller
    // releases both); false when the system cannot make one.
    static bool CreateDevice(D3D_FEATURE_LEVEL arg_eLevel, ID3D11Device** arg_ppDevice,
                             ID3D11DeviceContext** arg_ppContext);
    // The pixels of a 2D texture in R8G8B8A8 or B8G8R8A8 form as bytes in its own channel order,
    // rows packed (width x 4 bytes each); empty on failure.
    static std::vector<uint8_t> Read(ID3D11Device* arg_pDevice, ID3D11Texture2D* arg_pTexture);
};
