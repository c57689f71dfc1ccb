// The five converted ASIO sample types in both directions, at their edge values, and the types that
// are not converted leaving both sides untouched.
#include "audio/drivers/asio/OZAsioSampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> BytesOf(const void* arg_pData, size_t arg_nBytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(arg_pData);
    return std::vector<uint8_t>(p, p + arg_nBytes);
}
template <class T>
std::vector<uint8_t> BytesOfValue(T arg_Value)
{
    return BytesOf(&arg_Value, sizeof(T));
}

struct INCASE
{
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
    float fResult = -123.0f;
    ASSERT_TRUE(OZAsioSampleConverter::ToFloat(rsCase.nType, rsCase.vRaw.data(), &fResult, 1));
    EXPECT_EQ(fResult, rsCase.fExpected);
}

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
                         [](const ::testing::TestParamInfo<INCASE>& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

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
    std::vector<uint8_t> vResult(rsCase.vExpected.size() + 4, 0xEE);
    ASSERT_TRUE(OZAsioSampleConverter::FromFloat(rsCase.nType, vResult.data(), &rsCase.fValue, 1));
    EXPECT_EQ(std::vector<uint8_t>(vResult.begin(), vResult.begin() + static_cast<long>(rsCase.vExpected.size())),
              rsCase.vExpected);
    // Nothing beyond the one sample is written.
    for (size_t i = rsCase.vExpected.size(); i < vResult.size(); ++i)
        EXPECT_EQ(vResult[i], 0xEE);
}

const OUTCASE kOutCases[] = {
    {"Int16PlusOne", ASIOSTInt16LSB, 1.0f, BytesOfValue<int16_t>(32767)},
    {"Int16Clamped", ASIOSTInt16LSB, 1.5f, BytesOfValue<int16_t>(32767)},
    {"Int16MinusOne", ASIOSTInt16LSB, -1.0f, BytesOfValue<int16_t>(-32767)},
    {"Int16ClampedLow", ASIOSTInt16LSB, -7.0f, BytesOfValue<int16_t>(-32767)},
    {"Int16TruncatesTowardZero", ASIOSTInt16LSB, -0.5f, BytesOfValue<int16_t>(-16383)},
    {"Int16NaNIsSilence", ASIOSTInt16LSB, std::numeric_limits<float>::quiet_NaN(), BytesOfValue<int16_t>(0)},
    {"Int24PlusOne", ASIOSTInt24LSB, 1.0f, {0xFF, 0xFF, 0x7F}},
    {"Int24MinusOne", ASIOSTInt24LSB, -1.0f, {0x01, 0x00, 0x80}},
    {"Int24Clamped", ASIOSTInt24LSB, 4.0f, {0xFF, 0xFF, 0x7F}},
    {"Int24Zero", ASIOSTInt24LSB, 0.0f, {0x00, 0x00, 0x00}},
    {"Int32PlusOne", ASIOSTInt32LSB, 1.0f, BytesOfValue<int32_t>(2147483647)},
    {"Int32MinusOne", ASIOSTInt32LSB, -1.0f, BytesOfValue<int32_t>(-2147483647 - 1)},
    {"Int32Half", ASIOSTInt32LSB, 0.5f, BytesOfValue<int32_t>(1073741824)},
    {"Int32Clamped", ASIOSTInt32LSB, 100.0f, BytesOfValue<int32_t>(2147483647)},
    {"Float32Unclamped", ASIOSTFloat32LSB, 2.0f, BytesOfValue(2.0f)},
    {"Float64Widened", ASIOSTFloat64LSB, -1.5f, BytesOfValue(-1.5)},
    {"Float64Unclamped", ASIOSTFloat64LSB, 8.0f, BytesOfValue(8.0)},
};
INSTANTIATE_TEST_SUITE_P(Table, AsioFromFloat, ::testing::ValuesIn(kOutCases),
                         [](const ::testing::TestParamInfo<OUTCASE>& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

TEST(AsioSampleConverter, TypesOutsideTheTableTouchNothing)
{
    for (ASIOSampleType nType : std::vector<ASIOSampleType>{ASIOSTInt16MSB, ASIOSTInt32MSB, ASIOSTFloat32MSB,
                                                            ASIOSTInt32LSB24, ASIOSTDSDInt8NER8, 99})
    {
        uint8_t aDriver[16];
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

TEST(AsioSampleConverter, WholeBuffersKeepTheirOrder)
{
    // A ramp through every converted type and back stays a ramp within the type's resolution.
    const uint32_t nFrames = 1000;
    std::vector<float> vfSource(nFrames);
    for (uint32_t i = 0; i < nFrames; ++i)
        vfSource[i] = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(nFrames - 1);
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
        std::vector<uint8_t> vDriver(nFrames * 8);
        std::vector<float> vfBack(nFrames, 9.0f);
        ASSERT_TRUE(OZAsioSampleConverter::FromFloat(rsType.nType, vDriver.data(), vfSource.data(), nFrames));
        ASSERT_TRUE(OZAsioSampleConverter::ToFloat(rsType.nType, vDriver.data(), vfBack.data(), nFrames));
        for (uint32_t i = 0; i < nFrames; ++i)
            ASSERT_NEAR(vfBack[i], vfSource[i], rsType.fTolerance) << "type " << rsType.nType << " frame " << i;
    }
}

}  // namespace
