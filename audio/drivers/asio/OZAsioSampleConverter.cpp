#include "audio/drivers/asio/OZAsioSampleConverter.h"

// The conversion loops run once per channel and buffer on the audio thread: let them vectorise.
#pragma GCC optimize("O3")

#include <cstring>

namespace {

// Into [-1, 1]; NaN becomes silence rather than a full-scale value. Written as selects so the loops
// vectorise.
inline double _Clamp(float arg_fValue)
{
    float fValue = arg_fValue > -1.0f ? arg_fValue : -1.0f;
    fValue = fValue < 1.0f ? fValue : 1.0f;
    fValue = arg_fValue == arg_fValue ? fValue : 0.0f;
    return fValue;
}

}  // namespace

bool OZAsioSampleConverter::IsConverted(ASIOSampleType arg_nType) noexcept
{
    return arg_nType == ASIOSTInt16LSB || arg_nType == ASIOSTInt24LSB || arg_nType == ASIOSTInt32LSB ||
           arg_nType == ASIOSTFloat32LSB || arg_nType == ASIOSTFloat64LSB;
}

bool OZAsioSampleConverter::ToFloat(ASIOSampleType arg_nType, const void* arg_pSource, float* arg_pfDestination,
                                    uint32_t arg_nFrames) noexcept
{
    switch (arg_nType)
    {
    case ASIOSTInt16LSB:
    {
        const int16_t* pnSource = static_cast<const int16_t*>(arg_pSource);
        for (uint32_t i = 0; i < arg_nFrames; ++i)
            arg_pfDestination[i] = static_cast<float>(pnSource[i]) * (1.0f / 32768.0f);
        return true;
    }
    case ASIOSTInt24LSB:
    {
        const uint8_t* pSource = static_cast<const uint8_t*>(arg_pSource);
        for (uint32_t i = 0; i < arg_nFrames; ++i, pSource += 3)
        {
            // The three bytes go to the top of a 32-bit word; the arithmetic shift extends bit 23.
            const uint32_t nWord = (static_cast<uint32_t>(pSource[0]) << 8) | (static_cast<uint32_t>(pSource[1]) << 16) |
                                   (static_cast<uint32_t>(pSource[2]) << 24);
            arg_pfDestination[i] = static_cast<float>(static_cast<int32_t>(nWord) >> 8) * (1.0f / 8388608.0f);
        }
        return true;
    }
    case ASIOSTInt32LSB:
    {
        const int32_t* pnSource = static_cast<const int32_t*>(arg_pSource);
        for (uint32_t i = 0; i < arg_nFrames; ++i)
            arg_pfDestination[i] = static_cast<float>(pnSource[i]) * (1.0f / 2147483648.0f);
        return true;
    }
    case ASIOSTFloat32LSB:
        std::memcpy(arg_pfDestination, arg_pSource, static_cast<size_t>(arg_nFrames) * sizeof(float));
        return true;
    case ASIOSTFloat64LSB:
    {
        const double* pdSource = static_cast<const double*>(arg_pSource);
        for (uint32_t i = 0; i < arg_nFrames; ++i)
            arg_pfDestination[i] = static_cast<float>(pdSource[i]);
        return true;
    }
    default:
        return false;
    }
}

bool OZAsioSampleConverter::FromFloat(ASIOSampleType arg_nType, void* arg_pDestination, const float* arg_pfSource,
                                      uint32_t arg_nFrames) noexcept
{
    // Products in double precision: the truncation then sees the exact scaled value.
    switch (arg_nType)
    {
    case ASIOSTInt16LSB:
    {
        int16_t* pnDestination = static_cast<int16_t*>(arg_pDestination);
        for (uint32_t i = 0; i < arg_nFrames; ++i)
            pnDestination[i] = static_cast<int16_t>(static_cast<int32_t>(_Clamp(arg_pfSource[i]) * 32767.0));
        return true;
    }
    case ASIOSTInt24LSB:
    {
        uint8_t* pDestination = static_cast<uint8_t*>(arg_pDestination);
        for (uint32_t i = 0; i < arg_nFrames; ++i, pDestination += 3)
        {
            const uint32_t nValue = static_cast<uint32_t>(static_cast<int32_t>(_Clamp(arg_pfSource[i]) * 8388607.0));
            pDestination[0] = static_cast<uint8_t>(nValue);
            pDestination[1] = static_cast<uint8_t>(nValue >> 8);
            pDestination[2] = static_cast<uint8_t>(nValue >> 16);
        }
        return true;
    }
    case ASIOSTInt32LSB:
    {
        int32_t* pnDestination = static_cast<int32_t*>(arg_pDestination);
        for (uint32_t i = 0; i < arg_nFrames; ++i)
        {
            const int64_t nValue = static_cast<int64_t>(_Clamp(arg_pfSource[i]) * 2147483648.0);
            pnDestination[i] = nValue > 2147483647 ? 2147483647 : static_cast<int32_t>(nValue);
        }
        return true;
    }
    case ASIOSTFloat32LSB:
        std::memcpy(arg_pDestination, arg_pfSource, static_cast<size_t>(arg_nFrames) * sizeof(float));
        return true;
    case ASIOSTFloat64LSB:
    {
        double* pdDestination = static_cast<double*>(arg_pDestination);
        for (uint32_t i = 0; i < arg_nFrames; ++i)
            pdDestination[i] = static_cast<double>(arg_pfSource[i]);
        return true;
    }
    default:
        return false;
    }
}
