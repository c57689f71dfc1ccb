// Decode throughput of the audio-file readers (seconds of audio per second of work) on the same 60 s
// of stereo material in each format, beside the bare library loop on the same file: what the
// reader adds (frame sync, interleaving, the WAV working copy on disk) should cost little over it.
// Also the per-call cost of reading the working copy, which the tape deck does on the audio thread.
#include "app/OZApplication.h"
#include "audio/WinALRecords.h"
#include "audio/files/IAudioFile.h"

#include "support/OZBench.h"
#include "support/OZTestFolder.h"

#include <FLAC/stream_decoder.h>
#include <lame/lame.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 60;
// Comes to 2,646,000 frames, or 10,584,000 bytes as 16-bit stereo, so the frame and byte counts
// below all fit in 32 bits.
constexpr uint32_t kFrames = kRate * kSeconds;

// Set once at the start of main, before the first PathOf call. PathOf joins the strings as they
// are, so the folder has to end with its own separator.
std::wstring g_sFolder;

std::wstring PathOf(const wchar_t* arg_pszName)
{
    return g_sFolder + arg_pszName;
}

// Something like music: a few partials with a slow swell and a little noise, different per channel.
std::vector<int16_t> Material()
{
    std::vector<int16_t> v(2 * static_cast<size_t>(kFrames));
    uint32_t nNoise = 12345;
    for (uint32_t i = 0; i < kFrames; ++i)
        for (uint32_t c = 0; c < 2; ++c)
        {
            const double t = static_cast<double>(i) / kRate;
            double f = 0.0;
            // Five partials, the k-th weighted 1/(k+1), on a fundamental of 110 Hz for the left
            // channel and 165 Hz for the right.
            for (int k = 1; k <= 5; ++k)
                f += std::sin(2.0 * M_PI * (110.0 + 55.0 * c) * k * t) / (k + 1);
            // A linear congruential step that relies on unsigned wrap-around. The fixed seed gives
            // the same material on every run, and one step per sample gives the two channels
            // different noise.
            nNoise = nNoise * 1664525u + 1013904223u;
            // The swell moves between 0.2 and 0.8 over four seconds. The partials add up to at
            // most 1.45, so the peak stays below (1.45 * 0.8 + 0.025) * 12000 = 14220 and the cast
            // to 16 bits cannot overflow.
            f = f * (0.5 + 0.3 * std::sin(2.0 * M_PI * 0.25 * t)) + ((nNoise >> 16) / 65536.0 - 0.5) * 0.05;
            v[2 * static_cast<size_t>(i) + c] = static_cast<int16_t>(std::lround(f * 12000.0));
        }
    return v;
}

// Writes the number in memory order, which on Windows is the little-endian order RIFF wants.
void PutU32(FILE* arg_f, uint32_t arg_n)
{
    std::fwrite(&arg_n, 4, 1, arg_f);
}

