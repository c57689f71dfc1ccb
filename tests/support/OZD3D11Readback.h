#pragma once
// Reads what a Direct3D 11 device holds back to the CPU for the tests: a texture's subresource (a
// render target, a back buffer, a loaded image) through a staging copy, and a buffer's bytes.
#include <windows.h>

#include <d3d11.h>

#include <cstdint>
#include <vector>

class OZD3D11Readback
{
public:
    // Pixels of an R8G8B8A8 or B8G8R8A8 image as 0xAARRGGBB words, row after row.
    struct IMAGE
    {
        uint32_t nWidth = 0;
        uint32_t nHeight = 0;
        std::vector<uint32_t> vPixels;
        uint32_t At(uint32_t arg_nX, uint32_t arg_nY) const { return vPixels[arg_nY * nWidth + arg_nX]; }
    };

    // The bytes of one subresource, rows packed without padding (rows of 4 x 4 blocks for the
    // block-compressed formats); false when the format is none of RGBA8, BGRA8, BC1-BC3 or the
    // copy fails.
    static bool ReadBytes(ID3D11DeviceContext* arg_piContext, ID3D11Texture2D* arg_piTexture, uint32_t arg_nSubresource,
                          std::vector<uint8_t>& arg_rvBytes, uint32_t& arg_rnRowBytes);
    // The texture behind a shader-resource or render-target view (a reference the caller releases).
    static ID3D11Texture2D* TextureOf(ID3D11View* arg_piView);
    // Subresource 0 of an 8-bit RGBA or BGRA texture; empty on failure.
    static IMAGE ReadImage(ID3D11DeviceContext* arg_piContext, ID3D11Texture2D* arg_piTexture);
    // A buffer's bytes (any usage).
    static std::vector<uint8_t> ReadBuffer(ID3D11DeviceContext* arg_piContext, ID3D11Buffer* arg_piBuffer);

    // A hardware device of exactly that feature level with its immediate context (the caller
    // releases both); false when the system cannot make one. The runtime is loaded at run time.
    static bool CreateDevice(D3D_FEATURE_LEVEL arg_eLevel, ID3D11Device** arg_ppDevice,
                             ID3D11DeviceContext** arg_ppContext);
    // Subresource 0 of an R8G8B8A8 or B8G8R8A8 texture as bytes in its own channel order, rows
    // packed (width x 4 bytes each); empty on failure.
    static std::vector<uint8_t> Read(ID3D11Device* arg_piDevice, ID3D11Texture2D* arg_piTexture);
};
