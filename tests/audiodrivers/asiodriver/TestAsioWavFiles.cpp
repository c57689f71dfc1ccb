/*
 * Converts WAV files to float samples and back for a driver that works block by block. The reader
 * loads and converts the whole file in Open, then serves interleaved samples by frame position;
 * reading leaves that position alone, so all channels of a block must be read before Advance. The
 * writer interleaves each block, appends it and then rewrites the 44-byte header from its running
 * byte count. Small helpers assemble and split little-endian fields byte by byte, so unaligned
 * addresses in the file image do not matter.
 */
#include "TestAsioWavFiles.h"

#include <cstring>

namespace {

uint32_t U16(const uint8_t* arg_p)
{
    return static_cast<uint32_t>(arg_p[0]) | static_cast<uint32_t>(arg_p[1]) << 8;
}

uint32_t U32(const uint8_t* arg_p)
{
    // The shift binds tighter than the or, so the bytes 44 AC 00 00 give 0xAC44, which is 44100.
    return U16(arg_p) | U16(arg_p + 2) << 16;
}

void Put16(uint8_t* arg_p, uint32_t arg_n)
{
    arg_p[0] = static_cast<uint8_t>(arg_n);
    arg_p[1] = static_cast<uint8_t>(arg_n >> 8);
}

void Put32(uint8_t* arg_p, uint32_t arg_n)
{
    Put16(arg_p, arg_n);
    Put16(arg_p + 2, arg_n >> 16);
}

}   // namespace

bool TestAsioWavReader::Open(const std::wstring& arg_sPath)
{
    // Cleared before anything can fail: after a failed Open there are zero channels, and Read
    // gives silence instead of an earlier file's samples.
    _vfSamples.clear();
    _nChannels = _nRate = 0;
    _nPosition = 0;
    HANDLE hFile = CreateFileW(arg_sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER nSize = {};
    GetFileSizeEx(hFile, &nSize);
    // An empty file, or one of 2 GiB or more, leaves the buffer empty and so fails below. The
    // limit also keeps the size within the DWORD that ReadFile takes.
    std::vector<uint8_t> vBytes(nSize.QuadPart > 0 && nSize.QuadPart < (1ll << 31) ? static_cast<size_t>(nSize.QuadPart)
                                                                                   : 0);
    DWORD nRead = 0;
    const bool bRead = !vBytes.empty() &&
                       ReadFile(hFile, vBytes.data(), static_cast<DWORD>(vBytes.size()), &nRead, nullptr) &&
                       nRead == vBytes.size();
    CloseHandle(hFile);
    if (!bRead || vBytes.size() < 12 || std::memcmp(vBytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(vBytes.data() + 8, "WAVE", 4) != 0)
        return false;

    uint32_t nFormat = 0, nChannels = 0, nRate = 0, nBits = 0;
    const uint8_t* pData = nullptr;
    size_t nDataBytes = 0;
    // The condition guarantees a whole 8-byte chunk header, so the subtraction for nBody cannot
    // wrap below zero.
    for (size_t nAt = 12; nAt + 8 <= vBytes.size();)
    {
        const uint8_t* pChunk = vBytes.data() + nAt;
        const size_t nChunk = U32(pChunk + 4);
        // A chunk that claims more than the file holds is cut to the bytes present, so a truncated
        // recording still loads.
        const size_t nBody = nChunk < vBytes.size() - nAt - 8 ? nChunk : vBytes.size() - nAt - 8;
        if (std::memcmp(pChunk, "fmt ", 4) == 0 && nBody >= 16)
        {
            nFormat = U16(pChunk + 8);
            nChannels = U16(pChunk + 10);
            nRate = U32(pChunk + 12);
            nBits = U16(pChunk + 22);
            if (nFormat == 0xFFFE && nBody >= 40)   // extensible: the sub-format's first two bytes
                nFormat = U16(pChunk + 32);
        }
        else if (std::memcmp(pChunk, "data", 4) == 0)
        {
            pData = pChunk + 8;
            nDataBytes = nBody;
        }
        // Chunks are padded to even length: a 5-byte body moves on by 8 + 5 + 1 = 14.
        nAt += 8 + nBody + (nBody & 1);
    }
    // Judged only after the walk, so the format chunk may come before or after the data.
    const bool bFloat = nFormat == 3 && nBits == 32;
    const bool bPcm = nFormat == 1 && (nBits == 16 || nBits == 24 || nBits == 32);
    if (!pData || nChannels == 0 || (!bFloat && !bPcm))
        return false;
    const size_t nBytesPerSample = nBits / 8;
    // Drops an incomplete last frame: 11 bytes of 16-bit stereo are 5 samples, hence 2 frames and
    // a count of 4.
    const size_t nCount = nDataBytes / nBytesPerSample / nChannels * nChannels;
    _vfSamples.resize(nCount);
    for (size_t i = 0; i < nCount; ++i)
    {
        const uint8_t* p = pData + i * nBytesPerSample;
        float f = 0.0f;
        // The three bytes of a 24-bit sample go to the top of the word so that its sign lands in
        // bit 31: 00 00 40 becomes 0x40000000, or 0.5.
        if (bFloat)
            std::memcpy(&f, p, 4);
        else if (nBits == 16)
            f = static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
        else if (nBits == 24)
            f = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                        static_cast<uint32_t>(p[1]) << 16 |
                                                        static_cast<uint32_t>(p[2]) << 24)) /
                2147483648.0f;
        else
            f = static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
        _vfSamples[i] = f;
    }
    _nChannels = nChannels;
    _nRate = nRate;
    return true;
}

