// The five converted ASIO sample types in both directions, at their edge values, and the types that
// are not converted leaving both sides untouched.
#include "audio/drivers/asio/OZAsioSampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> BytesOf(const void* arg_pData, size_t arg_nBytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(arg_pData);
    return std::vector<uint8_t>(p, p + arg_nBytes);
}
// Gives the value's bytes in memory order. On Windows that is lowest byte first, which is the
// order the LSB sample types use.
template <class T> std::vector<uint8_t> BytesOfValue(T arg_Value)
{
    return BytesOf(&arg_Value, sizeof(T));
}

// One row for the driver-to-float direction. vRaw must hold exactly one sample, as the test
// repeats it end to end to build a longer buffer.
struct INCASE
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* pszName;
    ASIOSampleType nType;
    std::vector<uint8_t> vRaw;   // one sample as the driver holds it
    float fExpected;
};

class AsioToFloat : public ::testing::TestWithParam<INCASE>
{
};

TEST_P(AsioToFloat, ConvertsExactly)
{
    const INCASE& rsCase = GetParam();
    // A value that no row expects, so a conversion that reports success without writing is caught.
    float fResult = -123.0f;
    ASSERT_TRUE(OZAsioSampleConverter::ToFloat(rsCase.nType, rsCase.vRaw.data(), &fResult, 1));
    EXPECT_EQ(fResult, rsCase.fExpected);

    // A whole half of the value, so that the vector loops of every level see it in each lane.
    const uint32_t nFrames = 37;
    std::vector<uint8_t> vHalf;
    // 37 is no multiple of 4, 8 or 16, so loops of those widths also have samples left over at the
    // end (37 = 4 * 8 + 5).
    for (uint32_t i = 0; i < nFrames; ++i)
        vHalf.insert(vHalf.end(), rsCase.vRaw.begin(), rsCase.vRaw.end());
    // Level 0 is the plain loop, and LevelGet() is itself a level to test, hence the <=.
    for (uint32_t nLevel = 0; nLevel <= OZAsioSampleConverter::LevelGet(); ++nLevel)
    {
        std::vector<float> vfResult(nFrames, -123.0f);
        ASSERT_TRUE(OZAsioSampleConverter::ToFloatAt(nLevel, rsCase.nType, vHalf.data(), vfResult.data(), nFrames));
        for (uint32_t i = 0; i < nFrames; ++i)
            ASSERT_EQ(vfResult[i], rsCase.fExpected) << "level " << nLevel << " frame " << i;
    }
}

