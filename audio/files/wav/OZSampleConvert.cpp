#include "audio/files/wav/OZSampleConvert.h"

#include "audio/WinALRecords.h"

#include <cstring>

namespace WINAL {

namespace {

// By the exponent's bits, whatever the compiler assumes about NaN: all ones is NaN or Inf.
inline bool Finite(float f) noexcept
{
    uint32_t n;
    std::memcpy(&n, &f, 4);
    return (n & 0x7F800000u) != 0x7F800000u;
}

// One code's sample: its size, how a stored sample becomes a float and how a float is stored.
// Samples in a WAV file are little-endian and need not be aligned (odd block aligns exist).
struct Float32
{
    static constexpr uint32_t kBytes = 4;
    static float Load(const uint8_t* p) noexcept
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    // Not clamped; the writer has made a sample that is no number silence already.
    static void Store(float f, uint8_t* p) noexcept { std::memcpy(p, &f, 4); }
};

// Clamps to [-1, 1]; a NaN or Inf (a broken plug-in upstream) is stored as silence rather than as
// whatever the integer conversion of a NaN happens to give, or as full scale. The result is a double: the integer
// writers scale in double precision, so that truncation sees the exact product (a float times
// 8388607 needs up to 47 bits; in float a quarter of the values in [0.5, 1) would round up to the
// next step first).
inline double Clamp(float f) noexcept
{
    if (!Finite(f))
        return 0.0;
    return f > 1.0f ? 1.0 : (f < -1.0f ? -1.0 : static_cast<double>(f));
}

struct Int8   // unsigned, 128 is silence
{
    static constexpr uint32_t kBytes = 1;
    static float Load(const uint8_t* p) noexcept { return (static_cast<int>(p[0]) - 128) / 128.0f; }
    static void Store(float f, uint8_t* p) noexcept
    {
        p[0] = static_cast<uint8_t>(static_cast<int>(Clamp(f) * 127.0 + 128.0));
    }
};

struct Int16
{
    static constexpr uint32_t kBytes = 2;
    static float Load(const uint8_t* p) noexcept
    {
        const int16_t n = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
        return n / 32768.0f;
    }
    static void Store(float f, uint8_t* p) noexcept
    {
        const int16_t n = static_cast<int16_t>(Clamp(f) * 32767.0);
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8);
    }
};

struct Int24   // three bytes, low byte first, sign in the high byte
{
    static constexpr uint32_t kBytes = 3;
    static float Load(const uint8_t* p) noexcept
    {
        const int32_t n =
            static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                 (static_cast<uint32_t>(p[2]) << 24)) >>
            8;
        return n / 8388608.0f;
    }
    static void Store(float f, uint8_t* p) noexcept
    {
        const int32_t n = static_cast<int32_t>(Clamp(f) * 8388607.0);
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(n >> 8);
        p[2] = static_cast<uint8_t>(n >> 16);
    }
};

struct Int32
{
    static constexpr uint32_t kBytes = 4;
    static float Load(const uint8_t* p) noexcept
    {
        int32_t n;
        std::memcpy(&n, p, 4);
        return static_cast<float>(n / 2147483648.0);
    }
    static void Store(float f, uint8_t* p) noexcept
    {
        // 1.0 x 2^31 does not fit: saturate to the largest value.
        const double d = Clamp(f) * 2147483648.0;
        const int32_t n = d >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(d);
        std::memcpy(p, &n, 4);
    }
};

template <class S>
void Read(const uint8_t* arg_pSrc, float* const* arg_ppDst, uint32_t arg_nChannels, uint32_t arg_nFrames,
          uint32_t arg_nBlockAlign) noexcept
{
    const uint32_t nChannels = arg_nChannels < 2 ? arg_nChannels : 2;
    for (uint32_t c = 0; c < nChannels; ++c)
    {
        const uint8_t* p = arg_pSrc + c * S::kBytes;
        float* pDst = arg_ppDst[c];
        for (uint32_t i = 0; i < arg_nFrames; ++i, p += arg_nBlockAlign)
            pDst[i] = S::Load(p);
    }
}

