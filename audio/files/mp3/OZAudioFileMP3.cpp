#include "audio/files/mp3/OZAudioFileMP3.h"

#include <lame/lame.h>

#include <windows.h>

#include <cstring>

namespace WINAL {

std::atomic<uint32_t> OZAudioFileMP3::_snDecodeLock{0};

namespace {

inline hip_t Hip(void* arg_p)
{
    return static_cast<hip_t>(arg_p);
}

}   // namespace

bool OZAudioFileMP3::_HeaderCheck(const uint8_t* arg_pHeader)
{
    const uint8_t b0 = arg_pHeader[0], b1 = arg_pHeader[1], b2 = arg_pHeader[2], b3 = arg_pHeader[3];
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
        return false;
    if ((b1 & 0x18) == 0x08 || (b1 & 0x06) == 0)   // reserved version, reserved layer
        return false;
    const uint32_t nBitRateIndex = b2 >> 4;
    if (nBitRateIndex == 15 || (b2 & 0x0C) == 0x0C)   // bad bit rate, reserved sample rate
        return false;
    if ((b1 & 0x18) == 0x18 && (b1 & 0x06) == 0x04)
    {
        // MPEG-1 Layer II allows only some modes per bit rate: the low rates are single channel
        // only, the high ones never.
        const uint32_t nMode = b3 >> 6;
        const bool bLow = nBitRateIndex == 1 || nBitRateIndex == 2 || nBitRateIndex == 3 || nBitRateIndex == 5;
        if (bLow && nMode != 3)
            return false;
        if (nBitRateIndex >= 11 && nMode == 3)
            return false;
    }
    return (b3 & 3) != 2;   // reserved emphasis
}

OZAudioFileMP3::OZAudioFileMP3(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(0, arg_sPath, arg_piListener)
{
    // One decode at a time in the process; a waiting one keeps its listener informed and can be
    // stopped while it waits.
    uint32_t nFree = 0;
    while (!_snDecodeLock.compare_exchange_strong(nFree, 1, std::memory_order_acquire))
    {
        nFree = 0;
        Sleep(10);
        IOnAudioProgress* piListener = _piProgress;
        if (!_Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking))
        {
            OZAutoInterface<IAudioFile> piNone;
            if (piListener)
                piListener->OnProgress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateFailed, piNone);
            return;
        }
    }

    _vRead.resize(kReadBytes);
    _vLeft.resize(2 * kMaxFrameSamples);
    _vRight.resize(2 * kMaxFrameSamples);
    bool bOk = _SourceOpen(arg_sPath);
    if (bOk)
    {
        _nProgressTotal = _fileSource.GetSize();
        _nProgressDone = 0;
        _pDecoder = hip_decode_init();
        bOk = _pDecoder && _SourceRead(_aWindow, 4) == 4 && _FirstFrame() && _sStream.nChannels != 0 &&
              _sStream.nChannels <= 2 && _sStream.nSampleRate != 0;
    }
    if (bOk)
    {
        _nProgressDone += _fileSource.Tell();
        bOk = _Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking) != 0;
    }
    if (bOk)
    {
        _FormatSetPCM(_sStream.nChannels, _sStream.nSampleRate, 16);
        bOk = _Decode();
    }
    if (bOk)
        _WorkingComplete();
    if (_pDecoder)
        hip_decode_exit(Hip(_pDecoder));
    _pDecoder = nullptr;
    _snDecodeLock.store(0, std::memory_order_release);
    _ProgressFinal();
}

