#include "WinGL/d3d11/OZDdsReader.h"

#include "core/files/OZFileSystem.h"

#include <windows.h>

#include <cstring>

namespace WINGL {

namespace {

// The file: "DDS " and a 124-byte header whose pixel format record is 32 bytes.
const size_t kHeaderSize = 128;
const uint32_t kMagic = 0x20534444;   // "DDS "

// Header flags, pixel-format flags and capability bits that the reader looks at.
const uint32_t kFlagDepth = 0x800000;
const uint32_t kPixelAlpha = 0x1;
const uint32_t kPixelFourCC = 0x4;
const uint32_t kPixelRGB = 0x40;
const uint32_t kCaps2CubeMap = 0x200;
const uint32_t kCaps2AllFaces = 0xFC00;
const uint32_t kCaps2Volume = 0x200000;

uint32_t U32(const uint8_t* arg_p)
{
    return static_cast<uint32_t>(arg_p[0]) | static_cast<uint32_t>(arg_p[1]) << 8 |
           static_cast<uint32_t>(arg_p[2]) << 16 | static_cast<uint32_t>(arg_p[3]) << 24;
}

uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The byte position (0 to 3) of an 8-bit channel mask inside a pixel of arg_nBytes bytes; -1 when
// the mask is not one whole byte of the pixel.
int MaskByte(uint32_t arg_nMask, uint32_t arg_nBytes)
{
    for (uint32_t i = 0; i < arg_nBytes; ++i)
    {
        if (arg_nMask == 0xFFu << (8 * i))
            return static_cast<int>(i);
    }
    return -1;
}

uint32_t Half(uint32_t arg_n)
{
    return arg_n > 1 ? arg_n / 2 : 1;
}

}   // namespace

bool OZDdsReader::Read(const uint8_t* arg_pBytes, size_t arg_nSize, DDSIMAGE& arg_rImage)
{
    arg_rImage = DDSIMAGE();
    if (!arg_pBytes || arg_nSize < kHeaderSize || U32(arg_pBytes) != kMagic)
        return false;
    const uint8_t* pHeader = arg_pBytes + 4;
    const uint8_t* pPixel = pHeader + 72;
    if (U32(pHeader) != 124 || U32(pPixel) != 32)
        return false;
    const uint32_t nFlags = U32(pHeader + 4);
    const uint32_t nHeight = U32(pHeader + 8);
    const uint32_t nWidth = U32(pHeader + 12);
    const uint32_t nMipCount = U32(pHeader + 24);
    const uint32_t nPixelFlags = U32(pPixel + 4);
    const uint32_t nFourCC = U32(pPixel + 8);
    const uint32_t nBitCount = U32(pPixel + 12);
    const uint32_t anMasks[4] = {U32(pPixel + 16), U32(pPixel + 20), U32(pPixel + 24), U32(pPixel + 28)};
    const uint32_t nCaps2 = U32(pHeader + 108);

    if (nWidth == 0 || nHeight == 0 || nWidth > kMaxSize || nHeight > kMaxSize)
        return false;
    if ((nFlags & kFlagDepth) || (nCaps2 & kCaps2Volume))
        return false;
    uint32_t nFaces = 1;
    if (nCaps2 & kCaps2CubeMap)
    {
        if ((nCaps2 & kCaps2AllFaces) != kCaps2AllFaces || nWidth != nHeight)
            return false;
        nFaces = 6;
    }
    // A mip count of 0 means one level; more levels than halvings of the larger side is a lie.
    uint32_t nMaxLevels = 1;
    for (uint32_t n = nWidth > nHeight ? nWidth : nHeight; n > 1; n /= 2)
        ++nMaxLevels;
    const uint32_t nLevels = nMipCount == 0 ? 1 : nMipCount;
    if (nLevels > nMaxLevels)
        return false;

    // The pixel kind: bytes per 4 x 4 block for compressed images, bytes per pixel and the byte of
    // each channel for uncompressed ones.
    uint32_t nBlockBytes = 0;
    uint32_t nPixelBytes = 0;
    int anByte[4] = {-1, -1, -1, -1};
    if (nPixelFlags & kPixelFourCC)
    {
        if (nFourCC == FourCC('D', 'X', 'T', '1'))
        {
            nBlockBytes = 8;
            arg_rImage.nFormat = kFormatBC1;
        }
        else if (nFourCC == FourCC('D', 'X', 'T', '2') || nFourCC == FourCC('D', 'X', 'T', '3'))
        {
            nBlockBytes = 16;
            arg_rImage.nFormat = kFormatBC2;
        }
        else if (nFourCC == FourCC('D', 'X', 'T', '4') || nFourCC == FourCC('D', 'X', 'T', '5'))
        {
            nBlockBytes = 16;
            arg_rImage.nFormat = kFormatBC3;
        }
        else
            return false;
    }
    else if (nPixelFlags & kPixelRGB)
    {
        if (nBitCount != 24 && nBitCount != 32)
            return false;
        nPixelBytes = nBitCount / 8;
        for (int i = 0; i < 3; ++i)
        {
            anByte[i] = MaskByte(anMasks[i], nPixelBytes);
            if (anByte[i] < 0)
                return false;
        }
        if ((nPixelFlags & kPixelAlpha) && anMasks[3] != 0)
        {
            anByte[3] = MaskByte(anMasks[3], nPixelBytes);
            if (anByte[3] < 0)
                return false;
        }
        arg_rImage.nFormat = kFormatRGBA8;
    }
    else
        return false;

    // Walk the levels once to check that the file holds all of them (sizes in 64 bits: a side of
    // 16384 cannot overflow them) and to size the output.
    const uint8_t* pData = arg_pBytes + kHeaderSize;
    const uint64_t nAvailable = arg_nSize - kHeaderSize;
    uint64_t nInput = 0;
    uint64_t nOutput = 0;
    for (uint32_t nFace = 0; nFace < nFaces; ++nFace)
    {
        uint32_t w = nWidth, h = nHeight;
        for (uint32_t nLevel = 0; nLevel < nLevels; ++nLevel, w = Half(w), h = Half(h))
        {
            if (nBlockBytes)
            {
                const uint64_t nSize = static_cast<uint64_t>((w + 3) / 4) * ((h + 3) / 4) * nBlockBytes;
                nInput += nSize;
                nOutput += nSize;
            }
            else
            {
                nInput += static_cast<uint64_t>(w) * h * nPixelBytes;
                nOutput += static_cast<uint64_t>(w) * h * 4;
            }
        }
    }
    if (nInput > nAvailable)
        return false;

    arg_rImage.data.resize(static_cast<size_t>(nOutput));
    arg_rImage.levels.reserve(static_cast<size_t>(nFaces) * nLevels);
    size_t nIn = 0, nOut = 0;
    for (uint32_t nFace = 0; nFace < nFaces; ++nFace)
    {
        uint32_t w = nWidth, h = nHeight;
        for (uint32_t nLevel = 0; nLevel < nLevels; ++nLevel, w = Half(w), h = Half(h))
        {
            DDSIMAGE::LEVEL oLevel;
            oLevel.nOffset = nOut;
            if (nBlockBytes)
            {
                oLevel.nRowPitch = (w + 3) / 4 * nBlockBytes;
                oLevel.nSize = oLevel.nRowPitch * ((h + 3) / 4);
                std::memcpy(arg_rImage.data.data() + nOut, pData + nIn, oLevel.nSize);
                nIn += oLevel.nSize;
            }
            else
            {
                oLevel.nRowPitch = w * 4;
                oLevel.nSize = oLevel.nRowPitch * h;
                uint8_t* pOut = arg_rImage.data.data() + nOut;
                const size_t nPixels = static_cast<size_t>(w) * h;
                for (size_t i = 0; i < nPixels; ++i, nIn += nPixelBytes, pOut += 4)
                {
                    const uint8_t* pIn = pData + nIn;
                    pOut[0] = pIn[anByte[0]];
                    pOut[1] = pIn[anByte[1]];
                    pOut[2] = pIn[anByte[2]];
                    pOut[3] = anByte[3] >= 0 ? pIn[anByte[3]] : 0xFF;
                }
            }
            nOut += oLevel.nSize;
            arg_rImage.levels.push_back(oLevel);
        }
    }
    arg_rImage.nWidth = nWidth;
    arg_rImage.nHeight = nHeight;
    arg_rImage.nMipLevels = nLevels;
    arg_rImage.nFaces = nFaces;
    return true;
}

bool OZDdsReader::ReadFile(const OZStrW& arg_sPath, DDSIMAGE& arg_rImage)
{
    arg_rImage = DDSIMAGE();
    // Read, not mapped: a mapped file that shrinks or whose volume goes away faults on access,
    // which nothing here could catch; the image copies every byte anyway.
    std::vector<uint8_t> vBytes;
    HANDLE hFile = CreateFileW(OZFileSystem::SystemPath(arg_sPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER nSize = {};
    if (GetFileSizeEx(hFile, &nSize) && nSize.QuadPart > 0 && nSize.QuadPart < (1LL << 31))
    {
        vBytes.resize(static_cast<size_t>(nSize.QuadPart));
        DWORD nRead = 0;
        if (!::ReadFile(hFile, vBytes.data(), static_cast<DWORD>(vBytes.size()), &nRead, nullptr) ||
            nRead != vBytes.size())
            vBytes.clear();
    }
    CloseHandle(hFile);
    return !vBytes.empty() && Read(vBytes.data(), vBytes.size(), arg_rImage);
}

}   // namespace WINGL