// Writes the canonical 44-byte PCM header and then the samples. It has to run before
// WriteWithExports, which opens this file.
void WriteWav(const std::vector<int16_t>& arg_v)
{
    FILE* f = _wfopen(PathOf(L"bench.wav").c_str(), L"wb");
    const uint32_t nData = static_cast<uint32_t>(arg_v.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 8 + 16 of the format
    // chunk and 8 of the data chunk header make 36, so the field holds 10,584,036 here.
    PutU32(f, nData + 36);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutU32(f, 16);
    // Format tag 1 is plain PCM, followed by the channel count.
    const uint16_t aFmt[2] = {1, 2};
    std::fwrite(aFmt, 2, 2, f);
    PutU32(f, kRate);
    // Bytes per second: 44100 frames of 4 bytes are 176,400.
    PutU32(f, kRate * 4);
    // Bytes per frame, then bits per sample; both have to agree with the byte rate above.
    const uint16_t aAlign[2] = {4, 16};
    std::fwrite(aAlign, 2, 2, f);
    std::fwrite("data", 1, 4, f);
    PutU32(f, nData);
    std::fwrite(arg_v.data(), 2, arg_v.size(), f);
    std::fclose(f);
}

// FLAC and Ogg Vorbis through the program's own exports of the WAV.
void WriteWithExports()
{
    auto pi = WINAL::AudioFileOpen(PathOf(L"bench.wav"), nullptr);
    WINAL::EXPORTOPTIONS options;
    options.fQuality = 0.5f;
    pi->SaveAs(PathOf(L"bench.flac"), options, nullptr);
    pi->SaveAs(PathOf(L"bench.ogg"), options, nullptr);
}

void WriteMp3(const std::vector<int16_t>& arg_v)
{
    lame_t g = lame_init();
    lame_set_in_samplerate(g, kRate);
    lame_set_num_channels(g, 2);
    lame_set_brate(g, 192);
    lame_set_quality(g, 7);
    lame_init_params(g);
    // LAME's worst-case rule of 1.25 bytes per sample plus 7200, here 3,314,700 bytes, so that a
    // single call can take the whole material.
    std::vector<unsigned char> vOut(kFrames * 5 / 4 + 7200);
    // The length is counted in frames, not in single samples. The cast is there because LAME
    // declares its input pointer non-const, though it only reads from it.
    int n = lame_encode_buffer_interleaved(g, const_cast<short*>(arg_v.data()), kFrames, vOut.data(),
                                           static_cast<int>(vOut.size()));
    // LAME holds back the last samples until it is flushed. The flush writes behind the n bytes
    // already produced, and the room it is told of shrinks by the same amount.
    n += lame_encode_flush(g, vOut.data() + n, static_cast<int>(vOut.size()) - n);
    lame_close(g);
    FILE* f = _wfopen(PathOf(L"bench.mp3").c_str(), L"wb");
    std::fwrite(vOut.data(), 1, static_cast<size_t>(n), f);
    std::fclose(f);
}

// ---- The bare library loops: decode everything, keep nothing ----

uint64_t g_nSink = 0;

// With arg_bWrite the decoded 16-bit interleaved samples also go to a file, as the readers' working
// copies do: the floor for what a reader can reach.
bool g_bWrite = false;
HANDLE g_hOut = INVALID_HANDLE_VALUE;
// Interleaving buffer shared by the FLAC and MP3 loops. As a global it keeps its capacity from
// block to block, so the loops do not allocate each time.
std::vector<int16_t> g_vOut;

// Opens the output that OutPut writes to and OutEnd closes. g_bWrite must keep its value from
// OutBegin to OutEnd; main switches it only between measurements.
void OutBegin()
{
    if (g_bWrite)
        g_hOut = CreateFileW(PathOf(L"bench-out.raw").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
}

void OutPut(const void* arg_p, uint32_t arg_nBytes)
{
    // WriteFile needs somewhere to store the byte count when no OVERLAPPED is passed.
    DWORD n = 0;
    if (g_bWrite)
        WriteFile(g_hOut, arg_p, arg_nBytes, &n, nullptr);
}

void OutEnd()
{
    if (g_bWrite)
    {
        CloseHandle(g_hOut);
        // The file is removed inside the measured body, so each run creates it anew and pays the
        // same cost.
        DeleteFileW(PathOf(L"bench-out.raw").c_str());
    }
}

// libFLAC calls this once per decoded frame with one plane of 32-bit samples per channel. The
// planes are libFLAC's own and hold the data only during the call, so it is used up here.
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* arg_pFrame,
                                         const FLAC__int32* const arg_apBuffer[], void*)
{
    // Feeding a decoded value into the sink gives the result a use even when nothing is written.
    g_nSink += static_cast<uint32_t>(arg_apBuffer[0][0]) + arg_pFrame->header.blocksize;
    if (g_bWrite)
    {
        const uint32_t n = arg_pFrame->header.blocksize;
        // Two samples per frame: a block of 4096 frames gives 8192 samples, and n * 4 = 16384
        // bytes go to the file.
        g_vOut.resize(2 * static_cast<size_t>(n));
        for (uint32_t i = 0; i < n; ++i)
        {
            g_vOut[2 * i] = static_cast<int16_t>(arg_apBuffer[0][i]);
            g_vOut[2 * i + 1] = static_cast<int16_t>(arg_apBuffer[1][i]);
        }
        OutPut(g_vOut.data(), n * 4);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to initialise a decoder without an error callback, so an empty one is supplied.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
}

void BareFlac()
{
    OutBegin();
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    // Has to be set before the decoder is initialised. Hashing the decoded audio is thereby part
    // of the measured time.
    FLAC__stream_decoder_set_md5_checking(d, true);
    // The decoder takes over the FILE and closes it in finish, so there is no fclose here.
    FLAC__stream_decoder_init_FILE(d, _wfopen(PathOf(L"bench.flac").c_str(), L"rb"), FlacWrite, nullptr, FlacError,
                                   nullptr);
    FLAC__stream_decoder_process_until_end_of_stream(d);
    FLAC__stream_decoder_finish(d);
    FLAC__stream_decoder_delete(d);
    OutEnd();
}

void BareOgg()
{
    OutBegin();
    OggVorbis_File vf;
    // After a successful open the FILE belongs to vorbisfile, and ov_clear closes it.
    ov_open(_wfopen(PathOf(L"bench.ogg").c_str(), L"rb"), &vf, nullptr, 0);
    std::vector<char> v(4 * 8096);
    int nStream = 0;
    long n;
    // Asks for little-endian, 2-byte, signed samples, already interleaved. A call usually returns
    // less than the buffer holds, so n, in bytes, is what gets written; 0 at the end of the stream
    // stops the loop.
    while ((n = ov_read(&vf, v.data(), static_cast<int>(v.size()), 0, 2, 1, &nStream)) > 0)
    {
        g_nSink += static_cast<uint8_t>(v[0]);
        OutPut(v.data(), static_cast<uint32_t>(n));
    }
    ov_clear(&vf);
    OutEnd();
}

void BareMp3()
{
    OutBegin();
    FILE* f = _wfopen(PathOf(L"bench.mp3").c_str(), L"rb");
    hip_t h = hip_decode_init();
    std::vector<unsigned char> vIn(8192);
    // hip_decode1 delivers at most one MP3 frame per call, and that is at most 1152 samples per
    // channel.
    std::vector<short> vL(1152), vR(1152);
    size_t n;
    while ((n = std::fread(vIn.data(), 1, vIn.size(), f)) > 0)
    {
        int nOut = hip_decode1(h, vIn.data(), n, vL.data(), vR.data());
        // One read holds several MP3 frames: at 192 kbit/s a frame is about 627 bytes, so 8192
        // bytes carry around 13. The calls with zero new bytes fetch the frames still buffered,
        // until 0 says that more input is needed.
        while (nOut > 0)
        {
            g_nSink += static_cast<uint16_t>(vL[0]);
            if (g_bWrite)
            {
                g_vOut.resize(2 * static_cast<size_t>(nOut));
                for (int i = 0; i < nOut; ++i)
                {
                    g_vOut[2 * i] = vL[i];
                    g_vOut[2 * i + 1] = vR[i];
                }
                OutPut(g_vOut.data(), static_cast<uint32_t>(nOut) * 4);
            }
            nOut = hip_decode1(h, vIn.data(), 0, vL.data(), vR.data());
        }
    }
    hip_decode_exit(h);
    std::fclose(f);
    OutEnd();
}

void BareWav()
{
    // FALSE lets the copy replace the one from the previous run, so the measurement can be
    // repeated.
    CopyFileW(PathOf(L"bench.wav").c_str(), PathOf(L"bench-copy.wav").c_str(), FALSE);
}

void Throughput(const char* arg_pszName, const std::function<void()>& arg_fnBody)
{
    const double fNs = OZBench::Measure(arg_fnBody, 1, 4.0);
    // Measure's result is taken as nanoseconds per run: 200 ms for the 60 s of material reads as
    // 300 x real time.
    OZBench::Report(arg_pszName, kSeconds / (fNs * 1e-9), "x real time");
}

// Times the opening of the file together with the release of the reader, as pi goes out of scope
// inside the measured body.
void Reader(const char* arg_pszName, const wchar_t* arg_pszFile)
{
    const std::wstring sPath = PathOf(arg_pszFile);
    Throughput(arg_pszName, [&] {
        auto pi = WINAL::AudioFileOpen(sPath, nullptr);
        if (!pi.IsValid())
            std::printf("  %s did not load\n", arg_pszName);
    });
}

}   // namespace

int main()
{
    const OZTestFolder folder(L"bench-audiofiles");
    g_sFolder = folder.Path();
    OZApplication::_sTempFolder = g_sFolder;

    const std::vector<int16_t> vMaterial = Material();
    // The order matters: the exports read the WAV written just before.
    WriteWav(vMaterial);
    WriteWithExports();
    WriteMp3(vMaterial);

    Reader("WAV reader (copy into the working copy)", L"bench.wav");
    Throughput("WAV bare file copy", BareWav);
    const struct
    {
        const char* pszReader;
        const wchar_t* pszFile;
        const char* pszBare;
        void (*pfnBare)();
    } aFormats[] = {
        {"FLAC reader", L"bench.flac", "FLAC bare libFLAC decode", BareFlac},
        {"Ogg Vorbis reader", L"bench.ogg", "Ogg Vorbis bare vorbisfile decode", BareOgg},
        {"MP3 reader", L"bench.mp3", "MP3 bare hip decode", BareMp3},
    };
    // Each format gives three figures: the reader, the bare decode, and the bare decode with its
    // samples written to disk. The last one is the fair partner of the reader.
    for (const auto& r : aFormats)
    {
        Reader(r.pszReader, r.pszFile);
        g_bWrite = false;
        Throughput(r.pszBare, r.pfnBare);
        g_bWrite = true;
        Throughput((std::string(r.pszBare) + " + 16-bit file write").c_str(), r.pfnBare);
    }

    // The tape deck's read on the audio thread: one buffer from the working copy.
    auto pi = WINAL::AudioFileOpen(PathOf(L"bench.wav"), nullptr);
    WINAL::OZAudioBlocks vBlocks;
    // Sized once for the largest block, so the measured reads do not include any allocation.
    WINAL::OZAudioBlocksResize(vBlocks, 2, WINAL::kMaxBlockSize);
    for (uint32_t nFrames : {256u, 2048u, 16384u})
    {
        const double fNs = OZBench::Measure(
            [&] {
                // A failed read rewinds, so measuring can go on for longer than the file lasts:
                // 16384 frames fit only 161 times into it. The position is not reset between the
                // block sizes.
                if (!pi->Read(vBlocks, nFrames))
                    pi->PositionSet(0);
            },
            16, 1.0);
        char szName[96];
        std::snprintf(szName, sizeof(szName), "WAV Read of %u frames (16-bit stereo)", nFrames);
        OZBench::Report(szName, fNs / 1000.0, "us/call");
    }
    pi = nullptr;

    // Hands the sum of all bare loops to the bench support, so that the compiler cannot drop the
    // decoding as unused.
    OZBench::Keep(g_nSink);
    return 0;
}
