#include "audio/drivers/asio/OZAsioSampleConverter.h"

// The conversion loops run once per channel and buffer on the audio thread. The compiler does not
// vectorise their mixed float, double and integer widths on its own, so they come in three forms with
// identical results: plain loops (the reference), SSE2 (every x64 processor) and AVX2, chosen once at
// start-up by what the processor offers. Each vector loop leaves its last few samples to the plain
// loop of the same type.
#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#define OZ_TARGET_AVX2 __attribute__((target("avx2")))

namespace {

typedef void (*PFNTOFLOAT)(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames);
typedef void (*PFNFROMFLOAT)(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames);

// ------------------------------------------------------------------ one sample (the reference)

// Into [-1, 1]; NaN becomes silence rather than a full-scale value.
inline float _Clamp(float arg_fValue)
{
    float fValue = arg_fValue > -1.0f ? arg_fValue : -1.0f;
    fValue = fValue < 1.0f ? fValue : 1.0f;
    return arg_fValue == arg_fValue ? fValue : 0.0f;
}

// Scaled in double precision, so the truncation sees the exact product (a float times 32767 or
// 8388607 needs up to 47 bits).
inline int32_t _ScaleTruncate(float arg_fValue, double arg_fScale)
{
    return static_cast<int32_t>(static_cast<double>(_Clamp(arg_fValue)) * arg_fScale);
}

// A float in [-1, 1] times 2^31 is exact in single precision; +1.0 gives 2^31, one past the top.
inline int32_t _ToInt32(float arg_fValue)
{
    const float fScaled = _Clamp(arg_fValue) * 2147483648.0f;
    return fScaled >= 2147483648.0f ? 2147483647 : static_cast<int32_t>(fScaled);
}

inline float _FromInt24(const uint8_t* arg_pSource)
{
    // The three bytes go to the top of a 32-bit word; the arithmetic shift extends bit 23.
    const uint32_t nWord = (static_cast<uint32_t>(arg_pSource[0]) << 8) |
                           (static_cast<uint32_t>(arg_pSource[1]) << 16) |
                           (static_cast<uint32_t>(arg_pSource[2]) << 24);
    return static_cast<float>(static_cast<int32_t>(nWord) >> 8) * (1.0f / 8388608.0f);
}

inline void _ToInt24(float arg_fValue, uint8_t* arg_pDestination)
{
    const uint32_t nValue = static_cast<uint32_t>(_ScaleTruncate(arg_fValue, 8388607.0));
    arg_pDestination[0] = static_cast<uint8_t>(nValue);
    arg_pDestination[1] = static_cast<uint8_t>(nValue >> 8);
    arg_pDestination[2] = static_cast<uint8_t>(nValue >> 16);
}

// ------------------------------------------------------------------ plain loops, from sample arg_nFirst on
void _Int16In(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    const int16_t* pnSource = static_cast<const int16_t*>(arg_pSource);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        arg_pfDestination[i] = static_cast<float>(pnSource[i]) * (1.0f / 32768.0f);
}
void _Int24In(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    const uint8_t* pSource = static_cast<const uint8_t*>(arg_pSource);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        arg_pfDestination[i] = _FromInt24(pSource + 3 * i);
}
// Single precision, as the driver's full 32 bits do not fit a float anyway.
void _Int32In(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    const int32_t* pnSource = static_cast<const int32_t*>(arg_pSource);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        arg_pfDestination[i] = static_cast<float>(pnSource[i]) * (1.0f / 2147483648.0f);
}
void _Float32In(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    std::memcpy(arg_pfDestination, arg_pSource, static_cast<size_t>(arg_nFrames) * sizeof(float));
}
void _Float64In(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    const double* pdSource = static_cast<const double*>(arg_pSource);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        arg_pfDestination[i] = static_cast<float>(pdSource[i]);
}

void _Int16Out(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    int16_t* pnDestination = static_cast<int16_t*>(arg_pDestination);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        pnDestination[i] = static_cast<int16_t>(_ScaleTruncate(arg_pfSource[i], 32767.0));
}
void _Int24Out(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    uint8_t* pDestination = static_cast<uint8_t*>(arg_pDestination);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        _ToInt24(arg_pfSource[i], pDestination + 3 * i);
}
void _Int32Out(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    int32_t* pnDestination = static_cast<int32_t*>(arg_pDestination);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        pnDestination[i] = _ToInt32(arg_pfSource[i]);
}
void _Float32Out(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    std::memcpy(arg_pDestination, arg_pfSource, static_cast<size_t>(arg_nFrames) * sizeof(float));
}
void _Float64Out(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames, uint32_t arg_nFirst = 0)
{
    double* pdDestination = static_cast<double*>(arg_pDestination);
    for (uint32_t i = arg_nFirst; i < arg_nFrames; ++i)
        pdDestination[i] = static_cast<double>(arg_pfSource[i]);
}

// The plain loops in the table's shape.
void _Int16InAll(const void* arg_p, float* arg_pf, uint32_t arg_n)
{
    _Int16In(arg_p, arg_pf, arg_n);
}
void _Int24InAll(const void* arg_p, float* arg_pf, uint32_t arg_n)
{
    _Int24In(arg_p, arg_pf, arg_n);
}
void _Int32InAll(const void* arg_p, float* arg_pf, uint32_t arg_n)
{
    _Int32In(arg_p, arg_pf, arg_n);
}
void _Float64InAll(const void* arg_p, float* arg_pf, uint32_t arg_n)
{
    _Float64In(arg_p, arg_pf, arg_n);
}
void _Int16OutAll(void* arg_p, const float* arg_pf, uint32_t arg_n)
{
    _Int16Out(arg_p, arg_pf, arg_n);
}
void _Int24OutAll(void* arg_p, const float* arg_pf, uint32_t arg_n)
{
    _Int24Out(arg_p, arg_pf, arg_n);
}
void _Int32OutAll(void* arg_p, const float* arg_pf, uint32_t arg_n)
{
    _Int32Out(arg_p, arg_pf, arg_n);
}
void _Float64OutAll(void* arg_p, const float* arg_pf, uint32_t arg_n)
{
    _Float64Out(arg_p, arg_pf, arg_n);
}

// ------------------------------------------------------------------ SSE2, four samples a step

// _Clamp on four floats: NaN lanes end as +0.0 through the ordered mask.
inline __m128 _ClampPs(__m128 arg_vValue)
{
    const __m128 vClamped = _mm_min_ps(_mm_max_ps(arg_vValue, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
    return _mm_and_ps(vClamped, _mm_cmpord_ps(arg_vValue, arg_vValue));
}

// _ScaleTruncate on four floats, through two pairs of doubles.
inline __m128i _ScaleTruncatePs(__m128 arg_vValue, __m128d arg_vScale)
{
    const __m128 vClamped = _ClampPs(arg_vValue);
    const __m128i vLow = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(vClamped), arg_vScale));
    const __m128i vHigh = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(vClamped, vClamped)), arg_vScale));
    return _mm_unpacklo_epi64(vLow, vHigh);
}

