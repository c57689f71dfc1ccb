#include "core/OZBuffer.h"
#include "core/OZString.h"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(TextEncoding, Utf8RoundTripKeepsEveryPlane)
{
    // a, e-acute, euro sign, a character outside the basic plane (surrogate pair)
    const OZStrW sWide(L"a\u00e9\u20ac\U0001F600");
    const std::string sUtf8 = OZString::WideToMultiByte(sWide, OZString::kEncodingUtf8);
    EXPECT_EQ(sUtf8, std::string("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    EXPECT_EQ(OZString::MultiByteToWide(sUtf8, OZString::kEncodingUtf8), sWide);
    // the code page number is accepted as the same encoding
    EXPECT_EQ(OZString::WideToMultiByte(sWide, 65001), sUtf8);
}

TEST(TextEncoding, ConversionsStopAtTheFirstZero)
{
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
    OZBuffer copy(zeroed);
    ASSERT_NE(copy.Data(), zeroed.Data());
    EXPECT_EQ(copy.Data()[3], 7);
    EXPECT_EQ(copy.Size(), 64u);

    OZBuffer moved(std::move(copy));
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

TEST(OutOfMemory, NewHandlerIsInstalledBeforeMain)
{
    EXPECT_NE(std::get_new_handler(), nullptr);
}

}  // namespace
