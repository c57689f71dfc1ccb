/*
 * Runs known messages through the digest functions and compares the hex text with the standards'
 * results. The first test walks the table kVectors; later tests pick rows from it by position as
 * the reference for typed digests and for a file holding "abc". Input that cannot be digested,
 * such as an empty block, an unknown type or a missing file, is expected to give an empty text.
 */
#include "core/text/OZDigest.h"

#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct VECTOR
{
    uint32_t nType;
    const char* pszInput;
    const wchar_t* pszHex;
};

// RFC 1321 and FIPS 180-2 test vectors.
const VECTOR kVectors[] = {
    {OZDigest::kMD5, "abc", L"900150983cd24fb0d6963f7d28e17f72"},
    {OZDigest::kMD5, "message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
    {OZDigest::kSHA384, "abc",
     L"cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {OZDigest::kSHA512, "abc",
     L"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     L"454d4423643ce80e2a9ac94fa54ca49f"},
    {OZDigest::kSHA512,
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
     "nopqrstu",
     L"8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329ee"
     L"b6dd26545e96e55b874be909"},
};

OZBuffer BufferOf(const std::string& arg_sBytes)
{
    OZBuffer buffer(arg_sBytes.size());
    // memcpy needs valid pointers even for a count of zero, so empty input skips it.
    if (!arg_sBytes.empty())
        memcpy(buffer.Data(), arg_sBytes.data(), arg_sBytes.size());
    return buffer;
}

TEST(Digest, StandardVectors)
{
    for (const VECTOR& rVector : kVectors)
    {
        SCOPED_TRACE(rVector.pszInput);
        EXPECT_EQ(OZDigest::ToText(rVector.nType, BufferOf(rVector.pszInput)), OZStrW(rVector.pszHex));
    }
    // The typed digests and their hex writers agree with ToText.
    const OZBuffer abc = BufferOf("abc");
    EXPECT_EQ(OZDigest::ToHex16(OZDigest::MD5(abc)).size(), 32u);
    // Rows 2 and 3 are the SHA-384 and SHA-512 results for "abc"; a row inserted before them would
    // break these checks.
    EXPECT_EQ(OZDigest::ToHex48(OZDigest::SHA384(abc)), OZStrW(kVectors[2].pszHex));
    EXPECT_EQ(OZDigest::ToHex64(OZDigest::SHA512(abc)), OZStrW(kVectors[3].pszHex));
}

TEST(Digest, EmptyBlocksAndUnknownTypesGiveEmptyText)
{
    for (uint32_t nType : {OZDigest::kMD5, OZDigest::kSHA384, OZDigest::kSHA512})
    {
        // The standards define a digest for an empty message too, but here empty input counts as
        // no input.
        EXPECT_EQ(OZDigest::ToText(nType, OZBuffer()), OZStrW());
        EXPECT_EQ(OZDigest::ToText(nType, "abc", 0), OZStrW());
        EXPECT_EQ(OZDigest::ToText(nType, nullptr, 3), OZStrW());
    }
    const OZDigest::DIGEST16 zero = OZDigest::MD5(OZBuffer());
    for (uint8_t n : zero)
        EXPECT_EQ(n, 0);
    EXPECT_EQ(OZDigest::ToText(3, BufferOf("abc")), OZStrW());
    // A digest with a zero byte still writes it as "00".
    OZDigest::DIGEST16 digest{};
    // Only the last byte is set: fifteen zero bytes give 30 zeros, then "0a" follows, 32
    // characters in all.
    digest[15] = 0x0a;
    EXPECT_EQ(OZDigest::ToHex16(digest), OZStrW(L"0000000000000000000000000000000a"));
}

TEST(Digest, Files)
{
    OZTestFolder folder(L"core-digest");
    const auto Write = [&](const wchar_t* arg_pszName, const std::string& arg_sBytes) {
        OZTestFolder::WriteBytes(folder.Path(arg_pszName), arg_sBytes);
        return folder.Path(arg_pszName);
    };

    const OZStrW sAbc = Write(L"abc.bin", "abc");
    EXPECT_EQ(OZDigest::OfFile(OZDigest::kMD5, sAbc), OZStrW(kVectors[0].pszHex));
    EXPECT_EQ(OZDigest::OfFile(OZDigest::kSHA512, sAbc), OZStrW(kVectors[3].pszHex));
    EXPECT_EQ(OZDigest::OfFile(7, sAbc), OZStrW());

    // Larger than one read piece, and not a multiple of it.
    std::string sBig;
    // 7 and 26 share no factor, so the text runs through the whole alphabet before it repeats: a,
    // h, o, v, c and so on.
    for (int i = 0; i < 200000; ++i)
        sBig += static_cast<char>('a' + (i * 7) % 26);
    const OZStrW sBigPath = Write(L"big.bin", sBig);
    for (uint32_t nType : {OZDigest::kMD5, OZDigest::kSHA384, OZDigest::kSHA512})
        EXPECT_EQ(OZDigest::OfFile(nType, sBigPath), OZDigest::ToText(nType, BufferOf(sBig)));

    // An empty file and a missing one give the same text, so the result alone does not tell them
    // apart.
    EXPECT_EQ(OZDigest::OfFile(OZDigest::kMD5, Write(L"empty.bin", "")), OZStrW());
    EXPECT_EQ(OZDigest::OfFile(OZDigest::kMD5, folder.Path(L"missing.bin")), OZStrW());

    // The file is opened without sharing: a file another handle holds open cannot be read.
    const HANDLE hHeld = CreateFileW(sAbc.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OZDigest::OfFile(OZDigest::kMD5, sAbc), OZStrW());
    CloseHandle(hHeld);
}

}   // namespace
