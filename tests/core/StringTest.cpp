/*
 * Checks the text helpers and the length units, mostly with tables of inputs and expected results.
 * The expected values define the exact behaviour at the edges: empty input, missing delimiters,
 * full buffers, unknown radixes and units, and where a fraction is cut. Several helpers are also
 * run against their counterpart, Split after Join and FromRtfHex after ToRtfHex, to show that a
 * text survives the trip. Table loops add the input to the failure message, since the line number
 * alone wouldn't tell which row failed.
 */
#include "core/text/OZString.h"
#include "core/objects/OZUnits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdarg>

namespace {

// Builds the expected lists from literals; List({}) gives an empty list, while List({L""}) holds
// one empty text.
OZVector<OZStrW> List(std::initializer_list<const wchar_t*> arg_list)
{
    OZVector<OZStrW> vs;
    for (const wchar_t* p : arg_list)
        vs.push_back(p);
    return vs;
}

TEST(Strings, NumbersToText)
{
    EXPECT_EQ(OZString::IntToStr(-123), L"-123");
    EXPECT_EQ(OZString::IntToStr(INT_MIN), L"-2147483648");
    EXPECT_EQ(OZString::IntToStr(255, 16), L"ff");
    // The 32-bit pattern of -1 is shown as it stands, giving eight f's.
    EXPECT_EQ(OZString::IntToStr(-1, 16), L"ffffffff");   // only radix 10 shows a sign
    EXPECT_EQ(OZString::LongToStr(-7), L"-7");
    EXPECT_EQ(OZString::ULongToStr(4294967295ul), L"4294967295");
    EXPECT_EQ(OZString::UIntToStr(0), L"0");
    // Digits past 9 go on with lower-case letters, so 35, the highest digit in radix 36, is z.
    EXPECT_EQ(OZString::UIntToStr(35, 36), L"z");
    EXPECT_EQ(OZString::UIntToStrDec(1234567), L"1234567");
    EXPECT_EQ(OZString::UInt64ToStr(18446744073709551615ull), L"18446744073709551615");
    EXPECT_EQ(OZString::UInt64ToStrA(0xDEADBEEFCAFEull, 16), "deadbeefcafe");
    EXPECT_EQ(OZString::IntToStrA(-5), "-5");
    EXPECT_EQ(OZString::UIntToStrA(7, 1), "");   // no such radix
    EXPECT_EQ(OZString::FloatToStr(1.5f, 2), L"1.50");
    EXPECT_EQ(OZString::DoubleToStr(-0.125, 3), L"-0.125");
    EXPECT_EQ(OZString::DoubleToStrA(2.0, 0), "2");
    EXPECT_EQ(OZString::FloatToStrA(0.1f, 1), "0.1");
}

TEST(Strings, LongNumberTextsComeOutWhole)
{
    // Texts longer than a small fixed buffer: no overflow, no cut.
    EXPECT_EQ(OZString::UIntToStr(0xFFFFFFFFu, 2), OZStrW(32, L'1'));
    EXPECT_EQ(OZString::UInt64ToStrA(~0ull, 2), std::string(64, '1'));
    EXPECT_EQ(OZString::UInt64ToStrA(1000000000000000ull), "1000000000000000");
    const std::string sBig = OZString::FloatToStrA(1e38f, 2);
    // The float nearest to 1e38 lies slightly below it, so it has 38 digits before the point and
    // not 39.
    EXPECT_EQ(sBig.size(), 41u);   // 38 digits and ".00"
    EXPECT_EQ(sBig.substr(sBig.size() - 3), ".00");
    // DBL_MAX has 309 digits before the point; ".0" makes 311.
    EXPECT_EQ(OZString::DoubleToStr(DBL_MAX, 1).size(), 311u);
}

// The size counts characters including the terminator, and the result counts those written without
// it. A cut text and one that just fits both return 7 for a buffer of 8, so the result alone
// doesn't reveal a cut.
TEST(Strings, FormatVIsBoundedAndTerminated)
{
    auto Format = [](wchar_t* p, size_t n, const wchar_t* fmt, ...) {
        va_list va;
        va_start(va, fmt);
        const size_t nWritten = OZString::FormatV(p, n, fmt, va);
        va_end(va);
        return nWritten;
    };
    wchar_t sz[8];
    EXPECT_EQ(Format(sz, 8, L"%d-%d", 12, 34), 5u);
    EXPECT_STREQ(sz, L"12-34");
    EXPECT_EQ(Format(sz, 8, L"%d", 123456789), 7u);
    EXPECT_STREQ(sz, L"1234567");
    EXPECT_EQ(Format(sz, 8, L"%s", L"exactly"), 7u);   // just fits with its terminator
    EXPECT_STREQ(sz, L"exactly");
    // A buffer of one has room for the terminator only.
    EXPECT_EQ(Format(sz, 1, L"%d", 5), 0u);
    EXPECT_STREQ(sz, L"");
}

// Wide formats take wide texts for "%s" and "%ls", narrow ones for "%S" and "%hs".
TEST(Strings, FormatVReadsWideTextsForPercentS)
{
    auto Format = [](const wchar_t* fmt, ...) {
        wchar_t sz[64];
        va_list va;
        va_start(va, fmt);
        OZString::FormatV(sz, 64, fmt, va);
        va_end(va);
        return OZStrW(sz);
    };
    EXPECT_EQ(Format(L"[%s]", L"abc"), L"[abc]");
    EXPECT_EQ(Format(L"%s=%d", L"caf\u00e9", 7), L"caf\u00e9=7");
    EXPECT_EQ(Format(L"<%ls>", L"wide"), L"<wide>");
    // In standard C a plain "%s" takes narrow text even in a wide format; these cases hold the
    // Windows meaning, which callers rely on when they pass wide texts.
    EXPECT_EQ(Format(L"<%S|%hs>", "narrow", "short"), L"<narrow|short>");
    // "12.3" is padded on the left to a width of 5, and "%%" gives one percent sign.
    EXPECT_EQ(Format(L"%5.1f%%", 12.3), L" 12.3%");
}

// Leading blanks are skipped and reading stops at the first character that doesn't belong to the
// number. With no number at the start the result is 0, so callers can't tell "x1" from a real
// zero.
TEST(Strings, TextToNumbers)
{
    EXPECT_EQ(OZString::StrToULong(L"  42abc"), 42u);
    EXPECT_EQ(OZString::StrToULong(L"ff", 16), 255u);
    EXPECT_EQ(OZString::StrToULong(L"x1"), 0u);
    // The exponent is read too: 2.5e1 is 25, and the x ends it.
    EXPECT_DOUBLE_EQ(OZString::StrToDouble(L" 2.5e1x"), 25.0);
    EXPECT_EQ(OZString::StrAToLong("-17 apples"), -17);
    EXPECT_EQ(OZString::StrAToULong("7f", 16), 127u);
    EXPECT_DOUBLE_EQ(OZString::StrAToDouble("0.25"), 0.25);
    EXPECT_DOUBLE_EQ(OZString::StrAToDouble("abc"), 0.0);
}

TEST(Strings, CaseKeepsTheLength)
{
    EXPECT_EQ(OZString::ToLower(L"AbC \u00c9"), L"abc \u00e9");
    EXPECT_EQ(OZString::ToUpper(L"abc \u00e9"), L"ABC \u00c9");
    EXPECT_EQ(OZString::ToLowerA("MiXeD 1"), "mixed 1");
    EXPECT_EQ(OZString::ToUpperA("MiXeD 1"), "MIXED 1");
    // A zero character in the middle must not end the text: A, zero and B stay three characters.
    OZStrW sWithZero(L"A");
    sWithZero.push_back(0);
    sWithZero += L"B";
    EXPECT_EQ(OZString::ToLower(sWithZero).size(), 3u);
}

// Split treats the separator as the end of a piece, not as a gap between two. "a;b;" therefore
// gives two pieces, ";" gives one empty piece and an empty text none. A separator of 0 gives an
// empty list even for a text with content.
TEST(Strings, SplitAndJoin)
{
    struct Case
    {
        const wchar_t* pszText;
        wchar_t cSeparator;
        OZVector<OZStrW> vsPieces;
    };
    const Case aCases[] = {
        {L"a;;b", L';', List({L"a", L"", L"b"})},
        {L"a;b;", L';', List({L"a", L"b"})},
        {L";a", L';', List({L"", L"a"})},
        {L";", L';', List({L""})},
        {L"", L';', List({})},
        {L"a;b", 0, List({})},
        {L"abc", L';', List({L"abc"})},
        {L"a@b?c", L'@', List({L"a", L"b?c"})},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(OZString::Split(c.pszText, c.cSeparator), c.vsPieces) << c.pszText;

    // Join puts a separator after each piece, the last one included. Split adds no empty piece for
    // it, which is why the round trip below gives the same list back.
    EXPECT_EQ(OZString::Join(List({L"a", L"b"}), L';'), L"a;b;");
    EXPECT_EQ(OZString::Join(List({}), L';'), L"");
    EXPECT_EQ(OZString::Join(List({L""}), L';'), L";");
    const OZVector<OZStrW> vsRoundTrip = List({L"one", L"two", L"three"});
    EXPECT_EQ(OZString::Split(OZString::Join(vsRoundTrip, L'|'), L'|'), vsRoundTrip);
}

// Returns the text between two delimiters. Without a position the start delimiter must be at index
// 0. With one, the last start at or before it is used, and on success the position moves to the
// end delimiter: in "[1][2][3]" position 4 picks the start at 3, returns "2" and becomes 5. The
// row that goes in with 2 and comes out with 2 shows that a returned position leads to the same
// piece again, so a caller must step past it to move on.
TEST(Strings, Between)
{
    struct Case
    {
        const wchar_t* pszText;
        const wchar_t* pszStart;
        const wchar_t* pszEnd;
        bool bWithPos;
        size_t nPosIn;
        const wchar_t* pszResult;
        size_t nPosOut;
    };
    const Case aCases[] = {
        {L"<a>text</a>", L"<a>", L"</a>", false, 0, L"text", 0},
        {L"x<a>text</a>", L"<a>", L"</a>", false, 0, L"", 0},   // no position: only the very start counts
        {L"x<a>text</a>", L"<a>", L"</a>", true, 5, L"text", 8},
        {L"[1][2][3]", L"[", L"]", true, 4, L"2", 5},   // last start at or before the position
        {L"[1][2][3]", L"[", L"]", true, 3, L"2", 5},
        {L"[1][2][3]", L"[", L"]", true, 2, L"1", 2},
        {L"[1", L"[", L"]", true, 0, L"", 0},   // no end delimiter: position untouched
        {L"", L"[", L"]", true, 7, L"", 7},
        {L"AbcB", L"a", L"B", false, 0, L"", 0},   // case-sensitive
    };
    for (const Case& c : aCases)
    {
        // Works on a copy, because the call may change it and the failure message needs the
        // original.
        size_t nPos = c.nPosIn;
        const OZStrW sResult = OZString::Between(c.pszText, c.pszStart, c.pszEnd, c.bWithPos ? &nPos : nullptr);
        EXPECT_EQ(sResult, c.pszResult) << c.pszText << " @" << c.nPosIn;
        if (c.bWithPos)
        {
            EXPECT_EQ(nPos, c.nPosOut) << c.pszText << " @" << c.nPosIn;
        }
    }
}

// Keeps digits and drops other characters, with two exceptions: one minus ahead of the digits, and
// the first point or comma after a digit, written as a point. "abc-12,5x,7" becomes -12.57: the
// first comma turns into the point, the second is dropped, and the 7 joins the fraction. Without a
// digit the result is "0", even for a lone minus.
TEST(Strings, ExtractNumber)
{
    const struct
    {
        const wchar_t* pszText;
        const wchar_t* pszNumber;
    } aCases[] = {
        {L"abc-12,5x,7", L"-12.57"},
        {L"5.", L"5."},
        {L".5", L"5"},
        {L"-", L"0"},
        {L"", L"0"},
        {L"--3", L"-3"},
        {L"4-2", L"42"},
        {L"1.2.3", L"1.23"},
        {L"x", L"0"},
        {L"-0", L"-0"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZString::ExtractNumber(c.pszText), c.pszNumber) << c.pszText;
}

// Picks the largest unit that fits, in steps of 1024, and cuts the fraction to two digits instead
// of rounding. A fraction that comes out as 00 is left off: 1025 / 1024 is 1.0009, shown as "1
// KB", while 1045 / 1024 is 1.0205, shown as "1.02 KB". GB is the last unit, so larger sizes just
// get larger numbers.
TEST(Strings, ByteSizeToStr)
{
    const struct
    {
        uint64_t nBytes;
        const wchar_t* pszText;
    } aCases[] = {
        {0, L"0 B"},
        {1023, L"1023 B"},
        {1024, L"1 KB"},
        {1025, L"1 KB"},   // fraction truncated to 0
        {1045, L"1.02 KB"},
        {1536, L"1.50 KB"},
        {1048576, L"1 MB"},
        {1048576 + 104858, L"1.10 MB"},
        {1073741824ull * 3 + 536870912ull, L"3.50 GB"},
        {1073741824ull * 5000, L"5000 GB"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZString::ByteSizeToStr(c.nBytes, L" B", L" KB", L" MB", L" GB"), c.pszText) << c.nBytes;
    // A null unit text is left out, but the size is still scaled by it.
    EXPECT_EQ(OZString::ByteSizeToStr(1536, L" B", nullptr, nullptr, nullptr), L"1.50");
}

TEST(Strings, RtfHex)
{
    EXPECT_EQ(OZString::ToRtfHex(L""), "");
    // One \f0 opens the text, then each character follows as a mark and its hex code, blanks
    // included.
    EXPECT_EQ(OZString::ToRtfHex(L"A b"), "\\f0\\'41\\'20\\'62");
    EXPECT_EQ(OZString::ToRtfHex(L"\t"), "\\f0\\'9");   // no leading zero
    EXPECT_EQ(OZString::FromRtfHex(""), L"");
    EXPECT_EQ(OZString::FromRtfHex("\\f0\\'41\\'20\\'62"), L"A b");
    EXPECT_EQ(OZString::FromRtfHex("x y"), L" ");      // spaces kept, other bytes dropped
    EXPECT_EQ(OZString::FromRtfHex("'4g"), L"\x04");   // reading stops at the first non-hex byte
    EXPECT_EQ(OZString::FromRtfHex("'4"), L"");        // fewer than two bytes after the mark
    const OZStrW sText(L"Hello, World 123");
    // The reader takes two bytes after each mark, and each character of this text has a two-digit
    // code. The leading \f0 disappears because its bytes lie outside a mark.
    EXPECT_EQ(OZString::FromRtfHex(OZString::ToRtfHex(sText)), sText);
}

// The first six rows each describe one inch in another unit, so the pixels equal the dpi. An
// expected 0 marks a unit that pixel conversions don't support, known ones such as metre and mile
// included; the loop then expects 0 in the other direction as well.
TEST(Units, PixelsAndLengths)
{
    const struct
    {
        float fLength;
        uint32_t nDpi;
        uint32_t nUnit;
        float fPixels;
    } aCases[] = {
        {1.0f, 96, OZUnits::kInch, 96.0f},
        {1440.0f, 96, OZUnits::kTwip, 96.0f},
        {2.54f, 96, OZUnits::kCentimetre, 96.0f},
        {25.4f, 72, OZUnits::kMillimetre, 72.0f},
        {72.0f, 96, OZUnits::kPoint, 96.0f},
        {6.0f, 96, OZUnits::kPica, 96.0f},
        {1.0f, 96, OZUnits::kMetre, 0.0f},
        {1.0f, 96, OZUnits::kMile, 0.0f},
        {1.0f, 96, 42, 0.0f},
    };
    for (const auto& c : aCases)
    {
        EXPECT_NEAR(OZUnits::ToPixels(c.fLength, c.nDpi, c.nUnit), c.fPixels, 1e-3f) << c.nUnit;
        if (c.fPixels != 0.0f)
            EXPECT_NEAR(OZUnits::FromPixels(c.fPixels, c.nDpi, c.nUnit), c.fLength, 1e-3f) << c.nUnit;
        else
            EXPECT_EQ(OZUnits::FromPixels(96.0f, c.nDpi, c.nUnit), 0.0f) << c.nUnit;
    }

    EXPECT_NEAR(OZUnits::ConvertLength(1.0f, OZUnits::kMile, OZUnits::kFoot), 5280.0f, 0.01f);
    EXPECT_NEAR(OZUnits::ConvertLength(1.0f, OZUnits::kKilometre, OZUnits::kMetre), 1000.0f, 1e-3f);
    EXPECT_NEAR(OZUnits::ConvertLength(1.0f, OZUnits::kInch, OZUnits::kCentimetre), 2.54f, 1e-5f);
    // Six picas make an inch, so 12 give 2.
    EXPECT_NEAR(OZUnits::ConvertLength(12.0f, OZUnits::kPica, OZUnits::kInch), 2.0f, 1e-3f);
    // unknown codes count as millimetres, twips too (pixel conversions only)
    EXPECT_NEAR(OZUnits::ConvertLength(5.0f, 99, OZUnits::kCentimetre), 0.5f, 1e-6f);
    // A twip is really 1/1440 inch, but ConvertLength returns the 5 unchanged because it counts
    // the unit as millimetres.
    EXPECT_NEAR(OZUnits::ConvertLength(5.0f, OZUnits::kTwip, OZUnits::kMillimetre), 5.0f, 1e-6f);
}

}   // namespace