// _ToInt32 on four floats: 2^31 converts to 0x80000000, and flipping every bit of those lanes gives
// 0x7FFFFFFF.
inline __m128i _ToInt32Ps(__m128 arg_vValue)
{
    const __m128 vTop = _mm_set1_ps(2147483648.0f);
    const __m128 vScaled = _mm_mul_ps(_ClampPs(arg_vValue), vTop);
    return _mm_xor_si128(_mm_cvttps_epi32(vScaled), _mm_castps_si128(_mm_cmpge_ps(vScaled, vTop)));
}

// The low three bytes of each of four 32-bit lanes, packed into the low 12 bytes.
inline __m128i _Pack24(__m128i arg_vWords)
{
    const __m128i vLane0 = _mm_and_si128(arg_vWords, _mm_setr_epi32(0x00FFFFFF, 0, 0, 0));
    const __m128i vLane1 = _mm_srli_si128(_mm_and_si128(arg_vWords, _mm_setr_epi32(0, 0x00FFFFFF, 0, 0)), 1);
    const __m128i vLane2 = _mm_srli_si128(_mm_and_si128(arg_vWords, _mm_setr_epi32(0, 0, 0x00FFFFFF, 0)), 2);
    const __m128i vLane3 = _mm_srli_si128(_mm_and_si128(arg_vWords, _mm_setr_epi32(0, 0, 0, 0x00FFFFFF)), 3);
    return _mm_or_si128(_mm_or_si128(vLane0, vLane1), _mm_or_si128(vLane2, vLane3));
}

