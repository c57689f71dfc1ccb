#pragma once
// Builds DDS files in memory for the tests: the 128-byte header of a 2D image or a cube map with
// its pixel format, followed by the given pixel bytes.
#include <cstdint>
#include <string>

namespace OZTestDds {

// Pixel format of the header.
struct FORMAT
{
    uint32_t nFlags;   // 0x4 four-character code, 0x40 RGB, 0x1 with alpha
    uint32_t nFourCC;
    uint32_t nBits;
    uint32_t anMasks[4];   // red, green, blue, alpha
};

inline uint32_t FourCC(const char* arg_psz)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(arg_psz[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(arg_psz[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(arg_psz[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(arg_psz[3])) << 24;
}

inline FORMAT Compressed(const char* arg_pszFourCC)
{
    return FORMAT{0x4, FourCC(arg_pszFourCC), 0, {0, 0, 0, 0}};
}

// Bytes B, G, R, A in memory (the usual 32-bit layout).
inline FORMAT Argb32()
{
    return FORMAT{0x41, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
}

inline std::string U32(uint32_t arg_n)
{
    return std::string(reinterpret_cast<const char*>(&arg_n), 4);
}

// arg_nCaps2: 0 for a 2D image, 0xFE00 for a cube map with all faces.
inline std::string Header(uint32_t arg_nWidth, uint32_t arg_nHeight, uint32_t arg_nMipCount, const FORMAT& arg_rFormat,
                          uint32_t arg_nCaps2 = 0, uint32_t arg_nHeaderSize = 124, uint32_t arg_nFormatSize = 32)
{
    std::string s = "DDS ";
    s += U32(arg_nHeaderSize);
    s += U32(0x1007 | (arg_nMipCount ? 0x20000 : 0));   // caps, height, width, pixel format, mip count
    s += U32(arg_nHeight) + U32(arg_nWidth) + U32(0) + U32(0) + U32(arg_nMipCount);
    s += std::string(44, '\0');
    s += U32(arg_nFormatSize) + U32(arg_rFormat.nFlags) + U32(arg_rFormat.nFourCC) + U32(arg_rFormat.nBits);
    for (uint32_t nMask : arg_rFormat.anMasks)
        s += U32(nMask);
    s += U32(0x1000 | (arg_nMipCount > 1 ? 0x400008 : 0) | (arg_nCaps2 ? 0x8 : 0));
    s += U32(arg_nCaps2) + U32(0) + U32(0) + U32(0);
    return s;
}

// Bytes that differ from position to position, so misplaced or swapped data shows.
inline std::string Pattern(size_t arg_nSize, uint32_t arg_nSeed = 1)
{
    std::string s(arg_nSize, '\0');
    uint32_t n = arg_nSeed;
    for (char& c : s)
    {
        n = n * 1103515245u + 12345u;
        c = static_cast<char>(n >> 16);
    }
    return s;
}

}   // namespace OZTestDds
