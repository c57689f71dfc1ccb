#pragma once
// RIFF/WAVE files with PCM (tag 1) or IEEE float (tag 3) data of one or two channels. The one class
// that reads and writes samples: every other format decodes into a WAV working copy and reads it
// through this class, the encoders read the working copy they export through it, and the tape deck
// records into a new float working copy.
//
// File layout read and written: "RIFF" size "WAVE", "fmt " n <format record>, "data" size <frames>.
// Chunks before "fmt " and between "fmt " and "data" in a parsed PCM or float file are skipped and
// kept as they are; files this class creates or exports have none.
#include "audio/files/OZAudioFile.h"
#include "audio/files/OZResampler.h"

#include <atomic>
#include <memory>

namespace WINAL {

class OZAudioFileWAV : public OZAudioFile
{
public:
    enum : uint32_t
    {
        kBufferBytes = 131072,   // every read and write of samples passes through this buffer
        kRecordHeaderBytes = 44,
        kExportChunkFrames = 1024,
    };

#pragma pack(push, 1)
    struct RIFFHEADER
    {
        char szRiff[4];
        uint32_t nSize;   // data size + header size - 8
        char szWave[4];
    };
    struct CHUNKHEADER
    {
        char szId[4];
        uint32_t nSize;
    };
    struct FORMAT
    {
        uint16_t nTag;
        uint16_t nChannels;
        uint32_t nSampleRate;
        uint32_t nByteRate;
        uint16_t nBlockAlign;
        uint16_t nBits;
        uint8_t aExtension[24];
    };
#pragma pack(pop)
    static_assert(sizeof(RIFFHEADER) == 12 && sizeof(CHUNKHEADER) == 8 && sizeof(FORMAT) == 40, "file layout");