// Four 3-byte samples from the low 12 bytes, each moved to the top of its lane and sign-extended.
inline __m128i _Unpack24(__m128i arg_vBytes)
{
    // Lane k takes bytes 3k..3k+2 into its top three bytes; what lands in its low byte is shifted out.
    const __m128i vLane0 = _mm_and_si128(_mm_slli_si128(arg_vBytes, 1), _mm_setr_epi32(-1, 0, 0, 0));
    const __m128i vLane1 = _mm_and_si128(_mm_slli_si128(arg_vBytes, 2), _mm_setr_epi32(0, -1, 0, 0));
    const __m128i vLane2 = _mm_and_si128(_mm_slli_si128(arg_vBytes, 3), _mm_setr_epi32(0, 0, -1, 0));
    const __m128i vLane3 = _mm_and_si128(_mm_slli_si128(arg_vBytes, 4), _mm_setr_epi32(0, 0, 0, -1));
    return _mm_srai_epi32(_mm_or_si128(_mm_or_si128(vLane0, vLane1), _mm_or_si128(vLane2, vLane3)), 8);
}

void _Int16InSse2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const int16_t* pnSource = static_cast<const int16_t*>(arg_pSource);
    const __m128 vScale = _mm_set1_ps(1.0f / 32768.0f);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 8; i += 8)
    {
        const __m128i vSamples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pnSource + i));
        // Each sample into the top half of a 32-bit lane, then shifted down with its sign.
        const __m128i vLow = _mm_srai_epi32(_mm_unpacklo_epi16(vSamples, vSamples), 16);
        const __m128i vHigh = _mm_srai_epi32(_mm_unpackhi_epi16(vSamples, vSamples), 16);
        _mm_storeu_ps(arg_pfDestination + i, _mm_mul_ps(_mm_cvtepi32_ps(vLow), vScale));
        _mm_storeu_ps(arg_pfDestination + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(vHigh), vScale));
    }
    _Int16In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

void _Int24InSse2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const uint8_t* pSource = static_cast<const uint8_t*>(arg_pSource);
    const __m128 vScale = _mm_set1_ps(1.0f / 8388608.0f);
    uint32_t i = 0;
    // A 16-byte load reads the 12 bytes of four samples and 4 beyond: only while 6 samples remain.
    for (; arg_nFrames - i >= 6; i += 4)
    {
        const __m128i vBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + 3 * i));
        _mm_storeu_ps(arg_pfDestination + i, _mm_mul_ps(_mm_cvtepi32_ps(_Unpack24(vBytes)), vScale));
    }
    _Int24In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

void _Int32InSse2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const int32_t* pnSource = static_cast<const int32_t*>(arg_pSource);
    const __m128 vScale = _mm_set1_ps(1.0f / 2147483648.0f);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 4; i += 4)
    {
        const __m128i vSamples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pnSource + i));
        _mm_storeu_ps(arg_pfDestination + i, _mm_mul_ps(_mm_cvtepi32_ps(vSamples), vScale));
    }
    _Int32In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

void _Float64InSse2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const double* pdSource = static_cast<const double*>(arg_pSource);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 4; i += 4)
    {
        const __m128 vLow = _mm_cvtpd_ps(_mm_loadu_pd(pdSource + i));
        const __m128 vHigh = _mm_cvtpd_ps(_mm_loadu_pd(pdSource + i + 2));
        _mm_storeu_ps(arg_pfDestination + i, _mm_movelh_ps(vLow, vHigh));
    }
    _Float64In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

