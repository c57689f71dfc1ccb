// The DDS reader: every supported pixel kind comes out exact (uncompressed as R, G, B, A bytes,
// compressed blocks unchanged), mip chains and cube faces are laid out in Direct3D's subresource
// order, and files that are short, too large or whose header lies are refused.
#include "WinGL/d3d11/OZDdsReader.h"
#include "support/OZTestDds.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace WINGL;
using namespace OZTestDds;

namespace {

// Each test puts a DDS file together in memory from Header and pixel bytes, hands it to the reader
// through this helper and checks the DDSIMAGE that comes back: its format, the offset, pitch and
// size of its levels, and its data. The string's own size is passed on, so zero bytes inside a
// file count as data. Refused input must also leave the image reset, which is why those tests
// reuse an image that held something before. The last test writes the same bytes to a folder and
// expects ReadFile to agree with Read.
bool Read(const std::string& arg_sFile, DDSIMAGE& arg_rImage)
{
    return OZDdsReader::Read(reinterpret_cast<const uint8_t*>(arg_sFile.data()), arg_sFile.size(), arg_rImage);
}

struct UNCOMPRESSED
{
    const char* pszName;
    FORMAT oFormat;
    std::string sPixel;      // one source pixel
    std::string sExpected;   // its R, G, B, A bytes
};

TEST(DdsReader, UncompressedPixelsBecomeRgbaBytes)
{
    // Masks are listed red, green, blue, alpha and apply to the pixel as a little-endian number:
    // bytes 30 20 10 80 read as 0x80102030, so a red mask of 0x00FF0000 picks 10. The flag 0x40
    // means RGB and 0x01 adds alpha; without it alpha comes out as FF even if a mask is given.
    // Plain literals stop at a zero byte, so a case that needs one must give the length, as the
    // ABGR case does.
    const UNCOMPRESSED aCases[] = {
        {"ARGB 32", Argb32(), "\x30\x20\x10\x80", "\x10\x20\x30\x80"},
        {"ABGR 32",
         {0x41, 0, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
         std::string("\x10\x20\x30\x80", 4),
         std::string("\x10\x20\x30\x80", 4)},
        {"XRGB 32 without alpha",
         {0x40, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
         "\x30\x20\x10\x55",
         "\x10\x20\x30\xFF"},
        {"alpha mask without the alpha flag",
         {0x40, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
         "\x30\x20\x10\x55",
         "\x10\x20\x30\xFF"},
        {"RGB 24", {0x40, 0, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}}, "\x30\x20\x10", "\x10\x20\x30\xFF"},
    };
    for (const UNCOMPRESSED& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        // 3 x 2 pixels: the first is the case's pixel, the others show the row layout.
        std::string sPixels = rCase.sPixel;
        // Pixels 1 to 5 repeat their own index in every byte, so their expected value doesn't
        // depend on the channel order.
        for (int i = 1; i < 6; ++i)
            sPixels += std::string(rCase.sPixel.size(), static_cast<char>(i));
        DDSIMAGE oImage;
        // The header's mip count of 0 has to be taken as one level.
        ASSERT_TRUE(Read(Header(3, 2, 0, rCase.oFormat) + sPixels, oImage));
        EXPECT_EQ(oImage.nFormat, static_cast<uint32_t>(OZDdsReader::kFormatRGBA8));
        EXPECT_EQ(oImage.nWidth, 3u);
        EXPECT_EQ(oImage.nHeight, 2u);
        ASSERT_EQ(oImage.levels.size(), 1u);
        // The pitch is that of the RGBA output, 3 x 4 = 12, also for the 24-bit source, whose rows
        // are only 9 bytes long and follow each other without padding.
        EXPECT_EQ(oImage.levels[0].nRowPitch, 12u);
        ASSERT_EQ(oImage.data.size(), 24u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(oImage.data.data()), 4), rCase.sExpected);
        // The last pixel: every byte 5; opaque when the kind has no alpha.
        EXPECT_EQ(oImage.data[20], 5);
        // Byte 20 is 1 x 12 + 2 x 4, the start of the last pixel, and 23 is its alpha. An expected
        // alpha of FF marks a kind without alpha, so a case that does carry alpha must use another
        // value in its first pixel.
        EXPECT_EQ(oImage.data[23], rCase.sExpected[3] == '\xFF' ? 0xFF : 5);
    }
}

TEST(DdsReader, CompressedBlocksAreKeptWithTheirPitch)
{
    const struct
    {
        const char* pszFourCC;
        uint32_t nFormat;
        uint32_t nBlockBytes;
    } aCases[] = {
        {"DXT1", OZDdsReader::kFormatBC1, 8},
        {"DXT3", OZDdsReader::kFormatBC2, 16},
        {"DXT5", OZDdsReader::kFormatBC3, 16},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszFourCC);
        // 10 x 6 pixels: 3 x 2 blocks (partial blocks count whole).
        const std::string sBlocks = Pattern(6 * rCase.nBlockBytes);
        DDSIMAGE oImage;
        ASSERT_TRUE(Read(Header(10, 6, 1, Compressed(rCase.pszFourCC)) + sBlocks, oImage));
        EXPECT_EQ(oImage.nFormat, rCase.nFormat);
        ASSERT_EQ(oImage.levels.size(), 1u);
        // The pitch counts a row of blocks, not of pixels: 3 x 8 = 24 bytes for DXT1 and 48 for
        // the other two.
        EXPECT_EQ(oImage.levels[0].nRowPitch, 3 * rCase.nBlockBytes);
        EXPECT_EQ(oImage.levels[0].nSize, 6 * rCase.nBlockBytes);
        EXPECT_EQ(std::string(oImage.data.begin(), oImage.data.end()), sBlocks);
    }
}

TEST(DdsReader, MipChainsAndCubeFacesInSubresourceOrder)
{
    // A cube map of 8 x 8 DXT1 faces with 4 levels: 2 x 2, 1 x 1, 1 x 1 and 1 x 1 blocks per face.
    const uint32_t anLevelSizes[4] = {32, 8, 8, 8};
    const std::string sFace = Pattern(56, 7);
    std::string sData;
    // Each face gets its own second argument, 7 to 12, so that comparing the whole data below can
    // tell the faces apart.
    for (int i = 0; i < 6; ++i)
        sData += Pattern(56, 7 + i);
    DDSIMAGE oImage;
    // 0xFE00 is the cube map flag 0x200 together with the six face flags 0x400 to 0x8000.
    ASSERT_TRUE(Read(Header(8, 8, 4, Compressed("DXT1"), 0xFE00) + sData, oImage));
    EXPECT_EQ(oImage.nFaces, 6u);
    EXPECT_EQ(oImage.nMipLevels, 4u);
    ASSERT_EQ(oImage.levels.size(), 24u);
    size_t nOffset = 0;
    for (size_t i = 0; i < 24; ++i)
    {
        // Levels run through one face before the next begins, so the index is face x 4 + level,
        // and they are packed without gaps: entry 4, the top level of the second face, starts at
        // 32 + 8 + 8 + 8 = 56.
        EXPECT_EQ(oImage.levels[i].nOffset, nOffset) << i;
        EXPECT_EQ(oImage.levels[i].nSize, anLevelSizes[i % 4]) << i;
        nOffset += oImage.levels[i].nSize;
    }
    EXPECT_EQ(std::string(oImage.data.begin(), oImage.data.end()), sData);

    // An uncompressed 4 x 2 image with 3 levels: 4 x 2, 2 x 1, 1 x 1.
    ASSERT_TRUE(Read(Header(4, 2, 3, Argb32()) + Pattern(4 * (8 + 2 + 1)), oImage));
    ASSERT_EQ(oImage.levels.size(), 3u);
    // The top level takes 4 x 2 x 4 = 32 bytes and the next 2 x 1 x 4 = 8, which puts the last at
    // 40. The height stays at 1 once it gets there.
    EXPECT_EQ(oImage.levels[1].nOffset, 32u);
    EXPECT_EQ(oImage.levels[1].nRowPitch, 8u);
    EXPECT_EQ(oImage.levels[2].nOffset, 40u);
    EXPECT_EQ(oImage.levels[2].nSize, 4u);
}

TEST(DdsReader, RefusesShortOversizedAndLyingFiles)
{
    const std::string sGood = Header(8, 8, 1, Compressed("DXT1")) + Pattern(32);
    DDSIMAGE oImage;
    // The unchanged file has to pass first, otherwise the cases cut from it would prove nothing.
    ASSERT_TRUE(Read(sGood, oImage));
    const FORMAT oRgb565 = {0x40, 0, 16, {0xF800, 0x07E0, 0x001F, 0}};
    // The blue mask covers four bits only, while the other two are whole bytes.
    const FORMAT oHalfByteMask = {0x40, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000F0, 0}};
    // A case with a bad header mostly brings enough data, so that a short file isn't the reason
    // for the refusal. For 16385 pixels that is 4097 blocks of 8 bytes; for five levels of 8 x 8
    // it is 32 + 4 x 8 = 64 bytes, although 8, 4, 2, 1 allows four levels. The header ends at byte
    // 128, so 127 bytes cut it by one. The flags 0x7E00 lack the sixth face, 0x8000.
    const struct
    {
        const char* pszName;
        std::string sFile;
    } aCases[] = {
        {"empty", ""},
        {"magic only", "DDS "},
        {"header cut short", sGood.substr(0, 127)},
        {"data one byte short", sGood.substr(0, sGood.size() - 1)},
        {"wrong magic", "DDS_" + sGood.substr(4)},
        {"header size 123", Header(8, 8, 1, Compressed("DXT1"), 0, 123) + Pattern(32)},
        {"pixel format size 0", Header(8, 8, 1, Compressed("DXT1"), 0, 124, 0) + Pattern(32)},
        {"width 0", Header(0, 8, 1, Compressed("DXT1")) + Pattern(32)},
        {"width above 16384", Header(16385, 4, 1, Compressed("DXT1")) + Pattern(4097 * 8)},
        {"height 0xFFFFFFFF", Header(4, 0xFFFFFFFF, 1, Compressed("DXT1")) + Pattern(64)},
        {"more levels than halvings", Header(8, 8, 5, Compressed("DXT1")) + Pattern(64)},
        {"mip count 0xFFFFFFFF", Header(8, 8, 0xFFFFFFFF, Compressed("DXT1")) + Pattern(64)},
        {"volume texture", Header(8, 8, 1, Compressed("DXT1"), 0x200000) + Pattern(64)},
        {"cube with five faces", Header(8, 8, 1, Compressed("DXT1"), 0x7E00) + Pattern(6 * 32)},
        {"cube of a non-square image", Header(8, 4, 1, Compressed("DXT1"), 0xFE00) + Pattern(6 * 16)},
        {"cube with one face of data", Header(8, 8, 1, Compressed("DXT1"), 0xFE00) + Pattern(32)},
        {"unknown four-character code", Header(8, 8, 1, Compressed("ATI2")) + Pattern(64)},
        {"16-bit RGB", Header(2, 2, 1, oRgb565) + Pattern(8)},
        {"a mask that is not a whole byte", Header(2, 2, 1, oHalfByteMask) + Pattern(16)},
        {"neither RGB nor compressed", Header(2, 2, 1, FORMAT{0x20000, 0, 8, {0xFF, 0, 0, 0}}) + Pattern(4)},
    };
    for (const auto& rCase : aCases)
    {
        // The marker shows whether a refusal resets the image or merely leaves it alone.
        oImage.nWidth = 99;
        EXPECT_FALSE(Read(rCase.sFile, oImage)) << rCase.pszName;
        EXPECT_EQ(oImage.nWidth, 0u) << rCase.pszName;
        // Only the first case meets pixel data left over from the good file, so a successful read
        // has to stay ahead of the loop.
        EXPECT_TRUE(oImage.data.empty()) << rCase.pszName;
    }
    EXPECT_FALSE(OZDdsReader::Read(nullptr, 500, oImage));
}