void TestAsioWavReader::Read(uint32_t arg_nChannel, float* arg_pfOut, uint32_t arg_nFrames) const
{
    const uint64_t nFrames = _nChannels ? _vfSamples.size() / _nChannels : 0;
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        const uint64_t nFrame = _nPosition + i;
        // A channel the file does not have also reads as silence.
        arg_pfOut[i] =
            arg_nChannel < _nChannels && nFrame < nFrames ? _vfSamples[nFrame * _nChannels + arg_nChannel] : 0.0f;
    }
}

bool TestAsioWavWriter::Open(const std::wstring& arg_sPath, uint32_t arg_nChannels, uint32_t arg_nRate)
{
    // Completes and closes a file still open from an earlier call, so its handle is not lost.
    Close();
    _hFile = CreateFileW(arg_sPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (_hFile == INVALID_HANDLE_VALUE)
        return false;
    _nChannels = arg_nChannels;
    _nRate = arg_nRate;
    _nDataBytes = 0;
    _WriteHeader();
    return true;
}

void TestAsioWavWriter::Write(const float* const* arg_ppfChannels, uint32_t arg_nFrames)
{
    if (!IsOpen())
        return;
    _vfInterleaved.resize(static_cast<size_t>(arg_nFrames) * _nChannels);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        for (uint32_t c = 0; c < _nChannels; ++c)
            _vfInterleaved[static_cast<size_t>(i) * _nChannels + c] = arg_ppfChannels[c][i];
    // _WriteHeader leaves the file pointer just behind the header, so each block must first seek
    // to the end of the data.
    LARGE_INTEGER nEnd = {};
    nEnd.QuadPart = static_cast<LONGLONG>(44 + _nDataBytes);
    SetFilePointerEx(_hFile, nEnd, nullptr, FILE_BEGIN);
    DWORD nWritten = 0;
    WriteFile(_hFile, _vfInterleaved.data(), static_cast<DWORD>(_vfInterleaved.size() * sizeof(float)), &nWritten,
              nullptr);
    // Counts the bytes that were really written, so the header matches the file after a short
    // write.
    _nDataBytes += nWritten;
    _WriteHeader();
}

void TestAsioWavWriter::Close()
{
    // Makes a second Close harmless, such as the destructor's after an explicit one.
    if (!IsOpen())
        return;
    _WriteHeader();
    CloseHandle(_hFile);
    _hFile = INVALID_HANDLE_VALUE;
}

void TestAsioWavWriter::_WriteHeader()
{
    uint8_t aHeader[44] = {};
    // Capped so that adding 36 for the RIFF size still fits in 32 bits: 0xFFFFFFD0 + 36 =
    // 0xFFFFFFF4.
    const uint32_t nData = _nDataBytes < 0xFFFFFFD0ull ? static_cast<uint32_t>(_nDataBytes) : 0xFFFFFFD0u;
    std::memcpy(aHeader, "RIFF", 4);
    Put32(aHeader + 4, 36 + nData);
    std::memcpy(aHeader + 8, "WAVEfmt ", 8);
    Put32(aHeader + 16, 16);
    Put16(aHeader + 20, 3);   // IEEE float
    Put16(aHeader + 22, _nChannels);
    Put32(aHeader + 24, _nRate);
    Put32(aHeader + 28, _nRate * _nChannels * 4);
    Put16(aHeader + 32, _nChannels * 4);
    Put16(aHeader + 34, 32);
    std::memcpy(aHeader + 36, "data", 4);
    Put32(aHeader + 40, nData);
    SetFilePointer(_hFile, 0, nullptr, FILE_BEGIN);
    DWORD nWritten = 0;
    WriteFile(_hFile, aHeader, sizeof(aHeader), &nWritten, nullptr);
}