// Integers are divided by a power of two: 2^15, 2^23 or 2^31. The bytes 00 80 are -32768, which
// gives exactly -1, while the largest 16-bit value 32767 stays just below 1. Float types pass
// through without clamping, so 2.0 stays 2.0.
const INCASE kInCases[] = {
    {"Int16Min", ASIOSTInt16LSB, {0x00, 0x80}, -1.0f},
    {"Int16Max", ASIOSTInt16LSB, {0xFF, 0x7F}, 32767.0f / 32768.0f},
    {"Int16One", ASIOSTInt16LSB, {0x01, 0x00}, 1.0f / 32768.0f},
    {"Int16MinusOne", ASIOSTInt16LSB, {0xFF, 0xFF}, -1.0f / 32768.0f},
    {"Int24Min", ASIOSTInt24LSB, {0x00, 0x00, 0x80}, -1.0f},
    {"Int24Max", ASIOSTInt24LSB, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
    {"Int24One", ASIOSTInt24LSB, {0x01, 0x00, 0x00}, 1.0f / 8388608.0f},
    {"Int24MinusOne", ASIOSTInt24LSB, {0xFF, 0xFF, 0xFF}, -1.0f / 8388608.0f},
    {"Int32Min", ASIOSTInt32LSB, {0x00, 0x00, 0x00, 0x80}, -1.0f},
    {"Int32Half", ASIOSTInt32LSB, {0x00, 0x00, 0x00, 0x40}, 0.5f},
    {"Int32Max", ASIOSTInt32LSB, {0xFF, 0xFF, 0xFF, 0x7F}, 1.0f},   // single precision rounds up
    {"Float32Unclamped", ASIOSTFloat32LSB, BytesOfValue(2.0f), 2.0f},
    {"Float32Tiny", ASIOSTFloat32LSB, BytesOfValue(-1e-30f), -1e-30f},
    {"Float64Half", ASIOSTFloat64LSB, BytesOfValue(0.5), 0.5f},
    {"Float64Unclamped", ASIOSTFloat64LSB, BytesOfValue(-3.25), -3.25f},
};
INSTANTIATE_TEST_SUITE_P(Table, AsioToFloat, ::testing::ValuesIn(kInCases),
                         [](const ::testing::TestParamInfo<INCASE>& arg_rInfo) {
                             return std::string(arg_rInfo.param.pszName);
                         });

// One row for the float-to-driver direction. The length of vExpected also serves as the sample
// size in bytes when the test sizes its buffers.
struct OUTCASE
{
    const char* pszName;
    ASIOSampleType nType;
    float fValue;
    std::vector<uint8_t> vExpected;   // one sample as the driver must receive it
};

class AsioFromFloat : public ::testing::TestWithParam<OUTCASE>
{
};

TEST_P(AsioFromFloat, ConvertsExactly)
{
    const OUTCASE& rsCase = GetParam();
    // Four spare bytes follow the sample. All start as 0xEE, so a write past the end shows.
    std::vector<uint8_t> vResult(rsCase.vExpected.size() + 4, 0xEE);
    ASSERT_TRUE(OZAsioSampleConverter::FromFloat(rsCase.nType, vResult.data(), &rsCase.fValue, 1));
    EXPECT_EQ(std::vector<uint8_t>(vResult.begin(), vResult.begin() + static_cast<long>(rsCase.vExpected.size())),
              rsCase.vExpected);
    // Nothing beyond the one sample is written.
    for (size_t i = rsCase.vExpected.size(); i < vResult.size(); ++i)
        EXPECT_EQ(vResult[i], 0xEE);

    // A whole half of the value, so that the vector loops of every level see it in each lane.
    const uint32_t nFrames = 37;
    const std::vector<float> vfSource(nFrames, rsCase.fValue);
    for (uint32_t nLevel = 0; nLevel <= OZAsioSampleConverter::LevelGet(); ++nLevel)
    {
        // Sized to fit exactly, without spare bytes; writes outside the range are checked at every
        // level in EveryLevelMatchesThePlainLoops.
        std::vector<uint8_t> vHalf(nFrames * rsCase.vExpected.size(), 0xEE);
        ASSERT_TRUE(OZAsioSampleConverter::FromFloatAt(nLevel, rsCase.nType, vHalf.data(), vfSource.data(), nFrames));
        // The remainder picks the byte within the sample: with 3-byte samples, byte 7 is compared
        // with byte 1 of the expected one.
        for (size_t n = 0; n < vHalf.size(); ++n)
            ASSERT_EQ(vHalf[n], rsCase.vExpected[n % rsCase.vExpected.size()]) << "level " << nLevel << " byte " << n;
    }
}

const OUTCASE kOutCases[] = {
    {"Int16PlusOne", ASIOSTInt16LSB, 1.0f, BytesOfValue<int16_t>(32767)},
    {"Int16Clamped", ASIOSTInt16LSB, 1.5f, BytesOfValue<int16_t>(32767)},
    {"Int16MinusOne", ASIOSTInt16LSB, -1.0f, BytesOfValue<int16_t>(-32767)},
    {"Int16ClampedLow", ASIOSTInt16LSB, -7.0f, BytesOfValue<int16_t>(-32767)},
    {"Int16TruncatesTowardZero", ASIOSTInt16LSB, -0.5f, BytesOfValue<int16_t>(-16383)},
    {"Int16NaNIsSilence", ASIOSTInt16LSB, std::numeric_limits<float>::quiet_NaN(), BytesOfValue<int16_t>(0)},
    {"Int16InfinityClamped", ASIOSTInt16LSB, std::numeric_limits<float>::infinity(), BytesOfValue<int16_t>(32767)},
    // 1 - 2^-24 times 32767 is 32766.998...: a product rounded to single precision would give 32767.
    {"Int16JustBelowOne", ASIOSTInt16LSB, 0.99999994f, BytesOfValue<int16_t>(32766)},
    {"Int16NegativeZero", ASIOSTInt16LSB, -0.0f, BytesOfValue<int16_t>(0)},
    {"Int24PlusOne", ASIOSTInt24LSB, 1.0f, {0xFF, 0xFF, 0x7F}},
    {"Int24MinusOne", ASIOSTInt24LSB, -1.0f, {0x01, 0x00, 0x80}},
    {"Int24Clamped", ASIOSTInt24LSB, 4.0f, {0xFF, 0xFF, 0x7F}},
    {"Int24Zero", ASIOSTInt24LSB, 0.0f, {0x00, 0x00, 0x00}},
    {"Int24NaNIsSilence", ASIOSTInt24LSB, -std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00, 0x00}},
    {"Int24TruncatesTowardZero", ASIOSTInt24LSB, -0.5f, {0x01, 0x00, 0xC0}},   // -4194303.5 -> -4194303
    {"Int32PlusOne", ASIOSTInt32LSB, 1.0f, BytesOfValue<int32_t>(2147483647)},
    {"Int32MinusOne", ASIOSTInt32LSB, -1.0f, BytesOfValue<int32_t>(-2147483647 - 1)},
    {"Int32Half", ASIOSTInt32LSB, 0.5f, BytesOfValue<int32_t>(1073741824)},
    {"Int32Clamped", ASIOSTInt32LSB, 100.0f, BytesOfValue<int32_t>(2147483647)},
    {"Int32ClampedLow", ASIOSTInt32LSB, -std::numeric_limits<float>::infinity(),
     BytesOfValue<int32_t>(-2147483647 - 1)},
    {"Int32NaNIsSilence", ASIOSTInt32LSB, std::numeric_limits<float>::quiet_NaN(), BytesOfValue<int32_t>(0)},
    {"Int32JustBelowOne", ASIOSTInt32LSB, 0.99999994f, BytesOfValue<int32_t>(2147483520)},
    {"Float32Unclamped", ASIOSTFloat32LSB, 2.0f, BytesOfValue(2.0f)},
    {"Float64Widened", ASIOSTFloat64LSB, -1.5f, BytesOfValue(-1.5)},
    {"Float64Unclamped", ASIOSTFloat64LSB, 8.0f, BytesOfValue(8.0)},
};
INSTANTIATE_TEST_SUITE_P(Table, AsioFromFloat, ::testing::ValuesIn(kOutCases),
                         [](const ::testing::TestParamInfo<OUTCASE>& arg_rInfo) {
                             return std::string(arg_rInfo.param.pszName);
                         });

