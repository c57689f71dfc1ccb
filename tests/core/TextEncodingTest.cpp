/*
 * Checks how text, bytes and identifiers change form: wide strings to and from code-page bytes,
 * GUIDs to text, and raw bytes to and from Base64, along with the byte buffer's ownership rules.
 * Most tests compare a call's result with a literal worked out by hand, then run the inverse call
 * where there is one. Tests share no variables, so they can run in any order. The file-encoding
 * test also works on disk, through a temporary file that it deletes itself.
 */
#include "core/text/OZBase64.h"
#include "core/text/OZBuffer.h"
#include "core/files/OZFile.h"
#include "core/text/OZGuid.h"
#include "core/text/OZString.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <set>

#include <new>

namespace {

TEST(TextEncoding, Utf8RoundTripKeepsEveryPlane)
{
    // a, e-acute, euro sign, a character outside the basic plane (surrogate pair)
    const OZStrW sWide(L"a\u00e9\u20ac\U0001F600");
    // wchar_t has 16 bits on Windows, so the last character takes two units and sWide holds five.
    // The UTF-8 form takes 1 + 2 + 3 + 4 = 10 bytes; encoding each surrogate on its own would give
    // six bytes for the last character instead of four.
    const std::string sUtf8 = OZString::WideToMultiByte(sWide, OZString::kEncodingUtf8);
    EXPECT_EQ(sUtf8, std::string("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    EXPECT_EQ(OZString::MultiByteToWide(sUtf8, OZString::kEncodingUtf8), sWide);
    // the code page number is accepted as the same encoding
    EXPECT_EQ(OZString::WideToMultiByte(sWide, 65001), sUtf8);
}

TEST(TextEncoding, ConversionsStopAtTheFirstZero)
{
    // The zero is pushed separately because a literal with a zero inside would already be cut
    // there when converted from a pointer. The string really holds five units, so the result "ab"
    // shows that the conversion itself stops.
    OZStrW sWide(L"ab");
    sWide.push_back(L'\0');
    sWide += L"cd";
    EXPECT_EQ(OZString::WideToMultiByte(sWide, OZString::kEncodingUtf8), "ab");
    EXPECT_EQ(OZString::WideToMultiByte(sWide, OZString::kEncodingAnsi), "ab");

    std::string sNarrow("xy");
    sNarrow.push_back('\0');
    sNarrow += "z";
    EXPECT_EQ(OZString::MultiByteToWide(sNarrow, OZString::kEncodingUtf8), L"xy");
}

TEST(TextEncoding, EmptyUnknownAndAnsiCases)
{
    EXPECT_EQ(OZString::WideToMultiByte(OZStrW(), OZString::kEncodingUtf8), "");
    EXPECT_EQ(OZString::MultiByteToWide(std::string(), OZString::kEncodingUtf8), L"");
    // 7 stands for an encoding the converter does not accept: both directions answer with an empty
    // string.
    EXPECT_EQ(OZString::WideToMultiByte(L"abc", 7), "");
    EXPECT_EQ(OZString::MultiByteToWide("abc", 7), L"");
    EXPECT_EQ(OZString::WideToMultiByte(L"Plain ASCII", OZString::kEncodingAnsi), "Plain ASCII");
    EXPECT_EQ(OZString::MultiByteToWide("Plain ASCII", OZString::kEncodingAnsi), L"Plain ASCII");
    // UTF-7 keeps ASCII letters as they are and encodes the rest
    EXPECT_EQ(OZString::MultiByteToWide(OZString::WideToMultiByte(L"A\u00e9", OZString::kEncodingUtf7),
                                        OZString::kEncodingUtf7),
              L"A\u00e9");
}

TEST(Buffer, SizesZeroFillCopiesAndMoves)
{
    OZBuffer empty;
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.Capacity(), 0u);

    // Asking for zero bytes gives the same state as default construction, a null pointer, even
    // with zero filling requested.
    OZBuffer zero(0, true);
    EXPECT_EQ(zero.Data(), nullptr);
    EXPECT_EQ(zero.Size(), 0u);

    OZBuffer zeroed(64, true);
    ASSERT_NE(zeroed.Data(), nullptr);
    EXPECT_EQ(zeroed.Size(), 64u);
    EXPECT_EQ(zeroed.Capacity(), 64u);
    for (uint64_t i = 0; i < zeroed.Size(); ++i)
        ASSERT_EQ(zeroed.Data()[i], 0) << i;

    zeroed.Data()[3] = 7;
    // The marker in byte 3 shows that the contents were copied, and the differing pointers show
    // that each buffer has its own block.
    OZBuffer copy(zeroed);
    ASSERT_NE(copy.Data(), zeroed.Data());
    EXPECT_EQ(copy.Data()[3], 7);
    EXPECT_EQ(copy.Size(), 64u);

    OZBuffer moved(std::move(copy));
    // The moved-from buffer is read on purpose: it must have given up its block, or two objects
    // would own the same memory.
    EXPECT_EQ(copy.Data(), nullptr);
    EXPECT_EQ(copy.Size(), 0u);
    EXPECT_EQ(moved.Data()[3], 7);

    moved.Init(8, true);   // re-initialising replaces the block
    EXPECT_EQ(moved.Size(), 8u);
    EXPECT_EQ(moved.Data()[3], 0);
    moved.Free();
    EXPECT_EQ(moved.Data(), nullptr);
    EXPECT_EQ(moved.Capacity(), 0u);
}

TEST(Guid, TextForms)
{
    GUID guid;
    OZString::ClearGuid(&guid);
    EXPECT_EQ(OZString::GuidToStr(guid), L"{00000000-0000-0000-0000-000000000000}");
    // The first three fields print as numbers and the last eight bytes print in storage order, the
    // first two of them forming the fourth group.
    const GUID known = {0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    EXPECT_EQ(OZString::GuidToStr(known), L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    EXPECT_EQ(OZString::ToStrGuid(known), OZString::GuidToStr(known));
    EXPECT_EQ(OZString::GuidToStrA(known), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");

    EXPECT_EQ(OZString::CreateGuid(&guid), &guid);
    std::set<OZStrW> seen;
    for (int i = 0; i < 16; ++i)
    {
        const OZStrW s = OZGuid::NewString();
        // 38 is 32 hex digits, four hyphens and two braces. With the opening brace at index 0 and
        // eight digits after it, the first hyphen falls at 9, then one follows every five places
        // up to 24.
        ASSERT_EQ(s.size(), 38u) << s.c_str();
        EXPECT_EQ(s.front(), L'{');
        EXPECT_EQ(s.back(), L'}');
        for (size_t k : {9u, 14u, 19u, 24u})
            EXPECT_EQ(s[k], L'-');
        for (wchar_t c : s)
            EXPECT_FALSE(std::iswlower(c)) << s.c_str();
        seen.insert(s);
    }
    // The set drops duplicates, so a size of 16 means that no two generated texts were equal.
    EXPECT_EQ(seen.size(), 16u);
}

TEST(Base64, Rfc4648Vectors)
{
    const struct
    {
        const char* pszPlain;
        const char* pszEncoded;
    } aCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : aCases)
    {
        const std::string sPlain(c.pszPlain);
        EXPECT_EQ(OZBase64::Encode(sPlain.data(), sPlain.size()), c.pszEncoded) << c.pszPlain;
        EXPECT_EQ(OZBase64::Decode(c.pszEncoded), sPlain) << c.pszEncoded;
    }

    OZBuffer all(256);
    for (int i = 0; i < 256; ++i)
        all.Data()[i] = static_cast<uint8_t>(i);
    const std::string sEncoded = OZBase64::Encode(all);
    // 256 bytes make 85 full groups of three and one byte over: 86 groups of four characters, 344
    // in all. The leftover byte 0xFF splits into 63 and 48, hence "/w" and two pads.
    EXPECT_EQ(sEncoded.size(), 344u);
    EXPECT_EQ(sEncoded.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(sEncoded.substr(sEncoded.size() - 4), "/w==");
    const std::string sDecoded = OZBase64::Decode(sEncoded);
    ASSERT_EQ(sDecoded.size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(static_cast<uint8_t>(sDecoded[i]), i);
    EXPECT_EQ(OZBase64::Encode(nullptr, 5), "");
}

TEST(Base64, DecodingStopsAtTheFirstForeignCharacter)
{
    // In "Zm9vYg" the leftover Y and g carry 24 and 32, twelve bits whose first eight are 0x62,
    // 'b'. A single leftover character has only six bits, too few for a byte.
    const struct
    {
        const char* pszText;
        const char* pszBytes;
    } aCases[] = {
        {"Zm9vYg", "foob"},       // no padding: two leftover characters give one byte
        {"Zm9vYmE", "fooba"},     // three give two
        {"Zm9vY", "foo"},         // one gives none
        {"Zm9v YmFy", "foo"},     // a space ends decoding
        {"Zm9vYm\nFy", "foob"},   // a line break after a partial group keeps the group's bytes
        {"Zg==Zm8=", "f"},        // '=' ends decoding
        {"*Zm9v", ""},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(OZBase64::Decode(c.pszText), c.pszBytes) << c.pszText;
    }
    for (int c = 0; c < 256; ++c)
    {
        // Zero is expected to be refused whatever the search says; the other 255 values must match
        // membership in the alphabet.
        const bool bExpected = c != 0 && OZBase64::_sAlphabet.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(OZBase64::IsBase64Char(static_cast<unsigned char>(c)), bExpected) << c;
    }
}

TEST(Base64, EncodeFileReadsTheWholeFileOrStream)
{
    wchar_t szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    const OZStrW sPath =
        OZStrW(szTemp) + L"NorvaneTest-core-base64-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
    {
        OZFile out(sPath, GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_EQ(out.Write("foobar", 6), 6u);
    }
    OZFile file(sPath);
    // Starting at 3 shows that encoding does not begin at the current position: the rest alone,
    // "bar", would give "YmFy".
    file.Seek(3, 0);
    EXPECT_EQ(OZBase64::EncodeFile(file), "Zm9vYmFy");
    EXPECT_EQ(file.Tell(), 3u);   // the position is given back
    file.Close();
    EXPECT_EQ(OZBase64::EncodeFile(file), "");
    {
        // CREATE_ALWAYS cuts the existing file to zero length, and nothing is written before the
        // scope ends.
        OZFile out(sPath, GENERIC_WRITE, 0, CREATE_ALWAYS);
    }
    OZFile empty(sPath);
    EXPECT_EQ(OZBase64::EncodeFile(empty), "");
    empty.Close();
    DeleteFileW(sPath.c_str());

    IStream* pStream = nullptr;
    ASSERT_TRUE(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &pStream)));
    ULONG nWritten = 0;
    pStream->Write("fooba", 5, &nWritten);
    // The wrapper must take hold before the Release below, which would otherwise drop the only
    // reference and destroy the stream.
    OZAutoInterface<IStream> piStream(pStream);
    pStream->Release();
    OZFile streamFile(piStream);
    // The write left the stream position at 5, its end, and nothing rewinds it here, so the
    // encoder has to go back to the start itself.
    EXPECT_EQ(OZBase64::EncodeFile(streamFile), "Zm9vYmE=");
}

TEST(OutOfMemory, NewHandlerIsInstalledBeforeMain)
{
    // The test installs no handler of its own; it only reads the one already in place.
    EXPECT_NE(std::get_new_handler(), nullptr);
}

}   // namespace
