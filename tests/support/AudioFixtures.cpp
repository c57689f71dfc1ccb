/*
 * Makes WAV, MP3, FLAC, Ogg Vorbis and AVI test data, either as bytes in memory or straight to a
 * file, and handles the scratch folder they are kept in. The WAV and AVI builders write their
 * headers field by field, low byte first, through small append helpers, while the other formats go
 * through LAME, libFLAC and libvorbis. A builder that returns bytes leaves storing them to
 * WriteBytes, with a path from PathOf. Samples are interleaved throughout, and a frame means one
 * sample for each channel. The folder is the only state shared between calls.
 */
#include "support/AudioFixtures.h"
#include "core/files/OZFileCloser.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace AudioFixtures {

// The folder object is a local static: the first call makes it and it lives until the program
// ends, so the returned reference stays valid between tests. PathOf and FolderFiles append to the
// path directly, so it has to end with a backslash.
const std::wstring& Folder()
{
    static const OZTestFolder s_folder(L"audiofiles");
    return s_folder.Path();
}

std::wstring PathOf(const std::wstring& arg_sName)
{
    return Folder() + arg_sName;
}

// Returns bare names without the folder, in the order the file system gives them. Subfolders are
// left out, and a folder that can't be listed gives an empty list.
std::vector<std::wstring> FolderFiles()
{
    std::vector<std::wstring> v;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((Folder() + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return v;
    do
    {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            v.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return v;
}

// The list of names is complete before the first deletion, so deleting doesn't disturb the search.
// Subfolders stay, and so does a file that Windows refuses to delete.
void ClearFolder()
{
    for (const std::wstring& s : FolderFiles())
        DeleteFileW((Folder() + s).c_str());
}

bool WriteBytes(const std::wstring& arg_sPath, const std::vector<uint8_t>& arg_vBytes)
{
    FILE* f = _wfopen(arg_sPath.c_str(), L"wb");
    if (!f)
        return false;
    // An empty vector counts as written without calling fwrite, since its data pointer may be
    // null; the result is a file of zero length.
    const bool b = arg_vBytes.empty() || std::fwrite(arg_vBytes.data(), 1, arg_vBytes.size(), f) == arg_vBytes.size();
    std::fclose(f);
    return b;
}

// A missing file, one that can't be opened and an empty one all give an empty vector; call Exists
// first where the difference matters.
std::vector<uint8_t> ReadBytes(const std::wstring& arg_sPath)
{
    std::vector<uint8_t> v;
    // Shared read/write/delete: working copies are held open, delete-on-close, by the file objects.
    HANDLE h = CreateFileW(arg_sPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return v;
    LARGE_INTEGER n;
    if (GetFileSizeEx(h, &n) && n.QuadPart > 0)
    {
        v.resize(static_cast<size_t>(n.QuadPart));
        DWORD nRead = 0;
        ReadFile(h, v.data(), static_cast<DWORD>(v.size()), &nRead, nullptr);
        // Cuts the vector to what really arrived. A failed read leaves nRead at 0 and so gives an
        // empty vector instead of zeros that look like content.
        v.resize(nRead);
    }
    CloseHandle(h);
    return v;
}

// Answers true for a folder as well as for a file.
bool Exists(const std::wstring& arg_sPath)
{
    return GetFileAttributesW(arg_sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Finds the copies of an extracted file that lie one level down, in sibling folders whose names
// are digits only. For C:\x\a.wav it reports C:\x\12\a.wav but not C:\x\tmp\a.wav. The closer is
// waited for first, because a copy still queued for closing would otherwise be listed.
std::vector<std::wstring> ReaderCopies(const std::wstring& arg_sExtracted)
{
    // Copies whose readers went are closed on the closer's worker.
    OZFileCloser::Wait();
    std::vector<std::wstring> v;
    const size_t nSlash = arg_sExtracted.rfind(L'\\');
    // For a path without a backslash, npos + 1 wraps to 0: the folder becomes empty and the name
    // is the whole path, so the search runs in the current directory.
    const std::wstring sFolder = arg_sExtracted.substr(0, nSlash + 1);
    const std::wstring sName = arg_sExtracted.substr(nSlash + 1);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((sFolder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return v;
    do
    {
        const std::wstring sSub = fd.cFileName;
        // The digit test also drops the entries "." and "..".
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            sSub.find_first_not_of(L"0123456789") == std::wstring::npos && Exists(sFolder + sSub + L"\\" + sName))
            v.push_back(sFolder + sSub + L"\\" + sName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return v;
}

// Reads low byte first: 44 AC 00 00 gives 0xAC44, which is 44100. The caller must make sure that
// four bytes exist at the offset. The top byte is widened to unsigned before its shift, because a
// value of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t U32At(const std::vector<uint8_t>& arg_v, size_t arg_nOffset)
{
    return arg_v[arg_nOffset] | (arg_v[arg_nOffset + 1] << 8) | (arg_v[arg_nOffset + 2] << 16) |
           (static_cast<uint32_t>(arg_v[arg_nOffset + 3]) << 24);
}

uint16_t U16At(const std::vector<uint8_t>& arg_v, size_t arg_nOffset)
{
    return static_cast<uint16_t>(arg_v[arg_nOffset] | (arg_v[arg_nOffset + 1] << 8));
}

void PutU32(std::vector<uint8_t>& arg_v, uint32_t arg_n)
{
    for (int i = 0; i < 4; ++i)
        arg_v.push_back(static_cast<uint8_t>(arg_n >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& arg_v, uint16_t arg_n)
{
    arg_v.push_back(static_cast<uint8_t>(arg_n));
    arg_v.push_back(static_cast<uint8_t>(arg_n >> 8));
}

// Takes exactly four characters and no terminator, so a shorter tag has to be filled with blanks,
// as in "fmt ".
static void PutTag(std::vector<uint8_t>& arg_v, const char* arg_psz)
{
    arg_v.insert(arg_v.end(), arg_psz, arg_psz + 4);
}

// Lays out RIFF, vBefore, the format chunk, vBetween and the data chunk. vBefore and vBetween go
// in as they are, so they must bring their own chunk ids and sizes. The block size and the two
// chunk sizes can be overridden, which lets a header disagree with the bytes that follow it.
std::vector<uint8_t> WavBytes(const WavSpec& arg_rSpec)
{
    // Zero means derive it: 2 channels of 16 bits give 2 * 16 / 8 = 4 bytes a frame.
    const uint16_t nBlockAlign = arg_rSpec.nBlockAlign
                                     ? arg_rSpec.nBlockAlign
                                     : static_cast<uint16_t>(arg_rSpec.nChannels * arg_rSpec.nBits / 8);
    const uint32_t nFmt = 16 + static_cast<uint32_t>(arg_rSpec.vFmtExtra.size());
    // The mark for "not set" is ~0u and not 0, so a header that claims zero bytes of data can
    // still be written.
    const uint32_t nData =
        arg_rSpec.nDataSize != ~0u ? arg_rSpec.nDataSize : static_cast<uint32_t>(arg_rSpec.vData.size());
    std::vector<uint8_t> v;
    PutTag(v, "RIFF");
    // Counts what follows this field from the real lengths, whatever the overrides say: 4 for WAVE
    // and 8 for each chunk's id and size. A plain 16-byte format with 100 bytes of data gives 4 +
    // 8 + 16 + 8 + 100 = 136, in a file of 144 bytes.
    PutU32(v, static_cast<uint32_t>(4 + arg_rSpec.vBefore.size() + 8 + nFmt + arg_rSpec.vBetween.size() + 8 +
                                    arg_rSpec.vData.size()));
    PutTag(v, "WAVE");
    v.insert(v.end(), arg_rSpec.vBefore.begin(), arg_rSpec.vBefore.end());
    PutTag(v, "fmt ");
    PutU32(v, arg_rSpec.nFmtSize != ~0u ? arg_rSpec.nFmtSize : nFmt);
    PutU16(v, arg_rSpec.nTag);
    PutU16(v, arg_rSpec.nChannels);
    PutU32(v, arg_rSpec.nRate);
    // Bytes a second follow the block size in use, including an overridden one: 44100 * 4 =
    // 176400.
    PutU32(v, arg_rSpec.nRate * nBlockAlign);
    PutU16(v, nBlockAlign);
    PutU16(v, arg_rSpec.nBits);
    v.insert(v.end(), arg_rSpec.vFmtExtra.begin(), arg_rSpec.vFmtExtra.end());
    v.insert(v.end(), arg_rSpec.vBetween.begin(), arg_rSpec.vBetween.end());
    PutTag(v, "data");
    PutU32(v, nData);
    v.insert(v.end(), arg_rSpec.vData.begin(), arg_rSpec.vData.end());
    return v;
}

// Channel c carries c + 1 times the frequency, so swapped or mixed channels show: 440 Hz in stereo
// gives 440 on the left and 880 on the right. The amplitude must stay within 1.0, where the peak
// is 32767; more would not fit 16 bits.
std::vector<int16_t> Sine16(uint32_t arg_nChannels, uint32_t arg_nFrames, uint32_t arg_nRate, double arg_fFreq,
                            double arg_fAmplitude)
{
    std::vector<int16_t> v(static_cast<size_t>(arg_nChannels) * arg_nFrames);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        for (uint32_t c = 0; c < arg_nChannels; ++c)
            v[i * arg_nChannels + c] = static_cast<int16_t>(
                std::lround(32767.0 * arg_fAmplitude * std::sin(2.0 * M_PI * arg_fFreq * (c + 1) * i / arg_nRate)));
    return v;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& arg_vSamples)
{
    std::vector<uint8_t> v(arg_vSamples.size() * 2);
    // Copies the samples in memory order, which on Windows is low byte first, as WAV data needs
    // it.
    std::memcpy(v.data(), arg_vSamples.data(), v.size());
    return v;
}

// Encodes at a constant bit rate. Settings that LAME refuses give an empty vector.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& arg_vSamples, uint32_t arg_nChannels, uint32_t arg_nRate,
                               uint32_t arg_nKbps)
{
    std::vector<uint8_t> vOut;
    lame_t g = lame_init();
    lame_set_in_samplerate(g, static_cast<int>(arg_nRate));
    // Without an explicit output rate LAME may choose a lower one for a low bit rate and resample.
    lame_set_out_samplerate(g, static_cast<int>(arg_nRate));
    lame_set_num_channels(g, static_cast<int>(arg_nChannels));
    lame_set_mode(g, arg_nChannels == 1 ? MONO : STEREO);
    lame_set_brate(g, static_cast<int>(arg_nKbps));
    // Turns off the information frame LAME puts at the front by default, so the stream starts with
    // real audio.
    lame_set_bWriteVbrTag(g, 0);
    lame_set_quality(g, 7);
    if (lame_init_params(g) < 0)
    {
        lame_close(g);
        return vOut;
    }
    const uint32_t nFrames = static_cast<uint32_t>(arg_vSamples.size() / arg_nChannels);
    // LAME asks for 1.25 bytes a frame plus 7200 in the worst case; the rest is reserve. For 44100
    // frames that is 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> vBuf(nFrames * 5 / 4 + 7200 + 16384);
    std::vector<int16_t> vLeft(nFrames), vRight(nFrames);
    for (uint32_t i = 0; i < nFrames; ++i)
    {
        vLeft[i] = arg_vSamples[i * arg_nChannels];
        // In mono the index falls on the same sample as the left one, so both buffers hold the
        // single channel.
        vRight[i] = arg_vSamples[i * arg_nChannels + (arg_nChannels - 1)];
    }
    int n = lame_encode_buffer(g, vLeft.data(), vRight.data(), static_cast<int>(nFrames), vBuf.data(),
                               static_cast<int>(vBuf.size()));
    // Zero means LAME has only buffered the input and a negative value is an error; neither leaves
    // bytes to take.
    if (n > 0)
        vOut.insert(vOut.end(), vBuf.begin(), vBuf.begin() + n);
    // Brings out the frames LAME still holds, with the last one filled up; without it the end of
    // the sound would be missing. The buffer can be used again from its start because its content
    // has been copied.
    n = lame_encode_flush(g, vBuf.data(), static_cast<int>(vBuf.size()));
    if (n > 0)
        vOut.insert(vOut.end(), vBuf.begin(), vBuf.begin() + n);
    lame_close(g);
    return vOut;
}

// Builds an ID3v2.3 tag with a body of zeros. The size leaves out the 10 header bytes and is
// stored with 7 bits in each byte: 300 becomes 0, 0, 2, 44 and the vector is 310 bytes long. Sizes
// from 2^28 on don't fit the field.
std::vector<uint8_t> Id3v2(uint32_t arg_nSize)
{
    std::vector<uint8_t> v = {'I', 'D', '3', 3, 0, 0};
    for (int i = 3; i >= 0; --i)
        v.push_back(static_cast<uint8_t>((arg_nSize >> (7 * i)) & 0x7F));
    v.resize(10 + arg_nSize, 0);
    return v;
}

// Decodes with LAME's own decoder, to compare other decoders against. Channels and rate stay 0 if
// nothing could be decoded, and mono gives one sample a frame, not a doubled pair.
std::vector<int16_t> DecodeMp3Reference(const std::vector<uint8_t>& arg_vBytes, uint32_t& arg_rnChannels,
                                        uint32_t& arg_rnRate)
{
    std::vector<int16_t> vOut;
    hip_t h = hip_decode_init();
    std::vector<short> vL(4096), vR(4096);
    mp3data_struct s = {};
    std::vector<unsigned char> vIn(arg_vBytes.begin(), arg_vBytes.end());
    arg_rnChannels = 0;
    arg_rnRate = 0;
    auto take = [&](int n) {
        // The channel count has to be known before the loop below, which uses it to decide whether
        // the right sample belongs in the output.
        if (s.header_parsed)
        {
            arg_rnChannels = static_cast<uint32_t>(s.stereo);
            arg_rnRate = static_cast<uint32_t>(s.samplerate);
        }
        for (int i = 0; i < n; ++i)
        {
            vOut.push_back(vL[i]);
            if (arg_rnChannels == 2)
                vOut.push_back(vR[i]);
        }
    };
    for (size_t nAt = 0; nAt < vIn.size(); nAt += 1024)
    {
        const size_t nLen = vIn.size() - nAt < 1024 ? vIn.size() - nAt : 1024;
        int n = hip_decode1_headers(h, vIn.data() + nAt, nLen, vL.data(), vR.data(), &s);
        // A call returns one frame at most, while 1024 bytes can complete several: at 128 kbps and
        // 44100 Hz a frame takes about 418. Calls with length 0 fetch the others. Zero (more input
        // needed) or a negative value (an error) ends this loop, and the next piece is fed.
        while (n > 0)
        {
            take(n);
            n = hip_decode1_headers(h, vIn.data(), 0, vL.data(), vR.data(), &s);
        }
    }
    hip_decode_exit(h);
    return vOut;
}

// Each sample takes an int32_t whatever arg_nBits is, and its value must fit that many bits.
bool EncodeFlac(const std::wstring& arg_sPath, const std::vector<int32_t>& arg_vSamples, uint32_t arg_nChannels,
                uint32_t arg_nBits, uint32_t arg_nRate, uint32_t arg_nLevel)
{
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, arg_nChannels);
    FLAC__stream_encoder_set_bits_per_sample(e, arg_nBits);
    FLAC__stream_encoder_set_sample_rate(e, arg_nRate);
    FLAC__stream_encoder_set_compression_level(e, arg_nLevel);
    // Opened for reading as well as writing, since the encoder goes back to the start at the end
    // to complete the stream's header. After a successful init the encoder owns the file.
    FILE* f = _wfopen(arg_sPath.c_str(), L"w+b");
    bool b = f && FLAC__stream_encoder_init_FILE(e, f, nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (b && !arg_vSamples.empty())
        b = FLAC__stream_encoder_process_interleaved(e, arg_vSamples.data(),
                                                     static_cast<uint32_t>(arg_vSamples.size() / arg_nChannels));
    // Finish stands on the left so that it runs even after a failed step; b then still keeps the
    // result false.
    b = FLAC__stream_encoder_finish(e) && b;   // closes the file
    FLAC__stream_encoder_delete(e);
    return b;
}

// Encodes with a variable bit rate at the given quality. Settings the encoder refuses give false
// and leave an empty file behind.
bool EncodeOgg(const std::wstring& arg_sPath, const std::vector<float>& arg_vSamples, uint32_t arg_nChannels,
               uint32_t arg_nRate, float arg_fQuality)
{
    FILE* f = _wfopen(arg_sPath.c_str(), L"wb");
    if (!f)
        return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, static_cast<long>(arg_nChannels), static_cast<long>(arg_nRate), arg_fQuality))
    {
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The file holds a single logical stream, so a fixed serial number will do.
    ogg_stream_init(&os, 12345);
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page og;
    // Flush forces out pages that aren't full yet. Vorbis wants its first audio packet to begin a
    // new page, so the three headers must be out before any audio goes in.
    while (ogg_stream_flush(&os, &og))
    {
        std::fwrite(og.header, 1, og.header_len, f);
        std::fwrite(og.body, 1, og.body_len, f);
    }
    const size_t nFrames = arg_vSamples.size() / arg_nChannels;
    size_t nAt = 0;
    bool bEos = false;
    while (!bEos)
    {
        // 2500 frames go in as 1024, 1024 and 452; the next round finds 0 left and announces the
        // end.
        const size_t n = nFrames - nAt < 1024 ? nFrames - nAt : 1024;
        // A count of 0 tells the encoder that no more input comes, which makes it mark its last
        // packet as the end of the stream.
        if (n == 0)
            vorbis_analysis_wrote(&vd, 0);
        else
        {
            float** pp = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < arg_nChannels; ++c)
                    pp[c][i] = arg_vSamples[(nAt + i) * arg_nChannels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            nAt += n;
        }
        // The encoder needs samples ahead of a block before it releases it, so one piece may give
        // no block or several. They must be drained before the next piece.
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op))
            {
                ogg_stream_packetin(&os, &op);
                // Pageout gives a page only when enough has gathered or the stream ends, so many
                // packets pass without a write.
                while (ogg_stream_pageout(&os, &og))
                {
                    std::fwrite(og.header, 1, og.header_len, f);
                    std::fwrite(og.body, 1, og.body_len, f);
                    if (ogg_page_eos(&og))
                        bEos = true;
                }
            }
        }
        if (n == 0 && !bEos)
        {
            // Nothing left to drain: make sure the end-of-stream page is out.
            while (ogg_stream_flush(&os, &og))
            {
                std::fwrite(og.header, 1, og.header_len, f);
                std::fwrite(og.body, 1, og.body_len, f);
            }
            // The round without input sets this in either case, so the outer loop can't run on.
            bEos = true;
        }
    }
    // Cleared in the reverse order of their making: the block refers to the analysis state, and
    // that state to vi, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    std::fclose(f);
    return true;
}

// Converts to the system's ANSI code page, for interfaces that take narrow strings; a character
// the page lacks is replaced.
std::string Narrow(const std::wstring& arg_s)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, arg_s.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator: "abc" gives 4, so the string gets 3 characters and the
    // second call puts the terminator in the place after them. A failure (0) and an empty input
    // (1) both end as an empty string.
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, arg_s.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

}   // namespace AudioFixtures

namespace AudioFixtures {

namespace {

void PutId(std::vector<uint8_t>& arg_v, const char* arg_psz)
{
    arg_v.insert(arg_v.end(), arg_psz, arg_psz + 4);
}

// A chunk: id, size, data, padded to an even length.
void PutChunk(std::vector<uint8_t>& arg_v, const char* arg_pszId, const std::vector<uint8_t>& arg_vData)
{
    PutId(arg_v, arg_pszId);
    PutU32(arg_v, static_cast<uint32_t>(arg_vData.size()));
    arg_v.insert(arg_v.end(), arg_vData.begin(), arg_vData.end());
    // The size field keeps the length without the padding: 3 bytes of data are stored with size 3
    // and take 12 bytes in all.
    if (arg_vData.size() & 1)
        arg_v.push_back(0);
}

// The size covers the type field as well as the body: a body of 20 gives 24, and 32 bytes in all.
// Nothing is padded here, since the bodies passed in consist of chunks already padded.
std::vector<uint8_t> List(const char* arg_pszType, const std::vector<uint8_t>& arg_vBody)
{
    std::vector<uint8_t> v;
    PutId(v, "LIST");
    PutU32(v, static_cast<uint32_t>(arg_vBody.size() + 4));
    PutId(v, arg_pszType);
    v.insert(v.end(), arg_vBody.begin(), arg_vBody.end());
    return v;
}

// Gives the 56 bytes of an AVI stream header. Rate divided by scale is the number of units a
// second, and the length is counted in those units. A sample size of 0 means that each chunk is
// one unit, as for video frames.
std::vector<uint8_t> StreamHeader(const char* arg_pszType, uint32_t arg_nScale, uint32_t arg_nRate,
                                  uint32_t arg_nLength, uint32_t arg_nBuffer, uint32_t arg_nSampleSize,
                                  uint16_t arg_nWidth, uint16_t arg_nHeight)
{
    std::vector<uint8_t> v;
    PutId(v, arg_pszType);
    PutU32(v, 0);   // handler
    PutU32(v, 0);   // flags
    PutU32(v, 0);   // priority, language
    PutU32(v, 0);   // initial frames
    PutU32(v, arg_nScale);
    PutU32(v, arg_nRate);
    PutU32(v, 0);   // start
    PutU32(v, arg_nLength);
    PutU32(v, arg_nBuffer);
    PutU32(v, 0xFFFFFFFF);   // quality
    PutU32(v, arg_nSampleSize);
    PutU16(v, 0);
    PutU16(v, 0);
    PutU16(v, arg_nWidth);
    PutU16(v, arg_nHeight);
    return v;
}

}   // namespace

// Builds an AVI with uncompressed 24-bit video at 10 frames a second and 16-bit stereo PCM. The
// parts are made from the inside out, because each list needs its finished body to know its size.
std::vector<uint8_t> AviBytes(uint32_t arg_nFrames, uint32_t arg_nWidth, uint32_t arg_nHeight,
                              const std::vector<int16_t>& arg_vAudio, uint32_t arg_nRate)
{
    // Rows of a bitmap fill up to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    const uint32_t nRow = (arg_nWidth * 3 + 3) & ~3u;
    const uint32_t nImage = nRow * arg_nHeight;
    const uint32_t nAudioPerFrame = arg_nRate / 10;   // frames of audio per video frame
    const uint32_t nAudioFrames = static_cast<uint32_t>(arg_vAudio.size() / 2);

    std::vector<uint8_t> vMain;
    PutU32(vMain, 100000);   // microseconds per frame
    // The highest data rate in bytes a second: ten images and a second of audio at 4 bytes a
    // frame.
    PutU32(vMain, nImage * 10 + arg_nRate * 4);
    PutU32(vMain, 0);
    PutU32(vMain, 0x10);   // has an index
    PutU32(vMain, arg_nFrames);
    PutU32(vMain, 0);
    PutU32(vMain, 2);
    PutU32(vMain, nImage);
    PutU32(vMain, arg_nWidth);
    PutU32(vMain, arg_nHeight);
    for (int i = 0; i < 4; ++i)
        PutU32(vMain, 0);

    std::vector<uint8_t> vVideoFormat;
    PutU32(vVideoFormat, 40);
    PutU32(vVideoFormat, arg_nWidth);
    // A positive height means that the rows run from the bottom up.
    PutU32(vVideoFormat, arg_nHeight);
    PutU16(vVideoFormat, 1);
    PutU16(vVideoFormat, 24);
    PutU32(vVideoFormat, 0);   // BI_RGB
    PutU32(vVideoFormat, nImage);
    for (int i = 0; i < 4; ++i)
        PutU32(vVideoFormat, 0);
    std::vector<uint8_t> vVideo;
    PutChunk(vVideo, "strh",
             StreamHeader("vids", 1, 10, arg_nFrames, nImage, 0, static_cast<uint16_t>(arg_nWidth),
                          static_cast<uint16_t>(arg_nHeight)));
    PutChunk(vVideo, "strf", vVideoFormat);

    std::vector<uint8_t> vAudioFormat;
    PutU16(vAudioFormat, 1);
    PutU16(vAudioFormat, 2);
    PutU32(vAudioFormat, arg_nRate);
    PutU32(vAudioFormat, arg_nRate * 4);
    PutU16(vAudioFormat, 4);
    PutU16(vAudioFormat, 16);
    PutU16(vAudioFormat, 0);
    std::vector<uint8_t> vAudio;
    // A unit is one audio frame of 4 bytes: at 44100 Hz, 176400 / 4 = 44100 units a second. The
    // suggested buffer holds a tenth of a second, 17640 bytes.
    PutChunk(vAudio, "strh", StreamHeader("auds", 4, arg_nRate * 4, nAudioFrames, nAudioPerFrame * 4, 4, 0, 0));
    PutChunk(vAudio, "strf", vAudioFormat);

    std::vector<uint8_t> vHeaders;
    PutChunk(vHeaders, "avih", vMain);
    const std::vector<uint8_t> vVideoList = List("strl", vVideo);
    const std::vector<uint8_t> vAudioList = List("strl", vAudio);
    // The order of the lists numbers the streams: video becomes 0 and audio 1, which the chunk ids
    // "00db" and "01wb" rely on.
    vHeaders.insert(vHeaders.end(), vVideoList.begin(), vVideoList.end());
    vHeaders.insert(vHeaders.end(), vAudioList.begin(), vAudioList.end());

    // The data: a frame, then its tenth of a second of audio; the index points at each chunk's id,
    // counted from the "movi" type field.
    std::vector<uint8_t> vMovie;
    std::vector<uint8_t> vIndex;
    uint32_t nAudioAt = 0;
    for (uint32_t f = 0; f < arg_nFrames; ++f)
    {
        PutId(vIndex, "00db");
        // Marks a key frame: each image is complete in itself, so a reader can start at any of
        // them.
        PutU32(vIndex, 0x10);
        // Has to be taken before the chunk is appended, while the size of vMovie is still its
        // start. The first entry is 4; after an image of 48 bytes with its 8-byte header the next
        // one is 60.
        PutU32(vIndex, static_cast<uint32_t>(vMovie.size() + 4));
        PutU32(vIndex, nImage);
        // One gray level fills the image and tells the frames apart. It wraps at 256: frame 12 has
        // 240 and frame 13 has 4.
        PutChunk(vMovie, "00db", std::vector<uint8_t>(nImage, static_cast<uint8_t>(f * 20)));
        // nAudioAt stays within nAudioFrames, so the subtraction can't wrap. 10000 audio frames at
        // 44100 Hz are spread as 4410, 4410 and 1180; later images come without an audio chunk or
        // its index entry.
        const uint32_t n = std::min(nAudioPerFrame, nAudioFrames - nAudioAt);
        if (n == 0)
            continue;
        std::vector<uint8_t> vPcm(n * 4);
        std::memcpy(vPcm.data(), arg_vAudio.data() + 2 * static_cast<size_t>(nAudioAt), vPcm.size());
        PutId(vIndex, "01wb");
        PutU32(vIndex, 0x10);
        PutU32(vIndex, static_cast<uint32_t>(vMovie.size() + 4));
        PutU32(vIndex, n * 4);
        PutChunk(vMovie, "01wb", vPcm);
        nAudioAt += n;
    }

    std::vector<uint8_t> vBody;
    PutId(vBody, "AVI ");
    const std::vector<uint8_t> vHeaderList = List("hdrl", vHeaders);
    const std::vector<uint8_t> vMovieList = List("movi", vMovie);
    vBody.insert(vBody.end(), vHeaderList.begin(), vHeaderList.end());
    vBody.insert(vBody.end(), vMovieList.begin(), vMovieList.end());
    PutChunk(vBody, "idx1", vIndex);
    std::vector<uint8_t> v;
    PutId(v, "RIFF");
    // vBody already begins with the "AVI " type, so its size is the RIFF size without any
    // addition.
    PutU32(v, static_cast<uint32_t>(vBody.size()));
    v.insert(v.end(), vBody.begin(), vBody.end());
    return v;
}

}   // namespace AudioFixtures