    /** arg_bOpen 1, the reading form: copies the file (a path, or an embedded name) to a working copy,
        parses it and reports once (state 6 or 2) - unless its format tag is neither PCM nor float:
        then it stays silent and the decoder hands the path to the Media Foundation reader.
        arg_bOpen 0, the base form of the decoding classes: an empty working copy to fill. */
    OZAudioFileWAV(uint32_t arg_bOpen, const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener);
    /** The recording form: a 44-byte header, float stereo at the rate; the path gets ".wav". */
    OZAudioFileWAV(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
    /** The source form: parses the working copy of another file object through a handle of its own
        (the encoders read what they export this way). No report. */
    OZAudioFileWAV(const OZFile& arg_rSource, IOnAudioProgress* arg_piListener);
    /** The WAV export: copies the working copy (or its play range) to the target in its own sample
        format, through a temporary file, converted to the options' rate when that is not the file's
        own; reports in frames and ends with state 6 or 2. */
    OZAudioFileWAV(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart,
                   uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget, IOnAudioProgress* arg_piListener);
    ~OZAudioFileWAV() override;

    // ---- IAudioFile ----
    uint32_t Read(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override;
    uint64_t Write(OZAudioBlock& arg_rLeft, OZAudioBlock& arg_rRight, uint32_t arg_nFrames,
                   uint32_t arg_bReplace) override;
    uint32_t ChannelsGet() override
    {
        return _sFormat.nChannels;
    }
    uint32_t SampleRateGet() override
    {
        return _sFormat.nSampleRate;
    }
    uint32_t BitsGet() override
    {
        return _sFormat.nBits;
    }
    bool IsFloat() override
    {
        return _sFormat.nTag == 3;
    }

    /** Rewrites the header (null: through a handle of its own on the working copy, so the audio
        thread's file position is never moved). The data size is that of the whole file, or of the
        play range with arg_bRange. */
    void HeaderWrite(OZFile* arg_pFile, uint32_t arg_bRange) override;

    /** Set when a parsed file is RIFF/WAVE with a "fmt " chunk whose tag is neither 1 nor 3. */
    uint32_t IsUnsupported() const
    {
        return _bUnsupported;
    }
    /** Set once a recording reached the largest size a WAV header can describe (4 GiB of data):
        further frames were refused. */
    uint32_t IsAtSizeLimit() const
    {
        return _bSizeLimit.load(std::memory_order_relaxed);
    }
    const FORMAT& FormatGet() const
    {
        return _sFormat;
    }

protected:
    void _HeaderTemplate();
    /** The reading form over a held take's bytes (OZAudioFile::ResolvedCopyOf): the working copy is
        made of them; a held source is shared, a held working copy keeps the name it went under. */
    void _OpenHeld(const RESOLVED& arg_rHeld);
    /** The plain 44-byte header of a file this class writes: format chunk at 12, 16-byte record. */
    void _HeaderPlain();
    // arg_bWhole: the file was written whole (a take extracted from a container), so a header that
    // claims more samples than the file holds is damage rather than a copy cut short.
    bool _HeaderParse(bool arg_bWhole = false);
    void _WorkingCreate();
    /** The WAV export at another rate: the converted frames in the file's own sample format into
        arg_rTarget after its header's room; the format record and the length then describe them. */
    bool _ExportConverted(OZFile& arg_rTarget, uint32_t arg_nRate);
    /** The sample-format code of the header: 2 float, 3/4/5/6 for 8/16/24/32-bit PCM, 0 otherwise. */
    uint32_t _FormatCode() const;
    /** The largest data chunk this header allows (the RIFF size must fit 32 bits too), whole frames. */
    uint64_t _MaxDataBytes() const;
    /** Sets the format record of a decoded PCM working copy (tag 1) and sizes the blocks. */
    void _FormatSetPCM(uint32_t arg_nChannels, uint32_t arg_nSampleRate, uint32_t arg_nBits);
    /** Appends decoded bytes to the working copy; false (logged once) past the 4 GiB limit, or when
        the disk took fewer bytes than given. Decoder threads only. */
    bool _WorkingAppend(const void* arg_pData, uint32_t arg_nBytes);
    /** After decoding: writes the header for the decoded length and parses it into the loaded flag. */
    void _WorkingComplete();
    /** The start of every export form: the range (with the range flag, the given one within the
        length), progress total = its frames, done = 0, the source read from the range start. */
    void _ExportBegin(const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart, uint64_t arg_nRangeEnd);
    /** The rate an export writes at: the options' rate, or the file's own for 0xFFFFFFFF. */
    uint32_t _ExportRate(const EXPORTOPTIONS& arg_rOptions) const;
    /** After _ExportBegin: hands the exported frames to arg_fnFrames as interleaved floats of the
        file's channels (two at most), read in chunks of kExportChunkFrames; at another rate than
        the file's own they are converted to it on the way. Reports progress after each chunk, in
        frames taken from the file. False when the file ran short, the conversion failed,
        arg_fnFrames answered false or the listener stopped the export. */
    bool _ExportFrames(uint32_t arg_nRate, const OZResampler::OUTPUT& arg_fnFrames);
    /** Counts samples that were no finite number (NaN, Inf) and went into the file as silence. Any
        thread: the recording's writer counts on the disk thread and never logs. */
    void _CountNonFinite(uint32_t arg_nSamples)
    {
        if (arg_nSamples)
            _nNonFinite.fetch_add(arg_nSamples, std::memory_order_relaxed);
    }
    /** Says once per file, in the log, that it was written with such samples as silence (nothing
        when there were none). Threads that may log only: UI and export threads. */
    void _LogNonFinite(const OZStrW& arg_sFile);
    /** Float frames of the file's layout: each of their (at most two) samples that is no finite
        number becomes 0 in place; answers how many were. */
    uint32_t _ZeroNonFiniteBytes(uint8_t* arg_pFrames, uint32_t arg_nFrames);

    uint32_t _nHeaderSize = kRecordHeaderBytes;   // bytes before the samples: where they start
    uint32_t _nFormatAt = sizeof(RIFFHEADER);     // where the "fmt " chunk header is
    std::unique_ptr<uint8_t[]> _pBuffer;
    RIFFHEADER _sRiff;
    CHUNKHEADER _sFmtHeader;
    FORMAT _sFormat;
    CHUNKHEADER _sDataHeader;
    uint32_t _bUnsupported = 0;
    uint64_t _nAppended = 0;                      // data bytes a decoder wrote so far
    std::atomic<uint32_t> _bSizeLimit{0};         // set on the audio thread, logged by HeaderWrite
    std::atomic<uint32_t> _bSizeLimitLogged{0};   // once; HeaderWrite runs on the UI and export threads
    std::atomic<uint64_t> _nNonFinite{0};         // NaN and Inf samples written as silence
    std::atomic<uint32_t> _bNonFiniteLogged{0};   // once a file
};

}   // namespace WINAL