// Both directions must return false and leave their target alone. They share one pair of buffers,
// so a write by either call shows in the checks that follow.
TEST(AsioSampleConverter, TypesOutsideTheTableTouchNothing)
{
    for (ASIOSampleType nType : std::vector<ASIOSampleType>{ASIOSTInt16MSB, ASIOSTInt32MSB, ASIOSTFloat32MSB,
                                                            ASIOSTInt32LSB24, ASIOSTDSDInt8NER8, 99})
    {
        uint8_t aDriver[16];
        // The pattern differs from the bytes of 0.25f, so samples copied across unconverted would
        // be noticed.
        std::memset(aDriver, 0xA5, sizeof(aDriver));
        float afBlock[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        EXPECT_FALSE(OZAsioSampleConverter::ToFloat(nType, aDriver, afBlock, 4)) << nType;
        EXPECT_FALSE(OZAsioSampleConverter::FromFloat(nType, aDriver, afBlock, 4)) << nType;
        EXPECT_FALSE(OZAsioSampleConverter::IsConverted(nType)) << nType;
        for (float f : afBlock)
            EXPECT_EQ(f, 0.25f);
        for (uint8_t n : aDriver)
            EXPECT_EQ(n, 0xA5);
    }
}

// The vector loops of every level against the plain one, sample for sample and byte for byte: values
// around every step of the 16- and 24-bit scales (where a product rounded to single precision would
// truncate wrongly), the edges, and pseudo-random ones, at every length up to 40 and from unaligned
// starts. Nothing before or after the converted samples is written.
TEST(AsioSampleConverter, EveryLevelMatchesThePlainLoops)
{
    // Special values first: both zeros, the exact limits, values beyond them, tiny ones down to
    // the denormal range, and NaN and infinity of either sign. Vector code often treats these
    // differently from plain code.
    std::vector<float> vfValues = {0.0f,
                                   -0.0f,
                                   1.0f,
                                   -1.0f,
                                   1.5f,
                                   -1.5f,
                                   1e-30f,
                                   -1e-45f,
                                   std::numeric_limits<float>::quiet_NaN(),
                                   -std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity()};
    // Takes every seventh step of the 16-bit scale. The span of 65534 is a multiple of 7, so both
    // -32767 and 32767 are included.
    for (int32_t k = -32767; k <= 32767; k += 7)
    {
        const float fStep = static_cast<float>(k / 32767.0);
        // The neighbours on either side of a step matter because the conversion cuts fractions
        // off: a product just short of k must give a value one nearer to zero, and one that
        // reaches k must give k.
        vfValues.insert(vfValues.end(), {std::nextafter(fStep, -2.0f), fStep, std::nextafter(fStep, 2.0f)});
    }
    // The 24-bit scale is sampled more thinly, at every 4099th step, which gives 4094 steps with
    // three values each.
    for (int32_t k = -8388607; k <= 8388607; k += 4099)
    {
        const float fStep = static_cast<float>(k / 8388607.0);
        vfValues.insert(vfValues.end(), {std::nextafter(fStep, -2.0f), fStep, std::nextafter(fStep, 2.0f)});
    }
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    uint32_t nSeed = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        // The unsigned product wraps at 2^32, which is well defined and part of how the generator
        // works.
        nSeed = nSeed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. The range reaches past 1 on both
        // sides, so that clamping is exercised as well.
        vfValues.push_back(static_cast<float>(nSeed >> 8) / 6990506.0f - 1.2f);   // [-1.2, 1.2)
    }
    // Eight bytes per value is enough for the widest type, Float64, so a run that fits vfValues
    // also fits here for every type.
    std::vector<uint8_t> vRandomBytes(vfValues.size() * 8);
    for (uint8_t& rn : vRandomBytes)
    {
        nSeed = nSeed * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after a short
        // period.
        rn = static_cast<uint8_t>(nSeed >> 24);
    }

    const uint32_t nGuard = 32;
    for (ASIOSampleType nType : {ASIOSTInt16LSB, ASIOSTInt24LSB, ASIOSTInt32LSB, ASIOSTFloat32LSB, ASIOSTFloat64LSB})
    {
        const size_t nBytes = AsioSampleTypeBytes(nType);
        std::vector<std::pair<uint32_t, uint32_t>> vRuns;   // (first value, length)
        // Starts shift with the length: length 5 starts at value 1, length 6 at value 2. Length 0
        // is included and must write nothing at all.
        for (uint32_t nLength = 0; nLength <= 40; ++nLength)
            vRuns.emplace_back(nLength % 4, nLength);
        // One long run from the second value to the last; starting at 1 with one value fewer, it
        // ends exactly at the end of the list.
        vRuns.emplace_back(1, static_cast<uint32_t>(vfValues.size() - 1));
        for (const auto& rsRun : vRuns)
        {
            const float* pfSource = vfValues.data() + rsRun.first;
            // The offset is counted in whole samples, so for the 3-byte type a start of 1 is an
            // odd address.
            const uint8_t* pDriver = vRandomBytes.data() + rsRun.first * nBytes;
            std::vector<uint8_t> vPlainOut;
            std::vector<float> vfPlainIn;
            // Level 0 must come first: its results are the reference that each higher level is
            // compared with.
            for (uint32_t nLevel = 0; nLevel <= OZAsioSampleConverter::LevelGet(); ++nLevel)
            {
                // Out, into a half with guard bytes around it.
                std::vector<uint8_t> vOut(rsRun.second * nBytes + 2 * nGuard, 0xEE);
                ASSERT_TRUE(
                    OZAsioSampleConverter::FromFloatAt(nLevel, nType, vOut.data() + nGuard, pfSource, rsRun.second));
                // In, into a block with guard samples around it.
                std::vector<float> vfIn(rsRun.second + 2 * nGuard, 7.0f);
                ASSERT_TRUE(
                    OZAsioSampleConverter::ToFloatAt(nLevel, nType, pDriver, vfIn.data() + nGuard, rsRun.second));
                // Walks inward from both ends at once, so 32 guard elements are checked before and
                // 32 after the converted samples.
                for (uint32_t i = 0; i < nGuard; ++i)
                {
                    ASSERT_EQ(vOut[i], 0xEE) << nType << " level " << nLevel << " length " << rsRun.second;
                    ASSERT_EQ(vOut[vOut.size() - 1 - i], 0xEE)
                        << nType << " level " << nLevel << " length " << rsRun.second;
                    ASSERT_EQ(vfIn[i], 7.0f) << nType << " level " << nLevel << " length " << rsRun.second;
                    ASSERT_EQ(vfIn[vfIn.size() - 1 - i], 7.0f)
                        << nType << " level " << nLevel << " length " << rsRun.second;
                }
                if (nLevel == 0)
                {
                    // The whole buffers are kept, guards included, so the later comparisons need
                    // no offsets.
                    vPlainOut = vOut;
                    vfPlainIn = vfIn;
                    continue;
                }
                // Compared one byte at a time, so that a failure names the position of the first
                // difference.
                for (size_t n = 0; n < vOut.size(); ++n)
                    ASSERT_EQ(vOut[n], vPlainOut[n])
                        << nType << " level " << nLevel << " length " << rsRun.second << " byte " << n;
                // Bit for bit: NaN inputs of the float types stay the same NaN.
                ASSERT_EQ(std::memcmp(vfIn.data(), vfPlainIn.data(), vfIn.size() * sizeof(float)), 0)
                    << nType << " level " << nLevel << " length " << rsRun.second;
            }
        }
    }
}