void _Int16OutSse2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    int16_t* pnDestination = static_cast<int16_t*>(arg_pDestination);
    const __m128d vScale = _mm_set1_pd(32767.0);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 8; i += 8)
    {
        const __m128i vLow = _ScaleTruncatePs(_mm_loadu_ps(arg_pfSource + i), vScale);
        const __m128i vHigh = _ScaleTruncatePs(_mm_loadu_ps(arg_pfSource + i + 4), vScale);
        // Every value is within [-32767, 32767]: the saturating pack only narrows.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pnDestination + i), _mm_packs_epi32(vLow, vHigh));
    }
    _Int16Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

void _Int24OutSse2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    uint8_t* pDestination = static_cast<uint8_t*>(arg_pDestination);
    const __m128d vScale = _mm_set1_pd(8388607.0);
    uint32_t i = 0;
    // A 16-byte store writes the 12 bytes of four samples and 4 that the next step writes again:
    // only while 6 samples remain, so nothing past the half is touched.
    for (; arg_nFrames - i >= 6; i += 4)
    {
        const __m128i vWords = _ScaleTruncatePs(_mm_loadu_ps(arg_pfSource + i), vScale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDestination + 3 * i), _Pack24(vWords));
    }
    _Int24Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

void _Int32OutSse2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    int32_t* pnDestination = static_cast<int32_t*>(arg_pDestination);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 4; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pnDestination + i), _ToInt32Ps(_mm_loadu_ps(arg_pfSource + i)));
    _Int32Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

void _Float64OutSse2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    double* pdDestination = static_cast<double*>(arg_pDestination);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 4; i += 4)
    {
        const __m128 vSamples = _mm_loadu_ps(arg_pfSource + i);
        _mm_storeu_pd(pdDestination + i, _mm_cvtps_pd(vSamples));
        _mm_storeu_pd(pdDestination + i + 2, _mm_cvtps_pd(_mm_movehl_ps(vSamples, vSamples)));
    }
    _Float64Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

// ------------------------------------------------------------------ AVX2, eight samples a step
// Helpers are inlined into their kernels, so no 32-byte value ever passes through the stack. Each
// kernel clears the upper register halves itself before the plain loop: the compiler leaves them dirty
// across the tail call, and SSE code running with them dirty is slowed down throughout the process.

OZ_TARGET_AVX2 inline __attribute__((always_inline)) __m256 _ClampPs8(__m256 arg_vValue)
{
    const __m256 vClamped = _mm256_min_ps(_mm256_max_ps(arg_vValue, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(1.0f));
    return _mm256_and_ps(vClamped, _mm256_cmp_ps(arg_vValue, arg_vValue, _CMP_ORD_Q));
}

// _ScaleTruncate on eight floats: the first four into arg_rvLow, the others into arg_rvHigh.
OZ_TARGET_AVX2 inline __attribute__((always_inline)) void _ScaleTruncatePs8(__m256 arg_vValue, __m256d arg_vScale,
                                                                            __m128i& arg_rvLow, __m128i& arg_rvHigh)
{
    const __m256 vClamped = _ClampPs8(arg_vValue);
    arg_rvLow = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(vClamped)), arg_vScale));
    arg_rvHigh = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(vClamped, 1)), arg_vScale));
}

OZ_TARGET_AVX2 void _Int16InAvx2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const int16_t* pnSource = static_cast<const int16_t*>(arg_pSource);
    const __m256 vScale = _mm256_set1_ps(1.0f / 32768.0f);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 8; i += 8)
    {
        const __m256i vWords = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pnSource + i)));
        _mm256_storeu_ps(arg_pfDestination + i, _mm256_mul_ps(_mm256_cvtepi32_ps(vWords), vScale));
    }
    _mm256_zeroupper();
    _Int16In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

OZ_TARGET_AVX2 void _Int32InAvx2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const int32_t* pnSource = static_cast<const int32_t*>(arg_pSource);
    const __m256 vScale = _mm256_set1_ps(1.0f / 2147483648.0f);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 8; i += 8)
    {
        const __m256i vWords = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pnSource + i));
        _mm256_storeu_ps(arg_pfDestination + i, _mm256_mul_ps(_mm256_cvtepi32_ps(vWords), vScale));
    }
    _mm256_zeroupper();
    _Int32In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