OZAudioFileMP3::OZAudioFileMP3(const OZFile& arg_rSource, const EXPORTOPTIONS& /*arg_rOptions*/,
                               uint64_t /*arg_nRangeStart*/, uint64_t /*arg_nRangeEnd*/, const OZStrW& /*arg_sTarget*/,
                               IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(arg_rSource, arg_piListener)
{
}

OZAudioFileMP3::~OZAudioFileMP3() = default;

uint32_t OZAudioFileMP3::_SourceRead(void* arg_pBuffer, uint32_t arg_nBytes)
{
    return _fileSource.Read(arg_pBuffer, arg_nBytes);
}

int32_t OZAudioFileMP3::_Feed(uint8_t* arg_pBytes, uint32_t arg_nBytes)
{
    mp3data_struct sData;
    std::memset(&sData, 0, sizeof(sData));
    const int n = hip_decode1_headers(Hip(_pDecoder), arg_pBytes ? arg_pBytes : _vRead.data(), arg_nBytes,
                                      _vLeft.data(), _vRight.data(), &sData);
    if (sData.header_parsed)
    {
        _sStream.bHeaderParsed = 1;
        _sStream.nChannels = static_cast<uint32_t>(sData.stereo);
        _sStream.nSampleRate = static_cast<uint32_t>(sData.samplerate);
        _sStream.nBitRate = static_cast<uint32_t>(sData.bitrate);
        if (sData.totalframes > 0)
        {
            _sStream.nTotalFrames = static_cast<uint32_t>(sData.totalframes);
            _sStream.nSamples = sData.nsamp;
        }
    }
    return n;
}

bool OZAudioFileMP3::_FirstFrame()
{
    for (;;)
    {
        if (std::memcmp(_aWindow, "ID3", 3) == 0)
        {
            // ID3v2: version, flags, then a synchsafe size (7 bits a byte, most significant first).
            uint8_t aTag[6];
            if (_SourceRead(aTag, 6) != 6)
                return false;
            const uint32_t nSize = (static_cast<uint32_t>(aTag[2] & 0x7F) << 21) | ((aTag[3] & 0x7F) << 14) |
                                   ((aTag[4] & 0x7F) << 7) | (aTag[5] & 0x7F);
            _fileSource.Seek(nSize, 1);
            if (_SourceRead(_aWindow, 4) != 4)
                return false;
            continue;
        }
        if (std::memcmp(_aWindow, "AiD\x01", 4) == 0)
        {
            uint8_t aLength[2];
            if (_SourceRead(aLength, 2) != 2)
                return false;
            const uint32_t nLength = aLength[0] | (aLength[1] << 8);
            // The length counts the six bytes already read: a smaller one is no such header, and
            // the window slides on from here like any other.
            if (nLength >= 6)
            {
                _fileSource.Seek(nLength - 6, 1);
                if (_SourceRead(_aWindow, 4) != 4)
                    return false;
                continue;
            }
        }
        while (!_HeaderCheck(_aWindow))
        {
            std::memmove(_aWindow, _aWindow + 1, 3);
            if (_SourceRead(_aWindow + 3, 1) != 1)
                return false;
        }
        const bool bFreeFormat = (_aWindow[2] >> 4) == 0;
        if (_Feed(_aWindow, 4) < 0)
            return false;
        uint8_t aMore[kHeaderFeedBytes];
        while (!_sStream.bHeaderParsed)
        {
            if (_SourceRead(aMore, kHeaderFeedBytes) != kHeaderFeedBytes || _Feed(aMore, kHeaderFeedBytes) < 0)
                return false;
        }
        if (_sStream.nBitRate == 0 && !bFreeFormat)
        {
            // A false sync: look again from here.
            _sStream = STREAM();
            if (_SourceRead(_aWindow, 4) != 4)
                return false;
            continue;
        }
        if (_sStream.nTotalFrames == 0)
            _sStream.nSamples = ~0ull;   // no VBR header: the sample count is unknown
        return true;
    }
}

int32_t OZAudioFileMP3::_NextFrame()
{
    int32_t n = _Feed(nullptr, 0);
    if (n != 0)
        return n;
    for (;;)
    {
        const uint32_t nRead = _SourceRead(_vRead.data(), kReadBytes);
        if (nRead == kReadBytes)
        {
            _nProgressDone += kReadBytes;
            if (!_Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking))
            {
                _bStopped = true;
                return -1;
            }
            n = _Feed(_vRead.data(), kReadBytes);
            if (n != 0)
                return n;
            continue;
        }
        // The end of the file. The decoder may answer 0 for a step that needs no more bytes while
        // whole frames are still buffered: ask again before taking 0 for the end of the stream.
        n = _Feed(_vRead.data(), nRead);
        for (uint32_t i = 0; n == 0 && i < kEndRetries; ++i)
            n = _Feed(nullptr, 0);
        return n > 0 ? n : -1;
    }
}

bool OZAudioFileMP3::_Decode()
{
    const uint32_t nChannels = _sFormat.nChannels;
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    std::vector<uint8_t> vOut(static_cast<size_t>(kGroupFrames) * kMaxFrameSamples * 4);
    const uint32_t nCapacity = static_cast<uint32_t>(vOut.size() / nBlockAlign);
    int32_t n = _NextFrame();
    if (n < 0)
        return false;
    uint32_t nBuffered = 0;   // samples per channel in vOut
    uint32_t nFrames = 0;
    auto flush = [&]() {
        const bool b = nBuffered == 0 || _WorkingAppend(vOut.data(), nBuffered * nBlockAlign);
        nBuffered = 0;
        nFrames = 0;
        return b;
    };
    while (n > 0)
    {
        // A frame of another layout cannot join this working copy: the decode ends there.
        if (_sStream.nChannels != nChannels)
            break;
        if (nBuffered + static_cast<uint32_t>(n) > nCapacity && !flush())
            return false;
        _nLength += static_cast<uint32_t>(n);
        // Channel c of sample i at byte (buffered + i) x block align + c x 2, little-endian as x86 is.
        int16_t* pOut = reinterpret_cast<int16_t*>(vOut.data()) + static_cast<size_t>(nBuffered) * nChannels;
        if (nChannels == 2)
            for (int32_t i = 0; i < n; ++i)
            {
                pOut[2 * i] = _vLeft[i];
                pOut[2 * i + 1] = _vRight[i];
            }
        else
            std::memcpy(pOut, _vLeft.data(), static_cast<size_t>(n) * 2);
        nBuffered += static_cast<uint32_t>(n);
        if (++nFrames == kGroupFrames && !flush())
            return false;
        n = _NextFrame();
    }
    return flush() && !_bStopped;
}

}   // namespace WINAL