TEST(AsioSampleConverter, WholeBuffersKeepTheirOrder)
{
    // A ramp through every converted type and back stays a ramp within the type's resolution.
    const uint32_t nFrames = 1000;
    std::vector<float> vfSource(nFrames);
    // Runs from exactly -1 at frame 0 to exactly 1 at frame 999, so both ends of each scale take
    // part.
    for (uint32_t i = 0; i < nFrames; ++i)
        vfSource[i] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(nFrames - 1);
    // The tolerance covers two losses. For 16 bits, 1.0 goes out as 32767 and comes back as 32767
    // / 32768, one step short, and the cut toward zero can cost up to one step more: hence 2 /
    // 32768. The float types must come back exactly.
    const struct
    {
        ASIOSampleType nType;
        float fTolerance;
    } asTypes[] = {{ASIOSTInt16LSB, 2.0f / 32768.0f},
                   {ASIOSTInt24LSB, 2.0f / 8388608.0f},
                   {ASIOSTInt32LSB, 1e-6f},
                   {ASIOSTFloat32LSB, 0.0f},
                   {ASIOSTFloat64LSB, 0.0f}};
    for (const auto& rsType : asTypes)
    {
        // Room for the widest type at 8 bytes a frame; narrower types fill only the front part.
        std::vector<uint8_t> vDriver(nFrames * 8);
        // 9.0 lies far outside the ramp, so a frame that was never written fails the comparison.
        std::vector<float> vfBack(nFrames, 9.0f);
        ASSERT_TRUE(OZAsioSampleConverter::FromFloat(rsType.nType, vDriver.data(), vfSource.data(), nFrames));
        ASSERT_TRUE(OZAsioSampleConverter::ToFloat(rsType.nType, vDriver.data(), vfBack.data(), nFrames));
        for (uint32_t i = 0; i < nFrames; ++i)
            ASSERT_NEAR(vfBack[i], vfSource[i], rsType.fTolerance) << "type " << rsType.nType << " frame " << i;
    }
}

}   // namespace