OZ_TARGET_AVX2 void _Int24InAvx2(const void* arg_pSource, float* arg_pfDestination, uint32_t arg_nFrames)
{
    const uint8_t* pSource = static_cast<const uint8_t*>(arg_pSource);
    const __m128 vScale = _mm_set1_ps(1.0f / 8388608.0f);
    // Each sample's three bytes to the top of its lane (-1 clears the low byte).
    const __m128i vSpread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 6; i += 4)
    {
        const __m128i vBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + 3 * i));
        const __m128i vWords = _mm_srai_epi32(_mm_shuffle_epi8(vBytes, vSpread), 8);
        _mm_storeu_ps(arg_pfDestination + i, _mm_mul_ps(_mm_cvtepi32_ps(vWords), vScale));
    }
    _mm256_zeroupper();
    _Int24In(arg_pSource, arg_pfDestination, arg_nFrames, i);
}

OZ_TARGET_AVX2 void _Int16OutAvx2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    int16_t* pnDestination = static_cast<int16_t*>(arg_pDestination);
    const __m256d vScale = _mm256_set1_pd(32767.0);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 8; i += 8)
    {
        __m128i vLow, vHigh;
        _ScaleTruncatePs8(_mm256_loadu_ps(arg_pfSource + i), vScale, vLow, vHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pnDestination + i), _mm_packs_epi32(vLow, vHigh));
    }
    _mm256_zeroupper();
    _Int16Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

OZ_TARGET_AVX2 void _Int24OutAvx2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    uint8_t* pDestination = static_cast<uint8_t*>(arg_pDestination);
    const __m256d vScale = _mm256_set1_pd(8388607.0);
    // The low three bytes of each lane into the low 12 bytes.
    const __m128i vGather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    uint32_t i = 0;
    // Two 16-byte stores, 12 bytes apart, each 4 bytes long that the next one writes again: only
    // while 10 samples remain, so nothing past the half is touched.
    for (; arg_nFrames - i >= 10; i += 8)
    {
        __m128i vLow, vHigh;
        _ScaleTruncatePs8(_mm256_loadu_ps(arg_pfSource + i), vScale, vLow, vHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDestination + 3 * i), _mm_shuffle_epi8(vLow, vGather));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDestination + 3 * i + 12), _mm_shuffle_epi8(vHigh, vGather));
    }
    _mm256_zeroupper();
    _Int24Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

OZ_TARGET_AVX2 void _Int32OutAvx2(void* arg_pDestination, const float* arg_pfSource, uint32_t arg_nFrames)
{
    int32_t* pnDestination = static_cast<int32_t*>(arg_pDestination);
    const __m256 vTop = _mm256_set1_ps(2147483648.0f);
    uint32_t i = 0;
    for (; arg_nFrames - i >= 8; i += 8)
    {
        const __m256 vScaled = _mm256_mul_ps(_ClampPs8(_mm256_loadu_ps(arg_pfSource + i)), vTop);
        const __m256i vTopLanes = _mm256_castps_si256(_mm256_cmp_ps(vScaled, vTop, _CMP_GE_OQ));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pnDestination + i),
                            _mm256_xor_si256(_mm256_cvttps_epi32(vScaled), vTopLanes));
    }
    _mm256_zeroupper();
    _Int32Out(arg_pDestination, arg_pfSource, arg_nFrames, i);
}

// ------------------------------------------------------------------ the levels

// By type: Int16LSB, Int24LSB, Int32LSB, Float32LSB, Float64LSB (ASIO types 16 to 20).
struct KERNELS
{
    PFNTOFLOAT apfnToFloat[5];
    PFNFROMFLOAT apfnFromFloat[5];
};

const KERNELS kKernels[] = {
    // plain
    {{&_Int16InAll, &_Int24InAll, &_Int32InAll, &_Float32In, &_Float64InAll},
     {&_Int16OutAll, &_Int24OutAll, &_Int32OutAll, &_Float32Out, &_Float64OutAll}},
    // SSE2
    {{&_Int16InSse2, &_Int24InSse2, &_Int32InSse2, &_Float32In, &_Float64InSse2},
     {&_Int16OutSse2, &_Int24OutSse2, &_Int32OutSse2, &_Float32Out, &_Float64OutSse2}},
    // AVX2: where eight lanes or the byte shuffle pay; SSE2 for the rest
    {{&_Int16InAvx2, &_Int24InAvx2, &_Int32InAvx2, &_Float32In, &_Float64InSse2},
     {&_Int16OutAvx2, &_Int24OutAvx2, &_Int32OutAvx2, &_Float32Out, &_Float64OutSse2}},
};

