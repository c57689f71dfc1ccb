#pragma once
// Takes in every format the program reads, written to the disk as a deck opens them: WAV at 16 and 24
// bits and in 32-bit float, WAVE_FORMAT_EXTENSIBLE and A-law WAV (read through Media Foundation),
// FLAC, Ogg Vorbis, MP3, and an AVI clip whose sound Media Foundation reads. Stereo at the rate given;
// each seed gives samples of their own.
#include "audio/files/IAudioFile.h"
#include "core/text/OZStrW.h"

#include "support/AudioFixtures.h"

#include <cstdint>
#include <vector>

namespace OZTest {

enum class eTakeFormat : uint32_t
{
    kWav16,
    kWav24,
    kWavFloat,
    kWavExtensible,
    kWavALaw,
    kFlac,
    kOggVorbis,
    kMp3,
    kAviClip,
};

// Every format, in order.
inline const std::vector<eTakeFormat>& TakeFormats()
{
    static const std::vector<eTakeFormat> s_v = {
        eTakeFormat::kWav16,         eTakeFormat::kWav24,   eTakeFormat::kWavFloat,
        eTakeFormat::kWavExtensible, eTakeFormat::kWavALaw, eTakeFormat::kFlac,
        eTakeFormat::kOggVorbis,     eTakeFormat::kMp3,     eTakeFormat::kAviClip};
    return s_v;
}

inline const char* TakeFormatName(eTakeFormat arg_eFormat)
{
    static const char* const s_apszNames[] = {"WAV 16-bit", "WAV 24-bit", "WAV float", "WAV extensible", "WAV A-law",
                                              "FLAC",       "Ogg Vorbis", "MP3",       "AVI clip"};
    return s_apszNames[static_cast<uint32_t>(arg_eFormat)];
}

// The extension a file of the format has.
inline const wchar_t* TakeFormatExtension(eTakeFormat arg_eFormat)
{
    switch (arg_eFormat)
    {
    case eTakeFormat::kFlac: return L".flac";
    case eTakeFormat::kOggVorbis: return L".ogg";
    case eTakeFormat::kMp3: return L".mp3";
    case eTakeFormat::kAviClip: return L".avi";
    default: return L".wav";
    }
}

// Whether the program reads the format here: the Media Foundation ones need it.
inline bool TakeFormatReadable(eTakeFormat arg_eFormat)
{
    const bool bMediaFoundation = arg_eFormat == eTakeFormat::kWavExtensible || arg_eFormat == eTakeFormat::kWavALaw ||
                                  arg_eFormat == eTakeFormat::kAviClip;
    return !bMediaFoundation || WINAL::IsMediaFoundationAvailable();
}

// Writes a take of about that many frames (the compressed formats decode to what their codec makes of
// them) at the rate; false when it could not be written.
inline bool WriteTake(const OZStrW& arg_sPath, eTakeFormat arg_eFormat, uint32_t arg_nFrames, uint32_t arg_nRate,
                      uint32_t arg_nSeed)
{
    using namespace AudioFixtures;
    const std::vector<int16_t> vSamples = Sine16(2, arg_nFrames, arg_nRate, 110.0 + 37.0 * arg_nSeed, 0.4);
    WavSpec spec;
    spec.nRate = arg_nRate;
    switch (arg_eFormat)
    {
    case eTakeFormat::kWav16: spec.vData = Bytes16(vSamples); return WriteBytes(arg_sPath, WavBytes(spec));
    case eTakeFormat::kWav24:
        spec.nBits = 24;
        for (int16_t n : vSamples)
        {
            const int32_t n24 = n * 256 + static_cast<int32_t>(arg_nSeed & 0x7F);
            for (int k = 0; k < 3; ++k)
                spec.vData.push_back(static_cast<uint8_t>(n24 >> (8 * k)));
        }
        return WriteBytes(arg_sPath, WavBytes(spec));
    case eTakeFormat::kWavFloat:
        spec.nTag = 3;
        spec.nBits = 32;
        for (int16_t n : vSamples)
        {
            const float f = static_cast<float>(n) / 32768.0f;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
            spec.vData.insert(spec.vData.end(), p, p + 4);
        }
        return WriteBytes(arg_sPath, WavBytes(spec));
    case eTakeFormat::kWavExtensible:
        spec.nTag = 0xFFFE;
        PutU16(spec.vFmtExtra, 22);   // extension size
        PutU16(spec.vFmtExtra, 16);   // valid bits
        PutU32(spec.vFmtExtra, 3);    // front left and right
        // KSDATAFORMAT_SUBTYPE_PCM {00000001-0000-0010-8000-00AA00389B71}
        for (uint8_t b :
             {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            spec.vFmtExtra.push_back(b);
        spec.vData = Bytes16(vSamples);
        return WriteBytes(arg_sPath, WavBytes(spec));
    case eTakeFormat::kWavALaw:
        spec.nTag = 6;
        spec.nBits = 8;
        PutU16(spec.vFmtExtra, 0);   // extension size
        // Each sample's high byte, as A-law codes: any byte is one.
        for (int16_t n : vSamples)
            spec.vData.push_back(static_cast<uint8_t>((n >> 8) ^ 0x55));
        return WriteBytes(arg_sPath, WavBytes(spec));
    case eTakeFormat::kFlac:
    {
        const std::vector<int32_t> vWide(vSamples.begin(), vSamples.end());
        return EncodeFlac(arg_sPath, vWide, 2, 16, arg_nRate);
    }
    case eTakeFormat::kOggVorbis:
    {
        std::vector<float> vFloat;
        for (int16_t n : vSamples)
            vFloat.push_back(static_cast<float>(n) / 32768.0f);
        return EncodeOgg(arg_sPath, vFloat, 2, arg_nRate);
    }
    case eTakeFormat::kMp3: return WriteBytes(arg_sPath, EncodeMp3(vSamples, 2, arg_nRate));
    case eTakeFormat::kAviClip:
        return WriteBytes(arg_sPath,
                          AviBytes((arg_nFrames + arg_nRate / 10 - 1) / (arg_nRate / 10), 16, 8, vSamples, arg_nRate));
    }
    return false;
}

}   // namespace OZTest
