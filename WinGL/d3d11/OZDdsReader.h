#pragma once
// Reads DDS images (the texture files of skins and models): 24- and 32-bit uncompressed RGB with or
// without alpha, and the block-compressed DXT1, DXT3 and DXT5. Plain 2D images and complete cube
// maps (all six faces), each with its mip chain. Every size and offset is checked against the bytes
// given; volume textures, partial cube maps and other pixel formats are refused.
//
// Uncompressed pixels come out as R, G, B, A bytes (DXGI_FORMAT_R8G8B8A8_UNORM); compressed blocks
// are kept as they are (BC1, BC2, BC3). Subresources are in the order Direct3D expects for initial
// data: face by face, each face's mip levels from the largest.
#include "core/text/OZStrW.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WINGL {

struct DDSIMAGE
{
    struct LEVEL
    {
        size_t nOffset;       // into data
        uint32_t nRowPitch;   // bytes per row (of 4 x 4 blocks for compressed formats)
        uint32_t nSize;       // bytes of the whole level
    };

    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nMipLevels = 0;
    uint32_t nFaces = 0;    // 1, or 6 for a cube map
    uint32_t nFormat = 0;   // DXGI_FORMAT value
    std::vector<uint8_t> data;
    std::vector<LEVEL> levels;   // nFaces x nMipLevels
};

class OZDdsReader
{
public:
    enum : uint32_t
    {
        kMaxSize = 16384,   // the largest texture side Direct3D 11 creates
        kFormatRGBA8 = 28,
        kFormatBC1 = 71,
        kFormatBC2 = 74,
        kFormatBC3 = 77,
    };

    // Fills the record from the whole file in memory; false (the record empty) for anything that
    // is not a complete image of a supported kind.
    static bool Read(const uint8_t* arg_pBytes, size_t arg_nSize, DDSIMAGE& arg_rImage);
    // The same from a file, read whole; false for a file that is missing, unreadable or 2 GiB or
    // larger, as for a bad image.
    static bool ReadFile(const OZStrW& arg_sPath, DDSIMAGE& arg_rImage);
};

}   // namespace WINGL