// AVX2 needs the processor's support and the system saving the 256-bit registers.
uint32_t _LevelDetect()
{
    unsigned int nEax = 0, nEbx = 0, nEcx = 0, nEdx = 0;
    if (!__get_cpuid(1, &nEax, &nEbx, &nEcx, &nEdx))
        return OZAsioSampleConverter::kLevelSse2;
    const bool bOsSaves = (nEcx & (1u << 27)) != 0;   // OSXSAVE
    const bool bAvx = (nEcx & (1u << 28)) != 0;
    if (!bOsSaves || !bAvx)
        return OZAsioSampleConverter::kLevelSse2;
    unsigned int nXcr0 = 0, nXcr0High = 0;
    __asm__("xgetbv" : "=a"(nXcr0), "=d"(nXcr0High) : "c"(0));
    if ((nXcr0 & 6) != 6 || __get_cpuid_max(0, nullptr) < 7)
        return OZAsioSampleConverter::kLevelSse2;
    __cpuid_count(7, 0, nEax, nEbx, nEcx, nEdx);
    return (nEbx & (1u << 5)) ? OZAsioSampleConverter::kLevelAvx2 : OZAsioSampleConverter::kLevelSse2;
}

// Chosen before main, so the audio thread only ever reads it.
const uint32_t g_nLevel = _LevelDetect();

inline const KERNELS& _Kernels(uint32_t arg_nLevel)
{
    return kKernels[arg_nLevel < g_nLevel ? arg_nLevel : g_nLevel];
}

inline bool _TypeIndex(ASIOSampleType arg_nType, uint32_t& arg_rnIndex)
{
    if (arg_nType < ASIOSTInt16LSB || arg_nType > ASIOSTFloat64LSB)
        return false;
    arg_rnIndex = static_cast<uint32_t>(arg_nType - ASIOSTInt16LSB);
    return true;
}

}   // namespace

bool OZAsioSampleConverter::IsConverted(ASIOSampleType arg_nType) noexcept
{
    uint32_t nIndex = 0;
    return _TypeIndex(arg_nType, nIndex);
}

uint32_t OZAsioSampleConverter::LevelGet() noexcept
{
    return g_nLevel;
}

bool OZAsioSampleConverter::ToFloat(ASIOSampleType arg_nType, const void* arg_pSource, float* arg_pfDestination,
                                    uint32_t arg_nFrames) noexcept
{
    return ToFloatAt(g_nLevel, arg_nType, arg_pSource, arg_pfDestination, arg_nFrames);
}

bool OZAsioSampleConverter::FromFloat(ASIOSampleType arg_nType, void* arg_pDestination, const float* arg_pfSource,
                                      uint32_t arg_nFrames) noexcept
{
    return FromFloatAt(g_nLevel, arg_nType, arg_pDestination, arg_pfSource, arg_nFrames);
}

bool OZAsioSampleConverter::ToFloatAt(uint32_t arg_nLevel, ASIOSampleType arg_nType, const void* arg_pSource,
                                      float* arg_pfDestination, uint32_t arg_nFrames) noexcept
{
    uint32_t nIndex = 0;
    if (!_TypeIndex(arg_nType, nIndex))
        return false;
    _Kernels(arg_nLevel).apfnToFloat[nIndex](arg_pSource, arg_pfDestination, arg_nFrames);
    return true;
}

bool OZAsioSampleConverter::FromFloatAt(uint32_t arg_nLevel, ASIOSampleType arg_nType, void* arg_pDestination,
                                        const float* arg_pfSource, uint32_t arg_nFrames) noexcept
{
    uint32_t nIndex = 0;
    if (!_TypeIndex(arg_nType, nIndex))
        return false;
    _Kernels(arg_nLevel).apfnFromFloat[nIndex](arg_pDestination, arg_pfSource, arg_nFrames);
    return true;
}
