#pragma once
// The WAV files of the free-running test driver: a reader that hands out the samples of an input file
// as floats, frame by frame (silence once it is used up), and a writer that records the outputs as
// 32-bit float, its header kept valid after every block so that a process that is killed still leaves
// a readable file. Test-only code.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TestAsioWavReader
{
public:
    // Reads the whole file: PCM of 16, 24 or 32 bits or 32-bit float. False (and silence) otherwise.
    bool Open(const std::wstring& arg_sPath);
    uint32_t Channels() const { return _nChannels; }
    uint32_t Rate() const { return _nRate; }
    // The next frames of the channel's samples into arg_pfOut; silence past the end. Advance moves
    // every channel on by that many frames afterwards.
    void Read(uint32_t arg_nChannel, float* arg_pfOut, uint32_t arg_nFrames) const;
    void Advance(uint32_t arg_nFrames) { _nPosition += arg_nFrames; }

private:
    std::vector<float> _vfSamples;   // interleaved
    uint32_t _nChannels = 0;
    uint32_t _nRate = 0;
    uint64_t _nPosition = 0;
};

class TestAsioWavWriter
{
public:
    ~TestAsioWavWriter() { Close(); }
    // Creates (or empties) the file for that many channels at the rate.
    bool Open(const std::wstring& arg_sPath, uint32_t arg_nChannels, uint32_t arg_nRate);
    // Appends one block: arg_ppfChannels[c] holds the frames of channel c.
    void Write(const float* const* arg_ppfChannels, uint32_t arg_nFrames);
    void Close();
    bool IsOpen() const { return _hFile != INVALID_HANDLE_VALUE; }
    uint32_t Rate() const { return _nRate; }

private:
    void _WriteHeader();

    HANDLE _hFile = INVALID_HANDLE_VALUE;
    uint32_t _nChannels = 0;
    uint32_t _nRate = 0;
    uint64_t _nDataBytes = 0;
    std::vector<float> _vfInterleaved;
};
