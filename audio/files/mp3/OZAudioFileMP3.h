#pragma once
// MPEG audio files (Layer I, II, III): the start of the audio is found by the program's own frame
// sync (ID3v2 and "AiD" tags skipped, frame headers checked by the rules of the MPEG audio standard),
// the frames are decoded by the MP3 library's decoder into a 16-bit PCM working copy. One MP3 decode
// runs at a time in the process. There is no encoder: the export form writes nothing.
#include "audio/files/wav/OZAudioFileWAV.h"

#include <atomic>
#include <vector>

namespace WINAL {

class OZAudioFileMP3 : public OZAudioFileWAV
{
public:
    enum : uint32_t
    {
        kReadBytes = 8192,         // the source is read in pieces of this size
        kHeaderFeedBytes = 100,    // bytes handed to the decoder at a time until it parsed a header
        kGroupFrames = 16,         // decoded frames written to the working copy at a time
        kMaxFrameSamples = 1152,   // samples per channel of the longest frame
        kEndRetries = 8,           // answers of 0 taken for the end once the file is read
    };

    /** The reading form: waits for the process-wide decode lock (reporting every 10 ms meanwhile),
        then decodes the whole file on the calling (decoder) thread, reporting in bytes of the source;
        ends with state 6 and the file, or 2. */
    OZAudioFileMP3(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener);
    /** The export form: parses the source and writes nothing. */
    OZAudioFileMP3(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart,
                   uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget, IOnAudioProgress* arg_piListener);
    ~OZAudioFileMP3() override;

    /** Whether four bytes (the first being 0xFF) make a valid MPEG audio frame header. */
    static bool _HeaderCheck(const uint8_t* arg_pHeader);

private:
    bool _FirstFrame();
    int32_t _NextFrame();
    bool _Decode();
    /** Reads bytes of the source; the count read. */
    uint32_t _SourceRead(void* arg_pBuffer, uint32_t arg_nBytes);
    /** Hands bytes to the decoder (none: a frame from what it holds); samples per channel, 0 when it
        needs more, -1 on error. */
    int32_t _Feed(uint8_t* arg_pBytes, uint32_t arg_nBytes);

    static std::atomic<uint32_t> _snDecodeLock;   // 0 free, 1 held

    void* _pDecoder = nullptr;   // the library's decoder state
    bool _bStopped = false;      // the listener asked to stop
    struct STREAM                // what the decoder parsed of the stream
    {
        uint32_t bHeaderParsed = 0;
        uint32_t nChannels = 0;
        uint32_t nSampleRate = 0;
        uint32_t nBitRate = 0;
        uint32_t nTotalFrames = 0;
        uint64_t nSamples = 0;
    } _sStream;
    uint8_t _aWindow[4] = {};
    std::vector<short> _vLeft, _vRight;
    std::vector<uint8_t> _vRead;
};

}   // namespace WINAL
