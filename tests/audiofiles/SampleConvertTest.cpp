/*
 * Pins down the conversion between raw sample bytes and floats, byte for byte. OZSampleConvert
 * hands out a converter function for a format code: 2 is float, 3 to 6 are integers of 8, 16, 24
 * and 32 bits. Two tables drive the single-sample tests for reading and writing, and a last test
 * sends stereo frames through both directions. Converters take source, destination, channel count,
 * frame count and the bytes from one frame to the next.
 */
#include "audio/files/wav/OZSampleConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using WINAL::OZSampleConvert;

namespace {

struct ReadCase
{
    const char* pszName;
    uint32_t nFormat;
    std::vector<uint8_t> vBytes;
    float fExpected;
};

// Copies the float's bytes in the machine's own order; the converter is expected to read them the
// same way.
std::vector<uint8_t> FloatBytes(float arg_f)
{
    std::vector<uint8_t> v(4);
    std::memcpy(v.data(), &arg_f, 4);
    return v;
}

// Integers are little-endian and divided by half their range: {0x00, 0x40} is 16384, and 16384 /
// 32768 = 0.5. The 8-bit format is unsigned around 128, so 255 gives (255 - 128) / 128. Full
// negative reaches -1 exactly, full positive stays just below 1.
const ReadCase kReadCases[] = {
    {"Int8Silence", 3, {128}, 0.0f},
    {"Int8Min", 3, {0}, -1.0f},
    {"Int8Max", 3, {255}, 127.0f / 128.0f},
    {"Int16Half", 4, {0x00, 0x40}, 0.5f},
    {"Int16Min", 4, {0x00, 0x80}, -1.0f},
    {"Int16MinusOne", 4, {0xFF, 0xFF}, -1.0f / 32768.0f},
    {"Int24Half", 5, {0x00, 0x00, 0x40}, 0.5f},
    {"Int24Min", 5, {0x00, 0x00, 0x80}, -1.0f},
    {"Int24NegativeSmall", 5, {0xFF, 0xFF, 0xFF}, -1.0f / 8388608.0f},
    {"Int32Min", 6, {0x00, 0x00, 0x00, 0x80}, -1.0f},
    {"Int32Quarter", 6, {0x00, 0x00, 0x00, 0x20}, 0.25f},
    {"FloatAboveOneIsKept", 2, FloatBytes(1.75f), 1.75f},
};

class SampleRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(SampleRead, MonoSampleBecomesExpectedFloat)
{
    const ReadCase& c = GetParam();
    float f = 99.0f;
    // A marker value: a converter that writes to the second block for a mono file changes it.
    float fUntouched = 42.0f;
    float* apDst[2] = {&f, &fUntouched};
    OZSampleConvert::ReadGet(c.nFormat)(c.vBytes.data(), apDst, 1, 1, static_cast<uint32_t>(c.vBytes.size()));
    EXPECT_FLOAT_EQ(f, c.fExpected);
    EXPECT_EQ(fUntouched, 42.0f);   // a mono file leaves the second block alone
    EXPECT_FLOAT_EQ(OZSampleConvert::ReadOne(c.nFormat, c.vBytes.data()), c.fExpected);

