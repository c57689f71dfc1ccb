#pragma once
// Fixtures of the audio-file tests, made on the spot: WAV bytes built field by field (so that
// malformed headers can be made too) and compressed files from the cross-built encoders.
#include <cstdint>
#include <string>
#include <vector>

namespace AudioFixtures {

// A folder of this test program's own under the system temp folder, ending with a backslash;
// created on first use, removed when the program ends.
const std::wstring& Folder();
std::wstring PathOf(const std::wstring& arg_sName);
// Deletes every file of the folder (left-overs of working copies show up as leaks).
void ClearFolder();
// Files in the folder, by name.
std::vector<std::wstring> FolderFiles();

bool WriteBytes(const std::wstring& arg_sPath, const std::vector<uint8_t>& arg_vBytes);
std::vector<uint8_t> ReadBytes(const std::wstring& arg_sPath);
bool Exists(const std::wstring& arg_sPath);
// The readers' own copies of an extracted embedded file that are there now: files of its name in the
// numbered folders beside it.
std::vector<std::wstring> ReaderCopies(const std::wstring& arg_sExtracted);

uint32_t U32At(const std::vector<uint8_t>& arg_v, size_t arg_nOffset);
uint16_t U16At(const std::vector<uint8_t>& arg_v, size_t arg_nOffset);
void PutU32(std::vector<uint8_t>& arg_v, uint32_t arg_n);
void PutU16(std::vector<uint8_t>& arg_v, uint16_t arg_n);

// A RIFF/WAVE file: optional chunks before "fmt " (arg_vBefore, already framed), "fmt " chunk (16
// bytes plus arg_vFmtExtra), optional chunks between "fmt " and "data" (arg_vBetween), then "data"
// with the given bytes. arg_nDataSize overrides the data chunk's size field when not ~0u.
struct WavSpec
{
    uint16_t nTag = 1;
    uint16_t nChannels = 2;
    uint32_t nRate = 44100;
    uint16_t nBits = 16;
    uint16_t nBlockAlign = 0;   // 0: channels x bits / 8
    std::vector<uint8_t> vBefore;
    std::vector<uint8_t> vFmtExtra;
    std::vector<uint8_t> vBetween;
    std::vector<uint8_t> vData;
    uint32_t nDataSize = ~0u;
    uint32_t nFmtSize = ~0u;   // overrides the "fmt " size field when not ~0u
};
std::vector<uint8_t> WavBytes(const WavSpec& arg_rSpec);

// Interleaved 16-bit samples of a sine (one per channel, channel c at frequency f x (c + 1)).
std::vector<int16_t> Sine16(uint32_t arg_nChannels, uint32_t arg_nFrames, uint32_t arg_nRate, double arg_fFreq,
                            double arg_fAmplitude = 0.5);
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& arg_vSamples);

// MP3 through the encoder of the MP3 library; arg_vSamples interleaved. Returns the bytes.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& arg_vSamples, uint32_t arg_nChannels, uint32_t arg_nRate,
                               uint32_t arg_nKbps = 128);
// An ID3v2 tag of arg_nSize payload bytes (header + zero padding).
std::vector<uint8_t> Id3v2(uint32_t arg_nSize);
// Decodes MP3 bytes with the library's decoder alone (the reference the reader is compared with):
// interleaved samples, channel count and rate.
std::vector<int16_t> DecodeMp3Reference(const std::vector<uint8_t>& arg_vBytes, uint32_t& arg_rnChannels,
                                        uint32_t& arg_rnRate);

// FLAC through libFLAC: interleaved integer samples of the given bit depth.
bool EncodeFlac(const std::wstring& arg_sPath, const std::vector<int32_t>& arg_vSamples, uint32_t arg_nChannels,
                uint32_t arg_nBits, uint32_t arg_nRate, uint32_t arg_nLevel = 5);

// Ogg Vorbis through vorbisenc: interleaved float samples. With arg_nFrames 0 the stream has its
// headers and no audio.
bool EncodeOgg(const std::wstring& arg_sPath, const std::vector<float>& arg_vSamples, uint32_t arg_nChannels,
               uint32_t arg_nRate, float arg_fQuality = 0.5f);

std::string Narrow(const std::wstring& arg_s);

}   // namespace AudioFixtures

namespace AudioFixtures {

// An AVI file: uncompressed 24-bit frames (a grey level rising per frame) at 10 frames per second
// and 16-bit stereo PCM interleaved with them, a tenth of a second each.
std::vector<uint8_t> AviBytes(uint32_t arg_nFrames, uint32_t arg_nWidth, uint32_t arg_nHeight,
                              const std::vector<int16_t>& arg_vAudio, uint32_t arg_nRate);

}   // namespace AudioFixtures