template <class S>
void ReadAdd(const uint8_t* arg_pSrc, float* const* arg_ppDst, uint32_t arg_nChannels, uint32_t arg_nFrames,
             uint32_t arg_nBlockAlign) noexcept
{
    const uint32_t nChannels = arg_nChannels < 2 ? arg_nChannels : 2;
    for (uint32_t c = 0; c < nChannels; ++c)
    {
        const uint8_t* p = arg_pSrc + c * S::kBytes;
        float* pDst = arg_ppDst[c];
        for (uint32_t i = 0; i < arg_nFrames; ++i, p += arg_nBlockAlign)
            pDst[i] += S::Load(p);
    }
}

template <class S>
uint32_t Write(const float* const* arg_ppSrc, uint8_t* arg_pDst, uint32_t arg_nChannels, uint32_t arg_nFrames,
               uint32_t arg_nBlockAlign) noexcept
{
    const uint32_t nChannels = arg_nChannels < 2 ? arg_nChannels : 2;
    uint32_t nNonFinite = 0;
    for (uint32_t c = 0; c < nChannels; ++c)
    {
        uint8_t* p = arg_pDst + c * S::kBytes;
        const float* pSrc = arg_ppSrc[c];
        for (uint32_t i = 0; i < arg_nFrames; ++i, p += arg_nBlockAlign)
        {
            const bool bFinite = Finite(pSrc[i]);
            nNonFinite += bFinite ? 0 : 1;
            S::Store(bFinite ? pSrc[i] : 0.0f, p);
        }
    }
    return nNonFinite;
}

// The converters of each code, indexed by the code; codes without converters have none.
struct CONVERTERS
{
    OZSampleConvert::READ pfnRead;
    OZSampleConvert::READ pfnReadAdd;
    OZSampleConvert::WRITE pfnWrite;
    float (*pfnLoad)(const uint8_t*) noexcept;
    uint32_t nBytes;
};

template <class S> constexpr CONVERTERS ConvertersOf()
{
    return {&Read<S>, &ReadAdd<S>, &Write<S>, &S::Load, S::kBytes};
}

constexpr CONVERTERS kNone = {nullptr, nullptr, nullptr, nullptr, 0};
constexpr CONVERTERS kConverters[] = {
    kNone,                     // kSampleFormatNone
    kNone,                     // kSampleFormatFloat64: no WAV file of the program holds it
    ConvertersOf<Float32>(),   // kSampleFormatFloat32
    ConvertersOf<Int8>(),      // kSampleFormatInt8
    ConvertersOf<Int16>(),     // kSampleFormatInt16
    ConvertersOf<Int24>(),     // kSampleFormatInt24
    ConvertersOf<Int32>(),     // kSampleFormatInt32
};
static_assert(sizeof(kConverters) / sizeof(kConverters[0]) == kSampleFormatInt32 + 1, "one entry per code");

const CONVERTERS& Of(uint32_t arg_nFormat) noexcept
{
    return arg_nFormat <= kSampleFormatInt32 ? kConverters[arg_nFormat] : kNone;
}

}   // namespace

OZSampleConvert::READ OZSampleConvert::ReadGet(uint32_t arg_nFormat) noexcept
{
    return Of(arg_nFormat).pfnRead;
}

OZSampleConvert::READ OZSampleConvert::ReadAddGet(uint32_t arg_nFormat) noexcept
{
    return Of(arg_nFormat).pfnReadAdd;
}

OZSampleConvert::WRITE OZSampleConvert::WriteGet(uint32_t arg_nFormat) noexcept
{
    return Of(arg_nFormat).pfnWrite;
}

uint32_t OZSampleConvert::SampleBytes(uint32_t arg_nFormat) noexcept
{
    return Of(arg_nFormat).nBytes;
}

bool OZSampleConvert::IsFinite(float arg_f) noexcept
{
    return Finite(arg_f);
}

uint32_t OZSampleConvert::ZeroNonFinite(float* arg_pSamples, size_t arg_nCount) noexcept
{
    uint32_t nNonFinite = 0;
    for (size_t i = 0; i < arg_nCount; ++i)
    {
        if (!Finite(arg_pSamples[i]))
        {
            arg_pSamples[i] = 0.0f;
            ++nNonFinite;
        }
    }
    return nNonFinite;
}

float OZSampleConvert::ReadOne(uint32_t arg_nFormat, const uint8_t* arg_pSample) noexcept
{
    const CONVERTERS& r = Of(arg_nFormat);
    return r.pfnLoad ? r.pfnLoad(arg_pSample) : 0.0f;
}

}   // namespace WINAL