// Both Direct3D generations read their DDS files here: a file gives what its bytes give, and a
// missing, empty or cut file gives nothing.
TEST(DdsReader, FilesAreReadWholeAndCheckedAsTheirBytes)
{
    OZTestFolder oFolder(L"dds");
    // Three levels of 4 x 4, 2 x 2 and 1 x 1 pixels, 84 bytes of data in all.
    const std::string sGood = Header(4, 4, 3, Argb32()) + Pattern(4 * (16 + 4 + 1));
    OZTestFolder::WriteBytes(oFolder.Path(L"good.dds"), sGood);
    OZTestFolder::WriteBytes(oFolder.Path(L"empty.dds"), "");
    OZTestFolder::WriteBytes(oFolder.Path(L"cut.dds"), sGood.substr(0, sGood.size() - 1));
    DDSIMAGE oFromBytes, oFromFile;
    ASSERT_TRUE(Read(sGood, oFromBytes));
    ASSERT_TRUE(OZDdsReader::ReadFile(oFolder.Path(L"good.dds"), oFromFile));
    EXPECT_EQ(oFromFile.data, oFromBytes.data);
    EXPECT_EQ(oFromFile.levels.size(), 3u);
    EXPECT_EQ(oFromFile.nFormat, oFromBytes.nFormat);
    // The image still holds the good file when the first name is tried, so a missing file must
    // clear it too.
    for (const wchar_t* pszName : {L"missing.dds", L"empty.dds", L"cut.dds"})
    {
        oFromFile.nWidth = 99;
        EXPECT_FALSE(OZDdsReader::ReadFile(oFolder.Path(pszName), oFromFile));
        EXPECT_EQ(oFromFile.nWidth, 0u);
        EXPECT_TRUE(oFromFile.data.empty());
    }
}

}   // namespace