    // The adding form sums into what the block holds.
    f = 0.25f;
    // Sums are not clamped: the float case gives 0.25 + 1.75 = 2.
    OZSampleConvert::ReadAddGet(c.nFormat)(c.vBytes.data(), apDst, 1, 1, static_cast<uint32_t>(c.vBytes.size()));
    EXPECT_FLOAT_EQ(f, 0.25f + c.fExpected);
}

// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(AllFormats, SampleRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.pszName); });

struct WriteCase
{
    const char* pszName;
    uint32_t nFormat;
    float fValue;
    std::vector<uint8_t> vExpected;
};

// A float given by its bits: values that single-precision scaling rounds up across an integer
// (the product needs more than 24 bits), so a write that scales in float lands one step too high.
float FromBits(uint32_t arg_nBits)
{
    // Copying the bytes keeps the exact bit pattern, which a decimal literal would leave to
    // rounding.
    float f;
    std::memcpy(&f, &arg_nBits, 4);
    return f;
}

// Writing scales by one less than reading does, 32767 for 16 bits, and cuts toward zero: -1
// becomes -32767, bytes {0x01, 0x80}. For 8 bits, 128 is added first, so -1 gives 1 and never 0.
// The 32-bit rows differ: -1 reaches the lowest integer and 1 saturates at the highest.
const WriteCase kWriteCases[] = {
    {"Int8MinusOne", 3, -1.0f, {1}},
    {"Int8One", 3, 1.0f, {255}},
    {"Int8Zero", 3, 0.0f, {128}},
    {"Int8Clamped", 3, -3.0f, {1}},
    {"Int16One", 4, 1.0f, {0xFF, 0x7F}},
    {"Int16OneAndHalfClamped", 4, 1.5f, {0xFF, 0x7F}},
    {"Int16MinusOne", 4, -1.0f, {0x01, 0x80}},
    {"Int16TruncatesTowardZero", 4, -0.99999f / 32767.0f, {0x00, 0x00}},
    {"Int16NaNIsSilence", 4, std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00}},
    {"Int24One", 5, 1.0f, {0xFF, 0xFF, 0x7F}},
    {"Int24MinusOne", 5, -1.0f, {0x01, 0x00, 0x80}},
    {"Int32OneSaturates", 6, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
    {"Int32MinusOne", 6, -1.0f, {0x00, 0x00, 0x00, 0x80}},
    {"FloatNotClamped", 2, 1.5f, FloatBytes(1.5f)},
    // Just above a half: 0.500000060 x 8388607 = 4194303.98, 0.500015259 x 32767 = 16383.99,
    // 0.307086557 x 127 + 128 = 166.99999.
    {"Int8ExactProductTruncated", 3, FromBits(0x3e9d3a73), {166}},
    {"Int16ExactProductTruncated", 4, FromBits(0x3f000100), {0xFF, 0x3F}},
    {"Int24ExactProductTruncated", 5, FromBits(0x3f000001), {0xFF, 0xFF, 0x3F}},
    {"Int24ExactProductTruncatedElsewhere", 5, FromBits(0x3f030d47), {0xA2, 0x86, 0x41}},   // 4294306
    {"Int24NegativeExactProductTruncated", 5, FromBits(0xbf030d47), {0x5E, 0x79, 0xBE}},    // -4294306
};

class SampleWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(SampleWrite, FloatBecomesExpectedBytes)
{
    const WriteCase& c = GetParam();
    // Filled with 0xCD so that a byte the converter fails to write shows up in the comparison.
    std::vector<uint8_t> v(c.vExpected.size(), 0xCD);
    // The second channel is null, so a mono write that touched it would crash.
    const float* apSrc[2] = {&c.fValue, nullptr};
    OZSampleConvert::WriteGet(c.nFormat)(apSrc, v.data(), 1, 1, static_cast<uint32_t>(v.size()));
    EXPECT_EQ(v, c.vExpected);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, SampleWrite, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.pszName); });

// Codes 1 and 7 sit right beside the valid range of 2 to 6. Callers get a null pointer and must
// check it before converting.
TEST(SampleConvert, UnknownCodesHaveNoConverters)
{
    for (uint32_t n : {0u, 1u, 7u, 12u})
    {
        EXPECT_EQ(OZSampleConvert::ReadGet(n), nullptr);
        EXPECT_EQ(OZSampleConvert::ReadAddGet(n), nullptr);
        EXPECT_EQ(OZSampleConvert::WriteGet(n), nullptr);
        EXPECT_EQ(OZSampleConvert::SampleBytes(n), 0u);
    }
}

// Stereo frames with padding inside each frame (block align larger than two samples), and more
// than two channels: only the first two are converted, the rest of each frame is left alone.
TEST(SampleConvert, StereoRoundTripInEveryFormatKeepsChannelsApart)
{
    const float aLeft[4] = {0.5f, -0.25f, 0.0f, -1.0f};
    const float aRight[4] = {-0.5f, 0.125f, 0.75f, 0.5f};
    for (uint32_t nFormat = 2; nFormat <= 6; ++nFormat)
    {
        const uint32_t nBytes = OZSampleConvert::SampleBytes(nFormat);
        // The odd byte makes the frame step differ from channels x sample size. With 24 bits it is
        // 3 x 3 + 1 = 10, so a converter that ignores the given step drifts from the second frame
        // on.
        const uint32_t nBlockAlign = 3 * nBytes + 1;   // three channels and one odd pad byte
        std::vector<uint8_t> v(4 * nBlockAlign, 0xAB);
        const float* apSrc[2] = {aLeft, aRight};
        OZSampleConvert::WriteGet(nFormat)(apSrc, v.data(), 3, 4, nBlockAlign);
        // Starts behind the two converted samples: the third channel and the pad byte must still
        // hold the fill value.
        for (uint32_t i = 0; i < 4; ++i)
            for (uint32_t k = 2 * nBytes; k < nBlockAlign; ++k)
                EXPECT_EQ(v[i * nBlockAlign + k], 0xAB) << "format " << nFormat;

        float aL[4] = {}, aR[4] = {};
        float* apDst[2] = {aL, aR};
        OZSampleConvert::ReadGet(nFormat)(v.data(), apDst, 3, 4, nBlockAlign);
        // Scaling by 127 but dividing by 128, plus the cut, costs up to about one step: 0.5 in 8
        // bits is stored as 191 and returns as 63 / 128 = 0.492. The limits allow two steps of 8
        // bits and two of 16.
        const float fTolerance = nFormat == 3 ? 1.0f / 64 : 1.0f / 16384;
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(aL[i], aLeft[i], fTolerance) << "format " << nFormat << " frame " << i;
            EXPECT_NEAR(aR[i], aRight[i], fTolerance) << "format " << nFormat << " frame " << i;
        }
    }
}

}   // namespace
